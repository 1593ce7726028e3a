/*
 * Tests the common base of the instrument drivers through a small driver whose readings succeed or
 * fail by script. The driver forwards measuring, triggering and fetching to the base, so what is
 * checked is the base's own state: connection, trigger, stored reading, error and progress
 * callback. A reading passes through it in order, from trigger to takeReading() to
 * getMeasurement(), and measure() runs that sequence in a loop. The last tests end the loop in
 * each of its other ways: a refused progress report, the pass limit and a cancel.
 */
#include <gtest/gtest.h>

#include <deque>

#include "calibration/engine/MeasuringPath.h"
#include "devices/drivers/Instrument.h"
#include "foundation/Cancellation.h"
#include "support/DebugCapture.h"

using namespace orvane;

namespace {

// A driver whose readings follow a script: true stores a reading, false fails.
class ScriptedReadings : public instrument {
public:
    void setDefinition(instrumentDefinition definition) override
    {
        instrument::setDefinition(std::move(definition));
        // Set after the base call, so that nothing the base resets can replace it. The measuring
        // loop gives up after this many failed passes.
        mySettleLimit = 8;
    }
    bool connect() override { return myConnected = true; }
    bool calibrate() override { return true; }
    bool isCalibrated() override { return true; }
    bool selectDefaultMode() override { return true; }
    bool setMeasurementMode(int) override { return true; }
    // The loop raises inMeasure around its trigger, which is how the trigger override below can
    // tell a call from measure() from a direct one.
    bool measure(float* xyz, SpectrumRecord* record) override { return runMeasuringLoop(xyz, record, inMeasure); }
    bool triggerMeasurement() override
    {
        // Noted before the base call, because the flag is down again once measure() returns.
        triggeredInMeasure = inMeasure;
        return instrument::triggerMeasurement();
    }
    // Takes the next script entry; with the script used up, readings succeed. A failed one sets no
    // error, so the code a test sees afterwards comes from the base.
    bool takeReading() override
    {
        ++readings;
        const bool ok = script.empty() || script.front();
        if (!script.empty()) script.pop_front();
        if (!ok) return false;
        const float xyz[3] = {95.0f, 100.0f, 108.0f};
        storeReading(xyz);
        return true;
    }
    bool getMeasurement(float* xyz, SpectrumRecord* record) override { return giveReading(xyz, record); }

    std::deque<bool> script;
    int readings = 0;
    bool inMeasure = false;
    bool triggeredInMeasure = false;
};

class InstrumentBase : public ::testing::Test {
protected:
    // The definition comes first because setting one leaves the driver disconnected.
    void SetUp() override
    {
        driver.setDefinition({"Scripted", "Scripted", 1, 2, "/x/sensor.tif"});
        driver.connect();
    }
    ScriptedReadings driver;
};

} // namespace

TEST(InstrumentErrors, tableTextsAndUnknownCodes)
{
    struct Row {
        int code;
        const char* text;
    };
    // The table runs from 8001 to 8015, and 8000 and 8016 test just outside both ends. The base
    // keeps the detail apart and never mixes it into the text.
    const Row rows[] = {
        {8001, "instrument not supported"},
        {8006, "instrument_invalid calibration mode"},
        {8009, "instrument measurement not ready"},
        {8015, "instrument measure abort now"},
        {12345, "instrument unknown error"},
        {8000, "instrument unknown error"},
        {8016, "instrument unknown error"},
        {-1, "instrument unknown error"},
    };
    ScriptedReadings driver;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        driver.setError(row.code, "detail");
        EXPECT_EQ(driver.errorText(), row.text);
        EXPECT_EQ(driver.errorCode(), row.code);
        EXPECT_EQ(driver.errorDetail(), "detail");
    }
    driver.clearError();
    // Code 0 means no error and gives an empty text, not the one for unknown codes.
    EXPECT_EQ(driver.errorText(), "");
    EXPECT_EQ(driver.errorCode(), 0);
}

TEST_F(InstrumentBase, definitionStartsAFreshDriver)
{
    // Monitor, error, callback and trigger are all changed first, so that each check below sees a
    // real reset and not a starting value.
    driver.setMonitorIndex(3);
    driver.setError(8002, {});
    driver.setProgressCallback([](instrument&, int) { return false; });
    ASSERT_TRUE(driver.triggerMeasurement());

    driver.setDefinition({"Other", "Shown", 10, 20, "/d/sensor.tif"});
    EXPECT_EQ(driver.name(), "Other");
    EXPECT_EQ(driver.uiName(), "Shown");
    EXPECT_EQ(driver.hotspot().x, 10);
    EXPECT_EQ(driver.hotspot().y, 20);
    EXPECT_EQ(driver.sensorImagePath(), "/d/sensor.tif");
    EXPECT_EQ(driver.monitorIndex(), 0);
    EXPECT_EQ(driver.errorCode(), 0);
    EXPECT_FALSE(driver.checkConnection());
    EXPECT_FALSE(driver.isMeasurementTriggered());
    // The old callback is gone: a report goes through.
    EXPECT_TRUE(driver.reportProgress(0));
}

TEST_F(InstrumentBase, triggerReadGetAndDisconnect)
{
    float xyz[3] = {-1, -1, -1};
    // Connected but without a reading, the fetch fails with 8009.
    EXPECT_FALSE(driver.getMeasurement(xyz, nullptr));
    EXPECT_EQ(driver.errorCode(), 8009);

    ASSERT_TRUE(driver.triggerMeasurement());
    EXPECT_TRUE(driver.isMeasurementTriggered());
    EXPECT_FALSE(driver.isMeasurementReady());
    ASSERT_TRUE(driver.takeReading());
    EXPECT_FALSE(driver.isMeasurementTriggered());
    EXPECT_TRUE(driver.isMeasurementReady());
    SpectrumRecord record;
    // A value the base would not produce, so that the 0 below shows the record was overwritten.
    record.start = 380;
    ASSERT_TRUE(driver.getMeasurement(xyz, &record));
    EXPECT_EQ(xyz[1], 100.0f);
    EXPECT_EQ(record.start, 0) << "no driver fills the record; it is zeroed at each trigger";
    EXPECT_TRUE(driver.isMeasurementReady()) << "the reading stays until the next trigger";

    driver.disconnect();
    EXPECT_FALSE(driver.checkConnection());
    EXPECT_FALSE(driver.isMeasurementReady());
    EXPECT_FALSE(driver.getMeasurement(xyz, nullptr));
    // The same fetch gave 8009 while connected; the connection is checked before the reading.
    EXPECT_EQ(driver.errorCode(), 8003);
}

TEST_F(InstrumentBase, measureTriggersReadsAndReports)
{
    std::vector<int> stages;
    driver.setProgressCallback([&](instrument& which, int stage) {
        EXPECT_EQ(&which, &driver);
        stages.push_back(stage);
        return true;
    });
    driver.script = {false, false, true};
    float xyz[3] = {};
    ASSERT_TRUE(driver.measure(xyz, nullptr));
    EXPECT_TRUE(driver.triggeredInMeasure) << "the in-measure flag is set around the trigger";
    EXPECT_FALSE(driver.inMeasure);
    EXPECT_EQ(driver.readings, 3);
    // Stage 0 is reported before each of the three readings and stage 1 once, after the one that
    // succeeded.
    EXPECT_EQ(stages, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(xyz[0], 95.0f);
}

TEST_F(InstrumentBase, aRefusedProgressStopsTheLoop)
{
    test::DebugCapture log;
    // Refuses stage 0, so the loop is stopped at its first report.
    driver.setProgressCallback([](instrument&, int stage) { return stage != 0; });
    float xyz[3] = {1, 1, 1};
    EXPECT_FALSE(driver.measure(xyz, nullptr));
    EXPECT_EQ(driver.errorCode(), 8015);
    EXPECT_EQ(driver.errorText(), "instrument measure abort now");
    EXPECT_TRUE(log.has("Scripted-->callback returned false, interrupting\n"));
    EXPECT_EQ(xyz[0], 0.0f) << "the caller's outputs are zeroed first";
}

TEST_F(InstrumentBase, readingsThatKeepFailingEndAfterTheEighthPass)
{
    // More failures than the limit of 8, since a script that ran out would let a reading succeed.
    driver.script = std::deque<bool>(20, false);
    EXPECT_FALSE(driver.measure(nullptr, nullptr));
    EXPECT_EQ(driver.readings, 8);
    EXPECT_EQ(driver.errorCode(), 8007);
}

TEST_F(InstrumentBase, aCancelStopsTheNextOperation)
{
    auto run = std::make_unique<std::stop_source>();
    auto cancel = std::make_unique<CancelScope>(run->get_token());
    run->request_stop();
    EXPECT_FALSE(driver.measure(nullptr, nullptr));
    EXPECT_EQ(driver.errorCode(), 8014);
    // The cancel was already pending, so measure() stops before it takes a reading.
    EXPECT_EQ(driver.readings, 0);
    EXPECT_FALSE(driver.getMeasurement(nullptr, nullptr));
    // No reading is stored either, but the cancel is reported and not 8009.
    EXPECT_EQ(driver.errorCode(), 8014);

    // A cancel while readings fail ends the loop at that pass.
    cancel.reset();
    run = std::make_unique<std::stop_source>();
    // The old scope was ended beforehand because this assignment builds the new one before it
    // destroys the old; the two would otherwise overlap and end in the wrong order.
    cancel = std::make_unique<CancelScope>(run->get_token());
    driver.script = std::deque<bool>(20, false);
    // Holds the pointer by reference and so reaches the new stop source.
    driver.setProgressCallback([&run](instrument& d, int) {
        if (static_cast<ScriptedReadings&>(d).readings == 2) run->request_stop();
        return true;
    });
    EXPECT_FALSE(driver.measure(nullptr, nullptr));
    EXPECT_EQ(driver.errorCode(), 8014);
    // The stop is requested by the report that opens the third pass, when two readings are done.
    // That pass still takes its reading, which makes 3, and its failure then ends the loop with
    // 8014 well before the limit of 8.
    EXPECT_EQ(driver.readings, 3);
}
