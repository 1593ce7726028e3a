// The per-display engine's slots around the mathematics: stepping the patch
// lists, the chromaticity correction of a booth lamp, what DoMeasurement does
// at a plain patch, the settling white and the limits of a proof run.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DisplayEngineBench.h"
#include "calibration/engine/CalibratorRecords.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

// Code 1 gives a D50 white and any other code D65, with coordinates and code kept in step. The two
// options set here are the same as in the first case of profileFlagWords.
CalibrationSetup setup(int whiteCode = 3)
{
    CalibrationSetup s;
    s.calibrationName = "Bench.icc";
    s.whiteX = whiteCode == 1 ? kD50x : kD65x;
    s.whiteY = whiteCode == 1 ? kD50y : kD65y;
    s.whiteCode = whiteCode;
    s.relativeBlack = true;
    s.options[1] = s.options[3] = true;
    return s;
}

TEST(DisplayCalibrator, steppingTheLists)
{
    test::DisplayEngineBench bench;
    Display_Calibrator& engine = *bench.engine;
    ASSERT_EQ(engine.DoCalInitialize(setup()), 0);
    ASSERT_GT(engine.patchCount, 40);

    // The last patch: done, and the engine keeps showing it.
    engine.currentMark = std::int16_t(engine.patchCount - 2);
    bool done = false;
    engine.nextColor(&done);
    EXPECT_FALSE(done);
    const PatchRGB16 last = engine.patchList()[std::size_t(engine.patchCount - 1)];
    // 16-bit patch values become the 0 to 255 scale of the shown colour by dividing by 257, since
    // 65535 / 257 = 255.
    const float shown[3] = {last.r / 257.0f, last.g / 257.0f, last.b / 257.0f};
    engine.nextColor(&done);
    EXPECT_TRUE(done);
    EXPECT_EQ(engine.currentMark, engine.patchCount);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(engine.engine()->fCurrentRGB[c], shown[c]);

    // An empty native list is done at once.
    ASSERT_EQ(engine.setNativePatches({}), 0);
    EXPECT_EQ(engine.patchCount, 0);
    done = false;
    engine.nextNativeColor(&done);
    EXPECT_TRUE(done);

    // A native list goes into the patch list as it is stepped, truncated to 16 bits.
    ASSERT_EQ(engine.setNativePatches({{65535, 0, 0}, {1000.9f, 2000.2f, 3000.7f}, {70000, -5, 0}}), 0);
    EXPECT_EQ(engine.currentMark, 0);
    EXPECT_EQ(engine.patchCount, 3);
    done = false;
    // Three steps show the three patches, and done comes only with the fourth. It must not be
    // expected together with the last patch.
    for (int i = 0; i < 3 && !done; ++i) engine.nextNativeColor(&done);
    EXPECT_FALSE(done);
    EXPECT_EQ(engine.patchList()[1].r, 1000);
    EXPECT_EQ(engine.patchList()[2].r, 65535);
    EXPECT_EQ(engine.patchList()[2].g, 0);
    engine.nextNativeColor(&done);
    EXPECT_TRUE(done);

    float rgb[3], xyz[3], lab[3];
    std::int32_t mark = 0, count = 0;
    bool point = true;
    // Only the low 16 bits of the result are compared; 0xFFFF there is -1 as a 16-bit code.
    EXPECT_EQ(engine.getNativePatch(rgb, xyz, lab, &mark, &count, &point) & 0xFFFF, 0xFFFF)
        << "past the end the last entry stands in";
    EXPECT_EQ(rgb[0], 65535 / 257.0f);

    // An empty list of patch colours changes nothing.
    const std::size_t before = engine.patchList().size();
    engine.setPatchColors({});
    EXPECT_EQ(engine.patchList().size(), before);
}

// The lamp correction applies only to white code 1 and is the D50 white minus the lamp, whose
// coordinates are given in ten-thousandths: 0.3457 - 0.3500 = -0.0043 and 0.3585 - 0.3600 =
// -0.0015. An offset from the file is added for any white, so the fourth case gives -0.0043 +
// 0.001 = -0.0033. A file that cannot be parsed adds nothing and is not an error.
TEST(DisplayCalibrator, boothLampCorrection)
{
    test::DisplayEngineBench bench;
    Display_Calibrator& engine = *bench.engine;
    setDisplayParamsLookup([](const std::string& name, const DisplayRect& rect) -> std::optional<displayParamsEntry> {
        if (name != "Simulated Panel" || rect.width() != 1920) return std::nullopt;
        displayParamsEntry entry;
        entry.lampX = 3500;
        entry.lampY = 3600;
        return entry;
    });
    struct Case {
        int whiteCode;
        const char* file;
        float dx, dy;
    };
    const Case cases[] = {
        {1, nullptr, -0.0043f, -0.0015f},
        {3, nullptr, 0, 0},
        {3, "0.001 -0.002\n", 0.001f, -0.002f},
        {1, "0.001 -0.002\n", -0.0033f, -0.0035f},
        {1, "garbage\n", -0.0043f, -0.0015f},
    };
    const std::filesystem::path file = test::freshDir("correction") / "correction.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whiteCode);
        engine.correctionFile.clear();
        if (c.file) {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the engine reads it.
            std::ofstream(file) << c.file;
            engine.correctionFile = file.string();
        }
        EXPECT_EQ(engine.locateDisplayRect(c.whiteCode), 0);
        EXPECT_NEAR(engine.record().chromaticityCorrectionX, c.dx, 1e-6);
        EXPECT_NEAR(engine.record().chromaticityCorrectionY, c.dy, 1e-6);
    }
    // Without the database's matcher there is no lamp.
    setDisplayParamsLookup({});
    engine.correctionFile.clear();
    engine.locateDisplayRect(1);
    // The correction is worked out afresh on each call; the value of the last case must not
    // remain.
    EXPECT_EQ(engine.record().chromaticityCorrectionX, 0.0f);
}

TEST(DisplayCalibrator, aPlainPatchOnlyStartsTheNextReading)
{
    test::DisplayEngineBench bench;
    Display_Calibrator& engine = *bench.engine;
    ASSERT_EQ(engine.DoCalInitialize(setup()), 0);
    engine.currentMark = 5; // in the grey ramp: neither white nor a control point
    // Both counters are remembered because DoMeasurement must neither take a reading nor wait at
    // such a patch, only trigger the instrument.
    const int measures = bench.driver.measures;
    const long long slept = bench.clock->sleptMilliseconds;
    EXPECT_EQ(engine.DoMeasurement(false), 0);
    EXPECT_EQ(bench.driver.measures, measures);
    EXPECT_EQ(bench.clock->sleptMilliseconds, slept);

    // measureWhite belongs to the start patch only.
    float luminance = 0;
    bool done = false;
    EXPECT_EQ(engine.measureWhite(&luminance, &done), -1);
    // The flag is set along with the refusal, so a loop that waits for done also ends in this
    // case.
    EXPECT_TRUE(done);

    // A start that fails is the engine's error, with the driver's text.
    bench.driver.triggerScript = {false};
    bench.driver.failureText = "lamp failure";
    EXPECT_EQ(engine.DoMeasurement(false), measureCode::noInstrument);
    EXPECT_EQ(engine.lastErrorText, "lamp failure");
}

TEST(DisplayCalibrator, aBrighteningWhiteStopsAfterFiftyOneReadings)
{
    test::SimulatedDisplaySettings settings;
    settings.warmUpRatePerSecond = 0.01f;
    settings.noise = 0;
    test::DisplayEngineBench bench(settings);
    bench.driver.clock = bench.clock.get();
    // Each reading moves the virtual clock on by 2 s. At a warm-up rate of 0.01 per second the
    // white rises by about 0.02 between readings, so it never counts as settled and only the limit
    // on readings ends the loop.
    bench.driver.millisecondsPerReading = 2000;
    Display_Calibrator& engine = *bench.engine;
    // The current colour has to be full white, as this is what measureWhiteBefore reads.
    for (float& c : engine.engine()->fCurrentRGB) c = 255;
    const int readings = bench.driver.readings;
    float white[3] = {};
    EXPECT_EQ(engine.measureWhiteBefore(white), 0);
    EXPECT_EQ(bench.driver.readings - readings, 51);
    EXPECT_GT(white[1], 0.0f);
    EXPECT_EQ(engine.engine()->fWhiteBefore[1], white[1]);

    // A steady white stops at the second reading.
    const int steady = bench.driver.readings;
    test::SimulatedDisplaySettings still;
    still.noise = 0;
    // Replaces the display inside the bench, so the engine and driver already in use now see a
    // white that neither drifts nor has noise.
    bench.display = test::SimulatedDisplay(still);
    EXPECT_EQ(engine.measureWhiteBefore(white), 0);
    EXPECT_LE(bench.driver.readings - steady, 2);
}

// Only the first 32 readings are stored, but all 40 patches are still shown and measured: the
// limit must not end the run early.
TEST(DisplayCalibrator, aProofRunKeepsThirtyTwoReadings)
{
    test::DisplayEngineBench bench;
    Display_Calibrator& engine = *bench.engine;
    std::vector<PatchRGBf> patches;
    for (int i = 0; i < 40; ++i) patches.push_back({float(i * 1000), float(i * 1000), float(i * 1000)});
    engine.setPatchColors(patches);
    // The start index has to be set before setStartColor, which begins the run from it.
    engine.startIndex = 0;
    engine.setStartColor();
    engine.proofValidationMode = true;
    bool done = false;
    int measured = 0;
    while (!done) {
        float xyz[3], second[3];
        bool got = false;
        SpectrumRecord record;
        // Fatal, because after an error done might never be set and the loop would not end.
        ASSERT_EQ(engine.measureListPatch(&record, xyz, second, &got, &done), 0);
        ++measured;
    }
    EXPECT_EQ(measured, 40);
    EXPECT_EQ(engine.proofCount, 32);
    // Patch i has the value i * 1000, so 31000 in the last place shows that the first 32 were kept
    // in order and not overwritten by later ones.
    EXPECT_EQ(engine.proofReadings[31].rgb[0], 31000);
    std::int16_t count = 0;
    engine.GetNumProofVals(&count);
    EXPECT_EQ(count, 31) << "the black reading is not counted";
}

TEST(DisplayCalibrator, profileFlagWords)
{
    test::DisplayEngineBench bench;
    Display_Calibrator& engine = *bench.engine;
    struct Case {
        int whiteCode;
        bool options[4];
        std::int32_t display, gamut;
    };
    // The gamut word is the same in the first and third case, although the white and option 1
    // differ: those two affect the display word only. Option 0 changes both words.
    const Case cases[] = {
        {3, {false, true, false, true}, 0x3A90, 0x3291},  // D65, matrix only, v4
        {1, {false, false, true, false}, 0x0090, 0x0291}, // D50, 16-bit tables, v2
        {1, {false, false, false, true}, 0x3090, 0x3291}, // D50, 8-bit tables, v4
        {3, {true, false, true, false}, 0x0292, 0x0293},  // option 1 gives a Lab connection space
    };
    for (const Case& c : cases) {
        CalibrationSetup s = setup(c.whiteCode);
        // Replaces all four options, including the two that setup switched on.
        for (int i = 0; i < 4; ++i) s.options[i] = c.options[i];
        // The words follow the latest set-up, so the engine is initialised again for each case.
        ASSERT_EQ(engine.DoCalInitialize(s), 0);
        EXPECT_EQ(engine.profileFlagWord(false), c.display) << std::hex << c.display;
        EXPECT_EQ(engine.profileFlagWord(true), c.gamut) << std::hex << c.gamut;
    }
}

} // namespace
} // namespace orvane
