// Certification and correlation runs: the steps through the deferred
// queue, the warning, the correction factors, a reading the viewer's end
// cuts short, the swatch table, the report texts and file, and the report
// dialog's markup.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <stop_token>

#include "MeasPanelFixture.h"
#include "calibration/run/exports/ReportClock.h"
#include "calibration/ui/measure/MeasReport.h"
#include "calibration/ui/measure/MeasRuns.h"
#include "colour/Colorimetry.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Cancellation.h"
#include "foundation/Folders.h"
#include "ui/layers/LayerMaster.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Counts matches that do not overlap: the search resumes behind each match, so "aa" is found twice
// in "aaaa". The text sought must not be empty, since an empty match would never move the search
// forward and the loop would not end.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// An instrument that reads the XYZ the test queues, or fails on an empty
// entry; its reading number `cutAt` runs `cut` and fails, as a reading the
// viewer's end cuts short does.
class ScriptedInstrument : public SetInstrument {
public:
    // Returns false without touching the caller's XYZ when the reading is cut, when no answers are
    // queued or when the entry is empty. The cancellation callback runs before the return, so the
    // caller sees the stop request as soon as the failure comes back.
    bool measure(float* xyz, SpectrumRecord*) override
    {
        // Counted before anything can fail, so failed and cut readings are included. The first
        // reading is number 1, which is why a cutAt of 0 never matches.
        ++readings;
        if (readings == cutAt && cut) {
            cut();
            return false;
        }
        if (answers.empty()) return false;
        const std::optional<Triple> next = answers.front();
        // The last answer stays in the list and serves every later reading. With three answers and
        // six patches, readings 3 to 6 all get the third one; an empty last entry would make all
        // further readings fail.
        if (answers.size() > 1) answers.erase(answers.begin());
        if (!next) return false;
        std::copy(next->begin(), next->end(), xyz);
        return true;
    }
    std::vector<std::optional<Triple>> answers{Triple{20, 21, 22}};
    int readings = 0;
    int cutAt = 0;
    std::function<void()> cut;
};

// Builds a session with the set's patches first and the spots behind them, so index `patches` is
// the first spot. The differences cycle through 1, 1.25, 1.5, 1.75 and 2, which lets a test make
// one entry the clear maximum. No target Lab values are filled in; a test that measures must add
// them and clear the ready-made differences.
measSession setOf(int patches, int spots)
{
    measSession s;
    s.mediaSetPath = "/sets/S.cie";
    s.mediaSetName = "S";
    s.referenceCount = patches;
    for (int i = 0; i < patches + spots; ++i) {
        s.displayRGB.push_back({float(i * 7 % 256), 100, 50});
        s.patchNames.push_back(i < patches ? "" : "Spot " + std::to_string(i));
        s.deltaE.push_back(1.0f + float(i % 5) * 0.25f);
    }
    return s;
}

TEST(SwatchTable, rowsOf24ThenOneRowPerSpot)
{
    // With 30 patches and 2 spots the patches break into rows of 24 and 6, and each spot gets a
    // row of two cells. The other rows check that exactly 24 patches leave no empty row behind,
    // and that a set without patches starts directly with its spots.
    const struct {
        int patches, spots;
        std::vector<int> cellsPerRow;
    } rows[] = {
        {30, 2, {24, 6, 2, 2}},
        {24, 0, {24}},
        {0, 2, {2, 2}},
    };
    for (const auto& row : rows) {
        const std::string table = buildSwatchTable(setOf(row.patches, row.spots));
        std::vector<int> cells;
        for (std::size_t at = table.find("<tr>"); at != std::string::npos; at = table.find("<tr>", at + 1))
            cells.push_back(int(count(table.substr(at, table.find("</tr>", at) - at), "<td")));
        EXPECT_EQ(cells, row.cellsPerRow) << row.patches << "+" << row.spots;
        // The two closing tags are 16 characters long, so this checks that nothing follows them.
        EXPECT_EQ(table.rfind("</tbody></table>"), table.size() - 16);
    }
    // Without a media set path there is no table at all, even though patches and colours are
    // present.
    measSession none = setOf(3, 1);
    none.mediaSetPath.clear();
    EXPECT_EQ(buildSwatchTable(none), "");
}

TEST(SwatchTable, coloursFramesAndTheWorstPatch)
{
    measSession s = setOf(3, 1);
    // Patches 0 and 1 share the maximum of 2.5. Only the first may get the thick frame, and white
    // and black backgrounds show that the text colour changes with the swatch.
    s.displayRGB[0] = {255, 255, 255};
    s.displayRGB[1] = {0, 0, 0};
    s.deltaE = {2.5f, 2.5f, 1.0f, 0.5f};
    std::string table = buildSwatchTable(s);
    EXPECT_NE(table.find("border: 3px solid #333333; color: #333333; background-color:rgb(255,255,255)"),
              std::string::npos)
        << "white framed as the first of two equal maxima: " << table;
    EXPECT_NE(table.find("border: 0px solid; color: #EEEEEE; background-color:rgb(0,0,0)"), std::string::npos);
    EXPECT_EQ(count(table, "3px solid"), 1u);
    // The two escaped bytes are the UTF-8 form of the Greek capital delta.
    EXPECT_NE(table.find("title='\xCE\x94 2.5'"), std::string::npos);
    // The worst is a spot: its row carries the frame; a black one "#CCCCCC".
    s.displayRGB[3] = {0, 0, 0};
    s.patchNames[3] = "Blue <b>";
    s.deltaE = {1, 1, 1, 4};
    table = buildSwatchTable(s);
    EXPECT_NE(table.find("<tr><td title='\xCE\x94 4' style='border: 3px solid #CCCCCC;"), std::string::npos) << table;
    EXPECT_NE(table.find("Blue &lt;b&gt;</td></tr>"), std::string::npos);
    // A patch that was not measured has no label, and a short list no cell past it.
    s.deltaE = {1, kNotMeasured};
    // Three of the four entries have an empty label: entry 1 carries the mark, and entries 2 and 3
    // lie beyond the end of the two-element list.
    table = buildSwatchTable(s);
    EXPECT_EQ(count(table, "title=''"), 3u) << table;
}

// The mark is left out of both the sum and the divisor: 1 + 3 + 2 + 5 + 1 = 12 over 5 readings.
// The spots are entries 4 and 5, so their mean is (5 + 1) / 2 = 3.
TEST(RunFigures, theSummarySkipsMarksAndAnyMarkFails)
{
    measSession s = setOf(4, 2);
    s.deltaE = {1, 3, kNotMeasured, 2, 5, 1};
    s.expectedValue = {2, 4};
    computeSummary(s);
    EXPECT_FLOAT_EQ(s.meanDeltaE, 12.0f / 5);
    EXPECT_FLOAT_EQ(s.maxDeltaE, 5);
    EXPECT_FLOAT_EQ(s.meanSpotDeltaE, 3);
    EXPECT_FLOAT_EQ(s.meanExpectedValue, 3);
    // The mean of 2.4 is well below this tolerance, so the failure can come only from the mark.
    // Once entry 2 is measured the run passes although its largest difference is 5: the verdict
    // compares the mean, not the maximum.
    s.tolerance = 4.0f;
    EXPECT_FALSE(certificationPassed(s)) << "a patch was not measured";
    s.deltaE[2] = 1;
    computeSummary(s);
    EXPECT_TRUE(certificationPassed(s));
    s.meanDeltaE = 4.0f;
    EXPECT_FALSE(certificationPassed(s)) << "equal fails";

    measSession ten = setOf(10, 0);
    // Each row holds the step, the stopped flag and the expected result. A run of ten patches is
    // over once its step reaches 10 or it was stopped, whatever the step; a step of -1 alone does
    // not count as finished.
    for (const auto& [step, stopped, finished] : std::vector<std::tuple<int, bool, bool>>{
             {-1, false, false}, {9, false, false}, {10, false, true}, {-1, true, true}, {3, true, true}}) {
        ten.step = step;
        ten.stopped = stopped;
        EXPECT_EQ(isRunFinished(ten), finished) << step << stopped;
    }
}

// The limit is exclusive: 7.1 / 4 = 1.775 warns, while 7 / 4 = 1.75 does not. A fifth value is
// ignored, even 9.
TEST(RunFigures, theWarningTakesTheMeanOfTheFirstFourMeasured)
{
    EXPECT_TRUE(firstPatchesLookUncalibrated({1.0f, 2.0f, 2.0f, 2.1f}));
    EXPECT_FALSE(firstPatchesLookUncalibrated({1.0f, 2.0f, 2.0f, 2.0f}));
    EXPECT_FALSE(firstPatchesLookUncalibrated({1.0f, 2.0f, 2.0f, 2.0f, 9.0f}));
    // The mean is taken over the three measured values, 6 / 3 = 2, which warns; dividing by four
    // would give 1.5 and stay silent. With nothing measured there is no mean and so no warning.
    EXPECT_TRUE(firstPatchesLookUncalibrated({kNotMeasured, 2.0f, 2.0f, 2.0f}));
    EXPECT_FALSE(firstPatchesLookUncalibrated({kNotMeasured, kNotMeasured, kNotMeasured, kNotMeasured}));
    EXPECT_FALSE(firstPatchesLookUncalibrated({}));
}

TEST(ReportText, verdictNumbersAndEscapedNames)
{
    measSession s = setOf(24, 2);
    s.tolerance = 4.0f;
    // The mean is set by hand to exactly the tolerance, without computing a summary. Equality
    // counts as a failure, hence the red verdict below.
    s.meanDeltaE = 4.0f;
    s.sourceProfileName = "press <1>.icc";
    s.sensorName = "i1Display Pro";
    const std::string head = buildCertificationReportHtml(s, "Display & 1", "2025-10-07T14:05:09Z");
    EXPECT_EQ(head.rfind("<style rhead='text/css'>table.test { width: 750px;", 0), 0u);
    EXPECT_NE(head.find("text-align: left;\tborder: 1px solid;\tborder-collapse"), std::string::npos);
    EXPECT_NE(head.find("color: red;'>Failed</td><td align='right'>2025-10-07T14:05:09Z</td>"), std::string::npos);
    EXPECT_NE(head.find("press &lt;1&gt;.icc"), std::string::npos);
    EXPECT_NE(head.find("Display &amp; 1"), std::string::npos);
    // The literal is split after the delta because E is a hexadecimal digit: written in one piece,
    // the compiler would read it as part of the escape.
    EXPECT_NE(head.find("Average \xCE\x94" "E  </td><td style='border:0px;font-size:100%; font-weight: bold;'>4"),
              std::string::npos)
        << head;
    // 26 differences over 24 set patches: the spots' line; 24: none.
    const std::string results = appendResultsHtml(s, "");
    EXPECT_EQ(count(results, "Spots Average \xCE\x94" "E  "), 1u);
    // The results end in an open table body, seven characters long, so that rows can be appended
    // directly behind them.
    EXPECT_EQ(results.substr(results.size() - 7), "<tbody>");
    s.deltaE.resize(24);
    EXPECT_EQ(count(appendResultsHtml(s, ""), "Spots Average"), 0u);
}

TEST(ReportDialog, verdictCutMeanAndItsPlace)
{
    measSession s = setOf(3, 0);
    s.tolerance = 4.0f;
    s.meanDeltaE = 1.23456f;
    s.mediaSetName = "Wedge' onClick='x";
    // Parts of the dialog are embedded as Base64 in content attributes. Their decoded text is
    // appended to the document, so one search covers plain and embedded markup. Only one level is
    // decoded, because the loop walks the original document and not the growing copy.
    const auto decoded = [](const std::string& document) {
        std::string all = document;
        const std::regex piece("content='([A-Za-z0-9+/=]+)'");
        for (std::sregex_iterator it(document.begin(), document.end(), piece), end; it != end; ++it)
            all += base64Decode((*it)[1].str());
        return all;
    };
    std::string markup = decoded(certificationReportDocument(s, 1));
    // The mean is cut after three decimals, not rounded: 1.23456 would round to 1.235.
    EXPECT_NE(markup.find("text='1.234'"), std::string::npos) << markup;
    EXPECT_NE(markup.find("color='green'"), std::string::npos);
    // The second argument moves the dialog sideways: 1 places it from 50%, 2 from 25%, with the
    // same offset of 250 subtracted.
    EXPECT_NE(markup.find("x='50%-250'"), std::string::npos);
    // The markup quotes its attributes with apostrophes, so an apostrophe in a set name must be
    // escaped or it would end the attribute and turn the rest of the name into another one.
    EXPECT_NE(markup.find("Wedge&apos; onClick=&apos;x"), std::string::npos) << "one label";
    s.meanDeltaE = 4.0f;
    markup = decoded(certificationReportDocument(s, 2));
    EXPECT_NE(markup.find("color='red'"), std::string::npos);
    EXPECT_NE(markup.find(translateString("(Failed)")), std::string::npos);
    EXPECT_NE(markup.find("x='25%-250'"), std::string::npos);
    EXPECT_NE(markup.find("showCertificationDetails()"), std::string::npos);
    EXPECT_NE(markup.find("hideReportPane()"), std::string::npos);
}

// Connects the real certification and correlation steps to the recording panel, so that a run goes
// through the same queue as in the viewer. Yes/No questions are logged in `calls` and answered
// from `answerYes`, which is No unless a test changes it.
struct MeasRuns : testing::Test, MeasPanelFixture {
    MeasRuns()
    {
        MeasPanelSeams seams = installedMeasPanelSeams();
        seams.certifyStep = certifyStep;
        seams.correlateStep = correlateStep;
        seams.askYesNo = [this](const std::string& title, const std::string&) {
            calls.push_back("ask " + title);
            return answerYes ? YesNoAnswer::yes : YesNoAnswer::no;
        };
        setMeasPanelSeams(seams);
        viewer->layerMaster = master;
        viewer->publishLayerMaster();
        setReportClock([] { return std::string("2025-10-07T14:05:09Z"); });
        // Reports left by an earlier test would spoil the checks that count the files in this
        // folder or expect it to be empty.
        fs::remove_all(getProgramDataPath("OV Certification Report", false));
        measSession& s = theMeasSession();
        s = setOf(6, 0);
        // A run appends one difference per patch, so the ready-made ones must go first. Each patch
        // gets its own target lightness, 40 to 45, so a reading compared with the wrong target
        // gives a different result.
        s.deltaE.clear();
        for (int i = 0; i < 6; ++i) s.targetLab.push_back({40.0f + float(i), 0, 0});
        instrument = std::make_shared<ScriptedInstrument>();
        theMeasSettings().currentInstrument = instrument;
        theMeasSettings().currentSensorName = "Other";
        panel = build();
    }
    // The report clock outlives the fixture; without this reset later tests would keep the fixed
    // time.
    ~MeasRuns() override { setReportClock(nullptr); }

    // Runs the queued steps as the idle pass would, one at a time.
    void drain()
    {
        // The limit of 200 keeps a run that queues itself again and again from hanging the test.
        for (int guard = 0; guard < 200 && runQueuedActions(); ++guard) {
        }
    }
    // Lists the patch numbers from the logged markStripPatch calls whose last character is 1 or 0,
    // as `second` asks. The number starts at character 15, right behind the name and its space,
    // and parsing stops at the first character that is not a digit.
    std::vector<int> marks(bool second)
    {
        std::vector<int> out;
        for (const std::string& c : calls)
            if (c.rfind("markStripPatch ", 0) == 0 && c.back() == (second ? '1' : '0'))
                out.push_back(std::stoi(c.substr(15)));
        return out;
    }
    std::shared_ptr<ScriptedInstrument> instrument;
    std::shared_ptr<qvlMeasPanel> panel;
    bool answerYes = false;
};

// Each queued step measures the patch already on display and then shows the next one. The opening
// step therefore shows patch 0 without a reading, and the last step reads patch 5 without showing
// another: six of each in the end.
TEST_F(MeasRuns, aCertificationShowsEachPatchAndMeasuresTheOneBefore)
{
    ASSERT_TRUE(panel);
    answerYes = true;
    action("certifyMeasPanel", {"true", "true", "false"});
    EXPECT_EQ(marks(false), (std::vector<int>{0})) << "CERTIFY shows patch 0";
    EXPECT_EQ(instrument->readings, 0);
    drain();
    const measSession& s = theMeasSession();
    EXPECT_EQ(marks(false), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(instrument->readings, 6);
    ASSERT_EQ(s.deltaE.size(), 6u);
    // Entry i is patch i: its reading against its own target.
    ASSERT_EQ(s.measuredXYZList.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const Triple& xyz = s.measuredXYZList[i];
        float lab[3];
        XYZValues2Lab_D50(xyz[0], xyz[1], xyz[2], &lab[0], &lab[1], &lab[2]);
        EXPECT_FLOAT_EQ(s.deltaE[i], deltaE2000(lab[0], lab[1], lab[2], 40.0f + float(i), 0, 0)) << i;
    }
    // The instrument gives the same XYZ every time, so only the targets tell the patches apart. If
    // the first and last differences were equal, the loop above could not notice a shift by one.
    EXPECT_NE(s.deltaE[0], s.deltaE[5]);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "box " + translateString("Position Sensor") + "|" +
                                                         translateString("Place sensor on the measuring tile")),
              1);
    // The differences are large: the warning came, Yes went on to the report.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ask " + translateString("Calibration Warning")), 1);
    EXPECT_FALSE(s.reportPath.empty());
}

// The targets lie far from what the instrument reads, so the question comes after the fourth
// reading and the default answer No stops the run with four differences.
TEST_F(MeasRuns, theWarningsNoEndsTheRunWithoutAReport)
{
    theMeasSession().targetLab.assign(6, {90, 40, 40});
    action("certifyMeasPanel", {"true", "true", "false"});
    drain();
    const measSession& s = theMeasSession();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ask " + translateString("Calibration Warning")), 1);
    EXPECT_EQ(s.deltaE.size(), 4u);
    EXPECT_TRUE(s.stopped);
    EXPECT_FALSE(s.running);
    EXPECT_TRUE(s.reportPath.empty());
    EXPECT_FALSE(fs::exists(getProgramDataPath("OV Certification Report", false)) &&
                 !fs::is_empty(getProgramDataPath("OV Certification Report", false)));

    // Four patches never ask.
    calls.clear();
    // The targets are still just as far off, but with only four patches the run is complete when
    // the warning would be due, so it is not asked.
    theMeasSession().targetLab.resize(4);
    theMeasSession().displayRGB.resize(4);
    theMeasSession().referenceCount = 4;
    action("certifyMeasPanel", {"true", "true", "false"});
    drain();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ask " + translateString("Calibration Warning")), 0);
    EXPECT_EQ(theMeasSession().deltaE.size(), 4u);
}

TEST_F(MeasRuns, aFinishedRunWritesItsReportAndAFailedReadingIsMarked)
{
    answerYes = true;
    // Only the second reading fails; the third answer then serves patches 2 to 5.
    instrument->answers = {Triple{20, 21, 22}, std::nullopt, Triple{20, 21, 22}};
    // So wide a tolerance rules out failure by the mean, which leaves the unmeasured patch as the
    // only reason for the red verdict.
    theMeasSession().tolerance = 100.0f;
    action("certifyMeasPanel", {"true", "true", "false"});
    drain();
    measSession& s = theMeasSession();
    ASSERT_EQ(s.deltaE.size(), 6u);
    EXPECT_TRUE(isNotMeasured(s.deltaE[1]));
    // The failed reading also takes an entry here, which keeps this list and the differences
    // aligned by patch index.
    EXPECT_EQ(s.measuredXYZList.size(), 6u);
    const std::string report = s.reportPath;
    // The colons of the time become dots in the file name, since Windows does not allow colons
    // there.
    EXPECT_EQ(fs::path(report).filename(), "OV_Certification_Report_2025-10-07T14.05.09Z.htm");
    EXPECT_EQ(fs::path(report).parent_path().filename(), "OV Certification Report");
    std::string text = readFile(report);
    EXPECT_NE(text.find("color: red;'>"), std::string::npos) << "a patch not measured fails";
    EXPECT_EQ(count(text, "title=''"), 1u);
    // The dialog is up over the proof.
    EXPECT_TRUE(uiLayer()->getGroup("showValidationReport"));

    // Again in the same second: the file is replaced; an unwritable one
    // leaves the path of before.
    s.sourceProfileName = "second run";
    writeCertificationReport(s, "");
    EXPECT_NE(readFile(report).find("second run"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(report).parent_path()), fs::directory_iterator()), 1);
    fs::remove(report);
    fs::create_directory(report); // a folder where the file goes
    s.reportPath = "kept";
    writeCertificationReport(s, "");
    EXPECT_EQ(s.reportPath, "kept");
}

TEST_F(MeasRuns, aCorrelationStartsFromTheStoredFactorAndThenCertifies)
{
    // A stored factor is taken over only if it is plausible: 0.8 is used as it is, while 1.5 and 0
    // are both replaced by 0.6. All three components start from the same value.
    for (const auto& [stored, start] : std::vector<std::pair<float, float>>{{1.5f, 0.6f}, {0.8f, 0.8f}, {0, 0.6f}}) {
        resetMeasurementStateForTest();
        theMeasSession() = setOf(22, 0);
        theMeasSession().correlationCount = 2;
        theMeasSettings().currentInstrument = instrument;
        viewer->config.lastCorrelationFactor = stored;
        correlateStep(*panel, true, false);
        EXPECT_EQ(theMeasSettings().xyzCorrection, (Triple{start, start, start})) << stored;
        EXPECT_TRUE(theMeasSession().correlating);
        // The opening step queued its successor, which must not be left for the next row.
        master->clearDelayedActions();
    }
}

TEST_F(MeasRuns, aCorrelationFactorIsKeptAndStoredOnlyWhenItMeansSomething)
{
    measSession& s = theMeasSession();
    s = setOf(22, 0);
    s.deltaE.clear();
    s.targetLab.assign(22, {50, 0, 0});
    s.correlationCount = 2;
    viewer->config.lastCorrelationFactor = 0.6f;
    // The viewer shows Lab 50, 0, 0; the instrument reads ten times its XYZ.
    viewer->colorReadouts[0].labValues = {{50, 0, 0}};
    float xyz[3];
    const float lab[3] = {50, 0, 0};
    Lab2XYZ_D50(lab, xyz);
    // Readings ten times too high need a factor of 1 / 10 = 0.1, the value expected below.
    instrument->answers = {Triple{xyz[0] * 10, xyz[1] * 10, xyz[2] * 10}};
    action("correlateMeasPanel", {"true", "false"});
    testing::internal::CaptureStderr();
    // Plays the correlation steps by hand so that only their output is captured. The loop stops
    // when the next queued action is no longer a correlation and leaves that one, the
    // certification, in the queue for the drain further down.
    for (int i = 0; i < 3 && !master->delayedActions().empty(); ++i) {
        const std::string next = master->delayedActions().front();
        if (next.rfind("correlate", 0) != 0) break;
        master->clearDelayedActions();
        // A queued step is never the opening one, so the first argument is false, and a "true" in
        // its text can only mean the second argument, which marks the finishing step.
        action("correlateMeasPanel", {"false", next.find("true") != std::string::npos ? "true" : "false"});
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Correlation = 0.10\n"), std::string::npos) << said;
    for (float k : theMeasSettings().xyzCorrection) EXPECT_NEAR(k, 0.1f, 1e-4f);
    EXPECT_EQ(viewer->config.lastCorrelationFactor, 0.6f) << "below 0.2 is stored as 0.6";
    EXPECT_TRUE(s.running) << "the certification follows";
    EXPECT_FALSE(s.correlating);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "box " + translateString("Position Sensor") + "|" +
                                                         translateString("Place sensor on the measuring tile")),
              1);
    drain();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "box " + translateString("Position Sensor") + "|" +
                                                         translateString("Place sensor on the measuring tile")),
              1)
        << "no second prompt after a correlation";

    // No usable step (count 0): zeros reported, the factors of before kept, nothing stored.
    resetMeasurementStateForTest();
    // Differs from the stored 0.8 on purpose: finding 1.2 at the end shows that the factors from
    // before the run are in force, not a starting value taken from the configuration.
    theMeasSettings().xyzCorrection = {1.2f, 1.2f, 1.2f};
    theMeasSession() = setOf(22, 0);
    theMeasSession().correlationCount = 0;
    theMeasSettings().currentInstrument = instrument;
    viewer->config.lastCorrelationFactor = 0.8f;
    correlateStep(*panel, true, false);
    testing::internal::CaptureStderr();
    correlateStep(*panel, false, true);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Correlation values = (0.000000,0.000000,0.000000)\nCorrelation = 0.00\n"),
              std::string::npos);
    EXPECT_EQ(theMeasSettings().xyzCorrection, (Triple{1.2f, 1.2f, 1.2f}));
    EXPECT_EQ(viewer->config.lastCorrelationFactor, 0.8f);
}

// A luminance of 0 still yields a usable factor, 0.625, and 200 yields 0.5. The value 1.1 used
// afterwards matches neither, so an unwanted change would show.
TEST_F(MeasRuns, eizoSelfCalibrationSetsTheFactorsFromItsLuminance)
{
    viewer->config.eizoSelfCalibration.eizoSelfEnabled = true;
    for (const auto& [luminance, factor] : std::vector<std::pair<int, float>>{{0, 0.625f}, {200, 0.5f}}) {
        viewer->config.eizoSelfCalibration.eizoSelfLuminance = luminance;
        initCorrectionFromDisplay(*panel);
        EXPECT_EQ(theMeasSettings().xyzCorrection, (Triple{factor, factor, factor})) << luminance;
    }
    // Without EIZO and without a calibrator the factors stay.
    viewer->config.eizoSelfCalibration.eizoSelfEnabled = false;
    theMeasSettings().xyzCorrection = {1.1f, 1.1f, 1.1f};
    initCorrectionFromDisplay(*panel);
    EXPECT_EQ(theMeasSettings().xyzCorrection, (Triple{1.1f, 1.1f, 1.1f}));
}

TEST_F(MeasRuns, cancelEndsTheRunAtItsNextStep)
{
    action("certifyMeasPanel", {"true", "true", "false"});
    ASSERT_FALSE(master->delayedActions().empty());
    // Removes the queued step so that the test can run it itself after the cancel, as if it had
    // already left the queue when CANCEL was pressed.
    master->clearDelayedActions();
    action("cancelCertifyMeasPanel");
    EXPECT_TRUE(isRunFinished(theMeasSession()));
    // A step still under way when CANCEL came ends without measuring.
    action("certifyMeasPanel", {"false", "false", "false"});
    EXPECT_EQ(instrument->readings, 0);
    EXPECT_TRUE(master->delayedActions().empty());
}

// The viewer's end comes while a run's reading waits for the instrument (the
// viewer thread's cancel, requested here on this thread): the reading comes
// back cut short and the run ends at that step. Nothing more is measured,
// asked, shown or queued (a queued step would run on the main loop, where no
// cancel reaches an instrument), and no report or factor is kept. The fourth
// certification reading is the one the warning follows; the second
// correlation reading is its finishing step's.
TEST_F(MeasRuns, aReadingTheViewersEndCutShortEndsTheRunThere)
{
    // `cutAt` is the number of the reading to be cut, and also the number of readings the run may
    // make in total. The correlation rows rely on the correlation count of 2 set in the loop.
    const struct {
        const char* why;
        std::string action;
        std::vector<std::string> args;
        int cutAt;
    } rows[] = {
        {"certification, before its warning", "certifyMeasPanel", {"true", "true", "false"}, 4},
        {"certification, its last patch", "certifyMeasPanel", {"true", "true", "false"}, 6},
        {"correlation, its first patch", "correlateMeasPanel", {"true", "false"}, 1},
        {"correlation, its finishing step", "correlateMeasPanel", {"true", "false"}, 2},
    };
    answerYes = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        measSession& s = theMeasSession();
        s = setOf(6, 0);
        s.deltaE.clear();
        for (int i = 0; i < 6; ++i)
            s.targetLab.push_back({40.0f + float(i), 0, 0});
        s.correlationCount = 2;
        viewer->config.lastCorrelationFactor = 0.8f;
        calls.clear();
        // A stop request cannot be withdrawn, so each row needs its own source. The scope is
        // declared after it and therefore ends first.
        std::stop_source viewersEnd;
        const CancelScope cancel(viewersEnd.get_token());
        instrument->readings = 0;
        instrument->cutAt = row.cutAt;
        // The callback refers to this row's stop source, so it must be replaced before the next
        // row takes a reading. The "cut" entry marks the place in the log from which no question,
        // box or alert may follow.
        instrument->cut = [&] {
            viewersEnd.request_stop();
            calls.push_back("cut");
        };
        action(row.action, row.args);
        drain();
        EXPECT_EQ(instrument->readings, row.cutAt) << "measured past the cut";
        EXPECT_TRUE(master->delayedActions().empty()) << testing::PrintToString(master->delayedActions());
        const auto cut = std::find(calls.begin(), calls.end(), "cut");
        ASSERT_NE(cut, calls.end());
        for (auto after = cut + 1; after != calls.end(); ++after)
            EXPECT_TRUE(after->rfind("ask ", 0) != 0 && after->rfind("box ", 0) != 0 &&
                        after->rfind("alert ", 0) != 0)
                << "after the cut: " << *after;
        EXPECT_FALSE(s.running);
        EXPECT_FALSE(s.correlating);
        EXPECT_TRUE(s.reportPath.empty());
        EXPECT_FALSE(uiLayer()->getGroup("showValidationReport"));
        EXPECT_EQ(viewer->config.lastCorrelationFactor, 0.8f);
    }
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// Writes a real report and lets a browser parse it, which checks the markup as a browser
// understands it and not just as text. Without chromium on the path the test is skipped.
TEST(ReportFile, aBrowserFindsOneFramedCellAndTheDelta)
{
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "no chromium";
    setReportClock([] { return std::string("2025-10-07T14:05:09Z"); });
    measSession s = setOf(30, 2);
    // The other differences reach at most 2, so this patch is the single maximum and only its cell
    // may be framed.
    s.deltaE[7] = 9.5f;
    s.sourceProfileName = "press <b>.icc";
    computeSummary(s);
    writeCertificationReport(s, "Display 1");
    // Reset before the first assertion that can leave the test, because no fixture would do it
    // afterwards.
    setReportClock(nullptr);
    ASSERT_FALSE(s.reportPath.empty());
    const fs::path dom = fs::path(s.reportPath).parent_path() / "dom.html";
    std::string url = "file://";
    // Only spaces are encoded, which the report folder's name contains. The command below wraps
    // both paths in single quotes, so neither may contain an apostrophe.
    for (const char c : s.reportPath) url += c == ' ' ? std::string("%20") : std::string(1, c);
    const std::string command = "chromium --headless --no-sandbox --disable-gpu --dump-dom '" + url + "' >'" +
                                dom.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string text = readFile(dom);
    EXPECT_EQ(count(text, "border: 3px solid"), 1u) << text.substr(0, 400);
    EXPECT_NE(text.find("\xCE\x94 9.5"), std::string::npos) << "the delta decoded as UTF-8";
    // The browser escapes text again when it writes out the document. A bare tag in the output
    // would mean that the profile name had become an element.
    EXPECT_NE(text.find("press &lt;b&gt;.icc"), std::string::npos);
    EXPECT_EQ(text.find("<b>.icc"), std::string::npos);
    fs::remove(dom);
}

} // namespace
} // namespace orvane::test
