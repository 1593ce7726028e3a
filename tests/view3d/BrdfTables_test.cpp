// BRDF tables and models: reference and measured images, the models of the
// shared grid on generated data, and the Phong projection's closed value.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>

#include "support/TempRoot.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFOutput.h"
#include "view3d/BrdfModels.h"
#include "view3d/SHRMManager.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

// acos(-1) gives pi without relying on M_PI, which standard C++ does not define.
const double kPi = std::acos(-1.0);

/// A float RGB image whose pixel (x, y) holds (x, y, x + y).
void writeCoordinateImage(const fs::path& path, int width, int height)
{
    // The ASSERT below leaves only this helper when the write fails; the calling test goes on and
    // fails at its own read.
    fs::create_directories(path.parent_path());
    Bitmap image(width, height, 3, 32);
    image.isFloat = true;
    image.colorModel = kColorRGB;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each value names its own place, so a table entry shows which pixel it was read from.
            // The sums stay small whole numbers, which a float holds exactly.
            auto* p = reinterpret_cast<float*>(image.pixel(x, y));
            p[0] = float(x);
            p[1] = float(y);
            p[2] = float(x + y);
        }
    TIFFOutput out;
    out.path = path.string();
    ASSERT_TRUE(out.write(image, 1, 72.0f));
}

double gridAt(int c, int ia, int jb, int k)
{
    // Three channels of 100 * 100 * 100 values, with k running fastest, then jb, then ia. For
    // example (c, ia, jb, k) = (1, 2, 3, 4) is index 1000000 + 4 + 100 * (3 + 200) = 1020304.
    return modelGrid()[std::size_t(c) * 1000000 + std::size_t(k) + 100 * (std::size_t(jb) + 100 * std::size_t(ia))];
}

TEST(BrdfTables, aReferenceImageWithoutDepthFileReadsAsEightBlocks)
{
    const fs::path root = test::freshDir("brdf-reference");
    const fs::path image = root / "Cache/Matte_ref.RGB.tif";
    writeCoordinateImage(image, 100, 800);
    EXPECT_EQ(brdfDepthFileOf(image.string()), (root / "Cache/Matte_ref.RGB.depth.txt").string());
    SHRMManagerBase builder(root.string());
    // The block count has to be set before the table is read, because it divides the image's
    // height into blocks: 800 / 8 = 100 rows each.
    builder.m_nBrdfBlocks = readBrdfDepthFile(image.string());
    ASSERT_EQ(builder.m_nBrdfBlocks, 8);
    ASSERT_TRUE(builder.readBrdfTable(image.string()));
    EXPECT_EQ(builder.m_nBrdfDepth, 8);
    EXPECT_EQ(builder.m_nBrdfRows, 100);
    EXPECT_EQ(builder.m_nBrdfCols, 100);
    // Entry (d, r, k) is pixel (k, d * rows + r).
    EXPECT_EQ(builder.brdfEntry(0, 3, 7, 11), 11);
    // Channel 1 holds y, and y = 3 * 100 + 7 = 307.
    EXPECT_EQ(builder.brdfEntry(1, 3, 7, 11), 307);
    // Channel 2 holds x + y at the last pixel of the last block: x = 99, y = 7 * 100 + 99.
    EXPECT_EQ(builder.brdfEntry(2, 7, 99, 99), 99 + 799);

    test::writeFile(root / "Cache/Matte_ref.RGB.depth.txt", "4");
    EXPECT_EQ(readBrdfDepthFile(image.string()), 4);
    test::writeFile(root / "Cache/Matte_ref.RGB.depth.txt", "-3");
    EXPECT_EQ(readBrdfDepthFile(image.string()), 8) << "no sensible count: the default";

    testing::internal::CaptureStderr();
    EXPECT_FALSE(builder.readBrdfTable((root / "missing.tif").string()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read input file"), std::string::npos);
}

TEST(BrdfTables, aMeasuredImageIsMirroredToTwiceItsColumns)
{
    const fs::path root = test::freshDir("brdf-measured");
    const fs::path image = root / "BRDFs/Cloth/Cloth.RGB.tif";
    // Four blocks of 10 rows and 12 columns. Depth, rows and columns all come out doubled: 8, 20
    // and 24.
    writeCoordinateImage(image, 12, 4 * 10);
    SHRMManagerBase builder(root.string());
    builder.m_nBrdfBlocks = 4;
    ASSERT_TRUE(builder.readMirroredBrdfTable(image.string()));
    EXPECT_EQ(builder.m_nBrdfDepth, 8);
    EXPECT_EQ(builder.m_nBrdfRows, 20);
    ASSERT_EQ(builder.m_nBrdfCols, 24);
    bool anyValue = false;
    for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 8; ++d)
            for (int r = 0; r < 20; ++r)
                for (int k = 0; k < 12; ++k) {
                    // Column k must equal column 23 - k, so 0 pairs with 23 and 11 with 12.
                    ASSERT_EQ(builder.brdfEntry(c, d, r, k), builder.brdfEntry(c, d, r, 23 - k)) << c << d << r << k;
                    anyValue = anyValue || builder.brdfEntry(c, d, r, k) != 0;
                }
    // A table of zeros would pass the symmetry check as well, so at least one entry has to differ
    // from 0.
    EXPECT_TRUE(anyValue);
}

TEST(BrdfModels, theAnalyticModelsTakeTheirClosedForms)
{
    const fs::path root = test::freshDir("brdf-models");
    fs::create_directories(root / "Cache");
    // 100 is the success value of the model loaders, 0 their failure. The call also fills the
    // shared grid that gridAt reads, so each check below sees the latest model only.
    ASSERT_EQ(selectBrdfModel(root.string(), "1 kaykajiya 0", "Kay"), 100);
    EXPECT_TRUE(fs::exists(root / "Cache/Kay_ref.RGB.tif"));
    for (int ia = 0; ia < 100; ia += 7)
        for (int jb = 0; jb < 100; jb += 3) {
            // The model is 1 while the two angles lie less than a quarter turn apart and 0 beyond.
            // With ia = 0, jb = 48 gives 1 and jb = 51 gives 0; ia = 7 with jb = 57 sits on the
            // edge and is skipped.
            const double apart = std::fabs(kPi * ia / 100 - kPi * jb / 100) - kPi / 2;
            if (std::fabs(apart) < 1e-9) continue; // the edge itself is rounding's
            ASSERT_EQ(gridAt(1, ia, jb, 42), apart < 0 ? 1.0 : 0.0) << ia << " " << jb;
        }

    ASSERT_EQ(selectBrdfModel(root.string(), "0 sigma 0.3", "Sigma"), 100);
    for (int ia = 0; ia < 100; ia += 5)
        for (int jb = 0; jb < 100; jb += 5)
            for (int k = 0; k < 100; k += 9) {
                const double a = kPi * ia / 100, b = kPi * jb / 100, phi = 2 * kPi * k / 100;
                // The cosine between a direction at polar angle b / 2 and one at polar angle a,
                // turned by phi. With jb = 0 it is cos(a), so from ia = 55 on the grid must hold
                // exact zeros. Values within 1e-9 of zero are left to rounding.
                const double ni = std::sin(b / 2) * std::sin(a) * std::cos(phi) + std::cos(b / 2) * std::cos(a);
                if (ni < -1e-9) {
                    ASSERT_EQ(gridAt(0, ia, jb, k), 0.0);
                }
                ASSERT_GE(gridAt(0, ia, jb, k), 0.0);
            }
    // Here the lobe is at its peak, 1 / (4 * pi * sigma^2) with sigma = 0.3, about 0.884.
    EXPECT_NEAR(gridAt(0, 0, 0, 0), 1 / (4 * kPi * 0.09), 1e-9) << "the mirror direction itself";

    // No lobes is a valid file, and it must overwrite the grid: values left from the sigma model
    // would fail the check for zeros.
    test::writeFile(root / "none.lafortune", "0\n");
    ASSERT_EQ(loadLafortuneFile(root.string(), "Bare", (root / "none.lafortune").string()), 100);
    for (const double v : modelGrid()) ASSERT_EQ(v, 0.0);

    for (const char* bad : {"", "1", "1 sigma", "1 sigma x", "1 unknown 3", "1 lafortune ../x.lafortune",
                            "1 lafortune missing.lafortune", "1 curet 0", "1 mccool ../x 1 1 1 1"}) {
        // Google Test allows one stderr capture at a time, so each one is ended within its own
        // pass of the loop.
        testing::internal::CaptureStderr();
        EXPECT_EQ(selectBrdfModel(root.string(), bad, "Bad"), 0) << bad;
        testing::internal::GetCapturedStderr();
    }
    // The header announces two lobes and one follows.
    test::writeFile(root / "short.lafortune", "2\nlobe 1 1 1 1 1 1 2 2 2\n");
    EXPECT_EQ(loadLafortuneFile(root.string(), "Short", (root / "short.lafortune").string()), 0) << "a lobe short";
}

TEST(BrdfModels, measuredModelsOnGeneratedDataGiveFiniteTables)
{
    const fs::path root = test::freshDir("brdf-measured-models");
    fs::create_directories(root / "Cache");
    // The fixed seed makes the engine repeat its sequence, but the standard leaves the
    // distribution's algorithm to the library. So the tables are checked for finite, non-zero or
    // non-negative values, not for exact numbers.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> small(-0.05, 0.1);
    std::string numbers;
    for (int i = 0; i < 10065; ++i) numbers += std::to_string(small(random)) + "\n";
    test::writeFile(root / "Internal/zercoeffs", numbers);
    ASSERT_EQ(selectBrdfModel(root.string(), "1 curet 12", "Felt"), 100);
    bool nonZero = false;
    for (const double v : modelGrid()) {
        ASSERT_TRUE(std::isfinite(v));
        nonZero = nonZero || v != 0;
    }
    EXPECT_TRUE(nonZero);

    // The maps are raw bytes, three for each of 256 * 256 texels, with no header in spite of the
    // .ppm name.
    std::string bytes(256 * 256 * 3, '\0');
    for (char& b : bytes) b = char(random() % 256);
    for (const char* name : {"p.ppm", "q.ppm", "h.ppm"}) test::writeFile(root / "brdffiles/mccool/Paint" / name, bytes);
    ASSERT_EQ(selectBrdfModel(root.string(), "1 mccool Paint 1.0 0.9 0.8 0.5", "Paint"), 100);
    for (const double v : modelGrid()) ASSERT_TRUE(std::isfinite(v) && v >= 0);
    // The same material loaded a moment ago, so a failure now also shows that its maps are read
    // anew on each selection.
    test::writeFile(root / "brdffiles/mccool/Paint/h.ppm", bytes.substr(0, 1000));
    testing::internal::CaptureStderr();
    EXPECT_EQ(selectBrdfModel(root.string(), "1 mccool Paint 1 1 1 1", "Paint"), 0) << "a short map";
    testing::internal::GetCapturedStderr();
}

TEST(BrdfCoefficients, thePhongLobeOfExponentZeroHasItsHalfSphereValue)
{
    SHRMManagerBase builder;
    // The Legendre tables are built before the coefficients are computed.
    builder.sh.buildLegendreTables(100, 100);
    builder.sh.m_bRadial = builder.m_bPhong = true;
    builder.sh.m_nLOrder = 4;
    builder.sh.m_nPOrder = 0;
    builder.m_nPhongExponent = 0;
    // One slot for each band 0 to 4. The -1 makes a slot that was never written fail the checks on
    // bands 0 and 2.
    std::vector<double> out(5, -1.0);
    // No table is passed: in Phong mode the lobe comes from the exponent alone.
    builder.computeBrdfCoefficients(0, nullptr, out.data());
    EXPECT_NEAR(out[0], 0.2776, 5e-5);
    // The lobe of exponent 0 is the half sphere: band 2 of Y(l, 0) over it is 0.
    EXPECT_NEAR(out[2], 0.0, 0.01);
}

} // namespace
} // namespace orvane
