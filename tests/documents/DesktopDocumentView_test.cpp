// An image document shown in the desktop viewer's own image view: the demo
// server's chart over loopback, set up frame by frame into a desktop view
// with a window of its own, drawn at level 2 and read back from the window.

#include <GL/glew.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "../tiles/RendererFixtures.h"
#include "DocumentFakes.h"
#include "LoopbackShell.h"
#include "platform/GLContext.h"
#include "shell/ViewerInstance.h"
#include "tiles/QVLImage.h"
#include "ui/UiStartup.h"
#include "ui/layers/Layer.h"
#include "ui/layers/LayerMaster.h"
#include "tiles/TIFFInput.h"
#include "viewer/DocumentImageView.h"
#include "viewer/ImageViewCallbacks.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

constexpr int kWidth = 512, kHeight = 384; // the chart's level 2

/// A layer of the image's master that counts its frames.
class CountingLayer : public qvlLayer {
public:
    using qvlLayer::qvlLayer;
    void draw() override { ++draws; }
    int draws = 0;
};

class DesktopDocumentViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installUiArea();
        ASSERT_TRUE(shell.started()) << "the demo server did not start";
        resources = test::useBuiltResources();
        layout->session->serverURL = shell.server.url + "/ProofServer";
        layout->addProfile(12, "Demo Press");
        layout->addProofImage(102, 12);
        // Desktop views, each in a frameless window of the chart's level-2 size.
        setImageViewFactory([this](const ViewerInstancePtr& instance) -> std::shared_ptr<ImageDocumentView> {
            auto desktop = std::make_shared<QVLImageView_Desktop>(instance);
            desktop->setView(0, 0, kHeight, kWidth, 1);
            made.push_back(std::make_shared<DesktopDocumentView>(desktop));
            return made.back();
        });
        image = std::make_shared<test::RecordingImage>(layout);
        layout->images.push_back(image);
        image->setProofImageId(102);
        image->windowHandle = 1;
        image->missingTileFolder = resources;
        ASSERT_TRUE(image->setSource(shell.server.url + "/ProofServer/Images/32.tiles", resources, "CGATS21_CRPC6.icc",
                                     3, false));
        fs::remove_all(image->cacheFolder);
        image->setProfileURLs(shell.server.url + "/ProofServer/Profiles/12.icc", nullptr, true);
    }
    /// One set-up step as the layout's frame runs it: inside the frame turn,
    /// which the view's own frames take before the image's lock.
    bool stepInFrame()
    {
        const platform::GLFrameTurn turn;
        return image->stepSetup();
    }
    /// The chart set up frame by frame into its desktop view.
    DesktopDocumentView* setUpChart()
    {
        bool busy = true;
        for (int frame = 0; frame < 200 && busy; ++frame) {
            busy = stepInFrame();
            shell.pump();
        }
        EXPECT_FALSE(busy) << "state " << image->setupState << ", " << image->lastStatus();
        return busy || made.size() != 1 ? nullptr : made.back().get();
    }
    void TearDown() override
    {
        {
            // As the viewer's teardown lets images go: the turn before the image's lock.
            const platform::GLFrameTurn turn;
            image->detach();
        }
        setImageViewFactory({});
        made.clear();
        platform::releaseGLCurrent();
    }

    test::LoopbackShell shell;
    std::string resources;
    std::shared_ptr<test::FakeImagesLayout> layout = std::make_shared<test::FakeImagesLayout>();
    std::shared_ptr<test::RecordingImage> image;
    std::vector<std::shared_ptr<DesktopDocumentView>> made;
};

TEST_F(DesktopDocumentViewTest, theChartSetsUpInADesktopViewAndDrawsInItsWindow)
{
    bool busy = true;
    for (int frame = 0; frame < 200 && busy; ++frame) {
        busy = stepInFrame();
        shell.pump();
    }
    ASSERT_FALSE(busy) << "state " << image->setupState << ", " << image->lastStatus();
    ASSERT_EQ(made.size(), 1u);
    DesktopDocumentView& shown = *made.back();
    EXPECT_EQ(image->imageView.get(), &shown);
    QVLImageView_Desktop& view = *shown.view;
    ASSERT_NE(view.getImage(), nullptr);
    EXPECT_EQ(view.getImage()->provider, image->provider.get()) << "the document's provider";
    EXPECT_EQ(view.resourceFolder, resources);
    EXPECT_EQ(view.rendererOptions, "CGATS21_CRPC6.icc");
    EXPECT_EQ(image->channelNames, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
    ASSERT_EQ(image->channelColors.size(), 4u) << "read back from the view's renderer";
    EXPECT_EQ(image->channelColors[0].count("CSSColor"), 1u);

    // The whole chart at level 2: what setCenter takes, getCenter gives back.
    ASSERT_TRUE(view.setZoom(0.25f));
    view.setCenter(1024, 768);
    const auto centre = shown.getCenter();
    EXPECT_DOUBLE_EQ(centre[0], 1024);
    EXPECT_DOUBLE_EQ(centre[1], 768);
    EXPECT_FLOAT_EQ(shown.getZoom(), 0.25f);

    // A frame asks for the tiles it lacks; they arrive on the main loop's
    // turn and later frames colour and draw them. Each frame in the turn,
    // as the layout's frames take it; the loop's pass outside it.
    QVLImageProvider* provider = view.getImage()->provider;
    bool whole = false;
    for (int frame = 0; frame < 60 && !whole; ++frame) {
        bool settled = false;
        {
            const platform::GLFrameTurn turn;
            ASSERT_TRUE(view.makeCurrent());
            glDisable(GL_DITHER);
            // Settled: every tile there, or what is left queued failing to colour.
            settled = view.drawFrame();
        }
        const auto* missing = provider->getMissingTiles();
        whole = frame > 0 && settled && (!missing || missing->empty());
        shell.pump();
    }
    EXPECT_TRUE(whole) << "every tile of the level came and was drawn";
    EXPECT_EQ(provider->getLevel(), 2);
    const platform::GLFrameTurn turn;
    ASSERT_TRUE(view.makeCurrent());
    // The first two solids, cyan then magenta (GL rows from the bottom).
    std::uint8_t cyan[3] = {}, magenta[3] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(36, kHeight - 1 - 36, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, cyan);
    glReadPixels(98, kHeight - 1 - 36, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, magenta);
    EXPECT_LT(int(cyan[0]) + 60, int(cyan[2])) << int(cyan[0]) << "," << int(cyan[1]) << "," << int(cyan[2]);
    EXPECT_LT(int(magenta[1]) + 60, int(magenta[0]))
        << int(magenta[0]) << "," << int(magenta[1]) << "," << int(magenta[2]);

    // The image's own layers (its annotations) draw over it in its cell,
    // with the frame's geometry.
    const auto instance = view.instance.lock();
    ASSERT_TRUE(instance);
    const auto master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(shown.shellView(), "viewerLayout", 0));
    ASSERT_TRUE(master);
    const auto layer = std::make_shared<CountingLayer>(master);
    master->addLayer(layer);
    shown.attachLayerMaster(master);
    shown.setViewRect({0, 0, kHeight, kWidth});
    ASSERT_TRUE(view.makeCurrent());
    (void)view.drawFrame();
    EXPECT_EQ(layer->draws, 1);
    EXPECT_FLOAT_EQ(master->zoom(), 0.25f);
    EXPECT_EQ(master->viewRect(), (qvlRect{0, 0, kHeight, kWidth}));
    shown.attachLayerMaster(nullptr);
    (void)view.drawFrame();
    EXPECT_EQ(layer->draws, 1) << "detached";
}

TEST_F(DesktopDocumentViewTest, itsCellPlacesTheViewWithoutScrollingIt)
{
    DesktopDocumentView* shown = setUpChart();
    ASSERT_NE(shown, nullptr);
    // Zoomed in, away from the image's corner; then drawn in a cell that is
    // not at the window's corner, as a layout of two images places it.
    ASSERT_TRUE(shown->view->setZoom(1.0f));
    shown->setCenter(900, 700);
    shown->setViewRect({40, 30, 40 + kHeight, 30 + kWidth});
    const auto centre = shown->getCenter();
    EXPECT_DOUBLE_EQ(centre[0], 900) << "the cell is where the view lies, not where it looks";
    EXPECT_DOUBLE_EQ(centre[1], 700);
    shown->pan(-100, 0);
    shown->setViewRect({40, 30, 40 + kHeight, 30 + kWidth});
    EXPECT_DOUBLE_EQ(shown->getCenter()[0], 1000) << "a drag's scroll outlives the next frame";
}

TEST_F(DesktopDocumentViewTest, itsPreviewIsTheWholeImageInASmallTiffOfTheCacheFolder)
{
    DesktopDocumentView* shown = setUpChart();
    ASSERT_NE(shown, nullptr);
    // The preview's coarse level may still lack tiles: asked again, as the
    // navigator's picture does, until they came.
    std::string preview;
    for (int attempt = 0; attempt < 100 && preview.empty(); ++attempt) {
        {
            const platform::GLFrameTurn turn;
            ASSERT_TRUE(shown->view->makeCurrent());
            preview = saveViewAsTiff(image, "../navigationThumbnail.tif", 100, 100);
        }
        shell.pump();
    }
    ASSERT_EQ(preview, image->cacheFolder + "/navigationThumbnail.tif") << "one file name, in the cache folder";
    TIFFInput reader(preview);
    const std::unique_ptr<Bitmap> picture = reader.readImage(0);
    ASSERT_TRUE(picture);
    // The whole 2048 x 1536 chart at its first level within twice the size
    // asked on one side.
    EXPECT_EQ(picture->width, 256);
    EXPECT_EQ(picture->height, 192);
    EXPECT_EQ(picture->samplesPerPixel, 3);
    // The chart's first solid (cyan, in its top-left corner) and its paper.
    const std::uint8_t* cyan = picture->pixel(picture->width / 30, picture->height / 20);
    EXPECT_LT(int(cyan[0]) + 60, int(cyan[2])) << int(cyan[0]) << "," << int(cyan[1]) << "," << int(cyan[2]);
    EXPECT_EQ(saveViewAsTiff(nullptr, "navigationThumbnail.tif", 100, 100), "") << "no image, no preview";
}

TEST(DesktopDocumentViews, onceInstalledEveryDocumentGetsADesktopView)
{
    installDesktopImageViews();
    const ImageViewFactory factory = imageViewFactory();
    ASSERT_TRUE(factory);
    const std::shared_ptr<ImageDocumentView> made = factory(makeSharedViewerInstance("Viewer"));
    const auto* shown = dynamic_cast<DesktopDocumentView*>(made.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(made->shellView(), shown->view);
    setImageViewFactory({});
}

} // namespace
} // namespace orvane
