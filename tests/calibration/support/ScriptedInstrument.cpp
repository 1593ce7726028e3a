/*
 * Stands in for measuring hardware: each scripted call takes one entry from its queue and succeeds
 * once the queue is empty. A successful take stores the source's values in myLast and
 * getMeasurement hands out that stored copy, so a reading has to be taken before it is fetched.
 * The bench functions swap the clock, limits and driver that the engine shares, and the release
 * has to run while the driver still exists.
 */
#include "ScriptedInstrument.h"

#include <algorithm>

#include <lcms2.h>

#include "calibration/engine/MeasuringPath.h"
#include "plugins/framework/EngineTypes.h"

namespace orvane::test {

void benchMeasuringPath(std::shared_ptr<VirtualClock> clock, instrument* driver)
{
    setEngineClock(std::move(clock));
    setCalibrationLimits(CalibrationLimits{});
    measurementSensor& sensor = measurementSensor::instance();
    sensor.setSensor(nullptr);
    sensor.setDriver(driver);
    sensor.setChromaticityOffset(0, 0);
}

void releaseMeasuringPath()
{
    measurementSensor::instance().setDriver(nullptr);
    setEngineClock(nullptr);
    setCalibrationLimits(CalibrationLimits{});
}

void* linearReferenceProfile(const float primaries[3][2], float whiteX, float whiteY)
{
    cmsCIExyYTRIPLE triple;
    cmsCIExyY* slots[3] = {&triple.Red, &triple.Green, &triple.Blue};
    for (int c = 0; c < 3; ++c) *slots[c] = {primaries[c][0], primaries[c][1], 1.0};
    const cmsCIExyY white = {whiteX, whiteY, 1.0};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &triple, curves);
    // The three slots point at one curve, so it is freed once; the profile holds its own copy. The
    // caller owns the returned profile and has to close it.
    cmsFreeToneCurve(linear);
    return profile;
}

namespace {

template <class T> T next(std::deque<T>& script, T otherwise)
{
    if (script.empty()) return otherwise;
    const T value = script.front();
    script.pop_front();
    return value;
}

// A smooth spectrum whose peak follows the luminance, so a spectral reading
// has something to scale.
void fillSpectrum(const float xyz[3], SpectrumRecord* record)
{
    record->start = 380;
    record->end = 730;
    record->interval = 10;
    // The 36 values cover 380 to 730 in steps of 10 and rise from half of Y to Y: a Y of 100 gives
    // 50 first and 100 last.
    for (int i = 0; i < 36; ++i) record->values[i] = xyz[1] * (0.5 + 0.5 * double(i) / 35.0);
}

} // namespace

bool ScriptedDriver::triggerMeasurement() { return next(triggerScript, true); }

bool ScriptedDriver::measure(float* xyz, SpectrumRecord* record)
{
    // A failed step ends the chain, so the scripts of the later steps keep their entries for the
    // next call.
    return triggerMeasurement() && takeReading() && getMeasurement(xyz, record);
}

bool ScriptedDriver::takeReading()
{
    ++measures;
    if (clock) clock->advance(millisecondsPerReading);
    // A scripted failure has already been counted and has used its time on the clock; myLast keeps
    // the reading before it.
    if (!next(measureScript, true)) return false;
    mySource(myLast);
    return true;
}

bool ScriptedDriver::getMeasurement(float* xyz, SpectrumRecord* record)
{
    if (!next(readScript, true)) return false;
    if (xyz) std::copy(myLast, myLast + 3, xyz);
    if (record) fillSpectrum(myLast, record);
    else ++readings;
    return true;
}

std::int16_t ScriptedPlugin::startMeasurement() { return 0; }

std::int16_t ScriptedPlugin::measure()
{
    ++measures;
    // The type is spelled out because the literal 0 is an int and would clash with the deque's
    // element type in deduction.
    const std::int16_t code = next<std::int16_t>(measureScript, 0);
    if (code == 0) mySource(myLast);
    return code;
}

std::int16_t ScriptedPlugin::getMeasurement(float* xyz, SpectrumRecord* record)
{
    const std::int16_t code = next<std::int16_t>(getScript, 0);
    if (code != 0) return code;
    if (xyz) std::copy(myLast, myLast + 3, xyz);
    if (record) fillSpectrum(myLast, record);
    else ++readings;
    return 0;
}

} // namespace orvane::test
