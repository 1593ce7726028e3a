// Lab in 16-bit words against lcms2's own encoders, and the encoding the
// engine's transforms read.
#include "colour/LabWords.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "ColourTestUtil.h"
#include "colour/ProfileManager.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

// In range, at and past both ends, and halves where rounding decides.
const float kColours[][3] = {
    {0, 0, 0},          {100, 0, 0},        {50, 0, 0},           {64, 48, 66},     {36, 38, -48},
    {99.9f, -0.5f, 0.5f}, {100.2f, 127, -128}, {100.39f, 127.5f, 127.99f}, {120, 200, -300}, {-5, -128.4f, 128},
    {12.3456f, 1.2345f, -98.7654f}, {0.0005f, -127.999f, 127.001f},
};

TEST(LabWords, eachEncodingGivesLcmsTwosOwnWordsForTheFormatThatReadsIt)
{
    EXPECT_EQ(labEncodingOf(TYPE_LabV2_16), LabEncoding::v2);
    EXPECT_EQ(labEncodingOf(TYPE_Lab_16), LabEncoding::v4);
    for (const auto& c : kColours) {
        const cmsCIELab lab{c[0], c[1], c[2]};
        cmsUInt16Number v2[3], v4[3];
        cmsFloat2LabEncodedV2(v2, &lab);
        cmsFloat2LabEncoded(v4, &lab);
        const std::array<std::uint16_t, 3> ours2 = encodeLab16(c, labEncodingOf(TYPE_LabV2_16));
        const std::array<std::uint16_t, 3> ours4 = encodeLab16(c, labEncodingOf(TYPE_Lab_16));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(ours2[std::size_t(k)], v2[k]) << "v2 " << c[0] << " " << c[1] << " " << c[2] << " word " << k;
            EXPECT_EQ(ours4[std::size_t(k)], v4[k]) << "v4 " << c[0] << " " << c[1] << " " << c[2] << " word " << k;
        }
        // Back again as lcms2 reads them.
        cmsCIELab back2, back4;
        cmsLabEncoded2FloatV2(&back2, v2);
        cmsLabEncoded2Float(&back4, v4);
        const std::array<float, 3> d2 = decodeLab16(v2, LabEncoding::v2), d4 = decodeLab16(v4, LabEncoding::v4);
        EXPECT_NEAR(d2[0], back2.L, 1e-4);
        EXPECT_NEAR(d2[1], back2.a, 1e-4);
        EXPECT_NEAR(d4[0], back4.L, 1e-4);
        EXPECT_NEAR(d4[2], back4.b, 1e-4);
    }
    // No number is no ink.
    const float none[3] = {std::nanf(""), std::nanf(""), -std::nanf("")};
    EXPECT_EQ(encodeLab16(none, LabEncoding::v2), (std::array<std::uint16_t, 3>{0, 0, 0}));
}

TEST(LabWords, theEnginesLabTransformsReadTheVersionTwoWords)
{
    ASSERT_EQ(engineLabEncoding(), LabEncoding::v2);
    // lcms2's own Lab profile, read through the engine's format for Lab:
    // L 50 a 20 b -30 in the v2 words comes out as the same colour.
    const std::filesystem::path dir = test::freshDir("lab-words");
    const std::string lab = (dir / "lab.icc").string();
    cmsHPROFILE made = cmsCreateLab4Profile(nullptr);
    ASSERT_TRUE(cmsSaveProfileToFile(made, lab.c_str()));
    cmsCloseProfile(made);
    TransformChain chain;
    chain.reset(1);
    ASSERT_EQ(chain.addProfile(lab.c_str(), 1), 0);
    ASSERT_EQ(chain.addProfile(lab.c_str(), 1), 0);
    ASSERT_EQ(chain.build(), 0);
    const float colour[3] = {50, 20, -30};
    const std::array<std::uint16_t, 3> words = encodeLab16(colour, engineLabEncoding());
    std::uint16_t pixel[4] = {words[0], words[1], words[2], 0};
    ASSERT_EQ(chain.apply(pixel, 1), 0);
    const std::array<float, 3> out = decodeLab16(pixel, engineLabEncoding());
    EXPECT_NEAR(out[0], 50, 0.01);
    EXPECT_NEAR(out[1], 20, 0.01);
    EXPECT_NEAR(out[2], -30, 0.01);
    chain.destroy();
}

} // namespace
} // namespace orvane
