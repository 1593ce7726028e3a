#pragma once

// The measuring path: the one object through which every colour the engine
// measures passes. It holds the selected instrument (a plug-in, or a viewer
// driver that takes precedence), runs one reading with retries, pauses and
// progress reports, applies the chromaticity correction and ends a reading
// at the cancel of the run that takes it.
//
// The cancel is the measuring thread's (foundation/Cancellation.h): the run
// installs its token on the threads that measure for it, and a request from
// any thread ends the reading there and every device wait under it, while a
// reading on another thread (another calibrator's run, the measurement
// panel) goes on.
//
// Threads: readings run on the calibration thread and hold the sensor lock
// for their whole length, retries, pauses and callbacks included, so the
// callbacks must not take it. The run changes the attached instrument only
// between readings.

#include <cstdint>
#include <string>

#include "foundation/Logger.h"
#include "foundation/Mutex.h"
#include "plugins/framework/Devices.h"
#include "plugins/framework/EngineTypes.h"
#include "spectral/Spectrum.h"

namespace orvane {

/// Result codes of the measuring path (16-bit, 0 success). Other plug-in
/// and driver codes pass through.
namespace measureCode {
inline constexpr std::int16_t noInstrument = 1; ///< or a start failed
inline constexpr std::int16_t noSpectrum = 8001;
inline constexpr std::int16_t driverFailed = 8003;
inline constexpr std::int16_t notMeasuring = 8007;
inline constexpr std::int16_t readFailed = 8009; ///< from a plug-in's measure: repeat the step
inline constexpr std::int16_t cancelled = 8014;
} // namespace measureCode

/// Reading states of measureRecord.
inline constexpr int kRecordStatusFailedTry = 5;
inline constexpr int kRecordStatusMeasured = 4;

class measurementSensor {
public:
    using ProgressCallback = void (*)(void* context, const char* text, int code);
    using WaitCallback = void (*)(void* context, int milliseconds, int one, int zero);

    /// The program's only instance, built at first use and never destroyed.
    static measurementSensor& instance();

    std::int16_t startMeasurement();
    std::int16_t mCheckMeasurement(float xyz[3], bool* measured);
    std::int16_t measureRecord(MeasurementSlot& slot, int* status);
    std::int16_t readMeasurement(SpectrumRecord* record);

    /// Whether the calling thread's run was cancelled: a reading there
    /// answers measureCode::cancelled.
    bool isCancelled() const;

    /// Takes the sensor lock. True, keeping the lock, when `check` is false
    /// or an instrument is attached; otherwise releases it and answers false.
    /// Whoever gets true calls unlock().
    bool isReady(bool check);
    void unlock();

    void setSensor(UUPluginInstrument* plugin);
    /// The viewer driver the run uses instead of the plug-in; null detaches.
    void setDriver(instrument* driver);
    /// Detaches the plug-in and the driver where they are these ones: a
    /// calibrator's end takes its own instrument out and leaves a later
    /// calibrator's attached.
    void release(const UUPluginInstrument* plugin, const instrument* driver);
    UUPluginInstrument* sensor() const { return myPlugin; }
    instrument* driver() const { return myDriver; }
    /// Whether the attached instrument gives spectral readings; ask it while
    /// holding the sensor lock.
    bool offersSpectrum() const;
    /// Whether the readings come from the virtual sensor's table, not from
    /// an instrument: such a run is not recorded.
    bool replaysReadings() const;

    void setChromaticityOffset(float dx, float dy);
    /// The patch window's callbacks; it holds the sensor lock (isReady(true))
    /// while it installs or clears them.
    void setProgressCallback(ProgressCallback callback, void* context);
    void setWaitCallback(WaitCallback callback, void* context);

    /// The attached instrument's own words for its last failed start or
    /// reading (the driver's error text, or the plug-in's); empty once a start
    /// or a reading succeeds, since a stale message would mislead. Any thread.
    std::string lastErrorText() const;
    /// The trace of the last mCheckMeasurement, as written to MEAS_TIME.log.
    std::string lastTrace() const { return myLastTrace; }

    std::int32_t retries = 4;
    std::int32_t waitTime = 500;

private:
    measurementSensor();
    bool attached() const { return myDriver || myPlugin; }
    void pause();
    void progress(const char* text, int code);
    /// What the attached instrument says of its last failure; empty after a success.
    void noteError(bool failed);

    myLogger myLog;
    myMutex mySensorLock;
    UUPluginInstrument* myPlugin = nullptr;
    instrument* myDriver = nullptr;
    float myDx = 0, myDy = 0;
    void* myProgressContext = nullptr;
    void* myWaitContext = nullptr;
    ProgressCallback myProgress = nullptr;
    WaitCallback myWait = nullptr;
    bool myStarted = false;
    // The run's status asks for the text from other threads while a reading
    // holds the sensor lock: the text has a lock of its own.
    mutable myMutex myErrorLock;
    std::string myLastErrorText;
    std::string myLastTrace;
};

/// One reading, then the spectral record when the instrument has one.
std::int16_t measureColor(float xyz[3], bool* measured, SpectrumRecord* record);
std::int16_t measureColorOnce(float xyz[3], bool* measured);
std::int16_t measureColorRecord(MeasurementSlot& slot, int* status);
/// The engine calls it before it shows or measures the next patch.
std::int16_t startNextMeasurement();
void setChromaticityOffset(float dx, float dy);

} // namespace orvane
