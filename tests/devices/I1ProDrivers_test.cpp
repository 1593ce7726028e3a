/*
 * Runs the i1Pro and i1Pro 3 drivers against a simulated instrument and checks readings, modes,
 * calibration, errors and shutdown. One flag on the bench selects the model, so most tests run the
 * same body twice and branch only where the two are expected to differ. Simulation settings supply
 * the scripted readings and injected status codes; the tests then compare the driver's results and
 * error state with the library calls and option values the simulation kept. Measuring, mode
 * changes and calibration come after connect(), as the driver refuses a mode change or an ambient
 * reading before it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DriverBench.h"
#include "calibration/engine/MeasuringPath.h"
#include "colour/Colorimetry.h"
#include "devices/drivers/I1ProDrivers.h"
#include "devices/sim/SimBackends.h"
#include "foundation/Cancellation.h"
#include "support/DebugCapture.h"

using namespace orvane;

namespace {

using Reading = test::SimReading;

// A reading of luminance Y with a D65-like chromaticity.
Reading ofY(double Y) { return {0.9505 * Y, Y, 1.089 * Y}; }

// An i1Pro or i1Pro 3 driver on a simulated instrument.
class I1ProBench : public test::DriverBench<i1ProDriver, SimXrite, XriteBackend> {
public:
    // The flag picks the library, the backend setter, the driver, its name and the call prefix
    // together. They have to agree: with the wrong prefix, calls() would look for names the
    // simulated library never logs and count none.
    explicit I1ProBench(bool pro3, SimInstrumentSettings settings = {})
        : DriverBench(std::make_shared<SimXrite>(std::move(settings), pro3 ? XriteLibrary::i1Pro3 : XriteLibrary::i1Pro),
                      pro3 ? setI1Pro3Backend : setI1ProBackend,
                      pro3 ? std::unique_ptr<i1ProDriver>(new i1Pro3) : std::unique_ptr<i1ProDriver>(new i1Pro),
                      pro3 ? "i1Pro 3" : "i1Pro"),
          myPrefix(pro3 ? "I1PRO3_" : "I1_")
    {
    }
    /// Calls of the library by name without its prefix.
    int calls(const std::string& name) const { return DriverBench::calls(myPrefix + name); }

private:
    // Initialised only after the DriverBench base is complete, so nothing that runs in the base
    // constructor may rely on it.
    std::string myPrefix;
};

using test::simulatedWith;

} // namespace

TEST(I1ProDrivers, darkReadingsAreAveraged)
{
    // The scripted readings, how many of them the driver should take, and the Y it should return.
    struct Row {
        std::deque<Reading> readings;
        int reads;
        double Y;
    };
    // The returned Y is the plain mean of the readings taken: 4 and 3 give 3.5, and 2, 2 and 5
    // give 9 / 3 = 3. The first reading alone does not settle the count: 2 followed by 4 stops at
    // two readings, while 2 followed by 2 asks for a third.
    const Row rows[] = {
        {{ofY(6)}, 1, 6},
        {{ofY(4), ofY(3)}, 2, 3.5},
        {{ofY(2), ofY(2), ofY(5)}, 3, 3},
        {{ofY(2), ofY(4)}, 2, 3},
        {{ofY(2.5), ofY(2.5), ofY(1)}, 3, 2},
    };
    for (bool pro3 : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << (pro3 ? "i1Pro 3, first Y " : "i1Pro, first Y ") << row.readings[0][1]);
            // A new bench for each row starts with the row's full script and an empty call count.
            I1ProBench bench(pro3, simulatedWith(row.readings));
            ASSERT_TRUE(bench.driver->connect());
            float xyz[3] = {};
            ASSERT_TRUE(bench.driver->measure(xyz, nullptr)) << bench.driver->errorText();
            EXPECT_EQ(bench.calls("GetTriStimulus"), row.reads);
            // As many triggers as reads means that each further reading is triggered anew, not
            // fetched twice from one sample.
            EXPECT_EQ(bench.calls("TriggerMeasurement"), row.reads);
            EXPECT_NEAR(xyz[1], row.Y, 1e-4);
            // X has to be averaged like Y; for the second row it is 0.9505 * 3.5 = 3.32675.
            EXPECT_NEAR(xyz[0], 0.9505 * row.Y, 1e-4);
        }
    }
}

TEST(I1ProDrivers, ambientReadingsAreDividedOnce)
{
    for (bool pro3 : {false, true}) {
        SCOPED_TRACE(pro3 ? "i1Pro 3" : "i1Pro");
        // Both scripted readings are equal, so a difference between the two results can come only
        // from the mode.
        I1ProBench bench(pro3, simulatedWith({ofY(100), ofY(100)}));
        ASSERT_TRUE(bench.driver->connect());
        float emitted[3], ambient[3];
        ASSERT_TRUE(bench.driver->measure(emitted, nullptr));
        ASSERT_TRUE(bench.driver->setMeasurementMode(kMeasureAmbient));
        EXPECT_EQ(bench.sim->optionValue("MeasurementMode"), "AmbientLightSpot");
        ASSERT_TRUE(bench.driver->measure(ambient, nullptr));
        // A Y of 100 becomes 100 / 3.14 = 31.85 in ambient mode. Dividing in two places would give
        // 10.14 and fail here.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(ambient[i], emitted[i] / 3.14f, 1e-3);
        EXPECT_NEAR(emitted[1], 100.0f, 1e-3);
    }
}

TEST(I1ProDrivers, modesAndCalibration)
{
    for (bool pro3 : {false, true}) {
        SCOPED_TRACE(pro3 ? "i1Pro 3" : "i1Pro");
        I1ProBench bench(pro3);
        EXPECT_FALSE(bench.driver->setMeasurementMode(kMeasureEmissive)) << "not connected";
        ASSERT_TRUE(bench.driver->connect());
        EXPECT_EQ(bench.driver->mode(), kMeasureEmissive);
        // No mode has been selected successfully yet, so the 1 expected for the i1Pro 3 must have
        // been set while connecting.
        EXPECT_EQ(bench.sim->optionValue("PrecisionCalibration"), pro3 ? "1" : "");
        EXPECT_TRUE(bench.driver->calibrationRequired());

        // A refused mode number sets error 8005 and must leave the driver on the mode it had.
        EXPECT_FALSE(bench.driver->setMeasurementMode(51));
        EXPECT_EQ(bench.driver->errorCode(), 8005);
        EXPECT_EQ(bench.driver->mode(), kMeasureEmissive);

        // The position in the call log just before calibrating, so that the calls made by
        // connect() stay out of the comparison.
        const std::size_t before = bench.callCount();
        ASSERT_TRUE(bench.driver->calibrate());
        const std::vector<std::string> calibration = bench.callsFrom(before);
        const std::string prefix = pro3 ? "I1PRO3_" : "I1_";
        // The i1Pro 3 has to trigger a measurement before it calibrates; the i1Pro calibrates
        // directly. The lists are compared whole, so an extra call or another order fails too.
        const std::vector<std::string> expected =
            pro3 ? std::vector<std::string>{prefix + "TriggerMeasurement()", prefix + "Calibrate()"}
                 : std::vector<std::string>{prefix + "Calibrate()"};
        EXPECT_EQ(calibration, expected);
        EXPECT_TRUE(bench.driver->isCalibrated());
        EXPECT_FALSE(bench.driver->calibrationRequired());

        ASSERT_TRUE(bench.driver->setMeasurementMode(kMeasureAmbient));
        EXPECT_TRUE(bench.driver->calibrationRequired());
        EXPECT_TRUE(bench.driver->isCalibrated()) << "a driver once calibrated stays so";
        // Ambient mode reports that calibration is required, yet calibrate() succeeds there
        // without reaching the library, so the count left by the emissive calibration must not
        // move.
        const int calibrations = bench.calls("Calibrate");
        EXPECT_TRUE(bench.driver->calibrate());
        EXPECT_EQ(bench.calls("Calibrate"), calibrations) << "no device call";

        // Reflective readings are selected and triggered but never taken.
        ASSERT_TRUE(bench.driver->setMeasurementMode(kMeasureReflective));
        EXPECT_EQ(bench.sim->optionValue("MeasurementMode"), pro3 ? "ReflectanceSpot" : "SingleReflectance");
        ASSERT_TRUE(bench.driver->triggerMeasurement());
        // Clearing the error first makes the 0 below meaningful: takeReading() refuses a
        // reflective reading without setting an error of its own.
        bench.driver->clearError();
        EXPECT_FALSE(bench.driver->takeReading());
        EXPECT_EQ(bench.driver->errorCode(), 0);
    }
}

TEST(I1ProDrivers, aFailedCalibrationCarriesTheLibrarysError)
{
    // The list holds a single status, so the first calibration fails with 54 and the next one goes
    // through.
    SimInstrumentSettings settings = simulatedWith({}, {{"I1_Calibrate", {54}}});
    I1ProBench bench(false, settings);
    ASSERT_TRUE(bench.driver->connect());
    EXPECT_FALSE(bench.driver->calibrate());
    EXPECT_EQ(bench.driver->errorCode(), 54);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the text and leaves open what follows it.
    EXPECT_EQ(bench.driver->errorText().rfind("calibration failed because the device might not be on its white tile", 0),
              0u);
    EXPECT_FALSE(bench.driver->isCalibrated());
    // The calibrating flag has to be cleared on the failure path as well, or the driver would look
    // busy for good.
    EXPECT_FALSE(bench.driver->isCalibrating());
    EXPECT_TRUE(bench.driver->calibrate()) << "a later calibration tries again";
}

TEST(I1ProDrivers, errorTexts)
{
    struct Row {
        int code;
        const char* detail;
        const char* text;
    };
    // Code 1 uses the detail when there is one and a fixed text otherwise, code 12 ignores it,
    // 8009 gets the text shared by all instruments, and an unlisted code falls back to the unknown
    // error.
    const Row rows[] = {
        {1, "", "internal exception"},
        {1, "the library's own words", "the library's own words"},
        {12, "ignored", "the device is not attached to the computer"},
        {8009, "", "instrument measurement not ready"},
        {99, "", "instrument unknown error"},
    };
    i1Pro driver;
    for (const Row& row : rows) {
        driver.setError(row.code, row.detail);
        EXPECT_EQ(driver.errorText(), row.text);
        EXPECT_EQ(driver.errorCode(), row.code);
    }
}

TEST(I1ProDrivers, libraryFailuresReadTheLastErrorText)
{
    SimInstrumentSettings settings = simulatedWith({}, {{"I1_OpenDevice", {53}}});
    settings.lastErrorText = "Voltage low";
    settings.lastErrorNumber = "35";
    I1ProBench bench(false, settings);
    test::DebugCapture log;
    EXPECT_FALSE(bench.driver->connect());
    EXPECT_EQ(bench.driver->lastResult().code, 53);
    // The library's own wording, "Voltage low", is replaced by the driver's text, while the error
    // number 35 is passed on unchanged.
    EXPECT_EQ(bench.driver->lastResult().errorText, "Exception: Insufficient USB Voltage");
    EXPECT_EQ(bench.driver->lastResult().errorNumber, "35");
    EXPECT_EQ(bench.driver->errorCode(), 53);
    EXPECT_EQ(bench.driver->errorText().rfind("a USB power problem was detected", 0), 0u);
    EXPECT_TRUE(log.has("i1Pro-->Exception: Insufficient USB Voltage\nErrorNumber: 35\n"));
    EXPECT_TRUE(bench.driver->checkConnection()) << "the check connects again";

    // With no device attached, connect() ends with the instrument code 8003 and not with a library
    // status.
    I1ProBench none(true, [] {
        SimInstrumentSettings s;
        s.devices = 0;
        return s;
    }());
    EXPECT_FALSE(none.driver->connect());
    EXPECT_EQ(none.driver->errorCode(), 8003);
}

TEST(I1ProDrivers, aRefusedAmbientModeFallsBackOnlyOnTheI1Pro)
{
    for (bool pro3 : {false, true}) {
        SCOPED_TRACE(pro3 ? "i1Pro 3" : "i1Pro");
        SimInstrumentSettings settings;
        settings.refusedOptions = {"AmbientLightSpot"};
        I1ProBench bench(pro3, settings);
        ASSERT_TRUE(bench.driver->connect());
        EXPECT_EQ(bench.driver->setMeasurementMode(kMeasureAmbient), !pro3);
        EXPECT_EQ(bench.driver->mode(), pro3 ? kMeasureEmissive : kMeasureAmbient);
        // Both models leave the library on emission. The i1Pro still reports ambient as its mode,
        // so there the driver's mode and the library's option differ, while the i1Pro 3 fails with
        // 10 and stays emissive.
        EXPECT_EQ(bench.sim->optionValue("MeasurementMode"), "EmissionSpot");
        if (pro3) {
            EXPECT_EQ(bench.driver->errorCode(), 10);
        }
    }
}

TEST(I1ProDrivers, ambientLightWaitsForItsReading)
{
    for (bool pro3 : {false, true}) {
        SCOPED_TRACE(pro3 ? "i1Pro 3" : "i1Pro");
        I1ProBench bench(pro3, simulatedWith({ofY(250), ofY(0)}));
        double lux = -1;
        EXPECT_FALSE(bench.driver->measureAmbient(&lux)) << "not connected";
        ASSERT_TRUE(bench.driver->connect());
        // Connecting may have waited too, so the count restarts here and the 1000 ms below belong
        // to the ambient reading alone.
        bench.clock->sleptMilliseconds = 0;
        EXPECT_TRUE(bench.driver->measureAmbient(&lux));
        // The lux value is the undivided Y: 250 stays 250, where measure() in ambient mode would
        // give 79.6.
        EXPECT_NEAR(lux, 250.0, 1e-3);
        EXPECT_EQ(bench.clock->sleptMilliseconds, 1000);
        EXPECT_EQ(bench.driver->mode(), kMeasureAmbient);
        EXPECT_FALSE(bench.driver->measureAmbient(&lux)) << "no light";
        // A dark reading counts as a failure but still overwrites the caller's value, which held
        // 250 until now.
        EXPECT_EQ(lux, 0.0);
    }
}

TEST(I1ProDrivers, releaseAndDisconnectResetTheLibrary)
{
    for (bool pro3 : {false, true}) {
        SCOPED_TRACE(pro3 ? "i1Pro 3" : "i1Pro");
        I1ProBench bench(pro3);
        ASSERT_TRUE(bench.driver->connect());
        const std::size_t before = bench.callCount();
        bench.driver->release();
        const std::string p = pro3 ? "I1PRO3_" : "I1_";
        const std::string reset = p + "SetGlobalOption(Reset, All)";
        // The i1Pro 3 closes and resets twice itself; the disconnect that
        // follows resets the connected library once more.
        const std::vector<std::string> expected = pro3 ? std::vector<std::string>{p + "CloseDevice()", reset, reset, reset}
                                                       : std::vector<std::string>{reset, p + "CloseDevice()"};
        // The order matters: the i1Pro resets while its device is still open, the i1Pro 3 closes
        // first.
        EXPECT_EQ(bench.callsFrom(before), expected);
        const std::size_t released = bench.callCount();
        bench.driver->disconnect();
        EXPECT_EQ(bench.callCount(), released) << "nothing more to close";
    }
}

TEST(I1ProDrivers, readingsNeedATriggeredSample)
{
    // Only the first query for available samples answers 0; later ones find the scripted reading.
    I1ProBench bench(false, simulatedWith({ofY(50)}, {{"I1_GetNumberOfAvailableSamples", {0}}}));
    ASSERT_TRUE(bench.driver->connect());
    ASSERT_TRUE(bench.driver->triggerMeasurement());
    EXPECT_FALSE(bench.driver->takeReading());
    EXPECT_EQ(bench.driver->errorCode(), 8009);
    // A reading that was not ready leaves the trigger standing, so a second try succeeds without
    // triggering again.
    EXPECT_TRUE(bench.driver->takeReading());
    float xyz[3];
    EXPECT_TRUE(bench.driver->getMeasurement(xyz, nullptr));
    EXPECT_NEAR(xyz[1], 50.0f, 1e-3);

    std::stop_source run;
    // The scope opens only now, so the stop request reaches the trigger below and none of the
    // calls above.
    const CancelScope cancel(run.get_token());
    run.request_stop();
    EXPECT_FALSE(bench.driver->triggerMeasurement());
    EXPECT_EQ(bench.driver->errorCode(), 8014);
}
