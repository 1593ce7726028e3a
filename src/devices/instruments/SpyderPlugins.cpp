/*
 * Drives the Spyder colorimeters through two sets of vendor calls, DCX_ and DC_, behind one shared
 * reading protocol. The family class checks the connection state and repeats readings until they
 * settle, while its two branches supply start-up, shutdown, one raw reading and the ambient level
 * through virtual calls. A reading travels from readXYZ as integer thousandths through measure
 * into instrumentParams->xyz, where copyReading picks it up. The order is mConnect,
 * startMeasurement, measure, since each step tests a flag set by the one before. Ambient levels
 * and start-up flags live in one process-wide SpyderState, not in the plugin objects.
 */
#include "devices/instruments/SpyderPlugins.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "devices/instruments/RunSwitches.h"
#include "devices/instruments/Settling.h"
#include "devices/vendor/SpyderLibraries.h"
#include "foundation/Logger.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {

namespace {

// The channel is built on the first call and shared from then on; the DC_ branch prints to stderr
// instead.
const myLogger& xLog()
{
    static const myLogger channel(myLoggerSettings{"SpydeX", "", false, "", 0});
    return channel;
}

// Each branch has its own ambient level, so a start-up of one does not overwrite the level of the
// other. The two flags record which DC_Startup buffer size succeeded and tell disconnect whether a
// DC_Shutdown is due.
struct SpyderState {
    std::uint16_t xAmbient = 0;
    std::uint16_t ambient = 0;
    bool started1280 = false;
    bool started1024 = false;
};

// All plugin objects get the same instance, so a second object of the same branch that connects
// replaces the level the first one read.
SpyderState& spyderState()
{
    static SpyderState s;
    return s;
}

// Feature numbers as listed in kFeatureNames of UUPluginInstrument.cpp: connectUSB,
// measTypeEmissive, measureSingle and XYZ.
constexpr std::uint8_t kFeatures[] = {0, 50, 65, 145};

// The display-type names of the bundles' LoadCalibration texts, first match wins.
struct NamedCorrection {
    const char* text;
    int index;
    const char* printed;
};
// NG_CCFL2 has to stand before NG_CCFL because the lookup is a substring search: a text with
// "NG_CCFL2" also contains "NG_CCFL" and would select index 3 instead of 7 if the two rows were
// swapped.
const NamedCorrection kNamedCorrections[] = {
    {"Standard", 2, "\nDC_UseCalibration DC_STANDARD\n"},
    {"NG_CCFL2", 7, "\nDC_UseCalibration DC_NG_CCFL2\n"},
    {"NG_CCFL", 3, "\nDC_UseCalibration DC_NG_CCFL\n"},
    {"WG_CCFL", 4, "\nDC_UseCalibration DC_WG_CCFL\n"},
    {"NG_WLED", 5, "\nDC_UseCalibration DC_NG_WLED\n"},
    {"WG_RGBLED", 6, "\nDC_UseCalibration DC_WG_RGBLED\n"},
    {"TOKYOBLUE", 1, "\nDC_UseCalibration DC_TOKYOBLUE\n"},
};

void pause(int milliseconds) { engineClock().sleepMilliseconds(milliseconds); }

// A detailed code (0x10006) in a 16-bit status: its low half, and a device
// error where that half is 0, so a failure never reads as success.
std::int16_t statusOf(std::int32_t detailed)
{
    // 0x10006 gives 6, while 0x20000 has a low half of 0 and becomes deviceError. A low half of
    // 0x8000 or more turns negative, which still differs from 0.
    const auto low = std::int16_t(std::uint16_t(std::uint32_t(detailed) & 0xFFFFu));
    return low != 0 ? low : std::int16_t(instrumentError::deviceError);
}

} // namespace

// ---- the shared protocol -------------------------------------------------------------

int UUPluginInstrument_SpyderFamily::mInitFeatures()
{
    if (aborted()) return instrumentError::aborted;
    for (std::uint8_t n : kFeatures) setFeature(n);
    if (tracing()) dumpFeatures(0);
    return 0;
}

// Asking an unconnected instrument is slow, because the probe is a complete start-up: its pauses
// add up to 2 seconds for a SpyderX that starts and 3 seconds on the 1280-byte DC_ path.
bool UUPluginInstrument_SpyderFamily::isConnected()
{
    if (!instrumentParams) return false;
    if (instrumentParams->connected) return true;
    if (aborted()) return false;
    // A probe: connect and let go again. The instrument answered, but it is
    // not held open, so it does not count as connected.
    const bool answered = mConnect() == 0;
    // Runs after a failed mConnect as well, since a start-up can fail halfway with the library
    // already started.
    disconnect();
    instrumentParams->connected = 0;
    return answered;
}

std::int16_t UUPluginInstrument_SpyderFamily::calibrate(int, int)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    // A cancel is returned directly, without the reportError call that the other failures go
    // through.
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    return 0;
}

// The requested mode is ignored; the answer tells whether the instrument is connected.
std::int16_t UUPluginInstrument_SpyderFamily::setMeasurementMode(int)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (instrumentParams->connected) return 0;
    return std::int16_t(reportError(instrumentError::notConnected));
}

std::int16_t UUPluginInstrument_SpyderFamily::startMeasurement()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    // The old result is wiped before the connection test, so a refused start leaves no earlier
    // reading that could be taken for a new one.
    instrumentParams->ready = 0;
    std::fill(std::begin(instrumentParams->xyz), std::end(instrumentParams->xyz), 0.0f);
    instrumentParams->spectrum = SpectrumRecord{};
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // A repeated start keeps the running measurement and plays no second sound, but the result
    // fields above have been cleared again.
    if (instrumentParams->measuring) return 0;
    playNamedSound("measureStartSound", nullptr, 50.0, 0.2);
    instrumentParams->measuring = 1;
    return 0;
}

// Takes one reading and up to kFurtherReadings more, 11 in all, and stops early when two
// successive good ones agree. The last good reading is stored as it is, with no averaging.
std::int16_t UUPluginInstrument_SpyderFamily::measure()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    if (!instrumentParams->measuring) return std::int16_t(reportError(instrumentError::notMeasuring));
    const bool x = isSpyderX();
    std::int32_t status = 0;
    std::int32_t values[3] = {0, 0, 0};
    float last[3] = {0, 0, 0};
    bool haveReading = false;
    // Changes last only after a successful read, so a failed one leaves the previous good reading
    // in place. The error of the latest failure stays in status even when later reads succeed.
    auto take = [&]() {
        std::int32_t failure = 0;
        if (!readXYZ(values, failure)) {
            status = failure;
            return false;
        }
        // The library counts in thousandths: 95047 becomes 95.047.
        for (int i = 0; i < 3; ++i) last[i] = float(values[i]) / 1000.0f;
        haveReading = true;
        return true;
    };
    // The result can be ignored here, because the loop reads again and haveReading remembers
    // whether there is anything to compare with.
    take();
    // Repeat until two readings agree: a display that never settles ends
    // after a bound, and a cancelled run ends it at once.
    for (int pass = 0; pass < kFurtherReadings; ++pass) {
        // Leaves measuring set and stores nothing, so xyz and ready stay as startMeasurement left
        // them.
        if (aborted()) return instrumentError::aborted;
        playNamedSound("measureEndSound", nullptr, last[1], 0.2);
        if (x) xLog().print("DCX_GetXYZ again\n");
        // Copied before take overwrites last; otherwise the new reading would be compared with
        // itself.
        const float previous[3] = {last[0], last[1], last[2]};
        const bool hadReading = haveReading;
        // A comparison needs two good readings. If the first read fails and the next two succeed,
        // pass 0 is skipped for lack of an earlier reading and pass 1 makes the first comparison.
        // Skipped passes still count towards the bound.
        if (!take() || !hadReading) continue;
        const float difference = readingDifference(previous, last);
        // At this point last holds the newer of the two agreeing readings, and that is the one
        // stored.
        if (readingsSettled(difference)) break;
        std::fprintf(stderr, x ? "SpyderX dE to last measurement %f\n" : "Spyder dE to last measurement %f\n",
                     double(difference));
    }
    // With every read failed there is no reading, only the failure.
    if (!haveReading) return statusOf(status);
    std::copy(last, last + 3, instrumentParams->xyz);
    instrumentParams->measuring = 0;
    instrumentParams->ready = 1;
    // A failure during any pass is returned even though a reading was stored and ready is set.
    return status == 0 ? 0 : statusOf(status);
}

std::int16_t UUPluginInstrument_SpyderFamily::getMeasurement(float* xyz, SpectrumRecord* record)
{
    // The spectrum is requested too, but measure fills in xyz alone, so the record handed out is
    // the empty one from startMeasurement.
    return copyReading(xyz, record, true);
}

std::int16_t UUPluginInstrument_SpyderFamily::singleMeasurement(float* xyz, SpectrumRecord* record, int value)
{
    return runSingleMeasurement(xyz, record, value);
}

std::int16_t UUPluginInstrument_SpyderFamily::deviceInfo()
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    // Clearing the whole table first leaves the entries other than 1 and 2 as empty text. The two
    // filled ones are fixed strings; the instrument is not asked.
    std::memset(instrumentParams->deviceInfo, 0, sizeof instrumentParams->deviceInfo);
    copyText(instrumentParams->deviceInfo[1], "Feb 10, 2006");
    copyText(instrumentParams->deviceInfo[2], "Feb 11, 2006");
    return 0;
}

// The order matters: the level is cleared so that a failed start-up cannot return the old one, and
// disconnect comes before mConnect because mConnect returns at once while connected is set. Any
// measurement in progress is lost, and the instrument stays connected after a successful start-up.
std::int16_t UUPluginInstrument_SpyderFamily::measureAmbient(double* lux)
{
    clearAmbientLevel();
    disconnect();
    // The result is not needed, since the level stays 0 if start-up fails before reading it.
    mConnect();
    const std::uint16_t level = ambientLevel();
    if (lux) *lux = level;
    // A level of 37 gives 37.0 and status 0; a level of 0 gives status 1, whether start-up failed
    // or the sensor itself reported 0.
    return level == 0 ? 1 : 0;
}

bool UUPluginInstrument_SpyderFamily::buttonStatus() { return false; }

// ---- SpyderX -------------------------------------------------------------------------

UUPluginInstrument_SpyderX::UUPluginInstrument_SpyderX() { setClassName("UUPluginInstrument_SpyderX"); }

int UUPluginInstrument_SpyderX::init(std::int16_t keepBase)
{
    const int r = UUPluginInstrument::init(keepBase);
    // The base init has just set its own class name, so this has to come after it.
    setClassName("UUPluginInstrument_SpyderX");
    return r;
}

UUPlugin_Common* UUPluginInstrument_SpyderX::create() { return new UUPluginInstrument_SpyderX; }

std::int16_t UUPluginInstrument_SpyderX::mConnect()
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (instrumentParams->connected) return 0;
    instrumentParams->connected = 0;
    xLog().print("DCX_Startup\n");
    std::vector<unsigned char> buffer(2560);
    // The vendor calls answer 1 for success, the reverse of this method, where 0 is success and 1
    // a plain failure.
    if (DCX_Startup(buffer.data(), int(buffer.size())) != 1) return 1;
    int read = 0;
    // Reads twice, one second apart. Both the level and the result of the first read are
    // overwritten, so the second alone decides whether the connection succeeds.
    for (int i = 0; i < 2; ++i) {
        std::uint16_t level = 0;
        read = DCX_ReadAmbientLightLevel(&level);
        xLog().print("Ambient level=%d\n", int(level));
        spyderState().xAmbient = level;
        pause(1000);
    }
    if (read != 1) return 1;
    xLog().print("Ambient level=%d\n", int(spyderState().xAmbient));
    xLog().print("\nDC_UseCalibration\n");
    // The display type is applied at connection and setCalibration does not change it, so a new
    // choice takes effect at the next connect.
    DCX_UseCalibration(spyderXDisplayTypeIndex());
    setFeature(instrumentFeature::hasApertures);
    instrumentParams->connected = 1;
    return 0;
}

std::int16_t UUPluginInstrument_SpyderX::disconnect()
{
    // Not tied to the connected flag, because mConnect can fail at the ambient reading after
    // DCX_Startup has succeeded, and the library must be shut down then too.
    DCX_Shutdown();
    if (!instrumentParams) return 0;
    instrumentParams->connected = instrumentParams->measuring = instrumentParams->ready = 0;
    // A cancel set through setAborted ends with the connection.
    instrumentParams->aborted = 0;
    return 0;
}

std::int16_t UUPluginInstrument_SpyderX::setCalibration(int)
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams || !instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // The display type came from the run's choice at connection.
    return 0;
}

// The correction text is ignored; what remains is the check for a cancel and a connection.
std::int16_t UUPluginInstrument_SpyderX::setCalibrationCorrection(const char*) { return setCalibration(0); }

std::int16_t UUPluginInstrument_SpyderX::startMeasurement()
{
    // The instrument needs a moment after each new trigger; a start while
    // one is on the way changes nothing.
    if (instrumentParams && instrumentParams->connected && instrumentParams->measuring && !aborted())
        return UUPluginInstrument_SpyderFamily::startMeasurement();
    // Waits only when the shared start will go ahead; a start that is about to be refused is
    // passed on without delay.
    if (instrumentParams && instrumentParams->connected && !aborted()) pause(250);
    return UUPluginInstrument_SpyderFamily::startMeasurement();
}

float UUPluginInstrument_SpyderX::measuringSeconds() { return 4.0f; }

int UUPluginInstrument_SpyderX::mapDeviceError(int status)
{
    // Takes a vendor result, where 1 is success, and returns 0 for it. Other values make it fetch
    // and return the library's detailed code.
    if (status == 1) return 0;
    std::uint8_t system = 0;
    const std::uint32_t detailed = DCX_GetDetailedError(&system);
    xLog().print("Call failed - err =  %ld (0x%08X), sysErr = %d\n\n", long(detailed), unsigned(detailed), int(system));
    return int(detailed);
}

bool UUPluginInstrument_SpyderX::readXYZ(std::int32_t values[3], std::int32_t& status)
{
    xLog().print("DCX_GetXYZ\n");
    // One immediate retry. If the second attempt succeeds, the error written by the first has no
    // effect, since measure looks at it only when this returns false.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (DCX_GetXYZ(&values[0], &values[1], &values[2]) == 1) return true;
        std::uint8_t system = 0;
        const std::uint32_t detailed = DCX_GetDetailedError(&system);
        xLog().print(attempt == 0 ? "DCX_GetXYZ failed\n" : "DCX_GetXYZ failed again\n");
        xLog().print("err 0x%08X (%d), sysErr %d\n", unsigned(detailed), int(detailed), int(system));
        status = std::int32_t(detailed);
    }
    return false;
}

std::uint16_t UUPluginInstrument_SpyderX::ambientLevel() const { return spyderState().xAmbient; }
void UUPluginInstrument_SpyderX::clearAmbientLevel() { spyderState().xAmbient = 0; }

// ---- Spyder4 and Spyder5 ---------------------------------------------------------------

UUPluginInstrument_Spyder3_Common::UUPluginInstrument_Spyder3_Common()
{
    setClassName("UUPluginInstrument_Spyder_Common");
    implementationVersion = 1.1;
}

int UUPluginInstrument_Spyder3_Common::init(std::int16_t keepBase)
{
    const int r = UUPluginInstrument::init(keepBase);
    setClassName("UUPluginInstrument_Spyder_Common");
    implementationVersion = 1.1;
    return r;
}

std::int16_t UUPluginInstrument_Spyder3_Common::mConnect()
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (instrumentParams->connected) return 0;
    const std::string name = data ? data->name : "";
    // The name decides which start-ups are tried. Spyder5 tries the 1280-byte one alone, Spyder4
    // the 1024-byte one alone, and an unknown name or missing data tries 1280 and then 1024.
    const int model = name == "Spyder3" ? 3 : name == "Spyder4" ? 4 : name == "Spyder5" ? 5 : 0;
    SpyderState& s = spyderState();
    // Reset first, so that the flags describe this attempt and a later disconnect shuts down no
    // more than it started.
    s.started1280 = s.started1024 = false;
    instrumentParams->connected = 0;
    bool started = false;
    if (model == 5 || model == 0) {
        std::vector<unsigned char> buffer(1280);
        if (DC_Startup(buffer.data(), int(buffer.size())) == 1) {
            s.started1280 = true;
            // On this failure started1280 stays set while connected is 0, which lets disconnect
            // still shut the library down.
            if (DC_WriteAmbientLightControlRegVal(3) != 1) return 1;
            pause(1000);
            std::uint16_t level = 0;
            DC_ReadAmbientLightLevel(&level);
            s.ambient = level;
            std::fprintf(stderr, "Ambient level=%d\n", int(level));
            pause(1000);
            // Zeroed so that the first level is not carried over into the second reading, which is
            // the one that stays in s.ambient.
            level = 0;
            const int second = DC_ReadAmbientLightLevel(&level);
            std::fprintf(stderr, "Ambient level=%d\n", int(level));
            s.ambient = level;
            pause(1000);
            if (second == 1) DC_WriteAmbientLightControlRegVal(0);
            started = true;
        } else if (model == 5) {
            return 1;
        }
    }
    if (!started) {
        // A Spyder3 is not one the library starts.
        if (model == 3) return 1;
        // This path reads no ambient level. After it, measureAmbient, which clears the stored
        // level first, reports 0 and status 1.
        std::vector<unsigned char> buffer(1024);
        if (DC_Startup(buffer.data(), int(buffer.size())) != 1) return 1;
        s.started1024 = true;
        DC_SetLED(1, 255);
    }
    std::fputs("\nDC_UseCalibration DC_STANDARD\n", stderr);
    DC_UseCalibration(spyderDisplayTypeIndex());
    setFeature(instrumentFeature::hasApertures);
    instrumentParams->connected = 1;
    return 0;
}

std::int16_t UUPluginInstrument_Spyder3_Common::disconnect()
{
    SpyderState& s = spyderState();
    if (s.started1280 || s.started1024) DC_Shutdown();
    // Clearing the flags makes a second disconnect harmless: DC_Shutdown runs once for each
    // successful start-up.
    s.started1280 = s.started1024 = false;
    if (!instrumentParams) return 0;
    instrumentParams->connected = instrumentParams->measuring = instrumentParams->ready = 0;
    instrumentParams->aborted = 0;
    return 0;
}

std::int16_t UUPluginInstrument_Spyder3_Common::setCalibration(int)
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams || !instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // The apertures 33 and 34 choose nothing for these instruments.
    return 0;
}

std::int16_t UUPluginInstrument_Spyder3_Common::setCalibrationCorrection(const char* correction)
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams || !instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // A null or empty text keeps the calibration chosen at connection.
    if (!hasFeature(instrumentFeature::hasApertures) || !correction || !*correction) return 0;
    for (const NamedCorrection& c : kNamedCorrections)
        if (std::strstr(correction, c.text)) {
            std::fputs(c.printed, stderr);
            DC_UseCalibration(c.index);
            return 0;
        }
    // An unknown name is printed but still answers 0, and the current calibration stays in force.
    std::fprintf(stderr, "\nError, %s not legal calibration\n", correction);
    return 0;
}

float UUPluginInstrument_Spyder3_Common::measuringSeconds() { return 8.0f; }

int UUPluginInstrument_Spyder3_Common::mapDeviceError(int status)
{
    if (status != 1) std::fprintf(stderr, "Call failed - err =  %ld (0x%08X), sysErr = %d\n\n", 0L, 0u, 0);
    return 0;
}

bool UUPluginInstrument_Spyder3_Common::readXYZ(std::int32_t values[3], std::int32_t& status)
{
    // One attempt per call, unlike the SpyderX; further tries come from the passes in measure.
    if (DC_GetXYZ(kSpyderMeasurementParameter, &values[0], &values[1], &values[2]) == 1) return true;
    std::uint8_t system = 0;
    const std::uint32_t detailed = DC_GetDetailedError(&system);
    std::fputs("DC_GetXYZ failed\n", stderr);
    std::fprintf(stderr, "err 0x%08X (%d), sysErr %d\n", unsigned(detailed), int(detailed), int(system));
    status = std::int32_t(detailed);
    return false;
}

std::uint16_t UUPluginInstrument_Spyder3_Common::ambientLevel() const { return spyderState().ambient; }
void UUPluginInstrument_Spyder3_Common::clearAmbientLevel() { spyderState().ambient = 0; }

UUPluginInstrument_Spyder3::UUPluginInstrument_Spyder3() { setClassName("UUPluginInstrument_Spyder3"); }

int UUPluginInstrument_Spyder3::init(std::int16_t keepBase)
{
    // Each init level sets its own class name, so the most derived one has to be set last.
    const int r = UUPluginInstrument_Spyder3_Common::init(keepBase);
    setClassName("UUPluginInstrument_Spyder3");
    return r;
}

UUPlugin_Common* UUPluginInstrument_Spyder3::create() { return new UUPluginInstrument_Spyder3; }

int createSpyderX(UUPluginData* data) { return createPluginImplementation<UUPluginInstrument_SpyderX>(data); }
int createSpyder3(UUPluginData* data) { return createPluginImplementation<UUPluginInstrument_Spyder3>(data); }

} // namespace orvane
