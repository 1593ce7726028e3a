// An image document's pre-rendered tile cache: switched on for large ink
// images, the view's pass made and started, the menu toggles, the cache
// cleared inside the session's image cache only.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../tiles/PyramidFixtures.h"
#include "DocumentFakes.h"
#include "TestImageView.h"
#include "tiles/TilesCaching.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

// Gives an image document a view, a provider and a recording renderer without any window or
// download, so that the cache switches can be tried one by one.
class ImageTilesCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        image->localFolder = test::freshDir("image-local").string();
        image->cacheFolder = image->localFolder;
        layout->images.push_back(image);
        layout->selected = image;
    }
    /// The image's view with a tiled image of spp samples and w x h pixels.
    test::TestImageView& giveView(int spp, int w, int h)
    {
        auto view = std::make_shared<test::TestImageView>();
        view->image = std::make_unique<QVLImage>();
        // Kept in the fixture because the tiled image holds only a plain pointer to its provider,
        // which must live as long as it is used.
        source = std::make_unique<test::PatternProvider>(w, h, 256, 3, spp, 8);
        view->image->provider = source.get();
        view->image->fullWidth = w;
        view->image->fullHeight = h;
        view->image->setRenderer(std::make_unique<test::RecordingRenderer>());
        image->imageView = view;
        image->provider = std::make_unique<test::PatternProvider>(w, h, 256, 3, spp, 8);
        // The document has its own provider, apart from the view's. Its level is the one the
        // caching pass takes over, checked later as settings.level.
        image->provider->setLevel(1);
        return *view;
    }
    // Can be used only after giveView, which supplies the view and its renderer.
    TileRenderer& renderer() { return *image->getTileRenderer(); }

    std::shared_ptr<test::FakeImagesLayout> layout = std::make_shared<test::FakeImagesLayout>();
    std::shared_ptr<qvlImg> image = makeSharedImg(layout);
    std::unique_ptr<test::PatternProvider> source;
};

// The cache needs more than three samples and at least one side of 7000 pixels or more. So 7000 by
// 100 is enough with five samples, 6999 by 6999 is not, and three samples never are.
TEST_F(ImageTilesCache, onlyLargeImagesOfMoreThanThreeSamplesSwitchTheCacheOn)
{
    struct Case {
        int spp, w, h;
        bool on;
    } cases[] = {{3, 10000, 10000, false}, {5, 7000, 100, true}, {5, 6999, 6999, false}, {4, 100, 7000, true}};
    for (const Case& c : cases) {
        giveView(c.spp, c.w, c.h);
        image->checkEnableGLTilesCaching();
        EXPECT_EQ(image->isGLCachingEnabled(), c.on) << c.spp << " " << c.w << "x" << c.h;
        EXPECT_EQ(renderer().tileCacheFolder, c.on ? image->localFolder + "/rendered" : "");
        EXPECT_FALSE(image->isAutoTileEnabled()) << "the pass is not started by the size";
    }
    // The last case left caching on, so the false that follows comes from the missing view.
    image->imageView.reset();
    image->checkEnableGLTilesCaching(); // no view: nothing
    EXPECT_FALSE(image->isGLCachingEnabled());
}

TEST_F(ImageTilesCache, theAutoTileSwitchMakesStartsAndResetsTheViewsPass)
{
    test::TestImageView& view = giveView(5, 8000, 8000);
    // With glAutoTile off this call makes nothing, even for an image large enough for the cache.
    image->checkRestartGLTilesCaching();
    EXPECT_EQ(view.pass, nullptr) << "glAutoTile off: no pass";

    // One call turns on both switches, creates the rendered folder, and makes and starts the pass.
    image->restartGLTilesCaching(true);
    EXPECT_TRUE(image->isAutoTileEnabled());
    EXPECT_TRUE(image->isGLCachingEnabled());
    EXPECT_TRUE(fs::is_directory(image->localFolder + "/rendered"));
    // Holding the pass here keeps it alive after the view replaces it, so a new one cannot turn up
    // at the same address and pass for the old.
    const std::shared_ptr<tilesCaching> pass = view.pass;
    ASSERT_NE(pass, nullptr);
    EXPECT_TRUE(pass->running);
    EXPECT_EQ(pass->settings.level, 1);
    EXPECT_EQ(pass->settings.cacheFolder, image->cacheFolder);
    // The pass holds its owner weakly, so the pointer has to be locked before it can be compared.
    EXPECT_EQ(pass->settings.owner.lock(), image->cachingOwner());
    EXPECT_EQ(pass->renderer, image->getTileRenderer());

    image->checkRestartGLTilesCaching();
    EXPECT_EQ(view.pass, pass) << "a running pass is left alone";

    image->restartGLTilesCaching(false);
    EXPECT_EQ(view.pass, pass) << "the pass object stays";
    EXPECT_FALSE(pass->running);
    // Sets the flag alone, without starting anything, so the new pass below is the work of
    // checkRestartGLTilesCaching.
    image->glAutoTile = true;
    image->checkRestartGLTilesCaching();
    EXPECT_NE(view.pass, pass) << "a stopped pass is replaced";
    EXPECT_TRUE(view.pass->running);
}

TEST_F(ImageTilesCache, thePassReachesTheDocumentsLayoutAndDownloads)
{
    giveView(5, 8000, 8000);
    // The pass talks to the document through this owner alone: for the image, alerts, the
    // auto-tile switch, the progress rectangle and downloads.
    const std::shared_ptr<TilesCachingOwner> owner = image->cachingOwner();
    EXPECT_EQ(owner->getImage(), image->imageView->getImage());
    image->glAutoTile = true;
    EXPECT_TRUE(owner->showAlert("Too many tiles to download to be beneficial at this level"));
    EXPECT_EQ(layout->alerts,
              std::vector<std::string>{"Too many tiles to download to be beneficial at this level|Orvane|300x120|-1,-1|OK|"});
    owner->setAutoTile(false);
    EXPECT_FALSE(image->glAutoTile);
    image->imageRect = {10, 20, 110, 220};
    EXPECT_EQ(owner->progressRect(true), (std::array<double, 4>{10, 20, 110, 220}));

    // The view's tile source is the pass's download: ten under way at most.
    std::vector<std::string> tiles;
    for (int i = 0; i < 15; ++i) tiles.push_back(image->localFolder + "/TIF/" + std::to_string(i) + ".tif");
    // Fifteen tiles are wanted and the limit is 10, so ten requests are made and the other five
    // have to wait for a later call.
    const int underWay = tilesCaching::downloadTile(owner, &tiles, 10);
    EXPECT_EQ(underWay, 10);
    EXPECT_EQ(image->requestedCount(), 10);

    // Drops the fixture's hold and the one in the layout's list. The owner outlives the document
    // without keeping it alive, and from here on answers 0 or false.
    image.reset();
    layout->images.clear();
    EXPECT_EQ(owner->requestedCount(), 0) << "the document gone, the owner answers nothing";
    EXPECT_FALSE(owner->showAlert("x"));
}

TEST_F(ImageTilesCache, theMenuTogglesActOnTheSelectedImage)
{
    giveView(5, 8000, 8000);
    // Turning on the pass also turns on the cache, so the cache toggle that follows switches it
    // off and its menu entry gets 0.
    layout->toggleGLAutoTile("");
    EXPECT_TRUE(image->glAutoTile);
    EXPECT_TRUE(layout->called("select imageContextMenu menuGLAutoTile 1"));
    layout->toggleGLCaching("");
    EXPECT_FALSE(image->isGLCachingEnabled()) << "it was switched on with the pass";
    EXPECT_TRUE(layout->called("select imageContextMenu menuGLCaching 0"));

    image->imageView->getTilesCaching()->percentDone = 42;
    image->imageView->getTilesCaching()->currentLevel = 2;
    layout->drawCachingProgress();
    EXPECT_EQ(layout->calls.back(), "label 42 2");
    // With the pass switched off the label gets -1 in place of the percentage, while the level is
    // still passed on.
    image->glAutoTile = false;
    layout->drawCachingProgress();
    EXPECT_EQ(layout->calls.back(), "label -1 2");

    // Without a selected image both toggles do nothing at all, not even update their menu entries.
    layout->selected.reset();
    layout->calls.clear();
    layout->toggleGLAutoTile("");
    layout->toggleGLCaching("");
    EXPECT_TRUE(layout->calls.empty());
}

TEST_F(ImageTilesCache, clearingTheCacheStaysInsideTheSessionsImageCache)
{
    const fs::path root = test::freshDir("image-cache-root");
    // A sibling of the cache root, so the name "../x" would lead exactly here if it were followed.
    const fs::path outside = root.parent_path() / "x";
    fs::create_directories(outside / "rendered");
    fs::create_directories(root / "img7" / "rendered" / "15_cmyk");
    // A file two levels down, so clearing the folder has to remove its contents along with it.
    std::ofstream(root / "img7" / "rendered" / "15_cmyk" / "tile_x(0,0)_0.tif") << "t";
    layout->session->tempFolder = root.string();

    auto selected = std::make_shared<test::RecordingImage>(layout);
    layout->selected = selected;
    struct Case {
        const char* name;
        bool restarts;
    } refused[] = {{"../x", false}, {"..", false}, {"a/../../x", false}, {"", false}};
    // None of these names a folder below the root: "a/../../x" cancels a, then steps out to x,
    // ".." is the parent and the empty name is the root itself. Each is refused without a call to
    // the selected image.
    for (const Case& c : refused) {
        layout->clearImageOptimizedCache(c.name);
        EXPECT_TRUE(fs::exists(outside / "rendered")) << c.name;
    }
    EXPECT_TRUE(selected->calls.empty());
    // A relative cache root is refused as well, since it would depend on the current directory.
    layout->session->tempFolder = "relative/cache";
    layout->clearImageOptimizedCache("x");
    EXPECT_TRUE(selected->calls.empty());

    layout->session->tempFolder = root.string();
    // Only the rendered folder is removed and the image's own folder stays. The selected image is
    // then asked to check its pass, so that it can fill the cache again.
    layout->clearImageOptimizedCache("img7");
    EXPECT_FALSE(fs::exists(root / "img7" / "rendered"));
    EXPECT_TRUE(fs::exists(root / "img7"));
    EXPECT_EQ(selected->calls, std::vector<std::string>{"checkRestartGLTilesCaching"});
    EXPECT_TRUE(layout->called("closeContextMenu"));
}

} // namespace
} // namespace orvane
