#include "calibration/run/CalibratorWiring.h"

#include "calibration/engine/CalibratorApi.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/KeptVideoTables.h"
#include "calibration/run/patch/ColorPatchGL.h"
#include "calibration/run/patch/ManualEntryWindow.h"
#include "shell/ViewerPorts.h"

namespace orvane {

void installCalibratorEntryPoints()
{
    installCalibratorCreator();
    CalibratorServices services = calibratorServices();
    services.create = [](const ViewerInstancePtr& instance, const std::string& folder, const std::string& text) {
        return QVLCreateCalibrator(instance, folder, text);
    };
    services.destroy = [] {
        releaseWindowTest();
        QVLDestroyCalibrator();
    };
    services.destroyForQuit = [](std::chrono::milliseconds bound) {
        releaseWindowTest();
        return QVLDestroyCalibratorForQuit(int(bound.count()));
    };
    services.exists = [] { return calibratorExists(); };
    services.restoreVideoTables = [] { (void)restoreRunVideoTables(); };
    services.createWindowTest = [] {
        if (const auto calibrator = std::dynamic_pointer_cast<QVLCalibratorPrivate>(currentCalibratorEntry()))
            createWindowTest(*calibrator);
    };
    // The calibrator's measurement patch is the desktop viewer's GL window,
    // and the manual sensor's readings are typed beside it.
    installColorPatchGL();
    installManualEntryWindow();
    setCalibratorServices(std::move(services));
}

} // namespace orvane
