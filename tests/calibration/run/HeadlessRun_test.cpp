// Whole runs through the calibrator: set-up, the task's stack of a
// calibration and a validation on the simulated panel, measured by the
// i1Display Pro driver on its simulated instrument, which reads the patch
// the run shows; the profile it installs with its history and validation
// files; a profile that cannot be written; and a calibration cancelled in
// its grey loop.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include <lcms2.h>

#include "DisplayEngineBench.h"
#include "DisplayProfileFile.h"
#include "ReadingCheck.h"
#include "RunBench.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/RunEngine.h"
#include "colour/CalibrationStatus.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/sim/SimInstrument.h"
#include "devices/sim/SimulatedDisplay.h"
#include "devices/vendor/I1d3Library.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/GenericMonitors.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

using test::RunBench;
namespace fs = std::filesystem;

// The panel of gamma 2.4 with its bluish white, a black of 0.3 cd/m2 and 0.05 % noise.
const char* const kSetUp = R"({
  "displays": [ { "display": 0, "toneResponse": { "gamma": 2.4 }, "noise": { "sigma": 0.0005, "seed": 3 } } ],
  "instruments": { "i1d3": { "backend": "sim" } } })";

// The run hands the host every reading of a step.
std::atomic<int> gValidationReadings{0};
std::atomic<int> gSteps{0};
std::atomic<const qvlMeasurementProcess*> gProcess{nullptr};
int countValidationReadings(qvlHostRecord*, int code)
{
    const qvlMeasurementProcess* process = gProcess;
    if (code != hostCode::values) return 0;
    ++gSteps;
    if (process && process->kind() == 2) ++gValidationReadings;
    return 0;
}

class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::writeFile(devicesConfigPath(), kSetUp);
        setI1d3Backend(nullptr);
        ASSERT_TRUE(calibrator.initialize());
        engine = dynamic_cast<ovCalibrator*>(calibratorEngine(0));
        ASSERT_NE(engine, nullptr);
        // Every reading looks at the patch on show, which must be the colour the engine measures.
        reads.watch(engine, panel, 0.01f);
        // The set-up checks the monitor, selects, connects and asks the driver itself.
        ASSERT_TRUE(calibrator.setSensorParameters("i1Display Pro", true));
        ASSERT_EQ(calibrator.sensorParameters()->pluginName, "i1Display Pro");
        calibrator.setDestinationProfilePath((test::freshDir("profiles") / "SimA.icc").string());
        calibrator.processRecord().setProcess(1, true, false);
        calibrator.calibrationParameters()->absoluteBlack = false; // greys between the panel's black and white
        // The run's own record: the step it is at.
        gProcess = &calibrator.runProcessRecord();
        gValidationReadings = 0;
        gSteps = 0;
        QVL_SetCallback(countValidationReadings);
        bench.autoContinue(calibrator);
    }
    void TearDown() override
    {
        calibrator.shutdown();
        QVL_SetCallback(nullptr);
        gProcess = nullptr;
        setSimulatedDisplayReading(nullptr);
        setI1d3Backend(nullptr);
        setCurrentPatchColour(255, 255, 255);
    }
    bool runEnded()
    {
        return test::waitFor([this] { return calibrator.runFinished() && !calibrator.hasTask(); }, 120);
    }

    RunBench bench{{"SimA"}};
    SimulatedDisplay panel{parseDevicesConfig(kSetUp, "/")->displays.at(0)};
    QVLCalibratorPrivate calibrator{bench.resources.string()};
    ovCalibrator* engine = nullptr;
    test::ReadingCheck reads;
};

TEST_F(HeadlessRun, calibrationAndValidationOnTheSimulatedPanel)
{
    ASSERT_TRUE(calibrator.runProcess());
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(measurementStatus().error(), "completed");
    {
        std::lock_guard hold(reads.lock);
        EXPECT_EQ(reads.mismatched, 0) << reads.firstMismatch;
        EXPECT_GT(reads.readings, 16);
    }
    EXPECT_EQ(gValidationReadings, 16) << "white, eleven greys, the primaries and black";
    EXPECT_GE(bench.clock->milliseconds(), 5LL * gSteps) << "at least 5 ms between two steps";
    EXPECT_GE(bench.patches->closes, 1) << "the task's release closed the patch";

    // With the engine's last video table on the card, greys follow the lightness target.
    const auto errors = test::lightnessErrors([&](float level, float xyz[3]) {
        const float rgb[3] = {level, level, level};
        panel.emitted(rgb, xyz);
    });
    for (std::size_t k = 0; k < errors.size(); ++k) EXPECT_LT(errors[k], 0.5f) << "level " << 10 * (k + 1);
}

/// The run's targets: D65, L*, 120 cd/m2, absolute black, a version 4 profile
/// named and placed by the calibrator.
void calibrateToD65AtLuminance120(QVLCalibratorPrivate& calibrator)
{
    qvlWhiteTarget white;
    white.setD65();
    const qvlCalibrationParams& now = *calibrator.calibrationParameters();
    calibrator.setCalibrationParameters(white, 120, -1, true, now.profileType, true, "", -1);
    calibrator.setDestinationProfilePath("");
    // Earlier runs of this program leave their files there.
    for (const auto& file : fs::directory_iterator(calibrator.historyFolder())) fs::remove_all(file.path());
}

/// The colorants of the calibrated panel: what it shows for full red, green
/// and blue (its black included) through the card's table, scaled so that
/// they add up to a white of Y 1 and adapted from that white to D50.
std::array<cmsCIEXYZ, 3> modelColorantsAtD50(const SimulatedDisplay& panel)
{
    std::array<cmsCIEXYZ, 3> colorants{};
    cmsCIEXYZ white{0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        float rgb[3] = {0, 0, 0}, xyz[3];
        rgb[c] = 255;
        panel.emitted(rgb, xyz);
        colorants[std::size_t(c)] = {xyz[0], xyz[1], xyz[2]};
        white.X += xyz[0], white.Y += xyz[1], white.Z += xyz[2];
    }
    const double luminance = white.Y;
    white = {white.X / luminance, 1.0, white.Z / luminance};
    for (cmsCIEXYZ& colorant : colorants) {
        const cmsCIEXYZ scaled{colorant.X / luminance, colorant.Y / luminance, colorant.Z / luminance};
        cmsAdaptToIlluminant(&colorant, &white, cmsD50_XYZ(), &scaled);
    }
    return colorants;
}

/// The value after "key: " in a file's text; NaN when the key is missing.
double fileValue(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key + ": ");
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + key.size() + 2, nullptr);
}

TEST_F(HeadlessRun, theCalibratedProfileIsTheDisplaysSystemProfileWithItsHistoryAndValidation)
{
    calibrateToD65AtLuminance120(calibrator);
    ASSERT_TRUE(calibrator.runProcess());
    ASSERT_TRUE(runEnded());
    ASSERT_EQ(measurementStatus().error(), "completed");

    const fs::path destination = calibrator.destinationProfilePath();
    qvlDisplaySession* session = calibrator.currentDisplaySession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(destination.parent_path().string() + "/", colorDirectory()) << "the colour folder when no location is set";
    ASSERT_TRUE(fs::is_regular_file(destination));
    EXPECT_FALSE(fs::exists(destination.parent_path() / "TmpProfile.icc")) << "no temporary left in the colour folder";
    EXPECT_EQ(getDisplayProfilePath(session->displayId), destination.string()) << "the association";

    cmsHPROFILE profile = cmsOpenProfileFromFile(destination.string().c_str(), "r");
    ASSERT_NE(profile, nullptr);
    EXPECT_GE(cmsGetEncodedICCversion(profile), 0x04000000u);
    const auto model = modelColorantsAtD50(panel);
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const auto* colorant = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
        ASSERT_NE(colorant, nullptr);
        EXPECT_NEAR(colorant->X, model[c].X, 0.002);
        EXPECT_NEAR(colorant->Y, model[c].Y, 0.002);
        EXPECT_NEAR(colorant->Z, model[c].Z, 0.002);
    }
    const auto* luminance = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigLuminanceTag));
    ASSERT_NE(luminance, nullptr);
    EXPECT_NEAR(luminance->Y, 120, 1);
    cmsCloseProfile(profile);
    EXPECT_TRUE(test::profileIdIsValid(destination)) << "after the calibration record's two rewrites";

    // The root window's profile is the installed one: its colorants and description.
    const auto published = bench.displays->getRootProperty("_ICC_PROFILE");
    ASSERT_TRUE(published);
    cmsHPROFILE root = cmsOpenProfileFromMem(published->data(), cmsUInt32Number(published->size()));
    cmsHPROFILE file = cmsOpenProfileFromFile(destination.string().c_str(), "r");
    ASSERT_NE(root, nullptr);
    char rootName[256] = {}, fileName[256] = {};
    cmsGetProfileInfoASCII(root, cmsInfoDescription, "en", "US", rootName, sizeof rootName);
    cmsGetProfileInfoASCII(file, cmsInfoDescription, "en", "US", fileName, sizeof fileName);
    EXPECT_STREQ(rootName, fileName);
    EXPECT_EQ(static_cast<const cmsCIEXYZ*>(cmsReadTag(root, cmsSigRedColorantTag))->X,
              static_cast<const cmsCIEXYZ*>(cmsReadTag(file, cmsSigRedColorantTag))->X);
    cmsCloseProfile(root);
    cmsCloseProfile(file);

    pQVLTag record(destination.string());
    ASSERT_TRUE(record.load());
    float averageDeltaE = 99, whiteX = 0, whiteY = 0;
    std::string validated;
    ASSERT_TRUE(record.getFloat("averageDeltaE", averageDeltaE, 0));
    EXPECT_LT(averageDeltaE, 1.0f);
    EXPECT_TRUE(record.getText("lastValidationDateTimeUTC", validated, 0));
    EXPECT_FALSE(validated.empty());
    ASSERT_TRUE(record.getFloat("lastMeasuredWhiteX", whiteX, 0));
    ASSERT_TRUE(record.getFloat("lastMeasuredWhiteY", whiteY, 0));
    EXPECT_NEAR(whiteX, measurementStatus().measuredWhiteX, 1e-5);
    EXPECT_NEAR(whiteY, measurementStatus().measuredWhiteY, 1e-5);
    EXPECT_NEAR(whiteX, 0.3127, 0.01) << "the measured white is the target's";

    const fs::path history = fs::path(calibrator.historyFolder()) / (session->modelName + ".txt");
    EXPECT_NEAR(fileValue(test::readFile(history), "LUM_AFTER"), 120, 1);
    std::string validation;
    for (const auto& file : fs::directory_iterator(calibrator.historyFolder()))
        if (file.path().filename().string().rfind("validation", 0) == 0) validation = test::readFile(file.path());
    EXPECT_EQ(fileValue(validation, "NUM"), 16);
    EXPECT_LT(fileValue(validation, "AVG_DE"), 1.0);
}

// What a monitor plug-in's extended-calibration and engine hooks were given;
// they run on the task's thread.
struct PluginHookCalls {
    std::mutex lock;
    std::vector<std::string> calls;
    bool targetGiven = false;
    qvlGamutRecord gamut;
    int skipPrimaries = -1;
    float gamma = -1;
};
PluginHookCalls gPluginHooks;

/// The generic LCD plug-in with both hooks in its callback record.
class HookedMonitor final : public UUPluginMonitor_GenericLCD {
public:
    void fillSDKCallbacks(qvlMonitorCallbacks& record) override
    {
        record.applyGamma = [](int skipPrimaries, float gamma) {
            std::lock_guard hold(gPluginHooks.lock);
            gPluginHooks.calls.push_back("extended calibration");
            gPluginHooks.skipPrimaries = skipPrimaries;
            gPluginHooks.gamma = gamma;
        };
        // The panel's own primaries stay: the hook answers false.
        record.targetGamut = [](qvlTargetRecord* target, qvlGamutRecord* gamut) {
            std::lock_guard hold(gPluginHooks.lock);
            gPluginHooks.calls.push_back(gamut ? "engine with a gamut" : "engine without a gamut");
            gPluginHooks.targetGiven = gPluginHooks.targetGiven || target;
            if (gamut) gPluginHooks.gamut = *gamut;
            return false;
        };
    }
};

/// Puts a plug-in object in the place of the one a listed bundle made, so
/// that the calibrator binds it as it binds any listed plug-in; the bundle's
/// own is back, and bound again, at the end of the scope.
class StandInMonitor {
public:
    StandInMonitor(QVLCalibratorPrivate& calibrator, UUPluginMonitor& standIn) : myCalibrator(calibrator)
    {
        myName = calibrator.currentDisplayEntry()->monitorPluginName;
        // The bound one: an unlisted name binds "Other".
        const UUPluginMonitor* bound = calibrator.currentDisplaySession()->monitorPlugin;
        UUPluginMgr* manager = calibrator.monitorManager();
        for (std::int32_t i = 0; bound && manager && i < manager->count(); ++i)
            if (UUPlugin_Common* proxy = manager->pluginAt(i);
                proxy->data && proxy->data->implementationObject == bound)
                myProxy = proxy;
        if (!myProxy) return;
        copyText(standIn.data->name, myProxy->data->name);
        copyText(standIn.data->uiName, myProxy->data->uiName);
        myBundled = myProxy->data->implementationObject;
        myProxy->data->implementationObject = &standIn;
    }
    ~StandInMonitor()
    {
        if (!myBundled) return;
        myProxy->data->implementationObject = myBundled;
        qvlDisplaySession* session = myCalibrator.currentDisplaySession();
        session->releaseMonitorPlugin();
        (void)session->switchMonitorPlugin(myName);
    }
    StandInMonitor(const StandInMonitor&) = delete;
    StandInMonitor& operator=(const StandInMonitor&) = delete;
    bool placed() const { return myBundled != nullptr; }

private:
    QVLCalibratorPrivate& myCalibrator;
    std::string myName;
    UUPlugin_Common* myProxy = nullptr;
    UUPlugin_Common* myBundled = nullptr;
};

TEST_F(HeadlessRun, theMonitorRecordsExtendedAndEngineCallbacksAreCalledByTheCalibration)
{
    calibrateToD65AtLuminance120(calibrator);
    {
        std::lock_guard hold(gPluginHooks.lock);
        gPluginHooks.calls.clear();
        gPluginHooks.targetGiven = false;
    }
    HookedMonitor hooked;
    const StandInMonitor standIn(calibrator, hooked);
    ASSERT_TRUE(standIn.placed());
    // The run's monitor check binds the listed plug-in anew, and its set-up
    // takes the plug-in's record.
    ASSERT_TRUE(calibrator.runProcess());
    ASSERT_TRUE(runEnded());
    ASSERT_EQ(measurementStatus().error(), "completed");
    EXPECT_EQ(calibrator.currentDisplaySession()->monitorPlugin, &hooked);

    std::lock_guard hold(gPluginHooks.lock);
    // The engine asks as it builds the profile; the extended end follows the
    // calibration, and the validation after it asks neither.
    EXPECT_EQ(gPluginHooks.calls, (std::vector<std::string>{"engine with a gamut", "extended calibration"}));
    EXPECT_FALSE(gPluginHooks.targetGiven) << "the engine's writer is no target record";
    EXPECT_NEAR(gPluginHooks.gamut.whiteX, 0.3127, 0.001) << "preset to the target white";
    EXPECT_NEAR(gPluginHooks.gamut.whiteY, 0.3290, 0.001);
    EXPECT_EQ(gPluginHooks.skipPrimaries, 1) << "no primaries pass";
    EXPECT_EQ(gPluginHooks.gamma, 0.0f) << "the L* response";
    EXPECT_TRUE(fs::is_regular_file(calibrator.destinationProfilePath()));
}

TEST_F(HeadlessRun, aProfileThatCannotBeWrittenLeavesTheDisplaysProfileAndEndsInAnError)
{
    const fs::path previous = test::writeDisplayProfile(fs::path(colorDirectory()) / "Previous.icc", "Other");
    ASSERT_EQ(SetSystemProfile(0, previous.string().c_str(), false), 0);
    const auto publishedBefore = bench.displays->getRootProperty("_ICC_PROFILE");
    ASSERT_TRUE(publishedBefore);
    calibrateToD65AtLuminance120(calibrator);
    // A folder where the profile should go: no one, not even root, writes a file there.
    const fs::path destination = calibrator.profileDestinationPath();
    fs::remove_all(destination);
    fs::create_directories(destination);

    ASSERT_TRUE(calibrator.runProcess());
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(measurementStatus().error(), "Unable to write or overwrite the following profile: " + destination.string())
        << "one line";
    EXPECT_EQ(gValidationReadings, 0) << "the run ended with the calibration";
    EXPECT_EQ(getDisplayProfilePath(calibrator.currentDisplaySession()->displayId), previous.string());
    const auto publishedAfter = bench.displays->getRootProperty("_ICC_PROFILE");
    ASSERT_TRUE(publishedAfter);
    EXPECT_EQ(*publishedAfter, *publishedBefore);
    const std::string model = calibrator.currentDisplaySession()->modelName;
    EXPECT_FALSE(fs::exists(fs::path(calibrator.historyFolder()) / (model + ".txt"))) << "no history of a profile not made";
    fs::remove_all(destination);
}

TEST_F(HeadlessRun, aCancelInTheGreyLoopPutsTheSystemProfilesTableBack)
{
    const fs::path panel = test::writeProfileWithVideoTable(test::freshDir("system") / "Panel.icc");
    ASSERT_EQ(SetSystemProfile(0, panel.string().c_str(), false), 0);
    const auto installed = bench.displays->getGammaRamp(40);
    ASSERT_TRUE(installed);
    ASSERT_NE(installed->red[128], 128 * 257) << "the profile's table is on the card";

    test::DebugCapture log;
    calibrator.processRecord().setProcess(1, false, false);
    ASSERT_TRUE(calibrator.runProcess());
    // Well into the greys: the engine has balanced some of them by now.
    ASSERT_TRUE(test::waitFor([] { return measurementStatus().currentCount() >= 24; }, 120));
    calibrator.destroyMeasurementTask();
    ASSERT_TRUE(runEnded());

    EXPECT_EQ(measurementStatus().error(), "cancelled") << "a cancel is no error";
    EXPECT_TRUE(log.has("calling destroyMeasurementTask() after MeasureLoop err=3"));
    EXPECT_TRUE(log.has("finishCalibration\n")) << "the finisher had the cancel";
    const auto after = bench.displays->getGammaRamp(40);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->red, installed->red) << "no half-balanced curves stay";
    EXPECT_EQ(after->green, installed->green);
    EXPECT_EQ(after->blue, installed->blue);
}

TEST_F(HeadlessRun, aSetUpFileThatDoesNotReadStopsTheRunWithItsFieldAndInstallsNothing)
{
    const fs::path previous = test::writeDisplayProfile(fs::path(colorDirectory()) / "Previous.icc", "Other");
    ASSERT_EQ(SetSystemProfile(0, previous.string().c_str(), false), 0);
    const auto publishedBefore = bench.displays->getRootProperty("_ICC_PROFILE");
    const auto tableBefore = bench.displays->getGammaRamp(40);
    ASSERT_TRUE(publishedBefore && tableBefore);
    calibrateToD65AtLuminance120(calibrator);
    const fs::path destination = calibrator.profileDestinationPath();
    fs::remove(destination);

    const struct {
        const char* display;
        const char* message;
    } rows[] = {
        {R"("toneResponse": { "gamma": 12 })", "devices.json: displays[0].toneResponse.gamma is out of range"},
        {R"("primaries": { "red": [0.75, 0.35] })", "devices.json: displays[0].primaries.red is not a chromaticity"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        test::writeFile(devicesConfigPath(), std::string(R"({ "displays": [ { "display": 0, )") + row.display +
                                                 R"( } ], "instruments": { "i1d3": { "backend": "sim" } } })");
        EXPECT_FALSE(calibrator.runProcess());
        EXPECT_EQ(calibrator.setupStatus()->message, row.message);
        EXPECT_FALSE(calibrator.hasTask());
    }
    {
        std::lock_guard hold(reads.lock);
        EXPECT_EQ(reads.readings, 0) << "nothing measured";
    }
    EXPECT_NE(measurementStatus().error(), "completed");
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(getDisplayProfilePath(calibrator.currentDisplaySession()->displayId), previous.string());
    EXPECT_EQ(*bench.displays->getRootProperty("_ICC_PROFILE"), *publishedBefore);
    EXPECT_EQ(bench.displays->getGammaRamp(40)->red, tableBefore->red);
}

} // namespace
} // namespace orvane
