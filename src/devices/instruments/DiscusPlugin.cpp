/*
 * Adapts the DISCUS library to the plug-in interface, with one process-wide device handle behind
 * every plug-in object. mConnect opens the handle, and disconnect closes it and zeroes it; zero
 * stands for no device. Between the two, a calibration may be picked by name and the black
 * calibration made with the user's help. startMeasurement sets flags and plays a sound; the
 * reading itself happens in measure, which stores XYZ in the parameter block for getMeasurement to
 * copy out. The block's connected, measuring and ready flags tell the caller how far a reading has
 * come.
 */
#include "devices/instruments/DiscusPlugin.h"

#include <cstdio>
#include <cstring>

#include "devices/vendor/DiscusLibrary.h"
#include "foundation/Logger.h"
#include "spectral/CIEFile.h"

namespace orvane {

namespace {

// Returned by reference because DISCUSopen writes the new handle through it and disconnect zeroes
// it in place. A copy would leave the other plug-in objects with an old value.
DiscusHandle& discusHandle()
{
    static DiscusHandle handle = 0;
    return handle;
}

constexpr std::uint8_t kFeatures[] = {0, 98, 50, 65, 145, 150, 33, 34};

// Indexed by -status - 1, so the order must follow the library's codes: status -1 takes the first
// text and -6 the last. mapDeviceError checks that range before it looks here.
const char* const kStatusMessages[] = {
    "Discus Error, API failed\n",           "Discus Error, no instrument\n",
    "Discus Error, communication error\n",  "Discus Error, too bright\n",
    "Discus Error, sensor overload\n",      "Discus Error, index out of range\n",
};

} // namespace

UUPluginInstrument_Discus_Common::UUPluginInstrument_Discus_Common()
{
    setClassName("UUPluginInstrument_Discus_Common");
    implementationVersion = 1.1;
}

// A non-zero keepBase skips the base class's init and answers 0. The name and version are written
// afterwards in both cases, so they are this class's own.
int UUPluginInstrument_Discus_Common::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUPluginInstrument::init(0) : 0;
    setClassName("UUPluginInstrument_Discus_Common");
    implementationVersion = 1.1;
    return r;
}

int UUPluginInstrument_Discus_Common::reset(std::int16_t keep)
{
    if (keep != 0) return 0;
    return UUPluginInstrument::reset(keep);
}

int UUPluginInstrument_Discus_Common::mInitFeatures()
{
    if (aborted()) return instrumentError::aborted;
    for (std::uint8_t n : kFeatures) setFeature(n);
    if (tracing()) dumpFeatures(0);
    return 0;
}

int UUPluginInstrument_Discus_Common::checkDeviceType()
{
    // 17.5 in the eight bytes at 256 of the block's reserved head.
    if (instrumentParams) {
        // Copied as bytes because the target is a position inside a reserved area; memcpy needs no
        // alignment for a double there.
        const double value = 17.5;
        std::memcpy(instrumentParams->reserved0 + 256, &value, sizeof value);
    }
    return 0;
}

std::int16_t UUPluginInstrument_Discus_Common::deviceInfo()
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    // Everything is cleared first, so the entries not filled below read as empty strings.
    std::memset(instrumentParams->deviceInfo, 0, sizeof instrumentParams->deviceInfo);
    copyText(instrumentParams->deviceInfo[1], "Feb 10, 2006");
    copyText(instrumentParams->deviceInfo[2], "Feb 11, 2006");
    return 0;
}

std::int16_t UUPluginInstrument_Discus_Common::mConnect()
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    // Cleared before the open, so the early return after a failed open leaves the block saying not
    // connected. That return is 0, and the caller has to look at the flag or call isConnected.
    instrumentParams->connected = 0;
    DiscusHandle& handle = discusHandle();
    if (DISCUSopen(&handle, 1) != 0) {
        // Not connected: the run's connection check then fails.
        handle = 0;
        return 0;
    }
    // The index printed with each name is the one setCalibrationCorrection later passes to
    // DISCUSselectdevicecal.
    for (int i = 0; i < kDiscusCalibrations; ++i) {
        char name[kDiscusNameSize] = {};
        DISCUSgetdevicecalname(handle, i, name);
        // Ends the text even if the library filled the whole buffer, so printing stops inside it.
        name[kDiscusNameSize - 1] = '\0';
        std::fprintf(stderr, "Cal name: %s at index %d\n", name, i);
    }
    int current = 0;
    DISCUSgetcurrentdevicecal(handle, &current);
    DISCUSsetprecision(handle, 1);
    instrumentParams->connected = 1;
    // Each successful connection asks for the black calibration again; calibrate drops the request
    // once the user has confirmed both prompts.
    setCalibrationNeeded(true);
    return 0;
}

std::int16_t UUPluginInstrument_Discus_Common::disconnect()
{
    if (instrumentParams && instrumentParams->connected) {
        DiscusHandle& handle = discusHandle();
        if (handle) DISCUSclose(handle);
        // Zeroed together with the close: isConnected judges by this handle, so every plug-in
        // object sees the device as gone.
        handle = 0;
        instrumentParams->connected = instrumentParams->measuring = instrumentParams->ready = 0;
    }
    return 0;
}

// An aborted run answers true and leaves the block's flag as it was. Otherwise the flag is
// refreshed from the shared handle, so an object that never called mConnect counts as connected
// while another holds the device open.
bool UUPluginInstrument_Discus_Common::isConnected()
{
    if (aborted()) return true;
    const bool connected = discusHandle() != 0;
    if (instrumentParams) instrumentParams->connected = connected;
    return connected;
}

std::int16_t UUPluginInstrument_Discus_Common::setCalibration(int)
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams || !instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // The apertures 33 and 34 choose no device calibration.
    return 0;
}

std::int16_t UUPluginInstrument_Discus_Common::setCalibrationCorrection(const char* name)
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams || !instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // No name means no choice: the device keeps its current calibration and the call succeeds.
    if (!name || !*name) return 0;
    // The names are read from the device on every call. The loop stops at the first match, so of
    // several names that fit, the one with the lowest index wins.
    for (int i = 0; i < kDiscusCalibrations; ++i) {
        char deviceName[kDiscusNameSize] = {};
        DISCUSgetdevicecalname(discusHandle(), i, deviceName);
        deviceName[kDiscusNameSize - 1] = '\0';
        if (namePrefixEquals(name, deviceName)) {
            // The fixed text takes 24 characters and an index at most 11, so the 64 extra bytes
            // leave room for the longest name and the terminator.
            char line[kDiscusNameSize + 64];
            std::snprintf(line, sizeof line, "Setting Cal: %s at index %d\n", deviceName, i);
            debugOutput(line);
            DISCUSselectdevicecal(discusHandle(), i);
            break;
        }
    }
    // A name no device calibration begins with leaves the current one.
    errorMessage(0);
    return 0;
}

// The type is ignored because the user sets the mode on the instrument, as the prompts in
// calibrate ask. A connected device is enough for success.
std::int16_t UUPluginInstrument_Discus_Common::setMeasurementMode(int)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (instrumentParams->connected) return 0;
    return std::int16_t(reportError(instrumentError::notConnected));
}

// The second argument changes just the line on stderr. Whether the calibration runs is decided by
// calibrationNeeded, which mConnect sets.
std::int16_t UUPluginInstrument_Discus_Common::calibrate(int, int necessary)
{
    std::fputs(necessary ? "Discus calibrate, necessary\n" : "Discus calibrate, not necessary\n", stderr);
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // All paths below run on to the line that clears this flag; a return added in between would
    // leave the block calibrating.
    instrumentParams->calibrating = 1;
    playNamedSound("calibMessageSound", nullptr, 0, 0);
    std::int16_t result = 0;
    if (calibrationNeeded()) {
        playNamedSound("calibMessageSound", nullptr, 0, 0);
        if (alertHost(3, "Black Calibration", "Please set the instrument to measurement mode 1 and click 'Calibrate'.",
                      "Calibrate", "Cancel") != kHostAnswerOk) {
            result = std::int16_t(reportError(kUUERR_userCanceled));
        } else {
            playNamedSound("measureStartSound", nullptr, 50.0, 0.2);
            // Runs between the two prompts because the instrument has to stand in mode 1 here and
            // go back to mode 2 before readings. If the user cancels the second prompt, the
            // calibration stays marked as needed and the next call starts over.
            DISCUSautocal(discusHandle());
            if (alertHost(3, "Black Calibration", "Please set the instrument to measurement mode 2.", "OK", "Cancel") ==
                kHostAnswerOk)
                setCalibrationNeeded(false);
            else
                result = std::int16_t(reportError(kUUERR_userCanceled));
        }
    }
    instrumentParams->calibrating = 0;
    return result;
}

std::int16_t UUPluginInstrument_Discus_Common::startMeasurement()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    // Cleared so that the XYZ of the previous reading, still in the block, does not pass for the
    // new one.
    instrumentParams->ready = 0;
    playNamedSound("measureStartSound", nullptr, 50.0, 0.2);
    instrumentParams->measuring = 1;
    return 0;
}

std::int16_t UUPluginInstrument_Discus_Common::measure()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    DiscusMeasurement reading{};
    DISCUSautomeas(discusHandle(), &reading);
    // A non-zero status leaves before anything is stored: the old XYZ stays, measuring stays set
    // and ready stays clear.
    if (const int mapped = mapDeviceError(reading.status); mapped != 0) return std::int16_t(mapped);
    playNamedSound("measureEndSound", nullptr, reading.Y, 0.2);
    instrumentParams->xyz[0] = reading.X;
    instrumentParams->xyz[1] = reading.Y;
    instrumentParams->xyz[2] = reading.Z;
    instrumentParams->measuring = 0;
    instrumentParams->ready = 1;
    return 0;
}

std::int16_t UUPluginInstrument_Discus_Common::getMeasurement(float* xyz, SpectrumRecord* record)
{
    return copyReading(xyz, record, false);
}

std::int16_t UUPluginInstrument_Discus_Common::singleMeasurement(float* xyz, SpectrumRecord* record, int value)
{
    return runSingleMeasurement(xyz, record, value);
}

bool UUPluginInstrument_Discus_Common::buttonStatus() { return false; }
float UUPluginInstrument_Discus_Common::measuringSeconds() { return 6.0f; }

// Status -4, for example, prints the fourth text, too bright. A status outside -6 to -1 prints
// nothing, but it is still reported as a device error.
int UUPluginInstrument_Discus_Common::mapDeviceError(int status)
{
    if (status == 0) return 0;
    if (status >= -6 && status <= -1) std::fputs(kStatusMessages[-status - 1], stderr);
    return reportError(instrumentError::deviceError);
}

UUPluginInstrument_Discus::UUPluginInstrument_Discus() { setClassName("UUPluginInstrument_Discus"); }

int UUPluginInstrument_Discus::init(std::int16_t keepBase)
{
    // The common init writes its own class name, so the final name has to be set after it.
    const int r = UUPluginInstrument_Discus_Common::init(keepBase);
    setClassName("UUPluginInstrument_Discus");
    return r;
}

UUPlugin_Common* UUPluginInstrument_Discus::create() { return new UUPluginInstrument_Discus; }

int createDiscus(UUPluginData* data) { return createPluginImplementation<UUPluginInstrument_Discus>(data); }

} // namespace orvane
