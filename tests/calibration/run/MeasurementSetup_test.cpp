// The set-up dialogue of a measurement process, run control, the manual
// reading's wait and the ambient reading.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "RunBench.h"
#include "ScriptedInstrument.h"
#include "devices/instruments/SpecialSensors.h"
#include "foundation/Logger.h"

namespace orvane {
namespace {

using test::RunBench;
using test::ScriptedCalibrator;

/// What QA.log gained since the mark.
class QaLog {
public:
    // The mark is the log's size in bytes when the object is made, so it has to be constructed
    // before the action whose lines it should see.
    QaLog() : myStart(test::readFile(path()).size()) {}
    std::string text() const { return test::readFile(path()).substr(myStart); }
    // Finds the text anywhere after the mark; a line passed with its "\n" must also end there.
    bool has(const std::string& line) const { return text().find(line) != std::string::npos; }

private:
    static std::filesystem::path path() { return std::filesystem::path(getLogFolder()) / "QA.log"; }
    std::size_t myStart;
};

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a calibrator that did not
        // start.
        ASSERT_TRUE(calibrator.initialize());
        // Kind 1 is the process whose set-up checks the monitor; kinds 2 and 3 leave that check
        // out.
        calibrator.processRecord().processKind = 1;
    }
    void TearDown() override { calibrator.shutdown(); }

    // Must be declared before the calibrator, whose initialiser reads the bench's resource path;
    // it is also destroyed after it.
    RunBench bench{{"SimA"}, false};
    ScriptedCalibrator calibrator{bench.resources.string()};
};

// One call to setupMeasurementProcess is one step of the dialogue. The first connects monitor and
// sensor and stops at step 4 without a task, the second makes the task and reaches step 7, and the
// third reports code 1 with no message.
TEST_F(SetupTest, threeCallsBringTheTaskUpAndAFourthStartsOver)
{
    QaLog qa;
    const qvlSetupStatus first = *calibrator.setupMeasurementProcess(nullptr, nullptr);
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.prompt, 2);
    EXPECT_EQ(first.message, "no sensor calibration needed");
    EXPECT_EQ(calibrator.setupStep(), 4);
    EXPECT_EQ(calibrator.monitorChecks, 1);
    for (const char* line : {"Monitor Connect\n", "Sensor Connect\n", "Sensor Calibration Required test\n"})
        EXPECT_TRUE(qa.has(line)) << line;
    EXPECT_FALSE(calibrator.hasTask());

    const qvlSetupStatus second = *calibrator.setupMeasurementProcess(nullptr, nullptr);
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(second.prompt, 1);
    EXPECT_TRUE(calibrator.hasTask());
    EXPECT_EQ(calibrator.setupStep(), 7);

    const qvlSetupStatus third = *calibrator.setupMeasurementProcess(nullptr, nullptr);
    EXPECT_EQ(third.code, 1);
    EXPECT_EQ(third.message, "");

    // A new mark is needed: the first call already wrote "Monitor Connect", which the older one
    // would find again.
    QaLog again;
    (void)calibrator.setupMeasurementProcess(nullptr, nullptr);
    EXPECT_TRUE(again.has("Monitor Connect\n")) << "a fourth call starts over";
    calibrator.destroyMeasurementTask();
}

TEST_F(SetupTest, theStatusHandedBackStaysWhenTheRunStartsMeasuring)
{
    // The step that makes the run's task hands back "place the sensor"; the
    // task clears the calibrator's status as it starts measuring, on its
    // own thread, maybe before the caller has read the answer.
    QaLog qa;
    (void)calibrator.setupMeasurementProcess(nullptr, nullptr);
    // The pointer is kept on purpose, where other tests copy the status: the answer is to be read
    // through it after the task has begun.
    const qvlSetupStatus* placed = calibrator.setupMeasurementProcess(nullptr, nullptr);
    ASSERT_TRUE(calibrator.hasTask());
    // Waits up to five seconds (500 times 10 ms) for the task's log line, so that the checks below
    // run after the task had its chance to clear the status.
    for (int i = 0; i < 500 && !qa.has("initMeasurements"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(qa.has("initMeasurements")) << "the task started measuring";
    EXPECT_EQ(placed->code, 0);
    EXPECT_EQ(placed->prompt, 1);
    EXPECT_NE(placed->message.find("Place the sensor"), std::string::npos) << placed->message;
    calibrator.destroyMeasurementTask();
}

TEST_F(SetupTest, aSensorThatAsksForItsCalibration)
{
    for (const bool tile : {false, true}) {
        // Returns the dialogue to its start, so each round gets the question again instead of the
        // step after it.
        calibrator.clearSetupStep(false);
        calibrator.needsCalibration = true;
        calibrator.calibratesOnTile = tile;
        const qvlSetupStatus asked = *calibrator.setupMeasurementProcess(nullptr, nullptr);
        EXPECT_EQ(asked.code, 0);
        EXPECT_EQ(asked.prompt, 0);
        EXPECT_EQ(asked.message, tile ? "Please put the instrument on its calibration tile and click 'OK'."
                                      : "Please put the instrument on a black surface and click 'OK'.");
    }
    QaLog qa;
    // This call answers the question left open by the last round: the sensor is calibrated now and
    // the dialogue goes on to the placing prompt. The count of 1 shows that asking alone
    // calibrated nothing.
    EXPECT_EQ(calibrator.setupMeasurementProcess(nullptr, nullptr)->prompt, 1);
    EXPECT_EQ(calibrator.sensorCalibrations, 1);
    EXPECT_TRUE(qa.has("Sensor calibration step needed\n"));
    calibrator.destroyMeasurementTask();
}

// Stage 0 is the monitor, 1 the sensor's connection and 2 its calibration. An error text starting
// with "Exception" is stage 3 whichever of the two sensor steps failed; what follows its colon is
// shown, leading blank included, or the whole text if it has no colon.
TEST_F(SetupTest, failuresNameTheirStage)
{
    struct Case {
        bool monitor, connects, calibrates;
        std::string error;
        std::int32_t stage;
        std::string text;
    };
    const Case cases[] = {
        {false, true, true, "", 0, "Monitor plugin connection error.\nThe selected plugin is incompatible with the display"},
        {true, false, true, "Sensor not found", 1, "Sensor not found"},
        {true, false, true, "Exception: reason", 3, " reason"},
        {true, false, true, "Exception without colon", 3, "Exception without colon"},
        {true, true, false, "Sensor measurement error", 2, "Sensor measurement error"},
        {true, true, false, "Exception: lamp", 3, " lamp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        calibrator.clearSetupStep(false);
        calibrator.monitorConnects = c.monitor;
        calibrator.sensorConnected = c.connects;
        calibrator.sensorCalibrated = c.calibrates;
        // A calibration can only fail if the sensor asks for one.
        calibrator.needsCalibration = !c.calibrates;
        calibrator.sensorError = c.error;
        const qvlSetupStatus* status = calibrator.setupMeasurementProcess(nullptr, nullptr);
        // The first call merely asks for the calibration; the failure comes with the second, which
        // carries it out.
        if (!c.calibrates) status = calibrator.setupMeasurementProcess(nullptr, nullptr);
        EXPECT_EQ(status->code, -1);
        EXPECT_EQ(status->failedStage, c.stage);
        EXPECT_EQ(status->message, c.text);
        // Any of these failures puts the dialogue back at its beginning, so the next call starts
        // afresh.
        EXPECT_EQ(calibrator.setupStep(), 0);
    }
}

TEST_F(SetupTest, validationsDoNotCheckTheMonitor)
{
    for (const std::int32_t kind : {2, 3}) {
        calibrator.clearSetupStep(false);
        calibrator.processRecord().processKind = kind;
        // Would fail a calibration at stage 0; here the call must succeed because the monitor is
        // never asked.
        calibrator.monitorConnects = false;
        EXPECT_EQ(calibrator.setupMeasurementProcess(nullptr, nullptr)->code, 0) << kind;
        EXPECT_EQ(calibrator.monitorChecks, 0);
    }
    calibrator.processRecord().processKind = 3;
    // The start looks at the settings taken over for the run, so the changed kind has to be taken
    // over first.
    calibrator.takeRunSettings(); // as the task starts
    EXPECT_FALSE(calibrator.startMeasurements(true)) << "a certification is not run";
    EXPECT_EQ(calibrator.lastErrorCode(), 1);
}

// runProcess makes the successive set-up calls itself and turns each prompt into an alert: two on
// a good run, and an alert of kind 2 with the sensor's message on a failing one.
TEST_F(SetupTest, runProcessGoesThroughTheWholeSetUp)
{
    QaLog qa;
    EXPECT_TRUE(calibrator.runProcess());
    EXPECT_TRUE(qa.has(": success\n")) << qa.text();
    EXPECT_TRUE(qa.has(": returning\n"));
    EXPECT_EQ(calibrator.alerts.size(), 2u) << "the two prompts on the way";
    EXPECT_TRUE(calibrator.hasTask());
    // The first run's task is ended before the same calibrator is sent through the set-up again.
    calibrator.destroyMeasurementTask();

    calibrator.sensorConnected = false;
    calibrator.sensorError = "Sensor not found";
    EXPECT_FALSE(calibrator.runProcess());
    ASSERT_FALSE(calibrator.alerts.empty());
    EXPECT_EQ(calibrator.alerts.back(), (std::pair<int, std::string>{2, "Sensor not found"}));
}

TEST_F(SetupTest, theManualReadingsWait)
{
    // Starts at -1, which is neither the 0 of a reading nor the 3 of a cancel, so an unset result
    // cannot pass.
    std::atomic<int> result{-1};
    std::thread waiting([&] { result = calibrator.waitForManualMeasurement(); });
    // The reading is handed over only once the other thread is known to wait; the join then makes
    // sure the result is written before it is checked.
    ASSERT_TRUE(test::waitFor([&] { return calibrator.waitingForManualReading(); }));
    setManualReading(1, 2, 3);
    waiting.join();
    EXPECT_EQ(result, 0);

    std::thread cancelled([&] { result = calibrator.waitForManualMeasurement(); });
    ASSERT_TRUE(test::waitFor([&] { return calibrator.waitingForManualReading(); }));
    // Cancelling must wake the waiting thread without any reading; otherwise the join would not
    // return.
    calibrator.requestCancel();
    cancelled.join();
    EXPECT_EQ(result, 3);
    EXPECT_EQ(measurementStatus().error(), "cancelled");
}

class AmbientDriver : public test::ScriptedDriver {
public:
    AmbientDriver() : ScriptedDriver([](float xyz[3]) { xyz[0] = xyz[1] = xyz[2] = 0; }) {}
    bool measureAmbient(double* lux) override
    {
        *lux = 123.4567;
        return reads;
    }
    bool reads = true;
};

TEST_F(SetupTest, ambientLightInSixDigits)
{
    EXPECT_EQ(calibrator.measureAmbient(), "") << "no sensor";
    auto driver = std::make_shared<AmbientDriver>();
    calibrator.setSensor(driver, nullptr);
    // Six significant digits, not six decimals: 123.4567 is rounded to 123.457.
    EXPECT_EQ(calibrator.measureAmbient(), "123.457");
    driver->reads = false;
    EXPECT_EQ(calibrator.measureAmbient(), "");
    // Takes the sensor away again before TearDown shuts the calibrator down.
    calibrator.setSensor(nullptr, nullptr);
}

} // namespace
} // namespace orvane
