#include "calibration/run/exports/ExportsStartup.h"

#include "calibration/run/exports/CalibratorExports.h"
#include "shell/ViewerExports.h"

namespace orvane {

void installCalibrationExportsArea() { setCalibratorFamilyExports(&calibratorFamilyExports()); }

} // namespace orvane
