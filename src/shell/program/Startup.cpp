#include "shell/program/Startup.h"

#include "annotations/ImageAnnotationsLayer.h"
#include "calibration/run/RunStartup.h"
#include "calibration/ui/measure/MeasBuilder.h"
#include "calibration/run/exports/ExportsStartup.h"
#include "ui/UiStartup.h"
#include "view3d/View3D.h"
#include "viewer/ViewerStartup.h"
#include "widgets/WidgetsStartup.h"

namespace orvane {

void installClientAreas()
{
    installUiArea();
    installViewerArea();
    installCalibrationRunArea();
    installCalibrationExportsArea();
    installMeasurementPanel();
    installAnnotations();
    installWidgets();
    installView3D();
}

} // namespace orvane
