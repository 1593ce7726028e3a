#pragma once

// The X-Rite spectrophotometers configured by named options: the i1Pro 3
// through the I1PRO3_ layer (bundle Name "EyeOnePro3") and the i1Pro and
// i1Pro 2 through the I1_ layer ("EyeOne", "EyeOnePro", "EyeOnePro1", "..2",
// "..4", "EyeOneDisplay"). Both read emissive and ambient colour as CIE xyY,
// prompt for the ambient head, and map the libraries' errors to instrument
// codes; the i1Pro also shifts readings by its bundle's white-point
// correction, averages dark readings and runs a prompted black calibration.
//
// Their common protocol sits in UUPluginInstrument_XriteOptions, over a
// table of the library's calls. Each library's device handle and last error
// are process-wide.

#include <cstdint>
#include <string>

#include "devices/instruments/UUPluginInstrument.h"
#include "devices/vendor/XriteLibraries.h"

namespace orvane {

/// A library's calls, so one protocol serves both.
struct XriteCalls {
    std::string (*globalOptionD)(const char* key);
    int (*globalOption)(const char* key, char* buffer, std::int32_t* size);
    int (*setGlobalOption)(const char* key, const char* value);
    int (*getDevices)(XriteDeviceTag*** list, std::int32_t* count);
    int (*openDevice)(XriteDeviceTag* handle);
    int (*closeDevice)(XriteDeviceTag* handle);
    int (*setOption)(XriteDeviceTag* handle, const char* key, const char* value);
    int (*getOption)(XriteDeviceTag* handle, const char* key, char* buffer, std::int32_t* size);
    int (*calibrate)(XriteDeviceTag* handle);
    int (*trigger)(XriteDeviceTag* handle);
    std::int32_t (*samples)(XriteDeviceTag* handle);
    int (*triStimulus)(XriteDeviceTag* handle, float values[3], int index);
    std::int32_t (*button)(XriteDeviceTag* handle);
};

/// What a library keeps for the process.
struct XriteState {
    XriteDeviceTag* handle = nullptr;
    std::int32_t lastError = 0;      ///< the last library error (or its instrument code)
    std::string lastErrorText;
    bool failed = false;             ///< of the last result
    std::string resultText, resultNumber;
    bool ambientSwitch = false;      ///< singleMeasurement reads ambient light
};

class UUPluginInstrument_XriteOptions : public UUPluginInstrument {
public:
    UUPluginInstrument_XriteOptions(const XriteCalls& calls, XriteState& state);

    int mInitFeatures() override;
    bool isConnected() override;
    std::int16_t setCalibration(int displayType) override;
    std::int16_t setCalibrationCorrection(const char* correction) override;
    std::int16_t startMeasurement() override;
    std::int16_t getMeasurement(float* xyz, SpectrumRecord* record) override;
    /// Asks for the ambient head first, then reads ambient light.
    std::int16_t singleMeasurement(float* xyz, SpectrumRecord* record, int value) override;
    std::int16_t deviceInfo() override;
    bool buttonStatus() override;
    std::string lastErrorText() override;

    const XriteState& state() const { return myState; }

protected:
    /// A library result: recorded, and on failure its texts read (each
    /// library tells them its own way). True for 0.
    virtual bool check(int result) = 0;
    /// Where the plug-in's lines go.
    virtual void say(const std::string& text) = 0;
    /// Whether a start while a reading is on the way changes nothing.
    virtual bool startWhileMeasuringIsDone() const = 0;

    /// Sets each option in turn through the check; false at the first failure.
    bool setOptions(std::initializer_list<std::pair<const char*, const char*>> options);
    bool emissionOptions(const char* mode);
    /// One ambient reading in `mode`, its Y as lux: 0, or 1 when any step fails.
    std::int16_t readAmbientLux(const char* mode, double* lux);
    std::string globalText(const char* key);

    const XriteCalls& myCalls;
    XriteState& myState;
};

class UUPluginInstrument_EyeOne3 : public UUPluginInstrument_XriteOptions {
public:
    UUPluginInstrument_EyeOne3();
    ~UUPluginInstrument_EyeOne3() override;
    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;
    UUPlugin_Common* create() override;

    std::int16_t mConnect() override;
    std::int16_t disconnect() override;
    std::int16_t calibrate(int kind, int flag) override;
    std::int16_t setMeasurementMode(int type) override;
    std::int16_t measure() override;
    std::int16_t measureAmbient(double* lux) override;
    bool calibrateAmbient() override;
    float measuringSeconds() override;
    int mapDeviceError(int code);

protected:
    bool check(int result) override;
    void say(const std::string& text) override;
    bool startWhileMeasuringIsDone() const override { return false; }
};

class UUPluginInstrument_EyeOne : public UUPluginInstrument_XriteOptions {
public:
    UUPluginInstrument_EyeOne();
    ~UUPluginInstrument_EyeOne() override;
    /// Changes nothing (-1).
    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;
    UUPlugin_Common* create() override;

    std::int16_t mConnect() override;
    std::int16_t disconnect() override;
    int checkDeviceType() override;
    std::int16_t calibrate(int kind, int flag) override;
    std::int16_t setMeasurementMode(int type) override;
    std::int16_t measure() override;
    std::int16_t measureAmbient(double* lux) override;
    bool calibrateAmbient() override;
    float measuringSeconds() override;
    std::int16_t deviceHook2() override;
    int mapDeviceError(int code);

    /// The white-point correction of the bundle's "corrxyfile.txt", added to
    /// every first reading's x and y (0 without the file).
    static float correctionX();
    static float correctionY();

    /// Calibrations on the tile tried before a black calibration that keeps
    /// failing is given up.
    static constexpr int kBlackCalibrationAttempts = 3;

protected:
    bool check(int result) override;
    void say(const std::string& text) override;
    bool startWhileMeasuringIsDone() const override { return true; }

private:
    void loadCorrection();
    /// One reading (x, y, Y); false on a failed read (the error mapped).
    bool readTriStimulus(float xyY[3]);
};

int createEyeOne3(UUPluginData* data);
int createEyeOne(UUPluginData* data);

} // namespace orvane
