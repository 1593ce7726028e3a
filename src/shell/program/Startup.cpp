#include "shell/program/Startup.h"

#include "annotations/ImageAnnotationsLayer.h"
#include "calibration/run/RunStartup.h"
#include "calibration/run/exports/ExportsStartup.h"
#include "ui/UiStartup.h"
#include "view3d/View3D.h"
#include "viewer/ViewerStartup.h"

namespace orvane {

void installClientAreas()
{
    installUiArea();
    installViewerArea();
    installCalibrationRunArea();
    installCalibrationExportsArea();
    installAnnotations();
    installView3D();
}

} // namespace orvane
