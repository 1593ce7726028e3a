/*
 * Runs the plug-ins for two X-Rite libraries against a simulated instrument, from connecting
 * through readings and calibrations to the codes they return. A test fills SimInstrumentSettings
 * with readings, scripted result codes and device data; the bench builds the simulation from them
 * and installs it as the backend before the test calls mConnect. The outcome is then judged from
 * return codes, the parameter block, the prompts the host recorded and the simulation's call log.
 * Backends are installed through free functions and so outlive a test unless the bench's
 * destructor removes them.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "InstrumentBench.h"
#include "devices/instruments/EyeOnePlugins.h"
#include "devices/vendor/XriteLibraries.h"

namespace orvane {
namespace {

using test::InstrumentBench;
using test::xyzOf;

// Library decides both the name given to the base bench and which backend receives the simulation,
// so it has to match Plugin. The two aliases below make the valid pairs.
template <class Plugin, XriteLibrary Library>
struct XriteBench : InstrumentBench<Plugin> {
    // The settings are taken by value and moved into the simulation, so a test must finish filling
    // them before it builds the bench. correctionX has no effect unless correctionFile is true.
    explicit XriteBench(SimInstrumentSettings settings = {}, bool correctionFile = false, float correctionX = 0)
        : InstrumentBench<Plugin>(Library == XriteLibrary::i1Pro ? "EyeOnePro2" : "EyeOnePro3"),
          sim(std::make_shared<SimXrite>(std::move(settings), Library))
    {
        // Written during construction, so the file is in place before a test can connect.
        if (correctionFile) {
            // One patch whose chromaticity is D50's but for x.
            const std::array<double, 3> xyz = xyzOf(correctionX, 0.3585f, 100);
            // With Y at 100 each number prints in about ten characters (x 0.3357 gives 93.640167
            // for X), so the row stays far below 160 and is not cut short.
            char row[160];
            std::snprintf(row, sizeof row, "1 %f %f %f\n", xyz[0], xyz[1], xyz[2]);
            test::writeFile(this->folder / "corrxyfile.txt",
                            std::string("BEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n") +
                                row + "END_DATA\n");
        }
        if (Library == XriteLibrary::i1Pro)
            setI1ProBackend(sim);
        else
            setI1Pro3Backend(sim);
    }
    // The plug-in disconnects first, while the simulation is still installed to receive the
    // closing calls. Both backends are then cleared, whichever of them the constructor set.
    ~XriteBench()
    {
        this->plugin->disconnect();
        setI1ProBackend(nullptr);
        setI1Pro3Backend(nullptr);
    }
    SimInstrument& log() { return sim->instrument(); }
    std::shared_ptr<SimXrite> sim;
};
using I1ProBench = XriteBench<UUPluginInstrument_EyeOne, XriteLibrary::i1Pro>;
using I1Pro3Bench = XriteBench<UUPluginInstrument_EyeOne3, XriteLibrary::i1Pro3>;

// Dark patches are read once or twice more and averaged: a first Y above 5
// once, up to 2.5 twice, and three times while the two stay at or below 5.
TEST(EyeOne, darkReadingsAreAveraged)
{
    struct Case {
        std::vector<float> Ys;
        int reads;
        float averageY;
    };
    // The sum of the first two readings fits the rows: 4 + 4.4 = 8.4 and 2 + 4 = 6 stop there,
    // with means 4.2 and 3, while 1 + 1 = 2 leads to a third reading and 3.6 / 3 = 1.2. A first
    // reading of 6 stands alone.
    const Case cases[] = {
        {{6}, 1, 6},
        {{4, 4.4f}, 2, 4.2f},
        {{1, 1, 1.6f}, 3, 1.2f},
        {{2, 4}, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ys[0]);
        SimInstrumentSettings settings;
        for (float Y : c.Ys) settings.readings.push_back(xyzOf(0.3127f, 0.3290f, Y));
        I1ProBench bench(settings);
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        float xyz[3];
        ASSERT_EQ(bench.read(xyz), 0);
        EXPECT_EQ(bench.log().count("I1_GetTriStimulus"), c.reads);
        EXPECT_NEAR(xyz[1], c.averageY, 1e-4);
    }
}

// The file's patch has x = 0.3457 - 0.01 = 0.3357 and the y of D50, so the correction is +0.01 in
// x and nothing in y. A reading at x 0.30 must come out at 0.31 with the file and unchanged
// without it.
TEST(EyeOne, theBundlesWhitePointCorrectionShiftsFirstReadings)
{
    for (bool withFile : {false, true}) {
        SCOPED_TRACE(withFile);
        SimInstrumentSettings settings;
        settings.readings.push_back(xyzOf(0.30f, 0.32f, 50));
        I1ProBench bench(settings, withFile, 0.3457f - 0.01f);
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        float xyz[3];
        ASSERT_EQ(bench.read(xyz), 0);
        float x, y, Y;
        XYZ2xyY(xyz[0], xyz[1], xyz[2], &x, &y, &Y);
        EXPECT_NEAR(x, withFile ? 0.31f : 0.30f, 1e-5);
        EXPECT_NEAR(y, 0.32f, 1e-5);
        // Called on the class and not on an object, so the correction it reports is not tied to
        // this bench's plug-in.
        EXPECT_NEAR(UUPluginInstrument_EyeOne::correctionY(), 0, 1e-5);
    }
}

// A failed open and a missing instrument are reported differently: mConnect returns 0 for the
// first and 12 for the second. After a 0 the connected flag and the handle therefore have to be
// looked at too.
TEST(EyeOne, libraryErrorsAndTheHandleOfAFailedOpen)
{
    SimInstrumentSettings settings;
    settings.results["I1_OpenDevice"] = {53, 53};
    settings.lastErrorNumber = "35";
    I1ProBench bench(settings);
    testing::internal::CaptureStderr();
    EXPECT_EQ(bench.plugin->mConnect(), 0);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bench.plugin->lastErrorText(), "Exception: Insufficient USB Voltage");
    EXPECT_NE(printed.find("Exception: Insufficient USB Voltage\nErrorNumber: 35\n"), std::string::npos);
    EXPECT_EQ(bench.params().connected, 0);
    // The instrument did not open, so it is not connected either.
    EXPECT_EQ(bench.plugin->state().handle, nullptr);
    // The captured text is dropped; capturing just keeps the expected error output out of the test
    // log.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bench.plugin->isConnected());
    testing::internal::GetCapturedStderr();
    SimInstrumentSettings none;
    none.devices = 0;
    // Building this bench installs its own simulation in place of the first one, so the checks on
    // the first plug-in have to come before it.
    I1ProBench empty(none);
    EXPECT_FALSE(empty.plugin->isConnected());
    EXPECT_EQ(empty.plugin->mConnect(), 12);
}

// When the library refuses the ambient option, the plug-in measures with EmissionSpot but still
// records type 52. The mode change succeeds and the user is not asked anything.
TEST(EyeOne, ambientModeFallsBackToEmission)
{
    SimInstrumentSettings settings;
    settings.refusedOptions = {"AmbientLightSpot"};
    I1ProBench bench(settings);
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    // Lowered by hand, so that a raised flag further down can come only from the change of type.
    bench.plugin->setCalibrationNeeded(false);
    EXPECT_EQ(bench.plugin->setMeasurementMode(52), 0);
    EXPECT_EQ(bench.sim->optionValue("MeasurementMode"), "EmissionSpot");
    EXPECT_EQ(bench.params().measurementType, 52);
    EXPECT_TRUE(bench.plugin->calibrationNeeded()) << "a new type wants a calibration";
    EXPECT_EQ(bench.host().prompts.size(), 0u);
}

TEST(EyeOne, blackCalibrationOnTheTile)
{
    // The answers are the host's replies to the questions in order, and the results are what
    // successive I1_Calibrate calls return. With no answers listed the calibration goes ahead, as
    // the first row shows.
    struct Case {
        const char* why;
        std::deque<std::int32_t> answers;
        std::deque<int> results;
        std::int16_t status;
        int calibrations;
        int errorAlerts;
        bool stillNeeded;
    };
    // Code 54 means off the tile and is tried again, up to three calibrations in all, so the
    // fourth 54 in its row is left over. Cancelling the first question gives 7006 with no library
    // call. Cancelling a retry keeps the 8011 of the failure but shows no error alert, whereas
    // giving up or another failure shows one.
    const Case cases[] = {
        {"calibrated", {}, {0}, 0, 1, 0, false},
        {"the question answered with Cancel", {1}, {}, 7006, 0, 0, true},
        {"off the tile once, then on it", {}, {54, 0}, 0, 2, 0, false},
        {"off the tile three times gives up", {}, {54, 54, 54, 54}, 8011, 3, 1, true},
        {"the retry cancelled", {2, 1}, {54}, 8011, 1, 0, true},
        {"another failure ends at once", {}, {12}, 8003, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SimInstrumentSettings settings;
        settings.results["I1_Calibrate"] = c.results;
        I1ProBench bench(settings);
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        bench.host().answers = c.answers;
        testing::internal::CaptureStderr();
        EXPECT_EQ(bench.plugin->calibrate(98, 0), c.status);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(bench.log().count("I1_Calibrate"), c.calibrations);
        EXPECT_EQ(bench.host().count("Sorry, an error occurred."), c.errorAlerts);
        EXPECT_EQ(bench.plugin->calibrationNeeded(), c.stillNeeded);
        // The calibrating mark has to be down again on each of these paths, cancelled and failed
        // ones included.
        EXPECT_EQ(bench.params().calibrating, 0);
    }
}

TEST(EyeOne, buttonDeviceTypeAndInfo)
{
    SimInstrumentSettings settings;
    settings.button = 1000;
    settings.serial = "X1234";
    I1ProBench bench(settings);
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    EXPECT_TRUE(bench.plugin->buttonStatus());
    EXPECT_EQ(bench.plugin->checkDeviceType(), 0) << "a UIName without the final '.'";
    // The name is written straight into the plug-in's data, so one connection serves several
    // names. "i1Pro2." gives the same 0 as a name without the final '.', while "i1Pro." gives 1.
    copyText(bench.plugin->data->uiName, "i1Pro2.");
    EXPECT_EQ(bench.plugin->checkDeviceType(), 0);
    copyText(bench.plugin->data->uiName, "i1Pro.");
    EXPECT_EQ(bench.plugin->checkDeviceType(), 1);
    EXPECT_EQ(bench.plugin->deviceInfo(), 0);
    EXPECT_STREQ(bench.params().deviceInfo[0], "X1234");
    EXPECT_STREQ(bench.plugin->className, "UUPluginInstrument");
    EXPECT_EQ(bench.plugin->measuringSeconds(), 3.5f);
    EXPECT_EQ(bench.plugin->deviceHook2(), 7001);
}

// Ambient readings: the xyY conversion divided by pi (3.14) once; emissive ones as they are.
TEST(EyeOne3, ambientReadingsAreDividedOnce)
{
    // 314 / 3.14 is 100, whereas dividing twice would give about 31.8. Type 50 shows that an
    // emissive reading keeps its 314.
    for (int type : {50, 52}) {
        SCOPED_TRACE(type);
        SimInstrumentSettings settings;
        settings.readings.push_back(xyzOf(0.3457f, 0.3585f, 314));
        I1Pro3Bench bench(settings);
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        ASSERT_EQ(bench.plugin->setMeasurementMode(type), 0);
        float xyz[3];
        ASSERT_EQ(bench.read(xyz), 0);
        EXPECT_NEAR(xyz[1], type == 52 ? 100.0f : 314.0f, 1e-3);
        EXPECT_EQ(bench.sim->optionValue("MeasurementMode"), type == 52 ? "AmbientLightSpot" : "EmissionSpot");
    }
}

TEST(EyeOne3, aNewTypeAsksForACalibrationOnce)
{
    I1Pro3Bench bench;
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    EXPECT_TRUE(bench.plugin->calibrationNeeded()) << "the connect's emissive type";
    EXPECT_FALSE(bench.plugin->tileCalibrationNeeded());
    EXPECT_EQ(bench.plugin->calibrate(98, 0), 0);
    // The flag is cleared before each change of type, so the next check shows what
    // setMeasurementMode alone did: 50 to 52 raises it, 52 to 52 leaves it down.
    bench.plugin->setCalibrationNeeded(false);
    EXPECT_EQ(bench.plugin->setMeasurementMode(52), 0);
    EXPECT_TRUE(bench.plugin->calibrationNeeded());
    bench.plugin->setCalibrationNeeded(false);
    EXPECT_EQ(bench.plugin->setMeasurementMode(52), 0);
    EXPECT_FALSE(bench.plugin->calibrationNeeded()) << "the same type again";
    EXPECT_EQ(bench.plugin->setMeasurementMode(51), 8001) << "no feature";
}

TEST(EyeOne3, theAmbientHeadQuestion)
{
    SimInstrumentSettings settings;
    settings.readings.push_back(xyzOf(0.3457f, 0.3585f, 200));
    I1Pro3Bench bench(settings);
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    // One reply is queued, and 1 is Cancel. The first measurement uses it up, and the second finds
    // the queue empty, which counts as OK.
    bench.host().answers = {1};
    // Filled with ones so that the zero expected after the cancel proves the plug-in cleared the
    // result.
    float xyz[3] = {1, 1, 1};
    EXPECT_EQ(bench.plugin->singleMeasurement(xyz, nullptr, 0), 7006);
    EXPECT_EQ(xyz[1], 0.0f);
    EXPECT_EQ(bench.log().count("I1PRO3_TriggerMeasurement"), 0) << "the instrument is not touched";
    ASSERT_EQ(bench.host().prompts.size(), 1u);
    EXPECT_EQ(bench.host().prompts[0].message, "Please put the ambient light head on the instrument.");
    EXPECT_EQ(bench.plugin->singleMeasurement(xyz, nullptr, 0), 0) << "answered OK";
    // The 200 is still waiting because the cancelled call triggered nothing. It comes back
    // undivided; over 3.14 it would be about 63.7.
    EXPECT_NEAR(xyz[1], 200.0f, 1e-3);
}

TEST(EyeOne3, connectWithoutADeviceAndTheErrorMap)
{
    SimInstrumentSettings settings;
    settings.devices = 0;
    I1Pro3Bench bench(settings);
    EXPECT_EQ(bench.plugin->mConnect(), 12);
    EXPECT_FALSE(bench.plugin->isConnected());
    struct Row {
        int code, mapped;
    };
    // The mapping needs no open instrument, so it is checked on the bench that failed to connect.
    // Zero stays zero, and 99 ends in the same 8002 as 1 and 60.
    for (const Row r : {Row{0, 0}, Row{1, 8002}, Row{12, 8003}, Row{13, 8010}, Row{60, 8002}, Row{99, 8002}})
        EXPECT_EQ(bench.plugin->mapDeviceError(r.code), r.mapped) << r.code;
}

TEST(EyeOne3, aSuccessAfterAFailureReportsNoFailure)
{
    SimInstrumentSettings settings;
    // The first trigger fails with 52, which startMeasurement returns unmapped, and the second
    // succeeds. If the plug-in kept the old code, the second call would return 52 again.
    settings.results["I1PRO3_TriggerMeasurement"] = {52, 0};
    I1Pro3Bench bench(settings);
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(bench.plugin->startMeasurement(), 52);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bench.plugin->startMeasurement(), 0);
}

} // namespace
} // namespace orvane
