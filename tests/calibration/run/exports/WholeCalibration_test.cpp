// A whole calibration driven the way a host drives it: the calibrator made
// by the entry points, the set-up by the viewer's command text, the rest
// through the exports, on the X server of this test (the X11 backend) with
// the simulated display and the simulated i1Display Pro of devices.json,
// which reads the real patch window off the screen. CONTINUE is pressed
// through XTest while this thread plays the main thread.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "RunBench.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/exports/ReportExports.h"
#include "colour/SystemProfile.h"
#include "platform/Displays.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/vendor/I1d3Library.h"
#include "shell/CalibratorCommands.h"
#include "shell/Facade.h"
#include "shell/MainThreadTick.h"
#include "shell/ViewerExports.h"
#include "shell/ViewerInstance.h"
#include "calibration/run/patch/ColorPatchGL.h"
#include "calibration/run/patch/PatchWindow.h"
#include "ui/objects/UIObjectRect.h"

// Last: Xlib's macros would break the headers above.
#include "PatchClicks.h"

namespace orvane {
namespace {

const char* const kSetUp = R"({
  "displays": [ { "display": 0, "toneResponse": { "gamma": 2.4 }, "noise": { "sigma": 0.0005, "seed": 3 },
                  "tap": "screen" } ],
  "instruments": { "i1d3": { "backend": "sim" } } })";

std::mutex gProgressLock;
std::vector<std::vector<std::string>> gProgress;
void keepProgress(int context, std::vector<std::string> list)
{
    if (context != 11) return;
    std::lock_guard hold(gProgressLock);
    gProgress.push_back(std::move(list));
}

TEST(WholeCalibration, fromTheExportsOnTheSimulatedDisplay)
{
    // This test's own X server, not a fake; frames and readings in real time.
    test::RunBench bench{{}};
    setEngineClock(nullptr);
    resetViewerInstancesForTest();
    const ViewerInstancePtr instance = createViewerInstance("Viewer");
    installColorPatchGL();
    test::writeFile(devicesConfigPath(), kSetUp);
    setI1d3Backend(nullptr);
    installCalibratorCreator();
    ASSERT_TRUE(QVLCreateCalibrator(instance, bench.resources.string(), ""));
    auto* calibrator = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator()).get();
    ASSERT_NE(calibrator, nullptr);
    installViewerExports();
    setCalibratorFamilyExports(&calibratorFamilyExports());

    const std::vector<std::string> sensors = sensorPlugins();
    ASSERT_FALSE(sensors.empty());
    EXPECT_TRUE(calibratorCommandHandler(
        ("setCalibrationParameters(D65, 120, 0, Generic LCD Monitor, " + sensors.front() + ", false)").c_str()));
    setJSMeasurementProgressCallback(11, keepProgress);

    std::vector<std::string> replies;
    for (int i = 0; i < 8; ++i) {
        const char* reply = setupMeasurementProcessEasy();
        ASSERT_NE(reply, nullptr);
        replies.emplace_back(reply);
        if (replies.back().rfind("message:", 0) != 0) break;
    }
    // The i1Display Pro asks for its own calibration after every connect: position the sensor.
    EXPECT_EQ(replies, (std::vector<std::string>{"message:0", "message:1", "success"}));

    // The main thread's part: ticks for the patch window, CONTINUE when the run waits for it.
    int presses = 0;
    const bool ended = test::playRunPressing(*calibrator, "continueButton", 600, presses);
    ASSERT_TRUE(ended);
    EXPECT_GE(presses, 1);
    EXPECT_STREQ(getMeasurementStatusText(), "completed") << lastErrorOrWarning();
    {
        std::lock_guard hold(gProgressLock);
        ASSERT_FALSE(gProgress.empty());
        const std::vector<std::string>& some = gProgress.front();
        ASSERT_EQ(some.size(), 3u);
        EXPECT_EQ(some[0].rfind("info:Measuring ", 0), 0u) << some[0];
        EXPECT_EQ(some[1].rfind("details:", 0), 0u);
        EXPECT_EQ(some[2].rfind("error:", 0), 0u);
    }

    // The validation after it found the display close to its profile.
    Display_Calibrator* engine = calibratorEngine(0);
    ASSERT_NE(engine, nullptr);
    EXPECT_GT(engine->record().averageDeltaE, 0.0f);
    EXPECT_LT(engine->record().averageDeltaE, 1.0f);

    // The run ended with the display's new profile as its system profile: the
    // colour folder's store names it, the root window carries its bytes.
    EXPECT_TRUE(isValidSystemProfile(""));
    const std::string profile = getCurrentDisplaySystemProfileName();
    ASSERT_FALSE(profile.empty());
    DisplayProfileStore store(colorDirectory());
    ASSERT_TRUE(store.load());
    EXPECT_TRUE(store.inUse(profile)) << profile;
    const auto bytes = platform::displayBackend().getRootProperty("_ICC_PROFILE");
    ASSERT_TRUE(bytes);
    // As installed: the calibration record the run rewrites afterwards is the program's own tag.
    const std::string root(bytes->begin(), bytes->end());
    ASSERT_GT(root.size(), 128u);
    EXPECT_EQ(root.substr(36, 4), "acsp");
    EXPECT_NE(root.find(std::filesystem::path(profile).stem().string()), std::string::npos);
    const std::string file = test::readFile(std::filesystem::path(colorDirectory()) / profile);
    EXPECT_EQ(file.substr(36, 4), "acsp");

    // The reports of the run: the calibration reached its targets, the
    // validation after it measured its patches, and the page and the quick
    // report go to the report folder.
    const std::vector<std::string> report = getCalibrationReport();
    ASSERT_EQ(report.size(), 8u);
    const auto value = [&](const std::string& key) {
        for (const std::string& entry : report)
            if (entry.rfind(key + ":", 0) == 0) return std::stod(entry.substr(key.size() + 1));
        return -1.0;
    };
    EXPECT_NEAR(value("achievedLuminance"), 120, 1) << report[2];
    EXPECT_NEAR(value("achievedTemperaturex"), 0.3127, 0.002) << report[6];
    EXPECT_NEAR(value("achievedTemperaturey"), 0.3290, 0.002) << report[7];
    EXPECT_EQ(getValidationReport(4).size(), 16u * 14u);
    const std::string page = exportReport(false, true, profile.c_str());
    EXPECT_NE(test::readFile(page).find(std::filesystem::path(profile).string()), std::string::npos) << page;
    const std::string quick = test::readFile(std::filesystem::path(page).parent_path() / "OV_Quick_Report.txt");
    EXPECT_EQ(std::count(quick.begin(), quick.end(), '\n'), 2) << quick;

    QVLDestroyCalibrator();
    resetViewerInstancesForTest();
    setCalibratorFamilyExports(nullptr);
    setNativeExports(nullptr);
    std::filesystem::remove(devicesConfigPath());
}

} // namespace
} // namespace orvane
