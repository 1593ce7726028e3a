// A whole calibration on the simulated display: white, grey ramp, grey
// balance, profile grid and the profile itself, with the display following
// the lookup tables the engine's curves make.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ColourTestUtil.h"
#include "EngineBench.h"
#include "colour/Colorimetry.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::EngineBench;
using test::SimulatedDisplaySettings;

constexpr float kD65x = 0.3127f, kD65y = 0.3290f;

SimulatedDisplaySettings model()
{
    SimulatedDisplaySettings s; // bluish white, black 0.3 cd/m2
    s.gamma = 2.4f;
    s.noise = 0.0005f;
    return s;
}

// Distance in a* and b* alone: entry 0, the lightness, is left out, so two colours of different
// brightness can still be 0 apart.
float abDistance(const float a[3], const float b[3]) { return std::hypot(a[1] - b[1], a[2] - b[2]); }

// Holds the bench and the steps the tests share. whiteStep comes first, since it fills the patch
// list that greyStep and the grid measurements index. GoogleTest builds a new fixture for each
// test, so no calibration carries over.
class CalibrationOnModel : public ::testing::Test {
protected:
    // The generic LCD plug-in from its bundle, as the run finds it.
    EngineBench bench{model(), {monitorFeature::threeVideoLuts}, nullptr, EngineBench::Plugin::genericBundle};
    // A reference into bench, which therefore has to be declared before it.
    MonCalib& engine = bench.engine;
    std::vector<PatchRGB16> list;
    std::int32_t total = 0;

    // Shows the patch, reads it and returns its luminance Y. With an index of 0 or more the
    // reading is also stored in the engine at that place; the default of -1 only looks, so checks
    // made afterwards do not overwrite calibration data.
    float measure(const PatchRGB16& patch, float xyz[3], std::int32_t index = -1)
    {
        bench.show(patch);
        bool measured = false;
        SpectrumRecord record;
        EXPECT_EQ(measureColor(xyz, &measured, &record), 0);
        if (index >= 0) {
            const std::uint16_t rgb[3] = {patch.r, patch.g, patch.b};
            float lab[3];
            EXPECT_EQ(engine.mStorePatchMeasurement(rgb, xyz, lab, &record, index), 0);
        }
        return xyz[1];
    }

    void whiteStep()
    {
        ASSERT_EQ(engine.mSetupPatches(nullptr, &total, list, true, false), 0);
        engine.mSetWhitePoint(kD65x, kD65y);
        // Patch 33 of the list is the white one, and it must be on the display while mSetWhite
        // works.
        bench.show(list[33]);
        // Copied first, so that both calls aim at the same white whatever the engine does to its
        // own field.
        const float target[3] = {engine.fWhiteXYZ[0], engine.fWhiteXYZ[1], engine.fWhiteXYZ[2]};
        float chosen[3];
        ASSERT_EQ(engine.mSetWhite(nullptr, target, chosen, 0, true), 0);
        ASSERT_EQ(engine.mSetWhite(nullptr, target, chosen, 0, false), 0);
    }

    void greyStep()
    {
        float xyz[3];
        // The ramp is stored under its list positions before the black, the gamma and the grey
        // points are set up.
        for (int i = 0; i < kGreyRampLength; ++i) measure(list[std::size_t(i)], xyz, i);
        engine.mBlackSetup(true, -1, 0);
        engine.setLightnessMode(true);
        ASSERT_EQ(engine.mSetGammaAdjust(nullptr, 1.0f), 0);
        // Both ends belong to the range, hence the 1.
        const int points = kGrayIterateEnd - kGrayIterateStart + 1;
        for (int a = 0; a < points; ++a) {
            // Control point a is adjusted on patch kGrayIterateStart + a, which has to be shown
            // before the call.
            bench.show(list[std::size_t(kGrayIterateStart + a)]);
            ASSERT_EQ(engine.mSetGray(nullptr, engine.fWhiteXYZ, a), 0) << "control point " << a;
        }
    }
};

TEST_F(CalibrationOnModel, whiteBalanceAndProfile)
{
    whiteStep();
    float white[3];
    bench.show(list[33]);
    bench.look(white);
    float whiteLab[3], target[3], targetLab[3];
    // The target takes the luminance just measured and the chromaticity of D65, so only the colour
    // of the white is judged, not the light it lost.
    xyY2XYZ(kD65x, kD65y, white[1], &target[0], &target[1], &target[2]);
    XYZ2Lab(white, whiteLab, target);
    // The target measured against itself as reference white is neutral, so its a* and b* are 0.
    XYZ2Lab(target, targetLab, target);
    EXPECT_LT(abDistance(whiteLab, targetLab), 0.2f) << "the white is D65 within the chroma tolerance";
    EXPECT_GT(engine.fWhiteBefore[1], white[1]) << "lowering channels cost light";

    greyStep();
    // Every control point measured again: on its L* target, and neutral. A
    // point stops within 0.4 of both; balancing the one below it moves the
    // curve's slope through it a little, so its colour may end a shade further.
    ToneCurve& red = *engine.fMonCurves[0];
    // Starts at 1, so the curve's first point is not checked here.
    for (int k = 1; k < red.pointCount; ++k) {
        const float level = red.pointX[k];
        float L = 0;
        // Turns the level into the L* it should reach between the black and white luminances.
        scaleLightness(level, &L, engine.fLabWhite[1], engine.fBlackTarget[1]);
        float xyz[3];
        // Curve points and patches run in opposite directions: point 1 belongs to patch
        // kGrayIterateEnd - 1, point 2 to the one before it.
        measure(list[std::size_t(kGrayIterateEnd - k)], xyz);
        float lab[3], neutral[3];
        XYZ2Lab(xyz, lab, engine.fLabWhite);
        XYZ2Lab(engine.fLabWhite, neutral, engine.fLabWhite);
        EXPECT_LT(std::fabs(lab[0] - L), 0.4f) << "level " << level;
        EXPECT_LT(abDistance(lab, neutral), 0.45f) << "level " << level;
    }
    // Plain pointers for the check; the engine keeps ownership of the curves.
    ToneCurve* const engineCurves[3] = {engine.fMonCurves[0].get(), engine.fMonCurves[1].get(), engine.fMonCurves[2].get()};
    EXPECT_TRUE(test::curvesAreFinite(engineCurves, engine.fGreyCurve.get()));
    const auto shown = bench.display.videoLut();
    EXPECT_EQ(bench.displays.backend->getGammaRamp(1)->green, std::vector<std::uint16_t>(shown[1].begin(), shown[1].end()))
        << "the display shows the table the plug-in loaded";
    // A linear table of 256 entries rises by 65535 / 255 = 257 a step, so it would hold 32896 at
    // entry 128.
    EXPECT_NE(shown[1][128], 128 * 257) << "a calibrated, not a linear table";

    // The profile grid, measured on the calibrated display.
    float xyz[3];
    for (int i = 0; i < engine.fNumGridPatches; ++i) {
        // The grid has two numberings. Grid patch i is read from the list at fGridFirstPatch + i
        // but stored at fNumCalPatches + i, right behind the calibration patches.
        const int index = engine.fGridFirstPatch + i;
        measure(list[std::size_t(index)], xyz, index - engine.fGridFirstPatch + engine.fNumCalPatches);
    }

    DisplayControlRecord settings;
    calibrationRecord record{};
    std::snprintf(record.displayName, sizeof record.displayName, "Simulated Panel");
    engine.mFillCalibrationRecord(&settings, &record);
    engine.fProfileEnabled = true;
    const fs::path dir = test::freshDir("model");
    const std::string path = (dir / "Simulated Panel.icc").string();
    const std::int16_t flags = profileFlag::adaptToD50 | profileFlag::version4;
    ASSERT_EQ(engine.mCreateProfile(path.c_str(), 0x4F562020, "Made on the model", &settings, &record, flags, nullptr), 0);

    // The display's primaries as an instrument sees them, with the target
    // white, adapted to D50 by lcms2: what the colorants must be.
    float primaries[3][2];
    const PatchRGB16 full[3] = {{65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}};
    for (int c = 0; c < 3; ++c) {
        bench.show(full[c]);
        float p[3], Y;
        bench.look(p);
        // Only x and y are kept. The reference profile gets its white point separately, which
        // fixes the share of each primary.
        XYZ2xyY(p[0], p[1], p[2], &primaries[c][0], &primaries[c][1], &Y);
    }
    cmsHPROFILE reference = test::linearReferenceProfile(primaries, kD65x, kD65y);
    ASSERT_NE(reference, nullptr);

    const auto bytes = test::fileBytes(path);
    cmsHPROFILE made = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    ASSERT_NE(made, nullptr);
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (cmsTagSignature tag : colorants) {
        // lcms2 owns what cmsReadTag returns and frees it with the profile, so every check on
        // these pointers, the luminance below included, comes before cmsCloseProfile.
        const auto* got = static_cast<const cmsCIEXYZ*>(cmsReadTag(made, tag));
        const auto* want = static_cast<const cmsCIEXYZ*>(cmsReadTag(reference, tag));
        ASSERT_NE(got, nullptr);
        ASSERT_NE(want, nullptr);
        EXPECT_NEAR(got->X, want->X, 0.002);
        EXPECT_NEAR(got->Y, want->Y, 0.002);
        EXPECT_NEAR(got->Z, want->Z, 0.002);
    }
    const auto* luminance = static_cast<const cmsCIEXYZ*>(cmsReadTag(made, cmsSigLuminanceTag));
    ASSERT_NE(luminance, nullptr);
    // The tolerance is half a percent of the white: 1 cd/m2 for a white of 200.
    EXPECT_NEAR(luminance->Y, white[1], 0.005 * white[1]);
    cmsCloseProfile(made);
    cmsCloseProfile(reference);

    // The record went in with the measured whites, and the curves with it.
    const auto tag = test::findTag(bytes, test::sig("pQVL"));
    ASSERT_TRUE(tag.found);
    calibrationRecord back;
    // The data of an ICC tag starts with a 4-byte type signature and 4 reserved bytes, so the
    // record begins 8 bytes in.
    ASSERT_EQ(readCalibrationRecord(reinterpret_cast<const char*>(&bytes[tag.offset + 8]), 0, back), 0);
    EXPECT_STREQ(back.displayName, "Simulated Panel");
    EXPECT_STREQ(back.monitorPlugin, "Generic_LCD");
    EXPECT_NEAR(back.whiteAfterCalibY, white[1], 0.005f * white[1]);
    EXPECT_GT(back.whiteBeforeCalibY, back.whiteAfterCalibY);
    // The black end was made neutral, which lifts the black a little above the panel's 0.3.
    bench.show(PatchRGB16{0, 0, 0});
    float black[3];
    bench.look(black);
    EXPECT_NEAR(back.blackAfterCalibY, black[1], 0.002f);
    EXPECT_GE(black[1], 0.3f);
    EXPECT_TRUE(test::findTag(bytes, test::sig("pMC ")).found);
    EXPECT_TRUE(test::findTag(bytes, test::sig("vcgt")).found);
    EXPECT_TRUE(test::findTag(bytes, test::sig("targ")).found) << "MonData.CIE goes in";
    // L* mode: tone curves of 256 entries from 0 to 65535.
    const auto trc = test::findTag(bytes, test::sig("gTRC"));
    // A curve tag has its entry count at byte 8 and 16-bit big-endian entries from byte 12, so the
    // last of 256 is at 12 + 510 = 522.
    EXPECT_EQ(test::be32(&bytes[trc.offset + 8]), 256u);
    EXPECT_EQ(test::be16(&bytes[trc.offset + 12]), 0);
    EXPECT_EQ(test::be16(&bytes[trc.offset + 12 + 2 * 255]), 65535);
}

// Builds five profiles from one set of measurements. greyStep is left out, and only the flags and
// the engine's mode, black and gamma change from case to case.
TEST_F(CalibrationOnModel, profileFlagsAndTheirProfiles)
{
    whiteStep();
    float xyz[3];
    for (int i = 0; i < kGreyRampLength; ++i) measure(list[std::size_t(i)], xyz, i);
    for (int i = 0; i < engine.fNumGridPatches; ++i)
        measure(list[std::size_t(engine.fGridFirstPatch + i)], xyz, engine.fNumCalPatches + i);
    const fs::path dir = test::freshDir("flags");

    struct Case {
        const char* name;
        std::int16_t flags;
        bool lightness, relative;
        float gamma;
        const char* pcs;
        std::uint32_t trcCount;
    };
    // A count of 1 is a curve given as a single gamma number and 256 is a table. The table is
    // expected in lightness mode and for gamma 2.222, which is treated as sRGB.
    const Case cases[] = {
        {"xyz16.icc", profileFlag::adaptToD50, true, true, 1.0f, "XYZ ", 256},
        {"lab8.icc", profileFlag::labPCS | profileFlag::eightBit | profileFlag::adaptToD50, false, true, 2.2f, "Lab ", 1},
        {"gamut.icc", profileFlag::gamutCheck | profileFlag::eightBit, false, false, 2.2f, "XYZ ", 1},
        {"black.icc", profileFlag::blackInputCurve | profileFlag::labPCS, false, true, 1.8f, "Lab ", 1},
        {"srgb.icc", profileFlag::labPCS, false, true, 2.222f, "Lab ", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.setLightnessMode(c.lightness);
        engine.fRelativeBlack = c.relative;
        engine.fGamma = c.gamma;
        engine.fProfileEnabled = true;
        const std::string path = (dir / c.name).string();
        ASSERT_EQ(engine.mCreateProfile(path.c_str(), 0x4F562020, "c", nullptr, nullptr, c.flags, nullptr), 0);
        const auto b = test::fileBytes(path);
        // Bytes 20 to 23 of an ICC header name the connection space, padded with a space to four
        // letters.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[20]), 4), c.pcs);
        EXPECT_EQ(test::iccdumpProblems(path), "");
        const auto trc = test::findTag(b, test::sig("rTRC"));
        EXPECT_EQ(test::be32(&b[trc.offset + 8]), c.trcCount);
        if (c.trcCount == 1 && c.gamma == 1.8f) {
            // A single gamma is stored in 8.8 fixed point: 1.8 * 256 = 460.8, rounded to 461,
            // which is 0x01CD.
            EXPECT_EQ(test::be16(&b[trc.offset + 12]), 0x01CD);
        }
        // A relative black has an A2B1 of its own, whose input tables are ramps.
        const auto a2b0 = test::findTag(b, test::sig("A2B0")), a2b1 = test::findTag(b, test::sig("A2B1"));
        // Two tags with the same offset share one block of data, which is what an absolute black
        // should give.
        EXPECT_EQ(a2b1.offset != a2b0.offset, c.relative);
        cmsHPROFILE h = cmsOpenProfileFromMem(b.data(), cmsUInt32Number(b.size()));
        ASSERT_NE(h, nullptr);
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM toLab = cmsCreateTransform(h, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        EXPECT_NE(toLab, nullptr);
        // The transform is null if lcms2 cannot use the profile. The test has noted that already,
        // and the guard lets it go on to close its handles.
        if (toLab) {
            const double whiteRgb[3] = {1, 1, 1};
            cmsCIELab out;
            cmsDoTransform(toLab, whiteRgb, &out, 1);
            // Relative colorimetric maps the device's white to the white of the connection space,
            // so full RGB must come out near L* 100.
            EXPECT_NEAR(out.L, 100, 1.5);
            cmsDeleteTransform(toLab);
        }
        cmsCloseProfile(lab);
        cmsCloseProfile(h);
    }

    // An sRGB target's curve is the sRGB curve, not a 2.222 power.
    const auto b = test::fileBytes(dir / "srgb.icc");
    const auto trc = test::findTag(b, test::sig("rTRC"));
    // Input 10 / 255 = 0.039 lies on the straight part of the sRGB curve, where the value is
    // divided by 12.92 and gives 0.0030. A 2.222 power would give about 0.0008, far outside the
    // tolerance.
    const double at10 = test::be16(&b[trc.offset + 12 + 2 * 10]) / 65535.0;
    EXPECT_NEAR(at10, 10 / 255.0 / 12.92, 1e-4);
}

TEST_F(CalibrationOnModel, primariesThatCannotBeInvertedWriteNoFile)
{
    whiteStep();
    engine.fProfileEnabled = true;
    // Turning x and y into XYZ divides by y, so a green primary with y = 0 cannot be used.
    engine.fPrimaries[1][1] = 0; // y = 0 makes no matrix
    const fs::path path = test::freshDir("singular") / "none.icc";
    EXPECT_EQ(engine.mCreateProfile(path.c_str(), 0x4F562020, "c", nullptr, nullptr, profileFlag::adaptToD50, nullptr),
              engineCode::svdNotConverged);
    // The failure must come before anything is written, so no partial profile is left behind.
    EXPECT_FALSE(fs::exists(path));
    // With profiles turned off the call answers refused, a code of its own that callers can tell
    // from a failed computation.
    engine.fProfileEnabled = false;
    EXPECT_EQ(engine.mCreateProfile(path.c_str(), 0, "c", nullptr, nullptr, 0, nullptr), engineCode::refused);
}

} // namespace
} // namespace orvane
