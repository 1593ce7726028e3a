// Every display's calibration status: the luminance tolerance, the white
// text, the branches of fillupCalibrationStatus (unmanaged, EIZO
// self-calibration, Native, a missing or a checked profile), the table's
// bounds and lock, and the toolbar's calibrate light.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "CalibrationUIFixture.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "ui/renders/UIImage.h"

using namespace orvane;
using namespace orvane::test;
namespace fs = std::filesystem;

namespace {

// Reads the whole file into a string. One that can't be opened gives an empty string, so a search
// in it simply finds nothing.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fixture with a D50 target of 160 and two displays that have no desired profile until a test
// installs one. The displays member is built before the constructor's body runs, so the names are
// in place when listDisplays() is called.
struct Status : testing::Test, CalibrationUIFixture {
    Status()
    {
        viewer->proofParameters()->illuminantCode = 4; // D50
        viewer->proofParameters()->lumValue = 160;
        // Keeps the fill on its way to the profile check; with "Native" here a display would count
        // as calibrated without any profile.
        viewer->config.lastDisplayPlugin = "Other";
        // The listed names carry a number, and the unmanaged list uses them in that form. The
        // calibrator's models go by the name without it.
        listDisplays({"Display A 1", "Display B 2"});
        // Each test starts without the profiles an earlier one wrote.
        for (int index = 0; index < 3; ++index) fs::remove(viewer->desiredProfileForDisplay(index));
    }
    /// The desired profile of the display exists, and the display's system
    /// profile holds the record.
    void installProfile(int index, const std::map<std::string, std::string>& record)
    {
        // Both profiles get the same record, so the display's active profile agrees with the
        // desired one. A failed ASSERT below leaves only this helper, and the calling test goes
        // on.
        const std::string desired = viewer->desiredProfileForDisplay(index);
        writeRecordProfile(desired, record);
        // The index in the file name keeps the system profiles of two displays from overwriting
        // each other.
        const std::string system =
            writeRecordProfile(tempRoot() / "system" / ("display" + std::to_string(index) + ".icc"), record);
        ASSERT_EQ(SetSystemProfile(index, system.c_str(), false), 0);
    }
    calibrationStatusEntry entry(int index)
    {
        const auto e = ui().findCalibrationStatus(index);
        // A missing entry fails the test here, and the default entry returned below lets the
        // remaining checks run without reading an empty optional.
        EXPECT_TRUE(e) << "no entry for " << index;
        return e.value_or(calibrationStatusEntry{});
    }
    NamedDisplays displays{{"Display A", "Display B"}};
};

} // namespace

// At a target of 160 the 20% are 32, which gives 128 to 192. At 230 the 32% are 73.6, which gives
// 156.4 to 303.6, and at 300 the tolerance has reached 45%. A negative target has the fixed range
// 50 to 10000, and its percentage is not checked.
TEST(StatusRules, theLuminanceToleranceGrowsFrom20To45Percent)
{
    const struct {
        int target;
        int percent;
        float minimum, maximum;
    } cases[] = {
        {100, 20, 80, 120}, {160, 20, 128, 192}, {230, 32, 156.4f, 303.6f}, {299, 44, 167.44f, 430.56f},
        {300, 45, 165, 435}, {-1, 0, 50, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const LuminanceRange r = luminanceRange(c.target);
        if (c.target >= 0) {
            EXPECT_EQ(r.tolerancePercent, c.percent);
        }
        EXPECT_FLOAT_EQ(r.minimum, c.minimum);
        EXPECT_FLOAT_EQ(r.maximum, c.maximum);
    }
}

// The figures are cut and not rounded: 0.34567 gives 0.3456, where rounding would give 0.3457.
// 0.32909 is cut to 0.3290 and printed as 0.329 with one more space in front, so the columns keep
// their width.
TEST(StatusRules, theWhiteIsCutToFourDecimalsAndAligned)
{
    EXPECT_EQ(whiteTextOf(0.34567f, 0.35851f, 120), " 0.3456,  0.3585,     120 (xyY)");
    EXPECT_EQ(whiteTextOf(0.31279f, 0.32909f, 95.5f), " 0.3127,   0.329,    95.5 (xyY)");
}

// The valid indexes are 0 to 7. A path set for 8 or -1 is dropped without an error, and reading
// one of them gives an empty string.
TEST(StatusRules, theDesiredProfileTableHoldsEightDisplays)
{
    setDesiredProfilePath(7, "/p/seven.icc");
    setDesiredProfilePath(8, "/p/eight.icc");
    setDesiredProfilePath(-1, "/p/minus.icc");
    EXPECT_EQ(desiredProfilePath(7), "/p/seven.icc");
    EXPECT_EQ(desiredProfilePath(8), "");
    EXPECT_EQ(desiredProfilePath(-1), "");
}

// Without a managed display the light is info, whatever the entries say. An empty first colour
// gives gray, green beside red gives orange, and an empty second colour stands for a single
// display. The hours show only for a single green display and only from 0 to 9: 10 and -3 both
// give the plain green picture, and so do two green displays with 5 hours.
TEST(StatusRules, theLightSumsUpTheEntries)
{
    const struct {
        bool managed;
        const char* primary;
        const char* second;
        int hours;
        CalibrateLight light;
    } cases[] = {
        {false, "green", "", 5, {"info", "info_lit", ""}},
        {true, "", "", 0, {"gray", "gray_lit", ""}},
        {true, "green", "", 9, {"green_count", "green_lit", "9"}},
        {true, "green", "", 0, {"green_count", "green_lit", "0"}},
        {true, "green", "", 10, {"green", "green_lit", ""}},
        {true, "green", "", -3, {"green", "green_lit", ""}},
        {true, "red", "", 2, {"red", "red_lit", ""}},
        {true, "green", "red", 5, {"orange", "orange_lit", ""}},
        {true, "green", "green", 5, {"green", "green_lit", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.primary) + "/" + c.second + " " + std::to_string(c.hours));
        const CalibrateLight got = calibrateLightOf(c.managed, c.primary, c.second, c.hours);
        EXPECT_EQ(got.colour, c.light.colour);
        EXPECT_EQ(got.lit, c.light.lit);
        EXPECT_EQ(got.count, c.light.count);
    }
}

TEST_F(Status, aMissingProfileIsNotCalibratedAndLogged)
{
    ui().fillupCalibrationStatus(-1);
    const calibrationStatusEntry e = entry(0);
    EXPECT_EQ(e.displayIndex, 0) << "a negative index is display 0";
    EXPECT_EQ(e.statusText, "Not Calibrated - Profile for the proof target does not exist");
    EXPECT_EQ(e.color, "red");
    EXPECT_EQ(e.desiredProfilePath, viewer->desiredProfileForDisplay(0));
    // The fill also puts the path into the separate table that desiredProfilePath() reads, so the
    // two have to agree.
    EXPECT_EQ(desiredProfilePath(0), e.desiredProfilePath);
    // This test sets no interval of its own, and the entry comes out with 7 days.
    EXPECT_EQ(e.intervalDays, 7);
    const std::string log = fileText(fs::path(getLogFolder()) / "viewer.log");
    // Other messages may stand in the same log, so the search is for the text together with this
    // display's path. The space before the line break belongs to the message.
    EXPECT_NE(log.find("------Profile for the proof target does not exist: " + e.desiredProfilePath + " \n"),
              std::string::npos);
}

TEST_F(Status, aCheckedProfileGivesItsFiguresAndItsVerdict)
{
    // Differs from the 7 days seen without a setting, so the check below shows that the server's
    // interval is the one used.
    viewer->proofParameters()->serverPrefs.calibrationIntervalInDays = 3;
    std::map<std::string, std::string> record = passingRecord();
    installProfile(0, record);
    ui().fillupCalibrationStatus(0);
    calibrationStatusEntry e = entry(0);
    EXPECT_EQ(e.statusText, "Calibrated");
    EXPECT_EQ(e.color, "green");
    EXPECT_EQ(e.intervalDays, 3);
    EXPECT_EQ(e.whiteKind, 4);
    EXPECT_EQ(e.luminance, 160);
    EXPECT_EQ(e.targetText, "D50 (standard proofing)/160");
    EXPECT_EQ(e.calibratedTargetText, "D50 (standard proofing)/160");
    // Built from the entry's own x and y, so this proves only that the text and the figures agree;
    // x itself is checked next.
    EXPECT_EQ(e.whiteText, whiteTextOf(e.whiteX, e.whiteY, 160));
    // x is X / (X + Y + Z): 154.3 / 446.3, about 0.3457.
    EXPECT_NEAR(e.whiteX, 154.3 / (154.3 + 160 + 132.0), 1e-5);
    EXPECT_FLOAT_EQ(e.averageDeltaE, 0.5f);
    EXPECT_FLOAT_EQ(e.maximumDeltaE, 1.5f);
    EXPECT_FALSE(e.dateText.empty());

    // The check's reason follows "Not Calibrated - ".
    record["whiteAfterCalibY"] = "100"; // under 128
    installProfile(0, record);
    ui().fillupCalibrationStatus(0);
    e = entry(0);
    // The 20% in the text is the tolerance for the target of 160, whose range begins at 160 - 32 =
    // 128; the measured 100 lies below it.
    EXPECT_EQ(e.statusText, "Not Calibrated - Luminance Off by more than 20%.");
    EXPECT_EQ(e.color, "red");
    // The measured figure is kept in the entry although the check failed.
    EXPECT_FLOAT_EQ(e.whiteLuminance, 100);
}

// Each case changes the settings from a common start with no profile installed. A display that no
// earlier branch settles therefore ends with the missing profile, which shows that the fill went
// past those branches.
TEST_F(Status, theBranchesBeforeTheProfileCheck)
{
    calibrator->report = CalibratorReportFigures{"2025-10-07 14:05:09", 120, 0.3127, 0.3290, 119.5};
    // The self-calibration case relies on this model name for display 0.
    calibrator->models["Display A"] = "Eizo *";
    const struct {
        const char* name;
        std::function<void(qvlViewer&, FakeCalibrator&)> setUp;
        const char* status;
        const char* colour;
        bool self;
    } cases[] = {
        {"unmanaged",
         [](qvlViewer& v, FakeCalibrator&) { v.config.unmanagedDisplays = {"Display A 1"}; },
         "Unmanaged", "grey", false},
        {"EIZO self-calibration on",
         [](qvlViewer& v, FakeCalibrator&) { v.config.eizoSelfCalibration.eizoSelfEnabled = true; },
         "Calibrated", "green", true},
        {"EIZO self-calibration ignored",
         [](qvlViewer& v, FakeCalibrator&) {
             v.config.eizoSelfCalibration.eizoSelfEnabled = true;
             // The ignore option wins over the enabled one, so the fill goes on to the profile and
             // finds none.
             v.config.eizoSelfCalibration.ignoreSelfCalibrationOption = true;
         },
         "Not Calibrated - Profile for the proof target does not exist", "red", false},
        {"native", [](qvlViewer& v, FakeCalibrator&) { v.config.lastDisplayPlugin = "Native"; },
         "Calibrated (Native)", "green", false},
        {"not native", [](qvlViewer& v, FakeCalibrator&) { v.config.lastDisplayPlugin = "Nativ"; },
         "Not Calibrated - Profile for the proof target does not exist", "red", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole loop, so a setting left over from one case could
        // decide the next one before its own branch is reached.
        viewer->config.unmanagedDisplays.clear();
        viewer->config.eizoSelfCalibration = {};
        viewer->config.lastDisplayPlugin = "Other";
        c.setUp(*viewer, *calibrator);
        ui().fillupCalibrationStatus(0);
        const calibrationStatusEntry e = entry(0);
        EXPECT_EQ(e.statusText, c.status);
        EXPECT_EQ(e.color, c.colour);
        EXPECT_EQ(e.selfCalibrated, c.self);
    }
    // The Native branch took the calibrator's report.
    viewer->config.lastDisplayPlugin = "Native";
    // Display 1 has not been filled before in this test, so the figures below can come only from
    // this fill.
    ui().fillupCalibrationStatus(1);
    const calibrationStatusEntry e = entry(1);
    EXPECT_EQ(e.luminance, 120);
    EXPECT_EQ(e.whiteText, whiteTextOf(0.3127f, 0.3290f, 119.5f));
    // The 120 comes from the calibrator's report and not from the viewer's target of 160, while
    // the white text above takes the report's 119.5.
    EXPECT_EQ(e.calibratedTargetText, "D50 (standard proofing)/120");
}

TEST_F(Status, theTableIsReadWhileAnotherThreadFillsIt)
{
    // The filler is the viewer's UI thread, which owns the viewer's record
    // and config that a fill reads: it takes the layout's master, as the
    // viewer thread does. The table itself is read from any thread.
    std::atomic<bool> stop{false}, filling{false};
    std::thread filler([&] {
        // The role has to be taken before the first fill, and it is given back on this same thread
        // after the last one.
        master->takeUIThread();
        do {
            ui().fillupCalibrationStatus(1);
            // Set only after a complete fill, so the loop below starts with an entry already in
            // the table.
            filling = true;
        } while (!stop);
        master->giveUIThreadBack();
    });
    while (!filling) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 200; ++i) {
        // The reader may come at any moment of a fill. An entry visible before it was complete
        // could show an empty status text here.
        if (const auto e = ui().findCalibrationStatus(1)) {
            EXPECT_FALSE(e->statusText.empty());
        }
        // Makes this thread a second writer of the very entry that the filler keeps replacing, so
        // the update has to be covered by the table's lock as well as the reads.
        ui().statusTable().update(1, [](calibrationStatusEntry& e) { e.daysLeft = 3; });
    }
    // Has to come before the join, or the filler would loop for ever. The join in turn has to come
    // before the flags, which the filler uses by reference, go out of scope.
    stop = true;
    filler.join();
}

TEST_F(Status, theLightShowsTheHoursLeftOnTheToolbar)
{
    master->setResourcesFolder("/res");
    // An interval of one day is 24 hours, short enough for the age of the record to bring the rest
    // down to a single digit.
    viewer->proofParameters()->serverPrefs.calibrationIntervalInDays = 1;
    // Looks the button up again at each call, so it never holds on to one that an update has
    // replaced. The pair is the normal picture and the one for the pressed button.
    const auto picture = [&] {
        const auto button = std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar()->getObject("calibrate"));
        return std::make_pair(button->mImages.front()->source(), button->mImages.front()->mDownImage);
    };
    const auto count = [&] {
        const auto button = std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar()->getObject("calibrate"));
        return button->getObjectById("countDown")->getText();
    };
    // The toolbar has to be built first, because the light is a picture on its calibrate button.
    viewer->buildToolbar();
    installProfile(0, passingRecord(15)); // 24 - 15 = 9 hours left
    viewer->calibrationLightsDirty = true;
    viewer->panels().updateCalibrateButtonLight();
    EXPECT_EQ(picture().first, "/res/assets/toolbar/but_calib_green_count.png");
    EXPECT_EQ(picture().second, "/res/assets/toolbar/but_calib_green_lit.png");
    EXPECT_EQ(count(), "9");
    // With the interval of one day, daysLeft holds 9, the same figure as the count on the button.
    EXPECT_EQ(entry(0).daysLeft, 9);
    EXPECT_FALSE(viewer->calibrationLightsDirty);

    // 24 - 14 = 10 hours left, one more than the count goes up to, so the picture turns plain
    // green and the text is emptied.
    installProfile(0, passingRecord(14));
    // Goes through the features port this time and with the dirty flag already cleared; the light
    // is updated all the same.
    viewer->featuresPort->updateCalibrateButtonLight();
    EXPECT_EQ(picture().first, "/res/assets/toolbar/but_calib_green.png");
    EXPECT_EQ(count(), "");

    // Two displays, one calibrated and one not.
    viewer->config.displays = {0, 1};
    // Display 1 has no profile and so is red. Together with display 0, which is still green, that
    // makes orange.
    ui().updateCalibrateButtonLight();
    EXPECT_EQ(picture().first, "/res/assets/toolbar/but_calib_orange.png");
    EXPECT_EQ(picture().second, "/res/assets/toolbar/but_calib_orange_lit.png");

    // The unmanaged one leaves the other alone.
    viewer->config.unmanagedDisplays = {"Display B 2"};
    // With display 1 left out, the green of display 0 stands alone again.
    ui().updateCalibrateButtonLight();
    EXPECT_EQ(picture().first, "/res/assets/toolbar/but_calib_green.png");

    // The profile of display 0 still passes; taking the permission away is enough to turn the
    // light to info.
    viewer->proofParameters()->permissions.CanCalibrateMonitor = false;
    ui().updateCalibrateButtonLight();
    EXPECT_EQ(picture().first, "/res/assets/toolbar/but_calib_info.png");
    EXPECT_EQ(picture().second, "/res/assets/toolbar/but_calib_info_lit.png");

    // No display in the settings counts as no managed display.
    viewer->proofParameters()->permissions.CanCalibrateMonitor = true;
    viewer->config.displays.clear();
    EXPECT_FALSE(viewer->hasManagedDisplay());
    ui().updateCalibrateButtonLight();
    EXPECT_EQ(picture().first, "/res/assets/toolbar/but_calib_info.png");
}

TEST_F(Status, calibrationIsSatisfiedByBothDisplaysTheViewerOccupies)
{
    viewer->proofParameters()->requireCalibration = true;
    // Writes the status text straight into the table, so the rule can be checked without profiles
    // or a fill. An index without an entry gets one this way.
    const auto set = [&](int index, const char* text) {
        ui().statusTable().update(index, [text](calibrationStatusEntry& e) { e.statusText = text; });
    };
    viewer->config.displays = {1};
    // A display that has not been filled yet does not hold the viewer back.
    EXPECT_TRUE(ui().isCalibrationSatisfied()) << "no entry yet";
    set(1, "Not Calibrated");
    EXPECT_FALSE(ui().isCalibrationSatisfied());
    EXPECT_FALSE(viewer->featuresPort->isCalibrationSatisfied()) << "what the viewer's other parts ask";
    set(1, "Calibrated (Native)");
    // The suffix does no harm, so the rule can't be a comparison with the bare word "Calibrated".
    EXPECT_TRUE(ui().isCalibrationSatisfied());
    EXPECT_TRUE(viewer->featuresPort->isCalibrationSatisfied());

    // Two displays: the entries of the displays listed, not of indexes 0 and 1.
    listDisplays({"A", "B", "C"});
    // Display 0 is marked uncalibrated below but is not listed, so it must not count. Of the two
    // that are, either one alone is enough to fail the check.
    viewer->config.displays = {2, 1};
    set(0, "Not Calibrated");
    set(2, "Calibrated");
    set(1, "Calibrated");
    EXPECT_TRUE(ui().isCalibrationSatisfied());
    set(2, "Not Calibrated");
    EXPECT_FALSE(ui().isCalibrationSatisfied());
    set(2, "Calibrated");
    set(1, "Not Calibrated - Failed White Point.");
    EXPECT_FALSE(ui().isCalibrationSatisfied());

    // Each of the four changes has to be enough by itself. All four settings are put back before
    // each one, so that a pass can't owe its result to the change before it.
    for (auto relax : std::vector<std::function<void()>>{
             [&] { viewer->proofParameters()->requireCalibration = false; },
             [&] { viewer->config.lastDisplayPlugin = "Native"; },
             [&] { viewer->proofParameters()->permissions.CanBypassCalibration = true; },
             [&] { viewer->config.unmanagedDisplays = {"C", "B"}; },
         }) {
        viewer->proofParameters()->requireCalibration = true;
        viewer->config.lastDisplayPlugin = "Other";
        viewer->proofParameters()->permissions.CanBypassCalibration = false;
        viewer->config.unmanagedDisplays.clear();
        // Display 1 still has its failed status from above, which each change has to outweigh.
        // This confirms that the strict answer is back before the change is made.
        EXPECT_FALSE(ui().isCalibrationSatisfied());
        relax();
        EXPECT_TRUE(ui().isCalibrationSatisfied());
    }
}
