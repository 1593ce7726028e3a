#include "calibration/run/RunStartup.h"

#include "calibration/run/CalibratorWiring.h"

namespace orvane {

void installCalibrationRunArea() { installCalibratorEntryPoints(); }

} // namespace orvane
