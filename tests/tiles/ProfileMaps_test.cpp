/*
 * Follows a profile's maps through a renderer: building them, sharing them between renderers
 * through pools keyed by profileMapKey, keeping them on disk beside an MD5 of the profile, and
 * colouring tiles with them. Spot inks add a map of their own, made from the definitions file and
 * the paper spectrum of the loaded profile. Loading is slow, so the tests of a suite share one
 * renderer, first. Its channel bits, spot map and input cache therefore carry over from test to
 * test, and a test that depends on them sets them itself. Profile maps must be loaded before spots
 * are set up, and spots before a spot tile is drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "RendererFixtures.h"
#include "foundation/Digest.h"
#include "support/TempRoot.h"
#include "tiles/SharedPools.h"
#include "tiles/SpotColor.h"
#include "tiles/TIFFOutput.h"
#include "tiles/TileRenderer_CPU.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Sample `s` of node (x, y) of a 32-sample map kept as spectral planes.
float planeSample(const Bitmap& planes, int x, int y, int s)
{
    // The 32 samples of a node are split over eight planes of four, set side by side in one wide
    // bitmap. In a map 2048 wide each plane has 256 columns, so sample 20 of node (0, 0) is
    // component 0 of the pixel at column 5 * 256 = 1280.
    const int w = planes.width / 8;
    return reinterpret_cast<const float*>(planes.pixel((s / 4) * w + x, y))[s % 4];
}

std::string paperKey(const TileRenderer& r)
{
    // The key is the bit patterns of two paper samples in hex, so paper that differs in either
    // sample gives cached spot maps another file name. Two samples of 0.5 give "3f0000003f000000".
    // It has to match the name the renderer writes letter for letter.
    std::uint32_t a, b;
    std::memcpy(&a, &r.paperSpectrum[14], 4);
    std::memcpy(&b, &r.paperSpectrum[22], 4);
    char key[32];
    std::snprintf(key, sizeof key, "%x%x", a, b);
    return key;
}

std::string digestOf(const std::string& path)
{
    const std::string bytes = test::readFile(path);
    return md5Hex(bytes);
}

// The standard profile's maps, loaded once for the suite (about ten
// seconds: its characterisation target becomes a model first).
class ProfileMapsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        resources = test::useBuiltResources();
        ovs = resources + "/OVS.icc";
        // Leaves first null and loaded false. SetUp then fails each test, and gtest does not enter
        // a test body after a fatal failure in SetUp, so first is not used.
        if (!fs::exists(ovs)) return;
        first = new TileRenderer_CPU;
        first->setDisplay(0);
        first->setSupportFolder(resources);
        first->workFolder = test::freshDir("maps").string();
        // The load happens only here, so its log is kept for the test that looks into it.
        test::DebugCapture capture;
        loaded = first->loadProfileMaps(ovs, 1, "OVS_rel", false, {});
        firstLog = capture.text();
    }
    static void TearDownTestSuite()
    {
        delete first;
        // Cleared because a derived fixture is a suite of its own and goes through this set-up and
        // tear-down again with the same static members.
        first = nullptr;
    }
    void SetUp() override
    {
        test::useBuiltResources();
        ASSERT_TRUE(fs::exists(ovs)) << "the build makes " << ovs;
        ASSERT_TRUE(loaded);
    }

    static inline std::string resources, ovs, firstLog;
    static inline TileRenderer_CPU* first = nullptr;
    static inline bool loaded = false;
};

TEST_F(ProfileMapsTest, standardProfileGivesSpectralCMYKMaps)
{
    // The kinds seen in these tests: 2 for RGB, 4 and 5 for CMYK without and with a spectral map,
    // 7 and 8 likewise for more inks.
    EXPECT_EQ(first->mapKind, 5);
    // One bit for each channel of the profile: four inks here, and 0x7 for the three channels of
    // RGB.
    EXPECT_EQ(first->availableChannels, 0xFu);
    EXPECT_NE(firstLog.find("has CMYK2Spectral_Bitmap\n"), std::string::npos);
    const Bitmap* xyz = XYZ_BitmapPool().find(first->profileMapKey());
    const Bitmap* spectral = CMYK2Spectral_BitmapPool().find(first->profileMapKey());
    ASSERT_NE(xyz, nullptr);
    ASSERT_NE(spectral, nullptr);
    EXPECT_EQ(xyz->width, 256);
    EXPECT_EQ(spectral->width, 2048); // eight planes of the 256-wide map
    EXPECT_EQ(spectral->samplesPerPixel, 4);
    // Paper and solid come from the first and last node.
    EXPECT_EQ(first->paperSpectrum[20], planeSample(*spectral, 0, 0, 20));
    EXPECT_EQ(first->solidSpectrum[20], planeSample(*spectral, 255, 255, 20));
    EXPECT_GT(first->paperSpectrum[20], 0.35f);
    ASSERT_NE(first->spectralConversion, nullptr);
    EXPECT_EQ(first->spectralConversion->weightImage->width, 32);
    // The map file carries the profile's digest beside it.
    const std::string file = first->profileMapFile();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(test::readFile(file + ".md5"), digestOf(ovs));
}

TEST_F(ProfileMapsTest, secondLoadOfOneProfileBuildsAndWritesNothing)
{
    const auto written = fs::last_write_time(first->profileMapFile());
    TileRenderer_CPU second;
    ASSERT_TRUE(second.setDisplay(0));
    // The work folder is shared too, so a map written a second time would show in the file time
    // checked below.
    second.workFolder = first->workFolder;
    test::DebugCapture capture;
    ASSERT_TRUE(second.loadProfileMaps(ovs, 1, "OVS_rel", false, {}));
    EXPECT_EQ(capture.count("GetDataFromPrinterProfile"), 0);
    EXPECT_EQ(capture.count("newSpectralBitmapFromXYZ"), 0);
    EXPECT_EQ(fs::last_write_time(first->profileMapFile()), written);
    EXPECT_EQ(second.mapKind, 5);
    // The pools count holders, and exactly two are expected: first and second. Other renderers
    // must have given back their hold by then, which happens when they are destroyed at the end of
    // their test.
    EXPECT_EQ(XYZ_BitmapPool().count(first->profileMapKey()), 2);
    EXPECT_EQ(CMYK2Spectral_BitmapPool().count(first->profileMapKey()), 2);
}

TEST_F(ProfileMapsTest, colorimetricOnlyAndRGBMaps)
{
    TileRenderer_CPU cmyk, rgb;
    ASSERT_TRUE(cmyk.setDisplay(0));
    ASSERT_TRUE(rgb.setDisplay(0));
    // The flag true asks for the colorimetric map alone, so the spectral pool must have nothing
    // under this key.
    ASSERT_TRUE(cmyk.loadProfileMaps(test::kDebianCMYK, 1, "press", true, {}));
    EXPECT_EQ(cmyk.mapKind, 4);
    EXPECT_EQ(CMYK2Spectral_BitmapPool().find(cmyk.profileMapKey()), nullptr);
    // Same identifier, other profile: the digest keeps the maps apart.
    ASSERT_TRUE(rgb.loadProfileMaps(test::kDebianSRGB, 1, "press", true, {}));
    EXPECT_EQ(rgb.mapKind, 2);
    EXPECT_EQ(rgb.availableChannels, 0x7u);
    EXPECT_NE(rgb.profileMapKey(), cmyk.profileMapKey());
    float r = 0, g = 0, b = 0;
    test::DebugCapture capture;
    ASSERT_TRUE(rgb.getProfileWhite(r, g, b));
    EXPECT_EQ(capture.count("at 1023,31, width=1024, height=32\n"), 1); // the last node is the paper
    EXPECT_GT(r, 0.97f);
    EXPECT_GT(g, 0.97f);
    EXPECT_GT(b, 0.97f);
    ASSERT_TRUE(cmyk.getProfileWhite(r, g, b));
    // For inks the paper is the node without any, the first one, where RGB has its white at the
    // last.
    EXPECT_EQ(capture.count("at 0,0, width=256, height=256\n"), 1);
}

TEST_F(ProfileMapsTest, diskCacheIsUsedOnlyForTheProfileItWasMadeFrom)
{
    // Both profiles have five inks on a three-point grid; the fourth number after the name makes
    // their content, and so their digests, differ.
    const std::string a = test::makeNColourProfile("inksA", 5, 2, 3, 1.0f, true);
    const std::string b = test::makeNColourProfile("inksA-other", 5, 2, 3, 2.0f, true);
    const std::string work = test::freshDir("mapcache").string();
    // A cached map of the right size whose paper reads 0.25 everywhere.
    Bitmap fake(27, 9, 32, 32);
    for (std::uint64_t i = 0; i < fake.byteCount / 4; ++i) reinterpret_cast<float*>(fake.data)[i] = 0.25f;
    fake.colorModel = kColorSpectral;
    TIFFOutput out;
    out.path = work + "/inks.tif";
    ASSERT_TRUE(out.write(fake, 32946, 72.0f));
    // The digest file ties the cached map to profile a; the identifier "inks" only gives the file
    // its name.
    test::writeFile(work + "/inks.tif.md5", digestOf(a));

    TileRenderer_CPU r;
    ASSERT_TRUE(r.setDisplay(0));
    r.workFolder = work;
    r.setSupportFolder(test::freshDir("no-model").string()); // a spectral model could not be made here
    ASSERT_TRUE(r.loadProfileMaps(a, 0, "inks", false, {}));
    // No model can be built from the empty support folder, so a spectral map here can only have
    // come from the planted file. The 0.25 checked next confirms it.
    EXPECT_EQ(r.mapKind, 8);
    EXPECT_EQ(r.paperSpectrum[10], 0.25f);

    TileRenderer_CPU other;
    ASSERT_TRUE(other.setDisplay(0));
    other.workFolder = work;
    other.setSupportFolder(test::freshDir("no-model-2").string());
    test::DebugCapture capture;
    // The same identifier and work folder, but the digest on disk belongs to a. The cached map is
    // passed over, building a new one is tried once, as the log shows, and that fails without a
    // model.
    EXPECT_FALSE(other.loadProfileMaps(b, 0, "inks", false, {}));
    EXPECT_EQ(capture.count("newSpectralBitmapFromXYZ\n"), 1);
    EXPECT_NE(other.paperSpectrum[10], 0.25f);
}

TEST_F(ProfileMapsTest, releasingOneRendererKeepsTheOthersMaps)
{
    // A renderer that took only the colorimetric map of a profile, then one
    // that added the spectral map (from the disk cache): deleting the first
    // must leave the second its spectral map.
    const std::string a = test::makeNColourProfile("inksB", 5, 2, 3, 1.0f, true);
    const std::string work = test::freshDir("mapcache-2").string();
    Bitmap fake(27, 9, 32, 32);
    for (std::uint64_t i = 0; i < fake.byteCount / 4; ++i) reinterpret_cast<float*>(fake.data)[i] = 0.3f;
    fake.colorModel = kColorSpectral;
    TIFFOutput out;
    out.path = work + "/shared.tif";
    ASSERT_TRUE(out.write(fake, 32946, 72.0f));
    test::writeFile(work + "/shared.tif.md5", digestOf(a));

    // Held by pointer so that it can be destroyed in the middle of the test.
    auto colorimetric = std::make_unique<TileRenderer_CPU>();
    ASSERT_TRUE(colorimetric->setDisplay(0));
    colorimetric->workFolder = work;
    ASSERT_TRUE(colorimetric->loadProfileMaps(a, 0, "shared", true, {}));
    EXPECT_EQ(colorimetric->mapKind, 7);
    TileRenderer_CPU spectral;
    ASSERT_TRUE(spectral.setDisplay(0));
    spectral.workFolder = work;
    ASSERT_TRUE(spectral.loadProfileMaps(a, 0, "shared", false, {}));
    EXPECT_EQ(spectral.mapKind, 8);
    colorimetric.reset();
    // The destroyed renderer held only the XYZ map. Giving up a hold on the spectral map that it
    // never took would bring this count to 0 and free the map while it is in use.
    EXPECT_EQ(CMYK2Spectral_BitmapPool().count(spectral.profileMapKey()), 1);
    EXPECT_NE(CMYK2Spectral_BitmapPool().find(spectral.profileMapKey()), nullptr);
    EXPECT_EQ(XYZ_BitmapPool().count(spectral.profileMapKey()), 1);
}

// Adds a fresh folder of spot definitions for each test. Cached tint maps are written into that
// folder, so no test finds those of another.
class SpotMapsTest : public ProfileMapsTest {
protected:
    void SetUp() override
    {
        ProfileMapsTest::SetUp();
        folder = test::freshDir("spotdefs").string();
        // C is the only process ink defined here, so a look-up of M comes back empty. The last
        // name tries to leave the folder when it is made into a file name.
        file = test::writeSpotDefinitions(folder, {{"PANTONE 123 C", 88, 60, 30}, {"Blue", 88, 40, 10}, {"C", 80, 50, 20},
                                                   {"../escape PANTONE", 88, 60, 30}});
    }
    std::string folder, file;
};

TEST_F(SpotMapsTest, missingSpotLeavesAZeroBlockAndStopsTheBits)
{
    // Set back because spots set up by earlier tests have added their bits to the shared renderer.
    first->availableChannels = 0xF;
    test::DebugCapture capture;
    EXPECT_FALSE(first->setupSpotColors(file, {"PANTONE 123 C", "Nope", "Blue"}, false));
    // The first spot adds bit 4 to the four ink bits: 0xF becomes 0x1F. Blue would be bit 6, but
    // the bits end at the first spot not found, although the call still builds Blue's block.
    EXPECT_EQ(first->availableChannels, 0x1Fu); // the spot before the missing one only
    EXPECT_EQ(capture.count("Spot initialization for Nope failed."), 1);
    EXPECT_EQ(capture.count("Spot initialization for M failed."), 0); // process inks fail quietly
    const Bitmap& map = *first->spotSpectralMap;
    // Eight planes of 64 columns. Each ink has a block of 35 rows: three process blocks first,
    // then one for each requested spot, found or not, so the spots start at row 35 * 3.
    EXPECT_EQ(map.width, 512);
    EXPECT_EQ(map.height, 35 * 6);
    float nope = 0, blue = 0, pantone = 0, cyan = 0;
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 64; ++x)
            for (int s = 0; s < 32; ++s) {
                // Absolute values are added up, so a sum of zero means that each sample of the
                // block is zero.
                cyan += std::fabs(planeSample(map, x, y, s));
                pantone += std::fabs(planeSample(map, x, 35 * 3 + y, s));
                nope += std::fabs(planeSample(map, x, 35 * 4 + y, s));
                blue += std::fabs(planeSample(map, x, 35 * 5 + y, s));
            }
    EXPECT_GT(cyan, 0.0f);
    EXPECT_GT(pantone, 0.0f);
    EXPECT_EQ(nope, 0.0f);
    EXPECT_GT(blue, 0.0f); // built into its block all the same
    // The untinted column takes no exponent and no gain.
    for (int s = 0; s < 32; ++s) {
        // Columns 32 to 63 hold the factors for the 32 tints, exponent and gain in the first two
        // rows, so column 32 is the untinted one.
        EXPECT_FLOAT_EQ(planeSample(map, 32, 35 * 3, s), 1.0f) << s;
        EXPECT_FLOAT_EQ(planeSample(map, 32, 35 * 3 + 1, s), 1.0f) << s;
    }
}

TEST_F(SpotMapsTest, pantoneSpotsAreCachedAndRebuiltAfterAChange)
{
    ASSERT_TRUE(first->setupSpotColors(file, {"PANTONE 123 C", "Blue"}, false));
    const fs::path cached = fs::path(folder) / ("PANTONE 123 C_" + paperKey(*first) + "_spectral.tif");
    ASSERT_TRUE(fs::exists(cached));
    // Only the PANTONE name leaves a file; Blue is made afresh at each set-up.
    EXPECT_FALSE(fs::exists(fs::path(folder) / ("Blue_" + paperKey(*first) + "_spectral.tif")));
    test::writeFile(cached.string() + ".mark", "");
    // Moved back by an hour so that a rewrite changes the time even where file times are coarse.
    // The time is then read back, so old is what the file system really stored.
    fs::last_write_time(cached, fs::last_write_time(cached) - std::chrono::hours(1));
    const auto old = fs::last_write_time(cached);
    {
        test::DebugCapture capture;
        ASSERT_TRUE(first->setupSpotColors(file, {"PANTONE 123 C"}, false));
        EXPECT_EQ(capture.count("===Recreating"), 0);
        EXPECT_EQ(fs::last_write_time(cached), old);
    }
    // With the flag set, a cached file is rebuilt even though its name still fits. The set-up
    // clears the flag, as the last check shows, so the next call uses the cache again.
    first->setSpotDefinitionsChanged(true);
    test::DebugCapture capture;
    ASSERT_TRUE(first->setupSpotColors(file, {"PANTONE 123 C"}, false));
    EXPECT_GE(capture.count("===Recreating Spectral tiff because the spots definition has been updated\n"), 1);
    EXPECT_NE(fs::last_write_time(cached), old);
    EXPECT_FALSE(first->spotDefinitionsChanged);
}

TEST_F(SpotMapsTest, spotNameBecomesOneFileNameComponent)
{
    ASSERT_TRUE(first->setupSpotColors(file, {"../escape PANTONE"}, false));
    // Each of the three characters "../" becomes an underscore, which keeps the name in one piece
    // inside the folder.
    EXPECT_TRUE(fs::exists(fs::path(folder) / ("___escape PANTONE_" + paperKey(*first) + "_spectral.tif")));
    // The parent is where the unchanged name would have led.
    for (const auto& entry : fs::directory_iterator(fs::path(folder).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("escape"), std::string::npos) << entry.path();
}

TEST_F(SpotMapsTest, flatTintsGiveFiniteFactors)
{
    // A cached tint map whose paper and black rows cancel in the logarithm.
    Bitmap tints(32, 35, 32, 32);
    tints.colorModel = kColorSpectral;
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 32; ++x)
            for (int s = 0; s < 32; ++s)
                reinterpret_cast<float*>(tints.pixel(x, y))[s] = y == 0 ? 0.3002f : y == 1 ? 0.3f : 0.2f;
    TIFFOutput out;
    out.path = (fs::path(folder) / ("PANTONE-Flat_" + paperKey(*first) + "_spectral.tif")).string();
    ASSERT_TRUE(out.write(tints, 1, 72.0f));
    // This name is not in the definitions, so success means that the planted file was used. It is
    // found because its name carries the paper key of first.
    ASSERT_TRUE(first->setupSpotColors(file, {"PANTONE-Flat"}, false));
    const Bitmap& map = *first->spotSpectralMap;
    for (int t = 0; t < 32; t += 7)
        for (int s = 0; s < 32; ++s) {
            EXPECT_EQ(planeSample(map, 32 + t, 35 * 3, s), 1.0f);
            EXPECT_TRUE(std::isfinite(planeSample(map, 32 + t, 35 * 3 + 1, s)));
        }
}

TEST_F(SpotMapsTest, idealWhiteMakesTheReferenceMap)
{
    const float paper = first->paperSpectrum[12];
    ASSERT_TRUE(first->setupSpotColors(file, {"Blue"}, true));
    // The reference map takes the place of the ordinary one, so a spot map left by an earlier call
    // must be gone as well.
    EXPECT_EQ(first->spotSpectralMap, nullptr);
    ASSERT_NE(first->referenceSpotSpectralMap, nullptr);
    // The ideal white serves for this call only; the renderer's own paper spectrum has to come out
    // unchanged.
    EXPECT_EQ(first->paperSpectrum[12], paper);
    // Over an ideal white (100 % is 0.5) the untinted spot reflects nearly all.
    EXPECT_GT(planeSample(*first->referenceSpotSpectralMap, 0, 35 * 3, 12), 0.4f);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST_F(SpotMapsTest, spotInkIsDrawnThroughTheSpectra)
{
    first->availableChannels = 0xF;
    ASSERT_TRUE(first->setupSpotColors(file, {"Blue"}, false));
    // Four process inks and then the spot as channel 4. Pixel 0 keeps all zeros and is the paper
    // that the other two are compared with.
    Bitmap tile(3, 1, 5, 8);
    std::memset(tile.data, 0, tile.byteCount);
    tile.colorModel = kColorNColor;
    tile.pixel(1, 0)[4] = 1;   // a trace of the spot: the spectral road, nearly paper
    tile.pixel(2, 0)[4] = 255; // the solid spot
    // The cache is keyed by the tile's ID, so it is emptied before a tile is handed over under a
    // name that may have been used.
    first->flushInputCache();
    ASSERT_TRUE(first->setBitmapForTileWithID(tile, "spot"));
    Bitmap out(3, 1, 4, 8);
    Bitmap* address = &out;
    ASSERT_TRUE(first->renderTile("spot", &address, false));
    for (int c = 0; c < 3; ++c) {
        // Paper through the XYZ map and through the spectral map and weights agree.
        EXPECT_NEAR(out.pixel(1, 0)[c], out.pixel(0, 0)[c], 8) << c;
        EXPECT_LT(out.pixel(2, 0)[c] + 60, out.pixel(0, 0)[c]) << c; // the 10 % solid is dark
    }
}

TEST_F(SpotMapsTest, spotTileKeptAtEightOrSixteenBitsGivesEqualBytes)
{
    // At 8 bits a tile's samples are looked up in tables made for the tile;
    // kept at 16 bits the same samples go pixel by pixel.
    ASSERT_TRUE(first->setupSpotColors(file, {"PANTONE 123 C", "Blue"}, false));
    Bitmap tile(64, 16, 6, 8);
    tile.colorModel = kColorNColor;
    std::uint32_t seed = 12345;
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) {
            std::uint8_t* px = tile.pixel(x, y);
            // A fixed seed gives the same tile on each run. The top byte is taken because the low
            // bits of such a generator repeat after short periods.
            for (int c = 0; c < 6; ++c) px[c] = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
            // Copies the pixel to the left, six bytes back; x is at least 1 here. The clearing
            // below treats both pixels of a pair alike, so they stay equal.
            if (x % 4 == 1) std::memcpy(px, px - 6, 6); // runs of equal pixels
            if (y % 4 == 0) px[4] = 0;                  // no first spot
            if (y % 4 == 1) px[5] = 0;                  // no second spot
            if (y % 4 == 2) px[4] = px[5] = 0;          // process inks only
            // Comes last, so column 7 holds both solid spots in each row, including the rows
            // cleared just above.
            if (x == 7) px[4] = px[5] = 255;
        }
    auto render = [&](int bits) {
        // The depth applies when a tile is taken in, so it is set and the cache emptied before the
        // tile is given again.
        first->multichannelInputBits = bits;
        first->flushInputCache();
        EXPECT_TRUE(first->setBitmapForTileWithID(tile, "spots"));
        Bitmap out(tile.width, tile.height, 4, 8);
        Bitmap* address = &out;
        EXPECT_TRUE(first->renderTile("spots", &address, false));
        return Bitmap(out);
    };
    const Bitmap sixteen = render(16);
    const Bitmap eight = render(8);
    ASSERT_EQ(std::memcmp(eight.data, sixteen.data, eight.byteCount), 0);

    // The spots were drawn: without them the same process inks look apart.
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) tile.pixel(x, y)[4] = tile.pixel(x, y)[5] = 0;
    // render refers to the tile itself, so this pass sees the spots just cleared.
    const Bitmap processOnly = render(8);
    int changed = 0;
    for (int y = 0; y < tile.height; ++y)
        changed += y % 4 != 2 && std::memcmp(processOnly.pixel(0, y), eight.pixel(0, y), std::size_t(tile.width) * 4) != 0;
    EXPECT_EQ(changed, tile.height * 3 / 4);
}

// The look-ups of a spot tile follow its samples (which spots it has, the
// tints it holds): tiles of both spots and of the first alone coloured
// together, whole or by their rows, each keep their own.
TEST_F(SpotMapsTest, spotTilesColouredTogetherKeepTheirOwnTints)
{
    ASSERT_TRUE(first->setupSpotColors(file, {"PANTONE 123 C", "Blue"}, false));
    first->multichannelInputBits = 8;
    first->flushInputCache();
    // Both tiles are given once and drawn again later by name, so the limits must let them stay in
    // the cache until then.
    first->setInputCacheLimits(16, ~std::uint64_t(0));
    const char* names[2] = {"both spots, light tints", "the first spot, dark tints"};
    std::vector<Bitmap> alone;
    // One worker colours each tile by itself first; these outputs are the reference for the runs
    // with several.
    TileRenderer_CPU::setWorkerCount(1);
    for (int t = 0; t < 2; ++t) {
        Bitmap tile(64, 32, 6 - t, 8);
        tile.colorModel = kColorNColor;
        for (int y = 0; y < tile.height; ++y)
            for (int x = 0; x < tile.width; ++x) {
                std::uint8_t* px = tile.pixel(x, y);
                for (int c = 0; c < 4; ++c) px[c] = std::uint8_t(x * 2 + y * 3 + c * 50);
                // Tile 0 has tints of 0 to 94 and tile 1 of 128 to 222, with no value in common,
                // so a look-up table taken from the other tile would lack the tints needed.
                px[4] = std::uint8_t(t * 128 + (x + y) % 128);
                if (t == 0) px[5] = std::uint8_t((x * 3) % 128);
            }
        ASSERT_TRUE(first->setBitmapForTileWithID(tile, names[t]));
        alone.emplace_back(tile.width, tile.height, 4, 8);
        // Used before the next emplace_back, which may move the bitmaps and leave this address
        // stale.
        Bitmap* address = &alone.back();
        ASSERT_TRUE(first->renderTile(names[t], &address, false));
    }
    // If the two references were equal, a mix-up between the tiles could not be seen below.
    ASSERT_NE(std::memcmp(alone[0].data, alone[1].data, alone[0].byteCount), 0);
    // Seven workers are more than the four tiles, so the rows are shared out; two workers take
    // whole tiles instead.
    for (const int workers : {7, 2}) {
        SCOPED_TRACE(workers == 7 ? "rows shared" : "whole tiles");
        TileRenderer_CPU::setWorkerCount(workers);
        std::vector<Bitmap> outputs(4, Bitmap(64, 32, 4, 8));
        // Each tile is asked for twice, in turn, so neighbouring jobs need different tables.
        const std::vector<bool> coloured = first->renderTiles({names[0], names[1], names[0], names[1]},
                                                              {&outputs[0], &outputs[1], &outputs[2], &outputs[3]});
        EXPECT_EQ(coloured, std::vector<bool>(4, true));
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(std::memcmp(outputs[i].data, alone[i % 2].data, alone[0].byteCount), 0) << names[i % 2];
    }
    // The worker count is static and holds for all renderers, so the test does not leave its own
    // number behind.
    TileRenderer_CPU::setWorkerCount(0);
}

} // namespace
} // namespace orvane
