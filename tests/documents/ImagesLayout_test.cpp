// The images layout's list and window operations: opening images into
// cells, their URLs, show modes and effect colours, the window and OpenGL
// forwards without a window, the desktop view's geometry and the teardown.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LayoutFakes.h"
#include "TestImageView.h"
#include "documents/ShowModes.h"
#include "foundation/Logger.h"
#include "../tiles/RendererFixtures.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "ui/UiStartup.h"
#include "ui/layers/LayerMaster.h"
#include "ui/widgets/InputField.h"

using namespace orvane;
using orvane::test::FakeDisplays;
using orvane::test::makeTestLayout;
using orvane::test::RecordingImage;
using orvane::test::RecordingWindows;
using orvane::test::TestLayout;
using orvane::test::wasClosed;

namespace {

class IdleRenderer : public TileRenderer {
public:
    bool renderTile(const std::string&, Bitmap**, bool) override { return false; }
};

/// An image view with a tile renderer, so the image takes modes and colours.
std::shared_ptr<test::TestImageView> viewWithRenderer(qvlImg& image)
{
    auto view = std::make_shared<test::TestImageView>();
    view->image = std::make_unique<QVLImage>();
    view->image->setRenderer(std::make_unique<IdleRenderer>());
    image.imageView = view;
    return view;
}

std::size_t find(const std::vector<std::string>& calls, const std::string& call)
{
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == call) return i;
    return calls.size();
}

} // namespace

TEST(ImagesLayout, openingIntoAnExistingCellReplacesTheImageInPlace)
{
    auto layout = makeTestLayout();
    layout->addProofImage(42);
    layout->addProofImage(43);
    layout->put(0, 0);
    const auto old = layout->put(0, 1);
    layout->normaliseGrid();
    layout->selectImage(old);
    old->linkedView.valid = true;
    old->linkedView.scale = 2.5f;

    const auto image = layout->openImage(1, 1, "file:///tmp/orvane-layout/b");
    ASSERT_TRUE(image);
    EXPECT_EQ(layout->images.size(), 2u);
    EXPECT_EQ(layout->images[1], image) << "same list position";
    EXPECT_EQ(image->row, 0);
    EXPECT_EQ(image->column, 1);
    EXPECT_EQ(image->cellIndex, 1);
    EXPECT_EQ(image->proofIndex, 1);
    EXPECT_EQ(image->proofImageId, 43);
    EXPECT_TRUE(image->linkedView.valid);
    EXPECT_EQ(image->linkedView.scale, 2.5f);
    EXPECT_EQ(image->tileServerFolder, "file:///tmp/orvane-layout/b");
    EXPECT_TRUE(wasClosed(*old));
    EXPECT_FALSE(layout->getSelected()) << "the old image's selection is cleared";
    EXPECT_TRUE(layout->called("attachImageView 1"));

    // An unknown cell: appended at (0, 0) with no normalising; a missing proof
    // image gives server id 0.
    const auto added = layout->openImage(7, 9, "file:///tmp/orvane-layout/c");
    EXPECT_EQ(layout->images.size(), 3u);
    EXPECT_EQ(layout->images[2], added);
    EXPECT_EQ(added->row, 0);
    EXPECT_EQ(added->column, 0);
    EXPECT_EQ(added->cellIndex, 7);
    EXPECT_EQ(added->proofImageId, 0);
    EXPECT_EQ(layout->findImageById(7), added);
    EXPECT_FALSE(layout->findImageById(5));
}

TEST(ImagesLayout, relativeImageURLsFollowTheBaseURL)
{
    auto layout = makeTestLayout();
    layout->baseURL = "file:///tmp/orvane-layout/proofs/";
    const struct {
        std::string url, opened;
    } cases[] = {
        {"12/image", "file:///tmp/orvane-layout/proofs/12/image"},
        {"/12", "file:///tmp/orvane-layout/proofs//12"}, // no separator is managed
        {"http://host/a", "http://host/a"},
        {"https://host/a", "https://host/a"},
        {"file:///tmp/orvane-layout/x", "file:///tmp/orvane-layout/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layout->resolveURL(c.url), c.opened);
        auto image = makeSharedImg(layout);
        EXPECT_TRUE(layout->loadImageURL(image, 0, c.url)) << c.url;
        EXPECT_EQ(image->tileServerFolder, c.opened);
        EXPECT_EQ(image->defaultProfileName, "CGATS21_CRPC6.icc");
        EXPECT_EQ(image->rendererIntent, 3);
    }
    auto image = makeSharedImg(layout);
    image->tileServerFolder = "unchanged";
    EXPECT_FALSE(layout->loadImageURL(image, 0, ""));
    EXPECT_EQ(image->tileServerFolder, "unchanged");

    // A cloned proof image keeps its files in a "/clone/" folder.
    layout->addProofImage(5, true);
    auto clone = makeSharedImg(layout);
    EXPECT_TRUE(layout->loadImageURL(clone, 0, "file:///tmp/orvane-layout/cloned"));
    EXPECT_EQ(clone->serverFolder, "file:///tmp/orvane-layout/cloned/clone/");
}

TEST(ImagesLayout, effectColourTexts)
{
    const EffectColor current{0.2f, 0.3f, 0.4f, 0.5f};
    const struct {
        std::string text;
        EffectColor colour;
    } cases[] = {
        {"rgba(100%,0%,0%,0.5)", {1, 0, 0, 0.5f}},
        {"rgb(50%,50%,50%)", {0.5f, 0.5f, 0.5f, 1}},
        {"rgb( 25%, 50%,75%)", {0.25f, 0.5f, 0.75f, 1}},
        {"rgb(25% ,50%,75%)", {0, 0, 0, 0}},
        {"red", {0, 0, 0, 0}},
        {"transparent", {0, 0, 0, 0}},
        {"rgb(50%,50%)", {0, 0, 0, 0}},
        {"rgba(10%,20%,30%)", {0, 0, 0, 0}},
        {"", {0.2f, 0.3f, 0.4f, 1}},
        // Out of range parts are clamped; a part that is no finite number
        // would make the image unreadable.
        {"rgb(150%,-20%,50%)", {1, 0, 0.5f, 1}},
        {"rgba(0%,0%,0%,7)", {0, 0, 0, 1}},
        {"rgba(nan%,0%,0%,1)", {0, 0, 0, 0}},
        {"rgb(1e40%,0%,0%)", {0, 0, 0, 0}},
        {"rgba(10%,10%,10%,inf)", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseEffectColor(c.text, current), c.colour) << c.text;

    auto layout = makeTestLayout();
    const auto image = layout->put(0, 0);
    layout->normaliseGrid();
    viewWithRenderer(*image);
    TileRenderer* renderer = image->getTileRenderer();
    layout->setImageEffectColor(0, "gamutCheck", "rgba(100%,0%,0%,0.5)");
    EXPECT_EQ(renderer->effectColors[3][0], 1.0f);
    EXPECT_EQ(renderer->effectColors[3][3], 0.5f);
    layout->setImageEffectColor(0, "TICCheck", "rgb(50%,50%,50%)");
    EXPECT_EQ(renderer->effectColors[4][1], 0.5f);
    layout->setImageEffectColor(0, "bogus", "rgb(50%,50%,50%)");
    layout->setImageEffectColor(3, "differences", "rgb(50%,50%,50%)");
    EXPECT_EQ(renderer->effectColors[0][0], 0.0f) << "unknown effect or cell changes nothing";
    const struct {
        std::string name;
        int slot;
    } effects[] = {{"differences", 0}, {"similarities", 1}, {"effect", 2}, {"gamutCheck", 3}, {"TICCheck", 4}};
    for (const auto& e : effects) EXPECT_EQ(effectColorIndex(e.name), e.slot);
}

TEST(ImagesLayout, showModesReachTheRendererAndTheSecondImage)
{
    auto layout = makeTestLayout();
    const auto first = layout->put(0, 0);
    const auto second = layout->put(0, 1);
    layout->normaliseGrid();
    viewWithRenderer(*first);
    const auto secondView = viewWithRenderer(*second);
    first->secondImage = second;
    TileRenderer* mine = first->getTileRenderer();
    TileRenderer* theirs = second->getTileRenderer();

    layout->setImageShowMode(0, "showSecondImage");
    EXPECT_EQ(mine->compareMode, 0);
    EXPECT_TRUE(first->showSecondImage);
    EXPECT_EQ(theirs->compareMode, 0);

    layout->setImageShowMode(0, "showEffect3");
    EXPECT_EQ(mine->compareMode, 6);
    EXPECT_FALSE(first->showSecondImage);
    EXPECT_EQ(theirs->compareMode, 1) << "the second image shows its image and cache";

    layout->setImageShowMode(0, "showNothing");
    layout->setImageShowMode(0, "");
    layout->setImageShowMode(4, "showImage");
    EXPECT_EQ(mine->compareMode, 6) << "unknown mode or cell";

    const struct {
        std::string mode;
        int number;
    } modes[] = {{"showImage", 0}, {"showSecondImage", 0}, {"showImageAndCache", 1},
                 {"showDifferencesToSecondSource", 2}, {"showSimilaritiesWithSecondSource", 3},
                 {"showEffect1", 4}, {"showEffect2", 5}, {"showEffect3", 6}, {"showeffect3", -1}};
    for (const auto& m : modes) EXPECT_EQ(showModeNumber(m.mode), m.number) << m.mode;

    // An image without a view takes no mode.
    second->imageView.reset();
    layout->setImageShowMode(1, "showEffect1");
    EXPECT_EQ(theirs->compareMode, 1);
}

TEST(ImagesLayout, windowOperationsWithoutAWindow)
{
    auto layout = makeTestLayout();
    EXPECT_TRUE(layout->makeCurrentContextGL()) << "no adapter: whatever context is current draws";
    EXPECT_FALSE(layout->showDesktopView());
    EXPECT_FALSE(layout->isUIBusy());

    // An adapter whose window could not be made: each says so.
    test::NoDesktopWindows none;
    layout->createDesktopView(0, false);
    ASSERT_TRUE(layout->desktopView);
    EXPECT_FALSE(layout->desktopView->window);
    testing::internal::CaptureStderr();
    layout->initOpenGL();
    layout->releaseOpenGL();
    EXPECT_FALSE(layout->makeCurrentContextGL());
    layout->swapBuffersGL();
    layout->setGraphicContext(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot Initialize OpenGL if the window is not created yet\n"
              "releaseOpenGL no Desktop WIndow\n"
              "makeCurrentContextGL no Desktop WIndow\n"
              "swapBuffersGL no Desktop WIndow\n"
              "setGraphicContext no Desktop WIndow\n");

    // Without a layer master actions are dropped and nothing is shown.
    layout->addDelayedAction("removeGroup(x)");
    layout->removeGroupAction("x");
    InfoBox box;
    layout->showImageInfo(box);
    EXPECT_TRUE(layout->notifications.empty());
    layout->destroyDesktopView(); // the view holds its layout until then
}

TEST(DesktopLayoutView, theFloatingRectangleIsEnlargedCheckedAndElseCentred)
{
    FakeDisplays displays({{0, 0, 1920, 1080}, {1920, 0, 1366, 768}});
    const struct {
        qvlRect saved; // top, left, bottom, right
        int display;
        std::string placed;
    } cases[] = {
        {{100, 100, 700, 1100}, 0, "setView 100,100,900,1300 0"},  // 1000 x 600 becomes 1200 x 800
        {{0, 0, 1080, 1920}, 0, "setView 120,340,960,1580 0"},     // its far edges are outside
        {{0, 0, 1080, 1920}, 1, "setView 0,1983,768,3223 0"},      // 768 high keeps its height
        {{50, 50, 350, 350}, 0, "setView 50,50,850,1250 0"},       // enlarged, then it fits
        {{100, 3000, 900, 3200}, -1, "setView 120,1023,960,2263 0"}, // off the right: centred on the bounds
    };
    for (const auto& c : cases) {
        RecordingWindows windows;
        auto layout = makeTestLayout();
        layout->savedFloatingRect = c.saved;
        testing::internal::CaptureStderr();
        layout->createDesktopView(c.display, false);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(windows.has(c.placed)) << c.placed << " from " << c.saved.left << "," << c.saved.top;
        EXPECT_TRUE(windows.has("setFloatingHint 1"));
        layout->destroyDesktopView();
    }

    // Without a layout the rectangle is all zero: always centred.
    RecordingWindows windows;
    qvlLayoutViewDesktop view(nullptr);
    testing::internal::CaptureStderr();
    view.setViewFloatingDefault(0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(windows.has("setView 120,340,960,1580 0"));
}

TEST(DesktopLayoutView, centringRecordsTheDisplayInTheLayout)
{
    FakeDisplays displays({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
    RecordingWindows windows;
    auto layout = makeTestLayout();
    layout->savedFloatingRect = {0, 5000, 800, 6200}; // off the displays
    testing::internal::CaptureStderr();
    layout->createDesktopView(1, false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("changing display and recording displayID in layout:1\n"), std::string::npos) << log;
    EXPECT_TRUE(windows.has("setView 92,1940,932,3180 0"));
    EXPECT_EQ(windows.made.at(0)->os.getDisplayIndex(), 1);
    EXPECT_EQ(layout->selectedDisplayIndex, 1);
    const auto refreshed = find(layout->calls, "refreshDisplayState");
    EXPECT_LT(refreshed, find(layout->calls, "updateCalibrateButtonLight"));
    EXPECT_EQ(layout->desktopView->getDisplayOn(), 1) << "its corner lies on the second display";
    layout->destroyDesktopView();
}

TEST(DesktopLayoutView, creatingTheViewOnceInItsOrder)
{
    FakeDisplays displays({{0, 0, 1920, 1080}});
    RecordingWindows windows;
    auto layout = makeTestLayout();
    layout->resourcesFolder = "/res";
    layout->desktopOffset = {30, 40};
    layout->createDesktopView(0, true);
    const auto view = layout->desktopView;
    ASSERT_TRUE(view && view->window);
    EXPECT_EQ(windows.calls,
              (std::vector<std::string>{"setSupportFolder /res", "setOwnerLayout", "setOnDisplay 0",
                                        "setFloatingHint 0", "setOwnerLayout", "setIcon /res/assets/toolbar/icon.png",
                                        "initializeGL", "installWindowProcedure 0", "setLayout 0",
                                        "setMouseCallback"}));
    EXPECT_TRUE(layout->fullScreen);
    EXPECT_TRUE(layout->fullScreenHintPending);
    EXPECT_EQ(layout->windowHandle, 0x51u);
    EXPECT_EQ(lastDesktopOffset(), (std::array<float, 2>{30, 40}));

    // The window's mouse events reach the layout.
    windows.made[0]->mouse(windows.made[0]->mouseOwner.lock(), 2, 5, 6, 105, 106);
    EXPECT_TRUE(layout->called("mouse 2 5,6 105,106"));

    layout->createDesktopView(0, false);
    EXPECT_EQ(layout->desktopView, view);
    EXPECT_EQ(windows.made.size(), 1u);
    layout->destroyDesktopView();
    EXPECT_TRUE(windows.has("close 1"));
    EXPECT_FALSE(layout->desktopView);
}

TEST(DesktopLayoutView, resizingMovingAndDragging)
{
    FakeDisplays displays({{0, 0, 1920, 1080}});
    RecordingWindows windows;
    auto layout = makeTestLayout();
    layout->savedFloatingRect = {100, 200, 1000, 1500};
    layout->createDesktopView(0, false);
    const auto view = layout->desktopView;
    qvlOSWindowWin32& os = windows.made.at(0)->os;
    EXPECT_EQ(os.getX(), 200);
    EXPECT_EQ(os.getWidth(), 1300);

    view->beginMove(10, 10);
    EXPECT_TRUE(view->isMoving());
    view->moveBy(40, 60);
    EXPECT_TRUE(windows.has("setDisplayRect 230,150"));

    view->resize(0, 500);
    EXPECT_TRUE(view->isMoving()) << "no size: nothing";
    EXPECT_EQ(layout->layoutArea.width(), 0);
    view->resize(800, 600);
    EXPECT_FALSE(view->isMoving());
    EXPECT_EQ(layout->layoutArea.bottom, 600);
    EXPECT_EQ(layout->layoutArea.right, 800);

    view->beginResize(500, 500);
    view->resizeTo(300, 300); // inwards past the minimum
    EXPECT_EQ(os.getWidth(), 1200);
    EXPECT_EQ(os.getHeight(), 800);
    view->resizeTo(700, 650);
    EXPECT_EQ(os.getWidth(), 1500);
    EXPECT_EQ(os.getHeight(), 1050);
    EXPECT_EQ(os.getX(), 200) << "the corner stays";
    view->endResize();
    EXPECT_FALSE(view->isResizing());

    layout->calls.clear();
    layout->resize(640, 480);
    EXPECT_TRUE(windows.has("resizeView 640x480"));
    EXPECT_EQ(layout->layoutArea.right, 640);
    EXPECT_TRUE(layout->called("layoutPanels"));
    layout->destroyDesktopView();
}

TEST(ImagesLayout, theTeardownInItsOrder)
{
    FakeDisplays displays({{0, 0, 1920, 1080}});
    auto layout = makeTestLayout();
    RecordingWindows windows(&layout->calls);
    std::vector<std::string>& calls = layout->calls;
    installUiArea();
    ToolkitServices toolkit;
    toolkit.removeFromRunningLoop = [&] { calls.push_back("removeFromRunningLoop"); };
    setToolkitServices(toolkit);
    const int level = logLevel.exchange(2);
    test::DebugCapture log;

    layout->createDesktopView(0, false);
    layout->buildLayoutContainer();
    ASSERT_TRUE(layout->layerMaster);
    EXPECT_EQ(mainLayerMaster(), layout->layerMaster);
    EXPECT_TRUE(layout->overlayCallback);
    EXPECT_FALSE(layout->owner->layerMasters().empty());
    const auto image = layout->put(0, 0);
    calls.clear();
    log.clear();

    layout->disableOverdraw();
    EXPECT_FALSE(layout->overlayCallback);
    EXPECT_FALSE(layout->layerMaster);
    EXPECT_FALSE(layout->desktopView);
    EXPECT_TRUE(layout->images.empty());
    EXPECT_TRUE(wasClosed(*image));
    EXPECT_TRUE(layout->owner->layerMasters().empty()) << "the instance let go of the layout's master";
    EXPECT_EQ(calls, (std::vector<std::string>{"close 1", "reinstallWindowProcedure", "onLayoutCleared",
                                               "removeFromRunningLoop"}));
    const std::string text = log.text();
    const auto cleared = text.find("clear setMainThreadEventCallback in qvlImagesLayout::disableOverdraw()\n");
    const auto end = text.find("qvlLayout END\n");
    EXPECT_NE(cleared, std::string::npos) << text;
    EXPECT_NE(end, std::string::npos) << text;
    EXPECT_LT(cleared, end);

    logLevel = level;
    setToolkitServices({});
}

// Closing a proof queues the open editors for removal; the layout that stops
// drawing then takes one out of the running loop through the services the
// ui area's start-up installs, before any further idle pass.
TEST(ImagesLayout, aClosingLayoutTakesAnEditorOutOfTheRunningLoop)
{
    FakeDisplays displays({{0, 0, 1920, 1080}});
    auto layout = makeTestLayout();
    RecordingWindows windows(&layout->calls);
    installUiArea();
    layout->createDesktopView(0, false);
    layout->buildLayoutContainer();
    ASSERT_TRUE(layout->layerMaster);

    ovInputManager& manager = ovInputManager::instance();
    manager.queueCreation(new qvlUIInputField(layout->layerMaster, nullptr));
    ASSERT_TRUE(manager.manageCreations());
    ASSERT_EQ(manager.runningCount(), 1u);
    const ToolkitServices toolkit = toolkitServices();
    ASSERT_TRUE(toolkit.closeAllInputWindows);
    toolkit.closeAllInputWindows();
    ASSERT_EQ(manager.removalCount(), 1u);

    layout->disableOverdraw();
    EXPECT_EQ(manager.removalCount(), 0u);
    EXPECT_EQ(manager.runningCount(), 0u);
    EXPECT_FALSE(fltkWindowsOpen());
}
