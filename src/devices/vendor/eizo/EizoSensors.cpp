/*
 * Finds, readies, reads and parks one of three kinds of sensor built into an EIZO monitor.
 * findEizoSensor fills the caller's link, and the other entry points switch on its kind to pick
 * the library calls, so it has to run before them. Preparing acts only on a sensor that reports
 * status 1, the value parkEizoSensor sets, and ends by setting 0. Apart from the link, no state is
 * kept between calls.
 */
#include "devices/vendor/eizo/EizoSensors.h"

#include "foundation/Logger.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {

namespace {

// The swing sensor needs this long to swing out over the screen.
constexpr int kSwingMilliseconds = 500;
// The built-in sensor's status is asked this often, this far apart.
constexpr int kBuiltInStatusReads = 3;
constexpr int kBuiltInStatusMilliseconds = 100;

// Clamps before converting, since casting a float outside the target's range is undefined. For
// example 254.9 gives 254, -3 gives 0 and 70000 gives 65535.
std::uint16_t channelValue(float value)
{
    // Written as a negated test so that NaN, which fails each comparison, also gives 0.
    if (!(value > 0.0f)) return 0;
    return value >= 65535.0f ? 65535 : std::uint16_t(value);
}

EizoResult prepareSwing(const myLogger& log, EizoHandle s)
{
    engineClock().sleepMilliseconds(kSwingMilliseconds);
    int status = 0;
    // A successful read with a status other than 1 returns 0 here: the sensor counts as already in
    // use and is not initialised again.
    if (const EizoResult read = EM_GetSwingSensorStatus(s, &status); read != 0 || status != 1) return read;
    EM_CancelCorrelation(s);
    EizoResult r = EM_InitializeSwingSensor(s);
    EM_CancelCorrelation(s);
    // Only this error earns a second try; another failure goes straight to the return below.
    if (r == kEMERR_FAILED_CALCULATE) {
        log.print("Eizo Swing Sensor error: EMERR_FAILED_CALCULATE, lets reset the correlation data!\n");
        EM_RestoreFactoryCorrelationData(s);
        r = EM_InitializeSwingSensor(s);
    }
    if (r != 0) return r;
    return EM_SetSwingSensorStatus(s, 0);
}

EizoResult prepareBuiltIn(EizoHandle s)
{
    EizoResult r = 0;
    for (int i = 0; i < kBuiltInStatusReads; ++i) {
        int status = 0;
        r = EM_GetBuiltInCalibrationSensorStatus(s, &status);
        // The wait follows each read, even the one that succeeds, so the status is set at least
        // 100 ms after it was read. A sensor that never reads 1 costs 300 ms and yields the last
        // read's result, which may be 0.
        engineClock().sleepMilliseconds(kBuiltInStatusMilliseconds);
        if (r == 0 && status == 1) return EM_SetBuiltInCalibrationSensorStatus(s, 0);
    }
    return r;
}

EizoResult prepareFront(EizoHandle s)
{
    int status = 0;
    EizoResult r = EM_GetIntegratedFrontSensorStatus(s, &status);
    // As with the swing sensor, a status other than 1 ends with the read's own result, so 0 can
    // mean that nothing needed doing.
    if (r != 0 || status != 1) return r;
    if ((r = EM_RestoreFactoryCorrelationData(s)) != 0) return r;
    if ((r = EM_CalcIntegratedFrontSensorTemperatureParameter(s)) != 0) return r;
    return EM_SetIntegratedFrontSensorStatus(s, 0);
}

} // namespace

EizoResult findEizoSensor(const myLogger& log, EizoSensorLink& link)
{
    // Clears any handle from an earlier search, so a failed search cannot leave an old sensor in
    // the link. The kind is left as it was.
    link.sensor = 0;
    if (!link.monitor) return 0;
    EizoHandle s = 0;
    const bool swing = EM_HasSwingSensor(link.monitor, &s) != 0;
    logToFile("eizo.log", "EizoSensor swing: checked if has sensor\n");
    if (swing && s) {
        link.sensor = s;
        link.kind = eizoSensorKinds::swing;
        return 0;
    }
    // Reset before the next query, so a handle written by the previous one cannot pass for this
    // sensor's.
    s = 0;
    const bool builtIn = EM_HasBuiltInCalibrationSensor(link.monitor, &s) != 0;
    logToFile("eizo.log", "EizoSensor built in: checked if has sensor\n");
    if (builtIn && s) {
        link.sensor = s;
        link.kind = eizoSensorKinds::builtInCalibration;
        log.print("Eizo BuiltIn Sensor: %lx\n", static_cast<unsigned long>(s));
        // This result is only logged; the black-cancellation result alone is returned. The link is
        // filled by then, so a non-zero return can still come with a usable handle.
        const EizoResult initialised = EM_InitializeBuiltInCalibrationSensor(s);
        log.print("EM_InitializeBuiltInCalibrationSensor: %x\n", unsigned(initialised));
        const EizoResult black = EM_UpdateBlackCancellationParameter(s);
        log.print("EM_UpdateBlackCancellationParameter: %x\n", unsigned(black));
        return black;
    }
    s = 0;
    const bool front = EM_HasIntegratedFrontSensor(link.monitor, &s) != 0;
    logToFile("eizo.log", "EizoSensor front: checked if has sensor\n");
    if (front && s) {
        link.sensor = s;
        link.kind = eizoSensorKinds::integratedFront;
    }
    // Reached with or without a front sensor, so callers must look at link.sensor, not at the
    // result, to learn whether one was found.
    return 0;
}

EizoResult prepareEizoSensor(const myLogger& log, const EizoSensorLink& link)
{
    switch (link.kind) {
    case eizoSensorKinds::swing: return prepareSwing(log, link.sensor);
    case eizoSensorKinds::builtInCalibration: return prepareBuiltIn(link.sensor);
    case eizoSensorKinds::integratedFront: return prepareFront(link.sensor);
    // An unknown kind gives 1 without touching the library, here as in measuring and parking.
    default: return 1;
    }
}

EizoResult measureEizoSensor(const myLogger& log, const EizoSensorLink& link, const std::array<float, 3>& patch,
                             double xyz[3])
{
    const std::uint16_t r = channelValue(patch[0]), g = channelValue(patch[1]), b = channelValue(patch[2]);
    switch (link.kind) {
    // The patch plays no part for this kind: the caller must already have the colour on the
    // screen.
    case eizoSensorKinds::swing: return EM_MeasureXYZ(link.sensor, xyz);
    case eizoSensorKinds::builtInCalibration:
        log.print("---Eizo Built-in, r=%d g=%d b=%d\n", r, g, b);
        return EM_MeasureXYZWithPatchEx(link.sensor, 8, r, g, b, xyz);
    case eizoSensorKinds::integratedFront: return EM_IntegratedFrontSensorMeasure(link.sensor, r, g, b, xyz);
    default: return 1;
    }
}

EizoResult parkEizoSensor(const EizoSensorLink& link)
{
    switch (link.kind) {
    case eizoSensorKinds::swing: return EM_SetSwingSensorStatus(link.sensor, 1);
    case eizoSensorKinds::builtInCalibration: return EM_SetBuiltInCalibrationSensorStatus(link.sensor, 1);
    case eizoSensorKinds::integratedFront: return EM_SetIntegratedFrontSensorStatus(link.sensor, 1);
    default: return 1;
    }
}

} // namespace orvane
