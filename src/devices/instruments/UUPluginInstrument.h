#pragma once

// The instrument plug-in interface: how the calibration run and the engine's
// measuring path drive a colorimeter or spectrophotometer (connect, features,
// sensor calibration, measurement type and display correction, a reading with
// XYZ and a spectrum, ambient light, disconnect). Every instrument plug-in
// derives from it; the class is also the proxy of every instrument bundle.
//
// Unlike monitors, instruments take no numbered messages after set-up: the
// run takes the implementation object from the data block and calls it.
//
// Threads: the run's calibration thread and its workers, always under the
// run's sensor lock; nothing here locks.

#include <cstdint>
#include <string>

#include "devices/instruments/InstrumentParams.h"
#include "plugins/framework/UUPlugin.h"

namespace orvane {

class UUPluginInstrument : public UUPlugin {
public:
    UUPluginInstrument();
    ~UUPluginInstrument() override;

    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;
    /// Instrument codes 8000-8014 are traced and returned, 0 and 7006
    /// returned, every other code dropped (0).
    int reportError(int code) override;
    int errorName(int code, std::string& text) override;
    int playNamedSound(const char* name, void* out, double value, double duration) override;
    int soundControl(int first, int second) override;
    int sendSoundValues(std::int64_t first, std::int64_t second) override;
    int mInitFeatures() override;
    int adoptParams() override;
    UUPlugin_Common* create() override;
    int messageName(int code, std::string& text) override;

    virtual std::int16_t errorMessage(int code);
    virtual void setFeature(int n);
    virtual void clearFeature(int n);
    virtual bool hasFeature(int n);
    virtual void dumpFeatures(int mode);
    virtual void dumpMeasured(const float* xyz, const SpectrumRecord* record, int count);
    virtual std::int16_t setTileCalibrationNeeded(bool flag);
    virtual std::int16_t setCalibrationNeeded(bool flag);
    virtual bool tileCalibrationNeeded();
    virtual bool calibrationNeeded();
    virtual int featureName(int n, std::string& text);
    virtual int checkDeviceType();
    virtual std::int16_t deviceHook1();
    virtual std::int16_t deviceHook2();
    virtual std::int16_t deviceInfo();
    virtual std::int16_t mConnect();
    virtual std::int16_t disconnect();
    virtual bool isConnected();
    /// The display type: feature 33 ("apertureCRT") or 34 ("apertureLCD").
    virtual std::int16_t setCalibration(int displayType);
    /// The display correction by name or file (the bundle's LoadCalibration
    /// or LoadCalibrationFile).
    virtual std::int16_t setCalibrationCorrection(const char* correction);
    virtual std::int16_t setMeasurementMode(int type);
    /// Kind 97 ("calibrateWhite") or 98 ("calibrateBlack").
    virtual std::int16_t calibrate(int kind, int flag);
    virtual std::int16_t startMeasurement();
    virtual std::int16_t measure();
    /// XYZ (three floats) and the spectrum of the last reading; either may be null.
    virtual std::int16_t getMeasurement(float* xyz, SpectrumRecord* record);
    virtual std::int16_t singleMeasurement(float* xyz, SpectrumRecord* record, int value);
    virtual bool buttonStatus();
    virtual std::int16_t deviceHook3();
    virtual void setSoundEnabled(std::int16_t flag);
    virtual void setAborted(std::uint8_t flag);
    virtual void setMonitorIndex(int index);
    virtual bool calibrationModeSelected();
    virtual bool measurementModeSelected();
    virtual std::int16_t measureAmbient(double* lux);
    virtual bool calibrateAmbient();
    /// How long a reading may take before the measuring path reports it slow.
    virtual float measuringSeconds();
    virtual std::string lastErrorText();

    /// The parameter block (equal to `params` once set up).
    UUInstrumentParams* instrumentParams = nullptr;

protected:
    bool aborted() const { return instrumentParams && instrumentParams->aborted; }
    /// The reading protocol of singleMeasurement: start, poll measure with a
    /// progress message per pass, fetch. A host that answers "cancel" ends
    /// it with 7006; a failing measure ends it with its status.
    std::int16_t runSingleMeasurement(float* xyz, SpectrumRecord* record, int value);
    /// getMeasurement of the plug-ins that keep their reading in the block.
    std::int16_t copyReading(float* xyz, SpectrumRecord* record, bool withSpectrum);
};

/// The main procedure of every instrument bundle: refreshes the
/// implementation's parameter pointer and answers 0 to every message.
int instrumentPluginMainProc(UUPluginData* data, int code);

} // namespace orvane
