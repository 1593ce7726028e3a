#include "calibration/run/exports/ExportsStartup.h"

#include "calibration/run/exports/CalibratorExports.h"
#include "devices/booths/BoothWork.h"
#include "shell/CalibratorCommands.h"
#include "shell/ViewerExports.h"

namespace orvane {

void installCalibrationExportsArea()
{
    setCalibratorFamilyExports(&calibratorFamilyExports());
    // The viewer's booth commands run on the booth's own thread.
    setBoothCommandRunner([](std::function<void()> command) { queueBoothWork(std::move(command)); });
}

} // namespace orvane
