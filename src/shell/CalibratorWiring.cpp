#include "shell/CalibratorWiring.h"

#include "calibration/engine/CalibratorApi.h"
#include "calibration/run/Calibrator.h"
#include "shell/ViewerPorts.h"

namespace orvane {

void installCalibratorEntryPoints()
{
    installCalibratorCreator();
    CalibratorServices services = calibratorServices();
    services.create = [](const ViewerInstancePtr& instance, const std::string& folder, const std::string& text) {
        return QVLCreateCalibrator(instance, folder, text);
    };
    services.destroy = [] { QVLDestroyCalibrator(); };
    services.exists = [] { return calibratorExists(); };
    setCalibratorServices(std::move(services));
}

} // namespace orvane
