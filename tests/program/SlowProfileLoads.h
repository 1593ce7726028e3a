#pragma once

// A managed display whose profile load takes its time, as an NEC's or a
// BenQ's does while the monitor takes its tables: the calibrator the
// calibration dialogs use, with its profile installation held until the
// test lets it go. The load sees no cancel on purpose, so a close or a quit
// meets the viewer thread held in it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "calibration/ui/CalibrationServices.h"

namespace orvane::test {

class SlowProfileLoads : public CalibrationCalibrator {
public:
    /// Installs itself in place of the calibrator the services hold, until it goes.
    explicit SlowProfileLoads(std::chrono::seconds longest) : myLongest(longest)
    {
        myServices = calibrationUIServices();
        myReal = myServices.calibrator;
        CalibrationUIServices slow = myServices;
        slow.calibrator = std::shared_ptr<CalibrationCalibrator>(this, [](CalibrationCalibrator*) {});
        setCalibrationUIServices(slow);
    }
    ~SlowProfileLoads() override
    {
        letGo();
        setCalibrationUIServices(myServices);
    }
    SlowProfileLoads(const SlowProfileLoads&) = delete;
    SlowProfileLoads& operator=(const SlowProfileLoads&) = delete;

    /// Whether a load has come to the monitor's tables.
    bool loading() const { return myLoading.load(); }
    /// The loads held go on, and those to come do not wait.
    void letGo()
    {
        {
            std::lock_guard lock(myMutex);
            myLetGo = true;
        }
        myGo.notify_all();
    }

    bool setSystemProfile(std::size_t position, const std::string& path, bool checkPlugin) override
    {
        myLoading = true;
        {
            std::unique_lock lock(myMutex);
            (void)myGo.wait_for(lock, myLongest, [this] { return myLetGo; });
        }
        return myReal->setSystemProfile(position, path, checkPlugin);
    }

    bool exists() override { return myReal->exists(); }
    std::uint64_t serial() override { return myReal->serial(); }
    std::vector<std::string> displayPlugins() override { return myReal->displayPlugins(); }
    std::vector<std::string> sensorPlugins() override { return myReal->sensorPlugins(); }
    std::vector<std::string> displayNames() override { return myReal->displayNames(); }
    std::vector<CalibratorDisplay> displayEntries() override { return myReal->displayEntries(); }
    std::int32_t currentDisplayIndex() override { return myReal->currentDisplayIndex(); }
    std::optional<CalibratorReportFigures> currentReport() override { return myReal->currentReport(); }
    std::string displayModelPattern(const std::string& name) override { return myReal->displayModelPattern(name); }
    bool reselectSensorPlugin() override { return myReal->reselectSensorPlugin(); }
    std::string defaultDisplayName() override { return myReal->defaultDisplayName(); }
    void applyRunSettings(const RunSettings& settings) override { myReal->applyRunSettings(settings); }
    void setMaskOver(bool on) override { myReal->setMaskOver(on); }
    void startDisplayConnectionCheck() override { myReal->startDisplayConnectionCheck(); }
    std::optional<std::string> setupStatusText() override { return myReal->setupStatusText(); }
    SetupStep setupMeasurementProcess(ovThreadedTask& task) override { return myReal->setupMeasurementProcess(task); }
    void cancelSetup() override { myReal->cancelSetup(); }
    std::optional<std::string> measurementError() override { return myReal->measurementError(); }
    void pumpPatch(int milliseconds) override { myReal->pumpPatch(milliseconds); }

private:
    const std::chrono::seconds myLongest;
    CalibrationUIServices myServices;
    std::shared_ptr<CalibrationCalibrator> myReal;
    std::atomic<bool> myLoading{false};
    std::mutex myMutex;
    std::condition_variable myGo;
    bool myLetGo = false;
};

} // namespace orvane::test
