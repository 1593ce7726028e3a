/*
 * Checks how a display profile becomes a 2048-entry look-up table, an XYZ matrix and a white
 * class, and how spot colours pass through them to display RGB. Most tests write a small profile,
 * let a SpotColor read it and compare the result with values worked out here from the curve's
 * formula. Later tests cover contexts that are shared, released or replaced while others work. The
 * count of live contexts, the shared pool and the display profile services are common to the whole
 * program, so a test that acquires a context or swaps the services has to give them back.
 */
#include "tiles/SpotColor.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "RendererFixtures.h"
#include "colour/ProfileManager.h"
#include "spectral/Spectrum.h"
#include "spectral/SpotLibrary.h"
#include "support/TempRoot.h"
#include "tiles/SharedPools.h"

namespace orvane {
namespace {

using test::Curve;

// Channel c of entry i, from row 0, which holds the whole table. The copy avoids reading a 16-bit
// value through a byte pointer.
std::uint16_t lut(const Bitmap& b, int i, int c)
{
    std::uint16_t v;
    std::memcpy(&v, b.pixel(i, 0) + 2 * c, 2);
    return v;
}

class SpotColorTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without the built resources.
    void SetUp() override { ASSERT_FALSE(test::useBuiltResources().empty()); }
};

TEST_F(SpotColorTest, singleGammaCurveGivesTheInverseGammaTable)
{
    const std::string path = test::makeRGBProfile("gamma", Curve::gamma22);
    {
        // lcms2 stores 2.2 as the u8Fixed8 bytes 02 33: the profile's own encoding.
        cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
        // A 'curv' tag with one gamma value: 4 signature bytes, 4 reserved, 4 of count, then the
        // gamma in bytes 12 and 13.
        std::uint8_t raw[14] = {};
        ASSERT_EQ(cmsReadRawTag(p, cmsSigRedTRCTag, raw, sizeof raw), 14u);
        cmsCloseProfile(p);
        EXPECT_EQ(raw[12], 0x02);
        EXPECT_EQ(raw[13], 0x33);
    }
    SpotColor spot;
    Bitmap* table = spot.getDisplayLUT(path.c_str());
    ASSERT_NE(table, nullptr);
    EXPECT_FLOAT_EQ(spot.transform.gamma[0], 2.2f);
    // Entry 1024 stands for linear 0.5, and 0.5^(1/2.2) x 65535 is 47824. The stored bytes mean 2
    // + 51/256 = 2.1992, which would give about 47818, so this also proves that the table is built
    // from 2.2 itself.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(lut(*table, 1024, c), 47824) << c;
    EXPECT_EQ(table->width, 2048);
    EXPECT_EQ(table->colorModel, 2);
    // The sRGB primaries: the inverse colorant matrix takes the D50 white to RGB 1.
    float r, g, b;
    // XYZ is on the scale where white has Y = 100, while the RGB that comes back runs to 1.
    const float white[3] = {96.42f, 100.0f, 82.49f};
    ASSERT_TRUE(spot.mapXYZToDisplay(white, r, g, b));
    EXPECT_NEAR(r, 1.0f, 0.01f);
    EXPECT_NEAR(g, 1.0f, 0.01f);
    EXPECT_NEAR(b, 1.0f, 0.01f);
}

TEST_F(SpotColorTest, sampledCurvesAreInvertedWithRamps)
{
    const std::string path = test::makeRGBProfile("table", Curve::table256);
    SpotColor spot;
    Bitmap* table = spot.getDisplayLUT(path.c_str());
    ASSERT_NE(table, nullptr);
    // Entry i lands at curve[i] / 32; of several at one index, the one
    // nearest the index's own value (index x 32) is kept.
    std::map<int, int> nearest;
    std::map<int, int> distance;
    for (int i = 0; i < 256; ++i) {
        const int value = int(std::lround(std::pow(i / 255.0, 1.8) * 65535));
        // 65536 values over 2048 entries make 32 values an entry. Curve entries 0 to 3 have the
        // values 0, 3, 11 and 22 and all fall at index 0; entry 0 has the smallest offset and is
        // kept. On a tie the earlier entry stays.
        const int index = value / 32, off = value - index * 32;
        if (!distance.count(index) || off < distance[index]) {
            distance[index] = off;
            nearest[index] = i;
        }
    }
    EXPECT_EQ(lut(*table, 0, 0), 0) << "linear 0 is encoded 0, not the last of the entries near black";
    std::vector<int> stored;
    // The map runs in rising index order, so neighbours in stored are neighbours in the table, as
    // the ramp check below needs.
    for (const auto& [index, i] : nearest) {
        if (index < 2047) {
            // i * 257 spreads 0..255 over 0..65535, as 255 x 257 = 65535.
            EXPECT_EQ(lut(*table, index, 1), i * 257) << i;
        }
        stored.push_back(index);
    }
    EXPECT_EQ(lut(*table, 2047, 0), 65535);
    // Between two stored entries the table ramps linearly.
    for (std::size_t k = 1; k < stored.size(); ++k) {
        const int a = stored[k - 1], b = stored[k];
        // Gaps under three entries have hardly a middle to test, and the last segment is left out
        // because its end is checked on its own above.
        if (b - a < 3 || b >= 2047) continue;
        const int mid = (a + b) / 2;
        // Curve entries 200 and 201 land at 1322 and 1334; at 1328, halfway, the table should hold
        // about 51528, between 51400 and 51657. The ends are read from channel 1 and the middle
        // from channel 2, so the channels must agree too.
        const double expected = lut(*table, a, 1) + (lut(*table, b, 1) - lut(*table, a, 1)) * double(mid - a) / (b - a);
        EXPECT_NEAR(lut(*table, mid, 2), expected, 1.0) << mid;
    }
}

TEST_F(SpotColorTest, parametricCurveIsSampledWithinItsTag)
{
    // A 'para' tag is 32 bytes: read as a 'curv' count it would run past it.
    const std::string path = test::makeRGBProfile("para", Curve::parametric);
    SpotColor spot;
    Bitmap* table = spot.getDisplayLUT(path.c_str());
    ASSERT_NE(table, nullptr);
    // Index i holds the encoded value whose sRGB decoding is i / 2048.
    for (int i : {64, 512, 1024, 1536}) {
        const double linear = i / 2048.0;
        const double encoded = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        EXPECT_NEAR(lut(*table, i, 0) / 65535.0, encoded, 0.01) << i;
    }
}

TEST_F(SpotColorTest, missingColorantsFallBackToSRGBMatrix)
{
    const std::string path = test::makeRGBProfile("nocolorants", Curve::gamma22);
    // One missing colorant is enough to give up the profile's matrix; green and blue are still in
    // the file.
    test::setRawTag(path, "rXYZ", {});
    test::DebugCapture capture;
    SpotColor spot;
    const DisplayTransform* t = spot.getDisplayTransform(path.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(capture.count("Tile Engine: Warning: Using default XYZ->RGB LUT (sRGB)\n"), 1);
    // Stored by columns: the first three are the weights of X in R, G and B, so R = 3.241 X -
    // 1.5374 Y - 0.4986 Z.
    const float expected[9] = {3.241f, -0.9692f, 0.0556f, -1.5374f, 1.876f, -0.204f, -0.4986f, 0.0416f, 1.057f};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(t->xyzToRGB[i], expected[i]) << i;
}

TEST_F(SpotColorTest, whiteClassFromLuminanceOrPrivateRecord)
{
    struct Case {
        const char* why;
        float lumi[3];
        const char* record;
        float kelvin;
        int code;
    };
    // D65 chromaticity at 250 cd/m2 and a warm white at 120 cd/m2: bright
    // whites keep their luminance (no colorant guard on 'lumi').
    const Case cases[] = {
        {"bright D65 white", {237.6f, 250.0f, 272.3f}, nullptr, 6504, 6},
        {"warm white", {131.0f, 120.0f, 60.0f}, nullptr, 3140, 1},
        {"record forces 6500 K", {131.0f, 120.0f, 60.0f}, "calibrated = 1\nwhiteColTempCode = 3\n", 6500, 6},
        {"record forces 5000 K", {237.6f, 250.0f, 272.3f}, "whiteColTempCode = 1", 5000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = test::makeRGBProfile("white", Curve::gamma22);
        cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
        cmsCIEXYZ lumi = {c.lumi[0], c.lumi[1], c.lumi[2]};
        cmsWriteTag(p, cmsSigLuminanceTag, &lumi);
        cmsSaveProfileToFile(p, path.c_str());
        cmsCloseProfile(p);
        if (c.record) test::setRawTag(path, "pQVL", test::textTag(c.record));
        SpotColor spot;
        ASSERT_TRUE(spot.computeLUTs(path.c_str()));
        // The record changes the white's temperature and class only; the luminance still comes
        // from 'lumi'.
        EXPECT_NEAR(spot.transform.luminance[1], c.lumi[1], 0.01f);
        EXPECT_NEAR(spot.whiteTemperature, c.kelvin, 60.0f);
        EXPECT_EQ(spot.whiteCode, c.code);
    }
}

TEST_F(SpotColorTest, xyzIsClampedBeforeTheMatrix)
{
    SpotColor spot;
    ASSERT_TRUE(spot.computeLUTs(test::makeRGBProfile("clamp", Curve::gamma22).c_str()));
    // 250 is cut to 200 and -5 raised to 0, while 100 passes. Both inputs then go through the same
    // arithmetic, so the results can be compared exactly.
    const float wild[3] = {250, -5, 100}, clamped[3] = {200, 0, 100};
    float a[3], b[3];
    ASSERT_TRUE(spot.mapXYZToDisplay(wild, a[0], a[1], a[2]));
    ASSERT_TRUE(spot.mapXYZToDisplay(clamped, b[0], b[1], b[2]));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], b[i]);
}

// One spot, "Orange", of eight tints from strong to pale.
SpotLibrary orangeLibrary()
{
    SpotLibrary library;
    library.entries.resize(1);
    std::strcpy(library.entries[0].name, "Orange");
    library.entries[0].description = "an orange";
    for (int t = 0; t < 8; ++t) {
        SpectrumRecord& s = library.entries[0].tints[t];
        s.start = 400;
        s.end = 700;
        s.interval = 10;
        // Index 16 is 560 nm: up to 550 nm each tint has 20, from there on 90 for tint 0 down to
        // 55 for tint 7.
        for (int k = 0; k < 31; ++k) s.values[k] = k > 15 ? 90 - 5 * t : 20;
    }
    return library;
}

TEST_F(SpotColorTest, aReleasedShortLivedContextLeavesTheSharedOneWorking)
{
    const SpotLibrary library = orangeLibrary();
    SpotColor* shared = spotColorContexts().acquire(0, false);
    ASSERT_NE(shared, nullptr);
    std::vector<float> before, after, chroma;
    std::string description;
    ASSERT_TRUE(shared->lookupSpotInLibrary(library, "Orange", 4, before, chroma, description));
    EXPECT_EQ(description, "an orange");
    // Eight tints of three floats, R, G and B in turn.
    ASSERT_EQ(before.size(), 24u);
    EXPECT_GT(before[0], 0.5f); // red-orange: strong red

    {
        SpotColor readOut;
        // The destructor still runs after this explicit release; the count of 1 below shows that
        // the pair lets go of one context only, not of the shared one too.
        readOut.release();
    }
    EXPECT_EQ(SpotColor::liveContexts(), 1);
    chroma.clear();
    ASSERT_TRUE(shared->lookupSpotInLibrary(library, "Orange", 4, after, chroma, description));
    EXPECT_EQ(before, after);
    // Names are matched with their case.
    EXPECT_FALSE(shared->lookupSpotInLibrary(library, "orange", 4, after, chroma, description));
    spotColorContexts().release(shared);
    EXPECT_EQ(SpotColor::liveContexts(), 0);
    EXPECT_EQ(spotColorContexts().count(0), 0);
}

// Contexts come and go on several threads (a renderer's, the wheel's): a
// context made while another thread lets go of the last one still builds
// its spots through the display transform, never black.
TEST_F(SpotColorTest, spotsBuiltWhileAnotherThreadReleasesTheLastContextKeepTheirColours)
{
    const SpotLibrary library = orangeLibrary();
    std::vector<float> expected, chroma;
    std::string description;
    {
        // The block ends this context before the threads start, so the count can reach zero each
        // time the releaser drops its own.
        SpotColor alone;
        ASSERT_TRUE(alone.lookupSpotInLibrary(library, "Orange", 4, expected, chroma, description));
    }
    ASSERT_EQ(expected.size(), 24u);
    ASSERT_GT(expected[0], 0.5f);
    ASSERT_EQ(SpotColor::liveContexts(), 0);

    std::atomic<bool> stop{false};
    std::atomic<int> releaserFailures{0};
    std::thread releaser([&] {
        while (!stop.load()) {
            try {
                SpotColor shortLived;
            } catch (const CannotInitializeCMMException&) {
                ++releaserFailures;
            }
        }
    });
    int wrong = 0, failed = 0, refused = 0;
    std::vector<float> firstWrong;
    for (int build = 0; build < 60; ++build) {
        try {
            SpotColor builder;
            std::vector<float> shown;
            chroma.clear();
            // A refused look-up leaves no colours worth comparing, so it is counted apart from
            // wrong ones. The comparison is exact, since the same input through the same transform
            // must give the same floats.
            if (!builder.lookupSpotInLibrary(library, "Orange", 4, shown, chroma, description))
                ++refused;
            else if (shown != expected && wrong++ == 0)
                firstWrong = shown;
        } catch (const CannotInitializeCMMException&) {
            ++failed;
        }
    }
    stop = true;
    // Joined before the counts are read: until then the releaser may hold a live context of its
    // own.
    releaser.join();
    EXPECT_EQ(wrong, 0) << "built colours unlike the single-threaded ones; the first began "
                        << (firstWrong.empty() ? -1.0f : firstWrong[0]) << " for " << expected[0];
    EXPECT_EQ(refused, 0) << "look-ups without a display transform";
    EXPECT_EQ(failed, 0) << "contexts that could not be made";
    EXPECT_EQ(releaserFailures.load(), 0) << "short-lived contexts that could not be made";
    EXPECT_EQ(SpotColor::liveContexts(), 0);
}

TEST_F(SpotColorTest, aLibrarySwatchIsItsLabAsLcmsTwoEncodesItForTheDisplayTransform)
{
    // A light grey, a mid orange and a dark violet; the lighter, the more an
    // L on the 65535 scale would read too light.
    SpotLibrary library;
    library.entries.resize(1);
    std::strcpy(library.entries[0].name, "Tints");
    for (int t = 0; t < 8; ++t) {
        SpectrumRecord& s = library.entries[0].tints[t];
        s.start = 400;
        s.end = 700;
        s.interval = 10;
        for (int k = 0; k < 31; ++k)
            s.values[k] = t == 0 ? 95 : t < 4 ? (k > 15 ? 90 - 10 * t : 20) : (k < 8 ? 60 - 5 * t : 8);
    }
    SpotColor* shared = spotColorContexts().acquire(0, false);
    ASSERT_NE(shared, nullptr);
    std::vector<float> shown, chroma;
    std::string description;
    ASSERT_TRUE(shared->lookupSpotInLibrary(library, "Tints", 4, shown, chroma, description));
    ASSERT_EQ(shown.size(), 24u);
    SpectrumRecord light;
    // The exact match below holds only if the look-up uses this illuminant and the 2-degree
    // observer as well.
    copySpectrum(builtinIlluminants()[4], &light);
    for (int t = 0; t < 8; ++t) {
        float xyz[3], lab[3];
        spectrumToXYZ(&library.entries[0].tints[t], xyz, lab, &light, builtinObservers(), kObserver2Degree);
        const cmsCIELab colour{lab[0], lab[1], lab[2]};
        cmsUInt16Number words[3];
        // The version 2 encoding puts L 100 at 65280, not 65535: L 50 is 32640 here and about
        // 32768 on the other scale.
        cmsFloat2LabEncodedV2(words, &colour);
        const std::uint16_t in[4] = {words[0], words[1], words[2], 0};
        std::uint16_t out[4] = {};
        // The call takes no context, and is made while the shared one is still acquired. One pixel
        // is four words here, the fourth left at zero.
        ASSERT_EQ(cmApplyLabToDisplay(in, out, 1), 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(shown[std::size_t(3 * t + c)], float(out[c]) / 65535.0f) << "tint " << t << " L " << lab[0];
    }
    spotColorContexts().release(shared);
}

// A calibration may write its profile under the name the display already
// uses. The display's shared context takes the new file's tables where the
// drawing thread takes them (not while a frame reads them), looks at the
// file only once a change was announced, and takes for a broken file what a
// context made then would.
TEST_F(SpotColorTest, aProfileWrittenOverTheDisplaysFileComesInWhereItIsTaken)
{
    const std::string before = test::makeRGBProfile("before", Curve::gamma22);
    const std::string after = test::makeRGBProfile("after", Curve::table256);
    const std::string installed = (test::freshDir("installed") / "display.icc").string();
    std::filesystem::copy_file(before, installed);
    const DisplayProfileServices saved = displayProfileServices();
    // A copy of the real services with two functions replaced, so the others keep working; any
    // display then has the installed file as its profile. It has to be in place before the context
    // is acquired.
    DisplayProfileServices fake = saved;
    fake.displayIndexFromId = [](int id) { return id; };
    fake.systemProfilePath = [installed](int, std::string& path) {
        path = installed;
        return 0;
    };
    setDisplayProfileServices(fake);

    SpotColor* shared = spotColorContexts().acquire(0, false);
    ASSERT_NE(shared, nullptr);
    const Bitmap* table = shared->getDisplayLUT(nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(lut(*table, 1024, 0), 47824) << "gamma 2.2";
    // The grey is a fifth of the white. White maps to 1 under either curve, so only the grey can
    // show the change: 0.2 encodes to about 0.48 with gamma 2.2 and 0.41 with 1.8.
    const float white[3] = {96.42f, 100.0f, 82.49f}, grey[3] = {19.28f, 20.0f, 16.5f};
    float r0, g0, b0;
    ASSERT_TRUE(shared->mapXYZToDisplay(grey, r0, g0, b0));
    const std::uint64_t version = shared->tablesVersion();
    EXPECT_FALSE(shared->takeChangedDisplayProfile()) << "nothing changed";

    std::filesystem::copy_file(after, installed, std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(shared->takeChangedDisplayProfile()) << "not announced: the file is not looked at";
    noteDisplayProfilesChanged();
    EXPECT_EQ(lut(*shared->getDisplayLUT(nullptr), 1024, 0), 47824) << "read between two takes: the old tables";
    ASSERT_TRUE(shared->takeChangedDisplayProfile());
    // One step for one take: the refused takes above must not have moved the version.
    EXPECT_EQ(shared->tablesVersion(), version + 1);
    // Because the address stays, table reads the new values from here on without being fetched
    // again.
    EXPECT_EQ(shared->getDisplayLUT(nullptr), table) << "the look-up keeps its address";
    // The inverse of gamma 1.8 at the middle.
    EXPECT_NEAR(lut(*table, 1024, 0), std::pow(1024.0 / 2048, 1 / 1.8) * 65535, 64);
    float r1, g1, b1;
    ASSERT_TRUE(shared->mapXYZToDisplay(grey, r1, g1, b1));
    EXPECT_LT(r1, r0 - 0.03f);
    ASSERT_TRUE(shared->mapXYZToDisplay(white, r1, g1, b1));
    EXPECT_NEAR(r1, 1.0f, 0.01f);
    noteDisplayProfilesChanged();
    EXPECT_FALSE(shared->takeChangedDisplayProfile()) << "announced, but the same file";

    // A file that gives no tables: the default display profile's, as a
    // context made now would take.
    {
        // The block closes the stream, so the text is in the file before the change is announced.
        std::ofstream broken(installed, std::ios::binary | std::ios::trunc);
        broken << "not a profile";
    }
    noteDisplayProfilesChanged();
    ASSERT_TRUE(shared->takeChangedDisplayProfile());
    // Made while the fake services still point at the broken file, so it meets the same failure
    // and shows which tables the shared context should now have.
    SpotColor now{SpotColor::TablesOnly{}};
    const Bitmap* fallback = now.getDisplayLUT(nullptr);
    ASSERT_NE(fallback, nullptr);
    for (int i = 0; i < 2048; i += 64) EXPECT_EQ(lut(*table, i, 1), lut(*fallback, i, 1)) << i;

    spotColorContexts().release(shared);
    setDisplayProfileServices(saved);
}

} // namespace
} // namespace orvane
