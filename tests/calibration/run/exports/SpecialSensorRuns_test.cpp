// Page runs with the two sensors that need no device, on this test's own X
// server: the process's calibrator made by the entry points over the
// simulated display of devices.json, set up and followed through the exports
// as the page calls them. A run of the simulated Discus records its readings
// (each with the patch colour it was taken on) where devices.json says, and
// the virtual sensor replays them; the manual sensor's readings are read off
// the simulated display, as a user reads an instrument, and typed into its
// entry window through XTest while this thread plays the main thread.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <lcms2.h>

#include "ProcessCalibrator.h"
#include "RunBench.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/ManualEntry.h"
#include "calibration/run/RunStartup.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/instruments/SpecialSensors.h"
#include "devices/sim/SimInstrument.h"
#include "devices/sim/SimulatedDisplay.h"
#include "devices/vendor/DiscusLibrary.h"
#include "platform/ForeignWindows.h"
#include "shell/ViewerInstance.h"
#include "spectral/CIEFile.h"
#include "support/DebugCapture.h"

// Last: Xlib's macros would break the headers above.
#include "ManualEntryTyping.h"

// fontconfig (under FLTK) keeps its font cache to the end of the process on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace orvane {
namespace {

namespace fs = std::filesystem;

/// The simulated display and Discus, and the members of "virtualSensor" when given.
std::string setUpText(const std::string& virtualSensor = {})
{
    return R"({
  "displays": [ { "display": 0, "toneResponse": { "gamma": 2.4 }, "noise": { "sigma": 0.0005, "seed": 3 } } ],
  "instruments": { "DISCUS": { "backend": "sim" } })" +
           (virtualSensor.empty() ? std::string() : R"(, "virtualSensor": { )" + virtualSensor + " }") + " }";
}

/// One reading of the simulated display: the patch colour it showed and what was read.
struct Reading {
    std::array<float, 3> rgb, xyz;
};

/// What the simulated instruments read, kept while recording is on.
class DisplayTap {
public:
    DisplayTap()
    {
        setSimulatedDisplayReading([this](int display, const float rgb[3], float xyz[3]) {
            std::lock_guard hold(myLock);
            if (SimulatedDisplay* shown = setUpSimulatedDisplay(display)) shown->measure(rgb, xyz);
            else std::fill(xyz, xyz + 3, 0.0f);
            if (recording) readings.push_back({{rgb[0], rgb[1], rgb[2]}, {xyz[0], xyz[1], xyz[2]}});
        });
    }
    ~DisplayTap() { setSimulatedDisplayReading({}); }

    bool recording = false;
    std::vector<Reading> readings;

private:
    std::mutex myLock;
};

/// A display profile's tags that the readings decide.
struct ProfileTags {
    std::array<cmsCIEXYZ, 3> colorants{};
    cmsCIEXYZ luminance{};
    std::vector<std::uint8_t> vcgt;
};

ProfileTags tagsOf(const std::string& bytes)
{
    ProfileTags tags;
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    EXPECT_NE(profile, nullptr);
    if (!profile) return tags;
    const cmsTagSignature colorants[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c)
        if (const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorants[c]))) tags.colorants[c] = *xyz;
    if (const auto* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigLuminanceTag))) tags.luminance = *lumi;
    tags.vcgt.resize(2000);
    tags.vcgt.resize(cmsReadRawTag(profile, cmsSigVcgtTag, tags.vcgt.data(), cmsUInt32Number(tags.vcgt.size())));
    cmsCloseProfile(profile);
    return tags;
}

/// The video table's entry i of channel c (the 'vcgt' table form: 3 x 256 x 16 bits).
int vcgtEntry(const ProfileTags& tags, int c, int i)
{
    const std::size_t at = 18 + 2 * std::size_t(c * 256 + i);
    return at + 1 < tags.vcgt.size() ? tags.vcgt[at] << 8 | tags.vcgt[at + 1] : -1;
}

class SpecialSensorRuns : public ::testing::Test {
protected:
    void TearDown() override
    {
        setManualEntry({});
        test::destroyProcessCalibrator();
        resetViewerInstancesForTest();
        setDiscusBackend(nullptr);
    }
    /// A run on the headless patch, which presses continue itself; its
    /// status at the end and the bytes of the profile it made.
    std::string headlessRun(const std::string& sensor, const std::string& devices, std::string& profile)
    {
        destroyCalibrator();
        setDiscusBackend(nullptr);
        calibrator = test::createProcessCalibrator(bench.resources, devices);
        EXPECT_NE(calibrator, nullptr);
        if (!calibrator) return {};
        bench.autoContinue(*calibrator);
        test::setUpAsThePageDoes(sensor.c_str(), false);
        if (HasFatalFailure()) return {};
        const std::string status = test::statusAtTheEnd(*calibrator);
        profile = test::readFile(calibrator->destinationProfilePath());
        return status;
    }
    void destroyCalibrator()
    {
        if (!calibrator) return;
        test::destroyProcessCalibrator();
        calibrator = nullptr;
    }

    test::RunBench bench{{}};
    DisplayTap tap;
    QVLCalibratorPrivate* calibrator = nullptr;
};

/// The tags the readings decide, as the recorded run made them.
void expectTheSameProfile(const std::string& replayedBytes, const std::string& recordedBytes)
{
    const ProfileTags recorded = tagsOf(recordedBytes), replayed = tagsOf(replayedBytes);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(replayed.colorants[c].X, recorded.colorants[c].X) << c;
        EXPECT_EQ(replayed.colorants[c].Y, recorded.colorants[c].Y) << c;
        EXPECT_EQ(replayed.colorants[c].Z, recorded.colorants[c].Z) << c;
    }
    EXPECT_EQ(replayed.luminance.Y, recorded.luminance.Y);
    ASSERT_FALSE(recorded.vcgt.empty());
    EXPECT_EQ(replayed.vcgt, recorded.vcgt);
}

/// The recording devices.json named: each row as the tap saw the instrument read it.
void expectTheTapsReadings(const fs::path& file, const std::vector<Reading>& readings, std::size_t rows)
{
    CIEData table;
    ASSERT_EQ(CollectTheData(file.string(), table), 0) << file;
    ASSERT_EQ(std::size_t(table.patchCount), rows);
    ASSERT_LE(rows, readings.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const CIEPatch& row = table.patches[i];
        ASSERT_EQ((std::array<float, 3>{row.device[0], row.device[1], row.device[2]}), readings[i].rgb) << "row " << i;
        ASSERT_EQ((std::array<float, 3>{row.XYZ[0], row.XYZ[1], row.XYZ[2]}), readings[i].xyz) << "row " << i;
    }
}

TEST_F(SpecialSensorRuns, aRecordedRunReplaysIntoItsProfileWithoutARestart)
{
    const fs::path recorded = fs::path(devicesConfigPath()).parent_path() / "recorded.CIE";
    test::writeFile(recorded, "an older run's readings");
    std::string recordedProfile;
    tap.recording = true;
    ASSERT_EQ(headlessRun("Discus", setUpText(R"("record": "recorded.CIE")"), recordedProfile), "completed")
        << lastErrorOrWarning();
    tap.recording = false;
    ASSERT_GT(tap.readings.size(), 50u);
    // The run reads one patch again and again while the display changes.
    ASSERT_EQ(tap.readings[0].rgb, tap.readings[1].rgb);
    ASSERT_NE(tap.readings[0].xyz, tap.readings[1].xyz);
    expectTheTapsReadings(recorded, tap.readings, tap.readings.size());
    if (HasFatalFailure()) return;

    // The same calibrator, the recording named as the table; and as the
    // recording too, which a replay leaves as it is.
    test::writeFile(devicesConfigPath(), setUpText(R"("readings": "recorded.CIE", "record": "recorded.CIE")"));
    const std::string recording = test::readFile(recorded);
    const std::size_t readBefore = tap.readings.size();
    for (const char* run : {"a replay in the calibrator that recorded", "a second replay"}) {
        SCOPED_TRACE(run);
        test::setUpAsThePageDoes("Virtual Sensor", false);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(test::statusAtTheEnd(*calibrator), "completed") << lastErrorOrWarning();
        EXPECT_EQ(tap.readings.size(), readBefore) << "the virtual sensor reads no display";
        EXPECT_EQ(test::readFile(recorded), recording) << "the virtual sensor's answers are not recorded";
        expectTheSameProfile(test::readFile(calibrator->destinationProfilePath()), recordedProfile);
    }
}

TEST_F(SpecialSensorRuns, aRecordingThatCannotBeWrittenLeavesTheRunToItsEnd)
{
    const fs::path folder = fs::path(devicesConfigPath()).parent_path();
    fs::create_directories(folder / "runs.CIE");
    struct Case {
        const char* why;
        const char* record;
    };
    const Case cases[] = {
        {"in a folder that is not there", "no folder/recorded.CIE"},
        {"a folder of that name", "runs.CIE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        test::DebugCapture log;
        std::string profile;
        EXPECT_EQ(headlessRun("Discus", setUpText(std::string(R"("record": ")") + c.record + "\""), profile),
                  "completed")
            << lastErrorOrWarning();
        EXPECT_FALSE(profile.empty());
        EXPECT_TRUE(log.has("virtual sensor: this run's readings cannot be recorded in " + (folder / c.record).string() +
                            " ("))
            << log.text().substr(0, 2000);
    }
    EXPECT_TRUE(fs::is_directory(folder / "runs.CIE"));
    EXPECT_FALSE(fs::exists(folder / "no folder"));

    // A run cancelled part of the way keeps what it read, and it replays.
    destroyCalibrator();
    calibrator = test::createProcessCalibrator(bench.resources, setUpText(R"("record": "cancelled.CIE")"));
    ASSERT_NE(calibrator, nullptr);
    bench.autoContinue(*calibrator);
    tap.recording = true;
    // The count of the run before would look like this run's progress.
    orvane::measurementStatus().setCurrentCount(0);
    test::setUpAsThePageDoes("Discus", false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(test::waitFor([] { return orvane::measurementStatus().currentCount() >= 20; }, 120));
    cancelMeasurements(true);
    EXPECT_EQ(test::statusAtTheEnd(*calibrator), "cancelled");
    tap.recording = false;
    CIEData table;
    ASSERT_EQ(CollectTheData((folder / "cancelled.CIE").string(), table), 0);
    // A reading the cancel cut off reached the tap, not the run.
    EXPECT_GE(std::size_t(table.patchCount) + 1, tap.readings.size());
    EXPECT_GE(table.patchCount, 20);
    expectTheTapsReadings(folder / "cancelled.CIE", tap.readings, std::size_t(table.patchCount));
    EXPECT_EQ(loadVirtualSensorTable((folder / "cancelled.CIE").string()), 0);
    setVirtualSensorTable({});
}

TEST_F(SpecialSensorRuns, readingsTypedBesideThePatchMakeTheSimulatedInstrumentsProfile)
{
    std::string reference;
    ASSERT_EQ(headlessRun("Discus", setUpText(), reference), "completed") << lastErrorOrWarning();
    destroyCalibrator();

    // The program's own patch window and entry window, in real time.
    setEngineClock(nullptr);
    installCalibrationRunArea();
    test::MainThreadQueue mainThread;
    const ViewerInstancePtr instance = createViewerInstance("Viewer");
    test::writeFile(devicesConfigPath(), setUpText());
    ASSERT_TRUE(QVLCreateCalibrator(instance, bench.resources.string(), ""));
    calibrator = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator()).get();
    ASSERT_NE(calibrator, nullptr);
    const std::vector<std::string> sensors = sensorPlugins();
    EXPECT_EQ(std::count(sensors.begin(), sensors.end(), "Manual Sensor"), 1);
    EXPECT_EQ(std::count(sensors.begin(), sensors.end(), "Virtual Sensor"), 1);
    test::setUpAsThePageDoes("Manual Sensor", false);
    ASSERT_FALSE(HasFatalFailure());

    struct Refused {
        const char* why;
        std::array<std::string, 3> typed;
        const char* message;
    };
    const Refused refused[] = {
        {"a word", {"abc", "1", "1"}, "X is not a number."},
        {"a decimal comma", {"1", "2,5", "1"}, "Y is not a number."},
        {"a negative value", {"1", "1", "-0.5"}, "Z cannot be negative."},
        {"an empty field", {"1", "", "1"}, "Type a value for Y."},
    };
    test::ManualSensorUser user(*calibrator);
    bool refusedChecked = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        mainThread.run();
        mainThreadCallback();
        ended = (calibrator->runFinished() || user.presses > 0) && !calibrator->hasTask();
        user.pressContinueWhenAsked();
        ManualEntryWindow* window = user.waitingWindow();
        if (!ended && window && !refusedChecked) {
            refusedChecked = true;
            const std::array<float, 3> shown = currentPatchColour();
            EXPECT_NE(window->patchText().find("patch R " + std::to_string(int(shown[0]))), std::string::npos)
                << window->patchText();
            // The patch stays painted under the window, which keeps off it.
            const DisplayRect display = getDisplayRectFromIndexTopDown(0);
            const int cx = int(display.left + display.width() / 2), cy = int(display.top + display.height() / 2);
            const std::vector<std::uint32_t> pixel = platform::readScreenPixels(cx, cy, 1, 1);
            ASSERT_EQ(pixel.size(), 1u);
            // The frame holds the patch colour in 8 bits.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(double(pixel[0] >> (16 - 8 * c) & 0xFF), shown[std::size_t(c)], 1.0) << c;
            // The window is drawn in front: its dark ground, a field's white inside.
            const auto screenAt = [](int x, int y) {
                const std::vector<std::uint32_t> one = platform::readScreenPixels(x, y, 1, 1);
                return one.size() == 1 ? one[0] & 0xFFFFFFu : 0u;
            };
            int left = 0, top = 0, width = 0, height = 0, fieldX = 0, fieldY = 0;
            ASSERT_TRUE(platform::foreignWindowGeometry(window->handle(), left, top, width, height));
            ASSERT_TRUE(window->controlCentre('Y', fieldX, fieldY));
            EXPECT_EQ(screenAt(left + 4, top + 4), 0x1E1E1Eu);
            EXPECT_EQ(screenAt(fieldX, fieldY), 0xFFFFFFu);
            for (const Refused& r : refused) {
                SCOPED_TRACE(r.why);
                ASSERT_TRUE(test::typeReading(*window, r.typed));
                EXPECT_EQ(window->message(), r.message);
                EXPECT_FALSE(window->answered());
                EXPECT_TRUE(calibrator->waitingForManualReading()) << "the run still waits";
            }
        }
        if (!ended && window) {
            ASSERT_TRUE(user.typeReading(*window)) << window->message();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(ended) << user.readings << " readings typed, " << lastErrorOrWarning();
    EXPECT_STREQ(getMeasurementStatusText(), "completed") << lastErrorOrWarning();
    EXPECT_GT(user.readings, 50);
    EXPECT_TRUE(refusedChecked);

    // Close to what the simulated instrument's run made. Both read the one
    // display, each with its own draw of its noise (0.05 % a reading): the
    // colorants, the white and the tables move by less than these bounds.
    const ProfileTags made = tagsOf(test::readFile(calibrator->destinationProfilePath()));
    const ProfileTags simulated = tagsOf(reference);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(made.colorants[c].X, simulated.colorants[c].X, 0.002) << c;
        EXPECT_NEAR(made.colorants[c].Y, simulated.colorants[c].Y, 0.002) << c;
        EXPECT_NEAR(made.colorants[c].Z, simulated.colorants[c].Z, 0.002) << c;
    }
    EXPECT_NEAR(made.luminance.Y, simulated.luminance.Y, 0.005 * simulated.luminance.Y);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; i += 15) EXPECT_NEAR(vcgtEntry(made, c, i), vcgtEntry(simulated, c, i), 400) << c << " " << i;
    mainThread.run();
}

} // namespace
} // namespace orvane
