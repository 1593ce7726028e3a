#pragma once

// The process's calibrator as the entry points make it, over a bench's
// resources, with the simulated devices of a devices.json text; a run set up
// as the page sets it up; and its end.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "calibration/engine/CalibratorApi.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/vendor/I1d3Library.h"
#include "support/TempRoot.h"

namespace orvane::test {

/// One simulated panel of gamma 2.4 and the simulated i1Display Pro.
inline const char* const kOnePanelAndI1d3 = R"({
  "displays": [ { "display": 0, "toneResponse": { "gamma": 2.4 } } ],
  "instruments": { "i1d3": { "backend": "sim" } } })";

/// Null when the entry point made none or the exports reach another one.
inline QVLCalibratorPrivate* createProcessCalibrator(const std::filesystem::path& resources,
                                                    const std::string& devices = kOnePanelAndI1d3)
{
    writeFile(devicesConfigPath(), devices);
    setI1d3Backend(nullptr);
    QVLCalibratorPrivate* made = nullptr;
    setCalibratorCreator([&](const std::shared_ptr<qvlViewerInstance>&, const std::string&) {
        auto calibrator = std::make_unique<QVLCalibratorPrivate>(resources.string());
        made = calibrator.get();
        return std::unique_ptr<QVLCalibratorEntry>(std::move(calibrator));
    });
    const bool created = QVLCreateCalibrator(nullptr, "", "");
    setCalibratorCreator({});
    return created && exportsCalibrator().get() == made ? made : nullptr;
}

/// The page's calls: the patch, the display and that sensor, the process
/// and the targets, then the set-up's steps until it answers "success".
inline void setUpAsThePageDoes(const char* sensor, bool validateAfter)
{
    setSDKColorPatchUIEnabled();
    setSDKAlertsUIEnabled(false);
    (void)enableUIOnPatch();
    ASSERT_TRUE(setCurrentDisplayByIndex(0));
    ASSERT_TRUE(setDisplayParameters("Generic LCD Monitor", true));
    ASSERT_TRUE(setSensorParameters(sensor, true)) << sensor;
    ASSERT_TRUE(setMeasurementProcessGeneric("calibrate", validateAfter));
    ASSERT_TRUE(setCalibrationParameters("D65", 120, -1, true, 1, true, "", 0));
    std::string reply;
    for (int i = 0; i < 8 && reply != "success"; ++i) {
        const char* step = setupMeasurementProcessEasy();
        ASSERT_NE(step, nullptr);
        reply = step;
        ASSERT_EQ(reply.rfind("error:", 0), std::string::npos) << reply;
    }
    ASSERT_EQ(reply, "success");
}

/// The run's status once it has one and its task has gone; empty when
/// none came in two minutes.
inline std::string statusAtTheEnd(QVLCalibratorPrivate& calibrator)
{
    std::string status;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < until) {
        status = getMeasurementStatusText();
        if (!status.empty() && calibrator.runFinished() && !calibrator.hasTask()) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

inline void destroyProcessCalibrator()
{
    QVLDestroyCalibrator();
    setI1d3Backend(nullptr);
    setCurrentPatchColour(255, 255, 255);
    std::error_code ignored;
    std::filesystem::remove(devicesConfigPath(), ignored);
}

} // namespace orvane::test
