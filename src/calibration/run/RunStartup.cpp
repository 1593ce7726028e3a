#include "calibration/run/RunStartup.h"

#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/CalibratorWiring.h"
#include "calibration/run/DisplayParams.h"
#include "calibration/run/MeasurementStatus.h"
#include "viewer/DisplayArrangement.h"

namespace orvane {

void installCalibrationRunArea()
{
    installCalibratorEntryPoints();
    // The viewer's DisplayParams.xml goes into this area's database.
    setDisplayParamsReader([](const std::string& path) { (void)readDisplayParamsAt(path); });
    // A failed run's error is the instrument's own words where it has some.
    measurementStatus().setLastErrorSource([] { return measurementSensor::instance().lastErrorText(); });
}

} // namespace orvane
