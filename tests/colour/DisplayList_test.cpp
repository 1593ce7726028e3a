/*
 * Runs the display list and the lookups built on it against invented screen layouts, and once
 * against the real X11 screen. The fixture's install swaps in a fake backend and forces a rebuild,
 * after which the lookups answer from those heads. Backend, name recognizer and list are shared by
 * the whole process, so TearDown puts them back and tests in one process must run one after
 * another. Heads are given as x, y, width, height, while the expected rectangles read top, left,
 * bottom, right.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "colour/DisplayDevices.h"
#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "platform/FakeDisplays.h"
#include "support/DebugCapture.h"
#include "support/Edid.h"

using namespace orvane;
using platform::FakeDisplayBackend;
using test::DebugCapture;
using test::edidNamed;

namespace {

class DisplayListFake : public ::testing::Test {
protected:
    void install(std::vector<platform::DisplayHead> heads)
    {
        fake = std::make_shared<FakeDisplayBackend>(std::move(heads));
        // The backend has to be in place before the forced refresh, or the list would be rebuilt
        // from the previous one.
        platform::setDisplayBackend(fake);
        getDisplayList().refresh(true); // forget what an earlier test built
    }
    void TearDown() override
    {
        // The recognizer goes first: the density test's lambda refers to a vector local to that
        // test, which is gone by now, so the refresh below must not reach it.
        setDisplayNameRecognizer({});
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    // Shared with the platform layer, so a test can read the call count of the very backend the
    // list is using.
    std::shared_ptr<FakeDisplayBackend> fake;
};

} // namespace

TEST_F(DisplayListFake, buildsOnceAndLogsEachRectangleOnce)
{
    // The capture starts before install because the rectangles are logged while the list is built.
    DebugCapture capture;
    install({FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true), FakeDisplayBackend::head(12, 1920, 0, 1280, 1024)});
    // Kept as a baseline, since the test does not fix how many times a build may ask the backend.
    const int callsAfterBuild = fake->listCalls();
    EXPECT_GT(callsAfterBuild, 0);

    EXPECT_EQ(getDisplayIDFromIndex(1), 1);
    EXPECT_EQ(getDisplayIDFromIndex(0), 0);
    // Head 12 at x 1920, 1280 wide, ends at 1920 + 1280 = 3200.
    EXPECT_EQ(getDisplayRectFromIndex(1), (DisplayRect{0, 1920, 1024, 3200}));
    EXPECT_EQ(capture.count("DISPLAY 0 RECT=1920x1080"), 1);
    EXPECT_EQ(capture.count("DISPLAY 1 RECT=1280x1024"), 1);
    EXPECT_EQ(fake->listCalls(), callsAfterBuild) << "lookups after the build ask the system nothing";
}

TEST_F(DisplayListFake, lookupsOfUnknownNumbersGiveNeutralValues)
{
    install({FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true), FakeDisplayBackend::head(12, 1920, 0, 1280, 1024)});
    DebugCapture capture;
    // An unknown ID gives index 0, which is also a valid answer for the first display; the log
    // line is what tells the two apart.
    EXPECT_EQ(getDisplayIndexFromID(7), 0);
    EXPECT_EQ(capture.count("**getDisplayIndexFromID 7 (not found)\n"), 1);
    EXPECT_EQ(getDisplayNameFromID(7), "Unknown Display");
    EXPECT_EQ(getDisplayRectFromIndex(5), DisplayRect{});
    EXPECT_EQ(getDisplayRectFromIndexTopDown(5), DisplayRect{});
    EXPECT_EQ(capture.count("**getDisplayRectFromIndexTopDown 5 (not found)\n"), 1);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(getDisplayRectFromIndex(i), getDisplayRectFromIndexTopDown(i));
}

TEST_F(DisplayListFake, namesComeFromTheEdidOrAreLegacy)
{
    auto named = FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true);
    // The EDID must be set before install, which takes its own copy of the head.
    named.outputs.front().edid = edidNamed("DELL U2410/X", 0x1234);
    install({named, FakeDisplayBackend::head(12, 1920, 0, 1280, 1024)});
    auto displays = getDisplayList().displays();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].name, "DELL U2410-X") << "the file-name characters are replaced";
    EXPECT_EQ(displays[0].numberedName, "DELL U2410-X 1");
    EXPECT_EQ(displays[1].name, "Legacy Display");
    EXPECT_EQ(displays[1].numberedName, "Legacy Display 2");

    char name[128];
    std::int32_t serial = 0, ddcci = -1;
    EXPECT_TRUE(getDisplayDeviceNames(0, name, &serial, &ddcci));
    EXPECT_EQ(serial, 0x1234);
    EXPECT_EQ(ddcci, 0);
    // The refused lookup still fills the name with the fallback, and the two number pointers may
    // be null.
    EXPECT_FALSE(getDisplayDeviceNames(2, name, nullptr, nullptr)) << "beyond the attached adapters";
    EXPECT_STREQ(name, "Legacy Display");
    EXPECT_EQ(createDisplayDC(2), nullptr);
    ASSERT_NE(createDisplayDC(1), nullptr);
    // The argument is a position in the list, while head.id is the backend's own number, so
    // position 1 leads to head 12.
    EXPECT_EQ(createDisplayDC(1)->head.id, 12u);
}

TEST_F(DisplayListFake, findByCleanNameSumsTheDeviceId)
{
    auto named = FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true, "DP-1");
    named.outputs.front().edid = edidNamed("U2410", 1);
    auto second = FakeDisplayBackend::head(12, 1920, 0, 1280, 1024, false, "DP-2");
    second.outputs.front().edid = edidNamed("P2415Q", 2);
    install({named, second});
    std::int32_t expected = 0;
    // The result is the sum of the device ID's characters, here 1412. The same string ending in
    // DP-1 would give 1411, so the sum also depends on which output was matched.
    for (char c : std::string("MONITOR\\DELA074\\DP-2")) expected += static_cast<signed char>(c);
    EXPECT_EQ(findDisplayByCleanName("P2415Q", nullptr, nullptr), expected);
    EXPECT_EQ(findDisplayByCleanName("Nothing", nullptr, nullptr), -1);
}

TEST_F(DisplayListFake, mirroredOutputsAreOneDisplay)
{
    auto mirrored = FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true, "HDMI-1");
    // push_back accepts an element of its own vector, even when it has to reallocate.
    mirrored.outputs.push_back(mirrored.outputs.front());
    mirrored.outputs.back().name = "HDMI-2";
    install({mirrored});
    EXPECT_EQ(getDisplayList().displays().size(), 1u);
    DisplayDevice adapter, monitor;
    ASSERT_TRUE(getDisplayDevice(0, adapter, monitor));
    EXPECT_EQ(monitor.deviceString, "HDMI-1");
    EXPECT_EQ(monitor.deviceKey, "XRANDR\\HDMI-1");
    // The second argument picks the output within the adapter: 0 would be HDMI-1, 1 is HDMI-2.
    EXPECT_TRUE(findDisplayAdapter(adapter.deviceName.c_str(), 1, monitor));
    EXPECT_EQ(monitor.deviceString, "HDMI-2");
}

TEST_F(DisplayListFake, boundingRectIsTheUnionOfAllDisplays)
{
    install({FakeDisplayBackend::head(11, 1920, 0, 1920, 1080, true)});
    EXPECT_EQ(getDisplaysBoundingRect(false), (DisplayRect{0, 1920, 1080, 3840}))
        << "a single display away from the origin is the whole desktop";
    install({FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true), FakeDisplayBackend::head(12, -1280, 0, 1280, 1024),
             FakeDisplayBackend::head(13, 1920, -200, 800, 600)});
    // Top is -200 from the third head, left -1280 from the second, bottom 1080 from the first, and
    // right 1920 + 800 = 2720 from the third again.
    EXPECT_EQ(getDisplaysBoundingRect(true), (DisplayRect{-200, -1280, 1080, 2720})) << "the third display counts";
    install({});
    EXPECT_EQ(getDisplaysBoundingRect(false), DisplayRect{});
}

TEST_F(DisplayListFake, layoutFindsTheSmallestAndThePrimary)
{
    // The second head is both primary and smallest (1,310,720 pixels against 2,073,600), so an
    // answer stuck at index 0 fails.
    install({FakeDisplayBackend::head(11, 0, 0, 1920, 1080), FakeDisplayBackend::head(12, 1920, 0, 1280, 1024, true)});
    DisplayLayout layout = getDisplayList().getLayout();
    ASSERT_EQ(layout.entries.size(), 2u);
    EXPECT_EQ(layout.smallestEntry, 1);
    EXPECT_EQ(layout.primaryIndex, 1);
    EXPECT_EQ(getPrimaryDisplayID(), 1);
    EXPECT_FALSE(layout.entries[0].isPrimary);
    EXPECT_TRUE(layout.entries[1].isPrimary);
    EXPECT_EQ(layout.bounds, (DisplayRect{0, 0, 1080, 3200}));

    install({FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true), FakeDisplayBackend::head(12, 1920, 0, 1920, 1080)});
    EXPECT_EQ(getDisplayList().getLayout().smallestEntry, 0) << "the first of equal areas";
    install({});
    layout = getDisplayList().getLayout();
    EXPECT_TRUE(layout.entries.empty());
    // With no displays the index is -1, so callers must check it before using it on entries.
    EXPECT_EQ(layout.smallestEntry, -1);
}

TEST_F(DisplayListFake, pointsInGapsHaveNoDisplay)
{
    // Head 12 starts at 2000, which leaves columns 1920 to 1999 on no display.
    install({FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true), FakeDisplayBackend::head(12, 2000, 0, 1280, 1024)});
    EXPECT_EQ(getDisplayIndexAtPoint(10, 10), 0);
    // Row 1023 is the last one inside a height of 1024.
    EXPECT_EQ(getDisplayIndexAtPoint(2000, 1023), 1);
    EXPECT_EQ(getDisplayIndexAtPoint(1950, 10), -1);
    EXPECT_EQ(getDisplayIndexAtPoint(1920, 0), -1) << "right edges are outside";
    EXPECT_EQ(findDisplayDeviceOfMonitor(1), 1);
    // Unlike the point lookup, which reports -1, an unknown monitor falls back to device 0.
    EXPECT_EQ(findDisplayDeviceOfMonitor(5), 0);
}

TEST_F(DisplayListFake, screenDensityFromTheDatabaseOrTheSize)
{
    auto sized = FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true);
    sized.outputs.front().mmWidth = 508; // 20 inches
    install({sized, FakeDisplayBackend::head(12, 1920, 0, 1280, 1024)});
    // 508 mm is 20 inches, and 1920 / 20 = 96.
    EXPECT_FLOAT_EQ(getScreenDPI(0), 96.0f);
    EXPECT_FLOAT_EQ(getScreenDPI(1), 72.0f) << "0 mm never divides";
    EXPECT_FLOAT_EQ(getScreenDPI(-1), 72.0f);

    // Static because the recognizer hands out a pointer to it, which stays valid after the test
    // body ends.
    static const displayParamsEntry entry = [] {
        displayParamsEntry known;
        known.density = 109.0f;
        known.resolutionWidth = 2560;
        known.recognizedName = "Known";
        return known;
    }();
    std::vector<int> asked;
    setDisplayNameRecognizer([&](int index, std::string& name, bool) -> const displayParamsEntry* {
        asked.push_back(index);
        name = "Known";
        return &entry;
    });
    // The recognized entry wins over the size in millimetres, which gave 96 above: 109 * 1920 /
    // 2560 = 81.75.
    EXPECT_FLOAT_EQ(getScreenDPI(0), 81.75f) << "109 ppi at 2560 wide, running 1920 wide";
    EXPECT_EQ(asked, std::vector<int>{0});
}

TEST(MonitorMaker, stripsOnlyAnExactLeadingMakerWord)
{
    EXPECT_EQ(stripMonitorMaker("NEC PA272W"), "PA272W");
    EXPECT_EQ(stripMonitorMaker("Samsung"), "Samsung");
    EXPECT_EQ(stripMonitorMaker("EIZO CG2730"), "EIZO CG2730");
    // Only one space goes with the maker's word; the second stays in the name.
    EXPECT_EQ(stripMonitorMaker("Sony  X"), " X");
}

TEST(DisplayListX11, theVirtualScreenIsOneDisplayOfItsSize)
{
    // This test has no fixture, so it selects the platform's own backend and rebuilds the list
    // itself.
    platform::setDisplayBackend(nullptr);
    getDisplayList().refresh(true);
    auto displays = getDisplayList().displays();
    ASSERT_EQ(displays.size(), 1u) << "is the test running under xvfb-run?";
    auto heads = platform::displayBackend().listHeads();
    ASSERT_TRUE(heads);
    // The casts are needed because braces do not allow an integer variable to narrow to double.
    EXPECT_EQ(displays[0].rect, (DisplayRect{0, 0, double(heads->front().height), double(heads->front().width)}));
    EXPECT_GT(displays[0].rect.width(), 0);
    EXPECT_EQ(displays[0].name, "Legacy Display") << "a virtual screen has no EDID";
    EXPECT_FLOAT_EQ(getScreenDPI(0), 72.0f) << "its output reports 0 mm";
}
