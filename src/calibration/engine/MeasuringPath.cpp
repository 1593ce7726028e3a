/*
 * Runs readings on one shared sensor object that talks to either a driver or a plug-in. A
 * measurement is started first, then checked with retries, and the spectrum is fetched afterwards
 * from the same reading. Each of these steps takes the sensor lock for itself and releases it, so
 * the instrument is checked again at every step. Cancellation is tested around each device call
 * and callback, and wins over whatever code the device gave. The free functions at the end forward
 * the engine's calls to the shared object.
 */
#include "calibration/engine/MeasuringPath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "colour/Colorimetry.h"
#include "devices/drivers/Instrument.h"
#include "devices/instruments/SpecialSensors.h"
#include "devices/instruments/UUPluginInstrument.h"
#include "devices/instruments/VirtualSensorRecording.h"
#include "foundation/Cancellation.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {

namespace {

// An instrument that answers "repeat" for ever would hold the sensor lock
// for ever; past this many repeats the answer counts as a failed try.
constexpr int kMaxRepeats = 50;

std::string formatted(const char* format, double a, double b, double c)
{
    char text[128];
    // Text longer than 127 characters is cut, not overrun.
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

measurementSensor& measurementSensor::instance()
{
    // A local static is initialised once even when two threads arrive together. Only the pointer
    // is static, so no destructor runs at program exit.
    static measurementSensor* sensor = new measurementSensor();
    return *sensor;
}

measurementSensor::measurementSensor()
    : myLog(myLoggerSettings{"mtMeasure", {}, true, {}, 0}), mySensorLock("sensor"), myErrorLock("sensorError")
{
}

std::string measurementSensor::lastErrorText() const
{
    myMutexLock hold(myErrorLock);
    return myLastErrorText;
}

void measurementSensor::noteError(bool failed)
{
    std::string text;
    // The text is fetched before the error lock is taken, so a slow device does not hold up
    // threads that call lastErrorText. The driver is asked first, as it is for readings.
    if (failed) text = myDriver ? myDriver->errorText() : myPlugin ? myPlugin->lastErrorText() : std::string();
    myMutexLock hold(myErrorLock);
    myLastErrorText = std::move(text);
}

bool measurementSensor::isCancelled() const { return cancelRequested(); }

bool measurementSensor::isReady(bool check)
{
    mySensorLock.lock();
    if (!check || attached()) return true;
    mySensorLock.unlock();
    return false;
}

void measurementSensor::unlock() { mySensorLock.unlock(); }

// Setting one leaves the other in place: a plug-in stays attached behind a driver and is used
// again once the driver is set to null.
void measurementSensor::setSensor(UUPluginInstrument* plugin) { myPlugin = plugin; }
void measurementSensor::setDriver(instrument* driver) { myDriver = driver; }

void measurementSensor::release(const UUPluginInstrument* plugin, const instrument* driver)
{
    // A null argument detaches nothing.
    if (plugin && myPlugin == plugin) myPlugin = nullptr;
    if (driver && myDriver == driver) myDriver = nullptr;
}

void measurementSensor::setChromaticityOffset(float dx, float dy)
{
    myDx = dx;
    myDy = dy;
}

void measurementSensor::setProgressCallback(ProgressCallback callback, void* context)
{
    myProgress = callback;
    myProgressContext = context;
}

void measurementSensor::setWaitCallback(WaitCallback callback, void* context)
{
    myWait = callback;
    myWaitContext = context;
}

bool measurementSensor::replaysReadings() const
{
    // With a driver attached the plug-in is not the source of readings, so even a virtual one does
    // not count.
    return !myDriver && dynamic_cast<const UUPluginInstrument_Virtual*>(myPlugin) != nullptr;
}

bool measurementSensor::offersSpectrum() const
{
    if (myDriver) return myDriver->hasSpectralData();
    return myPlugin && myPlugin->hasFeature(kInstrumentSpectralFeature);
}

void measurementSensor::pause()
{
    // Runs with the sensor lock held when called from mCheckMeasurement, but without it from
    // measureRecord.
    if (myWait) myWait(myWaitContext, waitTime, 1, 0);
    else engineClock().sleepMilliseconds(waitTime);
}

void measurementSensor::progress(const char* text, int code)
{
    if (myProgress) myProgress(myProgressContext, text, code);
}

std::int16_t measurementSensor::startMeasurement()
{
    myMutexLock hold(mySensorLock); // every way out releases it
    if (!attached()) return measureCode::noInstrument;
    if (isCancelled()) return measureCode::cancelled;
    myStarted = true;
    progress("measuring", 0);
    // The progress callback may have led to a cancel, so this is asked again before the device is
    // triggered.
    if (isCancelled()) return measureCode::cancelled;
    // The driver reports success as true and the plug-in as 0; both become one flag here.
    const bool started = myDriver ? myDriver->triggerMeasurement() : myPlugin->startMeasurement() == 0;
    noteError(!started);
    return started ? std::int16_t(0) : measureCode::noInstrument;
}

// Tries until a reading succeeds or the tries run out, then applies the chromaticity offset. Check
// the code before measured: the early returns leave measured untouched, and a cancel after a good
// reading returns cancelled with measured already true.
std::int16_t measurementSensor::mCheckMeasurement(float xyz[3], bool* measured)
{
    myMutexLock hold(mySensorLock); // every way out releases it
    if (!attached()) return measureCode::noInstrument;
    if (isCancelled()) return measureCode::cancelled;

    const double started = engineClock().steadySeconds();
    *measured = false;
    std::string trace;
    int tries = 0;
    std::int16_t code = 0;
    // At least one try: without one a reading would report success unmeasured.
    const int allowed = std::max(1, retries);
    while (tries < allowed) {
        code = 0;
        int repeats = 0;
        // Only a plug-in's readFailed repeats here, without a pause and without using up a try.
        // With the limit of 50, measure is called at most 51 times in one try.
        for (;;) {
            if (myDriver) {
                if (!myDriver->takeReading())
                    code = myDriver->errorCode() == measureCode::notMeasuring ? measureCode::notMeasuring
                                                                                   : measureCode::driverFailed;
            } else {
                code = myPlugin->measure();
            }
            if (isCancelled()) return measureCode::cancelled;
            if (code != measureCode::readFailed || ++repeats > kMaxRepeats) break;
        }
        if (code != 0) {
            if (code == measureCode::notMeasuring) myLog.print("mCheckMeasurement , not measuring...\n");
            else myLog.print("mCheckMeasurement error: %d\n", code);
        }
        if (myDriver) {
            // Asks for XYZ only; the spectrum is left to readMeasurement.
            if (!myDriver->getMeasurement(xyz, nullptr)) code = measureCode::readFailed;
        } else {
            code = myPlugin->getMeasurement(xyz, nullptr);
        }
        if (isCancelled()) return measureCode::cancelled;
        if (code == 0) {
            noteError(false);
            *measured = true;
            // As the instrument read it: a replay gets the run's offset again.
            if (!replaysReadings()) recordInstrumentReading(xyz);
            ++tries;
            break;
        }
        noteError(true);
        progress("measuring", 3);
        ++tries;
        myLog.print("measuring again after error: %d, retry=%d\n", code, tries);
        // The last failed try waits too. With the default 4 tries and 500 ms, a reading that keeps
        // failing spends 2 seconds here.
        pause();
        if (isCancelled()) return measureCode::cancelled;
    }

    trace += " (" + std::to_string(tries) + " tries) ";
    if (code != 0) {
        myLog.print("measurement error %d, stopping...\n", code);
        trace += "(error!(" + std::to_string(code) + ") ";
    }
    if (*measured) {
        if (myDx != 0.0f || myDy != 0.0f) {
            float x, y, Y;
            XYZ2xyY(xyz[0], xyz[1], xyz[2], &x, &y, &Y);
            // Shifts x and y and keeps Y. For XYZ 100, 100, 133.3 (x and y 0.30), a dx of 0.01
            // gives x 0.31 and XYZ 103.3, 100, 130.
            xyY2XYZ(x + myDx, y + myDy, Y, &xyz[0], &xyz[1], &xyz[2]);
        }
        trace += formatted("(XYZ=%f,%f,%f) ", xyz[0], xyz[1], xyz[2]);
        if (isCancelled()) return measureCode::cancelled;
        if (myProgress) {
            const double expected = myDriver ? myDriver->expectedMeasurementTime() : double(myPlugin->measuringSeconds());
            const double elapsed = engineClock().steadySeconds() - started;
            // The elapsed time includes failed tries and pauses, so a retried reading can exceed
            // the expected time and report 3 although it succeeded.
            progress("measuring", elapsed > expected ? 3 : (myStarted ? 1 : -1));
        }
    }
    myLastTrace = "elapsed" + trace;
    myLogger timing(myLoggerSettings{"MEAS_TIME", {}, true, {}, 0});
    timing.printToFile("%s=%f seconds\n", myLastTrace.c_str(), engineClock().steadySeconds() - started);
    return code;
}

// Fetches the record of the reading already taken and triggers no new one. The record is emptied
// before the spectral check, so noSpectrum leaves no old data in it.
std::int16_t measurementSensor::readMeasurement(SpectrumRecord* record)
{
    myMutexLock hold(mySensorLock); // every way out releases it
    if (!attached()) return measureCode::noInstrument;
    *record = SpectrumRecord{};
    if (!offersSpectrum()) return measureCode::noSpectrum;
    // Required by the calls below and then dropped, so the XYZ with the offset applied stays with
    // the caller.
    float xyz[3];
    if (myDriver) return myDriver->getMeasurement(xyz, record) ? std::int16_t(0) : measureCode::readFailed;
    return myPlugin->getMeasurement(xyz, record);
}

// Wraps mCheckMeasurement in a second round of tries: with the default of 4, up to 16 in all. The
// status describes the XYZ reading alone, so it can say measured while the returned code reports a
// failed spectrum.
std::int16_t measurementSensor::measureRecord(MeasurementSlot& slot, int* status)
{
    *status = 0;
    std::int16_t code = 0;
    for (int attempt = 0; attempt < std::max(1, retries); ++attempt) {
        bool measured = false;
        code = mCheckMeasurement(slot.xyz, &measured);
        if (code != 0) {
            *status = kRecordStatusFailedTry;
        } else if (measured) {
            *status = kRecordStatusMeasured;
            break;
        }
        // A cancelled reading ends here: waiting would only delay the answer.
        if (code == measureCode::cancelled) break;
        pause();
    }
    // Cleared before any return below, so a failed or non-spectral reading does not keep the range
    // of the slot's previous spectrum.
    slot.spectrum.start = slot.spectrum.end = slot.spectrum.interval = 0;
    if (code != 0) return code;
    // The lock was released after the reading, so the instrument may be gone by now. It is held
    // only for the question and given back before readMeasurement takes it itself.
    if (!isReady(true)) return measureCode::noInstrument;
    const bool spectral = offersSpectrum();
    unlock();
    if (!spectral) return 0;
    code = readMeasurement(&slot.spectrum);
    std::memcpy(slot.progress.xyz, slot.xyz, sizeof slot.xyz);
    return code;
}

// The record must not be null. It is written only after a successful reading; without spectral
// data its range is set to zero and the call still succeeds.
std::int16_t measureColor(float xyz[3], bool* measured, SpectrumRecord* record)
{
    measurementSensor& sensor = measurementSensor::instance();
    const std::int16_t code = sensor.mCheckMeasurement(xyz, measured);
    if (code != 0 || !*measured) return code;
    if (!sensor.isReady(true)) return measureCode::noInstrument;
    const bool spectral = sensor.offersSpectrum();
    sensor.unlock();
    if (spectral) return sensor.readMeasurement(record);
    record->start = record->end = record->interval = 0;
    return 0;
}

std::int16_t measureColorOnce(float xyz[3], bool* measured)
{
    return measurementSensor::instance().mCheckMeasurement(xyz, measured);
}

std::int16_t measureColorRecord(MeasurementSlot& slot, int* status)
{
    return measurementSensor::instance().measureRecord(slot, status);
}

std::int16_t startNextMeasurement() { return measurementSensor::instance().startMeasurement(); }

void setChromaticityOffset(float dx, float dy) { measurementSensor::instance().setChromaticityOffset(dx, dy); }

} // namespace orvane
