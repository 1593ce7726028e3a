// The GPU renderer's tiles against the CPU renderer's, read back from the
// framebuffer with dithering stopped, on the three program paths the GPU
// renderer can take here: the GLSL effects, the fallback's ARB vertex and
// GLSL fragment programs, and (an injected GL_NV_fragment_program2) its ARB
// fragment programs over half-float textures.
//
// Tolerances: the GPU looks the display up in an 8-bit copy of the CPU's
// 16-bit table, and works in single precision in another order: 2/255.
// The spot-colour effect reads 16-bit integer spectral and spot textures
// (or half floats) where the CPU reads floats: 3/255.

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "../ProofReference.h"
#include "../RendererFixtures.h"
#include "GLTestSupport.h"
#include "support/TempRoot.h"
#include "tiles/SharedPools.h"
#include "tiles/TileRenderer_CPU.h"
#include "tiles/TileRenderer_GPU.h"
#include "tiles/TileRenderer_Hybrid.h"

namespace orvane {
namespace {

using test::GLTest;

enum class Path { glsl, fallbackGLSL, fallbackARB };
const char* pathName(Path p)
{
    return p == Path::glsl ? "GLSL" : p == Path::fallbackGLSL ? "ARB vertex + GLSL fragment" : "ARB .fp, half floats";
}

// The driver strings are overridden only around the constructor, so the injected extension affects
// just this renderer's choice of path and the next one built sees the driver's own list again. A
// GL context must be current, because glGetString returns null without one and a std::string
// cannot be built from null.
std::unique_ptr<TileRenderer_GPU> makeGPU(Path path)
{
    std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The leading space separates the added name from the last one in the driver's space-separated
    // list.
    if (path == Path::fallbackARB) overrideGLDriverStrings((extensions + " GL_NV_fragment_program2").c_str(), nullptr);
    auto r = std::make_unique<TileRenderer_GPU>(path == Path::glsl);
    overrideGLDriverStrings(nullptr, nullptr);
    return r;
}

// Deterministic tiles: flats, ramps and scattered values, the extremes among them.
Bitmap pattern(int size, int samples, int colorModel, unsigned seed)
{
    // The rules in the loop overwrite one another in order, so the flats win over the extremes and
    // the ramps. In the 16 px tile, column 3 alternates between 0 and 255 only from row 4 down,
    // because the block at rows 0 to 3 is flat.
    Bitmap t(size, size, samples, 8);
    t.colorModel = colorModel;
    t.channels = samples;
    unsigned state = seed;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int s = 0; s < samples; ++s) {
                // Unsigned arithmetic wraps by definition, so a given seed yields the same bytes
                // on every platform. The state advances for every sample, even those overwritten
                // below. The byte comes from bits 16 to 23, since the low bits of such a generator
                // repeat with short periods.
                state = state * 1103515245u + 12345u;
                std::uint8_t v = std::uint8_t(state >> 16);
                if (x < 3) v = std::uint8_t((y * 37 + s * 64) & 0xFF); // ramps
                if (x == 3) v = (y + s) % 2 ? 255 : 0;                  // the extremes
                // Blocks of 4 x 4 pixels with one value per sample: sample 0 is 10, sample 3 is
                // 130. The cast wraps for the last of eight samples, 40 * 7 + 10 = 290 becoming
                // 34.
                if ((x / 4 + y / 4) % 5 == 0) v = std::uint8_t(40 * s + 10); // flats
                t.pixel(x, y)[s] = v;
            }
    return t;
}

// The largest difference found, with its place and both values for the failure message. All fields
// stay zero when the bitmaps agree.
struct Worst {
    int gap = 0, x = 0, y = 0, channel = 0, gpu = 0, cpu = 0;
};

// The loops follow the CPU bitmap's size, so the GPU bitmap must be at least as large. Only the
// first three channels count; a difference in the fourth goes unnoticed.
Worst compare(const Bitmap& gpu, const Bitmap& cpu)
{
    Worst w;
    for (int y = 0; y < cpu.height; ++y)
        for (int x = 0; x < cpu.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int a = gpu.pixel(x, y)[c], b = cpu.pixel(x, y)[c];
                // The strict comparison keeps the first pixel, in reading order, among those
                // sharing the worst gap.
                if (std::abs(a - b) > w.gap) w = {std::abs(a - b), x, y, c, a, b};
            }
    return w;
}

void identityCurves(TileRenderer& r)
{
    // The GPU renderer starts with identity curves; the CPU one is given the same.
    Bitmap lut(256, 1, 4, 8);
    // Writes i into all four bytes of entry i, so each ink value maps to itself. This relies on
    // four 8-bit samples per pixel.
    for (int i = 0; i < 256; ++i) std::memset(lut.pixel(i, 0), i, 4);
    r.setCMYK2CMYKLUT(lut);
    Bitmap rows(256, 2, 4, 8);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 256; ++i) std::memset(rows.pixel(i, y), i, 4);
    r.setSpot2SpotLUT(rows);
}

// One configuration to compare. setUp also returns false when the maps turn out to be of another
// kind than the case is about, so a changed profile fails the test instead of quietly exercising
// another shader.
struct Case {
    const char* name;
    int tolerance;
    int samples;
    int colorModel;
    std::function<bool(TileRenderer&)> setUp; // both renderers, after setDisplay
    std::function<void(TileRenderer&)> curves = {}; // both, after the CPU's identity curves
};

// The documents' primary table: 256 x 8, 16 bits, its curves in the first
// row and the identity in the others.
void dotGainCurves(TileRenderer& r)
{
    Bitmap table(256, 8, 4, 16);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 256; ++x)
            for (int s = 0; s < 4; ++s) {
                const double v = x / 255.0;
                // The exponents are 0.6, 0.8, 1.0 and 1.2 for samples 0 to 3, so a swapped channel
                // shows up as a gap. At x = 128, v is about 0.50: sample 0 rises to about 0.66,
                // sample 2 stays, and sample 3 falls to about 0.44. The ends 0 and 1 do not move,
                // so the result always fits 16 bits.
                const double gained = y == 0 ? std::pow(v, 0.6 + 0.2 * s) : v;
                reinterpret_cast<std::uint16_t*>(table.pixel(x, y))[s] = std::uint16_t(std::lround(gained * 65535));
            }
    r.setCMYK2CMYKLUT(table);
}

class RendererParity : public GLTest {
protected:
    // One renderer holds the maps for the whole suite: the pools then build
    // each profile's maps once, not once for every pair of renderers.
    static void SetUpTestSuite()
    {
        resources = test::useBuiltResources();
        ovs = resources + "/OVS.icc";
        // A failed load is not reported here; SetUp notices it through the keeper's mapKind and
        // fails every test of the suite.
        keeper = new TileRenderer_CPU;
        if (keeper->setDisplay(0) && keeper->setSupportFolder(resources))
            keeper->loadProfileMaps(ovs, 1, "OVS_rel", false, {});
    }
    static void TearDownTestSuite()
    {
        delete keeper;
        keeper = nullptr;
    }
    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_FALSE(resources.empty());
        ASSERT_EQ(keeper->mapKind, 5) << "the standard profile " << ovs << " gives spectral CMYK maps";
        spots = test::writeSpotDefinitions(test::freshDir("parity-spots").string(),
                                           {{"Orange", 88, 55, 20}, {"Blue", 85, 35, 8}});
    }

    // Both renderers go through the same steps in the same order: the display and the support
    // folder first, then the case's own maps and spots.
    bool prepare(TileRenderer& r, const Case& c)
    {
        if (!r.setDisplay(0) || !r.setSupportFolder(resources)) return false;
        return c.setUp(r);
    }

    // Renders one tile with a fresh renderer of each type and compares the bytes. A failed ASSERT
    // leaves only this function, so the calling loops go on with the remaining paths and sizes.
    void expectParity(const Case& c, Path path, int size)
    {
        SCOPED_TRACE(std::string(c.name) + ", " + pathName(path) + ", " + std::to_string(size) + " px");
        auto gpu = makeGPU(path);
        TileRenderer_CPU cpu;
        ASSERT_TRUE(prepare(*gpu, c));
        ASSERT_TRUE(prepare(cpu, c));
        identityCurves(cpu);
        if (c.curves) {
            c.curves(*gpu);
            c.curves(cpu);
        }
        // The seed depends on the size and the sample count, for example 16 * 7 + 4 = 116, so the
        // scattered values differ between cases yet repeat from run to run. Both renderers get
        // this same bitmap.
        const Bitmap tile = pattern(size, c.samples, c.colorModel, unsigned(size) * 7 + unsigned(c.samples));
        ASSERT_TRUE(gpu->setBitmapForTileWithID(tile, "(0,0)_0"));
        ASSERT_TRUE(cpu.setBitmapForTileWithID(tile, "(0,0)_0"));
        // Dithering has to stop before the render, since its offsets would add differences that
        // have nothing to do with the colour calculation.
        gpu->advanceBitSpice(true);

        Bitmap fromGPU(size, size, 4, 8), fromCPU(size, size, 4, 8);
        // A known filler, so that a render which reports success without writing its pixels shows
        // up as a gap against the CPU's colours.
        std::memset(fromGPU.data, 0x55, fromGPU.byteCount);
        // Passing the address of a bitmap pointer makes renderTile write into the caller's bitmap.
        // With nullptr, as in the hybrid test below, the result stays in the renderer's output
        // cache.
        Bitmap* address = &fromGPU;
        test::DebugCapture capture;
        ASSERT_TRUE(gpu->renderTile("(0,0)_0", &address, false)) << capture.text();
        address = &fromCPU;
        ASSERT_TRUE(cpu.renderTile("(0,0)_0", &address, false));
        const Worst w = compare(fromGPU, fromCPU);
        EXPECT_LE(w.gap, c.tolerance) << "pixel (" << w.x << ", " << w.y << ") channel " << w.channel << ": gpu "
                                      << w.gpu << " cpu " << w.cpu << "\n"
                                      << capture.text();
        EXPECT_FALSE(gpu->hasOutputTile("(0,0)_0")) << "a tile read back is not cached";
    }

    static inline std::string resources, ovs;
    static inline TileRenderer_CPU* keeper = nullptr;
    std::string spots;
};

const Case kCases[] = {
    {"CMYK (mapKind 4)", 2, 4, kColorCMYK,
     [](TileRenderer& r) { return r.loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}) && r.mapKind == 4; }},
    {"RGB (mapKind 2)", 2, 3, kColorRGB,
     [](TileRenderer& r) {
         // The GPU renderer recorded this driver's largest texture: RGB maps take 64 grid points.
         return r.loadProfileMaps(test::kDebianSRGB, 1, "rgb", true, {}) && r.mapKind == 2 &&
                XYZ_BitmapPool().find(r.profileMapKey())->width == 64 * 64;
     }},
    {"one channel shown", 2, 4, kColorCMYK,
     [](TileRenderer& r) {
         // The maps are loaded for all four inks first; the gray profile is for the view of a
         // single channel.
         if (!r.loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}) || !r.setSingleChannelProfile(test::kDebianGray))
             return false;
         // Reducing the view to one channel is what should turn singleChannelShown on. Returning
         // that flag makes the case fail if the renderer still shows the full CMYK proof.
         r.setVisibleChannels({1});
         return r.singleChannelShown;
     }},
    {"CMYK through an eight-row curve table", 2, 4, kColorCMYK,
     [](TileRenderer& r) { return r.loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}) && r.mapKind == 4; },
     dotGainCurves},
};

// Four cases, three paths and two sizes make 24 comparisons.
TEST_F(RendererParity, processColoursOnEveryPath)
{
    for (const Case& c : kCases)
        for (Path path : {Path::glsl, Path::fallbackGLSL, Path::fallbackARB})
            for (int size : {16, 256}) expectParity(c, path, size);
}

TEST_F(RendererParity, spotColoursOnEveryPath)
{
    // These cases are built inside the test because the spot file and the standard profile are
    // known only once the fixture has run, unlike the fixed profiles of kCases. The lambdas
    // capture the local copies by value.
    const std::string file = spots;
    const std::string standard = ovs;
    const Case cases[] = {
        {"CMYK + 2 spots (mapKind 5)", 3, 6, kColorNColor,
         [=](TileRenderer& r) {
             return r.loadProfileMaps(standard, 1, "OVS_rel", false, {}) && r.mapKind == 5 &&
                    r.setupSpotColors(file, {"Orange", "Blue"}, false);
         }},
        {"spot only (mapKind 6)", 3, 2, kColorNColor,
         [=](TileRenderer& r) {
             // Loading the standard profile gives the maps of kind 5 that the lines below then
             // reinterpret.
             if (!r.loadProfileMaps(standard, 1, "OVS_rel", false, {})) return false;
             // The paper-only map of a spot-only proof: the maps' first node.
             r.mapKind = 6;
             // With no process channels, the tile's two samples are the two spots alone. Both
             // overrides come before setupSpotColors, so the spots are set up for the spot-only
             // kind.
             r.availableChannels = 0;
             return r.setupSpotColors(file, {"Orange", "Blue"}, false);
         }},
    };
    for (const Case& c : cases)
        for (Path path : {Path::glsl, Path::fallbackGLSL, Path::fallbackARB})
            for (int size : {16, 256}) expectParity(c, path, size);
}

TEST_F(RendererParity, pressProofsMatchLcms2AndTheCPU)
{
    // Press profiles colprof makes from Debian's data, shown on lcms2's sRGB
    // and an Adobe RGB display: the GPU's colours against lcms2 alone, and
    // against the CPU renderer's.
    const std::vector<std::string> displays = {test::lcmsSRGBProfile(), test::kDebianAdobeRGB};
    // The position d in this list serves both as the display number given to setDisplay and as the
    // index of the profile given to lcms2, so the two uses must keep the same order.
    test::DisplayProfiles screens(displays);
    for (const char* dataSet : {"TR002", "FOGRA29L"}) {
        const std::string press = test::pressProfile(dataSet);
        ASSERT_FALSE(press.empty()) << "argyll's colprof and icc-profiles-free's " << dataSet << ".ti3 are needed";
        const std::vector<test::ProofTile> tiles = test::proofTiles(press);
        for (int d = 0; d < int(displays.size()); ++d) {
            // A new pair of renderers for each press and display; all tiles of that combination
            // then run through the same pair.
            auto gpu = makeGPU(Path::glsl);
            TileRenderer_CPU cpu;
            for (TileRenderer* r : {static_cast<TileRenderer*>(gpu.get()), static_cast<TileRenderer*>(&cpu)}) {
                ASSERT_TRUE(r->setDisplay(std::uint32_t(d)));
                ASSERT_TRUE(r->setSupportFolder(resources));
                ASSERT_TRUE(r->loadProfileMaps(press, 1, std::string(dataSet) + "_rel", true, {}));
                ASSERT_EQ(r->mapKind, 4);
            }
            identityCurves(cpu);
            gpu->advanceBitSpice(true);
            for (const test::ProofTile& tile : tiles) {
                SCOPED_TRACE(std::string(dataSet) + " on " + displays[std::size_t(d)] + ", " + tile.name);
                Bitmap fromGPU(256, 256, 4, 8), fromCPU(256, 256, 4, 8);
                for (auto [r, out] : {std::pair<TileRenderer*, Bitmap*>{gpu.get(), &fromGPU}, {&cpu, &fromCPU}}) {
                    // Every tile is stored under the same ID, so the input cache is emptied first;
                    // otherwise the previous tile's pixels could be found under that name.
                    r->flushInputCache();
                    ASSERT_TRUE(r->setBitmapForTileWithID(tile.cmyk, "(0,0)_0"));
                    Bitmap* address = out;
                    ASSERT_TRUE(r->renderTile("(0,0)_0", &address, false));
                }
                // The lcms2 proof is computed from the two profiles and the CMYK tile without
                // either renderer, so an error the GPU and the CPU share, which the comparison
                // below would pass, is caught here.
                const test::Agreement lcms = test::compareRGB(fromGPU, test::lcmsProof(press, displays[std::size_t(d)], tile.cmyk));
                EXPECT_TRUE(lcms.within(0.5, 2)) << "GPU against lcms2: " << lcms.text();
                const test::Agreement both = test::compareRGB(fromGPU, fromCPU);
                EXPECT_TRUE(both.within(2, 2)) << "GPU against CPU: " << both.text();
            }
        }
    }
}

TEST_F(RendererParity, hybridDrawsItsEightChannelTileWithTheCacheEffect)
{
    const std::string inks = test::makeNColourProfile("parity-inks", 8, 3, 3);
    TileRenderer_Hybrid hybrid(true);
    TileRenderer_CPU cpu;
    for (TileRenderer* r : {static_cast<TileRenderer*>(&hybrid), static_cast<TileRenderer*>(&cpu)}) {
        ASSERT_TRUE(r->setDisplay(0));
        ASSERT_TRUE(r->setSupportFolder(resources));
        ASSERT_TRUE(r->loadProfileMaps(inks, 0, "inks8", false, {}));
        ASSERT_EQ(r->mapKind, 8);
        // Sample i of the tile feeds profile channel i, for all eight samples the pattern below
        // supplies.
        r->profileChannelIndices = {0, 1, 2, 3, 4, 5, 6, 7};
    }
    const int size = 64;
    const Bitmap tile = pattern(size, 8, kColorNColor, 99);
    ASSERT_TRUE(hybrid.setBitmapForTileWithID(tile, "(0,0)_0"));
    ASSERT_TRUE(cpu.setBitmapForTileWithID(tile, "(0,0)_0"));
    // No bitmap is passed, so the coloured tile remains in the output cache, where drawTile picks
    // it up.
    ASSERT_TRUE(hybrid.renderTile("(0,0)_0", nullptr, false));
    ASSERT_TRUE(hybrid.hasOutputTile("(0,0)_0"));
    Bitmap fromCPU(size, size, 4, 8);
    Bitmap* address = &fromCPU;
    ASSERT_TRUE(cpu.renderTile("(0,0)_0", &address, false));

    // Stopped here as well, because the comparison allows a difference of only 1.
    hybrid.advanceBitSpice(true);
    test::Framebuffer screen(size, size);
    ASSERT_TRUE(screen.complete());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The tile starts at the origin and is as large as both the view and the framebuffer, 64
    // pixels, so each tile pixel lands on exactly one screen pixel without scaling.
    hybrid.tileScreenX = hybrid.tileScreenY = 0;
    hybrid.tileDrawWidth = hybrid.tileDrawHeight = float(size);
    hybrid.drawViewWidth = hybrid.drawViewHeight = float(size);
    ASSERT_TRUE(hybrid.drawTile("(0,0)_0", false, 1000));
    // Kind 1 is the cache effect: the colours were already worked out on the processor, and
    // drawing only has to show them.
    EXPECT_EQ(hybrid.currentEffectKind, 1);
    const auto pixels = screen.read();
    Bitmap drawn(size, size, 4, 8);
    // The values read back are packed four per pixel, row after row: channel 0 of pixel (2, 1) is
    // at (64 + 2) * 4 = 264. Rows are copied without a flip, so the comparison also fails if the
    // tile is drawn upside down.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int c = 0; c < 4; ++c)
                drawn.pixel(x, y)[c] = std::uint8_t(pixels[(std::size_t(y) * size + x) * 4 + c]);
    const Worst w = compare(drawn, fromCPU);
    EXPECT_LE(w.gap, 1) << "pixel (" << w.x << ", " << w.y << ") channel " << w.channel << ": drawn " << w.gpu
                        << " cpu " << w.cpu;
}

} // namespace
} // namespace orvane
