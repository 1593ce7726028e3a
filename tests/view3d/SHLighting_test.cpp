// The builder's spherical harmonics against closed forms: the Legendre
// tables, the Wigner d by recursion against its finite sum, the real
// rotation about y, the rotation caches, and an environment's light
// coefficients from generated square and lat-long images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/TempRoot.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFOutput.h"
#include "view3d/SHLighting.h"
#include "ShTestSupport.h"

#ifdef ORVANE_HAVE_LIBSHARP
#include <libsharp/sharp_almhelpers.h>
#include <libsharp/sharp_geomhelpers.h>
#endif

namespace fs = std::filesystem;

namespace orvane {
namespace {

const double kPi = std::acos(-1.0);

// Binary mode keeps the line ends as they are, so text read here can be edited and written back
// byte for byte. A file that cannot be opened gives an empty string, the same as an empty file.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The direction a lat-long pixel centre stands for, as the angular map reads it.
struct Direction {
    double x, y, z;
};
// Row 0 is the top (+y) and the middle column faces +z. With 200 rows and 400 columns, row 0 has
// latitude 89.55 degrees; column 200 has longitude -0.45 degrees, so z is close to cos(latitude),
// and column 100 lies near -x.
Direction latLongDirection(int row, int column, int rows, int columns)
{
    const double latitude = kPi / 2 - (row + 0.5) * kPi / rows, longitude = kPi - (column + 0.5) * 2 * kPi / columns;
    return {-std::cos(latitude) * std::sin(longitude), std::sin(latitude), std::cos(latitude) * std::cos(longitude)};
}

TEST(SHLighting, legendreTablesGiveTheNormalisedClosedFormsAndInterpolate)
{
    SHLighting sh;
    sh.buildLegendreTables(4, 200);
    EXPECT_EQ(sh.m_nTableOrder, 4);
    EXPECT_EQ(sh.m_nTableSamples, 200);
    const double y00 = std::sqrt(1 / (4 * kPi)), y1 = std::sqrt(3 / (4 * kPi));
    // x is theta as a fraction of pi. With samples pi / 200 apart, 0.4975 falls halfway between
    // samples 99 and 100, while the other values lie on samples. Linear interpolation at that step
    // errs by at most 3.1e-5 times the second derivative, about 1.5e-5 in band 1, hence the loose
    // bounds. The constant Y00 loses nothing and is held to 1e-12.
    for (const double x : {0.0, 0.125, 0.25, 0.4975, 0.7, 0.995}) {
        const double theta = kPi * x;
        SCOPED_TRACE(x);
        EXPECT_NEAR(sh.legendreValue(0, 0, x), y00, 1e-12);
        EXPECT_NEAR(sh.legendreValue(1, 0, x), y1 * std::cos(theta), 2e-4);
        // Condon-Shortley phase, times sqrt 2 for the real basis.
        EXPECT_NEAR(sh.legendreValue(1, 1, x), -y1 * std::sin(theta), 2e-4);
        // The same value as for m = 1: the table holds the theta part alone, and the sign of m
        // matters in azimuthValue, which takes the cosine for positive m and the sine for negative
        // m.
        EXPECT_NEAR(sh.legendreValue(1, -1, x), -y1 * std::sin(theta), 2e-4);
        EXPECT_NEAR(sh.legendreValue(2, 0, x), std::sqrt(5 / (16 * kPi)) * (3 * std::pow(std::cos(theta), 2) - 1), 5e-4);
    }
    // The second argument is phi as a fraction of a full turn, not of pi as theta's is: 0.125 is
    // 45 degrees, so m = 2 gives cos(90 degrees) = 0.
    EXPECT_NEAR(sh.azimuthValue(2, 0.125), std::cos(2 * 2 * kPi * 0.125), 1e-9);
    EXPECT_NEAR(sh.azimuthValue(-3, 0.1), std::sin(3 * 2 * kPi * 0.1), 1e-9);
    EXPECT_NEAR(sh.azimuthValue(1, 0.999), std::cos(2 * kPi * 0.999), 1e-3) << "wraps to the first sample";
    EXPECT_EQ(sh.legendreValue(5, 0, 0.3), 0.0) << "beyond the table's order";
    // The product of both parts at theta = pi / 2, phi = 0: -y1 sin(pi / 2) times cos(0), about
    // -0.4886.
    EXPECT_NEAR(sh.shBasisValue(1, 1, 0.5, 0.0), -y1, 1e-9);
}

TEST(SHLighting, theWignerRecursionEqualsTheFiniteSumUpToBand20AndStaysUnitaryAt100)
{
    double worst = 0;
    // Bands 0 to 20 hold 12341 elements for each angle. The angles include 0 and one close to pi,
    // where sin(beta / 2) or cos(beta / 2) vanishes or nearly does and a recursion's starting
    // values are most delicate.
    for (const double beta : {0.0, 0.3, kPi / 2, 2.0, 3.1})
        for (int l = 0; l <= 20; ++l)
            for (int m = -l; m <= l; ++m)
                for (int mp = -l; mp <= l; ++mp)
                    worst = std::max(worst, std::fabs(wignerRecursion(l, m, mp, beta) - wignerFiniteSum(l, m, mp, beta)));
    EXPECT_LT(worst, 1e-9);
    // Two functions that agree could still share a wrong sign or swapped indices. This closed
    // form, about -0.4555, fixes the convention for both.
    EXPECT_NEAR(wignerFiniteSum(1, 1, 0, 0.7), -std::sin(0.7) / std::sqrt(2.0), 1e-12);

    // Each row of d at l = 100 has unit length; the finite sum's factorials
    // overflow there.
    for (const int m : {0, 7, -50, 100}) {
        double norm = 0;
        for (int mp = -100; mp <= 100; ++mp) norm += std::pow(wignerRecursion(100, m, mp, 1.1), 2);
        EXPECT_NEAR(norm, 1.0, 1e-9) << m;
    }
}

TEST(SHLighting, theRealRotationAboutYTurnsBand1AsTheRotationMatrixDoes)
{
    const double beta = 0.8;
    // Rows and columns run m = -1, 0, 1, which in band 1 stand for y, z, x. A turn about y leaves
    // y alone and mixes z with x, hence the lone 1 in the corner.
    const double expected[3][3] = {{1, 0, 0}, {0, std::cos(beta), std::sin(beta)}, {0, -std::sin(beta), std::cos(beta)}};
    for (int m = -1; m <= 1; ++m)
        for (int mp = -1; mp <= 1; ++mp)
            EXPECT_NEAR(realRotationElement(1, m, mp, beta), expected[m + 1][mp + 1], 1e-12) << m << " " << mp;
    // Real rotations are orthogonal in every band, the recursion's too.
    for (const int l : {3, 20, 21, 60}) {
        double dot = 0, norm = 0;
        for (int k = -l; k <= l; ++k) {
            // A turn about y does not mix harmonics even in y (m >= 0) with odd ones (m < 0), so
            // the products of rows 2 and -1 vanish term by term. The norm below then checks the
            // sizes within a row.
            dot += realRotationElement(l, 2, k, 1.3) * realRotationElement(l, -1, k, 1.3);
            norm += std::pow(realRotationElement(l, -1, k, 1.3), 2);
        }
        EXPECT_NEAR(dot, 0.0, 1e-9) << l;
        EXPECT_NEAR(norm, 1.0, 1e-9) << l;
    }
}

// The tests of this suite share one folder, made once, and therefore its Cache files. A test that
// changes a file there has to put it back, as the first one does with dmat.out.
class RotationTables : public test::ZonalTableRoot {
protected:
    static void SetUpTestSuite() { root = new fs::path(makeRoot("sh-rotation")); }
    static void TearDownTestSuite()
    {
        delete root;
        root = nullptr;
    }
    static fs::path* root;
};
fs::path* RotationTables::root = nullptr;

TEST_F(RotationTables, theGeneralTableIsWrittenAtFirstUseReadBackAndLookedUpWithoutInterpolation)
{
    // Without the file, the call below has to compute the table and write it. A copy left from
    // earlier would be read instead.
    fs::remove(*root / "Cache/dmat.out");
    SHLighting sh(root->string());
    ASSERT_TRUE(sh.prepareRotationTables(true));
    ASSERT_TRUE(fs::exists(*root / "Cache/dmat.out"));
    EXPECT_EQ(sh.m_nRotOrder, 20);
    EXPECT_EQ(sh.m_nPhongRotOrder, 100);
    EXPECT_EQ(sh.m_nTableOrder, 100);
    // The file's first line: l, three blanks, k, then (2l + 1)^2 values.
    const std::string text = readText(*root / "Cache/dmat.out");
    EXPECT_EQ(text.substr(0, text.find('\n')), "0   0  1.000000 ");

    // The band 1 matrix at beta = pi / 2, where the cosine is 0 and the sine 1. The bound of 1e-6
    // allows for the six decimals the file keeps.
    const double rows[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    for (int m = -1; m <= 1; ++m)
        for (int mp = -1; mp <= 1; ++mp) EXPECT_NEAR(sh.rotationElement(1, m, mp, 0.5), rows[m + 1][mp + 1], 1e-6);
    // beta_k = k pi / 100 for x within a sample: 0.506 is still sample 50.
    EXPECT_DOUBLE_EQ(sh.rotationElement(7, 3, -2, 0.506), sh.rotationElement(7, 3, -2, 0.5));
    EXPECT_NEAR(sh.rotationElement(7, 3, -2, 0.5), realRotationElement(7, 3, -2, kPi / 2), 1e-6);
    // Band 150 is above both orders, 20 and 100, and gives zero instead of reading past a table.
    EXPECT_EQ(sh.rotationElement(150, 0, 0, 0.3), 0.0);
    // Band 40 is above the general table's order of 20. The match to 1e-12 is closer than six
    // decimals in a file could give, so the value is computed directly, and it is expected at the
    // negated angle.
    EXPECT_NEAR(sh.rotationElement(40, 5, 1, 0.25), realRotationElement(40, 5, 1, -kPi / 4), 1e-12);

    // The flag switches the same object's lookups to the zonal table, which reaches band 100. Band
    // 90 is now found there, to the file's precision.
    sh.m_bRadial = true;
    EXPECT_EQ(sh.rotationElement(4, -1, 0, 0.3), 0.0) << "a radial BRDF has no negative m";
    EXPECT_NEAR(sh.rotationElement(90, 4, 0, 0.3), realRotationElement(90, 4, 0, 0.3 * kPi), 1e-6);

    // Read back, not recomputed: a changed value in the file is what the table holds.
    std::string changed = text;
    // Both strings are 16 characters long, so the file keeps its length and only the first value
    // differs.
    changed.replace(changed.find("0   0  1.000000 "), 16, "0   0  0.500000 ");
    // The unnamed stream is closed at the end of the statement, so the whole text is in the file
    // before the next object loads it.
    std::ofstream(*root / "Cache/dmat.out", std::ios::binary) << changed;
    // A new object, since the first one already holds its tables in memory.
    SHLighting again(root->string());
    ASSERT_TRUE(again.loadRotationMatrices());
    EXPECT_DOUBLE_EQ(again.rotationElement(0, 0, 0, 0.0), 0.5);
    // Puts the true table back for the other tests that use this folder.
    std::ofstream(*root / "Cache/dmat.out", std::ios::binary) << text;
}

TEST_F(RotationTables, aShortOrMissingTableFailsWithOneLineAndNoGarbage)
{
    const std::string zonal = readText(*root / "Cache/dphongmat.out");
    const fs::path other = test::freshDir("sh-rotation-short");
    fs::create_directories(other / "Cache");
    // Needs dmat.out in the shared folder, where the test above leaves it; copy_file throws when
    // its source is absent.
    fs::copy_file(*root / "Cache/dmat.out", other / "Cache/dmat.out");
    SHLighting sh(other.string());
    EXPECT_FALSE(sh.loadRotationMatrices()) << "no zonal table";
    std::ofstream(other / "Cache/dphongmat.out", std::ios::binary) << zonal.substr(0, zonal.size() / 2);
    EXPECT_FALSE(sh.loadRotationMatrices()) << "half a zonal table";
    // The zonal table is made whole again first, so that the next failure can come only from the
    // shortened general table.
    std::ofstream(other / "Cache/dphongmat.out", std::ios::binary) << zonal;
    const std::string general = readText(other / "Cache/dmat.out");
    std::ofstream(other / "Cache/dmat.out", std::ios::binary) << general.substr(0, 5000);
    EXPECT_FALSE(sh.loadRotationMatrices()) << "a short general table";
    // A loaded table would give 1 here, the identity at beta = 0, so a zero shows that the failed
    // loads left no values in use.
    EXPECT_EQ(sh.rotationElement(1, 0, 0, 0.0), 0.0) << "nothing half-read is used";
    // No Cache folder to write the general table into.
    SHLighting nowhere((other / "missing").string());
    EXPECT_FALSE(nowhere.loadRotationMatrices());
}

// ---- the light -----------------------------------------------------------------

struct LightCase {
    const char* name;
    int width, height;
};

class LightCoefficients : public ::testing::TestWithParam<LightCase> {};

TEST_P(LightCoefficients, aConstantEnvironmentHasOnlyTheConstantCoefficient)
{
    const LightCase c = GetParam();
    const fs::path root = test::freshDir(std::string("sh-light-") + c.name);
    test::writeEnvironment(root / "Environments/Flat", c.width, c.height, [](int, int) { return 0.6; });
    SHLighting sh(root.string());
    sh.m_nLOrder = 4;
    ASSERT_TRUE(sh.computeLightCoefficients("Flat"));
    const double l00 = sh.lightCoefficient(0, 0, 0);
    // The integral of 0.6 Y00 over the sphere is 0.6 * 4 pi / sqrt(4 pi), about 2.127. The higher
    // harmonics integrate to zero against a constant, so what remains of them is the error of the
    // pixel sum.
    EXPECT_NEAR(l00, std::sqrt(4 * kPi) * 0.6, 0.01 * l00);
    for (int l = 1; l <= 4; ++l)
        for (int m = -l; m <= l; ++m) EXPECT_LT(std::fabs(sh.lightCoefficient(1, l, m)), 0.01 * l00) << l << " " << m;
    // The map is square with the image's height as its side for both shapes: the 400 x 200
    // lat-long image also ends up as 200 x 200.
    EXPECT_EQ(sh.angularMapRed().size(), std::size_t(c.height) * std::size_t(c.height)) << "rows x rows";

    // The light file: the order, then one line a coefficient, read back by position.
    const std::string text = readText(root / "Environments/Flat/AngularMap.lsh");
    EXPECT_EQ(text.substr(0, 2), "4\n");
    // One line for the order and (4 + 1)^2 = 25 for the coefficients.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 25);
    char first[64];
    std::snprintf(first, sizeof first, "0 0  %9.6f %9.6f %9.6f\n", l00, sh.lightCoefficient(1, 0, 0), sh.lightCoefficient(2, 0, 0));
    EXPECT_EQ(text.substr(2, std::strlen(first)), first);
}

INSTANTIATE_TEST_SUITE_P(Maps, LightCoefficients,
                         ::testing::Values(LightCase{"angular", 200, 200}, LightCase{"latlong", 400, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SHLightingLight, anEnvironmentOfY10GivesItsOwnCoefficientAndNothingOutsideTheDiscCounts)
{
    const fs::path root = test::freshDir("sh-light-y10");
    const int rows = 200, columns = 400;
    // b is chosen so that b * y10 = 0.45. The image then runs from 0.05 to 0.95 and is not
    // clipped, and its coefficient (1, 0) is b, about 0.921; the added 0.5 goes into band 0 alone.
    const double y10 = std::sqrt(3 / (4 * kPi)), b = 0.45 / y10;
    test::writeEnvironment(root / "Environments/Y10", columns, rows, [&](int r, int c) {
        return 0.5 + b * y10 * latLongDirection(r, c, rows, columns).z;
    });
    SHLighting sh(root.string());
    sh.m_nLOrder = 3;
    ASSERT_TRUE(sh.computeLightCoefficients("Y10"));
    EXPECT_NEAR(sh.lightCoefficient(0, 1, 0) / b, 1.0, 0.02);
    EXPECT_LT(std::fabs(sh.lightCoefficient(0, 1, 1)), 0.02 * b);
    EXPECT_LT(std::fabs(sh.lightCoefficient(0, 1, -1)), 0.02 * b);

    // A square angular map (the image turned by 180 degrees): whatever its
    // corners hold, the disc decides.
    const int n = 128;
    // Turns the image pixel back into map coordinates, with -1 marking a pixel outside the unit
    // disc. Inside, the value stays between 0.1 and 0.5, so the mark cannot be mistaken for light.
    // Pixel (0, 0) gives x = 63/64 and y = -63/64, a corner.
    const auto disc = [&](int r, int c) {
        const double x = (n - 1 - c - n / 2.0) / (n / 2.0), y = (n / 2.0 - (n - 1 - r)) / (n / 2.0);
        return x * x + y * y > 1 ? -1.0 : 0.3 + 0.2 * x;
    };
    test::writeEnvironment(root / "Environments/Dark", n, n, [&](int r, int c) { return disc(r, c) < 0 ? 0.0 : disc(r, c); });
    test::writeEnvironment(root / "Environments/Bright", n, n, [&](int r, int c) { return disc(r, c) < 0 ? 1.0 : disc(r, c); });
    SHLighting dark(root.string()), bright(root.string());
    dark.m_nLOrder = bright.m_nLOrder = 3;
    ASSERT_TRUE(dark.computeLightCoefficients("Dark"));
    ASSERT_TRUE(bright.computeLightCoefficients("Bright"));
    for (int l = 0; l <= 3; ++l)
        for (int m = -l; m <= l; ++m)
            EXPECT_NEAR(dark.lightCoefficient(0, l, m), bright.lightCoefficient(0, l, m), 1e-3) << l << " " << m;
}

TEST(SHLightingLight, theLightFileIsReadByPositionAndAShortOneFails)
{
    const fs::path root = test::freshDir("sh-light-file");
    fs::create_directories(root / "Cache");
    ASSERT_TRUE(writeZonalRotationTable((root / "Cache/dphongmat.out").string(), 100, 100));
    // Order 1 with its l and m columns out of order: taken in file order.
    std::ofstream(root / "one.lsh") << "1\n9 9  1.0 2.0 3.0\n1 1  0.1 0.2 0.3\n0 0  0.4 0.5 0.6\n1 -1  0.7 0.8 0.9\n";
    SHLighting sh(root.string());
    ASSERT_TRUE(sh.checkShOrder((root / "one.lsh").string()));
    EXPECT_EQ(sh.m_nLOrder, 1);
    EXPECT_EQ(sh.m_nPOrder, 1) << "clamped to the light's order";
    EXPECT_DOUBLE_EQ(sh.lightCoefficient(0, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(sh.lightCoefficient(2, 1, -1), 0.3);
    EXPECT_DOUBLE_EQ(sh.lightCoefficient(1, 1, 1), 0.8);

    std::ofstream(root / "zero.lsh") << "0\n0 0  0.25 0.5 0.75\n";
    SHLighting zero(root.string());
    ASSERT_TRUE(zero.checkShOrder((root / "zero.lsh").string()));
    EXPECT_EQ(zero.m_nPOrder, 0);
    EXPECT_DOUBLE_EQ(zero.lightCoefficient(2, 0, 0), 0.75);

    // Among these, order 2 needs 9 lines and has one, the nan stands in a file with the right
    // number of lines, and order 99999 would call for 10^10 coefficients.
    for (const char* bad : {"", "2\n0 0  1 1 1\n", "-3\n", "1\n0 0 1 1 nan\n1 -1 0 0 0\n1 0 0 0 0\n1 1 0 0 0\n", "99999\n"}) {
        std::ofstream(root / "bad.lsh", std::ios::binary) << bad;
        SHLighting broken(root.string());
        EXPECT_FALSE(broken.checkShOrder((root / "bad.lsh").string())) << bad;
    }
    EXPECT_FALSE(SHLighting(root.string()).checkShOrder((root / "none.lsh").string()));
}

TEST(SHLightingLight, aMissingFolderOrImageFailsAndWritesNoLightFile)
{
    const fs::path root = test::freshDir("sh-light-missing");
    SHLighting sh(root.string());
    EXPECT_FALSE(sh.computeLightCoefficients("Nowhere"));
    fs::create_directories(root / "Environments/Empty");
    // The folder now exists but holds no image, which is a different failure from the missing
    // folder above.
    EXPECT_FALSE(sh.computeLightCoefficients("Empty"));
    EXPECT_FALSE(fs::exists(root / "Environments/Empty/AngularMap.lsh"));
}


#ifdef ORVANE_HAVE_LIBSHARP
// Against libsharp's analysis of the same smooth environment (complex
// harmonics turned real: c(l, m) = sqrt 2 Re a_lm, c(l, -m) = -sqrt 2 Im a_lm).
TEST(SHLightingLight, theLightCoefficientsOfASmoothEnvironmentEqualLibsharpsAnalysis)
{
    // Made of harmonics up to band 2, so bands 3 to 20 should come out near zero on both sides.
    // The values stay between 0.1 and 0.8, which a 16-bit image holds without clipping.
    const auto smooth = [](double theta, double phi) {
        const double s = std::sin(theta), c = std::cos(theta);
        return 0.45 + 0.2 * c + 0.15 * s * std::cos(phi) - 0.1 * s * std::sin(phi) + 0.08 * s * s * std::sin(2 * phi) +
               0.05 * (3 * c * c - 1);
    };
    // A square angular map: pixel (i, j) of the map stands for theta = pi r,
    // phi = atan2(y, x) + pi, and the image is the map turned by 180 degrees.
    const int n = 256;
    // The map's centre, i = j = 128, is theta = 0 and the rim r = 1 is theta = pi. For example, i
    // = 128, j = 0 gives x = -1, y = 0 and so theta = pi. Beyond the rim there is no direction,
    // and the pixel is black.
    const auto mapValue = [&](int i, int j) {
        const double x = (j - n / 2.0) / (n / 2.0), y = (n / 2.0 - i) / (n / 2.0), r = std::sqrt(x * x + y * y);
        return r > 1 ? 0.0 : smooth(kPi * r, std::atan2(y, x) + kPi);
    };
    const fs::path root = test::freshDir("sh-libsharp");
    test::writeEnvironment(root / "Environments/Smooth", n, n, [&](int r, int c) { return mapValue(n - 1 - r, n - 1 - c); });
    SHLighting sh(root.string());
    sh.m_nLOrder = 20;
    ASSERT_TRUE(sh.computeLightCoefficients("Smooth"));

    // 42 rings at (i + 0.5) pi / 42 integrate polynomials in cos(theta) up to degree 41 exactly,
    // enough for the degree 2 * 20 = 40 of a product of two harmonics. 42 samples on a ring are
    // more than the 41 needed to tell the orders -20 to 20 apart.
    const int lmax = 20, rings = 2 * lmax + 2, nphi = 2 * lmax + 2;
    std::vector<double> map(std::size_t(rings) * std::size_t(nphi));
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < nphi; ++j) {
            // Quantised as the 16-bit image is.
            const double v = smooth((i + 0.5) * kPi / rings, 2 * kPi * j / nphi);
            map[std::size_t(i) * std::size_t(nphi) + std::size_t(j)] = std::lround(v * 65535) / 65535.0;
        }
    sharp_geom_info* geometry = nullptr;
    sharp_alm_info* layout = nullptr;
    sharp_make_ecp_geom_info(rings, nphi, 0.0, 1, nphi, &geometry);
    sharp_make_triangular_alm_info(lmax, lmax, 1, &layout);
    // Room for m >= 0 only, 21 * 22 / 2 = 231 values: for a real map the negative orders follow by
    // conjugation.
    std::vector<std::complex<double>> alm(std::size_t((lmax + 1) * (lmax + 2) / 2));
    // sharp_execute takes arrays of pointers, one entry for each transform, so it is handed the
    // addresses of these two variables.
    void* almPointer = alm.data();
    void* mapPointer = map.data();
    sharp_execute(SHARP_MAP2ALM, 0, &almPointer, &mapPointer, geometry, layout, SHARP_DP, nullptr, nullptr);
    sharp_destroy_geom_info(geometry);
    sharp_destroy_alm_info(layout);

    // Triangular layout: m major, index m (2 lmax + 3 - m) / 2 + l - m.
    const auto a = [&](int l, int m) { return alm[std::size_t(m * (2 * lmax + 3 - m) / 2 + l - m)]; };
    const double l00 = a(0, 0).real();
    // Stops here if the reference itself is empty, since l00 scales the tolerance below and is
    // divided by. About 1.6 is expected, 0.45 * sqrt(4 pi).
    ASSERT_GT(l00, 0.1);
    double worst = 0;
    for (int l = 0; l <= lmax; ++l)
        for (int m = -l; m <= l; ++m) {
            const double expected = m == 0 ? a(l, 0).real() : m > 0 ? std::sqrt(2.0) * a(l, m).real() : -std::sqrt(2.0) * a(l, -m).imag();
            EXPECT_NEAR(sh.lightCoefficient(0, l, m), expected, 1e-2 * l00) << l << " " << m;
            worst = std::max(worst, std::fabs(sh.lightCoefficient(0, l, m) - expected) / l00);
        }
    std::printf("largest difference from libsharp: %.2e of L00\n", worst);
}
#endif

} // namespace
} // namespace orvane
