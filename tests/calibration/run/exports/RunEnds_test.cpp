// How a page's calibration run ends when it does not complete: the process's
// calibrator made by the entry points over this test's own X server (its
// gamma table and root window), with the simulated panel and i1Display Pro
// of devices.json and a headless patch that presses continue; set up and
// followed through the exports as the page calls them. Cancelled from the
// page or from the patch, or left without a colour folder to write its
// profile into, the run ends with its word and the display as it was. So
// does a run with the manual sensor cancelled while it waits for a reading,
// from its entry window (CANCEL or Escape) or from the patch: its readings
// are typed into the entry window through XTest while this thread plays the
// main thread. A run whose instrument fails ends with the instrument's own
// words.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DisplayProfileFile.h"
#include "ProcessCalibrator.h"
#include "RunBench.h"
#include "calibration/run/ManualEntry.h"
#include "calibration/run/RunStartup.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "platform/Displays.h"

// Last: Xlib's macros would break the headers above.
#include "ManualEntryTyping.h"

// fontconfig (under FLTK) keeps its font cache to the end of the process on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace orvane {
namespace {

namespace fs = std::filesystem;

/// The X server's gamma table of its first head, as the platform layer reads it.
platform::GammaRamp serverRamp()
{
    const auto heads = platform::displayBackend().listHeads();
    EXPECT_TRUE(heads && !heads->empty());
    if (!heads || heads->empty()) return {};
    const auto ramp = platform::displayBackend().getGammaRamp(heads->front().id);
    EXPECT_TRUE(ramp);
    return ramp ? *ramp : platform::GammaRamp{};
}

/// A gamma of 1.3 on every channel: no table a calibration would leave.
platform::GammaRamp ownRamp()
{
    platform::GammaRamp ramp;
    for (int i = 0; i < 256; ++i) ramp.red.push_back(std::uint16_t(65535.0 * std::pow(i / 255.0, 1.3) + 0.5));
    ramp.green = ramp.blue = ramp.red;
    return ramp;
}

std::set<std::string> filesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
    return names;
}

class PageRunEnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        calibrator = test::createProcessCalibrator(bench.resources);
        ASSERT_NE(calibrator, nullptr);
        bench.autoContinue(*calibrator);
        // The display's profile has no video table; the table on the display
        // is one of its own.
        const fs::path panel = test::writeDisplayProfile(test::freshDir("system") / "Panel.icc", std::nullopt);
        ASSERT_EQ(SetSystemProfile(0, panel.string().c_str(), false), 0);
        installed = getDisplayProfilePath(calibrator->currentDisplaySession()->displayId);
        ASSERT_FALSE(installed.empty());
        const auto heads = platform::displayBackend().listHeads();
        ASSERT_TRUE(heads && !heads->empty());
        ASSERT_TRUE(platform::displayBackend().setGammaRamp(heads->front().id, ownRamp()));
        before = serverRamp();
        colourFolder = fs::path(colorDirectory()).parent_path();
        filesBefore = filesIn(colourFolder);
    }
    void TearDown() override
    {
        setManualEntry({});
        test::destroyProcessCalibrator();
    }
    /// The main thread's part while the manual sensor measures: each reading
    /// read off the simulated display and typed into the entry window, until
    /// `enough` holds and the run waits for the next one. The entry window is
    /// then on show; false after two minutes.
    bool typeReadingsUntil(const std::function<bool()>& enough)
    {
        test::ManualSensorUser user(*calibrator);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < until) {
            mainThread.run();
            waitForInputEvents();
            if (ManualEntryWindow* window = user.waitingWindow()) {
                if (enough()) return true;
                if (!user.typeReading(*window)) return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    /// CANCEL in the entry window on show, as the user clicks it.
    void cancelInTheEntryWindow()
    {
        ManualEntryWindow* window = shownManualEntryWindow();
        int x = 0, y = 0;
        ASSERT_TRUE(window && window->controlCentre('C', x, y));
        test::clickAt(x, y);
        EXPECT_TRUE(test::handleToolkitEventsUntil([&] { return window->answered(); }));
    }
    /// Escape in the entry window on show, its X field clicked first as the
    /// user's keyboard goes there; it must answer as CANCEL does.
    void escapeInTheEntryWindow()
    {
        ManualEntryWindow* window = shownManualEntryWindow();
        int x = 0, y = 0;
        ASSERT_TRUE(window && window->controlCentre('X', x, y));
        test::clickAt(x, y);
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        test::pressKey(display, "Escape");
        XSync(display, False);
        XCloseDisplay(display);
        const auto hidden = [&] { return window->handle() == 0; };
        EXPECT_TRUE(test::handleToolkitEventsUntil([&] { return window->answered() || hidden(); }));
        EXPECT_TRUE(window->answered()) << (hidden() ? "hidden unanswered" : "still on show");
        // Unanswered, the run would wait with nowhere to type: end it so the
        // remaining checks still run.
        if (!window->answered()) calibrator->cancelMeasurementFromPatch();
    }

    test::RunBench bench{{}};
    test::MainThreadQueue mainThread;
    QVLCalibratorPrivate* calibrator = nullptr;
    std::string installed;
    platform::GammaRamp before;
    fs::path colourFolder;
    std::set<std::string> filesBefore;
};

TEST_F(PageRunEnds, aRunThatDoesNotCompleteLeavesTheDisplaysProfileAndTableAsTheyWere)
{
    const fs::path aside = colourFolder.string() + ".aside";
    // The manual sensor's readings are typed into its entry window.
    installManualEntryWindow();
    const char* const colorimeter = "i1Display Pro";
    const char* const manual = "Manual Sensor";
    struct Case {
        const char* name;
        const char* sensor;
        std::function<void()> end;
        std::function<std::string()> status;
    };
    const Case cases[] = {
        {"the page's cancel", colorimeter, [] { cancelMeasurements(true); }, [] { return std::string("cancelled"); }},
        {"the patch's CANCEL", colorimeter, [this] { calibrator->cancelMeasurementFromPatch(); },
         [] { return std::string("cancelled"); }},
        // Root writes into a read-only folder: a file in the folder's place
        // stops anyone from writing there.
        {"no colour folder to write into", colorimeter,
         [&] {
             fs::rename(colourFolder, aside);
             test::writeFile(colourFolder, "no folder");
         },
         [this] {
             return "Unable to write or overwrite the following profile: " + calibrator->destinationProfilePath();
         }},
        {"CANCEL in the manual sensor's entry window", manual, [this] { cancelInTheEntryWindow(); },
         [] { return std::string("cancelled"); }},
        {"Escape in the manual sensor's entry window", manual, [this] { escapeInTheEntryWindow(); },
         [] { return std::string("cancelled"); }},
        {"the patch's CANCEL while the manual sensor waits", manual,
         [this] { calibrator->cancelMeasurementFromPatch(); }, [] { return std::string("cancelled"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count of the run before would look like this run's progress.
        orvane::measurementStatus().setCurrentCount(0);
        test::setUpAsThePageDoes(c.sensor, true);
        if (HasFatalFailure()) return;
        // Into the greys: the run has loaded tables of its own by now.
        const auto intoTheGreys = [] { return orvane::measurementStatus().currentCount() >= 20; };
        if (c.sensor == manual) ASSERT_TRUE(typeReadingsUntil(intoTheGreys));
        else ASSERT_TRUE(test::waitFor(intoTheGreys, 120));
        EXPECT_NE(serverRamp().red, before.red) << "the run changes the table";
        c.end();
        const std::string status = test::statusAtTheEnd(*calibrator);
        // The entry window goes once the wait is over.
        mainThread.run();
        EXPECT_EQ(shownManualEntryWindow(), nullptr);
        EXPECT_EQ(test::viewableToolkitWindows(), 0) << "the entry window left the screen";
        // Read back at once: nothing else puts the table back later.
        const platform::GammaRamp after = serverRamp();
        if (fs::is_regular_file(colourFolder)) {
            fs::remove(colourFolder);
            fs::rename(aside, colourFolder);
        }
        EXPECT_EQ(status, c.status());
        EXPECT_TRUE(calibrator->runFinished() && !calibrator->hasTask()) << "the run ended";
        EXPECT_EQ(after.red, before.red);
        EXPECT_EQ(after.green, before.green);
        EXPECT_EQ(after.blue, before.blue);
        EXPECT_EQ(getDisplayProfilePath(calibrator->currentDisplaySession()->displayId), installed);
        EXPECT_EQ(filesIn(colourFolder), filesBefore) << "nothing installed";
    }
}

// The run's error is the measuring path's last error once the program's
// start-up has installed it as the source: before, the driver's words never
// reached the page, which showed the failed step's general message.
TEST(PageRunErrors, anInstrumentsOwnWordsAreTheRunsError)
{
    installCalibrationRunArea();
    // After the start-up: the bench's headless patch replaces the GL window.
    test::RunBench bench{{}};
    // The simulated i1Pro fails every trigger with the library's "internal
    // exception" (1), which the driver reports in the library's words.
    std::ostringstream failures;
    for (int i = 0; i < 200; ++i) failures << (i ? ", " : "") << 1;
    const std::string devices = R"({
  "displays": [ { "display": 0, "toneResponse": { "gamma": 2.4 } } ],
  "instruments": { "I1": { "backend": "sim",
                           "lastErrorText": "The lamp did not light up: the instrument needs a service",
                           "results": { "I1_TriggerMeasurement": [ )" + failures.str() + " ] } } } }";
    QVLCalibratorPrivate* calibrator = test::createProcessCalibrator(bench.resources, devices);
    ASSERT_NE(calibrator, nullptr);
    bench.autoContinue(*calibrator);
    test::setUpAsThePageDoes("i1Pro", false);
    if (!HasFatalFailure()) {
        // In lines of 35 characters, a split word hyphenated.
        EXPECT_EQ(test::statusAtTheEnd(*calibrator), "The lamp did not light up: the inst-\nrument needs a service");
        EXPECT_EQ(orvane::measurementStatus().statusText(), "error");
    }
    setManualEntry({});
    test::destroyProcessCalibrator();
}

} // namespace
} // namespace orvane
