// The toolbar drawn for real on Mesa's software rasteriser into an 800 x 600
// RGBA8 framebuffer and read back, and toolbar actions and rebuilds handed
// to the thread that draws it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ViewerObjectSupport.h"
#include "documents/DocumentsStartup.h"
#include "documents/ProgressObjects.h"
#include "foundation/TimerService.h"
#include "ui/layers/Factories.h"
#include "markup/AttributeValues.h"
#include "ui/objects/ScrollBar.h"

using namespace orvane;

namespace {

constexpr int kW = 800, kH = 600;
const std::array<int, 3> kBackground{0, 0, 64};
const std::array<int, 3> kStrip{26, 26, 26};

using Rgb = std::array<int, 3>;

/// The frame's pixels, read back once.
struct Frame {
    int width;
    std::vector<std::uint8_t> rgba;
    Rgb at(int x, int y) const
    {
        const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

bool near(const Rgb& got, const Rgb& want, int tolerance)
{
    for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > tolerance) return false;
    return true;
}

struct ToolbarDrawing : testing::Test, test::ViewerFixture {
    explicit ToolbarDrawing(int width = kW) : width(width), target(width, kH, {0, 0, 64 / 255.0f, 1})
    {
        setView(width, kH);
        // The pictures the assets tool drew at build time.
        master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
    }
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    Frame frame()
    {
        target.clear();
        uiLayer()->draw();
        return {width, target.pixels()};
    }
    /// The toolbar's visible objects by id, with their boxes.
    std::vector<std::pair<std::string, qvlRect>> objects() const
    {
        std::vector<std::pair<std::string, qvlRect>> out;
        if (const auto bar = toolbar())
            for (const auto& child : bar->children())
                if (child->isVisible() && child->mKind != "spacer" && !child->mId.starts_with("strip"))
                    out.emplace_back(child->mId, child->mGeometry.absoluteRect);
        return out;
    }
    /// Every third pixel of rows [top, bottom) is near `want`; with
    /// `besideObjects`, those that no object covers.
    bool rowsAre(const Frame& f, int top, int bottom, const Rgb& want, bool besideObjects = true) const
    {
        const auto boxes = besideObjects ? objects() : std::vector<std::pair<std::string, qvlRect>>{};
        for (int y = top; y < bottom; y += 3)
            for (int x = 0; x < width; x += 3) {
                bool covered = false;
                for (const auto& [id, r] : boxes)
                    covered = covered || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                if (covered || near(f.at(x, y), want, 2)) continue;
                ADD_FAILURE() << "at " << x << "," << y << ": " << f.at(x, y)[0] << "," << f.at(x, y)[1] << ","
                              << f.at(x, y)[2];
                return false;
            }
        return true;
    }
    int width;
    test::GLTarget target;
};

} // namespace

TEST_F(ToolbarDrawing, theStripFillsTheBottom40PixelsAndFadesWithThePointerWhenUnlocked)
{
    viewer->config.toolbarLocked = true;
    viewer->buildToolbar();
    Frame f = frame();
    target.savePng(test::screenshotPath("viewer-toolbar.png"));
    EXPECT_TRUE(rowsAre(f, kH - 40, kH, kStrip));
    EXPECT_TRUE(rowsAre(f, 0, kH - 40, kBackground));

    viewer->setToolbarLock(0);
    const struct {
        int y;
        bool shown;
    } moves[] = {{kH - 100, false}, {kH - 10, true}, {kH - 100, false}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.y);
        // One move fades the bar in or out; the next is handled as usual.
        master->handleMouseEvent(2, 400, move.y);
        master->handleMouseEvent(2, 400, move.y);
        f = frame();
        // A faded bar draws nothing, pictures included.
        EXPECT_TRUE(rowsAre(f, kH - 40, kH, move.shown ? kStrip : kBackground, move.shown));
        EXPECT_TRUE(rowsAre(f, 0, kH - 40, kBackground));
    }
}

namespace {

// Wide enough for every button of every right.
struct WideToolbar : ToolbarDrawing {
    WideToolbar() : ToolbarDrawing(1500) {}
    /// Pixels of the object's box that stand out from the strip, and those
    /// of them that are the lit blue.
    std::pair<int, int> ink(const Frame& f, const qvlRect& r) const
    {
        int marked = 0, blue = 0;
        for (int y = int(r.top); y < int(r.bottom); ++y)
            for (int x = int(r.left); x < int(r.right); ++x) {
                const Rgb p = f.at(x, y);
                if (near(p, kStrip, 40)) continue;
                ++marked;
                blue += p[2] > p[0] + 80 ? 1 : 0;
            }
        return {marked, blue};
    }
};

} // namespace

TEST_F(WideToolbar, everyButtonShowsItsPictureAndALitOneWhenSelected)
{
    for (const bool compare : {false, true}) {
        SCOPED_TRACE(compare ? "compare mode" : "page view");
        viewer->viewMode = compare ? "compare" : "";
        viewer->buildToolbar();
        viewer->setToolbarLock(true); // a bar that does not fade
        const Frame f = frame();
        target.savePng(test::screenshotPath(compare ? "viewer-toolbar-compare.png" : "viewer-toolbar-all.png"));
        const auto shown = objects();
        ASSERT_EQ(shown.size(), compare ? 21u : 23u);
        for (const auto& [id, r] : shown) {
            if (id == "gotoBox") continue; // a text field: its digit is not a picture
            EXPECT_GE(ink(f, r).first, 25) << id << " draws no picture";
        }

        // The zoom scroller's thumb and ends are pictures too.
        const auto zoom = std::dynamic_pointer_cast<qvlUIObjectRect>(viewer->findUIGroup("toolbar")->getObject("zoomSlider"));
        ASSERT_TRUE(zoom && zoom->getFirstScrollBar());
        EXPECT_TRUE(zoom->getFirstScrollBar()->mThumbWidget && zoom->getFirstScrollBar()->mMinusWidget &&
                    zoom->getFirstScrollBar()->mPlusWidget);

        // Selected toggles (and the padlock, locked) show their lit pictures.
        const std::vector<std::string> toggles = compare
            ? std::vector<std::string>{"linkImages", "compareFlash", "compareDifferent", "compareSimilar", "dockLock"}
            : std::vector<std::string>{"linkImages", "tic", "gamut", "measureButton", "dockLock"};
        for (const std::string& id : toggles) viewer->setObjectAttribute(id, "selected", "false");
        const Frame plain = frame();
        for (const std::string& id : toggles) viewer->setObjectAttribute(id, "selected", "true");
        const Frame lit = frame();
        for (const std::string& id : toggles) {
            const auto at = std::find_if(shown.begin(), shown.end(), [&](const auto& o) { return o.first == id; });
            ASSERT_NE(at, shown.end()) << id;
            EXPECT_GE(ink(lit, at->second).second, ink(plain, at->second).second + 25)
                << id << " selected shows no lit picture";
        }
        if (!compare) {
            // The unit choice the measure button's hold opens: its chosen
            // unit's radio picture is lit.
            viewer->setObjectAttribute("measureUnits", "visible", "true");
            const Frame units = frame();
            const qvlRect r = viewer->findUIGroup("toolbar")->getObject("measureUnits")->mGeometry.absoluteRect;
            EXPECT_GE(ink(units, r).second, 8) << "no lit radio picture";
        }
    }
}

TEST_F(WideToolbar, theBoxesItReportsByIdAreWhereItsObjectsDraw)
{
    // Tools find the bar's buttons by id: with the booth's buttons the
    // measure button is not the rightmost one.
    viewer->buildToolbar();
    viewer->setToolbarLock(true);
    const Frame f = frame();
    std::map<std::string, qvlRect> reported;
    std::istringstream in(viewer->toolbarObjectBoxes());
    std::string id, box;
    while (in >> id >> box) {
        int l = 0, t = 0, w = 0, h = 0;
        ASSERT_EQ(std::sscanf(box.c_str(), "%d,%d,%d,%d", &l, &t, &w, &h), 4) << id << " " << box;
        EXPECT_EQ(reported.count(id), 0u) << id;
        reported[id] = {double(t), double(l), double(t + h), double(l + w)};
    }
    // The booth's state button after a build is "Monitor Proofing".
    for (const char* shown : {"dockLock", "calibrate", "zoomSlider", "measureButton", "boothProof", "boothUV"}) {
        ASSERT_EQ(reported.count(shown), 1u) << shown;
        EXPECT_GE(ink(f, reported[shown]).first, 25) << shown << " draws nothing where it is reported";
        EXPECT_GE(reported[shown].top, kH - 40) << shown;
        EXPECT_LE(reported[shown].bottom, kH) << shown;
    }
    for (const char* hidden : {"CPU", "lifeSize", "boothBright", "boothDim", "measureUnits"})
        EXPECT_EQ(reported.count(hidden), 0u) << hidden << " is not shown";
    EXPECT_LT(reported["measureButton"].right, reported["boothProof"].left);
}

TEST_F(ToolbarDrawing, actionsAndRebuildsHandedToTheDrawingThreadRunThereBetweenItsFrames)
{
    layout->setImages({1, 2});
    viewer->buildToolbar();
    // The master hands its queued actions to the viewer's controls, as the
    // action router does.
    master->setActionCallback(receiver, [this](const std::shared_ptr<void>&, const char* action, int, int) {
        (void)viewer->controlActions(getActionName(action), splitActionArguments(action));
    });
    // As the viewer thread: it draws the layer and runs what is handed to it.
    test::DrawingThread drawing(master, kW, kH, [this] { uiLayer()->draw(); });
    ASSERT_TRUE(drawing.start()) << "the drawing thread had no GL context";
    const char* const actions[] = {"toggleLock()", "zoomSlider()", "fit()", "lifeSize()", "rotate()",
                                   "boothBright()", "boothDim()", "boothProof()", "toggleUV()", "gamut()",
                                   "goToPage(Mw==)", "toggleLinkImages()", "showMeasureUnits()"};
    for (int i = 0; i < 12; ++i) {
        for (const char* action : actions) master->addDelayedAction(action);
        // A rebuild replaces every object the drawing thread walks.
        drawing.runThere([&] {
            viewer->viewMode = i % 2 ? "compare" : "";
            master->addDelayedAction("compareFlash()");
            viewer->buildToolbar();
            viewer->setBarsHidden(i % 4 == 0);
        });
    }
    drawing.waitPasses(5);
    drawing.runThere([&] { EXPECT_TRUE(toolbar()); });
}

TEST_F(ToolbarDrawing, aButtonHeldUnderThePointerShowsItsTooltipThroughTheDocumentsStartUp)
{
    // Back as they were however the test ends; the instance and its viewer hold each other.
    struct Restore {
        ~Restore()
        {
            platform::TimerService::forThisThread().setClock({});
            setToolkitFactories(factories);
            instance->releaseViewer();
        }
        ToolkitFactories factories;
        std::shared_ptr<qvlViewerInstance> instance;
    } restore{toolkitFactories(), instance};
    installDocumentsArea();
    // The tooltip is the layout's: the viewer the instance holds.
    const auto parameters = viewer->sharedParameters();
    viewer = std::dynamic_pointer_cast<qvlViewer>(instance->createViewer());
    ASSERT_TRUE(viewer);
    viewer->setLayoutPort(layout);
    viewer->setParameters(parameters);
    viewer->layerMaster = master;
    viewer->publishLayerMaster();
    viewer->config.toolbarLocked = true;
    viewer->buildToolbar();
    // The pictures take their places in the view as the bar draws.
    (void)frame();
    const auto fit = toolbar()->getObject("fit");
    ASSERT_TRUE(fit);
    const qvlRect box = fit->mGeometry.absoluteRect;
    const int x = truncToInt((box.left + box.right) / 2), y = truncToInt((box.top + box.bottom) / 2);

    using Clock = platform::TimerService::Clock;
    // A second ahead: the toolkit's clock reads 0 as "not hovering".
    const Clock::time_point start = Clock::now() + std::chrono::seconds(1);
    std::chrono::milliseconds elapsed{0};
    platform::TimerService::forThisThread().setClock([&] { return start + elapsed; });
    master->handleMouseEvent(2, x, y);
    elapsed = std::chrono::milliseconds(200);
    master->handleMouseEvent(2, x, y);
    EXPECT_TRUE(viewer->notifications.empty()) << "not before 300 ms";
    elapsed = std::chrono::milliseconds(400);
    master->handleMouseEvent(2, x, y);
    ASSERT_EQ(viewer->notifications.size(), 1u);
    const auto tip = std::dynamic_pointer_cast<qvlQuickNotification>(viewer->notifications.front());
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->getText(), "Scale To Best Fit");

    // Drawn over the bar, as the layout's frame draws its notifications.
    target.clear();
    uiLayer()->draw();
    tip->draw();
    const Frame f{width, target.pixels()};
    target.savePng(test::screenshotPath("viewer-toolbar-tooltip.png"));
    // Its pale yellow box (at 242 of 255 over the view) above the button.
    int yellow = 0, yellowBelow = 0;
    for (int row = 0; row < kH; ++row)
        for (int column = 0; column < width; ++column) {
            const bool pale = near(f.at(column, row), {242, 242, 148}, 10);
            yellow += pale;
            yellowBelow += pale && row >= y;
        }
    EXPECT_GT(yellow, 800);
    EXPECT_EQ(yellowBelow, 0) << "near the bottom it opens upwards";

    viewer->dismissNotifications();
}
