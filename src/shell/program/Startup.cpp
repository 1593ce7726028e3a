#include "shell/program/Startup.h"

#include "annotations/ImageAnnotationsLayer.h"
#include "calibration/engine/EngineStartup.h"
#include "calibration/run/RunStartup.h"
#include "calibration/run/exports/BoothExports.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/exports/ExportsStartup.h"
#include "calibration/run/exports/ReportExports.h"
#include "calibration/run/patch/ColorPatchGL.h"
#include "calibration/ui/CalibrationParts.h"
#include "calibration/ui/measure/MeasBuilder.h"
#include "channels/ChannelsStartup.h"
#include "devices/booths/ViewBooth.h"
#include "documents/DocumentsStartup.h"
#include "foundation/ProcessEnds.h"
#include "foundation/ThreadedTask.h"
#include "tiles/RowWorkerPool.h"
#include "ui/UiStartup.h"
#include "view3d/View3D.h"
#include "viewer/ViewerStartup.h"
#include "widgets/WidgetsStartup.h"
#include "widgets/displays/EizoWidget.h"

namespace orvane {

void installClientAreas()
{
    installUiArea();
    installDocumentsArea();
    installViewerArea();
    installCalibrationEngineArea();
    installCalibrationRunArea();
    installCalibrationExportsArea();
    installMeasurementPanel();
    installCalibrationUI();
    installAnnotations();
    installChannelsArea();
    installWidgets();
    // The displays widget reads the calibrator through its exports.
    DisplaysWidgetPorts displays;
    displays.displays = [] { return ::displays(); };
    displays.illuminants = [] { return ::illuminants(); };
    displays.validationReport = [](int precision) { return ::getValidationReport(precision); };
    setDisplaysWidgetPorts(std::move(displays));
    installView3D();
    // The end's owners of process-wide threads, users before what they use:
    // a run that freed itself shows patches and colours tiles, a patch's
    // close may wait for its tasks.
    setProcessEndSteps({
        {"tasks that freed themselves",
         [](EndDeadline deadline) { (void)waitForTaskThreads(millisecondsUntil(deadline)); }},
        {"patch tasks", endPatchTasks},
        {"row workers", endRowWorkers},
    });
}

void releaseClientAreas() { releaseCurrentViewBooth(); }

} // namespace orvane
