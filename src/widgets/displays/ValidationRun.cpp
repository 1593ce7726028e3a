// VALIDATE DISPLAY: the displays widget validates its display with the
// process's calibrator, driven by the viewer's calibration run on a thread
// of its own, then shows the run's two figures.

#include <memory>
#include <string>
#include <utility>

#include "calibration/run/Calibrator.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/exports/ReportPage.h"
#include "calibration/ui/CalibrationParts.h"
#include "calibration/ui/CalibrationRun.h"
#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/CalibrationStatus.h"
#include "calibration/ui/CalibrationUI.h"
#include "session/SessionServices.h"
#include "session/ViewerParameters.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/Viewer.h"
#include "widgets/displays/DisplayControls.h"
#include "widgets/displays/EizoWidget.h"
#include "widgets/displays/SelfCalibrationRecord.h"

namespace orvane {

/// The open proof's fields the run rewrites, as they were before it.
struct ValidationProofFields {
    std::weak_ptr<qvlViewer> viewer;
    std::weak_ptr<qvlViewerInstance> instance;
    const ViewerParameters* record = nullptr;
    std::string viewBooth, boothConnection;
    int boothOffset = 0;
    int illuminantCode = 4;
    bool useMaxLum = false;
    int lumValue = 160;
};

namespace {

// The widget's run: the viewer's run body between the report settings of a
// widget validation, then the end posted to the widget's master. The widget
// and its master are seen weakly: a widget closed during the run is never
// kept, nor let go, by this thread.
class ovWidgetCalibrationThread : public ovViewerCalibrationThread {
public:
    ovWidgetCalibrationThread(const std::shared_ptr<eizoWidget>& widget, std::weak_ptr<qvlLayerMaster> widgetMaster,
                              std::shared_ptr<qvlViewer> viewer, std::shared_ptr<CalibrationUI> ui)
        : ovViewerCalibrationThread(viewer, std::move(ui)), myWidget(widget), myMaster(std::move(widgetMaster))
    {
        setName("ovWidgetCalibrationThread");
        myValidation = true;
    }

    /// Keeps the run until its own last step (the base lets its hold go at
    /// the end of its body). False when it did not start.
    static bool launch(const std::shared_ptr<ovWidgetCalibrationThread>& run)
    {
        run->myHold = run;
        if (ovViewerCalibrationThread::launch(run)) return true;
        // Its own hold would keep it for ever.
        run->myHold.reset();
        return false;
    }

    int run() override
    {
        const std::shared_ptr<ovWidgetCalibrationThread> keep = std::move(myHold);
        reportIncludesPrimaries = false;
        reportAverageDeltaELimit = 1.0f;
        reportMaximumDeltaELimit = 2.0f;
        ovViewerCalibrationThread::run();
        // The widget's controls are the main thread's: one action there
        // enables the buttons and shows the figures.
        if (!myWidget.expired())
            if (const std::shared_ptr<qvlLayerMaster> master = myMaster.lock())
                master->addDelayedAction("validationRunEnded()");
        reportIncludesPrimaries = true;
        return 0;
    }

private:
    std::weak_ptr<eizoWidget> myWidget;
    std::weak_ptr<qvlLayerMaster> myMaster;
    std::shared_ptr<ovWidgetCalibrationThread> myHold;
};

} // namespace

bool eizoWidget::displayRunUnderWay()
{
    if (ovViewerCalibrationThread::anyRunning()) return true;
    // The page's run: the calibrator's measuring task. A set-up left at a
    // step, or a task that has ended, leaves the table alone.
    const auto calibrator = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator());
    return calibrator && calibrator->taskRunning();
}

bool eizoWidget::refusedDuringRun(const std::string& what)
{
    if (!displayRunUnderWay()) return false;
    logger.print("%s refused: a calibration run is under way\n", what.c_str());
    showMessageBox(translateString("Displays Calibration"),
                   translateString(what) + ": " +
                       translateString("a display calibration or validation is under way. Try again once it has "
                                       "ended."));
    return true;
}

void eizoWidget::enableValidateButtons(bool enabled)
{
    validationRunning = !enabled;
    setControlEnabled(rootGroup, "validate", enabled);
    setControlEnabled(rootGroup, "doneConfiguration", enabled);
}

namespace {

// What VALIDATE DISPLAY hands to the viewer's UI thread: the widget's
// choices, copied on the main loop.
struct ValidationStart {
    std::weak_ptr<eizoWidget> widget;
    std::weak_ptr<qvlViewer> viewer;
    std::weak_ptr<qvlViewerInstance> instance;
    std::weak_ptr<qvlLayerMaster> widgetMaster;
    std::shared_ptr<ValidationProofFields> kept;
    std::string illuminant;
    std::int32_t luminanceTarget = 160;
    int displayIndex = 0;
    bool isEizoDisplay = false;
    std::string displayName;
    bool started = false;
    // A start the viewer's UI thread never took (the viewer went first)
    // gives the widget its buttons back.
    ~ValidationStart()
    {
        if (started || widget.expired()) return;
        if (const std::shared_ptr<qvlLayerMaster> master = widgetMaster.lock())
            master->addDelayedAction("validationRunNotStarted()");
    }
};

// On the viewer's UI thread, which owns the viewer's record: the proof and
// the config for the run, the calibrator's settings, then the run.
void startOnViewerUIThread(ValidationStart& start, const std::shared_ptr<qvlViewer>& shared)
{
    const std::shared_ptr<eizoWidget> widget = start.widget.lock();
    // Another widget's run took the calibrator since the press, or the
    // viewer's teardown began: the widget gets its buttons back.
    if (!widget || ovViewerCalibrationThread::anyRunning() || viewerTeardownBegun(shared.get())) return;
    qvlViewer& viewer = *shared;
    start.started = true;
    if (!viewer.proofParameters()) viewer.setParameters(std::make_shared<ViewerParameters>());
    ViewerParameters& proof = *viewer.proofParameters();
    // An open proof gets its booth, white point and luminance back when the run ends.
    ValidationProofFields& kept = *start.kept;
    kept.viewer = shared;
    kept.record = &proof;
    kept.viewBooth = proof.viewBooth;
    kept.boothConnection = proof.boothConnection;
    kept.boothOffset = proof.boothOffset;
    kept.illuminantCode = proof.illuminantCode;
    kept.useMaxLum = proof.useMaxLum;
    kept.lumValue = proof.lumValue;

    proof.owner = start.instance;
    proof.viewBooth.clear();
    proof.boothConnection.clear();
    proof.boothOffset = 0;
    proof.switchWhitePoint(start.illuminant);
    proof.useMaxLum = start.luminanceTarget < 1;
    proof.lumValue = start.luminanceTarget;

    std::shared_ptr<CalibrationUI> ui = calibrationUIOf(viewer);
    if (!ui) ui = std::make_shared<CalibrationUI>(viewer);
    const auto run = std::make_shared<ovWidgetCalibrationThread>(widget, start.widgetMaster, shared, ui);

    viewer.config.showReport = true;
    viewer.config.maskOver = false;

    CalibrationCalibrator::RunSettings settings;
    settings.setDisplay = true;
    settings.displayIndex = start.displayIndex;
    settings.displayPlugin = start.isEizoDisplay ? "Eizo" : "Other";
    settings.sensorPlugin = start.isEizoDisplay ? "Eizo Sensor" : "SpyderX";
    settings.processKind = 2;
    settings.validateAfter = false;
    settings.proof = &proof;
    settings.luminance = float(proof.getLuminanceTarget());
    settings.gamma = gammaForLuminanceTarget(settings.luminance);
    uiCalibrator()->applyRunSettings(settings);

    myLogger log;
    log.setName("eizoWidget");
    log.print("validation of display %d (%s) starts\n", start.displayIndex, start.displayName.c_str());
    // Not started: the widget gets its buttons back and the proof its fields.
    if (!ovWidgetCalibrationThread::launch(run)) start.started = false;
}

} // namespace

void eizoWidget::startValidationRun()
{
    // The one calibrator takes one run: the next starts once this one ended.
    if (refusedDuringRun("VALIDATE DISPLAY")) return;
    // The viewer it would run on is going: its runs were cancelled already.
    if (viewerInstance && viewerTeardownBegun(viewerInstance->getViewer().get())) {
        logger.print("VALIDATE DISPLAY refused: the proof is closing\n");
        showMessageBox(translateString("Displays Calibration"),
                       translateString("VALIDATE DISPLAY") + ": " +
                           translateString("the proof is closing. Try again once it has closed."));
        return;
    }
    enableValidateButtons(false);
    const auto widget = std::dynamic_pointer_cast<eizoWidget>(shared_from_this());
    std::shared_ptr<qvlViewer> viewer;
    if (viewerInstance) {
        ShellViewerRef shell = viewerInstance->getViewer();
        if (!shell) shell = viewerInstance->createViewer();
        viewer = std::dynamic_pointer_cast<qvlViewer>(shell);
    }
    if (!widget || !viewer) {
        // Nothing to run the validation on.
        logger.print("validation: no viewer\n");
        enableValidateButtons(true);
        return;
    }
    // A run's fields still kept go back first, in the same hand-over order.
    restoreProofAfterValidation();

    if (isEizoDisplay) (void)writeDisplayCalibrationSettings(displayIndex, illuminant, luminanceTarget, displayName, "Eizo");

    if (!startClientCalibrator(resourcesFolder())) logger.print("validation: no calibrator\n");

    // The viewer's record is its UI thread's: the run starts from there,
    // with the record already changed (at once when this is that thread).
    auto start = std::make_shared<ValidationStart>();
    start->widget = widget;
    start->viewer = viewer;
    start->instance = viewerInstance;
    start->widgetMaster = getLayerMaster();
    start->kept = std::make_shared<ValidationProofFields>();
    start->illuminant = illuminant;
    start->luminanceTarget = luminanceTarget;
    start->displayIndex = displayIndex;
    start->isEizoDisplay = isEizoDisplay;
    start->displayName = displayName;
    keptProof = start->kept;
    viewerInstance->onViewerUIThread([start](ShellViewer& shell) {
        const std::shared_ptr<qvlViewer> live = start->viewer.lock();
        if (live && live.get() == &shell) startOnViewerUIThread(*start, live);
    });
}

void eizoWidget::validationRunNotStarted()
{
    // A run refused after the proof's fields were changed puts them back.
    restoreProofAfterValidation();
    enableValidateButtons(true);
    if (!refusedDuringRun("VALIDATE DISPLAY")) logger.print("validation: the viewer went before the run started\n");
}

void eizoWidget::finishValidationRun()
{
    enableValidateButtons(true);
    showValidationResults(true);
    restoreProofAfterValidation();
    logger.print("validation figures shown\n");
}

void eizoWidget::restoreProofAfterValidation()
{
    const std::shared_ptr<ValidationProofFields> kept = std::move(keptProof);
    if (!kept || !viewerInstance) return;
    // The fields are the viewer's UI thread's, which filled them in.
    viewerInstance->onViewerUIThread([kept](ShellViewer& shell) {
        const std::shared_ptr<qvlViewer> viewer = kept->viewer.lock();
        // A proof opened since is not the one the fields came from.
        ViewerParameters* record = viewer ? viewer->proofParameters() : nullptr;
        if (!viewer || viewer.get() != &shell || record != kept->record) return;
        ViewerParameters& proof = *record;
        proof.viewBooth = kept->viewBooth;
        proof.boothConnection = kept->boothConnection;
        proof.boothOffset = kept->boothOffset;
        proof.illuminantCode = kept->illuminantCode;
        proof.useMaxLum = kept->useMaxLum;
        proof.lumValue = kept->lumValue;
    });
}

} // namespace orvane
