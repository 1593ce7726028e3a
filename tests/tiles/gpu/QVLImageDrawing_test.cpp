// The tile pyramid with its real renderers: which renderer an image gets,
// the cache limits it gives it, and where its tiles land when it draws.

#include <cmath>
#include <cstring>
#include <filesystem>

#include "../PyramidFixtures.h"
#include "../RendererFixtures.h"
#include "GLTestSupport.h"
#include "colour/DisplayList.h"
#include "foundation/Folders.h"
#include "platform/FakeDisplays.h"
#include "support/TempRoot.h"
#include "tiles/QVLImage.h"
#include "tiles/TIFFInput.h"
#include "tiles/TileRenderer_GPU.h"
#include "tiles/TileRenderer_Hybrid.h"

namespace orvane {
namespace {

using test::GLTest;

// Flat tiles in a checker of four inks: paper, cyan, magenta, cyan and
// magenta, so a tile's edge shows where it lands.
class CheckerProvider : public test::PatternProvider {
public:
    CheckerProvider(int w, int h, int samples = 4, bool cmyk = true) : PatternProvider(w, h, 256, 4, samples, 8, cmyk)
    {
    }
    bool readTile(int x, int y, Bitmap& bitmap, bool) override
    {
        for (int row = 0; row < 256 && y + row < getHeight(); ++row)
            for (int col = 0; col < 256 && x + col < getWidth(); ++col) {
                std::uint8_t* p = bitmap.pixel(col, row);
                std::memset(p, 0, std::size_t(bitmap.bytesPerPixel));
                p[0] = (x / 256) % 2 ? 255 : 0;
                p[1] = (y / 256) % 2 ? 255 : 0;
            }
        return true;
    }
    bool readTileAt(int x, int y, Bitmap& bitmap) override { return readTile(x, y, bitmap, true); }
    std::string profile;
    bool getICCProfile(const std::uint8_t*& data, std::uint32_t& length) override
    {
        if (profile.empty()) return false;
        data = reinterpret_cast<const std::uint8_t*>(profile.data());
        length = std::uint32_t(profile.size());
        return true;
    }
};

class ImageRenderers : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        resources = test::useBuiltResources();
        ASSERT_FALSE(resources.empty());
    }
    std::string resources;
};

TEST_F(ImageRenderers, theZoomPicksTheLevel)
{
    test::PatternProvider deep(1 << 20, 1 << 19, 256, 12);
    QVLImage image;
    image.setRenderer(std::make_unique<test::RecordingRenderer>());
    image.provider = &deep;
    image.fullWidth = 1 << 20;
    image.fullHeight = 1 << 19;
    struct Row { float zoom; int level; };
    const Row rows[] = {{1.0f, 0}, {0.6f, 0}, {0.51f, 0}, {0.5f, 1}, {0.3f, 1}, {0.25f, 2}, {0.0f, 9}, {2.0f, 0}};
    for (const Row& row : rows) {
        ASSERT_TRUE(image.draw(0, 0, 0, 0, 64, 64, row.zoom, true, true, false));
        EXPECT_EQ(deep.getLevel(), row.level) << row.zoom;
    }
    // A level the provider lacks leaves its current one.
    test::PatternProvider shallow(4096, 3072, 256, 5);
    image.provider = &shallow;
    image.fullWidth = 4096;
    image.draw(0, 0, 0, 0, 64, 64, 0.5f, true, true, false);
    ASSERT_EQ(shallow.getLevel(), 1);
    image.draw(0, 0, 0, 0, 64, 64, 0.01f, true, true, false);
    EXPECT_EQ(shallow.getLevel(), 1);
    QVLImage bare;
    EXPECT_FALSE(bare.draw(0, 0, 0, 0, 64, 64, 1.0f, true, true, false)) << "no provider, no renderer";
}

TEST_F(ImageRenderers, theFormatChoosesBetweenTheGPUAndTheHybridRenderer)
{
    CheckerProvider nColour(512, 512, 5, false);
    nColour.profile = test::readFile(test::makeNColourProfile("five", 5, 5, 5));
    CheckerProvider sixCMYK(512, 512, 6, true);
    CheckerProvider cmyk(512, 512);
    struct Row { const char* why; CheckerProvider* source; int channelCount; bool useGPU; bool hybrid; };
    const Row rows[] = {
        {"CMYK on the GPU", &cmyk, 4, true, false},
        {"asked for the CPU", &cmyk, 4, false, true},
        {"five channels that are no CMYK", &nColour, 5, true, true},
        {"six CMYK-based channels, forced hybrid", &sixCMYK, 6, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        QVLImage image;
        image.channelCount = row.channelCount;
        ASSERT_TRUE(image.setProvider(resources, row.source, 0, "", 1, row.useGPU));
        ASSERT_NE(image.getRenderer(), nullptr);
        EXPECT_NE(dynamic_cast<TileRenderer_GPU*>(image.getRenderer()), nullptr);
        EXPECT_EQ(dynamic_cast<TileRenderer_Hybrid*>(image.getRenderer()) != nullptr, row.hybrid);
        EXPECT_FALSE(forceHybridRenderer()) << "the switch is restored";
        EXPECT_EQ(image.fullWidth, 512);
    }
}

TEST_F(ImageRenderers, setUpFailuresLeaveNoRenderer)
{
    QVLImage image;
    test::PatternProvider twelveBits(512, 512, 256, 1, 4, 12);
    EXPECT_FALSE(image.setProvider(resources, &twelveBits, 0, "", 1, true));
    EXPECT_EQ(image.getRenderer(), nullptr);
    // A support folder without "QVL Gray.icc".
    CheckerProvider cmyk(512, 512);
    EXPECT_FALSE(image.setProvider(test::freshDir("empty-support").string(), &cmyk, 0, "", 1, true));
    EXPECT_EQ(image.getRenderer(), nullptr);
    EXPECT_FALSE(image.setProvider("/no/such/folder", &cmyk, 0, "", 1, true));
    // The same format again keeps the renderer.
    ASSERT_TRUE(image.setProvider(resources, &cmyk, 0, "", 1, true));
    TileRenderer* kept = image.getRenderer();
    CheckerProvider another(1024, 256);
    ASSERT_TRUE(image.setProvider(resources, &another, 0, "", 1, true));
    EXPECT_EQ(image.getRenderer(), kept);
    EXPECT_EQ(image.fullWidth, 1024);
}

TEST_F(ImageRenderers, cacheLimitsFollowTheFileAndTheDisplay)
{
    const auto support = test::freshDir("support");
    for (const char* file : {"QVL Gray.icc", "CGATS21_CRPC6.icc"})
        std::filesystem::copy_file(resources + "/" + file, support / file);
    struct Row { int displayWidth; const char* file; std::uint32_t tiles; std::uint64_t inMB, outMB; };
    const Row rows[] = {
        {1920, nullptr, 500, 300, 300},
        {1920, "MAX_TILES_TO_CACHE=100\nMAX_MB_TO_INPUT_CACHE = 800\n", 500, 800, 300},
        {3840, "MAX_TILES_TO_CACHE=600", 1000, 500, 500},
        {3840, "MAX_MB_TO_OUTPUT_CACHE=3000", 1000, 500, 3000},
    };
    CheckerProvider cmyk(512, 512);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file ? row.file : "(no file)");
        platform::setDisplayBackend(std::make_shared<platform::FakeDisplayBackend>(
            std::vector<platform::DisplayHead>{platform::FakeDisplayBackend::head(1, 0, 0, row.displayWidth, 2160, true)}));
        getDisplayList().refresh(true);
        std::filesystem::remove(support / "cacheDefaults.txt");
        if (row.file) test::writeFile(support / "cacheDefaults.txt", row.file);
        QVLImage image;
        ASSERT_TRUE(image.setProvider(support.string(), &cmyk, 0, "", 1, true));
        const TileRenderer& r = *image.getRenderer();
        EXPECT_EQ(r.maxInputTiles, row.tiles);
        EXPECT_EQ(r.maxOutputTiles, row.tiles);
        EXPECT_EQ(r.maxInputBytes, row.inMB * 1048576);
        EXPECT_EQ(r.maxOutputBytes, row.outMB * 1048576);
    }
    platform::setDisplayBackend(nullptr);
    getDisplayList().refresh(true);
}

// What a frame leaves queued to be coloured between frames. The GPU renderer
// shows its tiles straight from their input: once read, none waits, and a
// drawn view needs no further frame. The tiles it renders offscreen first
// (dithered wide) and the hybrid's, coloured on the processor, wait until
// they are coloured, and the frame after that queues none.
TEST_F(ImageRenderers, aFrameQueuesOnlyTilesStillToBeColoured)
{
    struct Row {
        const char* what;
        bool useGPU, dithered, queued;
    };
    const Row rows[] = {{"GPU", true, false, false}, {"GPU dithered wide", true, true, true}, {"hybrid", false, false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CheckerProvider source(512, 512);
        QVLImage image;
        ASSERT_TRUE(image.setProvider(resources, &source, 0, "", 1, row.useGPU));
        image.getRenderer()->advanceBitSpice(!row.dithered);
        test::Framebuffer fb(512, 512);
        ASSERT_TRUE(fb.complete());
        setupOrthoProjection();
        glScissor(0, 0, 512, 512);
        ASSERT_TRUE(image.draw(0, 0, 0, 0, 512, 512, 1.0f, true, true, true));
        EXPECT_EQ(image.pendingTiles.size(), row.queued ? 4u : 0u);
        image.renderPendingTiles();
        ASSERT_TRUE(image.draw(0, 0, 0, 0, 512, 512, 1.0f, true, true, true));
        EXPECT_TRUE(image.pendingTiles.empty()) << "coloured tiles wait no more";
    }
}

// A proof exported twice by the hybrid with the rendered-tile cache on: the
// second export finds its tiles in the cache files, read into the export's
// own bitmaps, and writes what the first wrote.
TEST_F(ImageRenderers, anExportFromCachedTilesWritesWhatItsColouringWrote)
{
    CheckerProvider source(512, 512);
    QVLImage image;
    ASSERT_TRUE(image.setProvider(resources, &source, 0, "", 1, false));
    TileRenderer& r = *image.getRenderer();
    ASSERT_NE(dynamic_cast<TileRenderer_Hybrid*>(&r), nullptr);
    const auto folder = test::freshDir("export-cached");
    r.tileCachingEnabled = true;
    r.createGLTilesCacheFolder((folder / "rendered").string());
    QVLImage::setFileTilePause(0);
    ASSERT_TRUE(image.renderIntoFile((folder / "coloured.tif").string(), 512, 512, nullptr, nullptr));
    int cached = 0, missing = 0;
    r.countCachedTiles(512, 512, 256, 256, 0, cached, missing, false);
    EXPECT_EQ(missing, 0) << "every tile filed";
    ASSERT_TRUE(image.renderIntoFile((folder / "cached.tif").string(), 512, 512, nullptr, nullptr));
    QVLImage::setFileTilePause(100);
    TIFFInput coloured((folder / "coloured.tif").string()), fromFiles((folder / "cached.tif").string());
    const std::unique_ptr<Bitmap> first = coloured.readImage(0), second = fromFiles.readImage(0);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->byteCount, second->byteCount);
    EXPECT_EQ(std::memcmp(first->data, second->data, first->byteCount), 0);
    EXPECT_NE(first->pixel(300, 10)[0], first->pixel(10, 10)[0]) << "the tiles' colours, not nothing";
}

// Drawn into a framebuffer at an origin of (10, 20): a tile of level pixel
// (x, row) lands with its left edge at floor(x z) + 10 and its lower edge at
// floor(bottom z) + 20 (bottom = the level's height - row - tile height,
// counted upwards as GL does), z being the drawn tile's whole-pixel scale.
struct Placement { float zoom; int level; };
class TilePlacement : public ImageRenderers, public ::testing::WithParamInterface<std::tuple<Placement, bool>> {};

TEST_P(TilePlacement, tilesLandAtTheirScaledPositionPlusTheOrigin)
{
    const auto [placement, useGPU] = GetParam();
    CheckerProvider source(2048, 1536);
    QVLImage image;
    ASSERT_TRUE(image.setProvider(resources, &source, 0, "", 1, useGPU));
    ASSERT_EQ(dynamic_cast<TileRenderer_Hybrid*>(image.getRenderer()) != nullptr, !useGPU);
    image.getRenderer()->advanceBitSpice(true);
    test::Framebuffer fb(512, 512);
    ASSERT_TRUE(fb.complete());
    setupOrthoProjection();
    glScissor(0, 0, 512, 512); // the view sets the box its tiles are cut to
    // Queued tiles are rendered between frames, as the view does.
    for (int frame = 0; frame < 20; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(image.draw(10, 20, 0, 0, 512, 512, placement.zoom, true, true, true));
        if (image.pendingTiles.empty()) break;
        image.renderPendingTiles();
    }
    EXPECT_TRUE(image.pendingTiles.empty());
    ASSERT_EQ(source.getLevel(), placement.level);
    const int W = 2048 >> placement.level, H = 1536 >> placement.level;
    const float z = std::ceil(256.0f * placement.zoom * float(1 << placement.level)) / 256.0f;
    const int drawn = int(std::ceil(256 * z));
    auto colour = [&](int x, int y) { return fb.pixel(x, y); };
    auto same = [](const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[std::size_t(c)]) - int(b[std::size_t(c)])) > 2) return false;
        return true;
    };
    int checked = 0;
    for (int row = 0; row < H; row += 256)
        for (int x = 0; x < W; x += 256) {
            if (x + 256 > W || row + 256 > H) continue; // edge tiles draw their whole quad
            const int left = int(std::floor(float(x) * z)) + 10;
            const int lower = int(std::floor(float(H - row - 256) * z)) + 20;
            if (left + drawn > 512 || lower + drawn > 512) continue;
            SCOPED_TRACE("tile (" + std::to_string(x) + "," + std::to_string(row) + ") at " + std::to_string(left) +
                         "," + std::to_string(lower));
            const auto inside = colour(left + 1, lower + 1);
            EXPECT_TRUE(same(inside, colour(left + drawn / 2, lower + drawn / 2))) << "one flat tile";
            EXPECT_TRUE(same(inside, colour(left + drawn - 2, lower + drawn - 2)));
            EXPECT_FALSE(same(inside, colour(left - 1, lower + 1))) << "the left edge";
            EXPECT_FALSE(same(inside, colour(left + 1, lower - 1))) << "the lower edge";
            ++checked;
        }
    EXPECT_GE(checked, 2) << "whole tiles inside the view";
}

INSTANTIATE_TEST_SUITE_P(LevelsOneAndTwo, TilePlacement,
                         ::testing::Combine(::testing::Values(Placement{0.3f, 1}, Placement{0.2f, 2}),
                                            ::testing::Bool()));

} // namespace
} // namespace orvane
