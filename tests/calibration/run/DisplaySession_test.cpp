/*
 * Checks where a measuring patch lands on a display and how a display session fills in the data
 * that decides it. The placement test calls placePatchOn directly with position texts. The fixture
 * tests go the longer way: a display name is looked up in a small XML database, readDisplayParams
 * stores the sensor positions in the session, and placePatch uses them. The display backend,
 * display list and resources path are shared by the whole program, so the fixture sets them before
 * each test and resets them afterwards.
 */
#include "calibration/run/DisplaySession.h"

#include <gtest/gtest.h>

#include <memory>

#include "calibration/run/DisplayParams.h"
#include "platform/FakeDisplays.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

TEST(PatchPlacement, positionTexts)
{
    const DisplayRect d{0, 0, 1000, 2000}; // top, left, bottom, right
    const double w = 600, h = 400;
    struct Case {
        const char* position;
        double top, left;
        bool atTop;
    };
    // The centred patch: (1000 - 400) / 2 = 300 down and (2000 - 600) / 2 = 700 across. Texts that
    // don't parse, including wrong case or a trailing blank, fall back to it.
    const double centreTop = 300, centreLeft = 700;
    // In a two-word position the first word picks the edge and the second a quarter point along
    // it: up_left centres the patch at 2000 / 4 = 500, so its left is 500 - 300 = 200. A number
    // pair gives the patch's centre, x first, so the patch may reach outside the display.
    const Case cases[] = {
        {"up", 0, centreLeft, true},
        {"down", 600, centreLeft, false},
        {"left", centreTop, 0, false},
        {"right", centreTop, 1400, false},
        {"up_left", 0, 200, true},
        {"up_right", 0, 1200, true},
        {"down_right", 600, 1200, false},
        {"left_up", 50, 0, true},
        {"right_down", 550, 1400, false},
        {"100,0", 0 - 200, 100 - 300, true},
        {"100:0", 0 - 200, 100 - 300, true},
        {"100,50", 50 - 200, 100 - 300, false},
        {"100;0", centreTop, centreLeft, false},
        {"Up", centreTop, centreLeft, false},
        {"up ", centreTop, centreLeft, false},
        {"abc", centreTop, centreLeft, false},
        {"100,", centreTop, centreLeft, false},
        {"", centreTop, centreLeft, false},
    };
    for (const Case& c : cases) {
        const PatchPlacement placed = placePatchOn(d, c.position, float(w), float(h));
        EXPECT_DOUBLE_EQ(placed.patch.top, c.top) << c.position;
        EXPECT_DOUBLE_EQ(placed.patch.left, c.left) << c.position;
        EXPECT_DOUBLE_EQ(placed.patch.bottom - placed.patch.top, h) << c.position;
        EXPECT_DOUBLE_EQ(placed.patch.right - placed.patch.left, w) << c.position;
        EXPECT_EQ(placed.atTop, c.atTop) << c.position;
        EXPECT_EQ(placed.display, d);
    }
    // The offset counts from the display's own corner.
    const PatchPlacement second = placePatchOn(DisplayRect{100, 2000, 1100, 4000}, "100,0", float(w), float(h));
    EXPECT_DOUBLE_EQ(second.patch.left, 2000 + 100 - 300);
    EXPECT_DOUBLE_EQ(second.patch.top, 100 - 200);
}

class DisplaySessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setDisplayBackend(std::make_shared<platform::FakeDisplayBackend>(
            std::vector<platform::DisplayHead>{platform::FakeDisplayBackend::head(1, 0, 0, 1200, 1200, true)}));
        // Must follow the backend change, so that the list is read from the fake display.
        getDisplayList().refresh(true);
        const auto folder = test::freshDir("resources");
        test::writeFile(folder / "Support" / "DisplayParams.xml",
                        "<displays><brand name=\"Maker\"><model filter=\"SQ*\"><product uiname=\"Square *\">"
                        "<parameter name=\"sensor_position_landscape\">down</parameter>"
                        "<parameter name=\"sensor_position_portrait\">up</parameter>"
                        "</product></model></brand></displays>");
        resetDisplayParams();
        setCalibratorResourcesPath(folder.string());
    }
    void TearDown() override
    {
        resetDisplayParams();
        setCalibratorResourcesPath("");
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
};

TEST_F(DisplaySessionTest, theDatabaseGivesModelBrandAndSensorPositions)
{
    qvlDisplaySession session(0);
    session.displayName = "SQ1 1";
    // Equal sides make the display square; the two stored positions differ, so atTop shows which
    // one was used.
    session.rect[2] = session.rect[3] = 1200;
    session.readDisplayParams();
    EXPECT_EQ(session.brand, "Maker");
    EXPECT_EQ(session.modelName, "Square SQ");
    EXPECT_EQ(session.sensorPositionPortrait, "up");
    // A square display takes the portrait position.
    const PatchPlacement placed = session.placePatch(600, 400);
    EXPECT_TRUE(placed.atTop);
    EXPECT_DOUBLE_EQ(placed.patch.top, 0);
    EXPECT_DOUBLE_EQ(placed.display.right, 1200);

    qvlDisplaySession unknown(1);
    unknown.displayName = "Other 2";
    // Preset so that the check below proves a failed lookup clears the brand.
    unknown.brand = "stale";
    unknown.readDisplayParams();
    EXPECT_EQ(unknown.modelName, "Other 2");
    EXPECT_TRUE(unknown.brand.empty());
    EXPECT_FALSE(unknown.placePatch(600, 400).atTop);
}

TEST(DisplaySession, historyFolderKeeps511Characters)
{
    qvlDisplaySession session(0);
    EXPECT_EQ(session.setHistoryFolder(std::string(600, 'h')), 0);
    // The longer text is cut, yet the call still returns 0.
    EXPECT_EQ(session.historyFolder().size(), 511u);
    EXPECT_TRUE(session.ddcEnabled);
    EXPECT_FALSE(session.connected);
}

} // namespace
} // namespace orvane
