#include "calibration/run/RunStartup.h"

#include "calibration/run/CalibratorWiring.h"
#include "calibration/run/DisplayParams.h"
#include "viewer/DisplayArrangement.h"

namespace orvane {

void installCalibrationRunArea()
{
    installCalibratorEntryPoints();
    // The viewer's DisplayParams.xml goes into this area's database.
    setDisplayParamsReader([](const std::string& path) { (void)readDisplayParamsAt(path); });
}

} // namespace orvane
