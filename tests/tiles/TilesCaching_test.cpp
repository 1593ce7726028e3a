/*
 * Steps a tilesCaching pass through one pyramid level, a tileCaching() call standing for a frame.
 * Step 0 asks the owner for missing source tiles, step 1 colors tiles that lack a cache file, and
 * step 2 means finished. start() has to come first, as it fetches the renderer and the progress
 * display from the owner. The test classes below record what the pass asks of its owner, source
 * and progress display, and the tests change that recorded state between calls to play the part of
 * finished downloads.
 */
#include "tiles/TilesCaching.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "PyramidFixtures.h"
#include "RendererFixtures.h"
#include "support/TempRoot.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer_CPU.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Keeps the last value of each setting and the whole list of drawn rectangles. value starts at -1
// and percentSign at true, so a call the pass fails to make shows up in the checks.
class RecordingProgress : public TilesCachingProgress {
public:
    void setIcon(double t, double l, double b, double r) override { icon = {t, l, b, r}; }
    void setShowDownloadIcon(bool show) override { downloadIcon = show; }
    void setShowPercentSign(bool show) override { percentSign = show; }
    void setValue(int v) override { value = v; }
    void setEnabled(bool e) override { enabled = e; }
    void drawPercent(const std::array<double, 4>& rect) override { drawn.push_back(rect); }
    void release() override { released = true; }

    std::array<double, 4> icon{};
    bool downloadIcon = false, percentSign = true, enabled = false, released = false;
    int value = -1;
    std::vector<std::array<double, 4>> drawn;
};

// The image document: it downloads (requests stay under way until the test
// delivers them), redraws and alerts.
class RecordingOwner : public TilesCachingOwner {
public:
    int requestedCount() override { return int(underWay.size()); }
    void requestTile(const std::string& path) override
    {
        // A path already under way is ignored, so requests holds no repeats until a test clears or
        // replaces underWay.
        if (underWay.insert(path).second) requests.push_back(path);
    }
    bool hasLayerMaster() override { return true; }
    void setNeedsDisplay() override { ++redraws; }
    void setNeedsDisplayLater() override { ++laterRedraws; }
    bool showAlert(const std::string& message) override
    {
        // Returning false tells the pass that the message reached nobody. The tile limit test
        // relies on this to have an oversized level accepted.
        if (!hasLayout) return false;
        alerts.push_back(message);
        return true;
    }
    void setAutoTile(bool on) override { autoTile = on; }
    QVLImage* getImage() override { return image; }
    std::shared_ptr<TilesCachingProgress> makeProgress() override
    {
        // The owner keeps a reference too, so a test can still read the progress display after the
        // pass has released it.
        progress = std::make_shared<RecordingProgress>();
        return progress;
    }
    std::array<double, 4> progressRect(bool useLayoutRect) override
    {
        // The two rectangles differ in every number, so a drawn one shows which kind the pass
        // asked for.
        return useLayoutRect ? std::array<double, 4>{1, 2, 3, 4} : std::array<double, 4>{10, 20, 30, 40};
    }

    std::set<std::string> underWay;
    std::vector<std::string> requests, alerts;
    int redraws = 0, laterRedraws = 0;
    bool hasLayout = true, autoTile = true;
    QVLImage* image = nullptr;
    std::shared_ptr<RecordingProgress> progress;
};

// The pass's reader of the source pyramid: the level's tiles as files that
// are there or missing.
class SourcePyramid : public test::PatternProvider {
public:
    using PatternProvider::PatternProvider;
    bool checkLevelTiles(Bitmap& b, int& count, int& missing, bool record) override
    {
        // Both counts are cleared before the bitmap is judged, so a refusal leaves zeros and no
        // stale numbers.
        count = missing = 0;
        // The bitmap must cover the level and have a non-null data pointer, although its pixels
        // are not read here. The pass can therefore describe a level without allocating it, which
        // describedOwnPixels records.
        if (b.width < getWidth() || b.height < getHeight() || b.data == nullptr) return false;
        describedOwnPixels = b.ownsData;
        for (int y = 0; y < getHeight(); y += getTileHeight())
            for (int x = 0; x < getWidth(); x += getTileWidth()) {
                ++count;
                // Paths are x/y_level with pixel offsets, so the second tile of the top row is
                // "256/0_0".
                const std::string path = std::to_string(x) + "/" + std::to_string(y) + "_" + std::to_string(getLevel());
                if (absent.count(path)) {
                    ++missing;
                    // Entries are appended to what is there. A recount without clearMissingTiles()
                    // in between would list the same tile twice.
                    if (record) missingList.push_back(path);
                }
            }
        return true;
    }
    // The pointer refers to the live list, so clearMissingTiles() also empties what a caller still
    // holds. An empty list is reported as null.
    const std::vector<std::string>* getMissingTiles() override { return missingList.empty() ? nullptr : &missingList; }
    void clearMissingTiles() override { missingList.clear(); }

    std::set<std::string> absent;
    std::vector<std::string> missingList;
    bool describedOwnPixels = true;
};

class ShaderRenderer : public TileRenderer_CPU {
public:
    bool usesShaders() override { return true; }
};

class TilesCachingTest : public ::testing::Test {
protected:
    // Builds a pass over a level 0 of w x h pixels in 256-pixel tiles, but does not start it.
    // source is a plain pointer into the provider the pass owns, so it is valid only until the
    // pass drops that provider, for instance in reset().
    std::shared_ptr<tilesCaching> makePass(int w, int h, int levels = 1)
    {
        owner->image = &image;
        tilesCachingSettings settings;
        settings.owner = owner;
        auto pass = std::make_shared<tilesCaching>();
        pass->settings = settings;
        auto provider = std::make_unique<SourcePyramid>(w, h, 256, levels, 4, 8);
        source = provider.get();
        pass->cacheProvider = std::move(provider);
        return pass;
    }

    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
    QVLImage image;
    SourcePyramid* source = nullptr;
};

TEST_F(TilesCachingTest, aLevelIsDownloadedBeforeItIsColoured)
{
    image.setRenderer(std::make_unique<TileRenderer_CPU>());
    image.getRenderer()->tileCachingEnabled = true;
    auto pass = makePass(3000, 600);
    ASSERT_TRUE(pass->start());
    ASSERT_NE(owner->progress, nullptr);
    EXPECT_EQ(owner->progress->icon, (std::array<double, 4>{0, 0, 256, 256}));
    EXPECT_TRUE(pass->followViewLevel);
    EXPECT_EQ(pass->renderer, image.getRenderer());

    // Requests of the document still under way: wait, ask for nothing.
    owner->underWay = {"elsewhere"};
    EXPECT_TRUE(pass->tileCaching(false));
    EXPECT_EQ(pass->step, 0);
    EXPECT_TRUE(owner->requests.empty());
    owner->underWay.clear();

    // 3000 pixels need 12 columns, so this makes the whole top row missing.
    for (int x = 0; x < 3000; x += 256) source->absent.insert(std::to_string(x) + "/0_0");
    EXPECT_TRUE(pass->tileCaching(false));
    EXPECT_EQ(pass->step, 0);
    EXPECT_EQ(owner->requests.size(), 10u) << "ten under way at most";
    // The value shown is the number of missing tiles, 12, not the 10 just requested.
    EXPECT_EQ(owner->progress->value, 12);
    EXPECT_TRUE(owner->progress->downloadIcon);
    EXPECT_FALSE(owner->progress->percentSign);
    // 12 columns by 3 rows, since 600 / 256 rounds up to 3.
    EXPECT_EQ(pass->levelTileCount, 36);
    EXPECT_FALSE(source->describedOwnPixels) << "the level's pixels are never allocated";

    // Delivered: the rest is asked for, then the level is complete.
    for (const std::string& path : owner->requests) source->absent.erase(path);
    // Without this the pass would see requests still under way and merely wait, as checked above.
    // Ten tiles have arrived, so the two left bring the requests to 12.
    owner->underWay.clear();
    EXPECT_TRUE(pass->tileCaching(false));
    EXPECT_EQ(owner->requests.size(), 12u);
    source->absent.clear();
    owner->underWay.clear();
    EXPECT_TRUE(pass->tileCaching(false));
    EXPECT_EQ(pass->step, 1);
}

TEST_F(TilesCachingTest, requestsStopAtTheLimit)
{
    std::vector<std::string> list;
    for (int i = 0; i < 15; ++i) list.push_back(std::string("t") + std::to_string(i));
    struct Case {
        int limit;
        std::size_t requested;
    } cases[] = {{10, 10}, {0, 4}, {-3, 4}, {20, 15}};
    for (const Case& c : cases) {
        auto downloader = std::make_shared<RecordingOwner>();
        EXPECT_EQ(tilesCaching::downloadTile(downloader, &list, c.limit), int(c.requested)) << c.limit;
        EXPECT_EQ(downloader->requests.size(), c.requested);
        EXPECT_EQ(list.size(), 15u) << "the list stays";
        // Without a list nothing is requested, but the count of requests under way is still
        // returned.
        EXPECT_EQ(tilesCaching::downloadTile(downloader, nullptr, c.limit), int(c.requested)) << "only counted";
    }
    EXPECT_EQ(tilesCaching::downloadTile(nullptr, &list, 10), 0);
}

TEST_F(TilesCachingTest, aLevelOfTooManyTilesIsAbandonedOnce)
{
    struct Case {
        int w, h;
        bool hasLayout;
        bool abandoned;
    } cases[] = {
        {56 * 256, 54 * 256, true, true},   // 3024 tiles
        {60 * 256, 50 * 256, true, false},  // exactly 3000
        {56 * 256, 54 * 256, false, false}, // no layout to tell: accepted
    };
    for (const Case& c : cases) {
        // A fresh owner for each case, so an alert or a switched-off autoTile does not carry over
        // into the next one.
        owner = std::make_shared<RecordingOwner>();
        owner->hasLayout = c.hasLayout;
        image.setRenderer(std::make_unique<TileRenderer_CPU>());
        auto pass = makePass(c.w, c.h);
        ASSERT_TRUE(pass->start());
        // The limit is exclusive: 56 x 54 = 3024 tiles end the pass, while 60 x 50 = 3000 go on.
        // The third case is as large as the first, but its alert cannot be shown, so the level is
        // accepted.
        EXPECT_EQ(pass->tileCaching(false), !c.abandoned) << c.w;
        if (c.abandoned) {
            EXPECT_EQ(owner->alerts,
                      std::vector<std::string>{"Too many tiles to download to be beneficial at this level"});
            EXPECT_FALSE(owner->autoTile);
            EXPECT_FALSE(pass->running);
            EXPECT_FALSE(pass->followViewLevel);
            EXPECT_EQ(pass->cacheProvider, nullptr);
            EXPECT_TRUE(owner->progress->released);
            EXPECT_FALSE(pass->tileCaching(false)) << "nothing more, and no second alert";
            EXPECT_EQ(owner->alerts.size(), 1u);
        } else {
            EXPECT_TRUE(owner->alerts.empty());
            EXPECT_EQ(pass->step, 1);
            EXPECT_TRUE(owner->autoTile);
        }
    }
}

TEST_F(TilesCachingTest, aShaderRenderersPassOnlyDownloads)
{
    image.setRenderer(std::make_unique<ShaderRenderer>());
    image.getRenderer()->tileCachingEnabled = true;
    for (const bool skipGPUCheck : {false, true}) {
        auto pass = makePass(600, 600);
        ASSERT_TRUE(pass->start());
        test::LogCapture log;
        EXPECT_TRUE(pass->tileCaching(skipGPUCheck));
        // With a shader renderer the pass jumps from the download check straight to finished.
        // Skipping the GPU check leaves it at step 1, where coloring would follow.
        EXPECT_EQ(pass->step, skipGPUCheck ? 1 : 2);
        EXPECT_EQ(log.count("tileCaching: GPU implementation, no GLcachng needed\n"), skipGPUCheck ? 0 : 1);
        if (!skipGPUCheck) {
            EXPECT_FALSE(pass->tileCaching(false)) << "finished: the view resets it";
        }
    }
}

TEST_F(TilesCachingTest, aPassWithMaxTilesMovesToACoarserLevel)
{
    image.setRenderer(std::make_unique<TileRenderer_CPU>());
    auto pass = makePass(2000, 1200, 4);
    // Level 0 has 8 x 5 = 40 tiles and level 1 has 4 x 3 = 12. Level 2 is the first to fit, with 2
    // x 2 = 4, so the pass stops there although level 3 exists.
    pass->settings.maxTiles = 4;
    ASSERT_TRUE(pass->start());
    EXPECT_TRUE(pass->tileCaching(true));
    EXPECT_EQ(pass->currentLevel, 2) << "1000 x 600 has 12 tiles, 500 x 300 four";
    EXPECT_EQ(source->getLevel(), 2);
    EXPECT_EQ(pass->levelTileCount, 4);
}

TEST_F(TilesCachingTest, malformedOrStaleEntriesAreDroppedWithoutCounting)
{
    auto renderer = std::make_unique<test::RecordingRenderer>();
    test::RecordingRenderer* r = renderer.get();
    image.setRenderer(std::move(renderer));
    auto pass = makePass(1024, 1024, 2);
    ASSERT_TRUE(pass->start());
    // The key is x * 100000 + y, so the tile at 256, 0 fails to load.
    source->failing.insert(256 * 100000 + 0);
    // The first four entries name another level, have too few fields, are not numbers, or have too
    // many fields. The fifth is well formed but its tile fails.
    std::vector<std::string> list = {"0.0.1", "1.2", "a.b.0", "0.0.0.0", "256.0.0", "0.0.0", "512.0.0",
                                     "768.0.0", "0.256.0", "256.256.0", "512.256.0"};
    // None of those five uses up the limit of 4, so four good tiles are still colored in this
    // call. The result matches the two entries left in the list.
    EXPECT_EQ(tilesCaching::parseTileList(pass, &list, 4), 2);
    EXPECT_EQ(r->rendered, (std::vector<std::string>{"x(0,0)_0", "x(512,0)_0", "x(768,0)_0", "x(0,256)_0"}));
    EXPECT_EQ(list, (std::vector<std::string>{"256.256.0", "512.256.0"}));
    EXPECT_TRUE(r->inputTiles.empty()) << "immediate colourings leave no input tile";
    EXPECT_EQ(tilesCaching::parseTileList(pass, nullptr, 4), 0);
}

TEST_F(TilesCachingTest, missingCacheFilesAreColouredFourAFrame)
{
    ASSERT_FALSE(test::useBuiltResources().empty());
    auto renderer = std::make_unique<TileRenderer_CPU>();
    TileRenderer_CPU* r = renderer.get();
    ASSERT_TRUE(r->setDisplay(0));
    ASSERT_TRUE(r->loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
    r->availableChannels = 15;
    r->tileCachingEnabled = true;
    // A fresh folder makes the .tif count below start from zero.
    r->createGLTilesCacheFolder(test::freshDir("pass-rendered").string());
    image.setRenderer(std::move(renderer));
    auto pass = makePass(1000, 600);
    ASSERT_TRUE(pass->start());

    // Two of the twelve tiles were coloured before.
    for (const auto& [x, y] : {std::pair{256, 0}, {512, 512}}) ASSERT_FALSE(image.requestTile(x, y, source, true, true).empty());
    auto files = [&] {
        int n = 0;
        for (const auto& e : fs::recursive_directory_iterator(r->tileCacheFolder))
            n += e.path().extension() == ".tif";
        return n;
    };
    ASSERT_EQ(files(), 2);

    // This call finds every source tile present and moves on to step 1 without coloring anything.
    ASSERT_TRUE(pass->tileCaching(false));
    ASSERT_EQ(pass->step, 1);
    struct Frame {
        int shown, percent, files, step;
    } frames[] = {{10, 17, 6, 1}, {2, 84, 10, 1}, {2, 100, 12, 2}};
    for (const Frame& f : frames) {
        EXPECT_TRUE(pass->tileCaching(false));
        EXPECT_EQ(owner->progress->value, f.shown);
        EXPECT_FALSE(owner->progress->downloadIcon);
        EXPECT_EQ(pass->percentDone, f.percent);
        EXPECT_EQ(files(), f.files);
        EXPECT_EQ(pass->step, f.step);
    }
    EXPECT_FALSE(pass->tileCaching(false)) << "finished: the view resets it";
    pass->reset();
    EXPECT_EQ(pass->cacheProvider, nullptr);
    EXPECT_EQ(owner->progress->released, true);

    // Another key (another channel mask) starts the count over.
    auto again = makePass(1000, 600);
    ASSERT_TRUE(again->start());
    // Cache files made under the old mask do not count for this one, so all 12 tiles are missing
    // again.
    r->channelMask = 7;
    // Setting the step by hand skips the download check, so the next call goes straight to the
    // cache files.
    again->step = 1;
    EXPECT_TRUE(again->tileCaching(false));
    EXPECT_EQ(owner->progress->value, 12);
    EXPECT_EQ(again->percentDone, 0);
}

TEST_F(TilesCachingTest, progressIsDrawnWhereTheOwnerSays)
{
    image.setRenderer(std::make_unique<TileRenderer_CPU>());
    auto pass = makePass(600, 600);
    ASSERT_TRUE(pass->start());
    // The layout rectangle is used when the setting is on and the argument is false. Either a true
    // argument or the setting turned off selects the other one.
    pass->drawProgress(false);
    pass->drawProgress(true);
    pass->settings.useLayoutProgressRect = false;
    pass->drawProgress(false);
    EXPECT_EQ(owner->progress->drawn, (std::vector<std::array<double, 4>>{{1, 2, 3, 4}, {10, 20, 30, 40}, {10, 20, 30, 40}}));

    const auto progress = owner->progress;
    // The pass does not keep its owner alive, so dropping this reference destroys it. The progress
    // display was copied first to stay readable, and the later draw must add nothing to its three
    // rectangles.
    owner.reset();
    EXPECT_FALSE(pass->start()) << "the owner has gone";
    pass->drawProgress(false);
    EXPECT_EQ(progress->drawn.size(), 3u);
}

} // namespace
} // namespace orvane
