/*
 * Drives four instrument interfaces through spotread. Each backend class owns one SpotreadDevice,
 * turns its caller's settings into changes of that device's config, and translates the outcome of
 * a reading, calibration or correction into the codes of the library it stands for. SpotreadI1d3
 * and SpotreadSpyder hand out values in the measuring call itself, while SpotreadXrite and
 * SpotreadI1Studio store them at the trigger for triStimulus to fetch, so there the trigger must
 * come first. The device has to be opened before it can measure: by deviceOpen, startup,
 * openDevice or isConnected. The classes take no lock of their own.
 */
#include "devices/vendor/spotread/SpotreadBackends.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "colour/Colorimetry.h"
#include "devices/vendor/spotread/SpotreadDevice.h"
#include "foundation/Logger.h"

namespace orvane {

namespace {

using spotread::Family;
using spotread::Mode;
using spotread::Outcome;
using spotread::SpotreadDevice;
using spotread::SpotreadResult;

const LogChannel kLog{"spotread"};

// The LED-family correction of the i1Display Pro's bundle: spotread has it
// built in as a display type.
constexpr std::string_view kLedFamilyFile = "RGBLEDFamily_07Feb11.edr";

bool endsWith(std::string_view text, std::string_view end)
{
    // The size test must come first: for a text shorter than the ending the subtraction wraps, and
    // substr would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The handle is a number dressed as a pointer and must not be dereferenced. Adding one keeps null
// free for "no device": index 0 becomes 1.
template <class Handle>
Handle handleFor(int index)
{
    return reinterpret_cast<Handle>(std::uintptr_t(index + 1));
}

// Undoes handleFor: handle 1 gives index 0, and a null handle gives -1, which the callers pass on
// to open().
template <class Handle>
int indexOf(Handle handle)
{
    return int(reinterpret_cast<std::uintptr_t>(handle)) - 1;
}

// Takes the room from the array's type: a 32-byte field gets at most 31 characters and the
// terminator. Bytes behind the terminator keep their old content, so the callers clear the whole
// record first.
template <std::size_t N>
void copyName(char (&field)[N], const std::string& text)
{
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

/// One library's codes for spotread's outcomes.
struct Codes {
    // The tables below are filled by position, so this order decides which code each outcome gets.
    // All members are int, so a swapped pair would still compile.
    int wrongPosition, needsCalibration, noInstrument, communication, timeout, badCorrection, other;
    int of(Outcome outcome) const
    {
        switch (outcome) {
        case Outcome::ok: return 0;
        case Outcome::wrongPosition: return wrongPosition;
        case Outcome::needsCalibration: return needsCalibration;
        case Outcome::noInstrument: return noInstrument;
        case Outcome::communication: return communication;
        case Outcome::timeout: return timeout;
        case Outcome::badCorrection: return badCorrection;
        // Outcomes without a case of their own, such as noAmbient, land here.
        default: return other;
        }
    }
};

constexpr Codes kI1d3Codes{i1d3Result::wrongPosition, i1d3Result::needsCalibration, i1d3Result::noDevice,
                           i1d3Result::communication, i1d3Result::timeout,          i1d3Result::badCorrectionFile,
                           i1d3Result::failed};
// Two outcomes borrow a code here: a timeout is reported as a communication error, and a bad
// correction as an invalid argument.
constexpr Codes kXriteCodes{xriteResult::notOnWhiteTile, xriteResult::notCalibrated,   xriteResult::noDevice,
                            xriteResult::communication,  xriteResult::communication,   xriteResult::invalidArgument,
                            xriteResult::failed};
// A wrong position and a missing calibration both come out as transmission, and a bad correction
// as lastFatal. The values are int only to fit Codes; the class casts them back to unsigned before
// storing them.
constexpr Codes kSpyderCodes{int(spyderError::transmission), int(spyderError::transmission), int(spyderError::openUSB),
                             int(spyderError::transmission), int(spyderError::timeout),      int(spyderError::lastFatal),
                             int(spyderError::lastFatal)};
constexpr Codes kI1StudioCodes{i1StudioResult::wrongSensorPosition, i1StudioResult::notCalibrated,
                               i1StudioResult::deviceNotConnected,  i1StudioResult::usbCommunication,
                               i1StudioResult::usbCommunication,    i1StudioResult::invalidArgument,
                               i1StudioResult::unknown};

// ---- i1Display Pro ------------------------------------------------------------------

class SpotreadI1d3 final : public I1d3Backend {
public:
    explicit SpotreadI1d3(const spotread::SpotreadSettings& settings) : myDevice(Family::i1d3, settings) {}

    // Nothing is started here; the instrument is opened in deviceOpen.
    int initialize() override { return 0; }
    int destroy() override
    {
        myDevice.close();
        return 0;
    }
    // Capped before the cast, since a count of 65536 would otherwise wrap to 0.
    std::uint16_t numberOfDevices() override { return std::uint16_t(std::min(myDevice.count(), 65535)); }
    // An index outside 0 to count - 1 sets the handle to null and gives noDevice. With a null
    // handle pointer the call only tells whether the index exists.
    int deviceHandle(int index, i1d3Handle* handle) override
    {
        const bool there = index >= 0 && index < myDevice.count();
        if (handle) *handle = there ? handleFor<i1d3Handle>(index) : nullptr;
        return there ? 0 : i1d3Result::noDevice;
    }
    int deviceOpen(i1d3Handle handle) override
    {
        if (!myDevice.open(indexOf(handle))) return i1d3Result::noDevice;
        myDevice.config().mode = Mode::emissive;
        // The measurement mode and LED type survive a close, so a device opened again gets the
        // display type chosen before.
        configure();
        return 0;
    }
    int deviceClose(i1d3Handle) override
    {
        myDevice.close();
        return 0;
    }
    // Accepted without effect, like setLEDControl below, so a caller that sets these goes on as
    // usual.
    int setTargetLCDTime(i1d3Handle, double) override { return 0; }
    int setLEDControl(i1d3Handle, int, double, double, int) override { return 0; }
    int deviceInfo(i1d3Handle, i1d3DeviceInfo* info) override
    {
        if (info) {
            *info = i1d3DeviceInfo{};
            copyName(info->name, "i1 DisplayPro");
        }
        return 0;
    }
    int serialNumber(i1d3Handle, char* serial) override
    {
        // spotread does not tell the serial number.
        if (serial) serial[0] = '\0';
        return 0;
    }
    // The call has no size argument, so `entries` must have room for kI1d3CalibrationListEntries
    // records. A null `entries` asks for the count alone.
    int calibrationList(i1d3Handle, int* count, i1d3CalibrationEntry* entries) override
    {
        const std::vector<spotread::SpotreadDisplayType>& types = myDevice.listing().displayTypes;
        const int n = std::min(int(types.size()), kI1d3CalibrationListEntries);
        if (count) *count = n;
        if (entries)
            for (int i = 0; i < n; ++i) {
                entries[i] = i1d3CalibrationEntry{};
                copyName(entries[i].name, types[std::size_t(i)].description);
            }
        return 0;
    }
    int calibration(i1d3Handle, i1d3CalibrationEntry* entry) override
    {
        if (!entry) return 0;
        *entry = i1d3CalibrationEntry{};
        const std::string& selector = myDevice.config().displayType;
        // Only the first character of a listed selector is compared, so several entries can match.
        // The loop does not stop at the first, so the last match gives the name.
        for (const spotread::SpotreadDisplayType& type : myDevice.listing().displayTypes)
            if (type.selector.substr(0, 1) == selector) copyName(entry->name, type.description);
        // With no match in the listing the name still must not be empty: "c" gives "CRT", any
        // other selector "LCD".
        if (!entry->name[0]) copyName(entry->name, selector == "c" ? "CRT" : "LCD");
        return 0;
    }
    int setCalibrationFromFile(i1d3Handle, const char* path) override
    {
        const std::string file = path ? path : "";
        if (endsWith(file, kLedFamilyFile)) {
            const std::string type = myDevice.displayType({"RGB LED"});
            // Leaves before anything is changed, so the earlier display type and correction stay
            // in use.
            if (type.empty()) {
                kLog.warn("spotread lists no \"RGB LED\" display type for the i1Display Pro");
                return i1d3Result::badCorrectionFile;
            }
            myLedType = type;
            // Otherwise a correction file set earlier would stay in the config beside the built-in
            // type.
            myDevice.config().correction.clear();
            configure();
            return 0;
        }
        myDevice.config().correction = file;
        configure();
        // Started now, so a file spotread cannot read is this call's error.
        const SpotreadResult r = myDevice.apply();
        // A missing calibration says nothing against the file, so the correction is kept and the
        // call succeeds. After any other failure it is taken out again, so later readings do not
        // run with a file that was refused.
        if (r.outcome == Outcome::ok || r.outcome == Outcome::needsCalibration) return 0;
        myDevice.config().correction.clear();
        return kI1d3Codes.of(r.outcome);
    }
    int setMeasurementMode(i1d3Handle, int mode) override
    {
        // Mode 1 means "l", any other mode "c". While an LED type is set, configure() prefers that
        // type and this choice is only remembered.
        myLcd = mode == 1;
        configure();
        return 0;
    }
    int measureXYZ(i1d3Handle, double xyz[3]) override
    {
        // Set before every reading, because measureAmbient leaves the config in ambient mode.
        myDevice.config().mode = Mode::emissive;
        const SpotreadResult r = myDevice.read();
        if (r.outcome != Outcome::ok) return kI1d3Codes.of(r.outcome);
        if (xyz) std::copy(r.xyz, r.xyz + 3, xyz);
        return 0;
    }
    int measureAmbient(i1d3Handle, double ambient[3]) override
    {
        myDevice.config().mode = Mode::ambient;
        const SpotreadResult r = myDevice.read();
        if (r.outcome != Outcome::ok) return kI1d3Codes.of(r.outcome);
        if (ambient) {
            // The caller gets lux, x and y, in that order. Y is computed only because XYZ2xyY
            // delivers it, and is dropped.
            float x = 0, y = 0, Y = 0;
            XYZ2xyY(float(r.xyz[0]), float(r.xyz[1]), float(r.xyz[2]), &x, &y, &Y);
            ambient[0] = r.lux;
            ambient[1] = x;
            ambient[2] = y;
        }
        return 0;
    }
    // Costs a whole display reading, whose values are thrown away. A wrong position is the answer
    // 1 and a success, a good reading the answer 0; any other failure returns its code with the
    // position left at 0.
    int readDiffuserPosition(i1d3Handle, unsigned char* position) override
    {
        // spotread cannot ask for the diffuser; a display reading with it in
        // front of the sensor fails with the wrong sensor position.
        if (position) *position = 0;
        myDevice.config().mode = Mode::emissive;
        const SpotreadResult r = myDevice.read();
        if (r.outcome == Outcome::wrongPosition) {
            if (position) *position = 1;
            return 0;
        }
        return kI1d3Codes.of(r.outcome);
    }

private:
    // The LED type goes first, then the LCD flag: with no LED type, mode 1 gives "l" and mode 0
    // gives "c"; with one, both modes give that type. Only the config changes here, so callers
    // that need the result at once must call apply() or read().
    void configure() { myDevice.config().displayType = !myLedType.empty() ? myLedType : myLcd ? "l" : "c"; }

    SpotreadDevice myDevice;
    bool myLcd = true;
    std::string myLedType;
};

// ---- Spyder --------------------------------------------------------------------------

class SpotreadSpyder final : public SpyderBackend {
public:
    SpotreadSpyder(const spotread::SpotreadSettings& settings, bool x)
        : myDevice(x ? Family::spyderX : Family::spyder, settings)
    {
    }

    // The calls of this class return 1 for success and 0 for failure, the reverse of the other
    // backends, and leave the reason for detailedError to fetch. Only the first instrument, index
    // 0, is ever opened.
    int startup(unsigned char*, int) override
    {
        if (!myDevice.open(0)) {
            myDetailed = spyderError::openUSB;
            return 0;
        }
        myStarted = true;
        myDetailed = 0;
        myDevice.config().mode = Mode::emissive;
        return 1;
    }
    // There is nothing to write, so the answer only tells whether startup has succeeded; setLED
    // does the same. Neither touches the detailed error.
    int writeAmbientLightControlRegVal(int) override { return myStarted ? 1 : 0; }
    int readAmbientLightLevel(std::uint16_t* level) override
    {
        if (level) *level = 0;
        if (!myStarted) return failed(spyderError::notInitialized);
        myDevice.config().mode = Mode::ambient;
        const SpotreadResult r = myDevice.read();
        // Restored before the outcome is looked at, so every way out below leaves the config ready
        // for display readings.
        myDevice.config().mode = Mode::emissive;
        // An instrument without an ambient mode reads no light, and that is no failure.
        if (r.outcome == Outcome::noAmbient) return 1;
        if (r.outcome != Outcome::ok) return failed(std::uint32_t(kSpyderCodes.of(r.outcome)));
        // Rounded and held to 16 bits: 412.6 lux gives 413, and 70000 gives 65535.
        if (level) *level = std::uint16_t(std::clamp(std::lround(r.lux), 0L, 65535L));
        return 1;
    }
    int setLED(int, int) override { return myStarted ? 1 : 0; }
    int useCalibration(int index) override
    {
        if (!myStarted) return failed(spyderError::notInitialized);
        const SpyderCorrection* c = spyderCorrection(index);
        // An unknown index counts as "LCD", which matches none of the kinds below and so reaches
        // the general search.
        const std::string kind = c ? c->displayType : "LCD";
        std::string type;
        // "CCFL" alone could also hit a wide-gamut entry, so "Wide" goes into the second list
        // here, while the wide-gamut kind asks for both words in the first.
        if (kind == "CCFL")
            type = myDevice.displayType({"CCFL"}, {"Wide"});
        else if (kind == "Wide Gamut CCFL")
            type = myDevice.displayType({"Wide", "CCFL"});
        else if (kind == "White LED")
            type = myDevice.displayType({"White LED"});
        else if (kind == "RGB LED")
            type = myDevice.displayType({"RGB LED"});
        // Reached for plain LCD, for a kind not named above, and when spotread lists no type for
        // the kind. An instrument with fewer display types thus falls back to a general one
        // instead of failing.
        if (type.empty()) type = myDevice.displayType({"LCD"}, {"LED", "CCFL"});
        myDevice.config().displayType = type;
        return 1;
    }
    int getXYZ(int, std::int32_t* X, std::int32_t* Y, std::int32_t* Z) override
    {
        if (!myStarted) return failed(spyderError::notInitialized);
        myDevice.config().mode = Mode::emissive;
        const SpotreadResult r = myDevice.read();
        if (r.outcome != Outcome::ok) return failed(std::uint32_t(kSpyderCodes.of(r.outcome)));
        std::int32_t* out[3] = {X, Y, Z};
        // Results are whole thousandths: 95.047 becomes 95047. The clamp comes before the cast
        // because converting a double beyond the 32-bit range is undefined. Null outputs are
        // skipped.
        for (int i = 0; i < 3; ++i)
            if (out[i]) *out[i] = std::int32_t(std::clamp(std::round(r.xyz[i] * 1000.0), -2147483648.0, 2147483647.0));
        myDetailed = 0;
        return 1;
    }
    std::uint32_t detailedError(std::uint8_t* systemError) override
    {
        if (systemError) *systemError = 0;
        return myDetailed;
    }
    int shutdown() override
    {
        myDevice.close();
        // From here on readings and useCalibration fail with notInitialized until startup succeeds
        // again.
        myStarted = false;
        return 1;
    }

private:
    int failed(std::uint32_t detailed)
    {
        myDetailed = detailed;
        return 0;
    }

    SpotreadDevice myDevice;
    bool myStarted = false;
    // Holds the latest failure. A successful startup or getXYZ sets it back to 0; the other calls
    // leave it as it is when they succeed.
    std::uint32_t myDetailed = 0;
};

// ---- i1Pro 3 and i1Pro ----------------------------------------------------------------

class SpotreadXrite final : public XriteBackend {
public:
    SpotreadXrite(const spotread::SpotreadSettings& settings, XriteLibrary library)
        : myDevice(library == XriteLibrary::i1Pro3 ? Family::i1Pro3 : Family::i1Pro, settings), myLibrary(library)
    {
    }

    std::string globalOptionD(const char* key) override
    {
        if (key && std::strcmp(key, "SDKVersion") == 0) return "spotread " + myDevice.version();
        return {};
    }
    int globalOption(const char* key, char* buffer, std::int32_t* size) override
    {
        std::string value;
        if (key && std::strcmp(key, "LastErrorText") == 0) value = myLastErrorText;
        if (key && std::strcmp(key, "LastErrorNumber") == 0) {
            char text[32];
            // The two libraries write the number differently: code 26 reads "1a" for the i1Pro and
            // "26" for the i1Pro 3.
            std::snprintf(text, sizeof text, myLibrary == XriteLibrary::i1Pro ? "%x" : "%d", myLastError);
            value = text;
        }
        copyOptionText(value, buffer, size);
        return 0;
    }
    int setGlobalOption(const char* key, const char* value) override
    {
        // Resetting closes the device, drops the waiting sample and returns to XYZ output, so
        // openDevice is needed before the next reading. The last error is kept, and other keys are
        // accepted without effect.
        if (key && value && std::strcmp(key, "Reset") == 0 && std::strcmp(value, "All") == 0) {
            myDevice.close();
            mySamples.clear();
            myXyY = false;
        }
        return 0;
    }
    // The list handed out is the storage of myHandles: it belongs to this object, must not be
    // freed by the caller, and is valid only until the next call of devices() or the end of the
    // object.
    int devices(XriteDeviceTag*** list, std::int32_t* count) override
    {
        myHandles.clear();
        for (int i = 0; i < myDevice.count(); ++i) myHandles.push_back(handleFor<XriteDeviceTag*>(i));
        if (list) *list = myHandles.data();
        if (count) *count = std::int32_t(myHandles.size());
        return 0;
    }
    int openDevice(XriteDeviceTag* handle) override
    {
        if (!myDevice.open(indexOf(handle))) return failed(xriteResult::noDevice, "no instrument");
        myDevice.config().mode = Mode::emissive;
        return 0;
    }
    int closeDevice(XriteDeviceTag*) override
    {
        myDevice.close();
        return 0;
    }
    int setOption(XriteDeviceTag*, const char* key, const char* value) override
    {
        const std::string k = key ? key : "", v = value ? value : "";
        // An unknown mode is the one value this call refuses, and the earlier mode then stays.
        // Other keys are ignored with success.
        if (k == xriteOption::measurementMode) {
            if (v == xriteOption::emissionSpot)
                myDevice.config().mode = Mode::emissive;
            else if (v == xriteOption::ambientLightSpot)
                myDevice.config().mode = Mode::ambient;
            else if (v.find("Reflectance") != std::string::npos)
                myDevice.config().mode = Mode::reflective;
            else
                return failed(xriteResult::invalidArgument, "unknown measurement mode " + v);
        }
        // Changes only how triStimulus hands out the sample, which is stored as XYZ, so the colour
        // space may be switched between the trigger and the fetch. Any value other than cieXyY
        // means XYZ.
        if (k == xriteOption::colorSpace) myXyY = v == xriteOption::cieXyY;
        return 0;
    }
    int option(XriteDeviceTag*, const char* key, char* buffer, std::int32_t* size) override
    {
        // spotread tells neither the serial number nor the time since the
        // last calibration: "not available".
        std::string value;
        const std::string k = key ? key : "";
        if (k == "SDKVersion") value = "spotread " + myDevice.version();
        if (k == "LastError") value = myLastErrorText;
        copyOptionText(value, buffer, size);
        return 0;
    }
    int calibrate(XriteDeviceTag*) override
    {
        const SpotreadResult r = myDevice.calibrate();
        if (r.outcome != Outcome::ok) return failed(kXriteCodes.of(r.outcome), r.text);
        return 0;
    }
    int triggerMeasurement(XriteDeviceTag*) override
    {
        // Cleared before the reading, so after a failed trigger no old sample can be fetched. It
        // also means at most one sample waits at a time.
        mySamples.clear();
        const SpotreadResult r = myDevice.read();
        if (r.outcome != Outcome::ok) return failed(kXriteCodes.of(r.outcome), r.text);
        mySamples.push_back({r.xyz[0], r.xyz[1], r.xyz[2]});
        return 0;
    }
    std::int32_t availableSamples(XriteDeviceTag*) override { return std::int32_t(mySamples.size()); }
    int triStimulus(XriteDeviceTag*, float values[3], int index) override
    {
        // After a good trigger only index 0 passes. Fetching does not use the sample up, so it can
        // be read again until the next trigger or reset.
        if (index < 0 || std::size_t(index) >= mySamples.size()) return failed(xriteResult::failed, "no reading waits");
        const std::array<double, 3>& xyz = mySamples[std::size_t(index)];
        if (!values) return 0;
        // In this mode the three values are x, y and Y, in that order, instead of X, Y and Z.
        if (myXyY)
            XYZ2xyY(float(xyz[0]), float(xyz[1]), float(xyz[2]), &values[0], &values[1], &values[2]);
        else
            for (int i = 0; i < 3; ++i) values[i] = float(xyz[std::size_t(i)]);
        return 0;
    }
    std::int32_t buttonStatus(XriteDeviceTag*) override { return 0; }

private:
    // Keeps code and text for the LastError options and returns the code, so a call can fail in
    // one statement. Successful calls do not clear them, so they describe the latest failure, not
    // the latest call.
    int failed(int code, std::string text)
    {
        myLastError = code;
        myLastErrorText = std::move(text);
        return code;
    }

    SpotreadDevice myDevice;
    XriteLibrary myLibrary;
    std::vector<XriteDeviceTag*> myHandles;
    std::vector<std::array<double, 3>> mySamples;
    bool myXyY = false;
    int myLastError = 0;
    std::string myLastErrorText;
};

// ---- i1Studio ------------------------------------------------------------------------

class SpotreadI1Studio final : public I1StudioBackend {
public:
    explicit SpotreadI1Studio(const spotread::SpotreadSettings& settings) : myDevice(Family::i1Studio, settings) {}

    std::string option(const char* key) override
    {
        const std::string k = key ? key : "";
        if (k == "SDKVersion") return "spotread " + myDevice.version();
        if (k == "SerialNumber") {
            // Only a connect asks for it: what comes next is a calibration again.
            myCalibrated = false;
            return {};
        }
        // spotread cannot read the dial: it answers what the next step needs.
        if (k == "SensorPosition") return myCalibrated ? "Substrate" : "WhiteTile";
        if (k == "LastErrorText" || k == "LastError") return myLastErrorText;
        if (k == "LastErrorNumber") return std::to_string(myLastError);
        return {};
    }
    int setOption(const char* key, const char* value) override
    {
        // Any value containing "Emission" selects emissive and everything else reflective; unlike
        // SpotreadXrite, no mode is refused.
        if (key && value && std::strcmp(key, "MeasurementMode") == 0)
            myDevice.config().mode = std::strstr(value, "Emission") ? Mode::emissive : Mode::reflective;
        return 0;
    }
    int isConnected() override
    {
        // This question is also the connect step: no other call of the class opens the instrument.
        // A failure is returned directly, so the last error stays unchanged and the error handler
        // is not called.
        if (!myDevice.isOpen() && !myDevice.open(0)) return i1StudioResult::deviceNotConnected;
        return 0;
    }
    int buttonStatus() override { return 0; }
    int calibrate() override
    {
        const SpotreadResult r = myDevice.calibrate();
        if (r.outcome != Outcome::ok) return failed(kI1StudioCodes.of(r.outcome), r.text);
        myCalibrated = true;
        return 0;
    }
    int triggerMeasurement() override
    {
        // Dropped first, so a failed reading cannot be followed by triStimulus handing out the
        // values of the one before.
        myHaveReading = false;
        const SpotreadResult r = myDevice.read();
        if (r.outcome != Outcome::ok) return failed(kI1StudioCodes.of(r.outcome), r.text);
        std::copy(r.xyz, r.xyz + 3, myReading);
        myHaveReading = true;
        return 0;
    }
    // The index is ignored, since one reading is kept. It stays available for repeated fetches
    // until the next trigger.
    int triStimulus(float xyz[3], int) override
    {
        if (!myHaveReading) return failed(i1StudioResult::unknown, "no reading waits");
        if (xyz)
            for (int i = 0; i < 3; ++i) xyz[i] = float(myReading[i]);
        return 0;
    }
    // One handler is kept: a new one replaces the old, and null turns reporting off. The context
    // is stored as a bare pointer, so it must stay valid for as long as the handler is registered.
    void registerErrorHandler(I1StudioErrorHandler handler, void* context) override
    {
        myHandler = handler;
        myContext = context;
    }

private:
    int failed(int code, std::string text)
    {
        myLastError = code;
        myLastErrorText = std::move(text);
        // Runs on the failing call's own thread before that call returns, with code and text
        // already stored, so the handler can ask for the LastError options. The text pointer leads
        // into myLastErrorText and holds only until the next failure replaces it.
        if (myHandler) myHandler(myContext, code, myLastErrorText.c_str(), "spotread");
        return code;
    }

    SpotreadDevice myDevice;
    // Stands for the dial position reported by SensorPosition. A successful calibration sets it
    // and a request for the serial number clears it; a failed calibration leaves it unchanged.
    bool myCalibrated = false;
    double myReading[3] = {0, 0, 0};
    bool myHaveReading = false;
    int myLastError = 0;
    std::string myLastErrorText;
    I1StudioErrorHandler myHandler = nullptr;
    void* myContext = nullptr;
};

} // namespace

// Like the three factories below, returns a new object with a SpotreadDevice of its own; opening
// the instrument is left to the caller's later calls.
std::shared_ptr<I1d3Backend> makeSpotreadI1d3(const spotread::SpotreadSettings& settings)
{
    return std::make_shared<SpotreadI1d3>(settings);
}

std::shared_ptr<SpyderBackend> makeSpotreadSpyder(const spotread::SpotreadSettings& settings, bool x)
{
    return std::make_shared<SpotreadSpyder>(settings, x);
}

// The library chosen here decides both the instrument family and how LastErrorNumber is written.
std::shared_ptr<XriteBackend> makeSpotreadXrite(const spotread::SpotreadSettings& settings, XriteLibrary library)
{
    return std::make_shared<SpotreadXrite>(settings, library);
}

std::shared_ptr<I1StudioBackend> makeSpotreadI1Studio(const spotread::SpotreadSettings& settings)
{
    return std::make_shared<SpotreadI1Studio>(settings);
}

} // namespace orvane
