/*
 * Plays the monitor library with simulated monitors and sensors, and lets what is written to them
 * change the light of the simulated displays. A typical call takes myMutex, turns its handle into
 * a monitor or sensor, works out the normal result, passes it through answer(), where a scripted
 * result may replace it, and stores the new state on success. The state the display needs sits in
 * a Panel, shared with the EizoStage in that display and guarded by a lock of its own. Where both
 * locks are held, myMutex is taken first. Handles resolve only after createDevice() has succeeded.
 */
#include "devices/sim/SimEizo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "devices/instruments/RunSwitches.h"
#include "devices/sim/SimulatedDisplay.h"

namespace orvane {

namespace {

// For calls that report 0 as success. createDevice() and the supports and has calls work the other
// way round: there 1 means yes and 0 means no.
constexpr EizoResult kFailed = 1;
constexpr EizoHandle kFirstMonitorHandle = 0x100;
// Monitor i has the handle 0x100 + i, and its sensors get a block of 16 numbers from here on:
// sensor 2 of monitor 1 is 0x10000 + 1 * 16 + 2 = 0x10012. hasSensor() builds these handles and
// sensorOf() takes them apart, so the two must change together.
constexpr EizoHandle kFirstSensorHandle = 0x10000;
constexpr int kSensorsPerMonitor = 16;
// The number of 16-bit values set3DLut() copies: three per grid node.
constexpr std::size_t k3DLutValues = std::size_t(kEizo3DLutSize) * kEizo3DLutSize * kEizo3DLutSize * 3;

// The middle part of a call name: sensorStatus() and setSensorStatus() put it between "EM_Get" or
// "EM_Set" and "SensorStatus", so the text shows up in the log and selects the scripted result.
const char* kindName(EizoSensorKind kind)
{
    switch (kind) {
    case EizoSensorKind::swing: return "Swing";
    case EizoSensorKind::builtInCalibration: return "BuiltInCalibration";
    case EizoSensorKind::integratedFront: return "IntegratedFront";
    }
    return "";
}

// A table entry between two entries, on the table's own scale.
float lookUp(const std::array<std::uint16_t, kEizoLutEntries>& table, float drive)
{
    const float at = std::clamp(drive, 0.0f, 1.0f) * 255.0f;
    // The cap at 254 keeps i + 1 inside the table. A drive of 1 gives at = 255, i = 254 and f = 1,
    // which is exactly the last entry; a drive of 0.5 gives 127.5, halfway between entries 127 and
    // 128.
    const int i = std::min(254, int(at));
    const float f = at - float(i);
    return float(table[std::size_t(i)]) * (1 - f) + float(table[std::size_t(i + 1)]) * f;
}

} // namespace

// What the stage in the display reads and the library calls write.
struct SimEizo::Panel {
    // Guards the fields that change while the simulation runs. The settings are filled in by the
    // constructor and only read afterwards, so the library calls read them without this lock.
    mutable std::mutex lock;
    SimEizoMonitorSettings settings;
    int mode = 0;
    int brightness = 0;
    int gains[3] = {};
    std::array<std::uint16_t, kEizoLutEntries> single{};
    std::array<std::array<std::uint16_t, kEizoLutEntries>, 3> rgb{};
    // Empty until the first successful set3DLut(). It is kept for state() to hand out; the stage
    // does not apply it to the drive.
    std::vector<std::uint16_t> lut3d;
    // The flags of the successful save() calls, in call order.
    std::vector<int> saves;
    EizoTargetRecord target{};
    EizoTargetRecordV2 targetV2{};
    int scheduleMode = kEizoScheduleOff;
    int scheduleType = 0;
    EizoScheduleRecordV2 schedule{};
    // What selfCalibrationResult() returns; the constructor replaces this value with the one from
    // the settings.
    EizoResult result = kEizoNoValidSelfCalibration;
    int resultCode = 0;
    EizoDateRecord lastRun{};
    int runs = 0;

    // The caller must hold lock, because mode is read here. The pointer leads into settings.modes,
    // which does not change after construction, so it can be used after the lock is released. It
    // is null when the current mode is not in the list; calls that depend on a mode feature are
    // then refused and the stage skips its tables.
    const SimEizoColourMode* currentMode() const
    {
        for (const SimEizoColourMode& m : settings.modes)
            if (m.mode == mode) return &m;
        return nullptr;
    }
};

namespace {

// The monitor's electronics between the card's table and the panel: the
// current mode's RGB (or single) LUT on the drive levels, then the gains and
// the backlight, which scale the light: the drive is scaled by their 1/gamma
// power, so the display's own tone response turns them into light factors.
class EizoStage final : public DisplayHardwareStage {
public:
    EizoStage(std::shared_ptr<const SimEizo::Panel> panel, float gamma) : myPanel(std::move(panel)), myGamma(gamma) {}

    // Changes the three drive levels in place, first by the table and then by gain and backlight.
    // Taking the panel's lock for the whole loop means the three channels see the same mode,
    // tables and brightness, even if a library call writes meanwhile.
    void apply(float drive[3]) const override
    {
        const SimEizo::Panel& p = *myPanel;
        std::lock_guard hold(p.lock);
        const SimEizoColourMode* mode = p.currentMode();
        const SimEizoMonitorSettings& s = p.settings;
        // Brightness 50 of a maximum of 100 gives 0.5. A monitor without brightness control counts
        // as fully bright, and so does one whose maximum is 0, which would otherwise divide by
        // zero.
        const float brightness =
            s.brightnessControl && s.brightnessMax > 0 ? float(p.brightness) / float(s.brightnessMax) : 1.0f;
        for (int c = 0; c < 3; ++c) {
            // The RGB tables win when a mode offers both kinds. In a mode with neither, the drive
            // goes on to the gain step as it came. Dividing by the table's maximum brings the
            // entry back to the scale of 0 to 1.
            if (mode && mode->rgbLuts && s.rgbLutMax > 0)
                drive[c] = lookUp(p.rgb[std::size_t(c)], drive[c]) / float(s.rgbLutMax);
            else if (mode && mode->singleLut && s.lutMax > 0)
                drive[c] = lookUp(p.single, drive[c]) / float(s.lutMax);
            const float gain = s.gainMax > 0 ? float(p.gains[c]) / float(s.gainMax) : 1.0f;
            // A negative base would turn the fractional power below into NaN, hence the floor at
            // 0.
            const float light = std::max(0.0f, gain * brightness);
            // With gamma 2.2 and a light factor of 0.5 the drive is multiplied by about 0.73; the
            // display raises that to 2.2 and arrives at half the light.
            drive[c] *= std::pow(light, 1.0f / myGamma);
        }
    }

private:
    // Shared ownership keeps the panel alive for as long as a display holds this stage, even after
    // the SimEizo is gone.
    std::shared_ptr<const SimEizo::Panel> myPanel;
    float myGamma;
};

} // namespace

// The panel is held by a shared pointer because stages refer to it as well. The sensors are
// touched by library calls and state() alone, so myMutex is enough for them and the panel's lock
// is not involved.
struct SimEizo::Monitor {
    std::shared_ptr<Panel> panel = std::make_shared<Panel>();
    std::vector<Sensor> sensors;
};

SimEizo::SimEizo(SimInstrumentSettings common, SimEizoSettings settings, bool available)
    : mySim("EM", std::move(common)), mySettings(std::move(settings)), myAvailable(available)
{
    for (const SimEizoMonitorSettings& s : mySettings.monitors) {
        auto m = std::make_unique<Monitor>();
        Panel& p = *m->panel;
        p.settings = s;
        // From here on the panel's own fields are the live state; the values of the same meaning
        // in settings remain the starting ones.
        p.mode = s.currentMode;
        p.brightness = s.brightness;
        p.result = s.selfCalibration.result;
        p.resultCode = s.selfCalibration.resultCode;
        p.lastRun = s.selfCalibration.lastRun;
        std::copy(s.gains, s.gains + 3, p.gains);
        // A monitor starts with linear tables.
        for (int i = 0; i < kEizoLutEntries; ++i) {
            // Entry 255 gets exactly the maximum and the others are rounded down: with a maximum
            // of 1023, entry 128 becomes 128 * 1023 / 255 = 513. A negative maximum counts as 0
            // and gives a table of zeros.
            p.single[std::size_t(i)] = std::uint16_t(i * std::max(0, s.lutMax) / 255);
            for (auto& channel : p.rgb) channel[std::size_t(i)] = std::uint16_t(i * std::max(0, s.rgbLutMax) / 255);
        }
        // The status is copied out of the settings because setSensorStatus() changes it later.
        for (const SimEizoSensorSettings& sensor : s.sensors) m->sensors.push_back({sensor, sensor.status});
        myMonitors.push_back(std::move(m));
    }
}

SimEizo::~SimEizo() = default;

void SimEizo::attachDisplay(int monitor, SimulatedDisplay& display)
{
    std::lock_guard hold(myMutex);
    // An index outside the monitor list is ignored without a report.
    if (monitor < 0 || monitor >= int(myMonitors.size())) return;
    // The stage receives the gamma as a plain number, so a later change of the display's gamma
    // does not reach it. Attaching the same monitor again adds one more stage, which would apply
    // tables, gains and brightness a further time.
    display.addStage(std::make_shared<EizoStage>(myMonitors[std::size_t(monitor)]->panel, display.settings().gamma));
}

// Takes no lock itself, since attachDisplay() locks myMutex for each monitor. A monitor whose
// display number has no set-up display is skipped.
void SimEizo::attachSetUpDisplays()
{
    for (int i = 0; i < int(mySettings.monitors.size()); ++i)
        if (SimulatedDisplay* display = setUpSimulatedDisplay(mySettings.monitors[std::size_t(i)].display))
            attachDisplay(i, *display);
}

// Copies everything out, so the caller can look at the result without a lock while other calls go
// on. An unknown index gives a default state.
SimEizoMonitorState SimEizo::state(int monitor) const
{
    std::lock_guard hold(myMutex);
    SimEizoMonitorState out;
    if (monitor < 0 || monitor >= int(myMonitors.size())) return out;
    const Monitor& m = *myMonitors[std::size_t(monitor)];
    {
        // One lock for the whole copy keeps the fields consistent with each other, for instance
        // the linear tables and the run count after a self-calibration. The sensors below need
        // myMutex alone.
        std::lock_guard panel(m.panel->lock);
        const Panel& p = *m.panel;
        out.mode = p.mode;
        out.brightness = p.brightness;
        std::copy(p.gains, p.gains + 3, out.gains);
        out.singleLut = p.single;
        out.rgbLuts = p.rgb;
        out.lut3d = p.lut3d;
        out.saves = p.saves;
        out.target = p.target;
        out.targetV2 = p.targetV2;
        out.scheduleMode = p.scheduleMode;
        out.scheduleType = p.scheduleType;
        out.schedule = p.schedule;
        out.selfCalibrationResult = p.result;
        out.lastRun = p.lastRun;
        out.selfCalibrationRuns = p.runs;
    }
    for (const Sensor& s : m.sensors) out.sensorStatus.push_back(s.status);
    return out;
}

// Logs the full entry but looks up the script by the part before the parenthesis:
// "EM_SupportsSerial()" is found under "EM_SupportsSerial". Call it once on a path through a
// library call, because each use adds one log entry. Setters store their value after it, so that a
// scripted failure leaves the state as it was.
EizoResult SimEizo::answer(const std::string& entry, EizoResult normal)
{
    mySim.log(entry);
    const std::string name = entry.substr(0, entry.find('('));
    return EizoResult(mySim.result(name, int(normal)));
}

// The caller holds myMutex. Handle 0x101 becomes index 1. A number below the first handle or past
// the last monitor gives null, and so does any handle before createDevice() has succeeded.
SimEizo::Monitor* SimEizo::monitorOf(EizoHandle d)
{
    if (!myCreated) return nullptr;
    const EizoHandle i = d - kFirstMonitorHandle;
    if (i < 0 || i >= EizoHandle(myMonitors.size())) return nullptr;
    return myMonitors[std::size_t(i)].get();
}

// The caller holds myMutex. Null stands for an unknown handle as well as for a sensor of another
// kind, so callers need a single test. The owner is written only when a sensor is found.
SimEizo::Sensor* SimEizo::sensorOf(EizoHandle s, EizoSensorKind kind, Monitor** owner)
{
    if (!myCreated || s < kFirstSensorHandle) return nullptr;
    const EizoHandle at = s - kFirstSensorHandle;
    // The reverse of hasSensor(): 0x10012 leaves 18, which is monitor 18 / 16 = 1 and sensor 18 %
    // 16 = 2.
    const EizoHandle monitor = at / kSensorsPerMonitor, sensor = at % kSensorsPerMonitor;
    if (monitor >= EizoHandle(myMonitors.size())) return nullptr;
    Monitor& m = *myMonitors[std::size_t(monitor)];
    if (sensor >= EizoHandle(m.sensors.size())) return nullptr;
    Sensor& found = m.sensors[std::size_t(sensor)];
    // A call of one sensor's family on another sensor is refused, as the library would.
    if (found.settings.kind != kind) return nullptr;
    if (owner) *owner = &m;
    return &found;
}

// Locks the panel by itself, so it must be called before the caller takes that lock; the mutex
// cannot be taken twice by one thread.
const SimEizoColourMode* SimEizo::currentMode(const Monitor& m) const
{
    std::lock_guard hold(m.panel->lock);
    return m.panel->currentMode();
}

int SimEizo::createDevice()
{
    std::lock_guard hold(myMutex);
    const EizoResult r = answer("EM_CreateEizoDevice()", myAvailable ? 1 : 0);
    // Here nonzero is success. With a scripted 0 the library counts as not created, and
    // monitorOf() and sensorOf() give null until a later call succeeds.
    myCreated = r != 0;
    return int(r);
}

EizoHandle SimEizo::enumMonitors(int displayIndex)
{
    std::lock_guard hold(myMutex);
    // Logged without going through answer(), so a scripted result cannot stand in for the handle.
    mySim.log(callText("EM_EnumMonitors", displayIndex));
    if (!myCreated) return 0;
    // The first match wins: of two monitors set to the same display, the second is not found this
    // way. 0 means no monitor, which is no valid handle because they start at 0x100.
    for (std::size_t i = 0; i < myMonitors.size(); ++i)
        if (myMonitors[i]->panel->settings.display == displayIndex) return kFirstMonitorHandle + EizoHandle(i);
    return 0;
}

double SimEizo::sdkVersion()
{
    mySim.log("EM_GetSDKVersion()");
    return mySettings.sdkVersion;
}

int SimEizo::supportsSerial(EizoHandle d)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    // An unknown handle answers 0, the same as a monitor that does not report its serial.
    return int(answer("EM_SupportsSerial()", m && m->panel->settings.reportsSerial ? 1 : 0));
}

namespace {
EizoResult textSize(const std::string& text, int* size)
{
    if (!size) return kFailed;
    *size = int(text.size()) + 1;
    return 0;
}
EizoResult copyOut(const std::string& text, char* buffer, int size)
{
    // The size must include the terminating zero, as textSize() counts it: "ABC" needs 4. The test
    // comes before the copy, so a buffer that is too short stays untouched.
    if (!buffer || size < int(text.size()) + 1) return kFailed;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}
} // namespace

EizoResult SimEizo::serialSize(EizoHandle d, int* size)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    return answer("EM_GetSerialSize()", m ? textSize(m->panel->settings.serial, size) : kFailed);
}

EizoResult SimEizo::serial(EizoHandle d, char* buffer, int size)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    // copyOut() is evaluated as an argument and therefore runs before answer(). The buffer is
    // filled even when a scripted result then reports a failure.
    return answer(callText("EM_GetSerial", size), m ? copyOut(m->panel->settings.serial, buffer, size) : kFailed);
}

EizoResult SimEizo::productSize(EizoHandle d, int* size)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    return answer("EM_GetProductSize()", m ? textSize(m->panel->settings.product, size) : kFailed);
}

EizoResult SimEizo::product(EizoHandle d, char* buffer, int size)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    return answer(callText("EM_GetProduct", size), m ? copyOut(m->panel->settings.product, buffer, size) : kFailed);
}

int SimEizo::supportsMonitorType(EizoHandle d)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    return int(answer("EM_SupportsMonitorType()", m && m->panel->settings.reportsType ? 1 : 0));
}

EizoResult SimEizo::monitorType(EizoHandle d, int* type)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    // A monitor that does not report its type refuses here as well, in line with the 0 that
    // supportsMonitorType() gives for it.
    if (!m || !type || !m->panel->settings.reportsType) return answer("EM_GetMonitorType()", kFailed);
    *type = m->panel->settings.monitorType;
    return answer("EM_GetMonitorType()", 0);
}

int SimEizo::supportsInputSource(EizoHandle d)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    // A negative input source in the settings stands for a monitor that does not report one;
    // inputSource() tests the same condition.
    return int(answer("EM_SupportsInputSource()", m && m->panel->settings.inputSource >= 0 ? 1 : 0));
}

EizoResult SimEizo::inputSource(EizoHandle d, int* code)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    if (!m || !code || m->panel->settings.inputSource < 0) return answer("EM_GetInputSource()", kFailed);
    *code = m->panel->settings.inputSource;
    return answer("EM_GetInputSource()", 0);
}

int SimEizo::supportsColorMode(EizoHandle d)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    return int(answer("EM_SupportsColorMode()", m && m->panel->settings.colourModes ? 1 : 0));
}

EizoResult SimEizo::availableColorMode(EizoHandle d, int index, int* mode)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    const std::string entry = callText("EM_EnumAvailableColorMode", index);
    if (!m || !mode || index < 0 || index >= kEizoColourModeSlots) return answer(entry, kFailed);
    const std::vector<SimEizoColourMode>& modes = m->panel->settings.modes;
    // A slot within the fixed range but past the listed modes fails too: with three modes listed,
    // index 3 is refused.
    if (index >= int(modes.size())) return answer(entry, kFailed);
    *mode = modes[std::size_t(index)].mode;
    return answer(entry, 0);
}

EizoResult SimEizo::setColorMode(EizoHandle d, int mode)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const std::string entry = callText("EM_SetColorMode", mode);
    if (!m) return answer(entry, kFailed);
    const std::vector<SimEizoColourMode>& modes = m->panel->settings.modes;
    const bool offered = std::any_of(modes.begin(), modes.end(), [&](const SimEizoColourMode& x) { return x.mode == mode; });
    const EizoResult r = answer(entry, offered ? 0 : kFailed);
    // The second test of offered matters when a script turns the refusal into 0: the call then
    // reports success, but the panel keeps its mode instead of getting one that is not in the
    // list.
    if (r == 0 && offered) {
        std::lock_guard panel(m->panel->lock);
        m->panel->mode = mode;
    }
    return r;
}

// Works from the mode that is set at the moment, so the answers can change after setColorMode().
// If the current mode is not in the list, the answer for every feature is no.
int SimEizo::supportsForCurrentColorMode(EizoHandle d, EizoModeFeature feature)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    const SimEizoColourMode* mode = m ? currentMode(*m) : nullptr;
    bool yes = false;
    const char* name = "";
    switch (feature) {
    case EizoModeFeature::lut: yes = mode && mode->singleLut; name = "EM_SupportsLUTForCurrentColorMode()"; break;
    case EizoModeFeature::rgbLut: yes = mode && mode->rgbLuts; name = "EM_SupportsRGBLUTForCurrentColorMode()"; break;
    case EizoModeFeature::gain: yes = mode && mode->gains; name = "EM_SupportsGainForCurrentColorMode()"; break;
    case EizoModeFeature::lut3d: yes = mode && mode->lut3d; name = "EM_Supports3DLUTForCurrentColorMode()"; break;
    case EizoModeFeature::colorMatrix:
        yes = mode && mode->colorMatrix;
        name = "EM_SupportsColorMatrixForCurrentColorMode()";
        break;
    }
    // The name chosen in the switch is both the log entry and the key for scripted results, so a
    // test can script one feature apart from the others.
    return int(answer(name, yes ? 1 : 0));
}

int SimEizo::supportsBrightness(EizoHandle d)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    return int(answer("EM_SupportsBrightness()", m && m->panel->settings.brightnessControl ? 1 : 0));
}

EizoResult SimEizo::brightnessRange(EizoHandle d, int* minimum, int* maximum)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    if (!m || !minimum || !maximum || !m->panel->settings.brightnessControl)
        return answer("EM_GetBrightnessRange()", kFailed);
    *minimum = m->panel->settings.brightnessMin;
    *maximum = m->panel->settings.brightnessMax;
    return answer("EM_GetBrightnessRange()", 0);
}

EizoResult SimEizo::brightness(EizoHandle d, int* value)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    if (!m || !value || !m->panel->settings.brightnessControl) return answer("EM_GetBrightness()", kFailed);
    // Taken after myMutex, in the same order as in the other calls; the opposite order in one
    // place could let two threads block each other.
    std::lock_guard panel(m->panel->lock);
    *value = m->panel->brightness;
    return answer("EM_GetBrightness()", 0);
}

EizoResult SimEizo::setBrightness(EizoHandle d, int value)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const std::string entry = callText("EM_SetBrightness", value);
    if (!m || !m->panel->settings.brightnessControl) return answer(entry, kFailed);
    const SimEizoMonitorSettings& s = m->panel->settings;
    // Both limits are valid values. answer() sees the outcome of the range test as the normal
    // result, and the brightness is stored only if the final result is 0.
    const EizoResult r = answer(entry, value >= s.brightnessMin && value <= s.brightnessMax ? 0 : kFailed);
    if (r == 0) {
        std::lock_guard panel(m->panel->lock);
        m->panel->brightness = value;
    }
    return r;
}

EizoResult SimEizo::gainRange(EizoHandle d, int* minimum, int* maximum)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    const SimEizoColourMode* mode = m ? currentMode(*m) : nullptr;
    // Gains belong to the colour mode: the same monitor can give its range in one mode and refuse
    // in the next. A null mode covers an unknown handle too.
    if (!mode || !mode->gains || !minimum || !maximum) return answer("EM_GetGainRange()", kFailed);
    *minimum = m->panel->settings.gainMin;
    *maximum = m->panel->settings.gainMax;
    return answer("EM_GetGainRange()", 0);
}

EizoResult SimEizo::gain(EizoHandle d, int channel, int* value)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const std::string entry = callText("EM_GetGain", channel);
    const SimEizoColourMode* mode = m ? currentMode(*m) : nullptr;
    if (!mode || !mode->gains || !value || channel < 0 || channel > 2) return answer(entry, kFailed);
    // currentMode() has locked and released this same mutex above, so it can be taken here.
    std::lock_guard panel(m->panel->lock);
    *value = m->panel->gains[channel];
    return answer(entry, 0);
}

EizoResult SimEizo::setGain(EizoHandle d, int channel, int value)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const std::string entry = callText("EM_SetGain", channel, value);
    const SimEizoColourMode* mode = m ? currentMode(*m) : nullptr;
    if (!mode || !mode->gains || channel < 0 || channel > 2) return answer(entry, kFailed);
    const SimEizoMonitorSettings& s = m->panel->settings;
    // Tested against the range that gainRange() reports, both ends included. The EizoStage then
    // uses the value as a fraction of gainMax, so 50 of 100 halves the channel's light.
    const EizoResult r = answer(entry, value >= s.gainMin && value <= s.gainMax ? 0 : kFailed);
    if (r == 0) {
        std::lock_guard panel(m->panel->lock);
        m->panel->gains[channel] = value;
    }
    return r;
}

// Depends on the monitor but not on its current mode, so the range of a table can be read while
// the mode does not use it.
EizoResult SimEizo::lutDataRange(EizoHandle d, bool rgb, int* minimum, int* maximum)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    const char* name = rgb ? "EM_GetRGBLUTDataRange()" : "EM_GetLUTDataRange()";
    if (!m || !minimum || !maximum) return answer(name, kFailed);
    const SimEizoMonitorSettings& s = m->panel->settings;
    *minimum = rgb ? s.rgbLutMin : s.lutMin;
    *maximum = rgb ? s.rgbLutMax : s.lutMax;
    return answer(name, 0);
}

EizoResult SimEizo::lut(EizoHandle d, bool rgb, int channel, std::uint16_t* values)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const std::string entry = rgb ? callText("EM_GetRGBLUT", channel) : std::string("EM_GetLUT()");
    // The channel is checked only for the RGB tables, since the single table has none and ignores
    // the argument. Unlike setLut(), reading does not ask whether the current mode uses the table.
    if (!m || !values || (rgb && (channel < 0 || channel > 2))) return answer(entry, kFailed);
    std::lock_guard panel(m->panel->lock);
    const auto& table = rgb ? m->panel->rgb[std::size_t(channel)] : m->panel->single;
    // The caller's array must have room for kEizoLutEntries values.
    std::copy(table.begin(), table.end(), values);
    return answer(entry, 0);
}

EizoResult SimEizo::setLut(EizoHandle d, bool rgb, int channel, const std::uint16_t* values)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const std::string entry = rgb ? callText("EM_SetRGBLUT", channel) : std::string("EM_SetLUT()");
    const SimEizoColourMode* mode = m ? currentMode(*m) : nullptr;
    // A table the current mode does not use is refused.
    const bool offered = mode && (rgb ? mode->rgbLuts : mode->singleLut);
    if (!offered || !values || (rgb && (channel < 0 || channel > 2))) return answer(entry, kFailed);
    const EizoResult r = answer(entry, 0);
    if (r == 0) {
        std::lock_guard panel(m->panel->lock);
        // The reference matters: the copy below has to land in the panel's own table, where the
        // stage reads it for the next drive.
        auto& table = rgb ? m->panel->rgb[std::size_t(channel)] : m->panel->single;
        std::copy(values, values + kEizoLutEntries, table.begin());
    }
    return r;
}

EizoResult SimEizo::gridPoints(EizoHandle d, std::uint8_t* values)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    const SimEizoColourMode* mode = m ? currentMode(*m) : nullptr;
    if (!mode || !mode->lut3d || !values) return answer("EM_Get3DLUTGridPoints()", kFailed);
    const std::vector<int>& grid = m->panel->settings.gridPoints;
    // At most kEizo3DLutSize points are given out, so the caller's array needs one byte more than
    // that for the end mark.
    const std::size_t n = std::min<std::size_t>(grid.size(), kEizo3DLutSize);
    // The points are clamped to 0 to 254 to fit a byte; a grid value of 300 is given out as 254.
    for (std::size_t i = 0; i < n; ++i) values[i] = std::uint8_t(std::clamp(grid[i], 0, 254));
    // Closes the list right behind the last point: with three points it goes into values[3], with
    // none into values[0].
    values[n] = kEizoGridEnd;
    return answer("EM_Get3DLUTGridPoints()", 0);
}

EizoResult SimEizo::set3DLut(EizoHandle d, const std::uint16_t* entries)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const SimEizoColourMode* mode = m ? currentMode(*m) : nullptr;
    if (!mode || !mode->lut3d || !entries) return answer("EM_Set3DLUT()", kFailed);
    const EizoResult r = answer("EM_Set3DLUT()", 0);
    if (r == 0) {
        std::lock_guard panel(m->panel->lock);
        // Reads k3DLutValues values from the caller's pointer, whose length cannot be checked
        // here. The copy replaces the former table as a whole.
        m->panel->lut3d.assign(entries, entries + k3DLutValues);
    }
    return r;
}

EizoResult SimEizo::save(EizoHandle d, int flag)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const std::string entry = callText("EM_Save", flag);
    if (!m) return answer(entry, kFailed);
    const EizoResult r = answer(entry, 0);
    if (r == 0) {
        std::lock_guard panel(m->panel->lock);
        // Only the flag is recorded; tables, gains and brightness took effect when they were set
        // and do not wait for a save.
        m->panel->saves.push_back(flag);
    }
    return r;
}

int SimEizo::hasSensor(EizoHandle d, EizoSensorKind kind, EizoHandle* s)
{
    std::lock_guard hold(myMutex);
    // The three kinds have call names of their own in the library, so the name is built from the
    // kind before the handle is looked at.
    const std::string entry = std::string("EM_Has") + (kind == EizoSensorKind::swing ? "SwingSensor()"
                                                       : kind == EizoSensorKind::builtInCalibration
                                                           ? "BuiltInCalibrationSensor()"
                                                           : "IntegratedFrontSensor()");
    Monitor* m = monitorOf(d);
    if (!m) return int(answer(entry, 0));
    const EizoHandle monitor = d - kFirstMonitorHandle;
    // Stops at 16 sensors: the handle of a seventeenth would fall into the number block of the
    // next monitor. The first sensor of the wanted kind is taken.
    for (std::size_t i = 0; i < m->sensors.size() && int(i) < kSensorsPerMonitor; ++i)
        if (m->sensors[i].settings.kind == kind) {
            const int yes = int(answer(entry, 1));
            // The handle is written only when the final answer is yes, so a scripted 0 hides the
            // sensor and leaves the caller's variable alone.
            if (yes && s) *s = kFirstSensorHandle + monitor * kSensorsPerMonitor + EizoHandle(i);
            return yes;
        }
    return int(answer(entry, 0));
}

EizoResult SimEizo::initializeBuiltInCalibrationSensor(EizoHandle s)
{
    std::lock_guard hold(myMutex);
    Sensor* sensor = sensorOf(s, EizoSensorKind::builtInCalibration);
    EizoResult normal = sensor ? 0 : kFailed;
    // The settings may queue results, used up one per call: with 1 and 0 queued, the first call
    // fails and the second succeeds, and later calls succeed as well. The entry is consumed even
    // when a script then replaces the result.
    if (sensor && !sensor->settings.initializeResults.empty()) {
        normal = sensor->settings.initializeResults.front();
        sensor->settings.initializeResults.pop_front();
    }
    return answer("EM_InitializeBuiltInCalibrationSensor()", normal);
}

EizoResult SimEizo::updateBlackCancellationParameter(EizoHandle s)
{
    std::lock_guard hold(myMutex);
    return answer("EM_UpdateBlackCancellationParameter()",
                  sensorOf(s, EizoSensorKind::builtInCalibration) ? 0 : kFailed);
}

EizoResult SimEizo::initializeSwingSensor(EizoHandle s)
{
    std::lock_guard hold(myMutex);
    Sensor* sensor = sensorOf(s, EizoSensorKind::swing);
    EizoResult normal = sensor ? 0 : kFailed;
    // The queue belongs to the one sensor, so initializing another sensor does not use it up.
    if (sensor && !sensor->settings.initializeResults.empty()) {
        normal = sensor->settings.initializeResults.front();
        sensor->settings.initializeResults.pop_front();
    }
    return answer("EM_InitializeSwingSensor()", normal);
}

EizoResult SimEizo::sensorStatus(EizoHandle s, EizoSensorKind kind, int* status)
{
    std::lock_guard hold(myMutex);
    Sensor* sensor = sensorOf(s, kind);
    const std::string entry = std::string("EM_Get") + kindName(kind) + "SensorStatus()";
    if (!sensor || !status) return answer(entry, kFailed);
    const EizoResult r = answer(entry, 0);
    // The output is written after a successful answer only, unlike the getters above that fill it
    // first.
    if (r == 0) *status = sensor->status;
    return r;
}

EizoResult SimEizo::setSensorStatus(EizoHandle s, EizoSensorKind kind, int status)
{
    std::lock_guard hold(myMutex);
    Sensor* sensor = sensorOf(s, kind);
    const std::string entry = callText(std::string("EM_Set") + kindName(kind) + "SensorStatus", status);
    if (!sensor) return answer(entry, kFailed);
    const EizoResult r = answer(entry, 0);
    // The measuring calls need status 0. After any other value they fail until the status is set
    // back.
    if (r == 0) sensor->status = status;
    return r;
}

EizoResult SimEizo::cancelCorrelation(EizoHandle s)
{
    std::lock_guard hold(myMutex);
    return answer("EM_CancelCorrelation()", sensorOf(s, EizoSensorKind::swing) ? 0 : kFailed);
}

EizoResult SimEizo::restoreFactoryCorrelationData(EizoHandle s)
{
    std::lock_guard hold(myMutex);
    // sensorOf() accepts one kind at a time, so the two kinds that have correlation data are tried
    // in turn.
    const bool known = sensorOf(s, EizoSensorKind::swing) || sensorOf(s, EizoSensorKind::integratedFront);
    return answer("EM_RestoreFactoryCorrelationData()", known ? 0 : kFailed);
}

EizoResult SimEizo::calcFrontSensorTemperatureParameter(EizoHandle s)
{
    std::lock_guard hold(myMutex);
    return answer("EM_CalcIntegratedFrontSensorTemperatureParameter()",
                  sensorOf(s, EizoSensorKind::integratedFront) ? 0 : kFailed);
}

// Asks for the reading by the display number of the monitor that owns the sensor, so a sensor sees
// its own screen. The callers have already checked the handle, the status and xyz.
EizoResult SimEizo::measureAt(Monitor& m, const float rgb[3], double xyz[3])
{
    const std::array<double, 3> seen = mySim.reading(m.panel->settings.display, rgb);
    for (int k = 0; k < 3; ++k) xyz[k] = seen[std::size_t(k)];
    return 0;
}

EizoResult SimEizo::measureXYZ(EizoHandle s, double xyz[3])
{
    std::lock_guard hold(myMutex);
    Monitor* m = nullptr;
    Sensor* sensor = sensorOf(s, EizoSensorKind::swing, &m);
    // A parked sensor sees nothing of the screen.
    if (!sensor || !xyz || sensor->status != 0) return answer("EM_MeasureXYZ()", kFailed);
    // Answered before the measurement, so a scripted failure returns without touching xyz.
    const EizoResult r = answer("EM_MeasureXYZ()", 0);
    if (r != 0) return r;
    // This call is given no colour, so the patch being shown at the moment is measured;
    // measurePatch() brings its own.
    const std::array<float, 3> patch = currentPatchColour();
    return measureAt(*m, patch.data(), xyz);
}

EizoResult SimEizo::measurePatch(EizoHandle s, EizoSensorKind kind, int argument, std::uint16_t red,
                                 std::uint16_t green, std::uint16_t blue, double xyz[3])
{
    std::lock_guard hold(myMutex);
    // The argument appears in the log of the built-in sensor only and has no influence on the
    // reading.
    const std::string entry = kind == EizoSensorKind::builtInCalibration
                                  ? callText("EM_MeasureXYZWithPatchEx", argument, red, green, blue)
                                  : callText("EM_IntegratedFrontSensorMeasure", red, green, blue);
    Monitor* m = nullptr;
    Sensor* sensor = sensorOf(s, kind, &m);
    if (!sensor || !xyz || sensor->status != 0) return answer(entry, kFailed);
    const EizoResult r = answer(entry, 0);
    if (r != 0) return r;
    // The sensor shows the colour it was given: 0-255, as the patch window's.
    const float rgb[3] = {float(std::min<int>(red, 255)), float(std::min<int>(green, 255)), float(std::min<int>(blue, 255))};
    // The colours were capped and not rescaled: 1023 is measured like 255.
    return measureAt(*m, rgb, xyz);
}

// ---- self-calibration --------------------------------------------------------

EizoResult SimEizo::enableSelfCalibrationForCurrentColorMode(EizoHandle d)
{
    std::lock_guard hold(myMutex);
    // Checks the handle and stores nothing; the calls below do not depend on it having been made.
    return answer("EM_EnableSelfCalibrationForCurrentColorMode()", monitorOf(d) ? 0 : kFailed);
}

EizoResult SimEizo::selfCalibrationTarget(EizoHandle d, EizoTargetRecord* record, int* value)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    // Reading needs only a known monitor, while setting a target also needs self-calibration
    // support. Before the first set the record is all zeros.
    if (!m || !record) return answer("EM_GetSelfCalibrationTarget()", kFailed);
    std::lock_guard panel(m->panel->lock);
    *record = m->panel->target;
    // This output is optional and may be null; the record is not.
    if (value) *value = 0;
    return answer("EM_GetSelfCalibrationTarget()", 0);
}

EizoResult SimEizo::setSelfCalibrationTarget(EizoHandle d, const EizoTargetRecord& record, int value)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const std::string entry = callText("EM_SetSelfCalibrationTarget", value);
    if (!m || !m->panel->settings.selfCalibration.supported) return answer(entry, kFailed);
    const EizoResult r = answer(entry, 0);
    if (r == 0) {
        std::lock_guard panel(m->panel->lock);
        m->panel->target = record;
    }
    return r;
}

int SimEizo::selfCalibrationLUTSize(EizoHandle d)
{
    std::lock_guard hold(myMutex);
    const Monitor* m = monitorOf(d);
    // The size itself travels through answer() as if it were a result, so a script can replace it.
    // An unknown monitor gives 0.
    return int(answer("EM_GetSelfCalibrationLUTSize()", m ? EizoResult(m->panel->settings.selfCalibration.lutSize) : 0));
}

EizoResult SimEizo::selfCalibrationTargetV2(EizoHandle d, EizoTargetRecordV2* record, int lutSize, int* value)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const std::string entry = callText("EM_GetSelfCalibrationTargetV2", lutSize);
    if (!m || !record) return answer(entry, kFailed);
    std::lock_guard panel(m->panel->lock);
    *record = m->panel->targetV2;
    if (value) *value = 1;
    return answer(entry, 0);
}

EizoResult SimEizo::setSelfCalibrationTargetV2(EizoHandle d, const EizoTargetRecordV2& record, int lutSize, int value)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const std::string entry = callText("EM_SetSelfCalibrationTargetV2", lutSize, value);
    // The size must equal the one selfCalibrationLUTSize() reports, so a caller asks for that
    // first.
    if (!m || !m->panel->settings.selfCalibration.supported || lutSize != m->panel->settings.selfCalibration.lutSize)
        return answer(entry, kFailed);
    const EizoResult r = answer(entry, 0);
    if (r == 0) {
        std::lock_guard panel(m->panel->lock);
        // Kept apart from the first-generation target: setting one does not change what the other
        // getter returns.
        m->panel->targetV2 = record;
    }
    return r;
}

EizoResult SimEizo::setSelfCalibrationScheduleV2(EizoHandle d, int mode, int type, const EizoScheduleRecordV2& record)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const std::string entry = callText("EM_SetSelfCalibrationScheduleV2", mode, type);
    if (!m) return answer(entry, kFailed);
    const EizoResult r = answer(entry, 0);
    if (r == 0) {
        std::lock_guard panel(m->panel->lock);
        // Mode, type and record change together under one lock, and both schedule getters read
        // these same three fields.
        m->panel->scheduleMode = mode;
        m->panel->scheduleType = type;
        m->panel->schedule = record;
    }
    return r;
}

EizoResult SimEizo::selfCalibrationSchedule(EizoHandle d, int* value, int* type, EizoScheduleRecord* record)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    if (!m || !type || !record) return answer("EM_GetSelfCalibrationSchedule()", kFailed);
    std::lock_guard panel(m->panel->lock);
    const EizoScheduleRecordV2& v2 = m->panel->schedule;
    // The first generation's record holds the same schedule, packed closer.
    record->fill(0);
    // The four bytes at 12 to 15 move to 4 to 7. Bytes that are not copied stay zero from the fill
    // above.
    std::memcpy(record->data() + 4, v2.data() + 12, 4);
    // The hour is 32 bits wide at byte 16 of the newer record and 16 bits wide at byte 8 of this
    // one. Copying it through integers narrows it in the machine's own byte order, and memcpy
    // needs no alignment from the byte arrays.
    std::int32_t hour = 0;
    std::memcpy(&hour, v2.data() + 16, 4);
    const std::uint16_t shortHour = std::uint16_t(hour);
    std::memcpy(record->data() + 8, &shortHour, 2);
    (*record)[10] = v2[20];
    *type = m->panel->scheduleType;
    if (value) *value = m->panel->scheduleMode;
    return answer("EM_GetSelfCalibrationSchedule()", 0);
}

EizoResult SimEizo::selfCalibrationScheduleV2(EizoHandle d, int* value, int* type, EizoScheduleRecordV2* record)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    if (!m || !type || !record) return answer("EM_GetSelfCalibrationScheduleV2()", kFailed);
    std::lock_guard panel(m->panel->lock);
    *record = m->panel->schedule;
    *type = m->panel->scheduleType;
    if (value) *value = m->panel->scheduleMode;
    return answer("EM_GetSelfCalibrationScheduleV2()", 0);
}

EizoResult SimEizo::selfCalibrationResult(EizoHandle d, bool v2, EizoResultRecord* result, EizoDateRecord* date,
                                          int* value)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    const char* entry = v2 ? "EM_GetSelfCalibrationResultV2()" : "EM_GetSelfCalibrationResultEx()";
    if (!m || !result || !date) return answer(entry, kFailed);
    std::lock_guard panel(m->panel->lock);
    result->fill(0);
    // The code goes into bytes 4 and 5 of the record as a 16-bit number; the other bytes stay
    // zero.
    const std::uint16_t code = std::uint16_t(m->panel->resultCode);
    std::memcpy(result->data() + 4, &code, 2);
    *date = m->panel->lastRun;
    if (value) *value = 0;
    // The return value carries the outcome of the last self-calibration, so a nonzero value need
    // not mean that the call failed: the record and the date have been filled in by then. It
    // starts as the settings give it and is 0 after a successful run.
    return answer(entry, m->panel->result);
}

EizoResult SimEizo::executeSelfCalibration(EizoHandle d)
{
    std::lock_guard hold(myMutex);
    Monitor* m = monitorOf(d);
    if (!m) return answer("EM_ExecuteSelfCalibration()", kFailed);
    const EizoResult r = answer("EM_ExecuteSelfCalibration()", 0);
    // A scripted failure ends here and leaves the tables, the date and the former outcome in
    // place.
    if (r != 0) return r;
    Panel& p = *m->panel;
    std::lock_guard panel(p.lock);
    const SimEizoMonitorSettings& s = p.settings;
    // A run puts the single and the RGB tables back to the straight lines the constructor made, so
    // tables written before are lost. Mode, gains, brightness and the 3D table stay as they are.
    for (int i = 0; i < kEizoLutEntries; ++i) {
        p.single[std::size_t(i)] = std::uint16_t(i * std::max(0, s.lutMax) / 255);
        for (auto& channel : p.rgb) channel[std::size_t(i)] = std::uint16_t(i * std::max(0, s.rgbLutMax) / 255);
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the local variable, where plain localtime() would use a buffer shared by the whole
    // process.
    localtime_r(&now, &local);
    // The record holds minute, hour, day and month in one byte each, then the year in two. tm_mon
    // counts from 0, so January is stored as 1.
    p.lastRun = {std::uint8_t(local.tm_min), std::uint8_t(local.tm_hour), std::uint8_t(local.tm_mday),
                 std::uint8_t(local.tm_mon + 1), 0, 0};
    // tm_year counts from 1900, so 100 is stored as 2000. It does not fit a byte and goes into
    // bytes 4 and 5, which the line above left at zero.
    const std::uint16_t year = std::uint16_t(local.tm_year + 1900);
    std::memcpy(p.lastRun.data() + 4, &year, 2);
    // From now on selfCalibrationResult() returns 0 together with the new date, whatever the
    // settings started with.
    p.result = 0;
    p.resultCode = 0;
    ++p.runs;
    return r;
}

} // namespace orvane
