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
    ovWidgetCalibrationThread(const std::shared_ptr<eizoWidget>& widget, std::shared_ptr<qvlViewer> viewer,
                              std::shared_ptr<CalibrationUI> ui)
        : ovViewerCalibrationThread(viewer, std::move(ui)), myWidget(widget),
          myMaster(widget ? widget->getLayerMaster() : nullptr)
    {
        setName("ovWidgetCalibrationThread");
        myValidation = true;
    }

    /// Keeps the run until its own last step (the base lets its hold go at
    /// the end of its body).
    static void launch(const std::shared_ptr<ovWidgetCalibrationThread>& run)
    {
        run->myHold = run;
        ovViewerCalibrationThread::launch(run);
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
    // The page's run: the calibrator's set-up or its measuring task.
    auto* calibrator = dynamic_cast<QVLCalibratorPrivate*>(exportsCalibrator());
    return calibrator && (calibrator->setupStep() != 0 || calibrator->hasTask());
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

void eizoWidget::startValidationRun()
{
    // The one calibrator takes one run: the next starts once this one ended.
    if (refusedDuringRun("VALIDATE DISPLAY")) return;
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
    if (!viewer->parameters) viewer->parameters = std::make_shared<ViewerParameters>();
    ViewerParameters& proof = *viewer->parameters;
    // An open proof gets its booth, white point and luminance back when the run ends.
    restoreProofAfterValidation();
    auto kept = std::make_shared<ValidationProofFields>();
    kept->viewer = viewer;
    kept->record = &proof;
    kept->viewBooth = proof.viewBooth;
    kept->boothConnection = proof.boothConnection;
    kept->boothOffset = proof.boothOffset;
    kept->illuminantCode = proof.illuminantCode;
    kept->useMaxLum = proof.useMaxLum;
    kept->lumValue = proof.lumValue;
    keptProof = std::move(kept);

    proof.owner = viewerInstance;
    proof.viewBooth.clear();
    proof.boothConnection.clear();
    proof.boothOffset = 0;
    proof.switchWhitePoint(illuminant);
    proof.useMaxLum = luminanceTarget < 1;
    proof.lumValue = luminanceTarget;

    if (isEizoDisplay) (void)writeDisplayCalibrationSettings(displayIndex, illuminant, luminanceTarget, displayName, "Eizo");

    if (!startClientCalibrator(resourcesFolder())) logger.print("validation: no calibrator\n");

    std::shared_ptr<CalibrationUI> ui = calibrationUIOf(*viewer);
    if (!ui) ui = std::make_shared<CalibrationUI>(*viewer);
    const auto run = std::make_shared<ovWidgetCalibrationThread>(widget, viewer, ui);

    viewer->config.showReport = true;
    viewer->config.maskOver = false;

    CalibrationCalibrator::RunSettings settings;
    settings.setDisplay = true;
    settings.displayIndex = displayIndex;
    settings.displayPlugin = isEizoDisplay ? "Eizo" : "Other";
    settings.sensorPlugin = isEizoDisplay ? "Eizo Sensor" : "SpyderX";
    settings.processKind = 2;
    settings.validateAfter = false;
    settings.proof = &proof;
    settings.luminance = float(proof.getLuminanceTarget());
    settings.gamma = gammaForLuminanceTarget(settings.luminance);
    uiCalibrator()->applyRunSettings(settings);

    logger.print("validation of display %d (%s) starts\n", displayIndex, displayName.c_str());
    ovWidgetCalibrationThread::launch(run);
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
    if (!kept) return;
    const std::shared_ptr<qvlViewer> viewer = kept->viewer.lock();
    // A proof opened since is not the one the fields came from.
    if (!viewer || viewer->parameters.get() != kept->record) return;
    ViewerParameters& proof = *viewer->parameters;
    proof.viewBooth = kept->viewBooth;
    proof.boothConnection = kept->boothConnection;
    proof.boothOffset = kept->boothOffset;
    proof.illuminantCode = kept->illuminantCode;
    proof.useMaxLum = kept->useMaxLum;
    proof.lumValue = kept->lumValue;
}

} // namespace orvane
