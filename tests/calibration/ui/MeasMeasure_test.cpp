// Measuring with the panel's instrument: the correction, the value rows, the
// comparison during a run and the calibration prompt of MEASURE.

#include "../support/VirtualClock.h"
#include "MeasPanelFixture.h"
#include "calibration/ui/measure/MeasState.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"
#include "calibration/ui/measure/MeasMeasure.h"
#include "colour/Colorimetry.h"
#include "foundation/ApplicationServices.h"
#include "foundation/TextConv.h"
#include "ui/text/TextField.h"

namespace orvane::test {
namespace {

// Reads what the test sets, once a call.
class ReadingInstrument : public SetInstrument {
public:
    // Counts each call before it looks at the flag, so a failed reading counts as well. On failure
    // it returns before it writes, and the caller's xyz keeps what it held.
    bool measure(float* xyz, SpectrumRecord*) override
    {
        ++readings;
        if (!reads) return false;
        for (int c = 0; c < 3; ++c) xyz[c] = reading[std::size_t(c)];
        return true;
    }
    // Sets the flag the panel looks at, so the press after a calibration goes on to a reading.
    bool calibrate() override
    {
        ++calibrations;
        calibrated = true;
        return true;
    }
    // Default reading. With the i1Pro 3 chosen by the fixture, Y 25 comes out as 15.75.
    std::array<float, 3> reading{12.35f, 25.0f, 50.0f};
    bool reads = true;
    int readings = 0, calibrations = 0;
};

// Gives each test a built panel and a driver that counts its calls. The driver is shared between
// the fixture and the settings, so a test can steer it and still read its counters after the
// settings let it go.
struct MeasMeasure : testing::Test, MeasPanelFixture {
    MeasMeasure()
    {
        theMeasSettings().certificationMode = false;
        driver = std::make_shared<ReadingInstrument>();
        // Calibrated from the start, so that a test meets the calibration step only when it clears
        // this flag itself.
        driver->calibrated = true;
        theMeasSettings().currentInstrument = driver;
        theMeasSettings().currentSensorName = "i1Pro 3";
        panel = build();
    }
    // Returns "?" for a field that does not exist, so a missing field can't pass for one with
    // empty text.
    std::string field(const std::string& id)
    {
        const auto f = panel->findFieldById(id);
        return f ? f->getText() : "?";
    }
    std::shared_ptr<ReadingInstrument> driver;
    std::shared_ptr<qvlMeasPanel> panel;
};

TEST_F(MeasMeasure, theReadingIsCorrectedByTheSensorOrTheDisplayAndCutToTwoDecimals)
{
    // One reading with its sensor, the display's three factors and the text expected. Factors of
    // 1, 1, 1 mean no display correction, and the sensor's own factor applies: for the i1Pro 3,
    // 12.35 * 0.63 = 7.7805, cut to 7.78. A name without a factor passes the reading through, and
    // 1.239 becomes 1.23, where rounding would give 1.24.
    struct Case {
        std::string sensor;
        Triple factors, reading;
        std::string xyz;
    };
    const std::vector<Case> cases{
        {"i1Pro 3", {1, 1, 1}, {12.35f, 25, 50}, "X (7.78) Y (15.75) Z (31.5)"},
        {"i1Display Pro", {1, 1, 1}, {10, 10, 10}, "X (5.89) Y (5.89) Z (5.89)"},
        {"SpyderX", {1, 1, 1}, {100, 0, 1}, "X (62) Y (0) Z (0.62)"},
        {"Other", {1, 1, 1}, {1.239f, 2, 3}, "X (1.23) Y (2) Z (3)"},
        // The display's correction: the sensor's factor is not applied.
        {"i1Pro 3", {1.05f, 1, 1}, {10, 10, 10}, "X (10.5) Y (10) Z (10)"},
    };
    // The order of the cases matters: the Lab check after the loop relies on the last one. There a
    // single factor other than 1 switches the sensor's factor off for all three values: Y stays 10
    // and does not become 6.3.
    for (const Case& c : cases) {
        theMeasSettings().currentSensorName = c.sensor;
        theMeasSettings().xyzCorrection = c.factors;
        driver->reading = c.reading;
        ASSERT_TRUE(takeMeasurement(*panel)) << c.sensor;
        EXPECT_EQ(field("measuredXYZ"), c.xyz) << c.sensor;
        EXPECT_TRUE(panel->hasMeasurement);
    }
    float L, a, b;
    // The last case left the corrected values 10.5, 10, 10. The Lab row must come from these and
    // not from the raw 10, 10, 10.
    XYZValues2Lab_D50(10.5f, 10, 10, &L, &a, &b);
    EXPECT_EQ(field("measuredLAB"), measuredTriple("L", "A", "B", {L, a, b}));
    EXPECT_EQ(field("measuredDeltaE"), ""); // no reference
}

TEST_F(MeasMeasure, aRunComparesWithThePatchShownAndAFailedReadingChangesNothing)
{
    measSession& session = theMeasSession();
    // Four different targets, so that a comparison with the wrong one gives another difference.
    // With step 3 the patch on show is index 2, that is (70, 10, 10): the step is one ahead of the
    // patch.
    session.targetLab = {{90, 0, 0}, {50, 0, 0}, {70, 10, 10}, {20, 0, 0}};
    session.running = true;
    session.stopped = false;
    session.step = 3;
    theMeasSettings().currentSensorName = "Other";
    ASSERT_TRUE(takeMeasurement(*panel));
    const auto& m = panel->measuredLab;
    // Computed from the panel's own Lab, so the exact comparison with the stored value below holds
    // without a tolerance. The field shows the same number as text with two decimals.
    const float d = deltaE2000(m[0], m[1], m[2], 70, 10, 10);
    EXPECT_EQ(field("measuredDeltaE"), "dE: " + floatToString(d, 2));
    ASSERT_EQ(session.deltaE.size(), 1u);
    EXPECT_EQ(session.deltaE[0], d);
    EXPECT_EQ(session.measuredXYZList.size(), 1u);

    // A failed reading clears the panel's measurement flag but leaves the texts. It adds nothing
    // to the run's list either, which would otherwise fall out of step with the patches.
    driver->reads = false;
    const std::string before = field("measuredXYZ");
    EXPECT_FALSE(takeMeasurement(*panel));
    EXPECT_FALSE(panel->hasMeasurement);
    EXPECT_EQ(field("measuredXYZ"), before);
    EXPECT_EQ(session.deltaE.size(), 1u);

    // Outside a run: against the reference, none for (100, 0, 0).
    session.running = false;
    driver->reads = true;
    driver->reading = {96.42f, 100, 82.49f}; // the D50 white: L 100
    // This Lab value stands for no reference, so even a measured white gets no difference. The
    // text left by the run has to be emptied as well.
    panel->referenceLab = {100, 0, 0};
    ASSERT_TRUE(takeMeasurement(*panel));
    EXPECT_EQ(field("measuredDeltaE"), "");
    panel->referenceLab = {50, 0, 0};
    ASSERT_TRUE(takeMeasurement(*panel));
    // Tests only that the text starts with the prefix; the number itself is checked in the run
    // above.
    EXPECT_EQ(field("measuredDeltaE").rfind("dE: ", 0), 0u);
}

TEST_F(MeasMeasure, measureCalibratesAnUncalibratedSensorFirst)
{
    // The press must be used up by the calibration: the driver counts one calibration and no
    // reading.
    driver->calibrated = false;
    driver->wantsCalibration = true;
    measureColor(*panel, false);
    EXPECT_EQ(driver->readings, 0);
    EXPECT_EQ(driver->calibrations, 1);
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "box " + translateString("Calibrate Sensor") + "|" +
                            translateString("Place sensor on Calibration tile")),
              calls.end());
    // Calibrated now: the next press reads, and a built-in sensor parks.
    driver->builtIn = true;
    measureColor(*panel, false);
    EXPECT_EQ(driver->readings, 1);
    EXPECT_EQ(driver->parks, 1);
    EXPECT_TRUE(panel->hasMeasurement);
    // Without an instrument nothing happens.
    theMeasSettings().currentInstrument.reset();
    // The fixture's own pointer keeps the driver alive here, so an unchanged count shows that it
    // was not asked.
    measureColor(*panel, false);
    EXPECT_EQ(driver->readings, 1);
}

// The simulated i1Display Pro as the panel opens it: the first press
// calibrates it, each later press reads.
TEST_F(MeasMeasure, theSimulatedI1DisplayProReadsOnEveryPressAfterItsCalibration)
{
    setEngineClock(std::make_shared<VirtualClock>());
    // Written before the instrument is made, so that the i1Display Pro is opened with the
    // simulated backend.
    writeFile(getProgramDataPath("OV/devices.json", true), R"({"instruments": {"i1d3": {"backend": "sim"}}})");
    theMeasSettings().currentSensorName = "i1Display Pro";
    ASSERT_TRUE(createSelectedInstrument("/res"));
    measureColor(*panel, false);
    ASSERT_TRUE(theMeasSettings().currentInstrument->isCalibrated());
    EXPECT_FALSE(panel->hasMeasurement);
    for (int press = 0; press < 3; ++press) {
        // Emptied for each press, so the check below sees only what this press caused. A message
        // box as the first call would mean the press did not simply read.
        calls.clear();
        measureColor(*panel, false);
        EXPECT_TRUE(panel->hasMeasurement) << press << " " << theMeasSettings().currentInstrument->errorText();
        // The text after the check is evaluated only when it fails, and then the list has an
        // entry, so front() is valid.
        EXPECT_TRUE(calls.empty() || calls.front().rfind("box ", 0) != 0) << calls.front();
    }
    // The driver is let go while the virtual clock is still installed, and then the clock is taken
    // out, so that neither carries over into a later test.
    theMeasSettings().currentInstrument.reset();
    setEngineClock(nullptr);
}

} // namespace
} // namespace orvane::test
