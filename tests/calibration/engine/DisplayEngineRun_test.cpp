// A whole run of the per-display engine on the simulated display, through
// the C API: open, initialise, step through every patch, build and install
// the profile, then validate the calibrated display against it.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ColourTestUtil.h"
#include "DisplayEngineBench.h"
#include "calibration/engine/CalibratorRecords.h"
#include "colour/Colorimetry.h"
#include "colour/ProfileManager.h"
#include "foundation/Digest.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

CalibrationSetup d65LightnessMatrixV4()
{
    CalibrationSetup s = test::d65LightnessMatrix("Simulated Panel", "SIM-0001");
    s.options[3] = true; // ICC version 4
    return s;
}

// The profile ID is the MD5 of the file with flags, intent and ID zeroed.
bool idVerifies(std::vector<std::uint8_t> bytes)
{
    if (bytes.size() < 128) return false;
    const std::vector<std::uint8_t> stored(bytes.begin() + 84, bytes.begin() + 100);
    for (int i = 44; i < 48; ++i) bytes[std::size_t(i)] = 0;
    for (int i = 64; i < 68; ++i) bytes[std::size_t(i)] = 0;
    for (int i = 84; i < 100; ++i) bytes[std::size_t(i)] = 0;
    std::uint8_t digest[16];
    if (!md5Digest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), digest)) return false;
    return std::equal(stored.begin(), stored.end(), digest);
}

TEST(DisplayEngineRun, calibratesProfilesInstallsAndValidates)
{
    test::DisplayEngineBench bench(test::gamma24Panel());
    Display_Calibrator& engine = *bench.engine;
    ASSERT_EQ(bench.openCode, 0);
    ASSERT_EQ(engine.DoCalInitialize(d65LightnessMatrixV4()), 0);
    EXPECT_EQ(engine.profileFlagWord(false), 0x3A90);
    EXPECT_EQ(engine.profileFlagWord(true), 0x3291);

    const int patches = bench.runList(false);
    EXPECT_EQ(patches, engine.patchCount);
    const fs::path folder = test::freshDir("profiles");
    ASSERT_EQ(engine.BuildProfile(false, folder.c_str(), true), 0);

    // The display's system profile is the new profile.
    const fs::path made = folder / "Simulated Panel.icc";
    ASSERT_TRUE(fs::exists(made));
    const std::string system = getDisplayProfilePath(engine.profileId);
    ASSERT_FALSE(system.empty());
    const auto bytes = test::fileBytes(system);
    EXPECT_EQ(bytes, test::fileBytes(made));

    // Colorants: the display's primaries with the D65 target white, adapted by lcms2.
    float primaries[3][2];
    const float full[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int c = 0; c < 3; ++c) {
        float p[3], Y;
        bench.look(full[c], p);
        XYZ2xyY(p[0], p[1], p[2], &primaries[c][0], &primaries[c][1], &Y);
    }
    cmsHPROFILE reference = test::linearReferenceProfile(primaries, float(kD65x), float(kD65y));
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(reference, nullptr);
    for (cmsTagSignature tag : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
        const auto* got = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tag));
        const auto* want = static_cast<const cmsCIEXYZ*>(cmsReadTag(reference, tag));
        ASSERT_NE(got, nullptr);
        EXPECT_NEAR(got->X, want->X, 0.002);
        EXPECT_NEAR(got->Y, want->Y, 0.002);
        EXPECT_NEAR(got->Z, want->Z, 0.002);
    }
    cmsCloseProfile(reference);
    const float whiteRGB[3] = {255, 255, 255};
    float white[3];
    bench.look(whiteRGB, white);
    const auto* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigLuminanceTag));
    ASSERT_NE(lumi, nullptr);
    EXPECT_NEAR(lumi->Y, white[1], 0.005 * white[1]);

    // Its 'vcgt' is the plug-in's last table, which is what the display shows.
    std::vector<std::uint8_t> vcgt(2000);
    const cmsUInt32Number size = cmsReadRawTag(profile, cmsSigVcgtTag, vcgt.data(), cmsUInt32Number(vcgt.size()));
    ASSERT_GE(size, 18u + 3 * 256 * 2);
    EXPECT_EQ(test::be16(&vcgt[12]), 3);
    EXPECT_EQ(test::be16(&vcgt[14]), 256);
    EXPECT_EQ(test::be16(&vcgt[16]), 2);
    const auto& lut = bench.display.videoLut();
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; i += 15)
            EXPECT_EQ(test::be16(&vcgt[18 + 2 * (c * 256 + i)]), lut[std::size_t(c)][std::size_t(i)]) << c << " " << i;
    cmsCloseProfile(profile);

    // The display now follows L* between its neutral black and its white.
    const auto errors = test::lightnessErrors([&](float level, float xyz[3]) {
        const float rgb[3] = {level, level, level};
        bench.look(rgb, xyz);
    });
    for (std::size_t k = 0; k < errors.size(); ++k) EXPECT_LT(errors[k], 0.5f) << "level " << 10 * (k + 1);

    // Validation: white, eleven greys, the primaries and black.
    ASSERT_EQ(QVL_SetProof_Validate(0), 0);
    EXPECT_EQ(bench.runList(true), 16);
    EXPECT_EQ(engine.proofCount, 16);
    EXPECT_EQ(QVL_GetNumProofVals(0), 15);
    auto result = std::make_unique<qvlResultRecord>();
    ASSERT_EQ(QVL_GetValidationResults(0, result.get()), 0);
    EXPECT_EQ(result->count, 15) << "a relative black leaves the black reading out";
    EXPECT_EQ(std::string(result->format, 4), "RGB ");
    EXPECT_LT(result->averageDeltaE, 1.0);
    EXPECT_GT(result->blackXYZ[1], 0.0f);

    // The record went into the installed profile, whose version 4 ID still holds.
    const auto updated = test::fileBytes(system);
    EXPECT_NE(updated, bytes);
    EXPECT_TRUE(idVerifies(updated));
    EXPECT_EQ(updated[8], 4);
    const test::TagSpan tag = test::findTag(updated, test::sig("pQVL"));
    ASSERT_TRUE(tag.found);
    calibrationRecord back{};
    ASSERT_EQ(readCalibrationRecord(reinterpret_cast<const char*>(&updated[tag.offset + 8]), 0, back), 0);
    EXPECT_NEAR(back.averageDeltaE, result->averageDeltaE, 1e-4);
    EXPECT_NE(back.lastValidationDateTimeUTC[0], '\0');
    EXPECT_STREQ(back.displaySerialNumber, "SIM-0001");
}

} // namespace
} // namespace orvane
