// The calibrator's sensor: selection (driver first), measurement type,
// mode questions, connection and its check, sensor calibration, draining a
// reading before a disconnect, a single reading and the sensor's picture.
#include <gtest/gtest.h>

#include <algorithm>

#include "CalibratorFixture.h"
#include "calibration/run/CalibratorMessages.h"

namespace orvane::test {
namespace {

// These tests drive the calibrator's sensor handling against plug-ins and a driver that write down
// their calls. Two plug-ins, "Probe" and "Both", stand beside one driver also named "Both", so the
// shared name shows which kind wins. A test usually selects with choose(), clears the recorded
// calls, acts, and compares the new list. The selection is held twice, in the calibrator and in
// the process-wide path singleton, so several tests check that the two agree.
class SensorControl : public CalibratorFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the lines below already use its calibrator.
        CalibratorFixture::SetUp();
        probe = new RecordingPlugin;
        both = new RecordingPlugin;
        calibrator->setPluginManagers(managerOf<RecordingPlugin>({{"Probe", probe}, {"Both", both}}), nullptr);
        // The test shares ownership of the driver, so its calls can still be read after the
        // calibrator has forgotten it.
        driver = std::make_shared<RecordingDriver>("Both");
        useDrivers({driver});
    }
    /// Selects through the sensor parameters, as the page does.
    bool choose(const std::string& name) { return calibrator->setSensorParameters(name, true); }
    static bool has(const std::vector<std::string>& calls, const std::string& call)
    {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    RecordingPlugin* probe = nullptr; // owned by the manager
    RecordingPlugin* both = nullptr;
    std::shared_ptr<RecordingDriver> driver;
    measurementSensor& path = measurementSensor::instance();
};

TEST_F(SensorControl, aDriverComesBeforeAPlugInOfTheSameName)
{
    ASSERT_TRUE(choose("Probe"));
    EXPECT_EQ(calibrator->sensorPlugin(), probe);
    EXPECT_EQ(path.sensor(), probe);
    EXPECT_TRUE(has(probe->calls, "aborted 0")) << "its cancel flag is cleared";
    EXPECT_TRUE(has(probe->calls, "sound 1"));

    ASSERT_TRUE(choose("Both"));
    EXPECT_EQ(calibrator->sensorDriver(), driver);
    EXPECT_EQ(calibrator->sensorPlugin(), nullptr);
    // Changing the selection closes the old sensor first, whether the new one is a plug-in or a
    // driver.
    EXPECT_TRUE(has(probe->calls, "disconnect")) << "the plug-in before it is let go";
    EXPECT_EQ(path.driver(), driver.get());
    EXPECT_EQ(path.sensor(), nullptr);
    EXPECT_TRUE(both->calls.empty()) << "the plug-in of the driver's name is never asked";

    // Another name: the driver is closed and forgotten, here and in the path.
    ASSERT_TRUE(choose("Probe"));
    EXPECT_TRUE(has(driver->calls, "disconnect"));
    EXPECT_EQ(calibrator->sensorDriver(), nullptr);
    EXPECT_EQ(path.driver(), nullptr);
    EXPECT_EQ(path.sensor(), probe);
}

TEST_F(SensorControl, unknownNamesAndNoManager)
{
    ASSERT_TRUE(choose("Probe"));
    // A failed selection is not a no-op: the plug-in chosen before is disconnected and cleared
    // from both the calibrator and the path, so a caller cannot fall back on it.
    EXPECT_FALSE(choose("Nobody"));
    EXPECT_EQ(calibrator->lastErrorCode(), 12);
    EXPECT_EQ(calibrator->lastErrorOrWarning(), "Sensor plugin not found");
    EXPECT_EQ(calibrator->sensorPlugin(), nullptr);
    EXPECT_EQ(path.sensor(), nullptr);
    EXPECT_TRUE(has(probe->calls, "disconnect"));

    // The manager owns the plug-ins, so probe and both must not be read after this. The code is 11
    // without a manager and 12 for a name that is not found.
    calibrator->setPluginManagers(nullptr, nullptr);
    EXPECT_FALSE(calibrator->selectSensorPlugin("Probe"));
    EXPECT_EQ(calibrator->lastErrorCode(), 11);
    EXPECT_TRUE(calibrator->selectSensorPlugin("Both")) << "drivers need no manager";
}

TEST_F(SensorControl, modeQuestionsSelectAgainOnceAndResetsKeepTheChoice)
{
    ASSERT_TRUE(choose("Probe"));
    // The reset drops the plug-in but leaves its name in the parameters. That name is what the
    // mode questions and reselectSensorPlugin() use to select it again.
    calibrator->resetCalibrationConnections();
    EXPECT_EQ(calibrator->sensorPlugin(), nullptr);
    EXPECT_EQ(calibrator->sensorParameters()->pluginName, "Probe") << "the parameters stay";

    testing::internal::CaptureStderr();
    EXPECT_TRUE(calibrator->isSensorMeasurementModeSelected());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("no sensor ref, select plugin again\n"), std::string::npos);
    EXPECT_NE(printed.find("mSensorRef=1\n"), std::string::npos);
    EXPECT_EQ(calibrator->sensorPlugin(), probe);

    calibrator->resetCalibrationConnections();
    EXPECT_TRUE(calibrator->reselectSensorPlugin());
    EXPECT_EQ(calibrator->sensorPlugin(), probe);

    // A name that no longer selects: asked once, false.
    calibrator->resetCalibrationConnections();
    // "Gone" belongs to neither a driver nor a plug-in, so the new selection must fail.
    calibrator->sensorParameters()->pluginName = "Gone";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(calibrator->isSensorCalibrationModeSelected());
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_NE(again.find("no sensor ref"), std::string::npos);
    // The second search starts one character after the first match, so finding nothing means the
    // message was printed once and there was no second try. The check above is needed too, because
    // it proves that there was a first match.
    EXPECT_EQ(again.find("no sensor ref", again.find("no sensor ref") + 1), std::string::npos) << "asked once";
    calibrator->sensorParameters()->pluginName.clear();
    EXPECT_FALSE(calibrator->reselectSensorPlugin());
}

TEST_F(SensorControl, theMeasurementTypeOfAPlugIn)
{
    // One case: the plug-in's state before the call, then the calls it should record, in order,
    // and the expected answer.
    struct Row {
        const char* why;
        std::int32_t typeBefore;
        const char* correctionName;
        const char* correctionFile;
        std::int16_t correctionCode;
        std::vector<std::string> calls;
        bool ok;
    };
    // In the fourth row the type is 0, not 34, so setCalibration 34 comes first, then the
    // correction by name, then the one by file. In the last row the plug-in answers 9 to the
    // correction, and that alone turns the result to false.
    const Row rows[] = {
        {"already an LCD: no call", 34, "", "", 0, {}, true},
        {"set to an LCD", 0, "", "", 0, {"setCalibration 34"}, true},
        {"with the bundle's correction name", 34, "RGB LED", "", 0, {"correction RGB LED"}, true},
        {"name, then file", 0, "RGB LED", "/c.edr", 0, {"setCalibration 34", "correction RGB LED", "correction /c.edr"}, true},
        {"a refused correction", 34, "Wide", "", 9, {"correction Wide"}, false},
    };
    ASSERT_TRUE(choose("Probe"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        probe->instrumentParams->displayType = row.typeBefore;
        // All rows share one plug-in, so both texts are written each time, even when empty.
        // Otherwise the correction of an earlier row would carry over into the next.
        std::strcpy(probe->data->loadCalibration, row.correctionName);
        std::strcpy(probe->data->loadCalibrationFile, row.correctionFile);
        probe->correctionCode = row.correctionCode;
        // Cleared last, so that the calls made by the selection or by the row before do not enter
        // the comparison.
        probe->calls.clear();
        EXPECT_EQ(calibrator->setMeasurementType(), row.ok);
        EXPECT_EQ(probe->calls, row.calls);
        if (row.ok) EXPECT_EQ(calibrator->measurementTypeCode(), 34);
        else EXPECT_EQ(calibrator->lastErrorOrWarning(), "Sensor failed to set aperture");
    }
}

TEST_F(SensorControl, sensorCalibrationForDisplayOrAmbientLight)
{
    ASSERT_TRUE(choose("Probe"));
    // Starting at 34 keeps a setCalibration call out of the lists below, as the first row of the
    // type test shows.
    probe->instrumentParams->displayType = 34;
    probe->calls.clear();
    EXPECT_TRUE(calibrator->calibrateSensor(true, false));
    // The first argument chooses the light: true gives mode 52 and calibration 97 for ambient
    // light, false gives mode 50 and calibration 98 for the display. The mode is set before the
    // calibration.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"mode 52", "calibrate 97 0"}));
    probe->calls.clear();
    EXPECT_TRUE(calibrator->calibrateSensor(false, false));
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"mode 50", "calibrate 98 0"}));

    // With the driver of a shared name, the driver does the work.
    ASSERT_TRUE(choose("Both"));
    driver->calls.clear();
    EXPECT_TRUE(calibrator->calibrateSensor(false, false));
    // A driver gets its default mode first and then the same mode numbers, 50 or 52. The kind of
    // calibration is told apart by the method called, not by a number as with the plug-in.
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"selectDefaultMode", "mode 50", "calibrate"}));
    driver->calls.clear();
    EXPECT_TRUE(calibrator->calibrateSensor(true, false));
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"selectDefaultMode", "mode 52", "calibrateAmbient"}));

    // Neither: nothing to prepare or calibrate.
    calibrator->resetCalibrationConnections();
    // Success without a sensor means that a true answer does not prove that anything was
    // calibrated.
    EXPECT_TRUE(calibrator->calibrateSensor(false, false));
}

TEST_F(SensorControl, aFailingConnectGivesTheSensorsOwnText)
{
    ASSERT_TRUE(choose("Probe"));
    // The sensor's own number does not reach the caller: 8003 becomes the calibrator's code 5, and
    // only the text comes from the sensor.
    probe->connectCode = 8003;
    probe->errorText = "USB gone";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(calibrator->connectSensor());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calibrator->lastErrorCode(), 5);
    EXPECT_EQ(calibrator->lastErrorOrWarning(), "USB gone");
    EXPECT_NE(printed.find("Returning a sensor Error from sensor SDK itself: USB gone\n"), std::string::npos);

    // With no text from the sensor, the calibrator falls back on its own message for code 5.
    probe->errorText.clear();
    EXPECT_FALSE(calibrator->connectSensor());
    EXPECT_EQ(calibrator->lastErrorOrWarning(), calibratorErrorMessage(5));
    // The failures left the plug-in selected, so connecting again works without another choose().
    probe->connectCode = 0;
    EXPECT_TRUE(calibrator->connectSensor());
}

TEST_F(SensorControl, aPendingReadingDrainsTenTimesBeforeTheDisconnect)
{
    ASSERT_TRUE(choose("Both"));
    ASSERT_TRUE(calibrator->connectSensor());
    // The driver is made to stay busy and a reading is started, so the disconnect finds one
    // pending. Clearing the calls leaves just those of the disconnect.
    driver->keepsMeasuring = true;
    driver->triggerMeasurement();
    driver->calls.clear();
    // The clock keeps a running total, so the difference is taken. Ten reads over 1000 ms come to
    // 100 ms for each.
    const long long before = clock->sleptMilliseconds;
    EXPECT_TRUE(calibrator->disconnectSensor(false));
    // The drain is bounded: a sensor that never finishes is read ten times and then disconnected
    // anyway, so a stuck reading cannot block the disconnect.
    EXPECT_EQ(std::count(driver->calls.begin(), driver->calls.end(), "read"), 10);
    EXPECT_EQ(driver->calls.back(), "disconnect");
    EXPECT_EQ(clock->sleptMilliseconds - before, 1000);
    EXPECT_EQ(calibrator->sensorDriver(), driver) << "not forgotten";

    // A plug-in that keeps measuring, forgotten afterwards.
    ASSERT_TRUE(choose("Probe"));
    probe->instrumentParams->measuring = 1;
    probe->calls.clear();
    // The argument decides whether the selection is forgotten: with false the driver stayed
    // selected, with true the plug-in is gone from the calibrator and the path.
    EXPECT_TRUE(calibrator->disconnectSensor(true));
    EXPECT_EQ(std::count(probe->calls.begin(), probe->calls.end(), "measure"), 10);
    EXPECT_EQ(probe->calls.back(), "disconnect");
    EXPECT_EQ(calibrator->sensorPlugin(), nullptr);
    EXPECT_EQ(path.sensor(), nullptr);
}

TEST_F(SensorControl, theConnectionCheckConnectsAndLetsGoAgain)
{
    ASSERT_TRUE(choose("Both"));
    driver->calls.clear();
    EXPECT_TRUE(calibrator->checkSensorConnection(true));
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"connect", "disconnect"}));
    EXPECT_EQ(calibrator->sensorDriver(), driver);

    // The argument decides here, not the selection: the driver is still selected, as the line
    // above shows, yet false gives this message.
    EXPECT_FALSE(calibrator->checkSensorConnection(false));
    EXPECT_EQ(calibrator->lastErrorOrWarning(), "No sensor currently selected");

    driver->connects = false;
    EXPECT_FALSE(calibrator->checkSensorConnection(true));
    EXPECT_EQ(calibrator->lastErrorCode(), 5);

    // These two questions also write their result into the parameters' status text, which changes
    // with the answer.
    driver->connects = true;
    EXPECT_TRUE(calibrator->isSensorConnectionValid());
    EXPECT_EQ(calibrator->sensorParameters()->status, "(Responding)");
    driver->connects = false;
    EXPECT_FALSE(calibrator->onCheckSensorConnection());
    EXPECT_EQ(calibrator->sensorParameters()->status, "(Failing)");
    calibrator->setSetupStep(3);
    EXPECT_FALSE(calibrator->onCheckSensorConnection()) << "a set-up is under way";
}

TEST_F(SensorControl, aSingleReadingIsPrintedInFourForms)
{
    ASSERT_TRUE(choose("Both"));
    std::array<float, 3> xyz{};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(calibrator->doSingleMeasurement(xyz));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(xyz[1], 100.0f);
    // The xyY line follows from the XYZ one: the sum is 303.93, so x = 95.05 / 303.93 = 0.3127 and
    // y = 100 / 303.93 = 0.3290. LAB and the temperature are matched by their beginnings only.
    for (const char* line : {"XYZ =  95.05,100.00,108.88\n", "LAB = ", "xyY = 0.3127,0.3290,100.0000\n",
                             "temperature = 65"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << " in " << printed;
    // The test only selected the driver, so the single reading connects and calibrates by itself
    // before it triggers. Just the first five calls are compared, which leaves the reads after the
    // trigger open.
    EXPECT_EQ(std::vector<std::string>(driver->calls.begin(), driver->calls.begin() + 5),
              (std::vector<std::string>{"connect", "selectDefaultMode", "mode 50", "calibrate", "trigger"}));
}

TEST_F(SensorControl, theSensorsPicture)
{
    // This local string hides the fixture's path member for the whole test.
    std::string path;
    std::array<float, 2> spot{};
    // Having no sensor is not an error, so a caller has to look at the path and not just at the
    // answer.
    EXPECT_TRUE(calibrator->sensorImageFile(path, spot));
    EXPECT_EQ(path, "") << "no sensor: nothing";

    ASSERT_TRUE(choose("Both"));
    EXPECT_TRUE(calibrator->sensorImageFile(path, spot));
    EXPECT_EQ(path, "/resources/Instruments/Both.def/sensor.tif");
    EXPECT_EQ(spot, (std::array<float, 2>{12.5f, 7.0f}));

    ASSERT_TRUE(choose("Probe"));
    std::strcpy(probe->data->imagePath, "/bundles/Probe.bundle/Image.png");
    probe->data->hotSpotX = 40;
    probe->data->hotSpotY = 60;
    EXPECT_TRUE(calibrator->sensorImageFile(path, spot));
    // The plug-in names a .png, but the answer has the extension .tif in the same folder. The spot
    // comes from the plug-in's two hot spot fields and replaces the driver's 12.5 and 7.
    EXPECT_EQ(path, "/bundles/Probe.bundle/Image.tif");
    EXPECT_EQ(spot, (std::array<float, 2>{40.0f, 60.0f}));
}

} // namespace
} // namespace orvane::test
