#pragma once

// What the EIZO sensor plug-in and the EIZO sensor driver share: finding a
// monitor's sensor (swing, then built-in calibration, then integrated front),
// preparing it for a reading, reading it and parking it, through the EM_
// layer. Waits go through the engine's clock; lines go to the caller's
// channel and to "eizo.log".

#include <array>

#include "devices/vendor/eizo/EizoLibrary.h"

namespace orvane {

class myLogger;

/// Sensor kinds as the plug-in and the driver number them.
namespace eizoSensorKinds {
inline constexpr int swing = 0;
inline constexpr int integratedFront = 1;
inline constexpr int builtInCalibration = 2;
} // namespace eizoSensorKinds

struct EizoSensorLink {
    EizoHandle monitor = 0;
    EizoHandle sensor = 0;
    int kind = eizoSensorKinds::swing;
};

/// Looks for the monitor's sensor in the order swing, built-in calibration,
/// front, appending "EizoSensor <kind>: checked if has sensor" to "eizo.log"
/// after each query; the built-in sensor is initialised and its black
/// cancellation updated. The link's sensor stays 0 when none is found; the
/// result is the black-cancellation update's (0 for the other kinds).
EizoResult findEizoSensor(const myLogger& log, EizoSensorLink& link);

/// Brings the sensor into use: the swing sensor after 500 ms, when parked,
/// gets its correlation cancelled, initialised (once more after restoring
/// the factory correlation when that fails with 0x8000000D) and cancelled
/// again, then status 0; the built-in sensor's status is read up to three
/// times 100 ms apart until it reads parked, then set to 0; the front sensor,
/// when parked, gets the factory correlation and a temperature parameter,
/// then status 0. The first failing library result, else the last one.
EizoResult prepareEizoSensor(const myLogger& log, const EizoSensorLink& link);

/// One reading: the swing sensor of what is on the screen, the others of
/// the patch colour (each channel truncated to a whole number).
EizoResult measureEizoSensor(const myLogger& log, const EizoSensorLink& link, const std::array<float, 3>& patch,
                             double xyz[3]);

/// Status 1 through the kind's own call.
EizoResult parkEizoSensor(const EizoSensorLink& link);

} // namespace orvane
