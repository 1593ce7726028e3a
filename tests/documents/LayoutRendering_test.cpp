// Frames of the images layout drawn for real into an X window with the
// toolkit's GLX context and read back: background, grid lines, the veil,
// paused rendering, the paint request that arrives while a frame is drawn,
// the per-frame set-up steps, notifications and tooltips.

#include <algorithm>
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdlib>
#include <filesystem>

#include "GLTestWindow.h"
#include "LayoutFakes.h"
#include "colour/ProfileManager.h"
#include "documents/LayoutOverlays.h"
#include "platform/GLContext.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerInstance.h"
#include "support/PngFile.h"
#include "ui/UiStartup.h"
#include "ui/layers/BaseGL.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/DesktopView.h"
#include "viewer/DesktopViewWndProc.h"
#include "viewer/ViewerDesktopWindow.h"
#include "viewer/ViewerStartup.h"

using namespace orvane;
using orvane::test::FakeDisplays;
using orvane::test::GLTestWindow;
using orvane::test::TestLayout;
namespace pf = orvane::platform;

namespace {

// Draws whole frames of a layout into a small X window and reads single pixels back to check what
// was shown. The fixture puts its own window behind the desktop view, and painted images fill
// their cells with plain colours, so that cells, grid lines and the veil can be told apart by
// colour. The images also count their draws and set-up steps and can run a callback in the middle
// of a frame. Drawing order is collected in one vector for the whole file, cleared before each
// fixture test. The last test leaves the fixture out and uses the viewer's own window.
constexpr int kWidth = 200, kHeight = 100;

/// An image that fills its cell with a colour when drawn, and counts its
/// set-up steps and drawings.
class PaintedImage : public test::RecordingImage {
public:
    using RecordingImage::RecordingImage;
    float red = 1, green = 0, blue = 0;
    bool busy = false;
    int steps = 0, draws = 0, initialising = 0;
    bool drewFirst = false;
    // Called at the end of each drawing, while the layout is still inside its frame. Tests use it
    // to ask for another frame or to change the image list at that moment.
    std::function<void()> whileDrawn;

    // A true result tells the layout that this image needs further steps, which makes it ask for
    // another frame.
    bool stepSetup() override
    {
        ++steps;
        return busy;
    }
    void drawInLayout(int, int, bool first) override
    {
        ++draws;
        drewFirst = first;
        // The cell's rectangle counts y downwards and GL counts it upwards from the lower edge, so
        // the viewport height is needed to flip it: in a viewport 100 high, a cell with bottom 100
        // starts at scissor y 0.
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // glClear ignores the cell and would fill the whole window, but it does respect the
        // scissor box.
        glEnable(GL_SCISSOR_TEST);
        glScissor(int(imageRect.left), viewport[3] - int(imageRect.bottom), int(imageRect.width()),
                  int(imageRect.height()));
        glClearColor(red, green, blue, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The scissor test is context state. Left on, it would clip the grid lines, the veil and
        // the other cells drawn later in the frame.
        glDisable(GL_SCISSOR_TEST);
        if (whileDrawn) whileDrawn();
    }
    void drawInitialising(double, double, double, double) override { ++initialising; }
};

/// What the notifications and the layer drawing did, in order.
std::vector<std::string> theOrder;

// The layout takes a plain function pointer here, so the record goes to the file's vector and not
// to a captured one.
void recordLayers(const std::shared_ptr<ShellView>&, bool, int, int, int, int, bool, float, float, float, float,
                  float, float, const float*)
{
    theOrder.push_back("layers");
}

class RecordingNotification : public LayoutNotification {
public:
    explicit RecordingNotification(int n) : number(n) {}
    int number;
    InfoBox box;
    bool closed = false;
    // Keeps a copy of the box, so that a test can read the computed rectangle and text without
    // drawing it.
    void show(const InfoBox& b) override { box = b; }
    void draw() override { theOrder.push_back("notification " + std::to_string(number)); }
    void close() override { closed = true; }
};

class LayoutRendering : public ::testing::Test {
protected:
    void SetUp() override
    {
        installUiArea();
        // Must be in place before the desktop view is created, since that is when the layout asks
        // the factory for its window. The test keeps a second reference for counting swaps and
        // reading pixels.
        setDesktopWindowFactory([this](const ViewerInstancePtr&) {
            window = std::make_shared<GLTestWindow>(kWidth, kHeight);
            return window;
        });
        layout->createDesktopView(0, false);
        ASSERT_TRUE(window && window->window) << "no GL window: is the test running under xvfb-run?";
        ASSERT_NE(window->gl.getContext(), 0u);
        layout->desktopView->resize(kWidth, kHeight);
        theOrder.clear();
    }
    // Undoes process-wide settings, also after a test that stopped at a failed assertion. The
    // notification factory refers to a local vector of its test and the window factory to this
    // fixture, so neither may outlive them.
    void TearDown() override
    {
        viewerPauses().renderingPaused = false;
        setNotificationFactory({});
        layout->disableOverdraw();
        setDesktopWindowFactory(previous);
    }

    std::shared_ptr<PaintedImage> put(int row, int column)
    {
        auto image = std::make_shared<PaintedImage>(layout);
        image->row = row;
        image->column = column;
        image->cacheFolder = "/tmp/opened";
        // With this state a frame calls the normal drawing; the loading test lowers it to 3 to get
        // the loading state instead.
        image->setupState = 14;
        layout->images.push_back(image);
        return image;
    }
    /// 0xRRGGBB at a window point (y down), after the frame was shown.
    std::uint32_t pixel(int x, int y)
    {
        const auto shown = pf::readPixels(window->window, x, y, 1, 1);
        // A failed read gives 0x00DEAD, which is far from each colour these tests look for, so it
        // shows up as a mismatch and not as black. The mask drops the top byte of a good pixel.
        return shown.empty() ? 0xDEADu : shown[0] & 0xFFFFFF;
    }
    void screenshot(const std::string& name)
    {
        const char* folder = std::getenv("ORVANE_SCREENSHOTS");
        // Without the environment variable no picture is written; the checks do not depend on it.
        if (!folder) return;
        const auto shown = pf::readPixels(window->window, 0, 0, kWidth, kHeight);
        std::vector<std::uint8_t> rgb;
        for (const std::uint32_t p : shown)
            for (int shift : {16, 8, 0}) rgb.push_back(std::uint8_t(p >> shift));
        test::writePng(std::string(folder) + "/" + name + ".png", kWidth, kHeight, 3, rgb);
    }

    FakeDisplays displays{{{0, 0, 1920, 1080}}};
    // Read while the fixture is constructed, before SetUp installs its own factory, so this is the
    // value to put back.
    DesktopWindowFactory previous = desktopWindowFactory();
    std::shared_ptr<TestLayout> layout = test::makeTestLayout();
    std::shared_ptr<GLTestWindow> window;
};

// Compares channel by channel to allow for rounding in blending. 0x7F8182 is near 0x808080, with
// differences of 1, 1 and 2, but 0x7D8080 is not, as its red is 3 away.
bool near(std::uint32_t colour, std::uint32_t expected, int tolerance = 2)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(colour >> shift & 0xFF), b = int(expected >> shift & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

} // namespace

TEST_F(LayoutRendering, withoutImagesOnlyTheThemeBackground)
{
    layout->renderFrame();
    EXPECT_EQ(window->swaps, 1);
    // Two left corners, the centre and the upper right corner: with no images there are no grid
    // lines at the edges either.
    for (const auto& [x, y] : {std::pair{0, 0}, {0, kHeight - 1}, {kWidth / 2, kHeight / 2}, {kWidth - 1, 0}})
        EXPECT_TRUE(near(pixel(x, y), 0xCCCCCC)) << std::hex << pixel(x, y) << " at " << std::dec << x << "," << y;
    screenshot("layout-empty");
}

TEST_F(LayoutRendering, theThreeReadOutsMeasureTheFrameJustDrawnThroughTheDisplayProfile)
{
    // The services are shared by the whole process, so they are kept here and put back at the end.
    const DisplayProfileServices saved = displayProfileServices();
    DisplayProfileServices srgb;
    // A fixed sRGB profile in place of the display's own makes the expected Lab values independent
    // of the machine.
    srgb.systemProfilePath = [](int, std::string& path) {
        path = "/usr/share/color/icc/colord/sRGB.icc";
        return 0;
    };
    setDisplayProfileServices(srgb);
    layout->colorReadouts[0].addPoint(kWidth / 2.0f, kHeight / 2.0f, 0);
    layout->colorReadouts[2].addPoint(5, 5, 0);
    // Set before the frame, because the text with its DeltaE part is made while the frame is
    // rendered.
    layout->colorReadouts[2].setReference(50, 0, 0, true);
    layout->renderFrame();

    const auto grey = layout->colorReadouts[0].displayRGBToLab(204, 204, 204);
    EXPECT_EQ(layout->colorReadouts[0].getListStringLocked(0), qvlColorReadout::formatLine(grey[0], grey[1], grey[2], 0, false))
        << "the theme's grey background";
    // The background 0xCC is 204 / 255 = 0.8, a linear luminance of about 0.604 in sRGB, which
    // gives a lightness of 116 * 0.604^(1/3) - 16, about 82.
    EXPECT_NEAR(grey[0], 82.0, 0.1);
    // This read-out got no point, so it has no text, while its neighbours on both sides do.
    EXPECT_TRUE(layout->colorReadouts[1].texts.empty());
    ASSERT_EQ(layout->colorReadouts[2].texts.size(), 1u);
    EXPECT_NE(layout->colorReadouts[2].texts[0].find(" DeltaE = "), std::string::npos);
    // Drawing a frame uses the points up, so a caller that wants a reading in the next frame must
    // add them again.
    for (const auto& readout : layout->colorReadouts) EXPECT_TRUE(readout.points.empty()) << "one frame each";
    freeOpenProfileTransform();
    setDisplayProfileServices(saved);
}

TEST_F(LayoutRendering, oneImageGetsOneLineAtTheLowerAndOneAtTheLeftEdge)
{
    const auto image = put(0, 0);
    image->red = 0;
    image->blue = 1; // a blue cell
    layout->renderFrame();
    screenshot("layout-one");
    EXPECT_EQ(image->draws, 1);
    EXPECT_TRUE(image->drewFirst);
    EXPECT_DOUBLE_EQ(image->imageRect.bottom, kHeight);
    EXPECT_DOUBLE_EQ(image->imageRect.right, kWidth);

    // Grey along the bottom row and the left column, blue inside, and no
    // other line.
    EXPECT_TRUE(near(pixel(kWidth / 2, kHeight - 1), 0x808080)) << std::hex << pixel(kWidth / 2, kHeight - 1);
    EXPECT_TRUE(near(pixel(0, kHeight / 2), 0x808080)) << std::hex << pixel(0, kHeight / 2);
    EXPECT_TRUE(near(pixel(kWidth / 2, kHeight / 2), 0x0000FF));
    EXPECT_TRUE(near(pixel(kWidth - 1, kHeight / 2), 0x0000FF));
    EXPECT_TRUE(near(pixel(kWidth / 2, 0), 0x0000FF));
}

TEST_F(LayoutRendering, twoByOneGridAndTheVeil)
{
    const auto left = put(0, 0);
    const auto right = put(0, 1);
    right->red = 0;
    right->green = 1;
    layout->renderFrame();
    EXPECT_TRUE(near(pixel(50, 50), 0xFF0000));
    EXPECT_TRUE(near(pixel(150, 50), 0x00FF00));
    // The boundary lies at x = 100 exactly, and rasterising may put the one-pixel line on either
    // side of it.
    EXPECT_TRUE(near(pixel(100, 50), 0x808080) || near(pixel(99, 50), 0x808080)) << "the line between the cells";
    EXPECT_TRUE(left->drewFirst);
    // The first flag goes to one image a frame, here the one in the left cell.
    EXPECT_FALSE(right->drewFirst);

    layout->veiled = true;
    layout->renderFrame();
    screenshot("layout-veiled");
    // The veil mixes in half white: red stays at 0xFF, and the zero channels rise to about 0x80.
    EXPECT_TRUE(near(pixel(50, 50), 0xFF8080)) << std::hex << pixel(50, 50);
    EXPECT_TRUE(near(pixel(150, 50), 0x80FF80)) << std::hex << pixel(150, 50);
}

TEST_F(LayoutRendering, aPaintRequestWhileDrawingOnlySwapsAndPausedRenderingIsGrey)
{
    const auto image = put(0, 0);
    // Asks for a frame from inside a frame. If the layout drew again here, this callback would run
    // again and recurse without end.
    image->whileDrawn = [&] { layout->renderFrame(); };
    layout->renderFrame();
    EXPECT_EQ(image->draws, 1) << "the nested request did not draw";
    // One swap from the nested request and one from the outer frame that finishes after it.
    EXPECT_EQ(window->swaps, 2);
    EXPECT_FALSE(layout->skipDrawing);

    image->whileDrawn = nullptr;
    viewerPauses().renderingPaused = true;
    layout->renderFrame();
    EXPECT_EQ(image->draws, 1);
    EXPECT_TRUE(near(pixel(kWidth / 2, kHeight / 2), 0x808080, 1)) << std::hex << pixel(kWidth / 2, kHeight / 2);

    // The viewer's own skip: one swap, no drawing, and the flag is gone.
    viewerPauses().renderingPaused = false;
    layout->skipDrawing = true;
    layout->renderFrame();
    // Two swaps from before, one for the paused grey frame and one for the skipped frame.
    EXPECT_EQ(window->swaps, 4);
    EXPECT_EQ(image->draws, 1);
    EXPECT_FALSE(layout->skipDrawing);
}

TEST_F(LayoutRendering, imagesNotReadyShowTheirLoadingStateAndListChangesWhileDrawingWait)
{
    const auto first = put(0, 0);
    const auto second = put(0, 1);
    second->setupState = 3;
    // A change of the list while a frame draws (a deferred action) works on
    // the list; the frame goes on with its copy.
    first->whileDrawn = [&] { layout->removeImage(second); };
    layout->renderFrame();
    // The second image was already out of the list when its turn came, yet it still shows its
    // loading state because the frame walks the copy taken earlier. The set-up steps run
    // afterwards on the list itself, so they no longer reach it.
    EXPECT_EQ(second->initialising, 1);
    EXPECT_EQ(first->steps, 1);
    EXPECT_EQ(second->steps, 0) << "it left the list before the steps";
    ASSERT_EQ(layout->images.size(), 1u);
    EXPECT_EQ(layout->images[0], first);
}

TEST_F(LayoutRendering, theBusyCheckStepsEachImageOnceAFrameAndAsksForMore)
{
    layout->buildLayoutContainer();
    ASSERT_TRUE(layout->layerMaster);
    const auto busy = put(0, 0);
    const auto ready = put(0, 1);
    busy->busy = true;
    // Done before the next two entries are added, because normalising drops existing fillers and
    // would undo the arrangement.
    layout->normaliseGrid();
    layout->images.push_back(nullptr); // an entry being replaced
    layout->put(1, 0)->filler = true;  // never opened: nothing to step

    layout->renderFrame();
    EXPECT_EQ(busy->steps, 1);
    EXPECT_EQ(ready->steps, 1);
    EXPECT_TRUE(layout->layerMaster->needsDisplay()) << "another frame follows";

    busy->busy = false;
    // Calling the check directly also steps the images, which is why the count goes to 2 without a
    // second frame. False means no image is busy any more.
    EXPECT_FALSE(layout->animateProgress());
    EXPECT_EQ(busy->steps, 2);
}

TEST_F(LayoutRendering, notificationsDrawAfterTheLayersInTheirOrderAndTooltipsStayInside)
{
    std::vector<std::shared_ptr<RecordingNotification>> made;
    setNotificationFactory([&](const std::shared_ptr<qvlLayerMaster>&) {
        // The number is computed before the new entry is appended, so the first notification is
        // number 1.
        made.push_back(std::make_shared<RecordingNotification>(int(made.size()) + 1));
        return made.back();
    });
    InfoBox box;
    layout->showImageInfo(box);
    EXPECT_TRUE(made.empty()) << "no layer master: nothing shown";

    layout->buildLayoutContainer();
    layout->overlayCallback = &recordLayers;
    for (int i = 0; i < 3; ++i) layout->showImageInfo(box);
    layout->renderFrame();
    EXPECT_EQ(theOrder, (std::vector<std::string>{"layers", "notification 1", "notification 2", "notification 3"}));

    // A tooltip first dismisses them; at the right edge it moves left so its
    // right edge meets the layout's.
    layout->showTooltipText(kWidth - 3, 60, "Zoom", "");
    // The three are closed as well as taken off the list, so the tooltip is the one notification
    // left.
    EXPECT_TRUE(made[0]->closed && made[1]->closed && made[2]->closed);
    ASSERT_EQ(layout->notifications.size(), 1u);
    // Refers into the notification object, which the vector keeps alive, so later notifications do
    // not invalidate it.
    const InfoBox& tip = made.back()->box;
    EXPECT_DOUBLE_EQ(tip.rect.right, kWidth);
    // The point is 3 from the right edge. A box cut off there would be 3 wide, so this shows that
    // it was moved and not squeezed.
    EXPECT_GT(tip.rect.width(), 6);
    EXPECT_EQ(tip.text, "Zoom");
    EXPECT_EQ(tip.opacity, 242);
    EXPECT_DOUBLE_EQ(tip.rect.top, 60 - (10 + 16) + 2) << "below the upper quarter: above the point";
    layout->showTooltipText(10, 5, "Zoom", "");
    // The upper quarter ends at y = 25. Above the point the box would start at 5 - 26 + 2 = -19,
    // outside the layout, so it goes below, at 24.
    EXPECT_DOUBLE_EQ(made.back()->box.rect.top, 5 + 17 + 2) << "in the upper quarter: below the point";
    EXPECT_DOUBLE_EQ(made.back()->box.rect.left, 10);
    layout->showTooltipText(50, 50, "Zoom", "left");
    // With "left" the box ends at the point instead of starting there.
    EXPECT_DOUBLE_EQ(made.back()->box.rect.right, 50);

    layout->showFullScreenHint();
    const InfoBox& hint = made.back()->box;
    EXPECT_EQ(hint.text, "Press ESC to exit the Full Screen mode");
    EXPECT_DOUBLE_EQ(hint.rect.top, kHeight / 2 - 25);
    // In this window the left edge is 100 - 300 = -200: unlike a tooltip, the hint is centred and
    // not moved inside.
    EXPECT_DOUBLE_EQ(hint.rect.left, kWidth / 2 - 300);
    EXPECT_EQ(hint.cornerSize, 16);
}

TEST(LayoutOnTheViewerWindow, theDesktopViewersWindowShowsTheLayout)
{
    // Supplies the default window factory, which this test relies on because it installs none of
    // its own.
    installViewerArea();
    FakeDisplays displays({{0, 0, 1920, 1080}});
    auto layout = test::makeTestLayout();
    layout->savedFloatingRect = {100, 100, 400, 500};
    layout->createDesktopView(0, false);
    ASSERT_TRUE(layout->desktopView);
    const auto view = viewOfDesktopWindow(layout->desktopView->window);
    ASSERT_TRUE(view) << "the desktop viewer's window by default";
    const pf::WindowHandle handle = layout->windowHandle;
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(view->getWindowHandle(), handle);
    const DesktopViewWindowRecord* record = desktopViewWindowRecord(handle);
    ASSERT_TRUE(record && record->layout) << "the window procedure serves the layout";
    EXPECT_EQ(record->layout->windowHandle(), handle);
    ASSERT_TRUE(view->getOSWindow());
    EXPECT_EQ(view->getOSWindow()->getWidth(), 1200);

    ASSERT_TRUE(layout->showDesktopView());
    layout->desktopView->resize(1200, 800);
    auto image = std::make_shared<PaintedImage>(layout);
    image->cacheFolder = "/tmp/opened";
    image->setupState = 14;
    layout->images.push_back(image);
    // An empty entry in the list must be passed over by the frame without being dereferenced.
    layout->images.push_back(nullptr);
    layout->renderFrame();
    EXPECT_EQ(image->draws, 1);
    // The middle of the 1200 x 800 view, away from the grid lines at the edges; the image's
    // default colour is red.
    const auto shown = pf::readPixels(handle, 600, 400, 1, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(near(shown[0] & 0xFFFFFF, 0xFF0000)) << std::hex << shown[0];

    // The window's messages reach the layout through the binding.
    record->layout->mouseEvent(2, 10, 20, 110, 120);
    EXPECT_TRUE(layout->called("mouse 2 10,20 110,120"));
    // A press through the window procedure reaches the layout once: twice, a
    // toggle button of the toolbar flipped back at once.
    layout->calls.clear();
    (void)pf::sendWindowMessage(handle, pf::kMessageLeftButtonDown, 0, std::intptr_t(30 | (40 << 16)));
    // Compares the start of each record, since more coordinates follow the first pair, and counts
    // the matches because finding one would not reveal a second delivery.
    EXPECT_EQ(std::count_if(layout->calls.begin(), layout->calls.end(),
                            [](const std::string& call) { return call.rfind("mouse 0 30,40", 0) == 0; }),
              1);

    // Ends the desktop view, so the window does not stay behind for later tests.
    layout->disableOverdraw();
    EXPECT_FALSE(layout->desktopView);
}
