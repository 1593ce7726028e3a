/*
 * Exercises a measuring run's status object on its own: words, counts and colours go in through
 * setters, and the tests read back what a watcher would see through error(), info(), statusText()
 * and the progress targets. Error words are completed from a text source that the owner supplies
 * as a callback, while begin() sets the kind of run, which chooses the wording of the info text
 * and of the log lines. Start index and counts are set after begin(), because begin() puts the
 * start index back to 0. A fresh status object serves each test or row; only the measurement log
 * is a file, and its lines are searched for rather than compared as a whole.
 */
#include "calibration/run/MeasurementStatus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Logger.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

TEST(MeasurementStatus, statusWordsBecomeUserTexts)
{
    qvlMeasurementStatus status;
    std::string lastError;
    // The callback captures lastError by reference, so assigning the variable later changes what
    // the next setStatus finds without installing the source again.
    status.setLastErrorSource([&] { return lastError; });

    status.setStatus("cancelled");
    EXPECT_EQ(status.error(), "cancelled");
    EXPECT_EQ(status.info(), "cancelled by User");

    status.setStatus("Error");
    // Case matters while the source is empty: "Error" stays as the text, but "error" leaves an
    // empty one.
    EXPECT_EQ(status.error(), "Error");
    status.setStatus("error");
    EXPECT_EQ(status.error(), "");

    lastError = "Sensor lost";
    status.setStatus("Error");
    EXPECT_EQ(status.error(), "Sensor lost");
    // Words other than the error words are taken as they are, even though the source still holds
    // "Sensor lost".
    status.setStatus("Patch is not ready");
    EXPECT_EQ(status.error(), "Patch is not ready");
}

TEST(MeasurementStatus, anAbandonedRunAlwaysEndsWithAWord)
{
    // Watchers wait while the word is empty: a run abandoned without the
    // measuring path's error left them waiting for ever.
    struct Case {
        std::string lastError, stepMessage, word;
    };
    // The rows walk down the fallbacks of setRunError: the source's text first, then the message
    // already set by the step, and the bare word "error" when both are empty.
    for (const Case& c : std::vector<Case>{{"Sensor lost", "Error starting measurement.", "Sensor lost"},
                                           {"", "Error starting measurement.", "Error starting measurement."},
                                           {"", "", "error"}}) {
        qvlMeasurementStatus status;
        status.setLastErrorSource([&] { return c.lastError; });
        status.setStatus(c.stepMessage);
        status.setRunError();
        EXPECT_EQ(status.error(), c.word) << c.stepMessage;
        EXPECT_EQ(status.statusText(), "error");
    }
}

TEST(MeasurementStatus, aRunsOwnErrorStaysOneLine)
{
    qvlMeasurementStatus status;
    // The message has 46 characters, more than the 35 at which source texts are broken, and still
    // comes back whole: setError does not wrap.
    status.setError("Could not create the display profile (error 1)");
    EXPECT_EQ(status.error(), "Could not create the display profile (error 1)");
    EXPECT_EQ(status.statusText(), "error");
}

TEST(MeasurementStatus, longErrorsBreakIntoLinesOf35)
{
    const std::string letters(70, 'a');
    struct Case {
        std::string text, broken;
    };
    // A hyphen is added only where the cut falls between two letters and more than one letter
    // follows. A digit before the cut or a space after it breaks without one, the space stays at
    // the head of the next line, and exactly 35 characters are not broken at all.
    const Case cases[] = {
        {letters, std::string(35, 'a') + "-\n" + std::string(35, 'a')},
        {std::string(34, 'a') + "1" + std::string(35, 'b'), std::string(34, 'a') + "1\n" + std::string(35, 'b')},
        {std::string(35, 'a') + " " + std::string(34, 'b'), std::string(35, 'a') + "\n " + std::string(34, 'b')},
        {std::string(35, 'a') + "b", std::string(35, 'a') + "\nb"}, // one letter left: no hyphen
        {std::string(35, 'a'), std::string(35, 'a')},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(breakErrorText(c.text), c.broken) << c.text;

    qvlMeasurementStatus status;
    // The same 70 letters arriving through the source are wrapped as breakErrorText wraps them,
    // and here the lower-case "error" does take the source's text, since there is one.
    status.setLastErrorSource([&] { return letters; });
    status.setStatus("error");
    EXPECT_EQ(status.error(), cases[0].broken);
}

TEST(MeasurementStatus, progressCountsFromThePassStart)
{
    qvlMeasurementStatus status;
    struct Report {
        void* user;
        std::string info, status;
        std::int32_t current, total;
    };
    std::vector<Report> reports;
    int first = 1, second = 2;
    const auto record = [&](void* user, const std::string& info, const std::string&, const std::string& text,
                            std::int32_t current, std::int32_t total) {
        reports.push_back({user, info, text, current, total});
    };
    // The middle target has no callback and must be skipped, so three targets give two reports, in
    // the order of the list.
    status.setProgressTargets({{record, &first}, {nullptr, nullptr}, {record, &second}});
    status.begin(nullptr, 1, false);
    // Reported progress is relative to the start: 40 - 33 = 7 of 80 - 33 = 47. The info text keeps
    // the absolute numbers, "40 of 80".
    status.setStartIndex(33);
    status.setCurrentCount(40);
    status.setTotalCount(80);
    status.updateProgressText();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].user, &first);
    EXPECT_EQ(reports[1].user, &second);
    EXPECT_EQ(reports[0].info, "Measuring 40 of 80");
    EXPECT_EQ(reports[0].status, "...Measuring");
    EXPECT_EQ(reports[0].current, 7);
    EXPECT_EQ(reports[0].total, 47);

    // A new begin() clears the start index but not the counts: 40 and 80 appear again although
    // they are not set a second time.
    status.begin(nullptr, 2, false);
    EXPECT_EQ(status.startIndex(), 0);
    status.updateProgressText();
    EXPECT_EQ(status.info(), "Validating 40 of 80");
    EXPECT_EQ(status.statusText(), "Measuring...");
}

TEST(MeasurementStatus, resetKeepsErrorsCountsAndReadings)
{
    qvlMeasurementStatus status;
    // Colours are limited at the top only: 300 becomes 255, while -2 and the fraction of 17.5 are
    // kept.
    status.setPatchColor(300, -2, 17.5f);
    EXPECT_EQ(status.patchColor(), (std::array<float, 3>{255, -2, 17.5f}));
    status.setNextPatchColor(256, 0, 0);
    EXPECT_EQ(status.nextPatchColor()[0], 255);
    status.setMeasuredValues(1, 2, 3);
    status.setInfo("x");
    status.setStatus("kept");
    status.setTotalCount(9);
    status.calibrationGreys[16] = {16, 1, 2, 3};

    // The copy is taken before the reset and must keep its own info and readings afterwards.
    qvlMeasurementStatus snapshot = status;
    status.reset();
    EXPECT_EQ(status.patchColor(), (std::array<float, 3>{255, 255, 255}));
    EXPECT_EQ(status.measuredValues(), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(status.info(), "");
    EXPECT_EQ(status.error(), "kept");
    EXPECT_EQ(status.totalCount(), 9);
    EXPECT_EQ(status.calibrationGreys.size(), 1u);
    EXPECT_EQ(snapshot.info(), "x");
    EXPECT_EQ(snapshot.measuredValues()[2], 3);
}

TEST(MeasurementStatus, measurementsGoToTheMeasLog)
{
    qvlMeasurementStatus status;
    // Kind 9 stands for any number without a name. It comes last because the check after the loop
    // searches from its "dunno:" line onwards.
    const std::pair<std::int32_t, const char*> kinds[] = {{1, "calibrate"}, {5, "native"}, {6, "primaries"},
                                                          {2, "validate"}, {9, "dunno"}};
    for (const auto& [kind, name] : kinds) {
        status.begin(nullptr, kind, false);
        // The log cuts colour channels to whole numbers, 12.7 to 12, and writes the readings with
        // six decimals.
        status.setPatchColor(12.7f, 0, 255);
        status.setMeasuredValues(1.5f, 2, 3);
        status.logMeasurement(kind == 9);
        const std::string log = test::readFile(std::filesystem::path(getLogFolder()) / "MEAS.log");
        const std::string line = std::string(name) + ":(12,0,255) X=1.500000 Y=2.000000 Z=3.000000 " +
                                 (kind == 9 ? "-->IGNORED" : "");
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    // The requested kind survives begin() and wins over its 2 in the log, which says "calibrate"
    // instead of "validate".
    status.setRequestedProcessKind(4);
    status.begin(nullptr, 2, false);
    status.logMeasurement(false);
    const std::string log = test::readFile(std::filesystem::path(getLogFolder()) / "MEAS.log");
    // The loop has already written a "calibrate:" line, so the search starts at "dunno:". Were
    // that missing, the start would be npos and the check would fail as well.
    EXPECT_NE(log.find("calibrate:", log.find("dunno:")), std::string::npos);
}

} // namespace
} // namespace orvane
