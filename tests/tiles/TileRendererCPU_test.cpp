/*
 * Checks the CPU renderer's colours against a second, double-precision calculation from the same
 * map and display table, then checks that its faster ways give the very same bytes. The fixture
 * sets up a display and a CMYK profile, fetches the resulting map, and render() pushes one tile
 * through the input cache and renderTile. Worker count and colouring way are static settings of
 * the renderer, so tests that change them put them back before they end. Spot failures, single
 * channels, output formats and channel remapping are covered as well.
 */
#include "tiles/TileRenderer_CPU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "ProofReference.h"
#include "RendererFixtures.h"
#include "tiles/SharedPools.h"
#include "tiles/SpotColor.h"

namespace orvane {
namespace {

// A position outside the bitmap reads as 0 instead of touching memory past it. The copy avoids
// reading a 16-bit value through a byte pointer.
std::uint16_t word(const Bitmap& b, int x, int y, int s)
{
    if (x < 0 || y < 0 || x >= b.width || y >= b.height) return 0;
    std::uint16_t v;
    std::memcpy(&v, b.pixel(x, y) + 2 * s, 2);
    return v;
}

// Map values as fractions, where a stored 65535 is 1. Display::linear doubles them to reach the
// renderer's scale.
struct XYZ {
    double v[3] = {0, 0, 0};
};

// Reference arithmetic of the renderer, written out in double precision:
// map nodes by the grid layouts, a full value at the last cell's upper end,
// the scale of 2 (65535 = 200), the display matrix and the direct look-up.
XYZ node(const Bitmap& map, int x, int y)
{
    XYZ r;
    for (int c = 0; c < 3; ++c) r.v[c] = word(map, x, y, c) / 65535.0;
    return r;
}
XYZ mix(const XYZ& a, const XYZ& b, double t)
{
    XYZ r;
    for (int c = 0; c < 3; ++c) r.v[c] = a.v[c] + (b.v[c] - a.v[c]) * t;
    return r;
}
XYZ bilinear(const Bitmap& map, int x, int y, double fx, double fy)
{
    return mix(mix(node(map, x, y), node(map, x + 1, y), fx), mix(node(map, x, y + 1), node(map, x + 1, y + 1), fx), fy);
}
// Splits a 16-bit value into a cell and a position within it, for N nodes on the axis. With 16
// nodes, 128 x 257 = 32896 lands at 7.53, so cell 7 and fraction 0.53. A full 65535 lands on 15,
// but the cell is held at 14 with fraction 1, so that node i + 1 always exists.
void grid(double value16, int N, int& i, double& f)
{
    const double g = (N - 1) * (value16 / 65535.0);
    i = std::min(int(g), N - 2);
    f = g - i;
}
// The four ink axes are folded into two: a column is yellow x 16 + black, a row cyan x 16 +
// magenta. One bilinear read therefore covers black and magenta, a step of 16 columns moves to the
// next yellow node, and a step of 16 rows to the next cyan node. That gives four reads, joined
// first along yellow and then along cyan.
XYZ cmykReference(const Bitmap& map, const double cmyk16[4])
{
    int i[4];
    double f[4];
    for (int k = 0; k < 4; ++k) grid(cmyk16[k], 16, i[k], f[k]);
    const int x = i[2] * 16 + i[3], y = i[0] * 16 + i[1];
    const XYZ A = bilinear(map, x, y, f[3], f[1]), B = bilinear(map, x + 16, y, f[3], f[1]);
    const XYZ C = bilinear(map, x, y + 16, f[3], f[1]), D = bilinear(map, x + 16, y + 16, f[3], f[1]);
    return mix(mix(A, B, f[2]), mix(C, D, f[2]), f[0]);
}
// Here a column is green x 32 + blue and a row is red, so one bilinear read covers blue and red,
// and a second one 32 columns on is the next green node.
XYZ rgbReference(const Bitmap& map, const double rgb16[3])
{
    int i[3];
    double f[3];
    for (int k = 0; k < 3; ++k) grid(rgb16[k], 32, i[k], f[k]);
    const int x = i[1] * 32 + i[2], y = i[0];
    return mix(bilinear(map, x, y, f[2], f[0]), bilinear(map, x + 32, y, f[2], f[0]), f[1]);
}

// Turns a map colour into the expected display bytes. Both pointers are borrowed from the renderer
// under test, which has to outlive this object.
struct Display {
    const Bitmap* lut;
    const float* m;
    // Linear display RGB of a map XYZ.
    void linear(const XYZ& xyz, double rgb[3]) const
    {
        double s[3];
        for (int c = 0; c < 3; ++c) s[c] = xyz.v[c] * 2;
        // The matrix is stored by columns: m[0] to m[2] are what X adds to red, green and blue,
        // then come Y and Z.
        for (int c = 0; c < 3; ++c) rgb[c] = m[c] * s[0] + m[3 + c] * s[1] + m[6 + c] * s[2];
    }
    // Rounds to the nearest of 2048 entries; values outside 0 to 1 take the first or last, and 0.5
    // gives 1024.
    int index(double v) const { return int(std::clamp(v, 0.0, 1.0) * 2047 + 0.5); }
    // The 8-bit output must be the table's entry at the computed index; an
    // index one off is allowed where single and double precision round apart.
    void expectPixel(const Bitmap& out, int x, int y, const XYZ& xyz, const char* why) const
    {
        double rgb[3];
        linear(xyz, rgb);
        for (int c = 0; c < 3; ++c) {
            // The table holds 16-bit values and the output keeps the high byte, hence the shift by
            // 8 in the comparison.
            const int got = out.pixel(x, y)[c], i = index(rgb[c]);
            bool near = false;
            for (int d = -1; d <= 1; ++d)
                near = near || got == (word(*lut, std::clamp(i + d, 0, 2047), 0, c) >> 8);
            EXPECT_TRUE(near) << why << ": channel " << c << " got " << got << ", entry " << i << " holds "
                              << (word(*lut, i, 0, c) >> 8);
        }
        EXPECT_EQ(out.pixel(x, y)[3], 255) << why;
    }
};

// Pixels are given row by row; those not listed stay without ink. The list may not be longer than
// w x h, as the position is not checked.
Bitmap cmykTile(int w, int h, std::initializer_list<std::array<std::uint8_t, 4>> pixels)
{
    Bitmap t(w, h, 4, 8);
    std::memset(t.data, 0, t.byteCount);
    t.colorModel = kColorCMYK;
    int i = 0;
    for (const auto& p : pixels) std::memcpy(t.pixel(i % w, i / w), p.data(), 4), ++i;
    return t;
}

class CPURendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(test::useBuiltResources().empty());
        ASSERT_TRUE(r.setDisplay(0));
        ASSERT_TRUE(r.loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
        ASSERT_EQ(r.mapKind, 4);
        // The map belongs to the shared pool and is found by the key the renderer formed while
        // loading, so the display and the profile have to be set before this. The tests thus
        // calculate from the same nodes the renderer reads.
        map = XYZ_BitmapPool().find(r.profileMapKey());
        display = {r.getDisplayLUT(), r.spotColor->getDisplayTransform(nullptr)->xyzToRGB};
        ASSERT_NE(map, nullptr);
        ASSERT_NE(display.lut, nullptr);
    }
    // Colours one tile and returns the output, while success goes into ok, so a test can look at a
    // refusal too. Every tile goes by the same name, so the input cache is emptied first. The 0x11
    // filling exposes pixels that were never written.
    Bitmap render(const Bitmap& tile, int samples = 4, int bits = 8)
    {
        r.flushInputCache();
        EXPECT_TRUE(r.setBitmapForTileWithID(tile, "t"));
        Bitmap out(tile.width, tile.height, samples, bits);
        std::memset(out.data, 0x11, out.byteCount);
        Bitmap* address = &out;
        ok = r.renderTile("t", &address, false);
        return Bitmap(out);
    }

    TileRenderer_CPU r;
    const Bitmap* map = nullptr;
    Display display{};
    bool ok = false;
};

TEST_F(CPURendererTest, processColoursFollowTheMapAndTheDisplay)
{
    struct Case {
        const char* why;
        std::array<std::uint8_t, 4> cmyk;
    };
    const Case cases[] = {
        {"no ink: the map's first node", {0, 0, 0, 0}},
        {"full cyan reads index 14, fraction 1", {255, 0, 0, 0}},
        {"full black", {0, 0, 0, 255}},
        {"between nodes in all four", {40, 130, 200, 17}},
        {"dark overprint", {230, 220, 210, 128}},
    };
    Bitmap tile(int(std::size(cases)), 1, 4, 8);
    tile.colorModel = kColorCMYK;
    for (int i = 0; i < int(std::size(cases)); ++i) std::memcpy(tile.pixel(i, 0), cases[i].cmyk.data(), 4);
    const Bitmap out = render(tile);
    ASSERT_TRUE(ok);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        double v[4];
        // An 8-bit ink value times 257 is its 16-bit equivalent: 255 becomes 65535.
        for (int k = 0; k < 4; ++k) v[k] = cases[i].cmyk[std::size_t(k)] * 257.0;
        display.expectPixel(out, i, 0, cmykReference(*map, v), cases[i].why);
    }
    // Zero ink is node 0 itself, full cyan the node at cyan 15.
    const XYZ paper = node(*map, 0, 0);
    // Row 240 is cyan node 15 times 16, with magenta at node 0.
    const XYZ cyan = node(*map, 0, 240);
    double v[4] = {0, 0, 0, 0};
    EXPECT_NEAR(cmykReference(*map, v).v[1], paper.v[1], 1e-12);
    v[0] = 65535;
    EXPECT_NEAR(cmykReference(*map, v).v[1], cyan.v[1], 1e-9);
}

TEST_F(CPURendererTest, sixteenBitSamplesBetweenTheEightBitSteps)
{
    // Samples an 8-bit source gives (v x 257) are looked up; others are
    // worked out pixel by pixel, also when only one sample of four is off.
    const std::array<std::uint16_t, 4> cases[] = {
        {257 * 200, 0, 257, 65535},          {257 * 40 + 100, 65535, 0, 1},
        {12345, 54321, 999, 30000},          {65534, 1, 2, 3},
        {257 * 10, 257 * 20, 257 * 30, 257 * 40 + 1}, {257 * 10, 257 * 20, 257 * 30, 257 * 40},
    };
    // For example, 257 x 40 + 100 = 10380 lies between the values of byte 40 (10280) and byte 41
    // (10537), so no table made for bytes holds it.
    Bitmap tile(int(std::size(cases)), 1, 4, 16);
    tile.colorModel = kColorCMYK;
    for (int i = 0; i < int(std::size(cases)); ++i) std::memcpy(tile.pixel(i, 0), cases[i].data(), 8);
    const Bitmap out = render(tile);
    ASSERT_TRUE(ok);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        double v[4];
        for (int k = 0; k < 4; ++k) v[k] = cases[i][std::size_t(k)];
        display.expectPixel(out, i, 0, cmykReference(*map, v), ("case " + std::to_string(i)).c_str());
    }
}

TEST_F(CPURendererTest, rememberedColoursStayWithTheirTileAndSamples)
{
    // More distinct colours than a thread remembers, in runs and repeats.
    Bitmap tile(256, 64, 4, 8);
    tile.colorModel = kColorCMYK;
    std::uint32_t seed = 99;
    // Of the 16384 pixels, 171 columns x 52 rows = 8892 draw a new colour; the others copy from
    // the top left corner. The fixed seed makes every run the same.
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) {
            std::uint8_t* px = tile.pixel(x, y);
            if (x % 3 == 2 || y % 5 == 4) {
                std::memcpy(px, tile.pixel(x % 7, y % 3), 4); // seen before
                continue;
            }
            for (int k = 0; k < 4; ++k) px[k] = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        }
    const Bitmap plain = render(tile);
    ASSERT_TRUE(ok);
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) {
            double v[4];
            for (int k = 0; k < 4; ++k) v[k] = tile.pixel(x, y)[k] * 257.0;
            display.expectPixel(plain, x, y, cmykReference(*map, v), "pixel");
            // Stops at the first wrong pixel, as one fault could otherwise print thousands of
            // messages.
            if (HasFailure()) return;
        }
    // The next tile of the same samples in another set-up takes none of them.
    r.gamutCheckEnabled = true;
    const Bitmap checked = render(tile);
    ASSERT_TRUE(ok);
    r.gamutCheckEnabled = false;
    int green = 0;
    for (int i = 0; i < tile.width * tile.height; ++i)
        green += std::memcmp(checked.data + 4 * i, plain.data + 4 * i, 4) != 0;
    EXPECT_GT(green, 0);
    // Going back to the first set-up must not pick up colours remembered during the check either.
    const Bitmap again = render(tile);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::memcmp(again.data, plain.data, plain.byteCount), 0);
}

TEST_F(CPURendererTest, hiddenChannelCountsAsNoInk)
{
    r.setVisibleChannels({1, 2, 3});
    // With cyan hidden, full cyan and bare paper have to come out as the same four bytes.
    const Bitmap out = render(cmykTile(2, 1, {{255, 0, 0, 0}, {0, 0, 0, 0}}));
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::memcmp(out.pixel(0, 0), out.pixel(1, 0), 4), 0);
}

TEST_F(CPURendererTest, processCurvesAndSpotChannelsOfAColorimetricMap)
{
    // A curve table that takes cyan away and leaves the other inks alone.
    Bitmap curves(256, 1, 4, 16);
    // Entry i holds the 16-bit result for ink byte i, one column for each ink. Cyan is 0
    // throughout, while i x 257 leaves the other three unchanged.
    for (int i = 0; i < 256; ++i) {
        const std::uint16_t v[4] = {0, std::uint16_t(i * 257), std::uint16_t(i * 257), std::uint16_t(i * 257)};
        std::memcpy(curves.pixel(i, 0), v, 8);
    }
    ASSERT_TRUE(r.setCMYK2CMYKLUT(curves));
    Bitmap tile(3, 1, 5, 8);
    std::memset(tile.data, 0, tile.byteCount);
    tile.colorModel = kColorNColor;
    tile.pixel(1, 0)[0] = 255; // full cyan, taken away by the curve
    tile.pixel(2, 0)[4] = 255; // a spot on a colorimetric map: not drawn
    const Bitmap out = render(tile);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::memcmp(out.pixel(0, 0), out.pixel(1, 0), 4), 0);
    EXPECT_EQ(std::memcmp(out.pixel(0, 0), out.pixel(2, 0), 4), 0);
}

TEST_F(CPURendererTest, singleChannelShowsInvertedGrey)
{
    ASSERT_TRUE(r.setSingleChannelProfile(test::kDebianGray));
    EXPECT_EQ(r.mapKind, 4); // the proof's own maps stay
    // Showing exactly one channel makes the renderer switch from the proof's map to the grey
    // profile set above.
    r.setVisibleChannels({1});
    ASSERT_TRUE(r.singleChannelShown);
    const Bitmap* gray = XYZ_BitmapPool().find(r.singleChannelKey());
    ASSERT_NE(gray, nullptr);
    ASSERT_EQ(gray->width, 1024);
    const Bitmap out = render(cmykTile(3, 1, {{0, 255, 0, 0}, {0, 0, 0, 0}, {255, 128, 0, 0}}));
    ASSERT_TRUE(ok);
    // Full magenta: index 1023 inverted to 0, dark; no ink: the last node, white.
    display.expectPixel(out, 0, 0, node(*gray, 0, 0), "full ink");
    display.expectPixel(out, 1, 0, node(*gray, 1023, 0), "no ink");
    EXPECT_LT(out.pixel(0, 0)[1], 40);
    EXPECT_GT(out.pixel(1, 0)[1], 240);
    // Comparing two bytes with the two that start one further on tests red = green and green =
    // blue at once.
    EXPECT_EQ(std::memcmp(out.pixel(0, 0), out.pixel(0, 0) + 1, 2), 0); // grey
    int i = 0;
    double f = 0;
    // 128 x 257 on 1024 nodes lands at 513.5, so index 513, which is inverted to node 510. The
    // expected value is that node itself; the fraction is not used.
    grid(128 * 257.0, 1024, i, f);
    display.expectPixel(out, 2, 0, node(*gray, 1023 - i, 0), "other channels hidden");
}

TEST_F(CPURendererTest, singleChannelBeyondTheTileFillsWhite)
{
    ASSERT_TRUE(r.setSingleChannelProfile(test::kDebianGray));
    // Channels count from 0, so 5 is the sixth sample: present in memory, but beyond the four the
    // tile declares as channels.
    r.setVisibleChannels({5});
    // Six samples of which four carry channels: channel 5 is not in the tile.
    Bitmap tile(4, 2, 6, 8);
    // The filling of 7 would show in the output if that sample were read after all.
    std::memset(tile.data, 7, tile.byteCount);
    tile.channels = 4;
    tile.colorModel = kColorCMYK;
    const Bitmap out = render(tile);
    ASSERT_TRUE(ok);
    // All four bytes of each pixel are expected to be 0xFF, alpha included.
    for (std::uint64_t i = 0; i < out.byteCount; ++i) ASSERT_EQ(out.data[i], 0xFF) << i;
}

TEST_F(CPURendererTest, rgbIsInterpolatedTrilinearly)
{
    // A renderer of its own, since the fixture's has the CMYK maps loaded. The fixture's display
    // object still fits, as both use display 0.
    TileRenderer_CPU rgb;
    ASSERT_TRUE(rgb.setDisplay(0));
    ASSERT_TRUE(rgb.loadProfileMaps(test::kDebianSRGB, 1, "rgb", true, {}));
    ASSERT_EQ(rgb.mapKind, 2);
    const Bitmap* rgbMap = XYZ_BitmapPool().find(rgb.profileMapKey());
    const std::array<std::uint8_t, 3> pixels[] = {{200, 100, 50}, {255, 255, 255}, {0, 0, 0}, {17, 240, 128}};
    Bitmap tile(4, 1, 3, 8);
    tile.colorModel = kColorRGB;
    for (int i = 0; i < 4; ++i) std::memcpy(tile.pixel(i, 0), pixels[i].data(), 3);
    ASSERT_TRUE(rgb.setBitmapForTileWithID(tile, "t"));
    Bitmap out(4, 1, 4, 8);
    Bitmap* address = &out;
    ASSERT_TRUE(rgb.renderTile("t", &address, false));
    for (int i = 0; i < 4; ++i) {
        const double v[3] = {pixels[i][0] * 257.0, pixels[i][1] * 257.0, pixels[i][2] * 257.0};
        display.expectPixel(out, i, 0, rgbReference(*rgbMap, v), "rgb");
    }
}

TEST_F(CPURendererTest, gamutCheckDrawsGreen)
{
    const std::array<std::uint8_t, 4> cyan = {255, 0, 0, 0};
    double rgb[3], v[4] = {65535, 0, 0, 0};
    // Makes sure first that the reference really puts full cyan outside 0 to 1 in some channel;
    // otherwise the green expected below would have no cause.
    display.linear(cmykReference(*map, v), rgb);
    ASSERT_TRUE(rgb[0] < 0 || rgb[0] > 1 || rgb[1] < 0 || rgb[1] > 1 || rgb[2] < 0 || rgb[2] > 1)
        << "press cyan lies outside the display's gamut";
    r.gamutCheckEnabled = true;
    const Bitmap out = render(cmykTile(2, 1, {cyan, {0, 0, 0, 128}}));
    ASSERT_TRUE(ok);
    // The warning colour passes through the display table like any other: red and blue are the
    // entry for 0, which need not be 0 itself.
    EXPECT_EQ(out.pixel(0, 0)[0], word(*display.lut, 0, 0, 0) >> 8);
    EXPECT_EQ(out.pixel(0, 0)[1], 255);
    EXPECT_EQ(out.pixel(0, 0)[2], word(*display.lut, 0, 0, 2) >> 8);
    EXPECT_NE(out.pixel(1, 0)[0], out.pixel(0, 0)[0]); // a mid grey is in gamut
}

TEST_F(CPURendererTest, outputFormatsAndRefusals)
{
    const Bitmap tile = cmykTile(3, 2, {{10, 20, 30, 40}});
    const Bitmap eight = render(tile, 4, 8);
    ASSERT_TRUE(ok);
    const Bitmap sixteen = render(tile, 3, 16);
    ASSERT_TRUE(ok);
    // The 8-bit output is the high byte of the 16-bit output.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(word(sixteen, 0, 0, c) >> 8, eight.pixel(0, 0)[c]);
    const Bitmap floats = render(tile, 4, 32);
    ASSERT_TRUE(ok);
    const auto* f = reinterpret_cast<const float*>(floats.pixel(0, 0));
    // Float output carries the 16-bit number unscaled, so up to 65535, whereas its alpha is 1.
    EXPECT_EQ(f[0], float(word(sixteen, 0, 0, 0)));
    EXPECT_EQ(f[3], 1.0f);

    Bitmap wide(4, 2, 4, 8);
    Bitmap* address = &wide;
    r.flushInputCache();
    ASSERT_TRUE(r.setBitmapForTileWithID(tile, "t"));
    EXPECT_FALSE(r.renderTile("t", &address, false)); // one pixel wider than the tile
    EXPECT_FALSE(r.renderTile("absent", &address, false));
    // Passing the address of a null pointer is allowed, unlike an unknown name: the tile is
    // coloured and the pointer stays null.
    Bitmap* none = nullptr;
    EXPECT_TRUE(r.renderTile("t", &none, false)) << "coloured for the file cache alone";
    EXPECT_EQ(none, nullptr);
}

TEST_F(CPURendererTest, spotPixelsWithoutSpectralMapFail)
{
    // A spectral kind with a spot map but no device-to-spectrum map, as a
    // hybrid renderer on a multichannel image can end up.
    r.mapKind = 5;
    r.spotSpectralMap = std::make_unique<Bitmap>(512, 35 * 4, 4, 32);
    std::memset(r.spotSpectralMap->data, 0, r.spotSpectralMap->byteCount);
    Bitmap tile(2, 1, 5, 8);
    std::memset(tile.data, 0, tile.byteCount);
    tile.colorModel = kColorNColor;
    {
        // The block ends this capture before the second one starts, so the two counts stay
        // separate.
        test::DebugCapture capture;
        render(tile);
        // The missing map goes unnoticed as long as no pixel carries spot ink.
        EXPECT_TRUE(ok);
        EXPECT_EQ(capture.count("SpectralLUTS empty"), 0);
    }
    // One pixel with spot ink is enough to make the whole tile fail.
    tile.pixel(1, 0)[4] = 200;
    test::DebugCapture capture;
    render(tile);
    EXPECT_FALSE(ok);
    EXPECT_EQ(capture.count("!!!!!!!!!!!!!!!!!!SpectralLUTS empty, probably Hybrid mode on multichannel tif image."), 1);
}

TEST_F(CPURendererTest, oneOrManyWorkersGiveEqualBytes)
{
    Bitmap tile(256, 256, 4, 8);
    tile.colorModel = kColorCMYK;
    // Runs of equal pixels (the repeat shortcut) mixed with changing ones.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* p = tile.pixel(x, y);
            // Cyan stays the same over eight pixels and yellow over a row, while black appears in
            // every third column only, so equal neighbours and changes alternate.
            const int run = x / 8;
            p[0] = std::uint8_t(run * 9 + y);
            p[1] = std::uint8_t((x * y) >> 5);
            p[2] = std::uint8_t(y * 3);
            p[3] = std::uint8_t(x % 3 ? 0 : 255 - y);
        }
    TileRenderer_CPU::setWorkerCount(1);
    const Bitmap one = render(tile);
    ASSERT_TRUE(ok);
    // Seven does not divide 256 rows evenly, so the workers cannot all get equal shares.
    TileRenderer_CPU::setWorkerCount(7);
    const Bitmap many = render(tile);
    ASSERT_TRUE(ok);
    TileRenderer_CPU::setWorkerCount(0);
    EXPECT_EQ(std::memcmp(one.data, many.data, one.byteCount), 0);
    // This pixel is {145, 115, 111, 0}. Comparing it with the reference rules out that both runs
    // agree on a wrong result.
    double v[4] = {tile.pixel(100, 37)[0] * 257.0, tile.pixel(100, 37)[1] * 257.0, tile.pixel(100, 37)[2] * 257.0,
                   tile.pixel(100, 37)[3] * 257.0};
    display.expectPixel(many, 100, 37, cmykReference(*map, v), "a pixel of a band");
}

// Reads each pixel as one 32-bit number, so it fits only tiles of four 8-bit samples. Sorting
// brings equal colours together, and unique then leaves one of each to count.
std::size_t distinctColours(const Bitmap& t)
{
    std::vector<std::uint32_t> all(std::size_t(t.width) * std::size_t(t.height));
    for (std::size_t i = 0; i < all.size(); ++i) std::memcpy(&all[i], t.pixel(int(i % std::size_t(t.width)), int(i / std::size_t(t.width))), 4);
    std::sort(all.begin(), all.end());
    return std::size_t(std::unique(all.begin(), all.end()) - all.begin());
}

// Tiles whose colours mostly differ: detailed parts of two photographs, a
// tile of 65,536 different colours, and 16-bit samples of which some did
// not come from bytes.
std::vector<std::pair<std::string, Bitmap>> detailedTiles()
{
    std::vector<std::pair<std::string, Bitmap>> tiles;
    tiles.emplace_back("Dragonfly", test::photographTile("Dragonfly_by_Bolly.jpg", test::kDebianCMYK, 0.2, 0.2));
    tiles.emplace_back("life", test::photographTile("life_by_Aitzol_Berasategi.jpg", test::kDebianCMYK, 0.2, 0.5));
    Bitmap different(256, 256, 4, 8);
    different.colorModel = kColorCMYK;
    // Multiplying by an odd number and xoring with a right shift can both be undone in 32 bits, so
    // different i never give the same x and all 65536 pixels differ.
    for (std::uint32_t i = 0; i < 65536; ++i) {
        std::uint32_t x = i * 0x9E3779B1u;
        x ^= x >> 16;
        x *= 0x85EBCA6Bu;
        x ^= x >> 13;
        std::memcpy(different.pixel(int(i % 256), int(i / 256)), &x, 4);
    }
    tiles.emplace_back("all different", different);
    // Six 8-bit channels (so the input cache keeps bytes); a CMYK map shows the first four.
    Bitmap six(256, 128, 6, 8);
    six.colorModel = kColorNColor;
    for (int y = 0; y < six.height; ++y)
        for (int x = 0; x < six.width; ++x) {
            // The process inks come from the second tile in the list, so the photographs have to
            // be added before this. The two further samples hold the position and must not affect
            // the output.
            std::memcpy(six.pixel(x, y), tiles[1].second.pixel(x, y), 4);
            six.pixel(x, y)[4] = std::uint8_t(x);
            six.pixel(x, y)[5] = std::uint8_t(y);
        }
    tiles.emplace_back("six channels", six);
    Bitmap wide(256, 64, 4, 16);
    wide.colorModel = kColorCMYK;
    std::uint32_t seed = 7;
    for (int y = 0; y < wide.height; ++y)
        for (int x = 0; x < wide.width; ++x)
            for (int k = 0; k < 4; ++k) {
                seed = seed * 1664525u + 1013904223u;
                // A byte times 257 repeats it in both halves: 0x12 gives 0x1212. Such values could
                // have come from an 8-bit source, the raw ones on the next line in general not.
                std::uint16_t v = std::uint16_t((seed >> 24) * 257);
                if (y % 4 == 1 && x % 37 == 5) v = std::uint16_t(seed >> 16); // not from a byte: that row pixel by pixel
                std::memcpy(wide.pixel(x, y) + 2 * k, &v, 2);
            }
    tiles.emplace_back("16-bit samples", wide);
    return tiles;
}

TEST_F(CPURendererTest, lookUpsGiveThePixelPathsBytes)
{
    Bitmap curves(256, 1, 4, 16);
    for (int i = 0; i < 256; ++i) {
        // Four differently shaped curves, so a mix-up of inks shows: cyan reaches only 51000,
        // magenta falls from 65535 to 40035, yellow is unchanged and black is bent. None of them
        // exceeds 16 bits.
        const std::uint16_t v[4] = {std::uint16_t(i * 200), std::uint16_t(65535 - i * 100), std::uint16_t(i * 257),
                                    std::uint16_t(i * i)};
        std::memcpy(curves.pixel(i, 0), v, 8);
    }
    // The functions capture nothing and therefore work as plain pointers; the bitmap passed to
    // them is the curve table, which only one set-up uses.
    struct SetUp {
        const char* what;
        void (*apply)(TileRenderer_CPU&, const Bitmap&);
    };
    const SetUp setUps[] = {
        {"plain", [](TileRenderer_CPU&, const Bitmap&) {}},
        {"seven workers", [](TileRenderer_CPU&, const Bitmap&) { TileRenderer_CPU::setWorkerCount(7); }},
        {"gamut check", [](TileRenderer_CPU& r, const Bitmap&) { r.gamutCheckEnabled = true; }},
        {"process curves", [](TileRenderer_CPU& r, const Bitmap& c) { r.setCMYK2CMYKLUT(c); }},
        {"black hidden", [](TileRenderer_CPU& r, const Bitmap&) { r.setVisibleChannels({0, 1, 2}); }},
    };
    const auto tiles = detailedTiles();
    for (const SetUp& setUp : setUps) {
        // A new renderer for each set-up, so that checks, curves and hidden channels do not carry
        // over. The static worker count does, and is put back at the end of the loop body.
        TileRenderer_CPU renderer;
        ASSERT_TRUE(renderer.setDisplay(0));
        ASSERT_TRUE(renderer.loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
        setUp.apply(renderer, curves);
        for (const auto& [name, tile] : tiles) {
            SCOPED_TRACE(std::string(setUp.what) + ", " + name);
            if (tile.samplesPerPixel == 4 && tile.bitsPerSample == 8) {
                // Tiles with few colours would hardly test the tables, so the photographs must
                // bring more than 20000.
                ASSERT_GT(distinctColours(tile), 20000u) << "lomiri-wallpapers-16.04 is needed (scripts/setup)";
            }
            Bitmap outputs[3] = {Bitmap(tile.width, tile.height, 4, 8), Bitmap(tile.width, tile.height, 4, 8),
                                 Bitmap(tile.width, tile.height, 4, 8)};
            // The pixel path comes first because output 0 is what the other two are measured
            // against.
            const TileRenderer_CPU::Colouring ways[3] = {TileRenderer_CPU::Colouring::pixelByPixel,
                                                         TileRenderer_CPU::Colouring::lookUps,
                                                         TileRenderer_CPU::Colouring::narrowLookUps};
            for (int w = 0; w < 3; ++w) {
                TileRenderer_CPU::setColouring(ways[w]);
                // Setting the tile anew for each way gives all three the same starting point.
                renderer.flushInputCache();
                ASSERT_TRUE(renderer.setBitmapForTileWithID(tile, "t"));
                Bitmap* address = &outputs[w];
                ASSERT_TRUE(renderer.renderTile("t", &address, false));
            }
            TileRenderer_CPU::setColouring(TileRenderer_CPU::Colouring::lookUps);
            for (int w = 1; w < 3; ++w) {
                int differing = 0, first = -1;
                // Exact equality is asked here, without the tolerance of one entry that the
                // reference comparison allows. The first differing byte helps to find the pixel:
                // byte 1030 belongs to pixel 257, channel 2.
                for (std::uint64_t i = 0; i < outputs[0].byteCount; ++i)
                    if (outputs[w].data[i] != outputs[0].data[i]) {
                        if (first < 0) first = int(i);
                        ++differing;
                    }
                EXPECT_EQ(differing, 0) << (w == 1 ? "look-ups" : "narrow look-ups") << ": first at byte " << first;
            }
        }
        TileRenderer_CPU::setWorkerCount(0);
    }
    TileRenderer_CPU::setColouring(TileRenderer_CPU::Colouring::lookUps);
}

// Tiles coloured together come out as each alone on one thread: whole
// tiles a worker (as many tiles as workers or more), rows of fewer tiles
// shared, tiles of other sizes and sample kinds side by side, the pixel
// path too. A tile that cannot be coloured fails alone, in its place, and
// one without a caller's bitmap is coloured into the call's own.
TEST_F(CPURendererTest, tilesColouredTogetherGiveEachTilesBytes)
{
    const auto tiles = detailedTiles();
    // All tiles must stay in the input cache through the whole test, since they are set once and
    // later only named.
    r.setInputCacheLimits(16, ~std::uint64_t(0));
    std::vector<Bitmap> alone;
    TileRenderer_CPU::setWorkerCount(1);
    for (const auto& [name, tile] : tiles) {
        ASSERT_TRUE(r.setBitmapForTileWithID(tile, name));
        alone.emplace_back(tile.width, tile.height, 4, 8);
        // The address is used up before the vector grows again, so a later move of the bitmaps
        // does no harm here.
        Bitmap* address = &alone.back();
        ASSERT_TRUE(r.renderTile(name, &address, false));
    }
    // The count leaves out two names that every case adds, the absent one and the one without a
    // bitmap. A count of 7 thus passes nine names.
    struct Case {
        const char* why;
        int workers, count;
        TileRenderer_CPU::Colouring colouring;
    };
    const Case cases[] = {
        {"one worker", 1, 7, TileRenderer_CPU::Colouring::lookUps},
        {"one tile's rows on seven workers", 7, 1, TileRenderer_CPU::Colouring::lookUps},
        {"three tiles' rows on seven workers", 7, 3, TileRenderer_CPU::Colouring::lookUps},
        {"as many tiles as workers", 5, 5, TileRenderer_CPU::Colouring::lookUps},
        {"more tiles than workers", 3, 12, TileRenderer_CPU::Colouring::lookUps},
        {"more tiles than workers, pixel by pixel", 3, 12, TileRenderer_CPU::Colouring::pixelByPixel},
        {"fewer tiles than workers, pixel by pixel", 7, 3, TileRenderer_CPU::Colouring::pixelByPixel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TileRenderer_CPU::setWorkerCount(c.workers);
        TileRenderer_CPU::setColouring(c.colouring);
        // The tiles over and over, one absent name in the middle, the last
        // without a bitmap of the caller's.
        std::vector<std::string> names;
        std::vector<std::size_t> which;
        for (int i = 0; i < c.count; ++i) {
            // With five different tiles, twelve entries use some of them three times, so the same
            // name also occurs more than once in a call.
            which.push_back(std::size_t(i) % tiles.size());
            names.push_back(tiles[which.back()].first);
        }
        // For seven tiles this is place 3. The name list and the index list get their entry at the
        // same place to stay in step; the 0 serves only to size an output for the absent tile.
        const std::size_t absent = names.size() / 2;
        names.insert(names.begin() + std::ptrdiff_t(absent), "absent");
        which.insert(which.begin() + std::ptrdiff_t(absent), 0);
        names.emplace_back(tiles[0].first);
        which.push_back(0);
        std::vector<Bitmap> outputs;
        std::vector<Bitmap*> outs;
        // The pointers collected below go into this vector, so it must not move its bitmaps while
        // growing.
        outputs.reserve(names.size());
        for (std::size_t i = 0; i + 1 < names.size(); ++i) {
            const Bitmap& tile = tiles[which[i]].second;
            outputs.emplace_back(tile.width, tile.height, 4, 8);
            std::memset(outputs.back().data, 0x11, outputs.back().byteCount);
            outs.push_back(&outputs.back());
        }
        outs.push_back(nullptr);
        const std::vector<bool> coloured = r.renderTiles(names, outs);
        ASSERT_EQ(coloured.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(std::to_string(i) + ": " + names[i]);
            // The last name must report success as well, although its output pointer is null and
            // there are no pixels to compare.
            EXPECT_EQ(coloured[i], i != absent);
            if (i == absent || !outs[i]) continue;
            EXPECT_EQ(std::memcmp(outs[i]->data, alone[which[i]].data, alone[which[i]].byteCount), 0);
        }
    }
    TileRenderer_CPU::setColouring(TileRenderer_CPU::Colouring::lookUps);
    TileRenderer_CPU::setWorkerCount(0);
}

// A tile whose spot pixels find no device-to-spectrum map fails alone: the
// tiles coloured with it are whole, in either way of sharing them.
TEST_F(CPURendererTest, aTileThatFailsAmongOthersFailsAlone)
{
    r.mapKind = 5;
    r.spotSpectralMap = std::make_unique<Bitmap>(512, 35 * 4, 4, 32);
    std::memset(r.spotSpectralMap->data, 0, r.spotSpectralMap->byteCount);
    Bitmap plain(64, 64, 5, 8);
    plain.colorModel = kColorNColor;
    // The fifth sample is 0 everywhere, so this tile never needs the absent map. The process inks
    // run up to 624 and wrap around.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int s = 0; s < 5; ++s) plain.pixel(x, y)[s] = std::uint8_t(s == 4 ? 0 : x * 3 + y * 5 + s * 40);
    // The copy differs in a single sample, so any other outcome is due to that one pixel of spot
    // ink.
    Bitmap spot = plain;
    spot.pixel(30, 40)[4] = 200;
    r.setInputCacheLimits(16, ~std::uint64_t(0));
    ASSERT_TRUE(r.setBitmapForTileWithID(plain, "plain"));
    ASSERT_TRUE(r.setBitmapForTileWithID(spot, "spot"));
    TileRenderer_CPU::setWorkerCount(1);
    Bitmap alone(64, 64, 4, 8);
    Bitmap* address = &alone;
    ASSERT_TRUE(r.renderTile("plain", &address, false));
    // Three tiles on seven workers are split into rows, while on two workers each worker takes
    // whole tiles.
    for (const int workers : {7, 2}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        TileRenderer_CPU::setWorkerCount(workers);
        std::vector<Bitmap> outputs(3, Bitmap(64, 64, 4, 8));
        test::DebugCapture capture;
        const std::vector<bool> coloured =
            r.renderTiles({"plain", "spot", "plain"}, {&outputs[0], &outputs[1], &outputs[2]});
        EXPECT_EQ(coloured, (std::vector<bool>{true, false, true}));
        // The message is expected once for each call, however many workers take part.
        EXPECT_EQ(capture.count("SpectralLUTS empty"), 1);
        EXPECT_EQ(std::memcmp(outputs[0].data, alone.data, alone.byteCount), 0);
        EXPECT_EQ(std::memcmp(outputs[2].data, alone.data, alone.byteCount), 0);
    }
    TileRenderer_CPU::setWorkerCount(0);
}

TEST(RemapChannels, lettersPickSourceChannels)
{
    Bitmap four(2, 1, 4, 8);
    for (int i = 0; i < 8; ++i) four.data[i] = std::uint8_t(10 + i);
    // The letters name the source channel for each place: a, b and d put 10, 11 and 13 into places
    // 0 to 2. Place 3 has no letter.
    auto abd = remapChannels(four, "abd", {});
    ASSERT_EQ(abd->samplesPerPixel, 4);
    const std::uint8_t expected[4] = {10, 11, 13, 13}; // channel 3 keeps its copied value
    EXPECT_EQ(std::memcmp(abd->pixel(0, 0), expected, 4), 0);

    Bitmap three(2, 1, 3, 8);
    for (int i = 0; i < 6; ++i) three.data[i] = std::uint8_t(20 + i);
    // Four places on a three-channel source widen the result to four samples. The dot leaves place
    // 2 at 0 and the letter c moves the third channel to place 3, so the second pixel 23, 24, 25
    // becomes 23, 24, 0, 25.
    auto withGap = remapChannels(three, "ab.c", {3});
    ASSERT_EQ(withGap->samplesPerPixel, 4);
    const std::uint8_t gap[4] = {23, 24, 0, 25};
    EXPECT_EQ(std::memcmp(withGap->pixel(1, 0), gap, 4), 0);

    // Letters in their natural order must leave both pixels unchanged.
    auto same = remapChannels(four, "abcd", {});
    EXPECT_EQ(std::memcmp(same->data, four.data, 8), 0);
}

} // namespace
} // namespace orvane
