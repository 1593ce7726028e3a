/*
 * Links the calibration UI to the calibration engine through a process-wide set of services that
 * can be replaced as a whole. Installing a set fills its gaps with defaults, and reading it gives
 * a copy, both under one lock. The run-backed calibrator keeps no state of its own: its calls look
 * up the process's calibrator and turn the engine's answers into plain values, with a fallback
 * when there is none. A run applies its settings, starts the connection check and polls its text,
 * then steps the set-up and polls for a measurement error. Self-calibration state comes through a
 * separate display port.
 */
#include "calibration/ui/CalibrationServices.h"

#include <filesystem>
#include <mutex>

#include "calibration/engine/CalibratorApi.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/DisplayParams.h"
#include "calibration/run/DisplaySession.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/exports/ReportExports.h"
#include "calibration/run/exports/ReportPage.h"
#include "calibration/run/ColorPatch.h"
#include "foundation/Processes.h"
#include "foundation/ThreadedTask.h"
#include "session/ViewerParameters.h"
#include "viewer/DisplaySelfCalibration.h"

namespace orvane {

namespace {

// Allocated once and never freed, so threads still running while the process's static objects are
// destroyed can lock it.
std::mutex& servicesLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// Returns a reference into shared state, so the caller must hold servicesLock for as long as it
// uses the result. Like the lock, the slot is never destroyed.
CalibrationUIServices& servicesSlot()
{
    static auto* slot = [] {
        auto* services = new CalibrationUIServices;
        services->shellCommand = runShellCommand;
        return services;
    }();
    return *slot;
}

// The process's calibrator, asked afresh at every call and held for its
// length: it comes and goes with the viewer instance, and its destruction
// waits for the calls that hold it.
class RunCalibrator : public CalibrationCalibrator {
public:
    // The answer can be out of date by the next call, which is why the other methods test their
    // own pointer instead of relying on this one.
    bool exists() override { return exportsCalibrator() != nullptr; }
    std::uint64_t serial() override { return currentCalibratorSerial(); }
    std::vector<std::string> displayPlugins() override
    {
        const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
        return c ? c->displayPlugins() : std::vector<std::string>();
    }
    std::vector<std::string> sensorPlugins() override
    {
        const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
        return c ? c->sensorPlugins() : std::vector<std::string>();
    }
    std::vector<std::string> displayNames() override
    {
        const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
        return c ? c->displays(true) : std::vector<std::string>();
    }
    std::int32_t currentDisplayIndex() override
    {
        const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
        return c ? c->currentDisplayIndex() : -1;
    }
    std::vector<CalibratorDisplay> displayEntries() override
    {
        std::vector<CalibratorDisplay> list;
        // The entries are reached through QVLCalibratorPrivate, so a missing calibrator and one of
        // another type both give an empty list.
        const auto c = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator());
        if (!c) return list;
        for (const qvlDisplayEntry& entry : c->displayEntries()) {
            CalibratorDisplay d;
            d.monitorType = entry.monitorPluginName;
            d.brand = entry.brand;
            // An entry without a session is still added, with only its type and brand filled in.
            // Positions in the list therefore match the engine's entries, which setSystemProfile
            // indexes.
            if (const qvlDisplay* session = entry.session()) {
                d.hasSession = true;
                d.sessionName = session->displayName;
                d.number = session->displayNumber;
            }
            list.push_back(d);
        }
        return list;
    }
    std::optional<CalibratorReportFigures> currentReport() override
    {
        const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
        if (!c) return std::nullopt;
        const std::optional<CalibrationReportValues> report = calibrationReportOf(*c);
        if (!report) return std::nullopt;
        return CalibratorReportFigures{report->dateTimeUTC, report->targetLuminance, report->achievedX,
                                       report->achievedY, report->achievedLuminance};
    }
    std::string displayModelPattern(const std::string& displayName) override
    {
        const std::optional<displayParamsEntry> entry = findQuickDDCParamsMatch(displayName, 0, 0);
        return entry ? entry->uiNamePattern : std::string();
    }
    bool reselectSensorPlugin() override
    {
        const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
        return c && c->reselectSensorPlugin();
    }
    std::string defaultDisplayName() override
    {
        const auto c = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator());
        // Without a calibrator the caller still gets a usable plugin name rather than an empty
        // one.
        return c ? c->defaultMonitorPluginName() : std::string("Generic LCD Monitor");
    }
    bool setSystemProfile(std::size_t position, const std::string& path, bool checkPlugin) override
    {
        const auto c = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator());
        if (!c) return false;
        const auto entries = c->displayEntries();
        // The entries are fetched afresh and may be fewer than when the caller chose its position.
        // With two entries, positions 0 and 1 pass and 2 returns false.
        if (position >= entries.size()) return false;
        auto* session = dynamic_cast<qvlDisplaySession*>(entries[position].session());
        return session && session->setSystemProfile(path, checkPlugin);
    }
    void applyRunSettings(const RunSettings& s) override
    {
        const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
        if (!c) return;
        c->setSDKColorPatchUIEnabled(true, false, true);
        c->setSDKAlertsUIEnabled(false);
        c->enableUIOnPatch();
        // displayIndex counts only when setDisplay is true; otherwise the calibrator's current
        // display is left as it is.
        if (s.setDisplay) c->setCurrentDisplayByIndex(s.displayIndex, false);
        c->setDisplayParameters(s.displayPlugin, true);
        c->setSensorParameters(s.sensorPlugin, true);
        c->setMeasurementProcess(s.processKind, s.validateAfter, 0);
        qvlWhiteTarget white;
        white.init();
        // Without a proof, the target stays as init() left it. With one, the proof writes into the
        // local white through the adapter.
        if (s.proof) {
            WhiteFill fill(white);
            s.proof->fillCalibrationTarget(fill);
        }
        c->setCalibrationParameters(white, s.luminance, s.gamma, true, 1, true, "", 0.0);
        // The status and the profile loading look for the desired profile, so
        // the calibration writes it there rather than under its own name.
        if (s.processKind != 2 && !s.profilePath.empty()) {
            // The error_code overload keeps a failed directory creation from throwing, and the
            // destination is set either way.
            if (auto* p = dynamic_cast<QVLCalibratorPrivate*>(c.get())) {
                std::error_code error;
                std::filesystem::create_directories(std::filesystem::path(s.profilePath).parent_path(), error);
                p->setDestinationProfilePath(s.profilePath);
            }
        }
    }
    void setMaskOver(bool on) override
    {
        if (const auto c = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator())) c->setMaskOver(on);
    }
    void startDisplayConnectionCheck() override
    {
        // Returns no result here; the caller polls setupStatusText for the answer.
        if (const std::shared_ptr<QVLCalibrator> c = exportsCalibrator()) c->isDisplayConnectionValidAsync(true);
    }
    std::optional<std::string> setupStatusText() override
    {
        // The connection check answers in its own status, not in the
        // set-up's: that one stays empty and the check would never end.
        const auto c = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator());
        if (!c) return std::nullopt;
        std::string text = c->connectionStatus();
        // No text yet means no answer yet, so the caller can tell a check still under way from one
        // that has reported.
        if (text.empty()) return std::nullopt;
        return text;
    }
    SetupStep setupMeasurementProcess(ovThreadedTask& task) override
    {
        const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
        if (!c) return {-1, -1, "no calibrator"};
        // The task travels as a void pointer and requestThreadExit casts it back to
        // ovThreadedTask, so exactly that pointer type must be passed here.
        const qvlSetupStatus* status = c->setupMeasurementProcess(&requestThreadExit, &task);
        if (!status) return {-1, -1, {}};
        // Pending is tested before failed: a pending status gives 0, a failed one -1, and anything
        // else 1. A null status above also gives -1, but with no text.
        return {status->isPending() ? 0 : status->isFailed() ? -1 : 1, status->prompt, status->text()};
    }
    void cancelSetup() override
    {
        if (const auto c = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator())) c->cancelSetup();
    }
    std::optional<std::string> measurementError() override
    {
        const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
        // The status is a raw pointer, so c stays held until error() has been read. No calibrator
        // and no status both give nullopt.
        const qvlMeasurementStatus* status = c ? c->measurementStatus() : nullptr;
        if (!status) return std::nullopt;
        return status->error();
    }
    void pumpPatch(int milliseconds) override
    {
        if (const auto c = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator()))
            if (const std::shared_ptr<qvlColorPatch> patch = c->colorPatch()) patch->pumpPending(milliseconds);
    }

private:
    // The proof's white as the engine's target.
    struct WhiteFill : CalibrationWhiteTarget {
        // Keeps a reference, not a copy, so the target must outlive the adapter.
        explicit WhiteFill(qvlWhiteTarget& target) : white(target) {}
        void setD50() override { white.setD50(); }
        void setD65() override { white.setD65(); }
        void setTemperature(int kelvin) override { white.setTemperature(kelvin); }
        void setFromBoothIlluminant(const std::string& name) override { white.setFromBoothIlluminant(name); }
        qvlWhiteTarget& white;
    };
    static void requestThreadExit(void* task) { static_cast<ovThreadedTask*>(task)->exit(); }
};

} // namespace

SelfCalibrationState SelfCalibrationReader::read(std::int32_t displayIndex, const std::string& displayName)
{
    SelfCalibrationState state;
    const auto readStatus = displaySelfCalibrationPorts().readStatus;
    const DisplaySelfCalibrationStatus status =
        readStatus ? readStatus(displayIndex, displayName) : DisplaySelfCalibrationStatus{};
    if (!status.read) {
        // No displays widget read the display: the state is unknown.
        state.ok = false;
        state.lastCalibration = "Failed to read from display";
        // Leaves early, so the schedule, timeUnknown and running keep their default values.
        return state;
    }
    state.lastCalibration = status.status;
    state.nextSchedule = status.schedule;
    state.ok = status.lastRunOk;
    state.timeUnknown = status.timeUnknown;
    state.running = status.running;
    return state;
}

// Accepts a partly filled set: one with only a shellCommand gets a plain CalibrationCalibrator and
// a SelfCalibrationReader. The defaults are made before the lock is taken. The assignment may
// release the last hold on the old services inside the lock, so their destructors must not call
// back into these functions.
void setCalibrationUIServices(CalibrationUIServices services)
{
    if (!services.calibrator) services.calibrator = std::make_shared<CalibrationCalibrator>();
    if (!services.selfCalibration) services.selfCalibration = std::make_shared<SelfCalibrationReader>();
    if (!services.shellCommand) services.shellCommand = runShellCommand;
    std::lock_guard hold(servicesLock());
    servicesSlot() = std::move(services);
}

// Returns a copy, so the caller uses the services without holding the lock, and its shared
// pointers stay valid if another set is installed meanwhile.
CalibrationUIServices calibrationUIServices()
{
    std::lock_guard hold(servicesLock());
    return servicesSlot();
}

std::shared_ptr<CalibrationCalibrator> uiCalibrator() { return calibrationUIServices().calibrator; }

ReportFigures reportFigures()
{
    const ReportSummary summary = reportSummary();
    return {summary.averageDeltaE, summary.maximumDeltaE, summary.achievedLuminance};
}

// The object holds no calibrator, so it can be made before one exists and needs no replacement
// when the process's calibrator changes.
std::shared_ptr<CalibrationCalibrator> makeRunCalibrator() { return std::make_shared<RunCalibrator>(); }

} // namespace orvane
