// The demo's first proof (the photo and the chart) opened by the layout as a
// 2 x 1 grid over loopback: the layout's frames step both images through
// their set-up while the files come in, and once they are ready paint both
// into their cells of the layout's window; a click selects the second on
// the next idle pass, and with linking on a drag on one pans both.

#include <filesystem>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "../tiles/RendererFixtures.h"
#include "GLTestWindow.h"
#include "LayoutFakes.h"
#include "LoopbackShell.h"
#include "TestImageView.h"
#include "support/PngFile.h"
#include "tiles/QVLImage.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/ViewerConfig.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

// Level 2 of each image fills its cell.
constexpr int kCellWidth = 816, kCellHeight = 612;

/// The viewer's "selectImgById(" action: the layout selects the image of
/// that proof image.
class SelectingLayout : public test::TestLayout {
public:
    viewerConfig config;
    const viewerConfig* getViewerConfig() override { return &config; }
    bool linkingOn() override { return config.imagesSynchEnabled; }
    void selectImageById(const std::string& id) override
    {
        for (const auto& image : imagesSnapshot())
            if (image && image->idText == id) selectImage(image);
    }
    /// Takes the layout master's actions as the viewer does.
    void receiveActions()
    {
        const auto me = std::static_pointer_cast<SelectingLayout>(LayoutDownloads::shared_from_this());
        const std::weak_ptr<SelectingLayout> weak = me;
        layerMaster->setActionCallback(me, [weak](const std::shared_ptr<void>&, const char* text, int, int) {
            const std::string action = text, prefix = "selectImgById(";
            const auto layout = weak.lock();
            if (layout && action.rfind(prefix, 0) == 0 && action.back() == ')')
                layout->selectImageById(action.substr(prefix.size(), action.size() - prefix.size() - 1));
        });
    }
    /// The next idle pass: the queued actions run.
    void idlePass() { layerMaster->runDelayedActions(); }
};

/// A test view that moves its centre by what it is panned.
class PanningView : public test::TestImageView {
public:
    void pan(double dx, double dy) override
    {
        centerX -= dx;
        centerY += dy;
    }
};

TEST(LayoutLoopback, theDemosFirstProofOpensAsTwoCellsAndPaintsBoth)
{
    test::LoopbackShell shell;
    ASSERT_TRUE(shell.started()) << "the demo server did not start";
    const std::string resources = test::useBuiltResources();
    std::vector<std::shared_ptr<PanningView>> views;
    setImageViewFactory([&](const ViewerInstancePtr&) {
        views.push_back(std::make_shared<PanningView>());
        views.back()->zoom = 0.25f;
        return views.back();
    });
    test::FakeDisplays displays({{0, 0, 1920, 1080}});
    std::shared_ptr<test::GLTestWindow> window;
    const DesktopWindowFactory previous = desktopWindowFactory();
    setDesktopWindowFactory([&](const ViewerInstancePtr&) {
        window = std::make_shared<test::GLTestWindow>(2 * kCellWidth, kCellHeight);
        return window;
    });

    auto layout = std::make_shared<SelectingLayout>();
    layout->resourcesFolder = resources;
    layout->session->serverURL = shell.server.url + "/ProofServer";
    auto profile = std::make_unique<ProofProfile>();
    profile->ProfileID = 12;
    profile->Name = "Demo Press";
    layout->session->profiles.push_back(std::move(profile));
    layout->baseURL = shell.server.url + "/ProofServer/Images/";
    layout->createDesktopView(0, false);
    ASSERT_TRUE(window && window->window) << "no GL window: is the test running under xvfb-run?";
    layout->desktopView->resize(2 * kCellWidth, kCellHeight);
    layout->buildLayoutContainer();
    ASSERT_TRUE(layout->layerMaster);
    layout->receiveActions();

    const struct {
        const char* folder;
        int proofImageId;
    } proof[] = {{"31.tiles", 101}, {"32.tiles", 102}};
    std::vector<std::shared_ptr<qvlImg>> images;
    for (int page = 0; page < 2; ++page) {
        layout->addProofImage(proof[page].proofImageId).srcProfID = 12;
        auto image = makeSharedImg(layout);
        image->windowHandle = layout->windowHandle;
        image->setProofImageId(proof[page].proofImageId);
        image->missingTileFolder = resources;
        layout->placeImageAt(image, page, 0, page);
        ASSERT_TRUE(layout->loadImageURL(image, page, proof[page].folder));
        fs::remove_all(image->cacheFolder);
        image->setProfileURLs(shell.server.url + "/ProofServer/Profiles/12.icc", nullptr, true);
        images.push_back(image);
    }
    EXPECT_EQ(layout->grid(), "0,0#0 0,1#1");
    EXPECT_EQ(layout->getSelected(), images[0]);

    // Frames until both are set up and their level-2 tiles are all drawn.
    bool done = false;
    for (int frame = 0; frame < 400 && !done; ++frame) {
        layout->renderFrame();
        shell.pump();
        done = true;
        for (const auto& image : images) {
            auto* view = dynamic_cast<test::TestImageView*>(image->imageView.get());
            if (view) view->zoom = 0.25f; // level 2 fills the cell
            done = done && image->setupState == 14 && view && view->cellDraws > 1 && view->image &&
                   !view->image->provider->getMissingTiles() && view->image->pendingTiles.empty();
        }
    }
    ASSERT_TRUE(done) << "states " << images[0]->setupState << ", " << images[1]->setupState;
    layout->renderFrame();

    const auto shown = platform::readPixels(window->window, 0, 0, 2 * kCellWidth, kCellHeight);
    ASSERT_EQ(shown.size(), std::size_t(2 * kCellWidth * kCellHeight));
    const auto at = [&](int x, int y) {
        const std::uint32_t p = shown[std::size_t(y) * std::size_t(2 * kCellWidth) + std::size_t(x)];
        return std::array<int, 3>{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
    };
    const auto sky = at(40, 40), meadow = at(80, 560);
    EXPECT_GT(sky[2] - sky[0], 20) << "the photo's sky is blue";
    EXPECT_GT(meadow[1], meadow[2]) << "its meadow green";
    // The chart's level 2 (512 x 384) sits at its cell's lower left corner.
    const int chartTop = kCellHeight - 384;
    const auto cyan = at(kCellWidth + 36, chartTop + 36), magenta = at(kCellWidth + 98, chartTop + 36);
    EXPECT_EQ(at(kCellWidth + 600, 100), (std::array<int, 3>{255, 255, 255})) << "the view's background beside it";
    EXPECT_LT(cyan[0] + 60, cyan[2]) << "the chart's first solid is cyan";
    EXPECT_LT(magenta[1] + 60, magenta[0]) << "its second magenta";
    if (const char* folder = std::getenv("ORVANE_SCREENSHOTS")) {
        std::vector<std::uint8_t> rgb;
        for (const std::uint32_t p : shown)
            for (int shift : {16, 8, 0}) rgb.push_back(std::uint8_t(p >> shift));
        test::writePng(std::string(folder) + "/layout-proof.png", 2 * kCellWidth, kCellHeight, 3, rgb);
    }


    // A click on the second image selects it on the next idle pass.
    layout->onMouseEvent(0, kCellWidth + 100, 100, 0, 0);
    layout->onMouseEvent(1, kCellWidth + 100, 100, 0, 0);
    EXPECT_EQ(layout->getSelected(), images[0]);
    layout->idlePass();
    EXPECT_EQ(layout->getSelected(), images[1]);

    // With linking on, a drag on one image pans both.
    layout->config.imagesSynchEnabled = true;
    views[1]->centerX = views[1]->centerY = 50;
    layout->onMouseEvent(0, kCellWidth + 200, 200, 0, 0);
    layout->onMouseEvent(2, kCellWidth + 230, 180, 0, 0);
    layout->onMouseEvent(1, kCellWidth + 230, 180, 0, 0);
    EXPECT_DOUBLE_EQ(views[1]->centerX, 20);
    EXPECT_DOUBLE_EQ(views[1]->centerY, 70) << "y counts upwards";
    // The photo follows the chart, at the same place relative to its own size.
    const double factor = double(views[0]->image->fullWidth) / views[1]->image->fullWidth;
    EXPECT_FLOAT_EQ(float(views[0]->centerX), float(20 * factor));
    EXPECT_FLOAT_EQ(float(views[0]->centerY), float(70 * factor));
    EXPECT_FLOAT_EQ(views[0]->zoom, float(views[1]->zoom / factor));
    EXPECT_TRUE(layout->getLinkedViewState().valid);

    layout->disableOverdraw();
    setDesktopWindowFactory(previous);
    setImageViewFactory({});
}

} // namespace
} // namespace orvane
