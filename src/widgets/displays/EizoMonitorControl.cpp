// The displays widget's EIZO self-calibration: the monitor, a colour mode
// with an RGB table, the display's sensor, the target, the schedule, a run,
// and the last result and schedule read back as texts.

#include <cstring>

#include "foundation/ApplicationServices.h"
#include "foundation/Logger.h"
#include "widgets/displays/EizoWidget.h"

namespace orvane {

namespace {

// Writes one field at a byte offset in the machine's own byte order. Copying bytes avoids any
// alignment demand on the offset, and a field that would run past the record is dropped without a
// sign. Callers name T explicitly because it fixes the field's width.
template <typename T, std::size_t N> void put(std::array<std::uint8_t, N>& record, std::size_t offset, T value)
{
    static_assert(sizeof(T) <= N);
    if (offset + sizeof(T) <= N) std::memcpy(record.data() + offset, &value, sizeof(T));
}

// Counterpart of put; a field that does not fit in the record reads as zero.
template <typename T, std::size_t N> T get(const std::array<std::uint8_t, N>& record, std::size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= N) std::memcpy(&value, record.data() + offset, sizeof(T));
    return value;
}

constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// The number comes out of a record filled by the monitor, so one outside 0 to 6 falls back to
// Sunday and does not index past the table.
std::string weekdayName(int weekday) { return kWeekdays[weekday >= 0 && weekday <= 6 ? weekday : 0]; }

// "h:mm AM": the hour itself up to 12, else less 12.
std::string clockText(int hour, int minute)
{
    // Hour 13 and minute 5 give "1:05 PM"; hour 12 stays 12 and takes PM.
    const int shown = hour <= 12 ? hour : hour - 12;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d%s", shown, minute, hour < 12 ? " AM" : " PM");
    return text;
}

// Text made only of blanks returns early, since substr would throw on a start of npos.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One white in the two forms the target records need: x and y for the first version, code for V2.
struct WhiteXY {
    double x, y;
    std::int32_t code;
};
// The match is exact, and a text other than "D65" or "P3", the empty one included, gets the last
// white.
WhiteXY whiteOf(const std::string& illuminant)
{
    if (illuminant == "D65") return {0.3127, 0.329, 71};
    if (illuminant == "P3") return {0.314, 0.351, 68};
    return {0.3457, 0.3585, 70};
}

// Tried in this order by selectCalibrationColorMode once its preferred mode has failed.
constexpr int kFallbackModes[] = {7, 28, 29, 30, 11, 12, 13, 25, 26, 1010, 1009};

} // namespace

// Turns the combos' data texts into numbers. The comparison is with the English texts, which works
// in each language because buildUI translates only the labels. "Monday" with "3PM" gives a weekly
// schedule, weekday 1, hour 15.
SelfCalibrationSchedule scheduleFromTexts(const std::string& day, const std::string& time)
{
    SelfCalibrationSchedule s;
    if (day == "Daily") {
        s.type = kEizoScheduleDaily;
    } else {
        s.type = kEizoScheduleWeekly;
        s.weekly = true;
        // Starts at 1, so "Sunday" matches nothing here and weekday keeps its initial value, as it
        // does for an unknown text.
        for (int i = 1; i <= 6; ++i)
            if (day == kWeekdays[i]) s.weekday = i;
    }
    if (time == "Midnight")
        s.hour = 0;
    else if (time == "Noon")
        s.hour = 12;
    else if (time.size() >= 2) {
        // A text that names no hour stays at 0, as midnight.
        const std::string number = trimmed(time.substr(0, time.size() - 2));
        char* end = nullptr;
        const long value = std::strtol(number.c_str(), &end, 10);
        // The whole text before the last two characters must be a number: "3" is taken, while "3x"
        // leaves end on the x and is refused.
        if (!number.empty() && end && *end == '\0' && value >= 0 && value <= 12) {
            s.hour = int(value);
            if (time.compare(time.size() - 2, 2, "PM") == 0) s.hour += 12;
            if (s.hour > 23) s.hour = 0;
        }
    }
    return s;
}

// Offsets 12, 16 and 20 are the ones formatSelfCalibrationScheduleV2 reads back, so change them
// together. The record starts zeroed, which leaves each byte not set here at 0.
EizoScheduleRecordV2 scheduleRecordV2(const SelfCalibrationSchedule& s)
{
    EizoScheduleRecordV2 record{};
    if (s.weekly) record[9] = 1;
    put<std::int32_t>(record, 12, s.weekday);
    put<std::int32_t>(record, 16, s.hour);
    record[20] = std::uint8_t(s.minute);
    return record;
}

// Layout of the older models: weekday at 4, a 16-bit hour at 8, the minute at 10. Weekday 1, hour
// 15, minute 0 with the weekly type reads "weekly on Monday at 3:00 PM".
std::string formatSelfCalibrationSchedule(const EizoScheduleRecord& record, int type)
{
    const int weekday = get<std::int32_t>(record, 4);
    const int hour = get<std::uint16_t>(record, 8);
    const int minute = record[10];
    if (type == kEizoScheduleDaily) return "daily at " + clockText(hour, minute);
    if (type == kEizoScheduleWeekly) return "weekly on " + weekdayName(weekday) + " at " + clockText(hour, minute);
    return "unspecified";
}

// Same fields as the older record but at other offsets and with a 32-bit hour, so the two record
// types cannot share one reader.
std::string formatSelfCalibrationScheduleV2(const EizoScheduleRecordV2& record, int type)
{
    const int weekday = get<std::int32_t>(record, 12);
    const int hour = get<std::int32_t>(record, 16);
    const int minute = record[20];
    if (type == kEizoScheduleDaily) return "Daily at " + clockText(hour, minute);
    if (type == kEizoScheduleWeekly) return "Weekly each " + weekdayName(weekday) + " at " + clockText(hour, minute);
    return "unspecified";
}

std::string formatSelfCalibrationDate(const EizoDateRecord& record)
{
    const int minute = record[0], hour = record[1], day = record[2], month = record[3];
    const int year = get<std::uint16_t>(record, 4);
    // Months count from 1 in the record: 3 picks the entry at index 2, March. A month outside 1 to
    // 12, such as the 0 of an unfilled record, takes the first name.
    const char* name = kMonths[month >= 1 && month <= 12 ? month - 1 : 0];
    return std::string(name) + " " + std::to_string(day) + ", " + std::to_string(year) + " at " +
           clockText(hour, minute);
}

// Decides by the first six characters, so a longer name that begins with one of these models
// counts too. The answer selects the record version for reading the schedule and result, and the
// mode value in the target.
bool eizoWidget::isOlderModel() const
{
    return displayName.size() >= 6 && (displayName.compare(0, 6, "CG2420") == 0 || displayName.compare(0, 6, "CG2730") == 0);
}

// Opens the device and the monitor once and keeps the handle. When a handle is already held it
// returns true at once and does not look at withColourMode; code that depends on the colour mode
// has to select it itself, as setSelfCalibrationTarget does.
bool eizoWidget::openEizoMonitor(bool withColourMode)
{
    if (monitorHandle != 0) return true;
    if (!eizoDeviceCreated) {
        if (!EM_CreateEizoDevice()) return false;
        eizoDeviceCreated = true;
    }
    monitorHandle = EM_EnumMonitors(displayIndex);
    // If the chosen index yields no monitor, the enumeration is tried once more with 0.
    if (monitorHandle == 0) monitorHandle = EM_EnumMonitors(0);
    if (monitorHandle == 0) return false;
    return !withColourMode || selectCalibrationColorMode();
}

// Puts the monitor in a colour mode that has an RGB table: first one that suits the current input,
// then the fallback list. A true return means the mode is set and its table support confirmed.
bool eizoWidget::selectCalibrationColorMode()
{
    if (monitorHandle == 0) return false;
    int type = 0;
    // Only the success of the query counts; the type itself is not used. A monitor that does not
    // support the query goes on.
    if (EM_SupportsMonitorType(monitorHandle) && EM_GetMonitorType(monitorHandle, &type) != 0) return false;
    // Stays 0 when the monitor cannot report its input, and then only modes 7 and 1009 can match
    // in the search below.
    int input = 0;
    if (EM_SupportsInputSource(monitorHandle)) {
        if (EM_GetInputSource(monitorHandle, &input) != 0) {
            logToFile("eizo.log", "Self: Error, getting EIZO input source\n");
            return false;
        }
        const char* on = input == 20 ? "EIZO on DVI1\n"
                         : input == 21 ? "EIZO on DVI2\n"
                         : input == 40 ? "EIZO on HDMI\n"
                         : input == 41 ? "EIZO on HDMI2\n"
                                       : nullptr;
        if (on) {
            logToFile("eizo.log", "Self: %s", on);
            selfLog.print("%s", on);
        }
    }
    if (!EM_SupportsColorMode(monitorHandle)) return false;

    int mode = 7;
    // The monitor's own order decides, because the first match ends the search. An index that
    // fails is skipped, not taken as the end of the list. On input 40, for example, mode 28 is
    // passed over and mode 30 is taken.
    for (int index = 0; index < 50; ++index) {
        if (EM_EnumAvailableColorMode(monitorHandle, index, &mode) != 0) continue;
        const char* text = nullptr;
        if (mode == 7)
            text = "EIZO setting to CAL mode\n";
        else if (mode == 1009)
            text = "EIZO setting to EM_CM_MODE9 mode\n";
        else if (input == 20 && mode == 28)
            text = "EIZO on DVI1, setting to CGCAL1 mode\n";
        else if (input == 21 && mode == 29)
            text = "EIZO on DVI2, setting to CGCAL2 mode\n";
        else if (input == 30 && mode == 29)
            text = "EIZO on DisplayPort, setting to CGCAL2 mode\n";
        else if (input == 30 && mode == 28)
            text = "EIZO on DisplayPort, setting to CGCAL1 mode\n";
        else if (input == 30 && mode == 30)
            text = "EIZO on DisplayPort, setting to CGCAL3 mode\n";
        else if (input == 31 && mode == 30)
            text = "EIZO on DisplayPort2, setting to CGCAL3 mode\n";
        else if (input == 40 && mode == 30)
            text = "EIZO on HDMI, setting to CGCAL3 mode\n";
        else if (input == 41 && mode == 30)
            text = "EIZO on HDMI2, setting to CGCAL3 mode\n";
        if (text) {
            selfLog.print("%s", text);
            break;
        }
    }
    // Table support is asked for the current mode, so the mode must be set before the question
    // makes sense.
    if (EM_SetColorMode(monitorHandle, mode) == 0) {
        if (EM_SupportsRGBLUTForCurrentColorMode(monitorHandle)) return true;
        selfLog.print("Refuse this mode:%d because RGB lut is not supported\n", mode);
    }
    for (const int fallback : kFallbackModes) {
        selfLog.print("Trying calibration mode %d\n", fallback);
        if (EM_SetColorMode(monitorHandle, fallback) != 0) continue;
        if (EM_SupportsRGBLUTForCurrentColorMode(monitorHandle)) {
            selfLog.print("success in setting mode\n");
            return true;
        }
        selfLog.print("Refuse this mode:%d because RGB lut is not supported\n", fallback);
    }
    selfLog.print("Error setting Color Mode giving up\n");
    return false;
}

// Prefers the built-in sensor and turns to the swing sensor only without one. Besides the handle
// it settles usesSelfCalibrationV2, so it must run before setSelfCalibrationTarget.
bool eizoWidget::connectSensor()
{
    if (sensorHandle != 0) return true;
    if (monitorHandle == 0) return false;
    if (EM_HasBuiltInCalibrationSensor(monitorHandle, &sensorHandle)) {
        EM_InitializeBuiltInCalibrationSensor(sensorHandle);
        const EizoResult r = EM_UpdateBlackCancellationParameter(sensorHandle);
        builtInSensorReady = true;
        usesSelfCalibrationV2 = !isOlderModel();
        return r == 0;
    }
    if (EM_HasSwingSensor(monitorHandle, &sensorHandle)) {
        const EizoResult r = EM_InitializeSwingSensor(sensorHandle);
        swingSensorReady = true;
        // The swing sensor takes the first-version target record whatever the model.
        usesSelfCalibrationV2 = false;
        return r == 0;
    }
    return false;
}

// Needs both handles. It reads the monitor's present target, overwrites chosen fields and sends
// the record back, so bytes not named here keep what the monitor reported.
bool eizoWidget::setSelfCalibrationTarget()
{
    if (monitorHandle == 0 || sensorHandle == 0 || !selectCalibrationColorMode()) return false;
    const std::int32_t modeValue = isOlderModel() ? 8 : 29;
    const WhiteXY white = whiteOf(illuminant);
    EizoResult result = 0;
    if (usesSelfCalibrationV2) {
        EizoTargetRecordV2 record{};
        const int lutSize = EM_GetSelfCalibrationLUTSize(monitorHandle);
        int value = 0;
        // The same lutSize and the returned value go back with the set call below.
        EM_GetSelfCalibrationTargetV2(monitorHandle, &record, lutSize, &value);
        EM_EnableSelfCalibrationForCurrentColorMode(monitorHandle);
        put<std::int32_t>(record, 0, 0);
        put<std::uint16_t>(record, 4, std::uint16_t(luminanceTarget));
        put<std::int32_t>(record, 8, 1);
        // V2 names the white by code, where the older record takes its x and y.
        put<std::int32_t>(record, 32, white.code);
        put<std::uint64_t>(record, 40, 0);
        put<std::int32_t>(record, 48, 1);
        put<std::int32_t>(record, 52, 0);
        put<std::int32_t>(record, 112, 1);
        put<std::int32_t>(record, 128, modeValue);
        put<std::int32_t>(record, 144, 1);
        result = EM_SetSelfCalibrationTargetV2(monitorHandle, record, lutSize, value);
    } else {
        EizoTargetRecord record{};
        EM_EnableSelfCalibrationForCurrentColorMode(monitorHandle);
        int value = 0;
        EM_GetSelfCalibrationTarget(monitorHandle, &record, &value);
        put<std::uint16_t>(record, 0, std::uint16_t(luminanceTarget));
        put<double>(record, 8, white.x);
        put<double>(record, 16, white.y);
        put<std::int32_t>(record, 72, modeValue);
        result = EM_SetSelfCalibrationTarget(monitorHandle, record, 1);
    }
    if (result == 0) return true;
    // Left for the main thread: this may run on the close path's worker.
    myMutexLock hold(callMutex);
    pendingMessage = translateString("This model does not support Self Calibration");
    return false;
}

// Opens the monitor without asking for a colour mode, as a schedule does not need one. With
// self-calibration disabled the record is still sent, marked off, which is how switching the
// toggle off reaches the monitor.
bool eizoWidget::writeSelfCalibrationSchedule()
{
    if (!openEizoMonitor(false)) return false;
    const EizoScheduleRecordV2 record = scheduleRecordV2(scheduleFromTexts(scheduleDay, scheduleTime));
    const int type = scheduleDay == "Daily" ? kEizoScheduleDaily : kEizoScheduleWeekly;
    return EM_SetSelfCalibrationScheduleV2(monitorHandle, selfCalibrationEnabled ? kEizoScheduleOn : kEizoScheduleOff,
                                           type, record) == 0;
}

// Each step needs the one before it, and the first failure skips the rest. The finished flag is
// set in either case, since the waiting close watches it. It may run on the worker or on the main
// thread, so it shows no message itself.
void eizoWidget::runSelfCalibration()
{
    if (openEizoMonitor(true) && connectSensor() && setSelfCalibrationTarget() && monitorHandle && sensorHandle)
        EM_ExecuteSelfCalibration(monitorHandle);
    setSelfCalibrationFinished(true);
}

// The three flags are written only in the cases that concern them, so the caller must initialise
// them, lastRunOk to true. A false return leaves all outputs untouched.
bool eizoWidget::readSelfCalibrationStatus(std::string& status, std::string& schedule, bool& lastRunOk,
                                           bool& timeUnknown, bool& running)
{
    if (!openEizoMonitor(true)) return false;
    const bool older = isOlderModel();
    // No sensor is connected for a mere reading, so the model alone decides the version here.
    usesSelfCalibrationV2 = !older;
    int value = 0, type = 0;
    if (older) {
        EizoScheduleRecord record{};
        schedule = EM_GetSelfCalibrationSchedule(monitorHandle, &value, &type, &record) != 0
                       ? translateString("Failed to read from display")
                       : formatSelfCalibrationSchedule(record, type);
    } else {
        EizoScheduleRecordV2 record{};
        schedule = EM_GetSelfCalibrationScheduleV2(monitorHandle, &value, &type, &record) != 0
                       ? translateString("Failed to read from display")
                       : formatSelfCalibrationScheduleV2(record, type);
    }
    EizoResultRecord result{};
    EizoDateRecord date{};
    const EizoResult r = older ? EM_GetSelfCalibrationResultEx(monitorHandle, &result, &date, &value)
                               : EM_GetSelfCalibrationResultV2(monitorHandle, &result, &date, &value);
    if (r == kEizoNoValidSelfCalibration) {
        const int code = get<std::uint16_t>(result, 4);
        // On newer models a code from 81 to 399 means the time is unknown: 100 gives that text,
        // 400 the failure text. lastRunOk becomes false either way.
        if (!older && code >= 81 && code <= 399) {
            status = translateString("Time of last self calibration unknown");
            timeUnknown = true;
        } else {
            status = translateString("Failed last self calibration");
        }
        lastRunOk = false;
    } else if (r == kEizoSelfCalibrationRunning) {
        status = translateString("Self calibration running now...");
        running = true;
    } else {
        status = formatSelfCalibrationDate(date);
    }
    return true;
}

// The worker writes this flag while the main thread polls it, hence the lock, which also covers
// pendingMessage.
void eizoWidget::setSelfCalibrationFinished(bool value)
{
    myMutexLock hold(callMutex);
    selfCalibrationFinished = value;
}

bool eizoWidget::isSelfCalibrationFinished()
{
    myMutexLock hold(callMutex);
    return selfCalibrationFinished;
}

void eizoWidget::showPendingMessage()
{
    std::string text;
    {
        myMutexLock hold(callMutex);
        // Swapping empties the stored text, so a message appears once. The box opens after the
        // lock is released, so an open box does not hold up a worker that wants to leave a
        // message.
        text.swap(pendingMessage);
    }
    if (!text.empty()) showMessageBox("Eizo", text);
}

} // namespace orvane
