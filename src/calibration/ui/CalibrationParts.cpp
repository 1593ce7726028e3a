/*
 * Gives each viewer one CalibrationUI and hands the process's calibrator to the rest of the
 * program. installCalibrationUI sets the services and registers a factory that calls
 * makeCalibrationPorts for a new viewer, which creates the UI and two adapters sharing it. Calls
 * on the adapters go on to the UI, and operations that arrive as a name with string arguments are
 * looked up in a table. Runs start in the panels adapter, after it has checked for another run and
 * for a closing viewer. A locked map of weak pointers lets calibrationUIOf find a viewer's UI
 * without keeping it alive.
 */
#include "calibration/ui/CalibrationParts.h"

#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include "calibration/ui/CalibrationRun.h"
#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/CalibrationUI.h"
#include "calibration/ui/EngineAlerts.h"
#include "calibration/ui/measure/MeasMediaSets.h"
#include "calibration/ui/measure/MeasAdapt.h"
#include "calibration/ui/measure/MeasMeasure.h"
#include "calibration/ui/measure/MeasRuns.h"
#include "calibration/ui/measure/MeasSeams.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/ViewerPorts.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatureRegistry.h"
#include "viewer/WhitePointSimulation.h"

namespace orvane {

namespace {

using Args = std::vector<std::string>;

// Reads the first argument only. {"2"} gives 2 and an empty list gives the fallback, but text that
// does not start with a number gives 0, not the fallback.
int indexArgument(const Args& args, int fallback) { return args.empty() ? fallback : std::atoi(args.front().c_str()); }

// The lambdas of the table capture nothing, so each converts to this plain function pointer;
// whatever an operation needs has to come from the UI or the arguments.
struct Operation {
    const char* name;
    void (*run)(CalibrationUI&, const Args&);
};

// Searched from the top with an exact, case-sensitive comparison, so a second row with the same
// name would not be reached.
const Operation kOperations[] = {
    {"openMonitorStatusDialog", [](CalibrationUI& ui, const Args&) { ui.openMonitorStatusDialog(); }},
    {"openCalibrateDialog",
     [](CalibrationUI& ui, const Args& a) {
         // Only the exact word "validation" opens the validation dialog; no argument or any other
         // word opens the calibration one.
         if (!a.empty() && a.front() == "validation")
             ui.openValidateDialog();
         else
             ui.openCalibrateDialog(false);
     }},
    {"fillupCalibrationStatus",
     [](CalibrationUI& ui, const Args& a) {
         // Without an argument the status is filled for the display the configuration remembers as
         // last selected.
         ui.fillupCalibrationStatus(indexArgument(a, ui.viewer().config.lastSelectedDisplayIndex));
     }},
    {"fillSelfCalibrationLabels", [](CalibrationUI& ui, const Args&) { ui.fillSelfCalibrationLabels(); }},
    {"setIgnoreSelfCalibration", [](CalibrationUI& ui, const Args&) { ui.setIgnoreSelfCalibration(); }},
    {"removeCalibrateDialog", [](CalibrationUI& ui, const Args&) { ui.removeCalibrateDialog(); }},
    // CANCEL of a validation: the group goes, as a calibration's does.
    {"hideCalibrateDialog", [](CalibrationUI& ui, const Args&) { ui.cancelValidateDialog(); }},
    {"closeCalibrateDialog", [](CalibrationUI& ui, const Args&) { ui.closeCalibrateDialog(); }},
    {"removeCalibrateStatusDialog", [](CalibrationUI& ui, const Args&) { ui.removeCalibrateStatusDialog(); }},
    {"queryDisplayDevicesList", [](CalibrationUI& ui, const Args&) { ui.queryDisplayPlugins(); }},
    {"querySensorDevicesList", [](CalibrationUI& ui, const Args&) { ui.querySensorPlugins(); }},
    {"showValidationDetails", [](CalibrationUI& ui, const Args&) { ui.openReportFolder(); }},
    {"setDisplayPlugins", [](CalibrationUI& ui, const Args& a) { ui.setDisplayPlugins(a); }},
    {"setSensorPlugins", [](CalibrationUI& ui, const Args& a) { ui.setSensorPlugins(a); }},
    {"showCalibrateStatus", [](CalibrationUI& ui, const Args&) { ui.showCalibrateStatus(); }},
    {"openCalibrateSensorDialog", [](CalibrationUI& ui, const Args&) { ui.openCalibrateSensorDialog(); }},
    {"removeCalibrateSensorDialog", [](CalibrationUI& ui, const Args&) { ui.removeCalibrateSensorDialog(); }},
    {"sensorCalibratedLabel", [](CalibrationUI& ui, const Args&) { ui.continueCalibration(); }},
    {"cancelCalibrateSensor", [](CalibrationUI& ui, const Args&) { ui.cancelCalibrateSensor(); }},
    {"showValidationReport",
     [](CalibrationUI& ui, const Args& a) { ui.showValidationReport(!a.empty() && a.front() == "1"); }},
    {"hideValidationReport", [](CalibrationUI& ui, const Args&) { ui.hideValidationReport(); }},
    {"closeValidationReport", [](CalibrationUI& ui, const Args&) { ui.closeValidationReport(); }},
    {"checkViewBoothSelection", [](CalibrationUI& ui, const Args&) { ui.checkViewBoothSelection(); }},
    {"viewboothSelected", [](CalibrationUI& ui, const Args& a) { ui.onViewboothSelected(indexArgument(a, 0) != 0); }},
};

// Holds a strong reference, so the UI lives as long as either adapter does. The int of
// fillDisplayPluginsCombo and the second flag of loadManagedDisplayProfiles are dropped here, as
// the UI's methods do not take them.
class CalibrationFeatures : public ViewerFeaturesPort {
public:
    explicit CalibrationFeatures(std::shared_ptr<CalibrationUI> ui) : myUI(std::move(ui)) {}
    void refreshCalibrateStatus(int displayIndex) override { myUI->refreshCalibrateStatus(displayIndex); }
    void updateSelfCalibrationControls() override { myUI->updateSelfCalibrationControls(); }
    void fillDisplayPluginsCombo(int) override { myUI->onDisplayPluginChanged(); }
    void updateCalibrateButtonLight() override { myUI->updateCalibrateButtonLight(); }
    void removeCalibrateStatusDialog() override { myUI->removeCalibrateStatusDialog(); }
    bool isCalibrationSatisfied() override { return myUI->isCalibrationSatisfied(); }
    void loadManagedDisplayProfiles(bool force, bool) override { myUI->loadManagedDisplayProfiles(force); }
    void desktopConfigDisplayState(int value) override { myUI->desktopConfigDisplayState(value); }
    void applyDesktopConfig() override { myUI->applyDesktopConfig(); }
    void openDesktopConfigDialog() override { myUI->openDesktopConfigDialog(); }
    void updateCalibrateButtonForDisplay(int displayIndex, bool flag) override
    {
        myUI->updateCalibrateButtonForDisplay(displayIndex, flag);
    }

private:
    std::shared_ptr<CalibrationUI> myUI;
};

class CalibrationPanels : public ViewerPanelsPort {
public:
    explicit CalibrationPanels(std::shared_ptr<CalibrationUI> ui) : myUI(std::move(ui)) {}
    void updateCalibrateButtonLight() override { myUI->updateCalibrateButtonLight(); }
    void perform(const std::string& operation, const std::vector<std::string>& args) override
    {
        (void)performCalibrationOperation(*myUI, operation, args);
    }
    // The compare toolbar comes and goes: the indicator follows the display.
    void enterCompareMode() override { myUI->updateOMIIndicatorForDisplay(myUI->viewer().currentDisplayIndex, false); }
    void leaveCompareMode() override { myUI->updateOMIIndicatorForDisplay(myUI->viewer().currentDisplayIndex, false); }
    void startCalibrationThread(bool validation) override
    {
        // The run shares ownership of the viewer, because its thread may outlast this call; a
        // viewer without a shared owner gets no run.
        const std::shared_ptr<qvlViewer> viewer = myUI->viewer().sharedViewer();
        if (!viewer) return;
        // The one calibrator takes one run: the next starts once this one ended.
        if (ovViewerCalibrationThread::anyRunning()) {
            debugPrint(stderr, "a calibration run is under way: no second one starts\n");
            return;
        }
        // Before the set-up touches the booth and the calibrator's settings.
        if (viewerTeardownBegun(viewer.get())) {
            debugPrint(stderr, "the proof is closing: no calibration run starts\n");
            myUI->removeCalibrateDialog();
            return;
        }
        // setupParameters works here, on the calling thread, since it reads the dialog's controls
        // and stores them before the run's own thread exists. If launch then refuses, no thread is
        // there to close the dialog, so it is removed here.
        const auto run = std::make_shared<ovViewerCalibrationThread>(viewer, myUI);
        if (run->setupParameters(validation) && !ovViewerCalibrationThread::launch(run)) myUI->removeCalibrateDialog();
    }

private:
    std::shared_ptr<CalibrationUI> myUI;
};

} // namespace

// True means that the name was found, not that the operation succeeded; the row's function returns
// nothing. An unknown name leaves the UI untouched, so the caller can offer it elsewhere.
bool performCalibrationOperation(CalibrationUI& ui, const std::string& operation, const Args& args)
{
    for (const Operation& row : kOperations)
        if (operation == row.name) {
            row.run(ui, args);
            return true;
        }
    return false;
}

void CalibrationDisplayProfiles::loadManagedDisplayProfiles(qvlViewer& viewer, bool first, bool second)
{
    // Through the viewer's port this reaches CalibrationFeatures above, where `first` becomes the
    // force flag.
    viewer.featuresPort->loadManagedDisplayProfiles(first, second);
}

namespace {

// Each viewer's UI, seen weakly: the parts own it.
struct ViewerUIs {
    std::mutex lock;
    std::map<const qvlViewer*, std::weak_ptr<CalibrationUI>> uis;
};
ViewerUIs& viewerUIs()
{
    // Allocated once and not destroyed, so a lookup from another thread during process exit still
    // finds a live mutex and map.
    static auto* uis = new ViewerUIs;
    return *uis;
}

} // namespace

std::shared_ptr<CalibrationUI> calibrationUIOf(const qvlViewer& viewer)
{
    ViewerUIs& all = viewerUIs();
    std::lock_guard hold(all.lock);
    const auto at = all.uis.find(&viewer);
    if (at == all.uis.end()) return nullptr;
    // The lock turns the weak entry into a strong hold, so the UI cannot go between this test and
    // the caller's use of it.
    std::shared_ptr<CalibrationUI> ui = at->second.lock();
    // A later viewer at a gone one's address has UIs of its own.
    if (!ui || &ui->viewer() != &viewer) return nullptr;
    return ui;
}

CalibrationPorts makeCalibrationPorts(qvlViewer& viewer)
{
    CalibrationPorts ports;
    ports.ui = std::make_shared<CalibrationUI>(viewer);
    {
        ViewerUIs& all = viewerUIs();
        std::lock_guard hold(all.lock);
        // Entries of gone viewers are swept whenever a new one is added, which keeps the map from
        // growing. erase returns the next iterator, so the loop must not step on after it.
        for (auto at = all.uis.begin(); at != all.uis.end();)
            at = at->second.expired() ? all.uis.erase(at) : std::next(at);
        // Assignment rather than insertion: an entry left at the same address by an earlier viewer
        // is replaced.
        all.uis[&viewer] = ports.ui;
    }
    ports.features = std::make_shared<CalibrationFeatures>(ports.ui);
    ports.panels = std::make_shared<CalibrationPanels>(ports.ui);
    return ports;
}

// The service structures are read, changed in a few fields and written back, so that fields set by
// others keep their values. The viewer feature is registered last, when the services its dialogs
// use are already in place.
void installCalibrationUI()
{
    installMediaSetParts();
    installMeasureParts();
    installAdaptParts();
    installRunParts();
    // A press on the panel of a locked proof answers with the viewer's alert.
    MeasPanelSeams seams = installedMeasPanelSeams();
    seams.alertImageLocked = [](qvlViewer& viewer) { viewer.alertImageLocked(); };
    setMeasPanelSeams(std::move(seams));
    installEngineAlerts();
    CalibrationUIServices services = calibrationUIServices();
    services.calibrator = makeRunCalibrator();
    setCalibrationUIServices(services);
    // The viewer's managed-display check names displays as the calibrator does.
    CalibratorServices calibrator = calibratorServices();
    // The calibrator is looked up at each call instead of being captured, so a replacement is
    // picked up without installing this again.
    calibrator.displays = [] { return uiCalibrator()->displayNames(); };
    // Not under a run that is setting its sensor up.
    calibrator.reselectSensorPlugin = [] {
        if (!ovViewerCalibrationThread::anyRunning()) (void)uiCalibrator()->reselectSensorPlugin();
    };
    // A null viewer stays null, which the run functions below take as "the runs of all viewers".
    const auto asViewer = [](const ShellViewer* viewer) {
        return viewer ? dynamic_cast<const qvlViewer*>(viewer) : nullptr;
    };
    calibrator.cancelRuns = [asViewer](const ShellViewer* viewer) {
        ovViewerCalibrationThread::cancelRuns(asViewer(viewer));
    };
    calibrator.runsUnderWay = [asViewer](const ShellViewer* viewer) {
        return ovViewerCalibrationThread::runsUnderWay(asViewer(viewer));
    };
    calibrator.leaveRuns = [asViewer](const ShellViewer* viewer) {
        return ovViewerCalibrationThread::leaveRuns(asViewer(viewer));
    };
    setCalibratorServices(std::move(calibrator));
    setManagedDisplayProfiles(std::make_shared<CalibrationDisplayProfiles>());
    // Every new viewer gets the dialogs' parts.
    registerViewerFeature("calibration", [](qvlViewer& viewer) {
        // The local `ports` goes at the end of this function; from then on the two adapters alone
        // keep the CalibrationUI alive.
        const CalibrationPorts ports = makeCalibrationPorts(viewer);
        return ViewerFeaturePart{ports.features, ports.panels};
    });
}

} // namespace orvane
