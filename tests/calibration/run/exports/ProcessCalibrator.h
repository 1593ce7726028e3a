#pragma once

// The process's calibrator as the entry points make it, over a bench's
// resources, with the simulated devices of a devices.json text; and its end.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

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
    return created && exportsCalibrator() == made ? made : nullptr;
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
