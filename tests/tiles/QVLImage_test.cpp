/*
 * Tests how a pyramid image gets tiles from its provider, hands them to its renderer and writes a
 * coloured level into a file. A request reads a tile into the renderer's input cache and queues
 * its name, and renderPendingTiles later takes the queue to the renderer. Most tests fill the
 * image's fields by hand instead of opening a file, with a patterned provider whose samples tell
 * which pixel was read and a renderer that records its calls. Later tests use real CPU renderers
 * and compare the files they leave. The file tile pause, the worker count and the poison flag are
 * shared by all tests, so a test that changes one sets it again afterwards.
 */
#include "tiles/QVLImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>

#include "PoisonedArrays.h"
#include "PyramidFixtures.h"
#include "RendererFixtures.h"
#include "TileFixtures.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"
#include "tiles/JPEGInput.h"
#include "tiles/PNGInput.h"
#include "tiles/PSDInput.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFTOFProvider.h"
#include "tiles/TIFFTilesProvider.h"

namespace orvane {
namespace {

// Takes sample s of a pixel from a 16-bit bitmap. The pixel address counts bytes, hence the 2 * s,
// and memcpy avoids reading a 16-bit value through a byte pointer. On an 8-bit bitmap it would
// join two neighbouring samples.
std::uint16_t sample16(const Bitmap& b, int x, int y, int s)
{
    std::uint16_t v;
    std::memcpy(&v, b.pixel(x, y) + 2 * s, 2);
    return v;
}

TEST(ImageProviders, comeByTheEndingOfTheName)
{
    // The second argument is only a type tag: its value is a null pointer that is not used, and
    // decltype turns it into the target of the dynamic_cast. A name without a provider gives false
    // here, not a crash, because `made` is tested first.
    auto is = [](const std::string& name, auto* type) {
        const std::unique_ptr<QVLImageProvider> made = createImageProvider(name);
        return made && dynamic_cast<decltype(type)>(made.get()) != nullptr;
    };
    EXPECT_TRUE(is("image.TIFF", (TIFFTilesProvider*)nullptr));
    EXPECT_TRUE(is("/a/b.tif", (TIFFTilesProvider*)nullptr));
    EXPECT_TRUE(is("folder.tiles", (TIFFTOFProvider*)nullptr));
    EXPECT_TRUE(is("x_zoom", (TIFFTOFProvider*)nullptr)) << "no dot needed";
    EXPECT_TRUE(is("p.PNG", (PNGTilesProvider*)nullptr));
    EXPECT_TRUE(is("layers.psd", (PSDTilesProvider*)nullptr));
    EXPECT_TRUE(is("photo.jpeg", (JPEGTilesProvider*)nullptr));
    EXPECT_TRUE(is("photo.JPG", (JPEGTilesProvider*)nullptr));
    // An ending alone is not enough: "tif" has no dot and ".tif" has nothing before it, so both
    // give no provider, like an unknown ending or an empty name.
    for (const char* none : {"a.gif", "tif", ".tif", "", "notes.txt"}) EXPECT_EQ(createImageProvider(none), nullptr) << none;
}

TEST(CacheDefaults, keysAreFoundAnywhereAndNeverGoBelowTheDefaults)
{
    struct Row { const char* text; double displayWidth; CacheLimits expected; };
    // The expected limits are tiles, input megabytes and output megabytes. Each is the larger of
    // the number in the text and the default for the display width: 600 tiles count for nothing at
    // width 3840, where the default is 1000, while 1500 stands. A number too large for an int ends
    // at 2147483647, and a negative one falls back to the default.
    const Row rows[] = {
        {"", 1920, {500, 300, 300}},
        {"MAX_TILES_TO_CACHE=100", 1920, {500, 300, 300}},
        {"MAX_MB_TO_INPUT_CACHE = 800", 1920, {500, 800, 300}},
        {"x MAX_MB_TO_OUTPUT_CACHE=900\r\nMAX_TILES_TO_CACHE=  700 # any text", 1920, {700, 300, 900}},
        {"MAX_TILES_TO_CACHE=600", 3840, {1000, 500, 500}},
        {"MAX_TILES_TO_CACHE=1500\nMAX_MB_TO_INPUT_CACHE=4096", 3840, {1500, 4096, 500}},
        {"MAX_TILES_TO_CACHE\nMAX_MB_TO_INPUT_CACHE=x600", 1920, {500, 300, 300}},   // no "=", no number
        {"MAX_TILES_TO_CACHE 5000 = 800", 1920, {800, 300, 300}},   // the first "=" after the key
        {"MAX_MB_TO_INPUT_CACHE=99999999999999999999", 1920, {500, 2147483647, 300}},
        {"MAX_TILES_TO_CACHE=-7", 1920, {500, 300, 300}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const CacheLimits got = limitsForDisplayWidth(parseCacheDefaults(row.text), row.displayWidth);
        EXPECT_EQ(got.tiles, row.expected.tiles);
        EXPECT_EQ(got.inputMegabytes, row.expected.inputMegabytes);
        EXPECT_EQ(got.outputMegabytes, row.expected.outputMegabytes);
    }
}

// Only the last ending is dropped, so "press.v3.icm" keeps its "press.v3", and dots in folder
// names do not matter. Intents 0, 1 and 2 add _percep, _rel and _sat, 3 adds nothing, and the out
// of range 7 is treated as 2.
TEST(ProfileIdentifier, isTheBaseNamesAndTheIntent)
{
    EXPECT_EQ(profileIdentifier("a/b/SWOP.icc", "c/PAPER.icc", 1), "SWOP+PAPER_rel");
    EXPECT_EQ(profileIdentifier("a/b/SWOP.icc", "c/PAPER.icc", 3), "SWOP+PAPER");
    EXPECT_EQ(profileIdentifier("a/b/SWOP.icc", "", 0), "SWOP_percep");
    EXPECT_EQ(profileIdentifier("SWOP", "", 2), "SWOP_sat");
    EXPECT_EQ(profileIdentifier("/x/v1.2/press.v3.icm", "", 7), "press.v3_sat");
}

TEST(FileRendering, readsTheLevelAtMostTwiceTheSize)
{
    // A level is passed over while both of its sides are more than twice the size asked for. For
    // 1000 x 1000 the limit is 2000: 10000 x 8000 and 5000 x 4000 exceed it on both sides, 2500 x
    // 2000 does not, so level 2 is read.
    EXPECT_EQ(QVLImage::fileRenderLevel(10000, 8000, 1000, 1000), 2);
    EXPECT_EQ(QVLImage::fileRenderLevel(10000, 8000, 6000, 6000), 0);
    EXPECT_EQ(QVLImage::fileRenderLevel(10000, 8000, 10000, 1000), 0) << "both sides must stay above twice";
    // The substrate is read one level finer than the image, and level 0, which has no finer one,
    // uses level 0 itself.
    for (const auto& [level, substrate] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 2}})
        EXPECT_EQ(QVLImage::substrateLevel(level), substrate);
}

// An image with a patterned provider and a recording renderer, joined without opening a file. The
// tests can thus look at what was read and what was rendered after each call.
class Pyramid : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto r = std::make_unique<test::RecordingRenderer>();
        // The image takes ownership in setRenderer, so the plain pointer has to be taken before
        // the move. It is valid for as long as the image keeps this renderer.
        renderer = r.get();
        image.setRenderer(std::move(r));
        image.provider = &provider;
        // No file is opened here to supply the full size, so it is set by hand and must agree with
        // level 0 of the provider below.
        image.fullWidth = 4096;
        image.fullHeight = 3072;
    }
    // Declared before the image, so it is destroyed after it and the image's pointer to it does
    // not outlive it. The five levels run from 4096 x 3072 down to 256 x 192.
    test::PatternProvider provider{4096, 3072, 256, 5};
    QVLImage image;
    test::RecordingRenderer* renderer = nullptr;
};

TEST_F(Pyramid, aSolidChannelTileIsMadeWithoutReadingTheProvider)
{
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        test::PatternProvider source(512, 512, 256, 1, 4, bits);
        // With a solid channel the tile's content is known in advance: sample 2 at full strength
        // and the others at zero. That is why the list of reads has to stay empty.
        image.solidChannel = 2;
        const std::string name = image.requestTile(256, 0, &source, false, false);
        EXPECT_EQ(name, "(256,0)_0");
        EXPECT_TRUE(source.reads.empty());
        const Bitmap* stored = renderer->getInputTile(name);
        ASSERT_NE(stored, nullptr);
        // The renderer keeps 16-bit copies: full strength is 65535 whatever the source depth.
        for (int s = 0; s < 4; ++s) EXPECT_EQ(sample16(*stored, 17, 200, s), s == 2 ? 65535 : 0) << s;
        // Both depths ask for the same tile name. Without the flush, the tile stored in the 8-bit
        // pass could answer the check of the 16-bit pass.
        renderer->flushInputCache();
    }
}

TEST_F(Pyramid, theChannelOrderMovesWholeSamples)
{
    struct Row { const char* order; int first, second, third; };
    // Each letter names the old sample that goes to that place: "cab" puts old sample 2 first,
    // then 0, then 1. A fourth letter is accepted, and an empty order leaves the samples as they
    // are.
    const Row rows[] = {{"cab", 2, 0, 1}, {"bacd", 1, 0, 2}, {"abcd", 0, 1, 2}, {"", 0, 1, 2}};
    for (const int bits : {8, 16}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.order) + " " + std::to_string(bits));
            Bitmap b(1, 1, 4, bits);
            for (int s = 0; s < 4; ++s) {
                // The values are 1, 258, 515 and 772, whose two bytes both differ from sample to
                // sample, so moving single bytes instead of whole samples would show. The check
                // below undoes it: (515 - 1) / 257 is 2.
                const std::uint16_t wide = std::uint16_t(s * 257 + 1);
                if (bits == 8) b.data[s] = std::uint8_t(s);
                else std::memcpy(b.data + 2 * s, &wide, 2);
            }
            image.channelOrder = row.order;
            image.applyChannelOrder(b);
            const int got[3] = {bits == 8 ? b.data[0] : (sample16(b, 0, 0, 0) - 1) / 257,
                                bits == 8 ? b.data[1] : (sample16(b, 0, 0, 1) - 1) / 257,
                                bits == 8 ? b.data[2] : (sample16(b, 0, 0, 2) - 1) / 257};
            EXPECT_EQ(got[0], row.first);
            EXPECT_EQ(got[1], row.second);
            EXPECT_EQ(got[2], row.third);
        }
    }
}

TEST_F(Pyramid, pendingTilesRenderFourAtATime)
{
    // These requests ask neither for rendering now nor for immediate rendering, so each tile is
    // only read and its name queued.
    for (int i = 0; i < 5; ++i) image.requestTile(i * 256, 0, &provider, false, false);
    ASSERT_EQ(image.pendingTiles.size(), 5u);
    EXPECT_FALSE(image.renderPendingTiles());
    EXPECT_EQ(renderer->rendered.size(), 4u);
    EXPECT_TRUE(image.pendingTiles.empty()) << "the fifth is asked for again by the next draw";

    // Tiles without work do not count towards the four.
    renderer->rendered.clear();
    // The renderer now reports no work for any tile, so the limit of four is not reached. All six
    // are tried and the answer becomes true, meaning the queue was gone through to its end.
    renderer->rendersWork = false;
    for (int i = 0; i < 6; ++i) image.requestTile(i * 256, 256, &provider, false, false);
    EXPECT_TRUE(image.renderPendingTiles());
    EXPECT_EQ(renderer->rendered.size(), 6u);
}

// A renderer answering each tile from a script, which notes the tiles it is
// asked for and how many at once.
class ScriptedRenderer : public test::RecordingRenderer {
public:
    // A name without an entry answers false, since operator[] adds a missing one with that value.
    std::map<std::string, bool> answers;
    std::vector<std::size_t> batches;
    // Answers the whole batch here instead of going through renderTile for each tile as the base
    // class does, so it has to add the names to `rendered` itself.
    std::vector<bool> renderTiles(const std::vector<std::string>& names, const std::vector<Bitmap*>&) override
    {
        batches.push_back(names.size());
        std::vector<bool> got;
        for (const std::string& name : names) {
            rendered.push_back(name);
            got.push_back(answers[name]);
        }
        return got;
    }
};

// The queue goes to the renderer in batches of as many tiles as may still
// report work before the fourth: the tiles tried are those one at a time
// would try, in their order, with the same answer, never one past the fourth.
TEST(PendingTiles, goInBatchesThatTryWhatOneAtATimeTries)
{
    struct Row {
        const char* answers; // T: the tile reports work
        std::size_t tried;
        std::vector<std::size_t> batches;
        bool completed;
    };
    // The size of a batch is four less the tiles that have reported work, or fewer if the queue is
    // shorter. For FTTTFTT the first batch FTTT finds three, so one may follow; F adds nothing, so
    // one more follows, and its T is the fourth. That makes batches of 4, 1 and 1, six tiles
    // tried, and false because the limit was reached.
    const Row rows[] = {
        {"", 0, {}, true},
        {"TTTTT", 4, {4}, false},
        {"TTTTTT", 4, {4}, false},
        {"TTTF", 4, {4}, true},
        {"TTTFF", 5, {4, 1}, true},
        {"FFFFFF", 6, {4, 2}, true},
        {"TFTFTTT", 6, {4, 2}, false},
        {"FTTTFTT", 6, {4, 1, 1}, false},
        {"FFFFTTTTT", 8, {4, 4}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answers);
        QVLImage image;
        auto owned = std::make_unique<ScriptedRenderer>();
        ScriptedRenderer& renderer = *owned;
        image.setRenderer(std::move(owned));
        std::vector<std::string> names;
        for (const char* a = row.answers; *a; ++a) {
            char name[16];
            std::snprintf(name, sizeof name, "t%zu", names.size());
            names.emplace_back(name);
            renderer.answers[names.back()] = *a == 'T';
        }
        // The queue is filled directly, without requests. The scripted renderer needs only the
        // names, so no provider or input tile is involved.
        image.pendingTiles = names;
        EXPECT_EQ(image.renderPendingTiles(), row.completed);
        // Comparing with the first `tried` names checks the order as well as the number: no tile
        // may be skipped, repeated or tried beyond the limit.
        EXPECT_EQ(renderer.rendered, std::vector<std::string>(names.begin(), names.begin() + std::ptrdiff_t(row.tried)));
        EXPECT_EQ(renderer.batches, row.batches);
        EXPECT_TRUE(image.pendingTiles.empty());
    }
}

TEST_F(Pyramid, aTileWithARenderedFormIsNotRead)
{
    renderer->outputTiles.insert("(0,0)_0");
    EXPECT_EQ(image.requestTile(0, 0, &provider, false, false), "(0,0)_0");
    EXPECT_TRUE(provider.reads.empty());
    EXPECT_TRUE(image.pendingTiles.empty());
    // Read once into the input cache; a second request reads nothing.
    image.requestTile(256, 0, &provider, false, false);
    // The tile is already in the input cache, so this request goes straight to rendering. The
    // first request only queued it, which is why `rendered` holds the name just once.
    image.requestTile(256, 0, &provider, true, false);
    EXPECT_EQ(provider.reads.size(), 1u);
    EXPECT_EQ(renderer->rendered, (std::vector<std::string>{"(256,0)_0"})) << "renderNow renders at once";
    // A tile that cannot be read has no name and is not stored.
    provider.failing.insert(512 * 100000);
    EXPECT_EQ(image.requestTile(512, 0, &provider, false, false), "");
    EXPECT_FALSE(renderer->hasInputTile("(512,0)_0"));
    // Immediately: read, rendered and forgotten.
    EXPECT_EQ(image.requestTile(768, 256, &provider, false, true), "x(768,256)_0");
    EXPECT_FALSE(renderer->hasInputTile("x(768,256)_0"));
    EXPECT_EQ(renderer->rendered.back(), "x(768,256)_0");
}

TEST_F(Pyramid, getPixelReadsTheCurrentLevelAndKeepsItsTile)
{
    // getPixel takes full-size coordinates and shifts them to the current level. At level 2,
    // (1023, 5) becomes (255, 1), and the values come back divided by the largest 16-bit sample,
    // 65535.
    provider.setLevel(2);
    float values[8] = {};
    ChannelValues out{values, 8};
    ASSERT_TRUE(image.getPixel(1023, 5, out));
    EXPECT_FLOAT_EQ(values[0], 255.0f / 65535.0f);
    EXPECT_FLOAT_EQ(values[1], 1.0f / 65535.0f);
    EXPECT_FLOAT_EQ(values[2], 2.0f / 65535.0f);
    // This is (250, 10) in the level, inside the same 256 x 256 tile as before, so the kept tile
    // answers. The later (1100, 40) is (275, 10), in the next tile, and costs the second read.
    ASSERT_TRUE(image.getPixel(1000, 40, out));
    EXPECT_EQ(provider.reads, (std::vector<test::PatternProvider::Read>{{0, 0, 2}})) << "one tile read";
    ChannelValues two{values, 2};
    // A mark no sample can produce. It must survive a call whose capacity is two, though the
    // provider has four samples.
    values[2] = -1;
    ASSERT_TRUE(image.getPixel(1100, 40, two));
    EXPECT_EQ(values[2], -1) << "only the capacity is filled";
    EXPECT_EQ(provider.reads.size(), 2u);
    // The full width itself is already outside, as valid x run from 0 to 4095.
    EXPECT_FALSE(image.getPixel(4096, 0, out));
    EXPECT_FALSE(image.getPixel(-1, 0, out));
}

TEST_F(Pyramid, edgeTilesAreEmptyOutsideTheLevel)
{
    // 300 x 200: the tile at (256, 0) holds 44 x 200 pixels of the image.
    test::PatternProvider edge(300, 200, 256, 1, 4, 8);
    // The provider leaves the part of the tile outside the level unwritten, so the zeros checked
    // below have to come from the image's own clearing. The flag is on only during the request.
    test::thePoisonedArrays = true;
    const std::string name = image.requestTile(256, 0, &edge, false, false);
    test::thePoisonedArrays = false;
    const Bitmap* stored = renderer->getInputTile(name);
    ASSERT_NE(stored, nullptr);
    // An 8-bit sample ends up in the high byte of the stored 16-bit one. Column 43 of this tile is
    // x = 256 + 43 = 299, which the provider cuts to its low byte, 43.
    EXPECT_EQ(sample16(*stored, 43, 10, 0) >> 8, 299 & 0xFF) << "inside: the image";
    // The points are the first column past the image, the last column beside it, the first row
    // below it and the far corner.
    for (const auto& [x, y] : {std::pair{44, 0}, {255, 10}, {0, 200}, {255, 255}})
        for (int s = 0; s < 4; ++s) EXPECT_EQ(sample16(*stored, x, y, s), 0) << x << "," << y << " sample " << s;
}

TEST_F(Pyramid, theSourceProfileComesFromTheImageOrTheSupportFolder)
{
    renderer->supportFolder = "/support";
    struct Row { int samples; bool cmyk; std::string name; std::string expected; };
    // The image's profile name counts only for the CMYK source. With three samples it is ignored
    // in favour of the RGB profile, and two samples have no profile of their own, which leaves
    // just the folder.
    const Row rows[] = {
        {4, true, "", "/support/CGATS21_CRPC6.icc"},
        {4, true, "SWOP2006_Coated3v2.icc", "/support/SWOP2006_Coated3v2.icc"},
        {3, false, "ignored.icc", "/support/QVL RGB.icc"},
        {1, false, "", "/support/QVL Gray.icc"},
        {2, false, "", "/support/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        test::PatternProvider source(256, 256, 256, 1, row.samples, 8, row.cmyk);
        image.provider = &source;
        ASSERT_TRUE(image.setProfile(row.name, 1));
        EXPECT_EQ(renderer->loadedProfile, row.expected);
        EXPECT_TRUE(renderer->loadedNoSpectral);
    }
    QVLImage bare;
    EXPECT_FALSE(bare.setProfile("", 1)) << "no provider, no renderer";
}

// An embedded profile goes to a file named by its digest: the same profile
// keeps its identifier and its maps, and no new file is made for it.
TEST_F(Pyramid, anEmbeddedProfileIsWrittenOnceUnderItsDigest)
{
    // A provider with an embedded profile. The pointer it hands out leads into `bytes`, so it
    // holds only until `bytes` is changed, and the caller has to use or copy the data before that.
    class Embedded : public test::PatternProvider {
    public:
        using PatternProvider::PatternProvider;
        std::string bytes = "not really a profile, but bytes to name";
        bool getICCProfile(const std::uint8_t*& data, std::uint32_t& length) override
        {
            data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            length = std::uint32_t(bytes.size());
            return true;
        }
    } source(256, 256, 256, 1);
    image.provider = &source;
    ASSERT_TRUE(image.setProfile("", 3));
    const std::string first = renderer->loadedProfile;
    EXPECT_EQ(test::readFile(first), source.bytes);
    // The identifier is the file's base name, here without an intent suffix since intent 3 adds
    // none. Equal bytes therefore keep the same identifier.
    EXPECT_EQ(renderer->loadedID, std::filesystem::path(first).stem().string());
    ASSERT_TRUE(image.setProfile("", 3));
    EXPECT_EQ(renderer->loadedProfile, first);
    source.bytes = "another profile";
    ASSERT_TRUE(image.setProfile("", 3));
    EXPECT_NE(renderer->loadedProfile, first);
    // Three calls with two different profiles must leave two entries. The count covers the whole
    // folder, so nothing else may be written beside the profiles.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(first).parent_path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(Pyramid, renderingIntoAFileNeedsAnExactEnding)
{
    const auto folder = test::freshDir("render-into");
    // The ending is compared with its case, unlike the input names above: "out.TIF" and "out.Jpg"
    // are refused. Both counters may be null.
    for (const char* name : {"out.TIF", "out.Jpg", "out.png", "out"})
        EXPECT_FALSE(image.renderIntoFile((folder / name).string(), 100, 100, nullptr, nullptr)) << name;
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A real CPU renderer colours the level at most twice the asked size; tiles
// that cannot be read are counted and nothing is written until every tile reads.
TEST(FileRenderingOfAPyramid, writesTheLevelOrCountsTheTilesThatDidNotRead)
{
    ASSERT_FALSE(test::useBuiltResources().empty());
    // The pause is static and so applies to every image. It is taken out for speed here and set to
    // 100 again at the end of the test.
    QVLImage::setFileTilePause(0);
    test::PatternProvider source(1000, 600, 256, 3, 4, 8);
    source.names = {"Cyan", "Magenta", "Yellow", "Black"};
    QVLImage image;
    auto r = std::make_unique<TileRenderer_CPU>();
    ASSERT_TRUE(r->setDisplay(0));
    ASSERT_TRUE(r->loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
    image.setRenderer(std::move(r));
    image.provider = &source;
    image.fullWidth = 1000;
    image.fullHeight = 600;
    const auto folder = test::freshDir("rendered");
    // The -1 is a count that no call can give, so a call that does not set it would show.
    int tiles = 0, failed = -1;
    // The key is x * 100000 + y and does not include the level, so the tile at (256, 0) fails at
    // whichever level is read. At level 1, 500 x 300 is cut into 2 x 2 tiles, and this is one of
    // the four.
    source.failing.insert(256 * 100000 + 0);
    EXPECT_FALSE(image.renderIntoFile((folder / "out.tif").string(), 200, 200, &tiles, &failed));
    EXPECT_EQ(source.getLevel(), 1) << "500 x 300 is the first level within twice 200 x 200";
    EXPECT_EQ(tiles, 4);
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.tif"));

    source.failing.clear();
    ASSERT_TRUE(image.renderIntoFile((folder / "out.tif").string(), 200, 200, &tiles, &failed));
    EXPECT_EQ(failed, 0);
    TIFFInput written((folder / "out.tif").string());
    ASSERT_TRUE(written.open());
    written.readHeader();
    EXPECT_EQ(written.width, 500u);
    EXPECT_EQ(written.height, 300u);
    EXPECT_EQ(written.samplesPerPixel, 3);
    // The provider gives 300 for level 0. Level 1 has half the pixels on each side for the same
    // print size, hence 150.
    EXPECT_FLOAT_EQ(written.resolution, 150.0f);
    ASSERT_TRUE(image.renderIntoFile((folder / "out.jpeg").string(), 600, 600, &tiles, &failed));
    EXPECT_EQ(tiles, 12) << "level 0: 4 x 3 tiles";
    QVLImage::setFileTilePause(100);
}

// The files under a cache folder, by their path in it.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder)
{
    // Keys are relative paths and values whole contents, so two caches in different folders are
    // equal exactly when they hold the same files with the same bytes.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = test::readFile(entry.path());
    return files;
}

// A CPU renderer on the Debian CMYK profile, filing what it colours under `folder`.
std::unique_ptr<TileRenderer_CPU> cachingRenderer(const std::filesystem::path& folder)
{
    auto r = std::make_unique<TileRenderer_CPU>();
    // EXPECT is used because ASSERT returns without a value, which a function that returns a
    // pointer does not allow.
    EXPECT_TRUE(r->setDisplay(0));
    EXPECT_TRUE(r->loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
    r->tileCachingEnabled = true;
    r->createGLTilesCacheFolder(folder.string());
    // Sixteen tiles are allowed, more than the six its test queues, and the byte limit is set so
    // high that only the tile count matters.
    r->setInputCacheLimits(16, ~std::uint64_t(0));
    return r;
}

// Queued tiles a real CPU renderer colours in batches, its workers shared
// among a batch's tiles, leave the files and the answer one renderTile a
// tile leaves, a tile without input among them.
TEST(PendingTiles, colouredTogetherLeaveTheFilesOneAtATimeLeaves)
{
    ASSERT_FALSE(test::useBuiltResources().empty());
    test::PatternProvider source(1536, 256, 256, 1, 4, 8);
    const auto together = test::freshDir("queued-together"), alone = test::freshDir("queued-alone");
    QVLImage image;
    image.setRenderer(cachingRenderer(together));
    image.provider = &source;
    const std::unique_ptr<TileRenderer_CPU> reference = cachingRenderer(alone);
    for (int x = 0; x < 1536; x += 256) image.requestTile(x, 0, &source, false, false);
    ASSERT_EQ(image.pendingTiles.size(), 6u);
    // The name stands second in the queue and has no input tile, so it reports no work. The first
    // batch of four then finds three working tiles and a batch of one brings the fourth: five
    // names tried, four tiles filed.
    image.pendingTiles.insert(image.pendingTiles.begin() + 1, "absent");
    const std::vector<std::string> queued = image.pendingTiles;
    // The reference gets copies of the very same input tiles, so a difference in the files can
    // come only from how they were coloured. "absent" has no input and is left out.
    for (const std::string& name : queued) {
        if (const Bitmap* input = image.getRenderer()->getInputTile(name)) {
            ASSERT_TRUE(reference->setBitmapForTileWithID(*input, name));
        }
    }

    int worked = 0;
    TileRenderer_CPU::setWorkerCount(1);
    // The same rule one tile at a time, on one worker: go through the queue in order and stop at
    // the fourth tile that reports work.
    for (std::size_t i = 0; i < queued.size() && worked < 4; ++i) worked += reference->renderTile(queued[i], nullptr, false);
    TileRenderer_CPU::setWorkerCount(7);
    EXPECT_FALSE(image.renderPendingTiles());
    TileRenderer_CPU::setWorkerCount(0);
    const auto files = filesUnder(alone);
    EXPECT_EQ(files.size(), 5u) << "four tiles and the folder's fingerprint";
    EXPECT_EQ(filesUnder(together), files);
}

// The export gives the renderer its tiles in batches and writes what one
// tile at a time writes, the cache files too; with an overlay, which finds
// each tile's place in the renderer, it goes one at a time. An input cache
// that holds fewer tiles than a batch has the batch's tiles read again and
// coloured one at a time; a tile that does not read leaves the tiles read
// before it coloured and nothing written.
TEST(FileRenderingOfAPyramid, inBatchesWritesWhatOneTileAtATimeWrites)
{
    ASSERT_FALSE(test::useBuiltResources().empty());
    QVLImage::setFileTilePause(0);
    // Counts how the export calls the renderer, then lets the real one do the work: the size of
    // each renderTiles call, and the number of renderTile calls made from outside it.
    class Counting : public TileRenderer_CPU {
    public:
        std::vector<std::size_t> batches;
        int single = 0;
        bool renderTile(const std::string& name, Bitmap** out, bool flag) override
        {
            ++single;
            return TileRenderer_CPU::renderTile(name, out, flag);
        }
        std::vector<bool> renderTiles(const std::vector<std::string>& names, const std::vector<Bitmap*>& outs) override
        {
            batches.push_back(names.size());
            return TileRenderer_CPU::renderTiles(names, outs);
        }
    };
    struct Row {
        const char* why;
        bool overlay;
        std::uint32_t inputTiles;
        int failing; // the tile that does not read, -1 none
        std::vector<std::size_t> batches;
        int single;
    };
    const std::vector<std::size_t> ones(15, 1);
    // 1280 x 768 makes 5 x 3 = 15 tiles. With an overlay they go as fifteen batches of one, and
    // without one as a single batch of fifteen. A cache of three tiles cannot hold that batch, so
    // each tile goes through renderTile instead. When the eighth tile fails, only the seven before
    // it are coloured.
    const Row rows[] = {
        {"one at a time under an overlay", true, 64, -1, ones, 0},
        {"in one batch", false, 64, -1, {15}, 0},
        {"an input cache of three tiles", false, 3, -1, {}, 15},
        {"the eighth tile fails, one at a time", true, 64, 7, std::vector<std::size_t>(7, 1), 0},
        {"the eighth tile fails, in a batch", false, 64, 7, {7}, 0},
    };
    // The first run of each outcome becomes the reference for later ones. The rows are ordered so
    // that this is a run of one tile at a time, both for the whole export and for the failing one;
    // reordering them would change what is compared.
    std::map<std::string, std::string> wholeFiles, failedFiles;
    std::unique_ptr<Bitmap> written;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        test::PatternProvider source(1280, 768, 256, 1, 4, 8);
        // Tiles are numbered row by row, five to a row. Tile 7 is column 2 of row 1, at (512,
        // 256), which gives the key 512 * 100000 + 256.
        if (row.failing >= 0) source.failing.insert((row.failing % 5) * 256 * 100000 + (row.failing / 5) * 256);
        const auto folder = test::freshDir("export-batches");
        auto owned = std::make_unique<Counting>();
        Counting& r = *owned;
        EXPECT_TRUE(r.setDisplay(0));
        EXPECT_TRUE(r.loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
        r.tileCachingEnabled = true;
        r.createGLTilesCacheFolder((folder / "rendered").string());
        r.setInputCacheLimits(row.inputTiles, ~std::uint64_t(0));
        // The callback draws nothing. Its presence alone makes the export go one tile at a time,
        // so the pixels must still equal those of the other rows.
        if (row.overlay) r.setOverlayCallback(std::make_shared<int>(0), [](void*, TileRenderer&, const std::string&) {});
        QVLImage image;
        image.setRenderer(std::move(owned));
        image.provider = &source;
        image.fullWidth = 1280;
        image.fullHeight = 768;
        int tiles = 0, failed = -1;
        TileRenderer_CPU::setWorkerCount(7);
        const bool done = image.renderIntoFile((folder / "out.tif").string(), 1280, 768, &tiles, &failed);
        TileRenderer_CPU::setWorkerCount(0);
        EXPECT_EQ(done, row.failing < 0);
        EXPECT_EQ(tiles, 15);
        EXPECT_EQ(failed, row.failing < 0 ? 0 : 1);
        EXPECT_EQ(r.batches, row.batches);
        EXPECT_EQ(r.single, row.single);
        const auto files = filesUnder(folder / "rendered");
        // All 15 tiles are filed, or only the 7 before the failing one, and one more file for the
        // fingerprint. The tile count reported above stays 15 in both cases.
        EXPECT_EQ(files.size(), std::size_t(row.failing < 0 ? 15 : row.failing) + 1) << "with the fingerprint";
        std::map<std::string, std::string>& expected = row.failing < 0 ? wholeFiles : failedFiles;
        if (expected.empty()) expected = files;
        EXPECT_EQ(files, expected);
        if (row.failing >= 0) {
            EXPECT_FALSE(std::filesystem::exists(folder / "out.tif"));
            continue;
        }
        TIFFInput input((folder / "out.tif").string());
        std::unique_ptr<Bitmap> pixels = input.readImage(0);
        ASSERT_TRUE(pixels);
        if (!written) {
            written = std::move(pixels);
            continue;
        }
        // Compares every byte of the decoded image with that of the first row, so batches may not
        // change even one sample.
        EXPECT_EQ(std::memcmp(pixels->data, written->data, written->byteCount), 0);
    }
    QVLImage::setFileTilePause(100);
}

TEST(Substrate, aFolderThatWouldLeadOutOfTheTemporaryFolderIsRefused)
{
    const std::string temporary = getTempFolder();
    // The folder has to begin with the temporary folder's path and keep the last name of the
    // address.
    const std::string local = QVLImage::substrateLocalFolder("http://127.0.0.1:8080/ProofServer/substrates/paper1.tiles");
    EXPECT_EQ(local.compare(0, temporary.size(), temporary), 0) << local;
    EXPECT_EQ(std::filesystem::path(local).filename(), "paper1.tiles");
    // An empty result means refused. This covers ".." parts with either kind of slash, a relative
    // path without a host, and an address with no name after the host.
    for (const char* bad : {"http://127.0.0.1/ProofServer/substrates/../../../../etc/paper.tiles",
                            "http://127.0.0.1/..\\..\\x.tiles", "../paper.tiles", "http://h/"})
        EXPECT_EQ(QVLImage::substrateLocalFolder(bad), "") << bad;
}

} // namespace
} // namespace orvane
