/*
 * Checks the validation report as HTML text and as exported files. Each page test puts a report
 * and measured rows into the process's calibrator, builds or exports the page, and searches the
 * result for exact markup, so a change of spacing or quoting in the page shows up here. The clock,
 * the profile name and the switches for the primaries are set through free functions and a global,
 * outside the calibrator, and so outlast a single call. The fixture fixes the clock and empties
 * the report folder before each test. One last test has a real browser parse the exported page.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ResultsCalibrator.h"
#include "calibration/run/exports/ReportClock.h"
#include "calibration/run/exports/ReportExports.h"
#include "calibration/run/exports/ReportPage.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::gamutRow;
using test::ProcessCalibrator;

// Counts occurrences that do not overlap, since the search resumes after the whole match. The
// searched text must not be empty: the position would then never advance and the loop would not
// end.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The rows the page writes, one per patch colour.
const std::string kRowStart = "<td style='border:1px solid; color: white; background-color: rgb(";

// Only white's difference is the caller's. The others are larger than the values the tests pass,
// so one counted by mistake shows at once: with 0.75 for white, all five would average 4.05 and
// peak at 9.
std::vector<qvlGamutRow> whitePrimariesAndBlack(float whiteDelta)
{
    return {gamutRow(255, 255, 255, 119.73f, whiteDelta), gamutRow(255, 0, 0, 30, 3.5f), gamutRow(0, 255, 0, 60, 2.5f),
            gamutRow(0, 0, 255, 10, 4.5f), gamutRow(0, 0, 0, 0.2f, 9)};
}

class ReportPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reports left by an earlier run are removed, so a file found afterwards was written by
        // this test.
        fs::remove_all(getProgramDataPath("OV Report", true));
        // A fixed time makes the name of the exported file predictable.
        setReportClock([] { return std::string("2025-10-07T14:05:09Z"); });
        calibrator->setReport("2025-10-07T14:05:09Z", 120, 0.3127f, 0.329f);
    }
    void TearDown() override { setReportClock({}); }

    // As a member it exists before SetUp fills in its report, and it is destroyed only after
    // TearDown has reset the clock.
    ProcessCalibrator calibrator;
};

TEST(ReportFormats, decimalsAreRoundedThenCutAndTheTemperatureIsMcCamys)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Rounding comes first and the cut second: 12.34567 at 4 decimals becomes 12.3457 and then
    // loses its last digit, giving 12.345 and not 12.346. A minus sign does not use up a place, as
    // -0.3123 shows, while zero at 7 decimals gives an empty text.
    for (const Case& c : std::vector<Case>{{12.345678, 6, "12.34567"},
                                           {12.34567, 4, "12.345"},
                                           {1234.567, 2, "1234.5"},
                                           {0.1234, 6, "0.1234"},
                                           {0.5, 4, "0.5000"},
                                           {-0.31234, 4, "-0.3123"},
                                           {0, 2, "0.00"},
                                           {0, 7, ""},
                                           {-1.5, 6, "-1.5000"},
                                           {1e300, 2, "100000"}})
        EXPECT_EQ(formatDecimal(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
    // With n = (x - 0.3320) / (0.1858 - y), D65 gives n = 0.1348, and 449n³ + 3525n² + 6823.3n +
    // 5520.33 comes to about 6505.1, shown without decimals.
    EXPECT_EQ(cctStringFromXY(0.3127, 0.3290), "6505K");
    // On the formula's pole there is no temperature, and no crash.
    EXPECT_EQ(cctStringFromXY(0.3127, 0.1858), "K");
}

TEST_F(ReportPage, primariesAreShownButNotCountedAndBlackHasNoRow)
{
    calibrator->rows = whitePrimariesAndBlack(0.75f);
    setReportUsesOwnProfile(true);
    const std::string page = buildReportPage();
    EXPECT_EQ(count(page, kRowStart), 4u) << "white and the three primaries";
    EXPECT_EQ(page.find(kRowStart + "0,0,0)"), std::string::npos);
    // White alone is counted, so the average and the maximum are the same value. Counting the
    // primaries would raise the maximum to 4.5.
    const ReportSummary s = reportSummary();
    EXPECT_FLOAT_EQ(s.averageDeltaE, 0.75f);
    EXPECT_FLOAT_EQ(s.maximumDeltaE, 0.75f);

    // The self-calibration's internal profile: only white's row.
    setReportUsesOwnProfile(false);
    const std::string internal = buildReportPage();
    EXPECT_EQ(count(internal, kRowStart), 1u);
    EXPECT_NE(internal.find(kRowStart + "255,255,255)"), std::string::npos);

    // The displays widget's validation leaves the primaries out for its run.
    setReportUsesOwnProfile(true);
    // A global that buildReportPage reads, so it is put back right after the call; otherwise later
    // tests would build their pages without the primaries.
    reportIncludesPrimaries = false;
    const std::string widgetRun = buildReportPage();
    reportIncludesPrimaries = true;
    EXPECT_EQ(count(widgetRun, kRowStart), 1u);

    // A patch row as the page writes it.
    EXPECT_NE(page.find("<td width='108' style='font-size:12px; border:1px solid;'>255 &nbsp;&nbsp;0 "
                        "&nbsp;&nbsp;0</td><td width='148' style='font-size:12px; border:1px solid;'>54.29 "
                        "&nbsp;&nbsp;80.81 &nbsp;&nbsp;69.89</td>"),
              std::string::npos);
    EXPECT_NE(page.find("background-color: rgb(240,240,240);'>3.50</tr>"), std::string::npos)
        << "the difference's cell has no closing tag";
}

TEST_F(ReportPage, theVerdictsPassOnlyBelowTheirLimits)
{
    struct Case {
        float average, maximum;
        bool averagePasses, maximumPasses;
    };
    // The limits are 1 for the average and 2 for the maximum, and a value equal to its limit
    // fails: 1.0 and 2.0 are Failed, 0.999 and 1.99 Passed.
    for (const Case& c : std::vector<Case>{{1.0f, 1.5f, false, true},
                                           {0.999f, 1.5f, true, true},
                                           {0.5f, 2.0f, true, false},
                                           {0.5f, 1.99f, true, true}}) {
        // Two greys give the average and the maximum.
        const float second = 2 * c.average - c.maximum;
        // The second difference is solved from the wanted average: for 1.0 and 1.5 it is 0.5, and
        // (1.5 + 0.5) / 2 is 1.0 again. For 0.5 and 2.0 it is -1.0, which no measurement gives but
        // which keeps the arithmetic right.
        calibrator->rows = std::vector<qvlGamutRow>{gamutRow(200, 200, 200, 100, c.maximum),
                                                    gamutRow(100, 100, 100, 20, second)};
        const std::string page = buildReportPage();
        // The summary cell follows the average alone: it says Passed for 0.5 and 2.0, although the
        // maximum fails there.
        const std::string summary = c.averagePasses ? "color: green;'>Passed</td><td align='right'>"
                                                    : "color: red;'>Failed</td><td align='right'>";
        EXPECT_NE(page.find(summary), std::string::npos) << c.average;
        // The markup after the colour differs between the two verdict cells, which lets the
        // searches tell the average's from the maximum's.
        const std::string average = std::string("font-weight: bold; color: ") + (c.averagePasses ? "green" : "red") +
                                    ";' width='148'>" + (c.averagePasses ? "Passed" : "Failed");
        EXPECT_NE(page.find(average), std::string::npos) << c.average;
        const std::string maximum = std::string("font-weight: bold; color: ") + (c.maximumPasses ? "green" : "red") +
                                    "; width='150''>" + (c.maximumPasses ? "Passed" : "Failed");
        EXPECT_NE(page.find(maximum), std::string::npos) << c.maximum;
    }
}

TEST_F(ReportPage, theHeaderShowsTheTargetsAndTheFirstRecordsWhite)
{
    struct Case {
        float target;
        const char* shown;
    };
    // A target of -1 is shown as a word, and 119.7 is cut to 119, not rounded to 120.
    for (const Case& c : std::vector<Case>{{-1, "Maximum"}, {119.7f, "119"}}) {
        calibrator->setReport("2025-10-07T14:05:09Z", c.target, 0.3127f, 0.329f);
        const std::string header = reportHeaderHtml();
        EXPECT_NE(header.find(std::string("Target Luminance</td><td style='font-size:100%; color: black;'>") +
                              c.shown + "</td>"),
                  std::string::npos)
            << c.target;
    }

    // A black first record: no row, but its luminance and temperature.
    qvlGamutRow black = gamutRow(0, 0, 0, 120.5f, 0.3f);
    // Replaces the chromaticity gamutRow gives each row with D65, so the header must show 6505K.
    // The white row after it keeps the other chromaticity and has luminance 100, so neither
    // expected value can come from it.
    black.xyY = {0.3127f, 0.3290f, 120.5f};
    calibrator->rows = std::vector<qvlGamutRow>{black, gamutRow(255, 255, 255, 100, 0.5f)};
    const std::string page = buildReportPage();
    EXPECT_NE(page.find("Achieved Luminance</td><td style='font-size:100%; color: black;'>120.5</td>"),
              std::string::npos);
    EXPECT_NE(page.find("Achieved Temperature</td><td style='font-size:100%; color: black;'>6505K</td>"),
              std::string::npos);
    EXPECT_NE(page.find("2025-10-07T14:05:09Z</td>"), std::string::npos) << "the stamp keeps its colons";
}

TEST_F(ReportPage, theStyleBlocksStandAsWrittenAndThePageIsABareFragment)
{
    calibrator->rows = whitePrimariesAndBlack(0.5f);
    const std::string page = buildReportPage();
    const std::string report =
        "<style type='text/css'>table.report { width: 750px; font-family: Arial; font-weight: normal; font-size: "
        "10px; text-align: left;\tborder: 1px solid;\tborder-collapse: collapse;\tborder-spacing: 0px; margin-top: "
        "0px;} table.report td { table-layout: fixed; border: 1px solid;} table.report th { table-layout: fixed; "
        "border: 1px solid;} table.report thead {table-layout: fixed; font-size: 12px; display:table-header-group; "
        "color: white; background-color: rgb(90,90,90);'} table.report div {\tfont-size: 11px;} table.report tbody "
        "{font-size: 10px; display:table-row-group;} table.report title {font-family: Arial;\tfont-weight: "
        "normal;font-size: 10pt; width: 100%} table.report title th {font-size: 100%} div.pagebreakbefore { } "
        "div.pagebreakafter {font-size: 10pt;}</style>";
    const std::string test =
        "<style type='text/css'>table.test { width: 750px; font-family: Arial; font-weight: normal; font-size: "
        "10px; text-align: left;\tborder: 1px solid;\tborder-collapse: collapse;\tborder-spacing: 0px; margin-top: "
        "0px;} table.test td { table-layout: fixed; border: 1px solid;} table.test th { table-layout: fixed; "
        "border: 1px solid;} table.test thead {table-layout: fixed; font-size: 12px; display:table-header-group; "
        "color: white; background-color: black;'} table.test div {\tfont-size: 12px;} table.test tbody "
        "{font-size: 12px; display:table-row-group;} table.test title {font-family: Arial;\tfont-weight: "
        "normal;font-size: 10pt; width: 100%} table.test title th {font-size: 100%} div.pagebreakbefore { } "
        "div.pagebreakafter {font-size: 10pt;}</style>";
    // The header's block is derived from the test block. The replaced text starts with a space, so
    // the first selector, which follows the closing bracket of the style tag, stays table.test.
    // The new text does not contain the old one, so searching again from the same place still
    // ends.
    std::string header = test;
    header.replace(0, std::string("<style type").size(), "<style rhead");
    for (std::size_t at = header.find(" table.test"); at != std::string::npos; at = header.find(" table.test", at))
        header.replace(at, 11, " table.rhead");
    EXPECT_NE(page.find(report), std::string::npos);
    EXPECT_NE(page.find(test), std::string::npos);
    // The first match must start at 18, the length of the opening div.
    EXPECT_EQ(page.find(header), std::string("<div align='left'>").size()) << "the header comes first";
    // CE 94 is the Greek capital delta in UTF-8. The literal is split before the E because E is a
    // hex digit and would be read as part of the escape.
    EXPECT_NE(page.find("width=45>\xCE\x94"
                        "E</td>"),
              std::string::npos);
    EXPECT_NE(page.find("Average \xCE\x94"
                        "E</td>"),
              std::string::npos);
    // EF BB BF is the UTF-8 byte order mark.
    for (const char* element : {"<html", "<head", "<body", "\xEF\xBB\xBF", "charset"})
        EXPECT_EQ(page.find(element), std::string::npos) << element;
}

TEST_F(ReportPage, outsideTextsAreEscaped)
{
    calibrator->params.whiteTarget.setFromBoothIlluminant("<b>Booth</b>");
    calibrator->sensorParameters()->pluginName = "i1 <Pro> & 'x'";
    calibrator->rows = whitePrimariesAndBlack(0.5f);
    setReportProfileName("My <Profile> & \"co\"");
    const std::string page = buildReportPage();
    for (const char* raw : {"<b>Booth", "<Pro>", "<Profile>"}) EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    // The raw searches would also pass if the texts were missing altogether; finding the escaped
    // forms shows that they are on the page.
    EXPECT_NE(page.find("i1 &lt;Pro&gt; &amp;"), std::string::npos);
    EXPECT_NE(page.find("My &lt;Profile&gt; &amp;"), std::string::npos);
}

TEST_F(ReportPage, theExportWritesTheQuickReportWithoutAFinalBreak)
{
    // The grey's difference works out at -0.153176, which with white's 1.2 averages to 0.523412.
    calibrator->rows = std::vector<qvlGamutRow>{gamutRow(255, 255, 255, 119.734f, 1.2f),
                                                gamutRow(128, 128, 128, 20, 0.523412f * 2 - 1.2f)};
    const std::string path = exportReport(false, true, "Display.icc");
    // The stamp's colons become dots in the file name.
    EXPECT_EQ(fs::path(path).filename(), "OV_Validation_Report_2025-10-07T14.05.09Z.htm");
    const std::string quick = test::readFile(fs::path(path).parent_path() / "OV_Quick_Report.txt");
    // Average, maximum and first luminance, without padding zeros, parted by CR LF.
    EXPECT_EQ(quick, "0.523412\r\n1.2\r\n119.734");
}

// A browser reads the page: the fragment parses and the Δ comes out whole.
TEST_F(ReportPage, aBrowserParsesThePage)
{
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "no chromium";
    calibrator->rows = whitePrimariesAndBlack(0.5f);
    const std::string path = exportReport(false, true, "Display.icc");
    const fs::path dom = fs::path(path).parent_path() / "dom.html";
    std::string url = "file://";
    // Only spaces are encoded, such as the one in the report folder's name; other characters go
    // into the address as they stand.
    for (const char c : path) url += c == ' ' ? std::string("%20") : std::string(1, c);
    const std::string command = "chromium --headless --no-sandbox --disable-gpu --dump-dom '" + url +
                                "' >'" + dom.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string text = test::readFile(dom);
    EXPECT_NE(text.find("Average \xCE\x94"
                        "E"),
              std::string::npos)
        << text.substr(0, 400);
    // The browser writes its DOM out with double quotes whatever the page used, so this matches
    // the parsed table and not the source text.
    EXPECT_NE(text.find("<table class=\"test\""), std::string::npos);
}

} // namespace
} // namespace orvane
