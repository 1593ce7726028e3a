// What the GPU and hybrid renderers decide and keep: which effect draws a
// tile, when a tile is rendered offscreen, the texture caches and what they
// count, the lookup textures made once, papers, dithering, names and the
// driver paths reached through injected driver strings.

#include <cmath>
#include <cstring>
#include <filesystem>

#include "../RendererFixtures.h"
#include "GLTestSupport.h"
#include "support/TempRoot.h"
#include "tiles/PrinterMaps.h"
#include "tiles/TileRenderer_GPU.h"
#include "tiles/TileRenderer_Hybrid.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::GLTest;

// Fills every byte with the same value, so a tile's colour does not depend on where it is sampled.
// Channels follow samples: 12 samples make a 12-channel tile.
Bitmap flatTile(int w, int h, int samples, std::uint8_t value, int colorModel = kColorCMYK)
{
    Bitmap t(w, h, samples, 8);
    std::memset(t.data, value, t.byteCount);
    t.colorModel = colorModel;
    t.channels = samples;
    return t;
}

// The resource folder and one CPU renderer with the OVS maps loaded live from the first test to
// the last. The GPU and hybrid renderers are made anew in each test, so caches and selected papers
// do not carry over inside them.
class GPURendererTest : public GLTest {
protected:
    static void SetUpTestSuite()
    {
        resources = test::useBuiltResources();
        keeper = new TileRenderer_CPU;
        if (keeper->setDisplay(0) && keeper->setSupportFolder(resources))
            keeper->loadProfileMaps(resources + "/OVS.icc", 1, "OVS_rel", false, {});
    }
    static void TearDownTestSuite()
    {
        delete keeper;
        keeper = nullptr;
    }
    // Both switches are program-wide and some tests leave them set, or stop early at a failed
    // ASSERT, so they are reset here. The base class then looks for GL errors and clears the
    // driver strings.
    void TearDown() override
    {
        setGPUProgramsDisabled(false);
        setForceHybridRenderer(false);
        GLTest::TearDown();
    }
    // Uses EXPECT because gtest's ASSERT macros only work in functions returning void. A failed
    // setup is therefore reported, but the renderer is still returned.
    template <class R = TileRenderer_GPU>
    std::unique_ptr<R> made(bool glsl = true)
    {
        auto r = std::make_unique<R>(glsl);
        EXPECT_TRUE(r->setDisplay(0));
        EXPECT_TRUE(r->setSupportFolder(resources));
        return r;
    }
    // The kind the renderer chose for its last draw of the tile.
    int drawnKind(TileRenderer_GPU& r, const std::string& tile)
    {
        // Bound for this one draw; its destructor puts back the former framebuffer and viewport on
        // return, so a test can call this between other GL steps.
        test::Framebuffer screen(64, 64);
        r.tileDrawWidth = r.tileDrawHeight = r.drawViewWidth = r.drawViewHeight = 64;
        // Cleared first, so that a kind left by an earlier draw cannot pass for this one's. A draw
        // that returns false also gives -1, whatever kind was set on the way.
        r.currentEffectKind = -1;
        const bool drawn = r.drawTile(tile, false, 1000);
        return drawn ? r.currentEffectKind : -1;
    }

    static inline std::string resources;
    static inline TileRenderer_CPU* keeper = nullptr;
};

// One loaded profile and one five-channel tile serve every row: the test writes mapKind and the
// channel mask directly, and only these two change between draws.
TEST_F(GPURendererTest, effectKindFollowsTheMapAndTheChannels)
{
    auto r = made();
    ASSERT_TRUE(r->loadProfileMaps(resources + "/OVS.icc", 1, "OVS_rel", false, {}));
    ASSERT_EQ(r->mapKind, 5);
    const std::string spots = test::writeSpotDefinitions(test::freshDir("kind-spots").string(), {{"Orange", 88, 55, 20}});
    ASSERT_TRUE(r->setupSpotColors(spots, {"Orange"}, false));
    // Four CMYK channels and Orange as the fifth, so bit 4 of the channel mask selects the spot.
    Bitmap five = flatTile(8, 8, 5, 60, kColorNColor);
    ASSERT_TRUE(r->setBitmapForTileWithID(five, "t"));

    // Mask 0x0F has bits 0 to 3 set, the CMYK channels alone; 0x1F adds bit 4, the spot, and that
    // one bit moves the draw from the CMYK effect to the spot effect. For the spot-only kind an
    // empty mask falls back to the CMYK effect.
    struct Row {
        const char* why;
        int mapKind;
        std::uint32_t mask;
        int kind; // -1: nothing drawn
    } rows[] = {
        {"spectral CMYK, channels 0-3 selected", 5, 0x0F, kEffectCMYK},
        {"spectral CMYK, a spot selected", 5, 0x1F, kEffectSpotColor},
        {"spot only, no channel selected", 6, 0, kEffectCMYK},
        {"spot only, channels selected", 6, 0xFFFFFFFF, kEffectSpotColor},
        {"colorimetric CMYK", 4, 0xFFFFFFFF, kEffectCMYK},
        {"RGB", 2, 0xFFFFFFFF, kEffectRGB},
        {"n-colour, colorimetric: the hybrid's", 7, 0xFFFFFFFF, -1},
        {"n-colour, spectral: the hybrid's", 8, 0xFFFFFFFF, -1},
        {"gray", 1, 0xFFFFFFFF, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        r->mapKind = row.mapKind;
        r->setChannelMask(row.mask);
        EXPECT_EQ(drawnKind(*r, "t"), row.kind);
    }
    // The message is counted before the absent name is tried, so the one occurrence comes from the
    // empty name.
    test::DebugCapture capture;
    EXPECT_FALSE(r->drawTile("", false, 1000));
    EXPECT_EQ(capture.count("NULL TILE ID-------------------\n"), 1);
    EXPECT_FALSE(r->drawTile("absent", false, 1000));
}

// Follows one tile through the choice of effect: drawn from its input, then from its rendered
// texture, then compared with a second texture, then from its input again because of a substrate.
// The steps build on each other, since the texture rendered for the comparison is still cached
// when the later draws choose.
TEST_F(GPURendererTest, renderedTilesDrawWithTheCacheOrCompareEffect)
{
    auto r = made();
    ASSERT_TRUE(r->loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
    // Makes the channel mask part of a rendered tile's name, on which the last check of this test
    // depends.
    r->buildMaskSuffix = true;
    r->setChannelMask(0xFFFFFFFF);
    // Ten tiles, and the largest 64-bit value as the byte limit, so only the number of tiles can
    // push one out.
    r->setOutputCacheLimits(10, ~std::uint64_t(0));
    r->setInputCacheLimits(10, ~std::uint64_t(0));
    ASSERT_TRUE(r->setBitmapForTileWithID(flatTile(8, 8, 4, 80), "t"));
    EXPECT_FALSE(r->renderTile("t", nullptr, false)) << "a CMYK tile is drawn from its input";
    EXPECT_EQ(drawnKind(*r, "t"), kEffectCMYK);

    // A comparison renders every tile offscreen, under the name and the mask.
    GLuint secondTexture = 0;
    r->compareMode = 2;
    // The lambda captures secondTexture by reference: assigning the variable later changes what
    // the next draw gets, with no second call here.
    ASSERT_TRUE(r->setSecondSource([&](const std::string&) { return secondTexture; }, nullptr, &secondTexture));
    ASSERT_TRUE(r->renderTile("t", nullptr, false));
    EXPECT_TRUE(r->outputTextures.textures.count("t" + r->maskSuffix));
    EXPECT_EQ(drawnKind(*r, "t"), kEffectCache) << "no second texture: the cache effect";
    tex_object_rectangle other;
    other.bind();
    Bitmap grey = flatTile(8, 8, 4, 128, kColorRGB);
    ASSERT_EQ(GLHelperFuncs::create_texture_from(grey, GL_TEXTURE_RECTANGLE_ARB, 0), GLenum(0));
    // From here the source returns a real texture name instead of 0, and the same tile draws with
    // the compare effect.
    secondTexture = other.texture;
    EXPECT_EQ(drawnKind(*r, "t"), kEffectCompare);
    // With the comparison off, the texture rendered for it is still in the output cache, which is
    // why the tile draws with the cache effect once the substrate is gone again.
    r->compareMode = 0;
    secondTexture = 0;

    r->setSubstrateFolder(test::freshDir("substrate").string());
    EXPECT_EQ(drawnKind(*r, "t"), kEffectCMYK) << "with a substrate the input texture is drawn";
    r->setSubstrateFolder("");
    EXPECT_EQ(drawnKind(*r, "t"), kEffectCache);

    // Mask 0x7 gives another suffix, so the lookup for "t" no longer matches the name stored under
    // the full mask.
    r->setChannelMask(0x7);
    EXPECT_FALSE(r->hasOutputTile("t")) << "another mask names other rendered tiles";
}

// renderTile returns false both when there is no need to render and when it cannot. In either case
// the output cache must be left as it was.
TEST_F(GPURendererTest, offscreenRendersOnlyWhenTheDrawCannotShowTheInput)
{
    auto rgb = made();
    ASSERT_TRUE(rgb->loadProfileMaps(test::kDebianSRGB, 1, "rgb", true, {}));
    ASSERT_TRUE(rgb->setBitmapForTileWithID(flatTile(8, 8, 3, 90, kColorRGB), "t"));
    EXPECT_FALSE(rgb->renderTile("t", nullptr, false)) << "an RGB source with its first channels shown";
    EXPECT_TRUE(rgb->outputTextures.textures.empty());

    auto nColour = made();
    ASSERT_TRUE(nColour->loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
    // Set by hand over an ordinary CMYK profile, so that four-channel tiles take the n-colour path
    // without an n-colour profile.
    nColour->mapKind = 7;
    // With room for one tile, "a" fills the cache, and rendering "b" would have to take its place.
    nColour->setOutputCacheLimits(1, ~std::uint64_t(0));
    ASSERT_TRUE(nColour->setBitmapForTileWithID(flatTile(8, 8, 4, 10), "a"));
    ASSERT_TRUE(nColour->setBitmapForTileWithID(flatTile(8, 8, 4, 20), "b"));
    // n-colour tiles need the hybrid: the render fails and the full cache
    // keeps what it held, whether its texture would have been drawn over
    // (the tile's size) or not.
    for (int side : {8, 16}) {
        SCOPED_TRACE(side);
        ASSERT_TRUE(nColour->setBitmapToDisplay(flatTile(side, side, 4, 200, kColorRGB), "a"));
        const GLuint kept = nColour->getOutputTextureID("a");
        const std::uint64_t bytes = nColour->outputBytes;
        EXPECT_FALSE(nColour->renderTile("b", nullptr, false));
        EXPECT_EQ(nColour->getOutputTextureID("a"), kept);
        EXPECT_EQ(nColour->outputBytes, bytes);
        EXPECT_FALSE(nColour->hasOutputTile("b"));
    }
    EXPECT_FALSE(nColour->renderTile("none", nullptr, false));

    // A read-back bitmap smaller than the tile is refused, not written past.
    Bitmap small(4, 4, 4, 8);
    // 4 x 4 pixels against a tile of 8 x 8.
    Bitmap* address = &small;
    EXPECT_FALSE(rgb->renderTile("t", &address, false));
}

// The byte counts must follow every way in and out of the caches: adding, removing, refusing a
// duplicate, recycling and flushing. A count that drifted would make the byte limit act too early
// or too late.
TEST_F(GPURendererTest, cachesCountTheBytesTheyHoldAndRecycle)
{
    auto r = made();
    ASSERT_TRUE(r->loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
    r->setInputCacheLimits(2, ~std::uint64_t(0));
    ASSERT_TRUE(r->setBitmapForTileWithID(flatTile(16, 8, 4, 1), "cmyk"));
    // The 8-bit samples are held as 16-bit ones: 16 * 8 pixels at 8 bytes make 1024.
    EXPECT_EQ(r->inputBytes, 16u * 8 * 8) << "RGBA16: 8 bytes a pixel";
    ASSERT_TRUE(r->removeInputTile("cmyk"));
    EXPECT_EQ(r->inputBytes, 0u);
    Bitmap twelve = flatTile(16, 8, 12, 1, kColorNColor);
    ASSERT_TRUE(r->setBitmapForTileWithID(twelve, "twelve"));
    // Twelve channels at four to an RGBA plane need three planes: 16 * 8 * 3 * 8 = 3072 bytes.
    EXPECT_EQ(r->inputBytes, 16u * 8 * 3 * 8) << "three planes of RGBA16";
    TextureObject* planes = r->getInputTexture("twelve");
    ASSERT_NE(planes, nullptr);
    EXPECT_EQ(planes->height, 8) << "the height of one plane";
    EXPECT_EQ(planes->channels, 12);
    EXPECT_FALSE(r->setBitmapForTileWithID(twelve, "twelve")) << "a tile handed in twice keeps the first";

    // The third tile reuses the least recently used one's texture.
    ASSERT_TRUE(r->setBitmapForTileWithID(flatTile(16, 8, 4, 2), "second"));
    // "twelve" went in first and would be the one to go. Touching it makes "second" the least
    // recently used, and that tile's texture has the size "third" needs.
    r->touchInputTile("twelve");
    // Counts the texture names made so far, so an unchanged number proves that a texture was
    // reused rather than deleted and made again.
    const std::uint64_t before = TextureObject::namesMade();
    ASSERT_TRUE(r->setBitmapForTileWithID(flatTile(16, 8, 4, 3), "third"));
    EXPECT_EQ(TextureObject::namesMade(), before) << "no new texture name";
    EXPECT_FALSE(r->hasInputTile("second"));
    EXPECT_TRUE(r->hasInputTile("twelve"));

    r->setOutputCacheLimits(2, ~std::uint64_t(0));
    // Three tiles into room for two: "o1", the oldest, leaves, and 2 * 16 * 8 * 4 = 1024 bytes of
    // RGBA8 remain.
    for (const char* name : {"o1", "o2", "o3"}) ASSERT_TRUE(r->setBitmapToDisplay(flatTile(16, 8, 4, 9, kColorRGB), name));
    EXPECT_EQ(r->outputTextures.textures.size(), 2u);
    EXPECT_FALSE(r->hasOutputTile("o1"));
    EXPECT_EQ(r->outputBytes, 2u * 16 * 8 * 4);
    r->flushAllCaches();
    std::uint64_t in = 1, out = 1;
    EXPECT_EQ(r->getCacheBytes(&in, &out), 0u);
}

// The lookup textures are found by key, so loading the same profile again must find them in place.
// The default modulation map is the exception to release: choosing another map and coming back
// drops the other one only.
TEST_F(GPURendererTest, mapTexturesAreMadeOnceAndTheDefaultModulationStays)
{
    auto r = made();
    ASSERT_TRUE(r->loadProfileMaps(resources + "/OVS.icc", 1, "OVS_rel", false, {}));
    EXPECT_TRUE(r->xyzTextures.find(r->profileMapKey()));
    EXPECT_TRUE(r->spectralTextures.find(r->profileMapKey()));
    EXPECT_TRUE(r->spectralWeightsTexture);
    const std::uint64_t before = TextureObject::namesMade();
    ASSERT_TRUE(r->loadProfileMaps(resources + "/OVS.icc", 1, "OVS_rel", false, {}));
    EXPECT_EQ(TextureObject::namesMade(), before) << "a second load makes no texture";
    EXPECT_EQ(r->xyzTextures.count(r->profileMapKey()), 1);

    ASSERT_TRUE(r->modulationTextures.find(kDefaultModulationKey));
    // A null bitmap with a null key selects the default map.
    EXPECT_TRUE(r->setModulationMap(nullptr, nullptr));
    EXPECT_TRUE(r->modulationTextures.find(kDefaultModulationKey)) << "the default map is never released";
    Bitmap paper = flatTile(4, 4, 4, 240, kColorRGB);
    ASSERT_TRUE(r->setModulationMap(&paper, "paper"));
    EXPECT_TRUE(r->modulationTextures.find("paper"));
    // Going back to the default releases "paper", the map that was in use.
    EXPECT_TRUE(r->setModulationMap(nullptr, nullptr));
    EXPECT_FALSE(r->modulationTextures.find("paper"));
    EXPECT_TRUE(r->modulationTextures.find(kDefaultModulationKey));

    auto hybrid = made<TileRenderer_Hybrid>();
    ASSERT_TRUE(hybrid->loadProfileMaps(resources + "/OVS.icc", 1, "OVS_rel", false, {}));
    EXPECT_EQ(hybrid->xyzTextures.size(), 0u) << "the hybrid draws rendered tiles only";
    EXPECT_EQ(hybrid->spectralTextures.size(), 0u);
}

// Tiles given to the hybrid together come out as one call each gives them:
// the same answers, textures, cache files and callers' bitmaps, with an
// absent tile among them, a name given twice, and one only the rendered-tile
// cache holds, read from its file into a caller's bitmap (a vector's, as
// the file export's), which stays the caller's.
TEST_F(GPURendererTest, hybridTilesTogetherAreTheTilesOneCallEachGives)
{
    // The sum wraps at 256, so neighbouring pixels and channels differ: x = 31, y = 23, s = 3
    // gives 217 + 253 + 150 = 620, stored as 108. A shifted or swapped tile would show in the
    // comparison.
    Bitmap gradient(32, 24, 4, 8);
    gradient.colorModel = kColorCMYK;
    gradient.channels = 4;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            for (int s = 0; s < 4; ++s) gradient.pixel(x, y)[s] = std::uint8_t(x * 7 + y * 11 + s * 50);
    Bitmap other = gradient;
    // Differs from the gradient in one channel of one row, enough to tell "b" from "a" if their
    // results were exchanged.
    for (int x = 0; x < 32; ++x) other.pixel(x, 5)[0] = 255;
    // Index 1 has no tile, index 2 is held by the file cache only, and index 4 repeats index 0,
    // this time with a caller's bitmap.
    const std::vector<std::string> names{"a", "absent", "c", "b", "a"};
    struct Run {
        std::unique_ptr<TileRenderer_Hybrid> r;
        fs::path folder;
        std::vector<Bitmap> mine;
        std::vector<bool> answers;
    };
    // Brings both runs to the same state in separate folders, so that neither can read a file the
    // other wrote.
    auto setUp = [&](Run& run, const char* folder) {
        run.r = made<TileRenderer_Hybrid>();
        TileRenderer_Hybrid& h = *run.r;
        ASSERT_TRUE(h.loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
        // Room for 16 tiles, far more than are used, so no eviction can make the two runs differ.
        h.setOutputCacheLimits(16, ~std::uint64_t(0));
        h.setInputCacheLimits(16, ~std::uint64_t(0));
        run.folder = test::freshDir(folder);
        h.tileCachingEnabled = true;
        h.createGLTilesCacheFolder(run.folder.string());
        ASSERT_TRUE(h.setBitmapForTileWithID(flatTile(32, 24, 4, 80), "c"));
        // Rendering with tile caching on writes the cache file that "c" is later read from.
        ASSERT_TRUE(h.renderTile("c", nullptr, false));
        // "c" is now in the file cache alone.
        ASSERT_TRUE(h.removeInputTile("c"));
        h.flushOutputCache();
        ASSERT_TRUE(h.setBitmapForTileWithID(gradient, "a"));
        ASSERT_TRUE(h.setBitmapForTileWithID(other, "b"));
        // One bitmap for each name, cleared to 0, so that pixels nobody wrote can be told from
        // rendered ones.
        run.mine = std::vector<Bitmap>(names.size(), Bitmap(32, 24, 4, 8));
        for (Bitmap& b : run.mine) b.fill(0);
    };
    // Lines up with names: the entries for "c" and the second "a" get a caller's bitmap, the null
    // ones leave the bitmap to the renderer.
    auto outsOf = [&](Run& run) {
        return std::vector<Bitmap*>{nullptr, nullptr, &run.mine[2], nullptr, &run.mine[4]};
    };

    Run together, alone;
    setUp(together, "hybrid-together");
    setUp(alone, "hybrid-alone");
    const std::vector<Bitmap*> aloneOuts = outsOf(alone);
    // One worker for the single calls and seven for the joint one, more than there are tiles, so
    // that the result is shown not to depend on how the work is shared out. The setting is static
    // and affects every CPU renderer, hence the last call with 0.
    TileRenderer_CPU::setWorkerCount(1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A copy of the pointer, because renderTile takes its address and could change it; the
        // check below compares it with the original.
        Bitmap* out = aloneOuts[i];
        alone.answers.push_back(alone.r->renderTile(names[i], out ? &out : nullptr, false));
        EXPECT_EQ(out, aloneOuts[i]) << names[i] << ": the caller's bitmap stays the caller's";
    }
    TileRenderer_CPU::setWorkerCount(7);
    together.answers = together.r->renderTiles(names, outsOf(together));
    TileRenderer_CPU::setWorkerCount(0);

    // Only the absent tile fails, and it does not stop those after it. The repeated "a" succeeds
    // as well.
    EXPECT_EQ(alone.answers, (std::vector<bool>{true, false, true, true, true}));
    EXPECT_EQ(together.answers, alone.answers);
    EXPECT_NE(alone.mine[2].pixel(3, 3)[3], 0) << "the file's colours";
    for (const std::size_t i : {std::size_t(2), std::size_t(4)})
        EXPECT_EQ(std::memcmp(together.mine[i].data, alone.mine[i].data, alone.mine[i].byteCount), 0) << names[i];
    EXPECT_EQ(together.r->outputTextures.textures.size(), alone.r->outputTextures.textures.size());
    EXPECT_EQ(together.r->outputBytes, alone.r->outputBytes);
    for (const char* name : {"a", "b", "c"}) {
        SCOPED_TRACE(name);
        const TextureObject* mine = together.r->getOutputTexture(name);
        const TextureObject* theirs = alone.r->getOutputTexture(name);
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(test::readTexture(mine->target, mine->texture, 32, 24),
                  test::readTexture(theirs->target, theirs->texture, 32, 24));
        const fs::path path = alone.r->getTileCacheFileName(name);
        // The cache file's own name and the folder right above it. The two runs differ only higher
        // up, so this relative path finds the same tile in both.
        const fs::path inFolder = path.parent_path().filename() / path.filename();
        const std::string bytes = test::readFile(alone.folder / inFolder);
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(test::readFile(together.folder / inFolder), bytes);
    }
}

TEST_F(GPURendererTest, powerOfTwoCopyWhereTextureSidesMustBe)
{
    // Set before the renderer is made, which then reports noPrograms; the fixture's TearDown
    // switches it back.
    setGPUProgramsDisabled(true);
    const std::string real = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::string without = real;
    const std::string npot = "GL_ARB_texture_non_power_of_two";
    // Erases every occurrence, since a single one left in the string would still announce the
    // extension.
    for (std::size_t at; (at = without.find(npot)) != std::string::npos;) without.erase(at, npot.size());
    auto r = made();
    EXPECT_TRUE(r->noPrograms);
    EXPECT_EQ(r->getName(), "CPU-V10,MM");
    r->setOutputCacheLimits(10, ~std::uint64_t(0));
    // The override covers the upload alone. The renderer already exists, so the extension list is
    // consulted when a bitmap is handed in, and the next upload, after the reset, keeps its size.
    overrideGLDriverStrings(without.c_str(), nullptr);
    ASSERT_TRUE(r->setBitmapToDisplay(flatTile(1000, 40, 4, 30, kColorRGB), "wide"));
    overrideGLDriverStrings(nullptr, nullptr);
    TextureObject* texture = r->getOutputTexture("wide");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->target, GLenum(GL_TEXTURE_2D));
    // The sides go different ways: 1000 shrinks to 512 while 40 grows to 64.
    EXPECT_EQ(texture->width, 512);
    EXPECT_EQ(texture->height, 64);
    ASSERT_TRUE(r->setBitmapToDisplay(flatTile(1000, 40, 4, 30, kColorRGB), "kept"));
    EXPECT_EQ(r->getOutputTexture("kept")->width, 1000) << "with the extension the bitmap goes as it is";
    // Without programs only rendered tiles are drawn, as plain textures.
    EXPECT_EQ(drawnKind(*r, "wide"), kEffectCache);
}

// Each row feeds the constructor a driver description and checks the limits it derives, so paths
// for other graphics cards run on whatever driver the tests have.
TEST_F(GPURendererTest, driverStringsChooseThePath)
{
    // A null renderer keeps the driver's own name, and -1 for largest means the driver's own
    // texture limit.
    struct Row {
        const char* why;
        bool glsl;
        const char* renderer;
        const char* extra;
        int depth, largest;
        bool halfFloats;
    } rows[] = {
        {"GLSL", true, nullptr, "", 16, -1, false},
        {"fallback, ARB vertex + GLSL fragment", false, nullptr, "", 16, -1, false},
        {"fallback on a GeForce", false, "GeForce 6800/PCIe/SSE2", "", 10, -1, false},
        {"fallback on a GeForce 7300 GT", false, "GeForce 7300 GT/PCI/SSE2", "", 10, 2048, false},
        {"fallback with NV fragment programs", false, nullptr, " GL_NV_fragment_program2", 16, -1, true},
    };
    const std::string real = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    GLint driverLargest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driverLargest);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The extra text starts with a space, so the added extension stays a word of its own in
        // the list.
        overrideGLDriverStrings((real + row.extra).c_str(), row.renderer);
        // The strings matter while the constructor runs and are put back right after. The bit
        // depth and largest side it settles on are read through free functions, not from r, so
        // each new renderer replaces the values of the one before.
        TileRenderer_GPU r(row.glsl);
        overrideGLDriverStrings(nullptr, nullptr);
        EXPECT_FALSE(r.noPrograms);
        EXPECT_EQ(r.getName(), "GPU");
        EXPECT_EQ(textureBitDepth(), row.depth);
        EXPECT_EQ(maxTextureSize(), row.largest > 0 ? row.largest : driverLargest);
        EXPECT_EQ(r.noHalfFloat, !row.halfFloats);
    }
    // Back to this driver's values for the renderers that follow.
    TileRenderer_GPU restore(true);
    EXPECT_GE(maxTextureSize(), 4096) << "the RGB maps take 64 grid points here";
    // Without GLSL the hybrid is named plain "CPU"; with programs disabled it takes the longer
    // name, even when GLSL is asked for.
    auto hybrid = made<TileRenderer_Hybrid>(false);
    EXPECT_EQ(hybrid->getName(), "CPU");
    setGPUProgramsDisabled(true);
    auto disabled = made<TileRenderer_Hybrid>(true);
    EXPECT_EQ(disabled->getName(), "CPU-V10,MM");
}

// Places a tile away from the window's corner and samples just inside and just outside each edge,
// so an offset of one pixel, a flip or a wrong size fails at least one row.
TEST_F(GPURendererTest, onScreenTileLandsAtItsWindowPosition)
{
    auto r = made();
    // Four quadrants; bitmap row 0 is the texture's first row.
    Bitmap corners(32, 32, 4, 8);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            std::uint8_t* p = corners.pixel(x, y);
            // Red marks the left half and green the first 16 rows, so each quadrant has its own
            // pair and a mirrored tile cannot pass.
            p[0] = x < 16 ? 255 : 0;
            p[1] = y < 16 ? 255 : 0;
            p[2] = 100;
            p[3] = 255;
        }
    ASSERT_TRUE(r->setBitmapToDisplay(corners, "t"));
    // Resets the dithering offset to 0, so that the colours can be compared exactly.
    r->advanceBitSpice(true);
    test::Framebuffer screen(128, 128);
    // At (40, 30) with a side of 32 the tile covers x 40 to 71 and y 30 to 61, counted from the
    // window's top.
    r->tileScreenX = 40;
    r->tileScreenY = 30;
    r->tileDrawWidth = r->tileDrawHeight = 32;
    r->drawViewWidth = r->drawViewHeight = 128;
    ASSERT_TRUE(r->drawTile("t", false, 1000));
    EXPECT_EQ(r->currentEffectKind, kEffectCache);
    // Window pixels (y down) to the framebuffer's rows (bottom up).
    auto at = [&](int x, int y) { return screen.pixel(x, 127 - y); };
    // The tile's first row lands at the bottom, y = 61. Columns 39 and 72 and rows 29 and 62 are
    // the first ones outside and must keep the cleared black.
    struct Row {
        const char* why;
        int x, y, red, green, blue;
    } rows[] = {
        {"lower left: the tile's first row and column", 40, 61, 255, 255, 100},
        {"lower right", 71, 61, 0, 255, 100},
        {"upper left: the tile's last row", 40, 30, 255, 0, 100},
        {"upper right", 71, 30, 0, 0, 100},
        {"left of the tile", 39, 45, 0, 0, 0},
        {"right of the tile", 72, 45, 0, 0, 0},
        {"above the tile", 50, 29, 0, 0, 0},
        {"below the tile", 50, 62, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto p = at(row.x, row.y);
        EXPECT_EQ(p[0], row.red);
        EXPECT_EQ(p[1], row.green);
        EXPECT_EQ(p[2], row.blue);
    }
}

// Passing false moves the offset one step on; passing true sets it back to 0 and turns the wide
// offscreen format off.
TEST_F(GPURendererTest, ditheringSteps)
{
    auto r = made();
    // A third of 1/256, so three steps make one full round.
    const float step = 1.0f / 768.0f;
    r->advanceBitSpice(true);
    // Counted from the reset to 0: one step, two steps, then back to 0.
    const float expected[] = {step, 2 * step, 0};
    for (float e : expected) {
        r->advanceBitSpice(false);
        EXPECT_FLOAT_EQ(r->bitSpice, e);
        // Stays true even when the offset comes round to 0, so bitSpice alone does not tell
        // dithering from its reset.
        EXPECT_TRUE(r->wideOffscreen);
    }
    r->advanceBitSpice(true);
    EXPECT_EQ(r->bitSpice, 0.0f);
    EXPECT_FALSE(r->wideOffscreen);
}

TEST_F(GPURendererTest, paperIsLoadedOnceFromTheSupportFolder)
{
    // A support folder of our own: its nosubstrate.tif goes after the first draw.
    const fs::path folder = test::freshDir("paper-support");
    // Copies the files directly in the folder and skips subfolders.
    for (const auto& entry : fs::directory_iterator(resources))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
    auto r = made();
    ASSERT_TRUE(r->setSupportFolder(folder.string()));
    ASSERT_TRUE(r->loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
    ASSERT_TRUE(r->setBitmapForTileWithID(flatTile(8, 8, 4, 0), "t"));
    // Setting the folder and loading a profile do not load the paper; the first draw does.
    EXPECT_EQ(r->substrateTexture, nullptr);
    ASSERT_EQ(drawnKind(*r, "t"), kEffectCMYK);
    ASSERT_NE(r->substrateTexture, nullptr);
    EXPECT_EQ(r->substrateTexture->width, 64) << "the build's white nosubstrate.tif";
    // A bare pointer to the texture that substrateTexture owns, kept to compare with later.
    TextureObject* paper = r->currentPaperTexture;
    EXPECT_EQ(paper, r->substrateTexture.get());
    // With the file gone, a second read would fail, so a draw that still has its paper must have
    // reused the texture.
    fs::remove(folder / "nosubstrate.tif");
    ASSERT_EQ(drawnKind(*r, "t"), kEffectCMYK);
    EXPECT_EQ(r->currentPaperTexture, paper) << "later tiles reuse it";

    Bitmap cream = flatTile(4, 4, 4, 230, kColorRGB);
    // Loading a paper also makes it the current one.
    ASSERT_TRUE(r->loadPaperTexture("cream", cream));
    EXPECT_NE(r->currentPaperTexture, paper);
    // An unknown name leaves no paper selected instead of keeping the former one.
    EXPECT_FALSE(r->selectPaperTexture("missing"));
    EXPECT_EQ(r->currentPaperTexture, nullptr);
    EXPECT_TRUE(r->selectPaperTexture("cream"));
    // Drops the default paper too, so the pointer kept above must not be used after this.
    r->clearPaperTextures();
    EXPECT_EQ(r->currentPaperTexture, nullptr);
    EXPECT_EQ(r->substrateTexture, nullptr);
}

// The hybrid keeps input tiles on the CPU side, renders there and uploads the result, so only its
// output cache holds textures.
TEST_F(GPURendererTest, hybridRendersOnTheCPUAndEntersTheTile)
{
    auto hybrid = made<TileRenderer_Hybrid>();
    EXPECT_FALSE(hybrid->usesShaders());
    EXPECT_TRUE(hybrid->isGLRenderer());
    ASSERT_TRUE(hybrid->loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
    hybrid->setOutputCacheLimits(1, ~std::uint64_t(0));
    ASSERT_TRUE(hybrid->setBitmapForTileWithID(flatTile(8, 4, 4, 50), "t"));
    EXPECT_TRUE(hybrid->hasInputTile("t"));
    EXPECT_TRUE(hybrid->inputTextures.textures.empty()) << "input tiles stay on the CPU side";
    ASSERT_TRUE(hybrid->renderTile("t", nullptr, false)) << "its own bitmap, freed after";
    TextureObject* entered = hybrid->getOutputTexture("t");
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->width, 8);
    EXPECT_EQ(entered->height, 4);
    // 8 * 4 pixels at 4 bytes make 128, half of what the same pixels would take as RGBA16.
    EXPECT_EQ(hybrid->outputBytes, 8u * 4 * 4) << "RGBA8";

    Bitmap mine(8, 4, 4, 8);
    // Passing the address of a pointer to a bitmap makes the renderer write into that bitmap; the
    // pointer must come back unchanged.
    Bitmap* address = &mine;
    ASSERT_TRUE(hybrid->renderTile("t", &address, false));
    EXPECT_EQ(address, &mine);
    EXPECT_NE(mine.pixel(0, 0)[3], 0) << "the caller's bitmap holds the colours";

    // The cache has room for one tile, so a failed render that made room first would lose "t".
    const GLuint kept = hybrid->getOutputTextureID("t");
    EXPECT_FALSE(hybrid->renderTile("absent", nullptr, false));
    EXPECT_EQ(hybrid->getOutputTextureID("t"), kept);
    EXPECT_EQ(hybrid->outputTextures.textures.size(), 1u);

    // A substrate folder: the rendered tile is drawn over the paper, not nothing.
    hybrid->setSubstrateFolder(test::freshDir("hybrid-substrate").string());
    EXPECT_EQ(drawnKind(*hybrid, "t"), kEffectCache);
    hybrid->flushInputCache();
    EXPECT_FALSE(hybrid->hasInputTile("t")) << "a flush empties the CPU-side cache too";
}

// Covers the factory and the error check. The force switch is read when a renderer is made, so the
// GPU renderer made before it stays what it is.
TEST_F(GPURendererTest, makingAndCheckingTheRenderer)
{
    std::unique_ptr<TileRenderer> gpu(createGLTileRenderer(0));
    ASSERT_TRUE(gpu);
    EXPECT_TRUE(gpu->usesShaders());
    EXPECT_EQ(dynamic_cast<TileRenderer_GPU&>(*gpu).getName(), "GPU");
    setForceHybridRenderer(true);
    std::unique_ptr<TileRenderer> hybrid(createGLTileRenderer(0));
    ASSERT_TRUE(hybrid);
    EXPECT_NE(dynamic_cast<TileRenderer_Hybrid*>(hybrid.get()), nullptr);
    setForceHybridRenderer(false);

    glEnable(GLenum(0x1234)); // not an enable: GL_INVALID_ENUM
    test::DebugCapture capture;
    // The first check reports the error and takes it off GL's list, so the second succeeds and the
    // fixture's TearDown finds nothing.
    EXPECT_FALSE(checkGLError("step"));
    EXPECT_EQ(capture.count("*** Tile Engine: Error after step: invalid enumerant\n"), 1) << capture.text();
    EXPECT_TRUE(checkGLError("step"));

    // Leaves the thread without a current context, the one condition under which the factory is
    // expected to return null here.
    test::glContext()->release();
    EXPECT_EQ(createGLTileRenderer(0), nullptr) << "no context, no renderer";
    // Every test shares this context, and TearDown calls glGetError, so it must be current again
    // before the test ends.
    ASSERT_TRUE(test::makeTestContextCurrent());
}

} // namespace
} // namespace orvane
