// A view that has drawn and is left alone costs nothing: idle passes make no
// redraw and frames rebuild nothing.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "UITestSupport.h"
#include "shell/MainThreadTick.h"
#include "ui/UiStartup.h"
#include "ui/layers/Layer.h"
#include "ui/renders/UIRender.h"

using namespace orvane;

namespace {

// Counts how often cached content is redrawn and how often idle passes ask for a new frame. The
// render fills a rectangle and counts each fill, the layer passes drawing on to it, and the test
// drives both through a real GL target. The first frame is drawn directly; later ones can come
// only from the event callback, which counts them.
class TextureRender : public qvlUIRender {
public:
    TextureRender(const std::shared_ptr<qvlLayerMaster>& master) : qvlUIRender(master, nullptr)
    {
        mSupportsTextureCache = true;
        setRendersToTexture(true);
        setTextureDirty(true);
    }
    qvlRect getExtraRect() override { return {4, 4, 20, 60}; }
    void renderContent() override
    {
        ++contents;
        fillRect({4, 4, 20, 60}, 0, 1, 0, 1);
    }
    int contents = 0;
};

class RenderLayer : public qvlLayer {
public:
    using qvlLayer::qvlLayer;
    // The render has to be set before the first frame, since it is used without a null check.
    void draw() override { render->draw(); }
    std::shared_ptr<TextureRender> render;
};

} // namespace

TEST(IdleFrames, aDrawnViewLeftAloneRedrawsNothing)
{
    test::GLTarget target(64, 32);
    ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?";
    resetViewerInstancesForTest();
    installUiArea();
    const auto instance = createViewerInstance("Viewer");
    auto view = std::make_shared<ShellView>();
    view->instance = instance;
    const auto master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "image", 0));
    ASSERT_NE(master, nullptr);
    instance->viewport.rect = instance->viewport.windowRect = {0, 0, 32, 64};
    auto layer = std::make_shared<RenderLayer>(master);
    layer->render = std::make_shared<TextureRender>(master);
    master->addLayer(layer);

    // The main-thread event callback repaints the view, as the image views' does.
    int frames = 0;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto owner = std::make_shared<int>(0);
    // The lambda captures the counter, view and matrix by reference, so it may run only while the
    // test's locals exist.
    master->setMainThreadEventCallback(owner, [&](const std::shared_ptr<void>&) {
        ++frames;
        qvlLayerMaster::renderLayersForView(view, false, 0, 0, 64, 32, false, 0, 0, 0, 0, 1, 72, identity);
    });
    qvlLayerMaster::renderLayersForView(view, false, 0, 0, 64, 32, false, 0, 0, 0, 0, 1, 72, identity);
    ASSERT_EQ(layer->render->contents, 1);
    for (int i = 0; i < 3; ++i) mainThreadCallback(); // the rebuilt texture's one more frame
    EXPECT_EQ(frames, 1);
    // The one follow-up frame has been used up by now, so counting restarts from zero and any
    // further frame is a needless redraw.
    frames = 0;
    for (int i = 0; i < 100; ++i) mainThreadCallback();
    EXPECT_EQ(frames, 0) << "100 idle passes, no redraw";
    EXPECT_EQ(layer->render->contents, 1) << "and the cached content was drawn once";
    // The point at 30, 10 lies inside the filled rectangle, 4 to 60 across and 4 to 20 down, so
    // its green channel must be full.
    EXPECT_EQ(target.pixel(30, 10)[1], 255);
    master->release();
    resetViewerInstancesForTest();
}
