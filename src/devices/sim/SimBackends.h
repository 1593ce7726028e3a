/*
 * Declares five in-process backends that stand behind the abstract interfaces of the vendor
 * libraries, so that calling code can run with no hardware attached. Each class overrides its
 * interface's calls and owns one SimInstrument by value, which instrument() hands out by
 * reference. What calls leave behind, such as a chosen calibration, a list of options or a last
 * reading, is kept in plain members beside it. Some of those members are public and can be read or
 * changed directly, and no lock is declared here to guard them.
 */
#pragma once

// The simulated instruments behind the library layers: each answers its
// library's calls from a SimInstrument (set-up, scripts, call log, readings
// of the simulated display at the patch colour).

#include <string>
#include <vector>

#include "devices/sim/SimInstrument.h"
#include "devices/vendor/DiscusLibrary.h"
#include "devices/vendor/I1StudioLibrary.h"
#include "devices/vendor/I1d3Library.h"
#include "devices/vendor/SpyderLibraries.h"
#include "devices/vendor/XriteLibraries.h"

namespace orvane {

class SimI1d3 : public I1d3Backend {
public:
    explicit SimI1d3(SimInstrumentSettings settings);
    // Refers to the member itself and not to a copy, so the reference must not be kept longer than
    // the backend object lives.
    SimInstrument& instrument() { return mySim; }

    int initialize() override;
    int destroy() override;
    std::uint16_t numberOfDevices() override;
    int deviceHandle(int index, i1d3Handle* handle) override;
    int deviceOpen(i1d3Handle handle) override;
    int deviceClose(i1d3Handle handle) override;
    int setTargetLCDTime(i1d3Handle handle, double seconds) override;
    int setLEDControl(i1d3Handle handle, int mode, double first, double second, int count) override;
    int deviceInfo(i1d3Handle handle, i1d3DeviceInfo* info) override;
    int serialNumber(i1d3Handle handle, char* serial) override;
    int calibrationList(i1d3Handle handle, int* count, i1d3CalibrationEntry* entries) override;
    int calibration(i1d3Handle handle, i1d3CalibrationEntry* entry) override;
    int setCalibrationFromFile(i1d3Handle handle, const char* path) override;
    int setMeasurementMode(i1d3Handle handle, int mode) override;
    int measureXYZ(i1d3Handle handle, double xyz[3]) override;
    int measureAmbient(i1d3Handle handle, double ambient[3]) override;
    int readDiffuserPosition(i1d3Handle handle, unsigned char* position) override;

    /// The correction file last applied, the mode last set (1 LCD, 0 CRT, -1 none).
    std::string correction;
    // CRT is 0, so a zero start value would look like a CRT choice; -1 keeps "never set" apart
    // from it.
    int mode = -1;

private:
    SimInstrument mySim;
};

/// The SpyderX (DCX_, `x` true) or the Spyder4/5 (DC_).
class SimSpyder : public SpyderBackend {
public:
    // The enum class below does not convert to bool, so the two constructors cannot be mixed up: a
    // bool picks this one, a SpyderLibrary value the other.
    SimSpyder(SimInstrumentSettings settings, bool x);
    enum class SpyderLibrary { dcx, dc, dc24 };
    SimSpyder(SimInstrumentSettings settings, SpyderLibrary library);
    SimInstrument& instrument() { return mySim; }

    int startup(unsigned char* buffer, int size) override;
    int writeAmbientLightControlRegVal(int value) override;
    int readAmbientLightLevel(std::uint16_t* level) override;
    int setLED(int mode, int level) override;
    int useCalibration(int index) override;
    int getXYZ(int parameter, std::int32_t* X, std::int32_t* Y, std::int32_t* Z) override;
    std::uint32_t detailedError(std::uint8_t* systemError) override;
    int shutdown() override;

    // Starts at -1 because 0 is an ordinary index; a reader can tell "nothing chosen yet" from
    // "the first one chosen".
    int calibrationIndex = -1; ///< the correction last chosen

private:
    std::string name(const char* call) const;
    SimInstrument mySim;
    bool myX;
    bool myStarted = false;
    std::uint32_t myDetailed = 0;
};

/// The i1Pro 3 (I1PRO3_) or the i1Pro (I1_).
class SimXrite : public XriteBackend {
public:
    SimXrite(SimInstrumentSettings settings, XriteLibrary library);
    SimInstrument& instrument() { return mySim; }

    std::string globalOptionD(const char* key) override;
    int globalOption(const char* key, char* buffer, std::int32_t* size) override;
    int setGlobalOption(const char* key, const char* value) override;
    int devices(XriteDeviceTag*** list, std::int32_t* count) override;
    int openDevice(XriteDeviceTag* handle) override;
    int closeDevice(XriteDeviceTag* handle) override;
    int setOption(XriteDeviceTag* handle, const char* key, const char* value) override;
    int option(XriteDeviceTag* handle, const char* key, char* buffer, std::int32_t* size) override;
    int calibrate(XriteDeviceTag* handle) override;
    int triggerMeasurement(XriteDeviceTag* handle) override;
    std::int32_t availableSamples(XriteDeviceTag* handle) override;
    int triStimulus(XriteDeviceTag* handle, float values[3], int index) override;
    std::int32_t buttonStatus(XriteDeviceTag* handle) override;

    /// The options set on the device, by key.
    std::vector<std::pair<std::string, std::string>> options;
    // The list searched is a vector of pairs, which by itself neither sorts nor rejects repeated
    // keys. Code that pushes to it directly can therefore leave two entries under one key.
    std::string optionValue(const std::string& key) const;

private:
    std::string name(const char* call) const;
    int failed(int code);
    SimInstrument mySim;
    XriteLibrary myLibrary;
    // Plain pointers: clearing or destroying the vector does not free what they point to.
    std::vector<XriteDeviceTag*> myHandles;
    // Kept as doubles although triStimulus() answers in floats, so a value read back may differ
    // from the stored one in its last digits.
    std::vector<std::array<double, 3>> mySamples;
    int myLastError = 0;
};

class SimDiscus : public DiscusBackend {
public:
    explicit SimDiscus(SimInstrumentSettings settings);
    SimInstrument& instrument() { return mySim; }

    int open(DiscusHandle* handle, int option) override;
    int close(DiscusHandle handle) override;
    int deviceCalibrationName(DiscusHandle handle, int index, char* name) override;
    int currentDeviceCalibration(DiscusHandle handle, int* index) override;
    int setPrecision(DiscusHandle handle, int precision) override;
    int selectDeviceCalibration(DiscusHandle handle, int index) override;
    int autoCalibrate(DiscusHandle handle) override;
    int autoMeasure(DiscusHandle handle, DiscusMeasurement* measurement) override;

    // Starts at 0 and not at -1, so a fresh object already counts as having its first calibration
    // in use.
    int selected = 0; ///< the device calibration in use

private:
    SimInstrument mySim;
    std::vector<std::string> myNames;
};

class SimI1Studio : public I1StudioBackend {
public:
    explicit SimI1Studio(SimInstrumentSettings settings);
    SimInstrument& instrument() { return mySim; }

    std::string option(const char* key) override;
    int setOption(const char* key, const char* value) override;
    int isConnected() override;
    int buttonStatus() override;
    int calibrate() override;
    int triggerMeasurement() override;
    int triStimulus(float xyz[3], int index) override;
    void registerErrorHandler(I1StudioErrorHandler handler, void* context) override;

    /// The dial; tests turn it.
    std::string dial;

private:
    int failed(int code);
    SimInstrument mySim;
    std::array<double, 3> myReading{};
    // The reading starts as zeros, which a black patch could also give, so this separate flag has
    // to say whether there is a reading at all.
    bool myHaveReading = false;
    int myLastError = 0;
    // Handler and context belong together and are null until one is registered. The context is an
    // untyped pointer, so whoever registers it has to keep its target alive for as long as the
    // handler may be called.
    I1StudioErrorHandler myHandler = nullptr;
    void* myContext = nullptr;
};

} // namespace orvane
