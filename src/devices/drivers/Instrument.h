#pragma once

// The viewer's instrument drivers: small objects compiled into the client,
// one per vendor library, that the measurement panel and the calibrator's
// viewer-driver mode use in place of an instrument plug-in. `instrument` is
// their base: state, errors, the measuring loop and the progress callback.
//
// Ownership: drivers are shared (std::shared_ptr) between the global list of
// InstrumentDefinitions.h and whoever selected one.
//
// Threads: a driver is not thread-safe. The calibrator calls it from its
// measuring thread under the measuring path's sensor lock, the measurement
// panel from the viewer thread. Every operation that talks to a device first
// looks at the calling thread's cancel (foundation/Cancellation.h: the run
// that drives it installs its token there, and any thread may request it).
// Device waits block the caller through the engine's clock, whose pauses end
// at that cancel.

#include <functional>
#include <string>

#include "devices/instruments/InstrumentParams.h"
#include "foundation/Logger.h"
#include "spectral/Spectrum.h"

namespace orvane {

namespace instrumentError {
/// The progress callback asked the measuring loop to stop.
inline constexpr int measureAborted = 8015;
} // namespace instrumentError

/// What a definition folder's manifest gives a driver.
struct instrumentDefinition {
    std::string name;   ///< the manifest's `name`; also the driver's log channel
    std::string uiName; ///< shown and matched by findInstrumentByName
    float hotspotX = 0;
    float hotspotY = 0;
    std::string sensorImagePath; ///< the folder's "sensor.tif"
};

/// A point in the sensor picture.
struct instrumentHotspot {
    float x = 0;
    float y = 0;
};

class instrument {
public:
    /// Stage 0 after each reading of the loop, 1 once the reading is taken;
    /// false stops the loop (8015).
    using ProgressCallback = std::function<bool(instrument& driver, int stage)>;

    instrument();
    instrument(const instrument&) = delete;
    instrument& operator=(const instrument&) = delete;
    virtual ~instrument();

    /// Takes the definition and clears every flag, the error and the callback.
    virtual void setDefinition(instrumentDefinition definition);
    /// Shuts the vendor library down.
    virtual void release();
    virtual bool connect() = 0;
    virtual void disconnect();
    virtual bool checkConnection();
    /// The sensor calibration asked for before measuring.
    virtual bool calibrate() = 0;
    virtual bool isCalibrated() = 0;
    virtual bool selectDefaultMode() = 0;
    /// kMeasureReflective, kMeasureEmissive or kMeasureAmbient.
    virtual bool setMeasurementMode(int mode) = 0;
    /// Returns a built-in sensor to its rest state.
    virtual void parkSensor();
    virtual bool triggerMeasurement();
    virtual bool isMeasurementTriggered();
    virtual bool isCalibrating();
    /// Trigger, readings and get as one call; either output may be null.
    virtual bool measure(float* xyz, SpectrumRecord* record) = 0;
    /// Reads the device once; on success the reading waits in XYZ.
    virtual bool takeReading() = 0;
    /// Copies the waiting reading; either output may be null.
    virtual bool getMeasurement(float* xyz, SpectrumRecord* record) = 0;
    /// Illuminance in lux.
    virtual bool measureAmbient(double* lux);
    virtual bool calibrateAmbient();
    virtual void setMonitorIndex(int index);
    /// Whether the device is in its calibration, or its measuring, mode;
    /// every driver answers true (the calibrator asks before the set-up).
    virtual bool calibrationModeSelected();
    virtual bool measurementModeSelected();
    /// Whether the sensor calibration wants the sensor on its tile (else a
    /// black surface); whether the sensor places the patch itself. No
    /// driver does either.
    virtual bool calibrationUsesTile();
    virtual bool positionsPatch();
    /// Seconds a reading should take at most.
    virtual double expectedMeasurementTime();
    virtual bool isBuiltInSensor();
    virtual bool hasSpectralData();
    /// Records a code and the text the driver's table gives it.
    virtual void setError(int code, const std::string& detail);
    virtual std::string errorText() const;
    virtual int errorCode() const;
    virtual void clearError();
    virtual bool ambientCalibrationRequired();
    virtual bool calibrationRequired();
    virtual bool isMeasurementReady();
    virtual void setProgressCallback(ProgressCallback callback);
    virtual bool reportProgress(int stage);
    virtual std::string uiName() const;
    virtual instrumentHotspot hotspot() const;
    virtual std::string sensorImagePath() const;

    /// The definition's name.
    const std::string& name() const { return myName; }
    /// The detail text that came with the last error (the table text stays
    /// the error text), "" when none.
    const std::string& errorDetail() const { return myErrorDetail; }
    int monitorIndex() const { return myMonitorIndex; }

    /// The text of a code in the table every driver shares.
    static const char* baseErrorText(int code);

protected:
    /// The calling thread's cancel.
    static bool cancelled();
    /// When cancelled: records 8014 and answers true.
    bool stopWhenCancelled();
    /// Blocks for the engine's clock.
    static void wait(int milliseconds);
    /// Whether two readings agree as the colorimeter plug-ins' readings must
    /// (Settling.h).
    static bool readingsAgree(const float first[3], const float second[3]);
    /// The base's error recording, for drivers whose own table lacks a code.
    void setBaseError(int code, const std::string& detail);
    /// The measuring loop most drivers run: trigger with `inMeasure` set,
    /// read up to settleLimit times with a progress report after each, then
    /// get the reading.
    bool runMeasuringLoop(float* xyz, SpectrumRecord* record, bool& inMeasure);
    /// Stores a reading: ready, no longer triggered.
    void storeReading(const float xyz[3]);
    /// getMeasurement as the drivers share it: 8014 when cancelled, 8003 when
    /// not connected, 8009 without a reading; else copies XYZ and the record
    /// into the outputs given.
    bool giveReading(float* xyz, SpectrumRecord* record);

    myLogger myLog;
    int myMonitorIndex = 0;
    std::string myName;
    std::string myUiName;
    instrumentHotspot myHotspot;
    std::string mySensorImagePath;
    bool myConnected = false;
    bool myTriggered = false;
    bool myReady = false;
    SpectrumRecord myRecord;
    float myXYZ[3] = {};
    int mySettleLimit = 0;
    int myLoopCounter = 0;
    std::string myErrorText;
    int myErrorCode = 0;
    std::string myErrorDetail;
    ProgressCallback myProgress;
};

} // namespace orvane
