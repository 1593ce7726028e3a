/*
 * Checks the calibration and validation reports in three forms: the list of "name:value" entries a
 * caller gets, the text blocks appended to the logs, and the HTML page with its quick-report text
 * file. Each test puts known values into a ProcessCalibrator, calls the exports, then reads the
 * returned entries and the files on disk. The exports reach the calibrator through process-wide
 * state, so they take no reference to it, and the tests without one expect empty lists. The report
 * clock is process-wide too, so the fixture fixes it before each test and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ResultsCalibrator.h"
#include "calibration/run/exports/ReportClock.h"
#include "calibration/run/exports/ReportExports.h"
#include "calibration/run/exports/ReportPage.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::gamutRow;
using test::ProcessCalibrator;

class ReportExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some tests assert that a log does not exist, so text left by an earlier test would fail
        // them or satisfy a search wrongly.
        for (const char* log : {"Tarnello.log", "BenQ.log", "QA.log"}) fs::remove(logPath(log));
        fs::remove_all(getProgramDataPath("OV Report", true));
        setReportClock([] { return std::string("2025-10-07T14:05:09Z"); });
    }
    void TearDown() override { setReportClock({}); }

    static fs::path logPath(const std::string& name) { return fs::path(getLogFolder()) / name; }
    static std::string logText(const std::string& name)
    {
        // A log that was never written reads as empty text, so a search in it fails as an ordinary
        // mismatch.
        return fs::exists(logPath(name)) ? test::readFile(logPath(name)) : std::string();
    }
};

TEST_F(ReportExports, withoutACalibratorNothingIsListedOrLogged)
{
    EXPECT_TRUE(getCalibrationReport().empty());
    EXPECT_TRUE(getValidationReport(3).empty());
    for (const char* log : {"Tarnello.log", "BenQ.log", "QA.log"}) EXPECT_FALSE(fs::exists(logPath(log))) << log;

    ProcessCalibrator calibrator;
    // A calibrator alone is not enough: until setReport has run there is no report, and the call
    // must leave the log uncreated too.
    EXPECT_TRUE(getCalibrationReport().empty()) << "no report of the current display";
    EXPECT_FALSE(fs::exists(logPath("QA.log")));
}

TEST_F(ReportExports, theCalibrationReportAndItsBlockInTheThreeLogs)
{
    ProcessCalibrator calibrator;
    calibrator->setReport("2025-10-07T14:05:09Z", 119.87f, 0.3127f, 0.329f);
    // The achieved values differ from the targets in their last digits, so swapped fields would
    // show: the target 119.87 prints as 119.9, the measured 119.874 in full.
    calibrator->reportBlock.whiteY = 119.874f;
    calibrator->reportBlock.achievedX = 0.31281f;
    calibrator->reportBlock.achievedY = 0.32895f;
    calibrator->params.whiteTarget.setFromBoothIlluminant("D50 Booth");

    const std::vector<std::string> expected = {
        "dateTimeUTC:2025-10-07T14:05:09Z",
        "targetLuminance:119.9",
        "achievedLuminance:119.874",
        "targetTemperaturex:0.3127",
        "targetTemperaturey:0.329",
        "targetTemperature:D50 Booth",
        "achievedTemperaturex:0.31281",
        "achievedTemperaturey:0.32895",
    };
    EXPECT_EQ(getCalibrationReport(), expected);
    // The expected block is built from the same entries the call returned, so the list and the
    // logs must agree in text and order. The call above is what writes the logs.
    std::string block = "\nCALIBRATION COMPLETED!\n\nCALIBRATION REPORT----------------------------\n";
    for (const std::string& entry : expected) block += entry + "\n";
    block += "------------------------------------------------\n";
    for (const char* log : {"Tarnello.log", "BenQ.log", "QA.log"})
        EXPECT_NE(logText(log).find(block), std::string::npos) << log;

    calibrator->params.whiteTarget.setTemperature(6500);
    EXPECT_EQ(getCalibrationReport()[5].rfind("targetTemperature:", 0), 0u);
    EXPECT_NE(getCalibrationReport()[5], "targetTemperature:D50 Booth") << "a kelvin target reports its temperature";
}

TEST_F(ReportExports, theValidationReportListsFourteenEntriesAPatch)
{
    ProcessCalibrator calibrator;
    calibrator->rows = std::vector<qvlGamutRow>{gamutRow(255, 0, 0, 25.4321f, 0.734f)};
    const std::vector<std::string> entries = getValidationReport(3);
    ASSERT_EQ(entries.size(), 14u);
    EXPECT_EQ(entries[0], "Index:0");
    EXPECT_EQ(entries[1], "Red:255");
    EXPECT_EQ(entries[2], "Green:0");
    EXPECT_EQ(entries[4], "TargetL:54.3") << "three significant digits";
    EXPECT_EQ(entries[12], "MeasuredY:25.4");
    EXPECT_EQ(entries[13], "Delta:0.734");
    EXPECT_EQ(calibrator->calls.back(), "gamutResultRows false") << "the stored results, no new measurement";
    // The log keeps its own precision whatever the caller asked for: with 3 digits requested, the
    // luminance 25.4321 is 25.4 in the entries but 25.43 here.
    EXPECT_NE(logText("Tarnello.log")
                  .find("VALIDATION REPORT\nRGB    255 0 0\t    Target Lab    54.29 80.81 69.89\t    Measured Lab    "
                        "54.1 80.5 69.7\t    Measured xyY    0.6401 0.3302 25.43\t    Delta    0.734\n\n"),
              std::string::npos);

    calibrator->rows = std::vector<qvlGamutRow>{gamutRow(255, 255, 255, 120, 0.2f), gamutRow(0, 0, 0, 0.1f, 0.4f)};
    const std::vector<std::string> two = getValidationReport(8);
    ASSERT_EQ(two.size(), 28u);
    // Entries run on without a separator, 14 to a patch: the second patch starts at 14, and its
    // MeasuredY is at 14 + 12 = 26.
    EXPECT_EQ(two[14], "Index:1");
    EXPECT_EQ(two[26], "MeasuredY:0.1") << "floats keep their single-precision value at 8 digits";

    calibrator->rows = std::vector<qvlGamutRow>{};
    EXPECT_TRUE(getValidationReport(3).empty());
    // Results that exist but hold no patch still log the heading. The earlier reports follow it
    // with an RGB line, so the blank line can only come from this call.
    EXPECT_NE(logText("Tarnello.log").find("VALIDATION REPORT\n\n"), std::string::npos);
    calibrator->rows.reset();
    EXPECT_TRUE(getValidationReport(3).empty()) << "no results at all";
    EXPECT_EQ(getValidationReport(-5).size(), 0u);
    calibrator->rows = std::vector<qvlGamutRow>{gamutRow(255, 0, 0, 25.4321f, 0.734f)};
    // The digit count is capped rather than refused. 25.4321f widened to double shows its
    // single-precision remainder at 17 digits, two before the point and fifteen after.
    EXPECT_EQ(getValidationReport(1 << 30)[12], "MeasuredY:25.432100296020508") << "at most 17 digits";
}

TEST_F(ReportExports, exportWritesThePageAndTheQuickReportUnderTheStamp)
{
    ProcessCalibrator calibrator;
    calibrator->setReport("2025-10-07T14:05:09Z", 120, 0.3127f, 0.329f);
    // White and a grey count; the primaries are shown uncounted, black is left out.
    calibrator->rows = std::vector<qvlGamutRow>{gamutRow(255, 255, 255, 119.5f, 0.5f), gamutRow(128, 128, 128, 24, 1.5f),
                                                gamutRow(255, 0, 0, 30, 3), gamutRow(0, 0, 0, 0.25f, 9)};
    // The returned folder ends in a separator; the paths below are joined to it by plain
    // concatenation.
    const std::string folder = getProgramDataPath("OV Report", false);
    const std::string path = exportReport(false, false, "Studio <A&B> Profile");
    // The stamp's colons become dots, as Windows does not allow a colon in a file name.
    EXPECT_EQ(path, folder + "OV_Calibration_Report_2025-10-07T14.05.09Z.htm");
    EXPECT_EQ(fs::path(path).parent_path().filename(), "OV Report");
    const std::string page = test::readFile(path);
    EXPECT_EQ(page.rfind("<div align='left'>", 0), 0u);
    EXPECT_EQ(page.substr(page.size() - 6), "</div>");
    EXPECT_NE(page.find("Studio &lt;A&amp;B&gt; Profile"), std::string::npos) << "the name is escaped";
    EXPECT_EQ(page.find("<A&B>"), std::string::npos);
    EXPECT_NE(page.find("Target Luminance</td><td style='font-size:100%; color: black;'>120</td>"), std::string::npos);
    EXPECT_NE(page.find(">255 &nbsp;&nbsp;0 &nbsp;&nbsp;0</td>"), std::string::npos);
    EXPECT_EQ(page.find("rgb(0,0,0)"), std::string::npos);
    // White and grey give (0.5 + 1.5) / 2 = 1 and a maximum of 1.5. Counting red's 3 or black's 9
    // would change both numbers.
    EXPECT_EQ(test::readFile(folder + "OV_Quick_Report.txt"), "1\r\n1.5\r\n119.5") << "average, maximum, first Y";
    // These two answer for the latest export, so they must be read before the next one below
    // changes them.
    EXPECT_TRUE(reportUsesOwnProfile());
    EXPECT_EQ(reportProfileName(), "Studio <A&B> Profile");

    // The internal profile: its primaries are not shown.
    const std::string validation = exportReport(true, true, "Self Calibrated / Internal Profile");
    EXPECT_EQ(validation, folder + "OV_Validation_Report_2025-10-07T14.05.09Z.htm");
    EXPECT_FALSE(reportUsesOwnProfile());
    EXPECT_EQ(test::readFile(validation).find(">255 &nbsp;&nbsp;0 &nbsp;&nbsp;0</td>"), std::string::npos);
    // The whole file is compared, so the second export must replace the quick report, not append
    // to it.
    EXPECT_EQ(test::readFile(folder + "OV_Quick_Report.txt"), "1\r\n1.5\r\n119.5");
}

TEST_F(ReportExports, withoutACalibratorTheEmptyPageIsStillWritten)
{
    // A null profile name is accepted and still gives a page.
    const std::string path = exportReport(false, true, nullptr);
    EXPECT_EQ(test::readFile(path).rfind("<div align='left'>", 0), 0u);
    // Average and maximum 0; the luminance of an earlier list stays.
    EXPECT_EQ(test::readFile(getProgramDataPath("OV Report", false) + "OV_Quick_Report.txt").substr(0, 6),
              "0\r\n0\r\n");
}

// Each thread keeps its own path: one thread's export does not change the
// text another thread still holds.
TEST_F(ReportExports, thePathBelongsToTheCallingThread)
{
    // The promises force the order: the first thread exports, the second exports, and only then
    // does the first read its pointer again. Without that order a shared buffer could go
    // unnoticed.
    std::promise<void> firstDone, secondDone;
    std::string seen;
    std::thread first([&] {
        const char* mine = exportReport(false, false, "A");
        firstDone.set_value();
        secondDone.get_future().wait();
        // The text is copied while its thread still runs, because the path belongs to that thread;
        // the main thread reads the copy only after the join.
        seen = mine;
    });
    firstDone.get_future().wait();
    std::thread second([&] {
        (void)exportReport(false, true, "B");
        secondDone.set_value();
    });
    second.join();
    first.join();
    EXPECT_NE(seen.find("OV_Calibration_Report_"), std::string::npos) << seen;
}

} // namespace
} // namespace orvane
