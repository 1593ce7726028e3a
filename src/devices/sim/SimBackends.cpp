#include "devices/sim/SimBackends.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "colour/Colorimetry.h"

namespace orvane {

namespace {

template <std::size_t N>
void copyName(char (&field)[N], const std::string& text)
{
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

template <class Handle>
Handle handleFor(int index)
{
    return reinterpret_cast<Handle>(std::uintptr_t(index + 1));
}

// A reading in thousandths, saturated: a simulated display may be set far
// brighter than a Spyder would ever see.
std::int32_t thousandths(double value)
{
    const double t = std::round(value * 1000.0);
    return std::int32_t(std::clamp(t, -2147483648.0, 2147483647.0));
}

} // namespace

// ---- i1Display Pro ------------------------------------------------------------------

SimI1d3::SimI1d3(SimInstrumentSettings settings) : mySim("i1d3", std::move(settings)) {}

int SimI1d3::initialize()
{
    mySim.log("i1d3Initialize()");
    return mySim.result("i1d3Initialize", 0);
}

int SimI1d3::destroy()
{
    mySim.log("i1d3Destroy()");
    return mySim.result("i1d3Destroy", 0);
}

std::uint16_t SimI1d3::numberOfDevices()
{
    mySim.log("i1d3GetNumberOfDevices()");
    return std::uint16_t(std::clamp(mySim.settings().devices, 0, 65535));
}

int SimI1d3::deviceHandle(int index, i1d3Handle* handle)
{
    mySim.log(callText("i1d3GetDeviceHandle", index));
    const int r = mySim.result("i1d3GetDeviceHandle", index >= 0 && index < mySim.settings().devices ? 0
                                                                                                     : i1d3Result::noDevice);
    if (handle) *handle = r == 0 ? handleFor<i1d3Handle>(index) : nullptr;
    return r;
}

int SimI1d3::deviceOpen(i1d3Handle)
{
    mySim.log("i1d3DeviceOpen()");
    return mySim.result("i1d3DeviceOpen", 0);
}

int SimI1d3::deviceClose(i1d3Handle)
{
    mySim.log("i1d3DeviceClose()");
    return mySim.result("i1d3DeviceClose", 0);
}

int SimI1d3::setTargetLCDTime(i1d3Handle, double seconds)
{
    mySim.log(callText("i1d3SetTargetLCDTime", seconds));
    return mySim.result("i1d3SetTargetLCDTime", 0);
}

int SimI1d3::setLEDControl(i1d3Handle, int mode, double first, double second, int count)
{
    mySim.log(callText("i1d3SetLEDControl", mode, first, second, count));
    return mySim.result("i1d3SetLEDControl", 0);
}

int SimI1d3::deviceInfo(i1d3Handle, i1d3DeviceInfo* info)
{
    mySim.log("i1d3GetDeviceInfo()");
    if (info) {
        *info = i1d3DeviceInfo{};
        copyName(info->name, "i1Display Pro (simulated)");
        info->type = 1;
    }
    return mySim.result("i1d3GetDeviceInfo", 0);
}

int SimI1d3::serialNumber(i1d3Handle, char* serial)
{
    mySim.log("i1d3GetSerialNumber()");
    if (serial) {
        const std::string& s = mySim.settings().serial;
        const std::size_t n = std::min<std::size_t>(s.size(), 31);
        std::memcpy(serial, s.data(), n);
        serial[n] = '\0';
    }
    return mySim.result("i1d3GetSerialNumber", 0);
}

int SimI1d3::calibrationList(i1d3Handle, int* count, i1d3CalibrationEntry* entries)
{
    mySim.log("i1d3GetCalibrationList()");
    const char* names[] = {"Factory Default", "LCD (generic)", "RGB LED Family"};
    if (count) *count = int(std::size(names));
    if (entries)
        for (std::size_t i = 0; i < std::size(names); ++i) {
            entries[i] = i1d3CalibrationEntry{};
            copyName(entries[i].name, names[i]);
        }
    return mySim.result("i1d3GetCalibrationList", 0);
}

int SimI1d3::calibration(i1d3Handle, i1d3CalibrationEntry* entry)
{
    mySim.log("i1d3GetCalibration()");
    if (entry) {
        *entry = i1d3CalibrationEntry{};
        copyName(entry->name, correction.empty() ? std::string("Factory Default") : correction);
    }
    return mySim.result("i1d3GetCalibration", 0);
}

int SimI1d3::setCalibrationFromFile(i1d3Handle, const char* path)
{
    mySim.log(callText("i1d3SetCalibrationFromFile", path));
    const int r = mySim.result("i1d3SetCalibrationFromFile", 0);
    if (r == 0 && path) correction = path;
    return r;
}

int SimI1d3::setMeasurementMode(i1d3Handle, int m)
{
    mySim.log(callText("i1d3SetMeasurementMode", m));
    const int r = mySim.result("i1d3SetMeasurementMode", 0);
    if (r == 0) mode = m;
    return r;
}

int SimI1d3::measureXYZ(i1d3Handle, double xyz[3])
{
    mySim.log("i1d3MeasureXYZ()");
    const int r = mySim.result("i1d3MeasureXYZ", 0);
    if (r == 0 || r == i1d3Result::readingWithWarning) {
        const std::array<double, 3> reading = mySim.reading();
        if (xyz) std::copy(reading.begin(), reading.end(), xyz);
    }
    return r;
}

int SimI1d3::measureAmbient(i1d3Handle, double ambient[3])
{
    mySim.log("i1d3MeasureAmbient()");
    const int r = mySim.result("i1d3MeasureAmbient", 0);
    if (r == 0 && ambient) {
        ambient[0] = mySim.settings().ambientLux;
        ambient[1] = mySim.settings().ambientXy[0];
        ambient[2] = mySim.settings().ambientXy[1];
    }
    return r;
}

int SimI1d3::readDiffuserPosition(i1d3Handle, unsigned char* position)
{
    mySim.log("i1d3ReadDiffuserPosition()");
    if (position) *position = static_cast<unsigned char>(mySim.settings().diffuser);
    return mySim.result("i1d3ReadDiffuserPosition", 0);
}

// ---- Spyder --------------------------------------------------------------------------

SimSpyder::SimSpyder(SimInstrumentSettings settings, bool x)
    : SimSpyder(std::move(settings), x ? SpyderLibrary::dcx : SpyderLibrary::dc)
{
}

// DC24_ reads as DCX_ does, without the parameter of DC_GetXYZ.
SimSpyder::SimSpyder(SimInstrumentSettings settings, SpyderLibrary library)
    : mySim(library == SpyderLibrary::dcx ? "DCX" : library == SpyderLibrary::dc ? "DC" : "DC24", std::move(settings)),
      myX(library != SpyderLibrary::dc)
{
}

std::string SimSpyder::name(const char* call) const { return mySim.library() + "_" + call; }

int SimSpyder::startup(unsigned char*, int size)
{
    mySim.log(callText(name("Startup"), size));
    const int r = mySim.result(name("Startup"), mySim.settings().devices > 0 ? 1 : 0);
    myStarted = r == 1;
    myDetailed = myStarted ? 0 : spyderError::openUSB;
    return r;
}

int SimSpyder::writeAmbientLightControlRegVal(int value)
{
    mySim.log(callText(name("WriteAmbientLightControlRegVal"), value));
    return mySim.result(name("WriteAmbientLightControlRegVal"), myStarted ? 1 : 0);
}

int SimSpyder::readAmbientLightLevel(std::uint16_t* level)
{
    mySim.log(name("ReadAmbientLightLevel") + "()");
    const int r = mySim.result(name("ReadAmbientLightLevel"), myStarted ? 1 : 0);
    if (level) *level = r == 1 ? std::uint16_t(std::clamp(std::lround(mySim.settings().ambientLux), 0L, 65535L)) : 0;
    return r;
}

int SimSpyder::setLED(int mode, int level)
{
    mySim.log(callText(name("SetLED"), mode, level));
    return mySim.result(name("SetLED"), myStarted ? 1 : 0);
}

int SimSpyder::useCalibration(int index)
{
    mySim.log(callText(name("UseCalibration"), index));
    const int r = mySim.result(name("UseCalibration"), myStarted ? 1 : 0);
    if (r == 1) calibrationIndex = index;
    return r;
}

int SimSpyder::getXYZ(int parameter, std::int32_t* X, std::int32_t* Y, std::int32_t* Z)
{
    mySim.log(myX ? name("GetXYZ") + "()" : callText(name("GetXYZ"), parameter));
    const int r = mySim.result(name("GetXYZ"), myStarted ? 1 : 0);
    if (r == 1) {
        const std::array<double, 3> reading = mySim.reading();
        if (X) *X = thousandths(reading[0]);
        if (Y) *Y = thousandths(reading[1]);
        if (Z) *Z = thousandths(reading[2]);
        myDetailed = 0;
    } else {
        myDetailed = myStarted ? mySim.settings().detailedError : spyderError::notInitialized;
    }
    return r;
}

std::uint32_t SimSpyder::detailedError(std::uint8_t* systemError)
{
    mySim.log(name("GetDetailedError") + "()");
    if (systemError) *systemError = myDetailed ? mySim.settings().systemError : 0;
    return myDetailed;
}

int SimSpyder::shutdown()
{
    mySim.log(name("Shutdown") + "()");
    myStarted = false;
    return mySim.result(name("Shutdown"), 1);
}

// ---- i1Pro 3 and i1Pro ----------------------------------------------------------------

SimXrite::SimXrite(SimInstrumentSettings settings, XriteLibrary library)
    : mySim(library == XriteLibrary::i1Pro3 ? "I1PRO3" : "I1", std::move(settings)), myLibrary(library)
{
    for (int i = 0; i < std::max(0, mySim.settings().devices); ++i)
        myHandles.push_back(handleFor<XriteDeviceTag*>(i));
}

std::string SimXrite::name(const char* call) const
{
    return std::string(myLibrary == XriteLibrary::i1Pro3 ? "I1PRO3_" : "I1_") + call;
}

int SimXrite::failed(int code)
{
    if (code != 0) myLastError = code;
    return code;
}

std::string SimXrite::optionValue(const std::string& key) const
{
    for (const auto& [k, v] : options)
        if (k == key) return v;
    return {};
}

std::string SimXrite::globalOptionD(const char* key)
{
    mySim.log(callText(name("GetGlobalOptionD"), key));
    if (key && std::strcmp(key, "SDKVersion") == 0) return "1.0.0 (simulated)";
    return {};
}

int SimXrite::globalOption(const char* key, char* buffer, std::int32_t* size)
{
    mySim.log(callText(name("GetGlobalOption"), key));
    std::string value;
    if (key && std::strcmp(key, "LastErrorText") == 0) value = mySim.settings().lastErrorText;
    if (key && std::strcmp(key, "LastErrorNumber") == 0) {
        value = mySim.settings().lastErrorNumber;
        if (value.empty()) {
            char text[32];
            std::snprintf(text, sizeof text, myLibrary == XriteLibrary::i1Pro ? "%x" : "%d", myLastError);
            value = text;
        }
    }
    copyOptionText(value, buffer, size);
    return 0;
}

int SimXrite::setGlobalOption(const char* key, const char* value)
{
    mySim.log(callText(name("SetGlobalOption"), key, value));
    return failed(mySim.result(name("SetGlobalOption"), 0));
}

int SimXrite::devices(XriteDeviceTag*** list, std::int32_t* count)
{
    mySim.log(name("GetDevices") + "()");
    if (list) *list = myHandles.data();
    if (count) *count = std::int32_t(myHandles.size());
    return failed(mySim.result(name("GetDevices"), 0));
}

int SimXrite::openDevice(XriteDeviceTag*)
{
    mySim.log(name("OpenDevice") + "()");
    return failed(mySim.result(name("OpenDevice"), myHandles.empty() ? xriteResult::noDevice : 0));
}

int SimXrite::closeDevice(XriteDeviceTag*)
{
    mySim.log(name("CloseDevice") + "()");
    return failed(mySim.result(name("CloseDevice"), 0));
}

int SimXrite::setOption(XriteDeviceTag*, const char* key, const char* value)
{
    mySim.log(callText(name("SetOption"), key, value));
    const std::string k = key ? key : "", v = value ? value : "";
    int r = mySim.result(name("SetOption"), 0);
    if (r == 0 && (mySim.refuses(v) || mySim.refuses(k))) r = xriteResult::invalidArgument;
    if (r == 0) {
        auto it = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.first == k; });
        if (it == options.end())
            options.emplace_back(k, v);
        else
            it->second = v;
    }
    return failed(r);
}

int SimXrite::option(XriteDeviceTag*, const char* key, char* buffer, std::int32_t* size)
{
    mySim.log(callText(name("GetOption"), key));
    std::string value;
    const std::string k = key ? key : "";
    if (k == "SerialNumber") value = mySim.settings().serial;
    if (k == "SDKVersion") value = "1.0.0 (simulated)";
    if (k == "TimeSinceLastCalibration") value = "0";
    if (k == "DeviceTypeKey") value = myLibrary == XriteLibrary::i1Pro ? "i1Pro2" : "i1Pro3";
    if (k == "LastError") value = mySim.settings().lastErrorText;
    copyOptionText(value, buffer, size);
    return 0;
}

int SimXrite::calibrate(XriteDeviceTag*)
{
    mySim.log(name("Calibrate") + "()");
    return failed(mySim.result(name("Calibrate"), 0));
}

int SimXrite::triggerMeasurement(XriteDeviceTag*)
{
    mySim.log(name("TriggerMeasurement") + "()");
    const int r = failed(mySim.result(name("TriggerMeasurement"), 0));
    if (r == 0) mySamples.assign(1, mySim.reading());
    return r;
}

std::int32_t SimXrite::availableSamples(XriteDeviceTag*)
{
    mySim.log(name("GetNumberOfAvailableSamples") + "()");
    return mySim.result(name("GetNumberOfAvailableSamples"), std::int32_t(mySamples.size()));
}

int SimXrite::triStimulus(XriteDeviceTag*, float values[3], int index)
{
    mySim.log(callText(name("GetTriStimulus"), index));
    const int r = failed(mySim.result(name("GetTriStimulus"), mySamples.empty() ? xriteResult::failed : 0));
    if (r != 0 || !values) return r;
    const std::array<double, 3>& xyz = mySamples.front();
    if (optionValue(xriteOption::colorSpace) == xriteOption::cieXyY) {
        XYZ2xyY(float(xyz[0]), float(xyz[1]), float(xyz[2]), &values[0], &values[1], &values[2]);
    } else {
        for (int i = 0; i < 3; ++i) values[i] = float(xyz[std::size_t(i)]);
    }
    return 0;
}

std::int32_t SimXrite::buttonStatus(XriteDeviceTag*)
{
    mySim.log(name("GetButtonStatusD") + "()");
    return mySim.settings().button;
}

// ---- Discus --------------------------------------------------------------------------

SimDiscus::SimDiscus(SimInstrumentSettings settings) : mySim("DISCUS", std::move(settings))
{
    myNames = mySim.settings().calibrations;
    // A device's own list: generic types first, then makers' panels; a
    // shorter list from the set-up is filled up the same way (an empty name
    // would match every display type).
    if (myNames.empty())
        myNames = {"Standard", "LCD CCFL", "LCD White LED", "LCD RGB LED", "LCD Wide Gamut CCFL", "OLED", "Projector"};
    for (int i = int(myNames.size()); i < kDiscusCalibrations; ++i) myNames.push_back("Panel type " + std::to_string(i));
    myNames.resize(kDiscusCalibrations);
}

int SimDiscus::open(DiscusHandle* handle, int option)
{
    mySim.log(callText("DISCUSopen", option));
    const int r = mySim.result("DISCUSopen", mySim.settings().devices > 0 ? 0 : -2);
    if (handle) *handle = r == 0 ? 1 : 0;
    return r;
}

int SimDiscus::close(DiscusHandle handle)
{
    mySim.log(callText("DISCUSclose", std::int64_t(handle)));
    return mySim.result("DISCUSclose", 0);
}

int SimDiscus::deviceCalibrationName(DiscusHandle, int index, char* name)
{
    mySim.log(callText("DISCUSgetdevicecalname", index));
    if (!name) return -6;
    if (index < 0 || index >= kDiscusCalibrations) {
        name[0] = '\0';
        return -6;
    }
    const std::string& n = myNames[std::size_t(index)];
    const std::size_t len = std::min<std::size_t>(n.size(), kDiscusNameSize - 1);
    std::memcpy(name, n.data(), len);
    name[len] = '\0';
    return mySim.result("DISCUSgetdevicecalname", 0);
}

int SimDiscus::currentDeviceCalibration(DiscusHandle, int* index)
{
    mySim.log("DISCUSgetcurrentdevicecal()");
    if (index) *index = selected;
    return mySim.result("DISCUSgetcurrentdevicecal", 0);
}

int SimDiscus::setPrecision(DiscusHandle, int precision)
{
    mySim.log(callText("DISCUSsetprecision", precision));
    return mySim.result("DISCUSsetprecision", 0);
}

int SimDiscus::selectDeviceCalibration(DiscusHandle, int index)
{
    mySim.log(callText("DISCUSselectdevicecal", index));
    const int r = mySim.result("DISCUSselectdevicecal", index >= 0 && index < kDiscusCalibrations ? 0 : -6);
    if (r == 0) selected = index;
    return r;
}

int SimDiscus::autoCalibrate(DiscusHandle)
{
    mySim.log("DISCUSautocal()");
    return mySim.result("DISCUSautocal", 0);
}

int SimDiscus::autoMeasure(DiscusHandle, DiscusMeasurement* measurement)
{
    mySim.log("DISCUSautomeas()");
    const std::array<double, 3> reading = mySim.reading();
    if (measurement) {
        measurement->X = float(reading[0]);
        measurement->Y = float(reading[1]);
        measurement->Z = float(reading[2]);
        // The record carries the status; the call itself succeeds.
        measurement->status = mySim.result("DISCUSautomeas", 0);
    }
    return 0;
}

// ---- i1Studio ------------------------------------------------------------------------

SimI1Studio::SimI1Studio(SimInstrumentSettings settings) : mySim("i1Studio", std::move(settings))
{
    dial = mySim.settings().dial;
}

int SimI1Studio::failed(int code)
{
    if (code != 0) {
        myLastError = code;
        if (myHandler) myHandler(myContext, code, mySim.settings().lastErrorText.c_str(), "simulated");
    }
    return code;
}

std::string SimI1Studio::option(const char* key)
{
    mySim.log(callText("I1STUDIO_GetOption", key));
    const std::string k = key ? key : "";
    if (k == "SDKVersion") return "1.0.0 (simulated)";
    if (k == "SerialNumber") return mySim.settings().serial;
    if (k == "SensorPosition") return dial;
    if (k == "LastErrorText" || k == "LastError") return mySim.settings().lastErrorText;
    if (k == "LastErrorNumber")
        return mySim.settings().lastErrorNumber.empty() ? std::to_string(myLastError) : mySim.settings().lastErrorNumber;
    return {};
}

int SimI1Studio::setOption(const char* key, const char* value)
{
    mySim.log(callText("I1STUDIO_SetOption", key, value));
    int r = mySim.result("I1STUDIO_SetOption", 0);
    if (r == 0 && (mySim.refuses(value ? value : "") || mySim.refuses(key ? key : ""))) r = i1StudioResult::invalidArgument;
    return failed(r);
}

int SimI1Studio::isConnected()
{
    mySim.log("I1STUDIO_IsConnected()");
    return mySim.result("I1STUDIO_IsConnected", mySim.settings().devices > 0 ? 0 : i1StudioResult::deviceNotConnected);
}

int SimI1Studio::buttonStatus()
{
    mySim.log("I1STUDIO_GetButtonStatus()");
    return mySim.settings().button;
}

int SimI1Studio::calibrate()
{
    mySim.log("I1STUDIO_Calibrate()");
    return failed(mySim.result("I1STUDIO_Calibrate", dial == "WhiteTile" ? 0 : i1StudioResult::wrongSensorPosition));
}

int SimI1Studio::triggerMeasurement()
{
    mySim.log("I1STUDIO_TriggerMeasurement()");
    const int r = failed(mySim.result("I1STUDIO_TriggerMeasurement", 0));
    if (r == 0) {
        myReading = mySim.reading();
        myHaveReading = true;
    }
    return r;
}

int SimI1Studio::triStimulus(float xyz[3], int index)
{
    mySim.log(callText("I1STUDIO_GetTriStimulus", index));
    const int r = failed(mySim.result("I1STUDIO_GetTriStimulus", myHaveReading ? 0 : i1StudioResult::unknown));
    if (r == 0 && xyz)
        for (int i = 0; i < 3; ++i) xyz[i] = float(myReading[std::size_t(i)]);
    return r;
}

void SimI1Studio::registerErrorHandler(I1StudioErrorHandler handler, void* context)
{
    mySim.log("I1STUDIO_RegisterErrorHandler()");
    myHandler = handler;
    myContext = context;
}

} // namespace orvane
