// The displays widget's readers and the EIZO self-calibration on the
// simulated EIZO, through a widget that never opens (as the calibration
// status dialog and the close path's worker use it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/sim/SimEizo.h"
#include "foundation/Logger.h"
#include "session/SessionServices.h"
#include "support/DebugCapture.h"
#include "viewer/DisplaySelfCalibration.h"
#include "widgets/WidgetsStartup.h"
#include "widgets/displays/EizoWidget.h"

using namespace orvane;

namespace {

// Copies a T out of the byte record with memcpy, since an offset need not suit T's alignment and a
// cast pointer would break aliasing rules. Bytes are taken in host order, and offset + sizeof(T)
// must stay within N because nothing checks it.
template <typename T, std::size_t N> T at(const std::array<std::uint8_t, N>& record, std::size_t offset)
{
    T value{};
    std::memcpy(&value, record.data() + offset, sizeof(T));
    return value;
}

TEST(DisplaysWidgetTexts, aDisplayTextNamesItsDisplayByItsLastNumber)
{
    struct Row {
        const char* text;
        const char* name;
        int index;
    };
    // The text counts displays from 1 and the index from 0, so "CG2730 2" gives 1. The last word
    // is cut from the name even when it is no number: "Dell U2720" leaves "Dell" with index 0.
    // "LCD 0" would give -1 and is held at 0.
    for (const Row& row : {Row{"CG2730 2", "CG2730", 1}, Row{"ColorEdge CG279X 1", "ColorEdge CG279X", 0},
                           Row{"Monitor", "Monitor", 0}, Row{"Dell U2720", "Dell", 0}, Row{"LCD 0", "LCD", 0},
                           Row{"LCD -3", "LCD", 0}, Row{"LCD 2x", "LCD", 0}, Row{"", "", 0}}) {
        SCOPED_TRACE(row.text);
        const DisplayChoice choice = parseDisplayChoice(row.text);
        EXPECT_EQ(choice.name, row.name);
        EXPECT_EQ(choice.index, row.index) << "never a negative display";
    }
}

TEST(DisplaysWidgetTexts, scheduleTextsBecomeTheV2Record)
{
    struct Row {
        const char* day;
        const char* time;
        int type, weekly, weekday, hour;
    };
    // Type 7 goes with a weekly flag of 1 and type 6 with 0. Weekdays count from Sunday as 0, and
    // PM adds twelve, so "11PM" becomes 23. An unknown day such as "Someday" still gives a weekly
    // schedule, on Sunday, and spaces around or inside the time are ignored.
    for (const Row& row : {Row{"Sunday", "11PM", 7, 1, 0, 23}, Row{"Daily", "Midnight", 6, 0, 0, 0},
                           Row{"Monday", "9AM", 7, 1, 1, 9}, Row{"Saturday", "9PM", 7, 1, 6, 21},
                           Row{"Daily", "Noon", 6, 0, 0, 12}, Row{"Daily", "1AM", 6, 0, 0, 1},
                           Row{"Someday", " 3 PM", 7, 1, 0, 15},
                           // Texts that name no hour stay at midnight.
                           Row{"Daily", "X", 6, 0, 0, 0}, Row{"Daily", "", 6, 0, 0, 0}, Row{"Daily", "PM", 6, 0, 0, 0},
                           Row{"Daily", "99PM", 6, 0, 0, 0}, Row{"Daily", "12PM", 6, 0, 0, 0}}) {
        SCOPED_TRACE(std::string(row.day) + " " + row.time);
        const SelfCalibrationSchedule s = scheduleFromTexts(row.day, row.time);
        const EizoScheduleRecordV2 record = scheduleRecordV2(s);
        EXPECT_EQ(s.type, row.type);
        // The V2 record holds the weekly flag in byte 9, the weekday and hour as 32-bit integers
        // at 12 and 16, and the minute from byte 20. The texts carry whole hours only, so the
        // minute stays 0.
        EXPECT_EQ(record[9], row.weekly);
        EXPECT_EQ(at<std::int32_t>(record, 12), row.weekday);
        EXPECT_EQ(at<std::int32_t>(record, 16), row.hour);
        EXPECT_EQ(record[20], 0);
    }
}

TEST(DisplaysWidgetTexts, statusTextsOfTheLibrarysRecords)
{
    // The bytes run minute, hour, day, month, then a 16-bit year at offset 4: 7, 14, 5, 3 reads as
    // 2:07 PM on March 5. The year is copied in separately because it spans two bytes.
    EizoDateRecord date{7, 14, 5, 3, 0, 0};
    const std::uint16_t year = 2024;
    std::memcpy(date.data() + 4, &year, 2);
    EXPECT_EQ(formatSelfCalibrationDate(date), "March 5, 2024 at 2:07 PM");
    // Months outside 1 to 12 fall back to January, tried on both sides of the range, so a bad
    // record can't index past the month names.
    date[3] = 13;
    EXPECT_EQ(formatSelfCalibrationDate(date).substr(0, 8), "January ");
    date[3] = 0;
    EXPECT_EQ(formatSelfCalibrationDate(date).substr(0, 8), "January ");

    // The first generation's record is laid out differently from V2: weekday as 32 bits at offset
    // 4, hour as 16 bits at 8, minute from byte 10.
    EizoScheduleRecord first{};
    first[10] = 5;
    // Hour 0 is printed as 0 rather than 12, while 12 stays 12 PM and 13 becomes 1 PM. The last
    // pass leaves hour 13 in the record, which is why the weekly texts below expect 1:05 PM.
    for (const auto& [hour, text] : {std::pair{0, "daily at 0:05 AM"}, {12, "daily at 12:05 PM"}, {13, "daily at 1:05 PM"}}) {
        const std::uint16_t h = std::uint16_t(hour);
        std::memcpy(first.data() + 8, &h, 2);
        EXPECT_EQ(formatSelfCalibrationSchedule(first, 6), text);
    }
    // Weekday 5 is Friday when Sunday is 0. The 9 lies outside the week and is read as Sunday.
    const std::int32_t friday = 5, odd = 9;
    std::memcpy(first.data() + 4, &friday, 4);
    EXPECT_EQ(formatSelfCalibrationSchedule(first, 7), "weekly on Friday at 1:05 PM");
    std::memcpy(first.data() + 4, &odd, 4);
    EXPECT_EQ(formatSelfCalibrationSchedule(first, 7), "weekly on Sunday at 1:05 PM");
    EXPECT_EQ(formatSelfCalibrationSchedule(first, 3), "unspecified");

    // The type is passed beside the record and alone picks the wording: the same Tuesday record
    // reads as weekly with 7, as daily with 6 and as unspecified with 0.
    SelfCalibrationSchedule s = scheduleFromTexts("Tuesday", "9PM");
    s.minute = 30;
    EXPECT_EQ(formatSelfCalibrationScheduleV2(scheduleRecordV2(s), 7), "Weekly each Tuesday at 9:30 PM");
    EXPECT_EQ(formatSelfCalibrationScheduleV2(scheduleRecordV2(s), 6), "Daily at 9:30 PM");
    EXPECT_EQ(formatSelfCalibrationScheduleV2(scheduleRecordV2(s), 0), "unspecified");
}

TEST(DisplaysWidgetTexts, validationFiguresCountTheGreysAndReadTheWhite)
{
    // Only patches with equal red, green and blue above zero count. That leaves deltas 0.4 and
    // 0.8, so the average is 1.2 / 2 = 0.6 and the maximum 0.8. Had black or the red primary been
    // counted, the maximum would be 5.0 or 4.0. The luminance comes from the 255 grey's MeasuredY,
    // and the line without a colon is passed over.
    const std::vector<std::string> report = {
        "Index:0", "Red:0",   "Green:0", "Blue:0",    "Delta:5.0",       // black: skipped
        "Index:1", "Red:255", "Green:0", "Blue:0",    "Delta:4.0",       // a primary: skipped
        "Index:2", "Red:128", "Green:128", "Blue:128", "Delta:0.4",
        "Index:3", "Red:255", "Green:255", "Blue:255", "MeasuredY:160.5", "Delta:0.8",
        "no colon here"};
    const ValidationFigures f = readValidationFigures(report);
    EXPECT_FLOAT_EQ(f.whiteLuminance, 160.5f);
    EXPECT_FLOAT_EQ(f.average, 0.6f);
    EXPECT_FLOAT_EQ(f.maximum, 0.8f);

    // With no finished grey patch there is nothing to divide by, so the figures must come out as
    // plain zeros and not as NaN.
    const ValidationFigures none = readValidationFigures({"Index:0", "Red:12"});
    EXPECT_EQ(none.average, 0.0f);
    EXPECT_EQ(none.maximum, 0.0f);
    EXPECT_EQ(none.whiteLuminance, 0.0f);
}

// Each test starts on a default simulated monitor and may call use() again for another one. The
// backend and the message box handler are global, so TearDown clears both; otherwise a handler
// that captured a test's local variables by reference would outlive them.
class SelfCalibrationOnSimulatedEizo : public ::testing::Test {
protected:
    void SetUp() override { use(SimEizoMonitorSettings{}); }
    void TearDown() override
    {
        setEizoBackend(nullptr);
        setMessageBoxHandler({});
    }
    // Builds a fresh simulation and makes it the backend, so call lists, run counts and monitor
    // state start again from nothing. Call it before widget(), as the tests here do, so that the
    // widget works on the new monitor. With available false the library can't be started.
    void use(SimEizoMonitorSettings monitor, bool available = true, SimInstrumentSettings common = {})
    {
        SimEizoSettings settings;
        settings.monitors.push_back(std::move(monitor));
        sim = std::make_shared<SimEizo>(common, settings, available);
        setEizoBackend(sim);
    }
    // The widget has no parent and is not opened; setDisplay alone binds it to display 0. The name
    // matters beyond the label, as the status read gives different results for CG279X and CG2730.
    std::shared_ptr<eizoWidget> widget(const std::string& name)
    {
        auto w = std::make_shared<eizoWidget>(nullptr);
        w->setDisplay(0, name);
        return w;
    }
    // Recorded calls are texts that begin with the function's name and a parenthesis. Including
    // the parenthesis keeps a longer name with the same beginning from being counted, and rfind
    // from position 0 matches at the start only.
    int callsNamed(const std::string& name) const
    {
        const std::vector<std::string> calls = sim->instrument().calls();
        return int(std::count_if(calls.begin(), calls.end(),
                                 [&](const std::string& c) { return c.rfind(name + "(", 0) == 0; }));
    }
    // Shared with the global backend, so a test can read what the widget wrote to the monitor.
    std::shared_ptr<SimEizo> sim;
};

TEST_F(SelfCalibrationOnSimulatedEizo, theScheduleReachesTheDisplay)
{
    const auto w = widget("CG279X");
    w->scheduleDay = "Sunday";
    w->scheduleTime = "11PM";
    w->selfCalibrationEnabled = true;
    ASSERT_TRUE(w->writeSelfCalibrationSchedule());
    SimEizoMonitorState s = sim->state(0);
    EXPECT_EQ(s.scheduleType, 7);
    EXPECT_EQ(s.scheduleMode, 2);
    EXPECT_EQ(s.schedule[9], 1);
    EXPECT_EQ(at<std::int32_t>(s.schedule, 12), 0);
    EXPECT_EQ(at<std::int32_t>(s.schedule, 16), 23);
    EXPECT_EQ(s.schedule[20], 0);

    w->scheduleDay = "Daily";
    w->scheduleTime = "Midnight";
    // Switching self-calibration off still sends the whole schedule: type and hour are updated,
    // and only the mode drops from 2 to 0.
    w->selfCalibrationEnabled = false;
    ASSERT_TRUE(w->writeSelfCalibrationSchedule());
    // The state is held here as a copy, so it has to be fetched again after the second write.
    s = sim->state(0);
    EXPECT_EQ(s.scheduleType, 6);
    EXPECT_EQ(s.scheduleMode, 0);
    EXPECT_EQ(at<std::int32_t>(s.schedule, 16), 0);
    EXPECT_EQ(callsNamed("EM_CreateEizoDevice"), 1) << "the device is made once";
}

TEST_F(SelfCalibrationOnSimulatedEizo, targetsOfBothGenerations)
{
    // A newer model with a built-in sensor takes the V2 record.
    SimEizoMonitorSettings newer;
    // Product name and sensor kind together describe the newer model; the default monitor used
    // further down has neither setting.
    newer.product = "ColorEdge CG279X";
    SimEizoSensorSettings builtIn;
    builtIn.kind = EizoSensorKind::builtInCalibration;
    newer.sensors = {builtIn};
    use(newer);
    auto w = widget("CG279X");
    w->illuminant = "D65";
    w->luminanceTarget = 160;
    w->runSelfCalibration();
    EXPECT_TRUE(w->isSelfCalibrationFinished());
    EXPECT_TRUE(w->usesSelfCalibrationV2);
    SimEizoMonitorState s = sim->state(0);
    EXPECT_EQ(at<std::int32_t>(s.targetV2, 32), 71);
    // The V2 target keeps the luminance as 16 bits at offset 4, where the first generation's
    // record has it at offset 0.
    EXPECT_EQ(at<std::uint16_t>(s.targetV2, 4), 160);
    EXPECT_EQ(at<std::int32_t>(s.targetV2, 128), 29);
    EXPECT_EQ(at<std::int32_t>(s.targetV2, 8), 1);
    EXPECT_EQ(at<std::int32_t>(s.targetV2, 144), 1);
    EXPECT_EQ(s.selfCalibrationRuns, 1);

    // "CG2730" with its swing sensor: the first generation's record.
    use(SimEizoMonitorSettings{});
    // A new widget goes with the new backend, and its name has to match the older model.
    w = widget("CG2730");
    w->illuminant = "D65";
    w->luminanceTarget = 120;
    w->runSelfCalibration();
    EXPECT_FALSE(w->usesSelfCalibrationV2);
    s = sim->state(0);
    EXPECT_EQ(at<std::uint16_t>(s.target, 0), 120);
    // This record carries the white as chromaticity doubles, x at 8 and y at 16; 0.3127 and 0.329
    // are D65.
    EXPECT_DOUBLE_EQ(at<double>(s.target, 8), 0.3127);
    EXPECT_DOUBLE_EQ(at<double>(s.target, 16), 0.329);
    EXPECT_EQ(at<std::int32_t>(s.target, 72), 8);
    EXPECT_EQ(s.selfCalibrationRuns, 1);
    EXPECT_EQ(s.mode, eizoMode::cgcal2) << "the mode with an RGB table";
    // The 8-bit position is scaled to 12 bits: entry 51 holds 819 and entry 102 holds 1638. Steps
    // of 51 divide evenly, so rounding can't blur the comparison.
    for (int i = 0; i < kEizoLutEntries; i += 51) EXPECT_EQ(s.rgbLuts[0][std::size_t(i)], i * 4095 / 255) << "linear";

    // An unknown white is sent as D50.
    use(SimEizoMonitorSettings{});
    w = widget("CG2730");
    // "5000K" is not one of the known white names, so x must be that of D50, 0.3457.
    w->illuminant = "5000K";
    w->runSelfCalibration();
    EXPECT_DOUBLE_EQ(at<double>(sim->state(0).target, 8), 0.3457);
}

TEST_F(SelfCalibrationOnSimulatedEizo, aRefusedTargetLeavesItsMessageForTheMainThread)
{
    SimEizoMonitorSettings refusing;
    // The monitor turns the target down, so the run has to end before any calibration starts.
    refusing.selfCalibration.supported = false;
    use(refusing);
    std::vector<std::string> shown;
    setMessageBoxHandler([&](const std::string& title, const std::string& text) { shown.push_back(title + ": " + text); });
    const auto w = widget("CG2730");
    w->runSelfCalibration();
    // The flag is set on refusal too; code that waits for it would otherwise wait forever.
    EXPECT_TRUE(w->isSelfCalibrationFinished());
    EXPECT_TRUE(shown.empty()) << "no message box from the calling thread";
    EXPECT_EQ(sim->state(0).selfCalibrationRuns, 0);
    // The run only stores its message, because it may be on a worker thread. This call hands the
    // message to the handler and then forgets it, so the second call shows nothing.
    w->showPendingMessage();
    EXPECT_EQ(shown, (std::vector<std::string>{"Eizo: This model does not support Self Calibration"}));
    w->showPendingMessage();
    EXPECT_EQ(shown.size(), 1u) << "shown once";
}

TEST_F(SelfCalibrationOnSimulatedEizo, withoutAModeWithAnRgbTableEachFallbackIsTriedOnce)
{
    SimEizoMonitorSettings plain;
    // The monitor's single mode has no RGB table, so the search can't settle on it and has to go
    // through the whole fallback list.
    plain.modes = {{eizoMode::mode1, true, false, true, false, false}};
    use(plain);
    const auto w = widget("CG279X");
    test::DebugCapture log;
    // Opened with false so that the mode selection can be called on its own and its result
    // checked; the next test passes true and finds the mode already set by the opening.
    EXPECT_TRUE(w->openEizoMonitor(false));
    EXPECT_FALSE(w->selectCalibrationColorMode());
    const std::string err = log.text();
    EXPECT_EQ(callsNamed("EM_SetColorMode"), 12) << "the enumerated mode, then the eleven fallbacks";
    // The line break in the searched text makes the whole number match, so a longer mode number
    // that merely starts with the same digits doesn't count.
    for (const int mode : {7, 28, 29, 30, 11, 12, 13, 25, 26, 1010, 1009})
        EXPECT_NE(err.find("Trying calibration mode " + std::to_string(mode) + "\n"), std::string::npos) << mode;
    EXPECT_NE(err.find("Error setting Color Mode giving up"), std::string::npos);
}

TEST_F(SelfCalibrationOnSimulatedEizo, theInputSourceChoosesTheCalibrationModeAndGoesToTheLog)
{
    struct Row {
        int input;
        int mode;
        const char* file;   ///< eizo.log's line, or none
        const char* logger; ///< the channel's choice
    };
    // DisplayPort is the one row with a channel text but no line in eizo.log, hence its null file.
    // DVI2 falls to the plain CAL mode.
    for (const Row& row : {Row{eizoInput::dvi1, eizoMode::cgcal1, "Self: EIZO on DVI1\n", "EIZO on DVI1, setting to CGCAL1 mode\n"},
                           Row{eizoInput::hdmi2, eizoMode::cgcal3, "Self: EIZO on HDMI2\n", "EIZO on HDMI2, setting to CGCAL3 mode\n"},
                           Row{eizoInput::displayPort, eizoMode::cgcal2, nullptr, "EIZO on DisplayPort, setting to CGCAL2 mode\n"},
                           Row{eizoInput::dvi2, eizoMode::cal, "Self: EIZO on DVI2\n", "EIZO setting to CAL mode\n"}}) {
        SCOPED_TRACE(row.logger);
        SimEizoMonitorSettings monitor;
        monitor.inputSource = row.input;
        // The monitor starts with just two modes to offer, and the second is the one the row
        // expects.
        monitor.modes = {{eizoMode::mode1, false, false, true, false, false}, {row.mode, false, true, true, false, true}};
        use(monitor);
        const std::string log = getLogFolder() + "eizo.log";
        // A line left by an earlier row or run would satisfy the search, and would break the
        // DisplayPort row, which expects no such line at all.
        std::filesystem::remove(log);
        test::DebugCapture channel;
        const auto w = widget("CG279X");
        ASSERT_TRUE(w->openEizoMonitor(true));
        EXPECT_EQ(sim->state(0).mode, row.mode);
        EXPECT_TRUE(channel.has(row.logger));
        // If no log was written the stream fails to open and the text stays empty, which is what
        // the DisplayPort row accepts.
        std::ifstream in(log);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (row.file)
            EXPECT_NE(written.find(row.file), std::string::npos) << written;
        else
            EXPECT_EQ(written.find("Self: EIZO on"), std::string::npos) << written;
    }
}

TEST_F(SelfCalibrationOnSimulatedEizo, statusReadsTheLastRunAndTheSchedule)
{
    struct Row {
        const char* name;
        EizoResult result;
        int code;
        const char* status;
        bool lastRunOk, timeUnknown, running;
    };
    // Without a valid run, the time counts as unknown only for code 100 on a CG279X; codes 80 and
    // 400, or code 100 on a CG2730, mean failure. A calibration in progress is reported with
    // lastRunOk true, so it isn't taken for a failed one.
    for (const Row& row : {Row{"CG279X", kEizoNoValidSelfCalibration, 100, "Time of last self calibration unknown", false,
                               true, false},
                           Row{"CG279X", kEizoNoValidSelfCalibration, 80, "Failed last self calibration", false, false,
                               false},
                           Row{"CG279X", kEizoNoValidSelfCalibration, 400, "Failed last self calibration", false, false,
                               false},
                           Row{"CG2730", kEizoNoValidSelfCalibration, 100, "Failed last self calibration", false, false,
                               false},
                           Row{"CG279X", kEizoSelfCalibrationRunning, 0, "Self calibration running now...", true, false,
                               true},
                           Row{"CG279X", 0, 0, "March 5, 2024 at 2:07 PM", true, false, false}}) {
        SCOPED_TRACE(std::string(row.name) + " " + row.status);
        SimEizoMonitorSettings monitor;
        monitor.selfCalibration.result = row.result;
        monitor.selfCalibration.resultCode = row.code;
        // The last two bytes are the year, low byte first: 0x07E8 is 2024.
        monitor.selfCalibration.lastRun = {7, 14, 5, 3, 0xE8, 0x07};
        use(monitor);
        const auto w = widget(row.name);
        std::string status, schedule;
        bool ok = true, unknown = false, running = false;
        ASSERT_TRUE(w->readSelfCalibrationStatus(status, schedule, ok, unknown, running));
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(std::make_tuple(ok, unknown, running), std::make_tuple(row.lastRunOk, row.timeUnknown, row.running));
        // No schedule has been written to this fresh monitor, so its type names neither daily nor
        // weekly.
        EXPECT_EQ(schedule, "unspecified");
    }

    // After a run the status reads the run's date, and the schedule written.
    use(SimEizoMonitorSettings{});
    const auto w = widget("CG2730");
    w->scheduleDay = "Daily";
    w->scheduleTime = "9PM";
    ASSERT_TRUE(w->writeSelfCalibrationSchedule());
    w->runSelfCalibration();
    std::string status, schedule;
    bool ok = true, unknown = false, running = false;
    ASSERT_TRUE(w->readSelfCalibrationStatus(status, schedule, ok, unknown, running));
    EXPECT_EQ(schedule, "daily at 9:00 PM");
    // The run stamps its own date, so the expected text is built from the simulated record instead
    // of being fixed. The month byte checked next shows that a date was really written, since an
    // empty record would format equally on both sides.
    EXPECT_EQ(status, formatSelfCalibrationDate(sim->state(0).lastRun));
    EXPECT_NE(sim->state(0).lastRun[3], 0) << "dated";
}

TEST_F(SelfCalibrationOnSimulatedEizo, theCalibrationDialogsReadTheStatusThroughTheViewersPort)
{
    // The port table is global and starts empty. This holds only while no earlier test leaves the
    // widgets installed, which is why the test uninstalls them at its end.
    EXPECT_FALSE(displaySelfCalibrationPorts().readStatus) << "nothing before the widgets start";
    installWidgets();
    const DisplaySelfCalibrationPorts ports = displaySelfCalibrationPorts();
    ASSERT_TRUE(ports.readStatus && ports.writeRecord);
    const DisplaySelfCalibrationStatus status = ports.readStatus(0, "CG2730");
    // Reading and calibrating are separate results: the status was read successfully, and what it
    // says is that the display has no valid run.
    EXPECT_TRUE(status.read);
    EXPECT_EQ(status.status, "Failed last self calibration");
    EXPECT_FALSE(status.lastRunOk);
    uninstallWidgets();
    EXPECT_FALSE(displaySelfCalibrationPorts().readStatus);
}

TEST_F(SelfCalibrationOnSimulatedEizo, theFinishedFlagIsSetWhenTheLibraryCannotStart)
{
    use(SimEizoMonitorSettings{}, false);
    const auto w = widget("CG2730");
    // Cleared first, so that the true seen afterwards can only come from the run.
    w->setSelfCalibrationFinished(false);
    w->runSelfCalibration();
    EXPECT_TRUE(w->isSelfCalibrationFinished());
    EXPECT_FALSE(w->writeSelfCalibrationSchedule());
    // A failed read returns false and leaves the caller's status text as it was.
    std::string status = "kept", schedule = "kept";
    bool ok = true, unknown = false, running = false;
    EXPECT_FALSE(w->readSelfCalibrationStatus(status, schedule, ok, unknown, running));
    EXPECT_EQ(status, "kept");
}

} // namespace
