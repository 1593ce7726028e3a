// The tables the page reads of the current display: the calibration and
// hardware LUTs, the validation rows with their gamut targets, and the
// virtual sensor's readings for the patch on show.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "CalibratorFixture.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/RunEngine.h"
#include "colour/Colorimetry.h"
#include "colour/SystemProfile.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/instruments/SpecialSensors.h"

namespace orvane {
namespace {

using test::CalibratorFixture;

/// A monitor plug-in with the features the test gives; counts the gain reads.
class GainsMonitor : public UUPluginMonitor {
public:
    // Answers from the set below, so a test takes a feature away by clearing `features` and needs
    // no second class.
    bool hasFeature(int n) override { return features.count(n) != 0; }
    // The three gains differ and are all below 1, so scaling by any of them would show in the
    // table: with red's 0.5, row 128 would read 64.
    int getCurrentNormValues(float gains[3], float* brightness, float*) override
    {
        ++gainReads;
        gains[0] = 0.5f, gains[1] = 0.25f, gains[2] = 0.125f;
        *brightness = 0.5f;
        return 0;
    }
    // The feature is present by default, so a test starts with a monitor whose hardware table can
    // be read.
    std::set<int> features{monitorFeature::threeVideoLuts};
    int gainReads = 0;
};

/// A LUT of `entries` per channel whose entry j of channel c is f(c, j).
LUTRecord* lutOf(int entries, std::uint32_t maximum, std::uint16_t (*f)(int c, int j))
{
    // The arguments are channels, entries per channel, bytes per entry and the maximum. Two bytes
    // per entry are what lets `words()` be written below.
    LUTRecord* lut = allocLUTRecord(3, entries, 2, maximum);
    // The channels lie one after the other, not interleaved: with 1024 entries, entry 3 of channel
    // 1 is word 1027.
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < entries; ++j) lut->words()[c * entries + j] = f(c, j);
    return lut;
}

// Wires one display by hand to an engine and a monitor plug-in that the fixture itself owns. The
// tests then put LUTs straight into the engine's record through `math()` and ask the calibrator
// for the table, so no calibration has to run first.
class CalibratorTablesTest : public CalibratorFixture {
protected:
    void SetUp() override
    {
        CalibratorFixture::SetUp();
        // Set before the assertion below, because TearDown runs even when SetUp fails and writes
        // through this pointer.
        session = &addDisplay("LCD 1");
        ASSERT_EQ(engine.openWithDisplay(0, 0, nullptr, nullptr, nullptr, nullptr), 0);
        session->engine = &engine;
        session->monitorPlugin = &monitor;
    }
    // The session holds plain pointers to `engine` and `monitor`, which as members of this class
    // are destroyed before those of the base. They are taken back first, so that the base's
    // TearDown finds no session pointing at them.
    void TearDown() override
    {
        session->engine = nullptr;
        session->monitorPlugin = nullptr;
        CalibratorFixture::TearDown();
    }
    calEngine& math() { return *engine.engine(); }

    qvlDisplaySession* session = nullptr;
    ovCalibrator engine{measurementStatus()};
    GainsMonitor monitor;
};

// Uses four times as many entries as rows, with a small offset per channel, so that both the
// choice of entry and the separate channels are put to the test.
TEST_F(CalibratorTablesTest, theCalibrationLutOfManyEntriesFillsEveryRow)
{
    // 1024 entries: every fourth starts a row, the last of each four wins.
    math().fVideoLUT = lutOf(1024, 65535, [](int c, int j) { return std::uint16_t(j * 64 + c); });
    const std::vector<qvlLutRow> table = calibrator->calibrationLutTable();
    ASSERT_EQ(table.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[std::size_t(i)][0], i);
        for (int c = 0; c < 3; ++c) {
            // Row 100 takes entry 403: 403 * 64 = 25792, which scales to 100.75 and rounds to 101.
            // The last row comes to 255.75, would round to 256 and is held at 255.
            const int last = (4 * i + 3) * 64 + c;
            EXPECT_EQ(table[std::size_t(i)][std::size_t(c) + 1], std::min(int(last * 256.0 / 65536 + 0.5), 255));
        }
    }
    // The strict comparison holds because row 0 rounds to 1 and row 1 to 2.
    EXPECT_GT(table[1][1], table[0][1]) << "no row left at zero";
}

// Follows the second source of the table: when the engine has no LUT, the rows come from the
// 'vcgt' curves of the profile set for the display. The test writes such a profile to disk with
// Little CMS, installs it and compares the rows with the same curve evaluated directly.
TEST(CalibrationLutOfTheSystemProfile, anEngineWithoutATableLoadsTheDisplaysProfile)
{
    test::RunBench bench{{"SimA"}, false};
    test::ScriptedCalibrator calibrator{bench.resources.string()};
    ASSERT_TRUE(calibrator.initialize());
    // Checks the premise: were a table there already, the rows below would say nothing about the
    // profile.
    ASSERT_EQ(calibrator.currentDisplaySession()->engine->engine()->fVideoLUT, nullptr);

    // A display profile whose 'vcgt' is a gamma of 1.3 on every channel.
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.3);
    // The tag takes an array of three curves, so one curve stands for all channels. Writing the
    // tag leaves ownership here; the curve is still needed for the expected values and is freed at
    // the end.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    ASSERT_TRUE(cmsWriteTag(profile, cmsSigVcgtTag, curves));
    const std::filesystem::path path = test::freshDir("system") / "Panel.icc";
    ASSERT_TRUE(cmsSaveProfileToFile(profile, path.string().c_str()));
    cmsCloseProfile(profile);
    ASSERT_EQ(SetSystemProfile(0, path.string().c_str(), false), 0);

    const std::vector<qvlLutRow> table = calibrator.calibrationLutTable();
    ASSERT_EQ(table.size(), 256u);
    for (const int i : {0, 64, 128, 200, 255}) {
        SCOPED_TRACE(i);
        // Repeats the way of the values: curve output to 16 bits, then to the 256 scale. For i =
        // 128 the curve gives about 0.408, hence about 104.5. For i = 255 it gives 255.996, which
        // is limited to 255. The tolerance of 1 leaves room for rounding to whole numbers.
        const double expected = 65535.0 * cmsEvalToneCurveFloat(curve, float(i / 255.0)) * 256.0 / 65536.0;
        for (int c = 1; c <= 3; ++c) EXPECT_NEAR(table[std::size_t(i)][std::size_t(c)], std::min(expected, 255.0), 1.0);
    }
    cmsFreeToneCurve(curve);
    calibrator.shutdown();
}

// First shows the table with everything in place, then takes away one condition at a time and
// expects an empty table.
TEST_F(CalibratorTablesTest, theHardwareLutNeedsTheFeatureAndIsShownUnscaled)
{
    // Entry j holds j * 256, so it scales back to exactly j: entry 128 is 32768, and 32768 * 256 /
    // 65536 = 128. Any further scaling would break the identity.
    math().fMonitorLUT = lutOf(256, 65535, [](int, int j) { return std::uint16_t(j * 256); });
    const std::vector<qvlLutRow> table = calibrator->monitorLutTable();
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table.front(), (qvlLutRow{0, 0, 0, 0}));
    EXPECT_EQ(table[128], (qvlLutRow{128, 128, 128, 128})) << "the gains of one half do not scale the rows";
    EXPECT_EQ(table.back(), (qvlLutRow{255, 255, 255, 255}));
    // The gains are read once for the table although they do not change its rows. The count is
    // checked here because the loop below asks for more tables.
    EXPECT_EQ(monitor.gainReads, 1);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"no 3VideoLUT feature", [this] { monitor.features.clear(); }},
        {"the engine has no hardware LUT", [this] { math().fNoHardwareLUT = true; }},
        {"no monitor plug-in", [this] { session->monitorPlugin = nullptr; }},
        {"no current display", [this] { calibrator->markCurrentDisplay(-1); }},
    };
    // The changes outlast their case, so all four conditions are put back at the start of each
    // round. The assertion that the table is there again ties the empty result to the one change
    // made after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        monitor.features = {monitorFeature::threeVideoLuts};
        math().fNoHardwareLUT = false;
        session->monitorPlugin = &monitor;
        calibrator->markCurrentDisplay(0);
        ASSERT_FALSE(calibrator->monitorLutTable().empty());
        c.change();
        EXPECT_TRUE(calibrator->monitorLutTable().empty());
    }
}

// At one byte each, 3 * 256 entries take 768 bytes, while as many words would take 1536. The
// record is present and has the usual number of entries, so its entry size alone makes the table
// empty.
TEST_F(CalibratorTablesTest, aTableOfOtherThanSixteenBitEntriesIsNone)
{
    // Read as 16-bit words, such a table would be read past its end.
    math().fVideoLUT = allocLUTRecord(3, 256, 1, 255);
    EXPECT_TRUE(calibrator->calibrationLutTable().empty());
}

TEST_F(CalibratorTablesTest, withoutAnEngineOrItsLutThereIsNoCalibrationTable)
{
    // No LUT yet, and no system profile of the display to load one from.
    EXPECT_TRUE(calibrator->calibrationLutTable().empty());
    // The second case goes one step further back: with no engine there is no record to look for a
    // LUT in, and the answer is still an empty table.
    session->engine = nullptr;
    EXPECT_TRUE(calibrator->calibrationLutTable().empty());
}

/// A validation result of a patch shown as (r, g, b).
qvlResultEntry resultOf(float r, float g, float b, qvlLabTriple target, qvlLabTriple measured, double deltaE)
{
    qvlResultEntry e{};
    e.displayed[0] = r, e.displayed[1] = g, e.displayed[2] = b;
    std::copy(target.begin(), target.end(), e.targetLab);
    std::copy(measured.begin(), measured.end(), e.lab);
    // The same XYZ for every result, so that the xyY check can repeat these literals.
    e.xyz[0] = 41.24f, e.xyz[1] = 21.26f, e.xyz[2] = 1.93f;
    // Stored as given and not worked out from the two Lab values, which lets a test tell a kept
    // deltaE from a recomputed one.
    e.deltaE = deltaE;
    return e;
}

// Runs the same five results twice, with two targets and with three. The results mix pure red,
// green and blue with yellow and two fractional values, to show which rows count as primaries and
// which keep the target and deltaE of the validation.
TEST(GamutRows, primariesTakeTheValidationTargetsWhenThreeAreSet)
{
    const qvlResultEntry results[] = {
        resultOf(255, 0, 0, {53, 80, 67}, {54, 78, 66}, 1.5),
        resultOf(255, 255, 0, {97, -21, 94}, {96, -20, 90}, 2.5),
        resultOf(0, 255.9f, 0, {88, -86, 83}, {87, -80, 80}, 3.5),
        resultOf(0, 0, 255, {32, 79, -108}, {33, 70, -100}, 4.5),
        resultOf(254.9f, 0, 0, {53, 80, 67}, {54, 78, 66}, 5.5),
    };
    // The order is red, green, blue: rows 0, 2 and 3 below take targets 0, 1 and 2.
    const std::vector<qvlLabTriple> targets = {{50, 70, 60}, {85, -80, 80}, {30, 70, -100}};

    // Two targets cannot serve three primaries, so neither is used, not even for red and green.
    const std::vector<qvlGamutRow> own = gamutRowsOf(results, 5, {targets[0], targets[1]});
    ASSERT_EQ(own.size(), 5u);
    for (std::size_t i = 0; i < own.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(own[i].deltaE, float(results[i].deltaE)) << "fewer than three targets: the session's own";
        EXPECT_EQ(own[i].targetLab[0], results[i].targetLab[0]);
    }

    const std::vector<qvlGamutRow> rows = gamutRowsOf(results, 5, targets);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ((std::array{rows[0].r, rows[0].g, rows[0].b}), (std::array{255, 0, 0}));
    EXPECT_EQ(rows[0].targetLab, targets[0]);
    // A replaced target makes the stored deltaE meaningless, so it is computed again between the
    // new target and the measured Lab.
    EXPECT_FLOAT_EQ(rows[0].deltaE, deltaE2000(50, 70, 60, 54, 78, 66));
    EXPECT_NE(rows[0].deltaE, 1.5f);
    EXPECT_EQ(rows[0].measuredLab, (qvlLabTriple{54, 78, 66}));
    // Yellow is no primary; 255.9 truncates to 255 and is green's.
    EXPECT_EQ(rows[1].targetLab, (qvlLabTriple{97, -21, 94}));
    EXPECT_EQ(rows[1].deltaE, 2.5f);
    EXPECT_EQ(rows[2].targetLab, targets[1]);
    EXPECT_EQ(rows[3].targetLab, targets[2]);
    // 254.9 truncates to 254: not red.
    EXPECT_EQ(rows[4].r, 254);
    EXPECT_EQ(rows[4].deltaE, 5.5f);

    // The xyY of a row comes from the measured XYZ. Calling the same conversion on the same
    // literals allows an exact comparison; x is about 0.640 and y about 0.330.
    float x = 0, y = 0, Y = 0;
    XYZ2xyY(41.24f, 21.26f, 1.93f, &x, &y, &Y);
    EXPECT_EQ(rows[0].xyY, (std::array{x, y, Y}));
}

// Tries the two conditions apart: a null array with a count of 3, then a valid array with a count
// of 0.
TEST(GamutRows, noResultsGiveNoRows)
{
    EXPECT_TRUE(gamutRowsOf(nullptr, 3, {}).empty());
    const qvlResultEntry one = resultOf(1, 2, 3, {}, {}, 0);
    EXPECT_TRUE(gamutRowsOf(&one, 0, {}).empty());
}

TEST_F(CalibratorTablesTest, theRowsOfTheSessionsLastValidationWithItsBlackPoint)
{
    // A reference to the session's own set, so the later edits change what the calibrator reads.
    validationResultSet& results = session->validationResults;
    results.count = 2;
    results.entries[0] = resultOf(255, 0, 0, {53, 80, 67}, {54, 78, 66}, 1.5);
    results.entries[1] = resultOf(128, 128, 128, {50, 0, 0}, {51, 1, -1}, 0.9);
    results.blackPoint = {0.1f, 0.2f, 0.3f};
    calibrator->setGamutTargetType4Validation({{50, 70, 60}, {85, -80, 80}, {30, 70, -100}});

    const std::vector<qvlGamutRow>* rows = calibrator->gamutResultRows(false);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].targetLab, (qvlLabTriple{50, 70, 60}));
    // Grey is no primary, so it keeps its stored deltaE although three targets are set.
    EXPECT_EQ((*rows)[1].deltaE, 0.9f);
    EXPECT_EQ(calibrator->validationBlackPoint(), (std::array<float, 3>{0.1f, 0.2f, 0.3f}));

    // Re-read from its file: none written yet, so nothing, and the set stays.
    const std::filesystem::path folder = test::freshDir("history");
    session->setHistoryFolder(folder.string() + "/");
    EXPECT_EQ(calibrator->gamutResultRows(true), nullptr);
    EXPECT_EQ(session->validationResults.count, 2u);

    // Written, changed in memory, read back: the file's rows.
    results.monitor = "LCD 1";
    ASSERT_TRUE(session->writeValidationResults(results));
    // With the set in memory emptied, two rows can come only from the file.
    results.count = 0;
    rows = calibrator->gamutResultRows(true);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[1].r, 128);
    EXPECT_FLOAT_EQ((*rows)[1].measuredLab[0], 51);

    // The session still has its results, but without a current display none are looked up.
    calibrator->markCurrentDisplay(-1);
    EXPECT_EQ(calibrator->gamutResultRows(false), nullptr);
}

// The order of the names matters: sRGB comes first and leaves targets in the session, so the two
// rounds after it also show that applying other primaries clears them.
TEST_F(CalibratorTablesTest, theSetUpGivesTheGamutTargetsToSessionsOfOtherPrimaries)
{
    session->rect[2] = 1440;
    const std::vector<qvlLabTriple> targets = {{50, 70, 60}, {85, -80, 80}, {30, 70, -100}, {100, 0, 0}};
    calibrator->setGamutTargetType4Validation(targets);
    calibrator->setUseTargetPrimaries(true);
    const std::pair<const char*, bool> primaries[] = {{"sRGB", true}, {"Panel Native", false}, {"", false}};
    for (const auto& [name, local] : primaries) {
        SCOPED_TRACE(name);
        // The name has to be set before the run settings are taken, and those before the targets
        // are applied, for each round to work with its own primaries.
        calibrator->calibrationParameters()->rgbPrimaries = name;
        calibrator->takeRunSettings(); // as the task starts
        (void)calibrator->applyTargetsToEngine(*session);
        EXPECT_EQ(session->localStatistics, local);
        EXPECT_EQ(session->customValidationTargets, local ? targets : std::vector<qvlLabTriple>{});
    }
}

TEST_F(CalibratorTablesTest, gamutTargetsAreKeptAsGiven)
{
    EXPECT_TRUE(calibrator->gamutTargets().empty());
    // Two targets are stored as they are, although `gamutRowsOf` uses targets only from three
    // upwards. The setter does not filter, and an empty list clears what was kept.
    calibrator->setGamutTargetType4Validation({{50, 70, 60}, {85, -80, 80}});
    EXPECT_EQ(calibrator->gamutTargets(), (std::vector<qvlLabTriple>{{50, 70, 60}, {85, -80, 80}}));
    calibrator->setGamutTargetType4Validation({});
    EXPECT_TRUE(calibrator->gamutTargets().empty());
}

// The table, the request and the patch colour of the virtual sensor are set through free functions
// and outlive a calibrator, so TearDown puts them back for the tests that follow.
class VirtualReadingsTest : public CalibratorFixture {
protected:
    void TearDown() override
    {
        setVirtualSensorTable({});
        setVirtualSensorRequest(-1, -1, -1);
        setCurrentPatchColour(255, 255, 255);
        CalibratorFixture::TearDown();
    }
    static VirtualSensorRecord record(float r, float g, float b, float defaultY, std::vector<float> furtherY)
    {
        VirtualSensorRecord v;
        v.rgb[0] = r, v.rgb[1] = g, v.rgb[2] = b;
        v.defaultXYZ[1] = defaultY;
        // Only Y is filled, so a reading can be recognised by its element 1 alone.
        for (float y : furtherY) v.further.push_back({0, y, 0});
        return v;
    }
};

// The record has two further readings and a default of 50. Four calls therefore give 10, 20 and
// then 50 twice: the default repeats once the list is used up.
TEST_F(VirtualReadingsTest, thePatchsReadingsThenItsDefaultAndZeroWithoutAMatch)
{
    setVirtualSensorTable({record(0, 0, 0, 1, {}), record(255, 128, 0, 50, {10, 20})});
    setCurrentPatchColour(255, 128, 0);
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) seen.push_back(calibrator->nextVirtualReading()[1]);
    EXPECT_EQ(seen, (std::vector<float>{10, 20, 50, 50}));
    EXPECT_EQ(virtualRecordIndex(), 1u);

    // The walk goes on from the remembered row: an earlier one is not found again.
    setCurrentPatchColour(0, 0, 0);
    EXPECT_EQ(calibrator->nextVirtualReading(), (std::array<float, 3>{0, 0, 0}));
    setCurrentPatchColour(255, 128.0002f, 0);
    // The colour is off by about 0.0002 in green, twice the tolerance, and still distinct from 128
    // in a float.
    EXPECT_EQ(calibrator->nextVirtualReading(), (std::array<float, 3>{0, 0, 0})) << "outside 1e-4";
}

TEST_F(VirtualReadingsTest, theVirtualSensorAndTheCalibratorShareOneCounter)
{
    constexpr int kEach = 500;
    std::vector<float> readings;
    // The readings 1 to 1000 are all different, so a value handed out twice leaves the set below
    // short. A default of -1 would show as its smallest element.
    for (int i = 0; i < 2 * kEach; ++i) readings.push_back(float(i + 1));
    setVirtualSensorTable({record(10, 20, 30, -1, readings)});
    // Both the patch colour and the sensor's request name the record's colour, so both sides draw
    // from the same row.
    setCurrentPatchColour(10, 20, 30);
    setVirtualSensorRequest(10, 20, 30);

    // The sensor's measure and the page's reading at once: each recorded
    // reading is handed out once, none twice, none lost.
    std::vector<float> bySensor, byCalibrator;
    // Each side fills a vector of its own, and the sensor's is read only after the join, so the
    // reading state behind the two calls is all they share.
    std::thread sensor([&] {
        for (int i = 0; i < kEach; ++i) bySensor.push_back(takeVirtualReading()[1]);
    });
    for (int i = 0; i < kEach; ++i) byCalibrator.push_back(calibrator->nextVirtualReading()[1]);
    sensor.join();
    std::set<float> all(bySensor.begin(), bySensor.end());
    all.insert(byCalibrator.begin(), byCalibrator.end());
    EXPECT_EQ(all.size(), std::size_t(2 * kEach));
    EXPECT_EQ(*all.begin(), 1.0f);
    EXPECT_EQ(*all.rbegin(), float(2 * kEach));
    // After 1000 readings the counter stands at 999, the index of the last one handed out and not
    // the number taken.
    EXPECT_EQ(virtualReadingCounter(), 2 * kEach - 1);
}

} // namespace
} // namespace orvane
