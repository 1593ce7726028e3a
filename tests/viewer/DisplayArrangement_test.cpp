// The display arrangement: the desktop snapshot, its displays fitted into a
// picture of the desktop, and the one load of the display-parameters file.

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Folders.h"
#include "platform/FakeDisplays.h"
#include "support/DebugCapture.h"
#include "support/TempRoot.h"
#include "calibration/run/DisplayParams.h"
#include "calibration/run/RunStartup.h"
#include "viewer/DisplayArrangement.h"

using namespace orvane;
using platform::FakeDisplayBackend;
namespace fs = std::filesystem;

namespace {

// Builds the snapshot by hand, without a display backend. Only the entries and their bounds are
// filled in; the primary and smallest entries keep their defaults.
displayArrangement arrangementOf(std::vector<DisplayRect> rects)
{
    displayArrangement a;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        displayArrangementEntry e;
        e.index = std::int32_t(i);
        e.rect = rects[i];
        a.entries.push_back(e);
        // Bounds start from the first rectangle, not from zeros: a desktop beginning at x = 100
        // would otherwise keep a left edge of 0.
        if (i == 0) a.bounds = rects[i];
        a.bounds.top = std::min(a.bounds.top, rects[i].top);
        a.bounds.left = std::min(a.bounds.left, rects[i].left);
        a.bounds.bottom = std::max(a.bounds.bottom, rects[i].bottom);
        a.bounds.right = std::max(a.bounds.right, rects[i].right);
    }
    return a;
}

// (top, left, bottom, right) of a display at x, y.
DisplayRect at(double x, double y, double width, double height) { return {y, x, y + height, x + width}; }

} // namespace

TEST(DisplayRectsToView, fitsTheDesktopCentredAtItsAspect)
{
    // Each row gives the displays in desktop pixels, the picture's size in pixels, and the
    // rectangles expected as fractions of the picture, again in the order top, left, bottom,
    // right.
    struct Row {
        const char* why;
        std::vector<DisplayRect> displays;
        int width, height;
        std::vector<DisplayRect> expected;
    } const rows[] = {
        {"wider desktop: bands above and below", {at(0, 0, 1920, 1080)}, 500, 300, {{0.03125, 0, 0.96875, 1}}},
        {"narrower desktop: bands left and right", {at(0, 0, 1920, 1200)}, 500, 300, {{0, 0.02, 1, 0.98}}},
        {"two side by side",
         {at(0, 0, 1920, 1080), at(1920, 0, 1920, 1080)},
         500,
         300,
         {{0.265625, 0, 0.734375, 0.5}, {0.265625, 0.5, 0.734375, 1}}},
        {"equal aspect fills the picture", {at(0, 0, 1920, 1080)}, 1920, 1080, {{0, 0, 1, 1}}},
        {"a desktop that does not start at 0", {at(-1280, -200, 1280, 1024), at(0, 0, 1920, 1080)}, 3200, 1280,
         {{0, 0, 0.8, 0.4}, {0.15625, 0.4, 1, 1}}},
    };
    // In the first row 1920 x 1080 fills the width of 500, which makes it 281.25 high, or 0.9375
    // of 300; the 0.0625 left over is halved into bands of 0.03125. In the last row the desktop
    // runs from -1280 to 1920 and from -200 to 1080, so it is 3200 x 1280 and fills the picture;
    // the second display starts 200 / 1280 = 0.15625 down and 1280 / 3200 = 0.4 across.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::vector<DisplayRect> got = displayRectsToView(arrangementOf(row.displays), row.width, row.height);
        // Stops here on a wrong count, because the loop indexes both lists.
        ASSERT_EQ(got.size(), row.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // In a picture 500 wide, 1e-4 is a twentieth of a pixel.
            EXPECT_NEAR(got[i].top, row.expected[i].top, 1e-4) << i;
            EXPECT_NEAR(got[i].left, row.expected[i].left, 1e-4) << i;
            EXPECT_NEAR(got[i].bottom, row.expected[i].bottom, 1e-4) << i;
            EXPECT_NEAR(got[i].right, row.expected[i].right, 1e-4) << i;
        }
    }
}

// Every case has a height of 0 that an aspect ratio would divide by; the answer is an empty list,
// not rectangles with infinite or undefined edges.
TEST(DisplayRectsToView, noDisplayOrNoHeightGivesNothing)
{
    EXPECT_TRUE(displayRectsToView(displayArrangement{}, 500, 300).empty()) << "bounds without height";
    EXPECT_TRUE(displayRectsToView(arrangementOf({at(0, 0, 1920, 1080)}), 500, 0).empty()) << "a picture of height 0";
    EXPECT_TRUE(displayRectsToView(arrangementOf({at(0, 0, 1920, 0)}), 500, 300).empty()) << "a display of height 0";
}

// Puts made-up displays behind the process-wide display list for one test and takes them out again
// afterwards.
class DisplayArrangementFake : public ::testing::Test {
protected:
    // The forced refresh is what makes the list follow the new backend. A test may call this more
    // than once, and the last set of heads counts.
    void install(std::vector<platform::DisplayHead> heads)
    {
        fake = std::make_shared<FakeDisplayBackend>(std::move(heads));
        platform::setDisplayBackend(fake);
        getDisplayList().refresh(true);
    }
    void TearDown() override
    {
        platform::setDisplayBackend(nullptr);
        // Refreshed after the backend is taken out, so that later tests in this process don't find
        // the fake heads in the list.
        getDisplayList().refresh(true);
    }
    std::shared_ptr<FakeDisplayBackend> fake;
};

TEST_F(DisplayArrangementFake, snapshotOfTheAttachedDisplays)
{
    // A head is given as id, x, y, width, height, primary flag and name. The second is upright,
    // and the third lies left of the origin.
    install({FakeDisplayBackend::head(1, 0, 0, 1920, 1080, false, "DP-1"),
             FakeDisplayBackend::head(2, 1920, 0, 1080, 1920, true, "DP-2"),
             FakeDisplayBackend::head(3, -1280, 100, 1280, 1024, false, "DP-3"),
             FakeDisplayBackend::head(4, 3000, 0, 1024, 1280, false, "DP-4")});
    const displayArrangement a = getDisplayArrangement();
    ASSERT_EQ(a.entries.size(), 4u);
    // Left is the third head's -1280, bottom the upright head's 1920, and right is 3000 + 1024 =
    // 4024 from the fourth.
    EXPECT_EQ(a.bounds, (DisplayRect{0, -1280, 1920, 4024}));
    // 1280 x 1024 and 1024 x 1280 are both 1310720 pixels, so entry 2 wins over entry 3 by coming
    // first.
    EXPECT_EQ(a.smallestEntry, 2) << "of two equal areas the earlier";
    // This is the position in the entries, not the head's id, which is 2.
    EXPECT_EQ(a.primaryIndex, 1);
    EXPECT_TRUE(a.entries[1].isPrimary);
    EXPECT_FALSE(a.entries[0].isPrimary);
    EXPECT_EQ(a.entries[3].rect, (DisplayRect{0, 3000, 1280, 4024}));

    install({});
    const displayArrangement none = getDisplayArrangement();
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(none.bounds, DisplayRect{});
    // With no entries there is no valid position, hence -1 and not 0.
    EXPECT_EQ(none.smallestEntry, -1);
    EXPECT_TRUE(displayRectsToView(none, 500, 300).empty());
}

// Gives each test a resources folder without the file and a state in which nothing has been
// loaded. The loaded state and the two resources folders belong to the process, so they are reset
// or put back afterwards.
class LoadDisplayParams : public ::testing::Test {
protected:
    void SetUp() override
    {
        installCalibrationRunArea();
        resetDisplayParamsForTest();
        resetDisplayParams();
        // Kept for TearDown, since the tests point both folders elsewhere.
        savedApp = appResourcesFolder();
        savedViewer = viewerResourcesFolder();
        resources = test::freshDir("display-params-resources");
    }
    void TearDown() override
    {
        setAppResourcesFolder(savedApp);
        setViewerResourcesFolder(savedViewer);
        resetDisplayParamsForTest();
        resetDisplayParams();
    }
    // Writes an empty root element, which is enough where a test looks only at the path that was
    // read.
    static void placeFile(const fs::path& folder)
    {
        fs::create_directories(folder / "Support");
        test::writeFile(folder / "Support" / "DisplayParams.xml", "<DisplayParams/>");
    }
    // The paths the database was handed while `load` ran.
    template <class F>
    static std::vector<std::string> readsDuring(F load)
    {
        // Reads are recognised by the line logged to stderr. The mark below has to match that log
        // text exactly: if they drift apart the list is empty, and the tests that expect no read
        // can no longer tell the difference.
        testing::internal::CaptureStderr();
        load();
        const std::string err = testing::internal::GetCapturedStderr();
        std::vector<std::string> paths;
        const std::string mark = "READ DISPLAYPARAMS at : ";
        for (auto at = err.find(mark); at != std::string::npos; at = err.find(mark, at)) {
            // Steps past the mark, so the path starts here and the next search can't find the same
            // mark again.
            at += mark.size();
            // The path runs to the end of its line. Without a line break find gives npos, the
            // length becomes huge, and substr cuts it off at the end of the text.
            paths.push_back(err.substr(at, err.find('\n', at) - at));
        }
        return paths;
    }
    std::string savedApp, savedViewer;
    fs::path resources;
};

TEST_F(LoadDisplayParams, emptyFolderTakesTheStartUpsAndLoadsOnce)
{
    placeFile(resources);
    // An empty folder argument makes the load fall back on this one.
    setAppResourcesFolder(resources.string());
    const std::string file = (resources / "Support" / "DisplayParams.xml").string();
    EXPECT_EQ(readsDuring([] { ASSERT_TRUE(loadDisplayParams("", false)); }), std::vector<std::string>{file});
    EXPECT_EQ(displayParamsResourcesFolder(), resources.string());

    // With the file gone and a folder named that was never set up, a second look could only fail,
    // so a true result has to come from the earlier load.
    fs::remove_all(resources);
    EXPECT_TRUE(readsDuring([] { EXPECT_TRUE(loadDisplayParams("/elsewhere", false)) << "once loaded, nothing is looked at"; })
                    .empty());
    EXPECT_EQ(displayParamsResourcesFolder(), resources.string());

    // Forcing reads again from the folder passed in, and that folder then replaces the remembered
    // one.
    const fs::path other = test::freshDir("display-params-forced");
    placeFile(other);
    EXPECT_EQ(readsDuring([&] { EXPECT_TRUE(loadDisplayParams(other.string(), true)) << "forced: read again"; }),
              std::vector<std::string>{(other / "Support" / "DisplayParams.xml").string()});
    EXPECT_EQ(displayParamsResourcesFolder(), other.string());
}

TEST_F(LoadDisplayParams, aMissingFileIsReportedAndLookedForAgain)
{
    setAppResourcesFolder("");
    setViewerResourcesFolder(resources.string());
    {
        // The capture lives in its own block, so it ends before the second attempt below.
        test::DebugCapture debug;
        EXPECT_TRUE(readsDuring([] { EXPECT_FALSE(loadDisplayParams("", false)); }).empty());
        EXPECT_TRUE(debug.has("DisplayParams.xml not found in resources folder: " +
                              (resources / "Support" / "DisplayParams.xml").string() + "\n"))
            << debug.text();
    }
    EXPECT_EQ(displayParamsResourcesFolder(), resources.string()) << "the viewer's folder, the program's being empty";

    placeFile(resources);
    // The failed attempt was not remembered as a load, so no force is needed once the file is
    // there.
    EXPECT_EQ(readsDuring([] { EXPECT_TRUE(loadDisplayParams("", false)) << "the next call looks again"; }).size(), 1u)
        << "the database gets the path";
}

TEST_F(LoadDisplayParams, withoutTheRunsReaderTheFileWaitsForIt)
{
    placeFile(resources);
    // An empty function takes the reader away; the file itself is in place, so only the reader can
    // be what is lacking.
    setDisplayParamsReader({});
    {
        test::DebugCapture debug;
        EXPECT_TRUE(readsDuring([&] { EXPECT_FALSE(loadDisplayParams(resources.string(), false)); }).empty());
        EXPECT_TRUE(debug.has("DisplayParams.xml: no reader installed")) << debug.text();
    }
    // Puts the reader back, after which the same unforced call succeeds.
    installCalibrationRunArea();
    EXPECT_EQ(readsDuring([&] { EXPECT_TRUE(loadDisplayParams(resources.string(), false)); }).size(), 1u)
        << "not counted as loaded before: the next call reads it";
}

namespace orvane {
namespace {

TEST_F(LoadDisplayParams, theProgramReadsThroughTheCalibrationRunsDatabase)
{
    fs::create_directories(resources / "Support");
    // Holds real content this time: the check goes beyond the path to what the database makes of
    // the file, and the booth is listed by its name, not by its shortname.
    test::writeFile(resources / "Support" / "DisplayParams.xml",
                    "<displays><brand name=\"B\"><model filter=\"M1\"><product uiname=\"*\">"
                    "<viewbooth name=\"Booth A\" shortname=\"A\" code=\"1\"></viewbooth>"
                    "</product></model></brand></displays>");
    EXPECT_TRUE(loadDisplayParams(resources.string(), true));
    EXPECT_EQ(viewboothNames(), (std::vector<std::string>{"Booth A"}));
    resetDisplayParams();
}

} // namespace
} // namespace orvane
