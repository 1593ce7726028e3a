/*
 * Compares the colour maps made from printer profiles with values worked out separately, and
 * checks the status given when no map can be made. A map holds one pixel for each node of a grid
 * over the ink or colour channels, with either encoded XYZ or 32 spectral samples. Expected XYZ
 * comes from two routes, the engine's own device-to-Lab transform and bare lcms2, both ending in
 * encodeLab. The later tests cover spot tint maps and white spectra, which share the sample scale
 * and the wavelength bands. Each test starts with an empty work folder, and some check that it is
 * empty again afterwards.
 */
#include "tiles/PrinterMaps.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "RendererFixtures.h"
#include "colour/Colorimetry.h"
#include "colour/ProfileManager.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

// Only for maps with 16-bit samples: s counts samples, so it is doubled into a byte offset.
std::uint16_t word(const Bitmap& b, int x, int y, int s)
{
    std::uint16_t v;
    std::memcpy(&v, b.pixel(x, y) + 2 * s, 2);
    return v;
}

// 16-bit version-2 Lab (L 100 = 0xFF00) as lcms2 decodes it, to D50 XYZ
// and the map's encoding (65535 = 200).
void encodeLab(const std::uint16_t l[3], std::uint16_t out[3])
{
    cmsCIELab lab;
    cmsLabEncoded2FloatV2(&lab, l);
    cmsCIEXYZ xyz;
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
    const double v[3] = {xyz.X, xyz.Y, xyz.Z};
    // lcms2 gives the white a Y of 1 while the map counts it as 100, hence the factor. Y 100 is
    // then half of the 200 that 65535 stands for.
    for (int i = 0; i < 3; ++i) out[i] = encodeMapXYZ(float(v[i] * 100.0));
}

// One node through the engine's own device-to-Lab transform.
void engineXYZ(const std::string& profile, const std::uint16_t cmyk[4], std::uint16_t out[3])
{
    // No handle is passed between these calls: the engine itself holds the transform, so create,
    // apply and free must follow each other in this order. The result leaves through out because a
    // fatal gtest assertion needs a function that returns void.
    std::uint32_t space = 0;
    ASSERT_EQ(cmCreateDeviceToLab(profile.c_str(), &space, 0, 1), 0);
    std::uint16_t l[4];
    cmApplyDeviceToLab(cmyk, l, 1);
    cmFreeDeviceToLab();
    encodeLab(l, out);
}

// The same node on bare lcms2 with its built-in Lab profile.
void lcmsXYZ(const std::string& profile, const std::uint16_t cmyk[4], std::uint16_t out[3])
{
    cmsHPROFILE in = cmsOpenProfileFromFile(profile.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    // The intent has to match the 1 that the map test passes, which is lcms2's number for relative
    // colorimetry; with another intent the paper node would differ.
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_CMYK_16, lab, TYPE_LabV2_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    std::uint16_t l[3];
    cmsDoTransform(t, cmyk, l, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(in);
    encodeLab(l, out);
}

class PrinterMapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources = test::useBuiltResources();
        work = test::freshDir("maps-work").string();
    }
    std::string resources;
    std::string work;
};

TEST_F(PrinterMapsTest, cmykProfileGivesTheNodesOfItsTransform)
{
    // The start values differ from the expected ones, so the checks below prove that the call
    // wrote all three.
    int channels = -1, grid = -1;
    std::uint16_t status = 1;
    auto map = GetDataFromPrinterProfile(test::kDebianCMYK, 1, nullptr, false, channels, grid, status, work);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(status, 0);
    // Four inks at 16 steps each make 16^4 = 65536 nodes, laid out as 256 x 256.
    EXPECT_EQ(map->width, 256);
    EXPECT_EQ(map->height, 256);
    EXPECT_EQ(map->colorModel, 3);
    EXPECT_EQ(channels, 0);
    EXPECT_EQ(grid, 0);
    struct Node {
        const char* why;
        int x, y;
        std::uint16_t cmyk[4];
    };
    // Column = Y step * 16 + K step, row = C step * 16 + M step, and one step is 65535 / 15 =
    // 4369. M 60 % is step 9 (39321) and Y 20 % step 3 (13107), which puts that node at column 48,
    // row 9.
    const Node nodes[] = {
        {"paper", 0, 0, {0, 0, 0, 0}},
        {"K 100 %", 15, 0, {0, 0, 0, 65535}},
        {"C 100 %", 0, 240, {65535, 0, 0, 0}},
        {"M 60 % Y 20 %", 3 * 16 + 0, 0 * 16 + 9, {0, 39321, 13107, 0}},
        {"C 40 % K 80 %", 0 * 16 + 12, 6 * 16 + 0, {26214, 0, 0, 52428}},
    };
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.why);
        std::uint16_t engine[3], bare[3];
        engineXYZ(test::kDebianCMYK, n.cmyk, engine);
        lcmsXYZ(test::kDebianCMYK, n.cmyk, bare);
        for (int s = 0; s < 3; ++s) {
            // One unit of XYZ is about 328 encoded steps, so this tolerance only leaves room for
            // rounding, while the 33 of the next check is about 0.1.
            EXPECT_NEAR(word(*map, n.x, n.y, s), engine[s], 1.0) << s;
            // The engine's generic Lab profile is a table: within 0.1 of XYZ of bare lcms2.
            EXPECT_NEAR(word(*map, n.x, n.y, s), bare[s], 33.0) << s;
        }
        EXPECT_EQ(word(*map, n.x, n.y, 3), 65535);
    }
    // Relative colorimetry makes the paper the white of Lab: Y 100.
    EXPECT_NEAR(word(*map, 0, 0, 1), encodeMapXYZ(100.0f), 2);
    // The dump of the characterisation target stays in the work folder and goes.
    EXPECT_TRUE(std::filesystem::is_empty(work));
}

TEST_F(PrinterMapsTest, nColourProfileTakesTheGridOfItsTable)
{
    const std::string path = test::makeNColourProfile("mch6", 6, 3, 9);
    int channels = 0, grid = 0;
    std::uint16_t status = 1;
    auto map = GetDataFromPrinterProfile(path, 0, nullptr, false, channels, grid, status, work);
    ASSERT_NE(map, nullptr);
    // Six inks at 9 grid points are 9^6 = 531441 nodes, a square of 9^3 = 729 on each side.
    EXPECT_EQ(map->width, 729);
    EXPECT_EQ(map->height, 729);
    EXPECT_EQ(grid, 9);
    EXPECT_EQ(channels, 6);
    // Node 0 is paper, the last node every ink: darker.
    EXPECT_GT(word(*map, 0, 0, 1), word(*map, 728, 728, 1));

    cmsHPROFILE handle = nullptr;
    ASSERT_EQ(cmOpenProfileByPath(path.c_str(), &handle), 0);
    int points = 0;
    // points is written by the call, and the return value 0 means success. The second number picks
    // the table whose grid is asked for.
    EXPECT_EQ(getProfileGridPoints(handle, 0, points), 0);
    EXPECT_EQ(points, 9);
    EXPECT_EQ(getProfileGridPoints(handle, 2, points), 0); // B2A2 falls back to B2A1, then B2A0
    EXPECT_EQ(points, 9);
    cmCloseProfile(handle);
}

TEST_F(PrinterMapsTest, oversizedGridIsRefusedAsOutOfMemory)
{
    // Eight inks at 12 points would be 12^8, about 430 million nodes. With four 16-bit samples
    // each that is some 3.4 GB, so the size has to be checked before the map is allocated.
    const std::string path = test::makeNColourProfile("mch8", 8, 2, 12);
    int channels = 0, grid = 0;
    std::uint16_t status = 0;
    EXPECT_EQ(GetDataFromPrinterProfile(path, 0, nullptr, false, channels, grid, status, work), nullptr);
    EXPECT_EQ(status, kMapOutOfMemory);
}

// A colour space signature lcms2's enumeration lacks: no map, no crash.
TEST_F(PrinterMapsTest, aColourSpaceNoEnumerationNamesGivesNoMap)
{
    const std::string path = test::makeRGBProfile("oddspace", test::Curve::gamma22);
    {
        // Opening for reading and writing keeps the rest of the profile, where writing alone would
        // empty the file. The block closes the stream, so the changed bytes are on disk before the
        // profile is read.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Byte 16 of an ICC header is where the signature of the device colour space starts.
        file.seekp(16);
        const char odd[4] = {char(0x8D), 0, 0, 0};
        file.write(odd, 4);
        ASSERT_TRUE(file.good());
    }
    int channels = 0, grid = 0;
    std::uint16_t status = 0;
    EXPECT_EQ(GetDataFromPrinterProfile(path, 0, nullptr, false, channels, grid, status, work), nullptr);
    EXPECT_EQ(channels, 0);
}

// A smallest characterisation target: one RGB patch with a single band at 400 nm. It serves both
// as a profile tag and as the content of a file lying beside a profile.
const char* kSpectralTarget = "CGATS.17\n"
                              "NUMBER_OF_FIELDS 5\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B SPECTRAL_400\n"
                              "END_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1 0 0 0 50\nEND_DATA\n";

TEST_F(PrinterMapsTest, rgbProfileWithSpectralTargetGivesNoSpectralMap)
{
    const std::string path = test::makeRGBProfile("rgbtarget", test::Curve::gamma22);
    test::setRawTag(path, "targ", test::textTag(kSpectralTarget));
    int channels = 0, grid = 0;
    std::uint16_t status = 1;
    test::DebugCapture capture;
    EXPECT_EQ(GetDataFromPrinterProfile(path, 1, nullptr, true, channels, grid, status, work), nullptr);
    // A null map with status 0: wanting spectra and getting none is not reported as an error, so
    // callers have to test the pointer as well as the status.
    EXPECT_EQ(status, 0);
    // The log line proves that the target was found and tried, rather than passed over.
    EXPECT_EQ(capture.count("GetDataFromPrinterProfile: LoadSaveTarget method\n"), 1);
    // Without wanting spectra the same profile gives its colorimetric map.
    auto map = GetDataFromPrinterProfile(path, 1, nullptr, false, channels, grid, status, work);
    ASSERT_NE(map, nullptr);
    // Three channels at 32 steps are 32768 nodes, laid out as 32 * 32 columns by 32 rows.
    EXPECT_EQ(map->width, 1024);
    EXPECT_EQ(map->height, 32);
}

TEST_F(PrinterMapsTest, staleTargetBesideTheProfileIsNeverRead)
{
    // An earlier target of that name lies beside a profile without one.
    const std::filesystem::path folder = test::freshDir("beside");
    // The profile is copied so that the planted target can share its folder and base name.
    std::filesystem::copy_file(test::kDebianCMYK, folder / "press.icc");
    test::writeFile(folder / "press.CIE", std::string(kSpectralTarget));
    int channels = 0, grid = 0;
    std::uint16_t status = 1;
    test::DebugCapture capture;
    auto map = GetDataFromPrinterProfile((folder / "press.icc").string(), 1, nullptr, true, channels, grid, status, work);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->colorModel, 3);
    // Matched letter for letter, both blanks included.
    EXPECT_EQ(capture.count("no spectrum  method"), 1);
    // The stray target must be neither overwritten nor deleted, and no press.dev may appear beside
    // it.
    EXPECT_EQ(test::readFile(folder / "press.CIE"), kSpectralTarget);
    EXPECT_FALSE(std::filesystem::exists(folder / "press.dev"));
}

TEST_F(PrinterMapsTest, standardProfileTargetGivesASpectralMap)
{
    ASSERT_FALSE(resources.empty());
    const std::string ovs = resources + "/OVS.icc";
    ASSERT_TRUE(std::filesystem::exists(ovs)) << "the build makes " << ovs;
    int channels = 0, grid = 0;
    std::uint16_t status = 1;
    auto map = GetDataFromPrinterProfile(ovs, 1, nullptr, true, channels, grid, status, work);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->colorModel, 8);
    EXPECT_EQ(map->width, 256);
    EXPECT_EQ(map->samplesPerPixel, 32);
    // Paper reflects most, the solid overprint least (values are percent / 200).
    const auto* paper = reinterpret_cast<const float*>(map->pixel(0, 0));
    const auto* solid = reinterpret_cast<const float*>(map->pixel(255, 255));
    EXPECT_GT(paper[20], 0.35f);
    EXPECT_LT(solid[20], 0.05f);
    EXPECT_TRUE(std::filesystem::is_empty(work));
}

TEST_F(PrinterMapsTest, secondProfileAndLabSpaces)
{
    int channels = 0, grid = 0;
    std::uint16_t status = 1;
    // Through a second press profile and its absolute colorimetry: paper is no longer the white.
    auto proof = GetDataFromPrinterProfile(test::kDebianCMYK, 1, test::kDebianCMYK.c_str(), false, channels, grid, status, work);
    ASSERT_NE(proof, nullptr);
    EXPECT_EQ(proof->width, 256);
    auto plain = GetDataFromPrinterProfile(test::kDebianCMYK, 1, nullptr, false, channels, grid, status, work);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(word(*proof, 0, 0, 1), word(*plain, 0, 0, 1));

    // A Lab-space profile: its grid values moved by 128 stand as they are,
    // so a = b = -128 at L 100 is the D50 white.
    const std::string lab = (test::freshDir("lab") / "lab.icc").string();
    // A null white point makes lcms2 use D50, whose X of 96.42 is checked below.
    cmsHPROFILE p = cmsCreateLab2Profile(nullptr);
    cmsSaveProfileToFile(p, lab.c_str());
    cmsCloseProfile(p);
    auto map = GetDataFromPrinterProfile(lab, 1, nullptr, false, channels, grid, status, work);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->width, 1024);
    EXPECT_EQ(map->height, 32);
    // The first channel picks the row and the other two the column, so row 31, column 0 is the
    // highest L with a and b at their lowest step.
    EXPECT_NEAR(word(*map, 0, 31, 1), encodeMapXYZ(100.0f), 2);
    EXPECT_NEAR(word(*map, 0, 31, 0), encodeMapXYZ(96.42f), 2);
}

TEST_F(PrinterMapsTest, spectralMapFromColorimetricOneNeeds16BitSamples)
{
    // This function reports through a signed 16-bit status, unlike the unsigned one of
    // GetDataFromPrinterProfile.
    Bitmap eight(2, 1, 4, 8);
    std::int16_t status = 0;
    EXPECT_EQ(newSpectralBitmapFromXYZ(eight, 1, resources, status), nullptr);
    EXPECT_EQ(status, -2);
}

TEST_F(PrinterMapsTest, spectralMapPastTheMemoryLimitIsRefusedNotFatal)
{
    // A colorimetric map that fits where its spectral map, sixteen times its
    // size, does not: a crafted grid must not end the program.
    Bitmap xyz(64, 64, 4, 16);
    std::memset(xyz.data, 0x40, xyz.byteCount);
    const std::uint64_t limit = bitmapByteLimit();
    setBitmapByteLimit(std::uint64_t(1) << 17);
    std::int16_t status = 0;
    const std::unique_ptr<Bitmap> spectral = newSpectralBitmapFromXYZ(xyz, 1, resources, status);
    // The limit holds for the whole program, so it is put back before the checks; a failed check
    // then cannot leave it low for the tests that follow.
    setBitmapByteLimit(limit);
    EXPECT_EQ(spectral, nullptr);
    EXPECT_EQ(status, std::int16_t(kMapOutOfMemory));
}

TEST_F(PrinterMapsTest, spotTintMapAndMissingSpot)
{
    const std::string file =
        test::writeSpotDefinitions(test::freshDir("spots").string(), {{"Orange", 90, 50, 20}, {"PANTONE 185 C", 90, 40, 10}});
    float paper[31], second[31];
    for (int k = 0; k < 31; ++k) {
        // 0.45 is 90 % on the percent / 200 scale, given for each of the 31 bands.
        paper[k] = 0.45f;
        second[k] = 0.0f;
    }
    std::int16_t status = 1;
    auto map = findSpotColor("Orange", file, paper, second, status);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(status, 0);
    // The 32 columns are the tints, from bare paper at column 0 to the full ink at column 31.
    EXPECT_EQ(map->width, 32);
    EXPECT_EQ(map->height, 35);
    EXPECT_EQ(map->colorModel, 8);
    const auto* untinted = reinterpret_cast<const float*>(map->pixel(0, 0));
    const auto* solid = reinterpret_cast<const float*>(map->pixel(31, 0));
    EXPECT_NEAR(untinted[10], 0.45f, 0.02f);
    EXPECT_LT(solid[10], untinted[10]);

    EXPECT_NE(findSpotColor("PANTONE 185 C", file, paper, second, status), nullptr); // names hold blanks
    EXPECT_EQ(findSpotColor("Green", file, paper, second, status), nullptr);
    EXPECT_EQ(status, -32764);
}

// Builds the raw bytes of a white spectrum tag: the signature, four zero bytes, then big-endian
// words for first wavelength, last wavelength, step and number of values, followed by the values.
std::vector<std::uint8_t> wtspTag(std::int32_t start, double value)
{
    std::vector<std::uint8_t> tag = {'w', 't', 's', 'p', 0, 0, 0, 0};
    auto put = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) tag.push_back(std::uint8_t(v >> shift));
    };
    put(std::uint32_t(start));
    put(700);
    put(10);
    put(31);
    // Values are 16.16 fixed point, so 90 is stored as 90 * 65536 = 5898240. The last one is
    // halved so that the test can see which value the padding repeats.
    for (int k = 0; k < 31; ++k) put(std::uint32_t(value * 65536 * (k < 30 ? 1.0 : 0.5)));
    return tag;
}

TEST_F(PrinterMapsTest, whiteSpectrumFromItsTagOrTheWhitePoint)
{
    SpectrumRecord white, second;
    const std::string spectral = test::makeRGBProfile("wtsp", test::Curve::gamma22);
    test::setRawTag(spectral, "wtsp", wtspTag(400, 90));
    {
        test::DebugCapture capture;
        ASSERT_TRUE(readWhiteSpectrum(spectral, white, second));
        EXPECT_EQ(capture.count("with spectrum WTPT=700 10 31\n"), 1);
        EXPECT_NEAR(white.values[0], 90.0, 1e-3);
        // The record has 32 places but the tag only 31 values, so place 31 has to be filled from
        // place 30.
        EXPECT_NEAR(white.values[31], 45.0, 1e-3); // padded with the last value given
        // The second record gets the wavelength range with all its values at zero.
        EXPECT_EQ(second.start, 400);
        EXPECT_EQ(second.values[5], 0.0);
    }
    const std::string empty = test::makeRGBProfile("wtsp0", test::Curve::gamma22);
    // A first wavelength of 0 marks the spectrum as empty, and the white then comes from the
    // profile's white point.
    test::setRawTag(empty, "wtsp", wtspTag(0, 90));
    {
        test::DebugCapture capture;
        ASSERT_TRUE(readWhiteSpectrum(empty, white, second));
        EXPECT_EQ(capture.count("empty spectrum WTPT="), 1);
        float xyz[3], lab[3];
        spectrumToXYZ_D50(&white, xyz, lab);
        EXPECT_GT(xyz[1], 80.0f); // near the media white
        EXPECT_EQ(white.values[31], white.values[30]);
    }
    EXPECT_FALSE(readWhiteSpectrum(test::kDebianCMYK, white, second)); // no tag at all
    EXPECT_FALSE(readWhiteSpectrum((test::tempRoot() / "none.icc").string(), white, second));
}

} // namespace
} // namespace orvane
