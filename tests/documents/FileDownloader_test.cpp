/*
 * Checks how a downloader turns paths into requests and what it stores when the answers come. A
 * request leaves a mark that holds back repeats and tells the host an id and a URL. answer() then
 * plays the host's part, after which the bytes, or a placeholder, are expected on disk and the
 * mark gone. The tests after the fixture use plain downloaders for copying files, for actions
 * waiting on a URL and for deleting the cache folder.
 */
#include <gtest/gtest.h>

#include "DownloadFakes.h"
#include "foundation/Folders.h"
#include "shell/ViewerExports.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

// A standalone downloader ("renderer" route) over a cache folder of its own,
// with the placeholder tile in its missing-tile folder.
class Downloader : public test::DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        root = test::freshDir("downloader");
        downloader = std::make_shared<Recording>();
        downloader->ownerType = "renderer";
        // Cache and local folder are the same directory, so tiles and single files land in one
        // tree.
        downloader->cacheFolder = (root / "cache").string();
        downloader->localFolder = (root / "cache").string();
        // Both server folders are equal, so the expected URLs do not depend on which of the two a
        // request is built from.
        downloader->serverFolder = "http://127.0.0.1:9/img.tiles";
        downloader->tileServerFolder = "http://127.0.0.1:9/img.tiles";
        downloader->missingTileFolder = (root / "support").string();
        // Lies outside the cache, with a content no test delivers, so finding it in a tile's place
        // proves that the placeholder was copied there.
        test::writeFile(root / "support" / "missing_tile.tif", "PLACEHOLDER");
    }
    // Delivers the host's answer for the last request the host was told of.
    void answer(const std::string& bytes, int status = 200)
    {
        // Needs at least one request told to the host, since back() of an empty list is undefined.
        // The query is cut off; without a '?' find() gives npos and the whole URL is kept.
        const std::string url = host.told.back().second.substr(0, host.told.back().second.find('?'));
        // No bytes means no file: the path stays empty. An existing file of length zero can
        // therefore not be delivered with this helper.
        const std::string path = bytes.empty() ? std::string() : test::hostFile("answer.bin", bytes);
        streamAsFileWithStatus(host.lastId(), url, path, status);
    }

    // Notes each failed URL and then passes it on to the base class, so the downloader's own
    // handling of the failure still runs.
    class Recording : public fileDownloader {
    public:
        std::vector<std::string> failed;
        void fileDownloadFailed(std::string url) override
        {
            failed.push_back(url);
            fileDownloader::fileDownloadFailed(url);
        }
    };

    std::filesystem::path root;
    std::shared_ptr<Recording> downloader;
};

TEST_F(Downloader, asksForATileOnceUntilItArrives)
{
    const std::string tile = downloader->cacheFolder + "/TIF/L02_Q0_Y00000_X00256.tif";
    downloader->requestTile(tile);
    // Comes while the first request is under way and must leave no second URL with the host.
    downloader->requestTile(tile);
    // The cache folder at the front of the path is exchanged for the server folder; the rest,
    // "/TIF/...", is kept as it is.
    EXPECT_EQ(host.urls(), (std::vector<std::string>{"http://127.0.0.1:9/img.tiles/TIF/L02_Q0_Y00000_X00256.tif"}));
    EXPECT_EQ(downloader->requestedCount(), 1);
    answer("TILE");
    EXPECT_EQ(test::readFile(tile), "TILE");
    EXPECT_EQ(downloader->requestedCount(), 0);
    EXPECT_EQ(theDownloadQueue().size(), 0u);
    // Only what is under way is held back.
    downloader->requestTile(tile);
    // The tile is on disk by now and is still asked for: requestTile() goes by the mark alone, so
    // looking for a cached file first is up to its caller.
    EXPECT_EQ(host.told.size(), 2u);
}

TEST_F(Downloader, aFailedFetchClearsTheMarkSoTheTileIsAskedForAgain)
{
    const std::string tile = downloader->cacheFolder + "/TIF/L00_Q0_Y00000_X00000.tif";
    downloader->requestTile(tile);
    // Status 0 with no file is a fetch that got no answer from a server. Unlike a 404 it says
    // nothing about the tile, so no placeholder may be stored; otherwise a short loss of
    // connection would leave a blank tile in the cache.
    answer("", 0);
    EXPECT_FALSE(std::filesystem::exists(tile));
    EXPECT_FALSE(downloader->isRequested(tile));
    downloader->requestTile(tile);
    EXPECT_EQ(host.told.size(), 2u);
    // Each request has an id of its own, by which the host's answers are told apart.
    EXPECT_NE(host.told[0].first, host.told[1].first) << "a new request";
}

// Tiles the server does not have become the placeholder, so that they are
// not asked for again on every frame: an answer of 404, and an error page
// delivered as the file.
TEST_F(Downloader, aTileTheServerDoesNotHaveBecomesThePlaceholder)
{
    const std::string missing = downloader->cacheFolder + "/TIF/L00_Q0_Y00000_X00256.tif";
    downloader->requestTile(missing);
    answer("", 404);
    EXPECT_EQ(test::readFile(missing), "PLACEHOLDER");

    const std::string page = downloader->cacheFolder + "/TIF/L00_Q0_Y00256_X00000.tif";
    downloader->requestTile(page);
    // The status is 200 here, so only the content of the file shows that this is an error page and
    // not a tile.
    answer("<html><body><h1>404 Not Found</h1></body></html>");
    EXPECT_EQ(test::readFile(page), "PLACEHOLDER");

    // Without a missing-tile folder the placeholder is "/missing_tile.tif",
    // which is not there: nothing is stored, the mark still goes.
    downloader->missingTileFolder.clear();
    const std::string none = downloader->cacheFolder + "/TIF/L00_Q0_Y00256_X00256.tif";
    downloader->requestTile(none);
    answer("", 404);
    EXPECT_FALSE(std::filesystem::exists(none));
    EXPECT_EQ(downloader->requestedCount(), 0);
}

// A scheme-0 pyramid keeps its tiles in "TileGroup0", beside the tile folder:
// the request and the stored file follow the provider's own path.
TEST_F(Downloader, tilesFollowThePyramidsNamingScheme)
{
    const std::string scheme0 = downloader->cacheFolder + "/TileGroup0/2-1-0.tif";
    downloader->requestTile(scheme0);
    EXPECT_EQ(host.urls().back(), "http://127.0.0.1:9/img.tiles/TileGroup0/2-1-0.tif");
    answer("ZOOM TILE");
    EXPECT_EQ(test::readFile(scheme0), "ZOOM TILE");

    // A path outside the cache folder takes the tile folder's name.
    downloader->requestTile("/elsewhere/TIF/L01_Q0_Y00000_X00000.tif");
    // Of a foreign path only the last folder and the file name are used: "/elsewhere/TIF/x.tif" is
    // asked for as "TIF/x.tif" below the server folder.
    EXPECT_EQ(host.urls().back(), "http://127.0.0.1:9/img.tiles/TIF/L01_Q0_Y00000_X00000.tif");
    answer("OTHER");
    // The bytes are stored below the cache folder, not at the path the caller gave.
    EXPECT_EQ(test::readFile(downloader->cacheFolder + "/TIF/L01_Q0_Y00000_X00000.tif"), "OTHER");
    // "..": never a place outside the cache.
    downloader->requestTile(downloader->cacheFolder + "/../x/TIF/a.tif");
    // This path does begin with the cache folder, but the ".." in it would lead out again. It is
    // cut down to its last two parts, "TIF/a.tif", like a path from elsewhere.
    EXPECT_EQ(host.urls().back(), "http://127.0.0.1:9/img.tiles/TIF/a.tif");
}

TEST_F(Downloader, aRequestedFileIsStoredInTheLocalFolderAndItsMarkCleared)
{
    downloader->requestFile("http://127.0.0.1:9/img.tiles/ImageProperties.xml");
    const std::string target = downloader->localFolder + "/ImageProperties.xml";
    // For a file the mark is the local path it will be stored at, not its URL; a profile is marked
    // by its URL instead.
    EXPECT_TRUE(downloader->isRequested(target));
    answer("<IMAGE_PROPERTIES/>");
    EXPECT_EQ(test::readFile(target), "<IMAGE_PROPERTIES/>");
    EXPECT_FALSE(downloader->isRequested(target));
    EXPECT_TRUE(downloader->failed.empty());
}

// A file that did not come (a 404, a refused connection) fails the wait for
// it, blanks in its name or not, and may be asked for again.
TEST_F(Downloader, aFileThatDidNotComeFailsAndCanBeAskedForAgain)
{
    for (const std::string name : {"SpotDefinitions.CIE", "Spot Definitions.CIE"}) {
        SCOPED_TRACE(name);
        const std::string url = "http://127.0.0.1:9/img.tiles/" + name;
        // Both names go through one downloader, so the failures of the round before have to go
        // first.
        downloader->failed.clear();
        downloader->requestFile(url);
        answer("", 404);
        // The failure names the URL just as it was requested, with the blank unescaped, so that
        // whoever waits for it can recognise it.
        EXPECT_EQ(downloader->failed, (std::vector<std::string>{url}));
        EXPECT_EQ(downloader->requestedCount(), 0);
        EXPECT_FALSE(std::filesystem::exists(downloader->localFolder + "/" + name));
    }
}

TEST_F(Downloader, profilesGoToTheHostsTemporaryFolderUnlessTheServerHasNone)
{
    const std::string url = "http://127.0.0.1:9/ProofServer/Profiles/12.icc";
    // Profiles are kept by host and port in a temporary folder, apart from the downloader's cache.
    const std::string stored = getTempFolder("127.0.0.1:9/") + "12.icc";
    // This folder is not made anew for the test, so a profile left there by an earlier run would
    // spoil the first two rows.
    std::filesystem::remove(stored);
    // The row that stores a profile has to come last: once the file exists, a row expecting none
    // would fail.
    struct Row { const char* why; std::string bytes; int status; bool kept; };
    const Row rows[] = {
        {"an error page", "<html>404 Not Found</html>", 200, false},
        {"nothing", "", 404, false},
        {"the profile", "acspPROFILE", 200, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        downloader->requestProfile(url);
        // Held back by the mark of the line before. With three rows the host is therefore told
        // three times, not six.
        downloader->requestProfile(url);
        answer(row.bytes, row.status);
        EXPECT_FALSE(downloader->isRequested(url));
        EXPECT_EQ(std::filesystem::exists(stored), row.kept);
    }
    EXPECT_EQ(host.told.size(), 3u) << "one request each time";
    EXPECT_EQ(test::readFile(stored), "acspPROFILE");
}

TEST_F(Downloader, withoutAHostTheMarkStaysAndNothingIsAskedAgain)
{
    // With an empty callback nobody can be told, so the request waits in the queue. Its mark stays
    // and stops the second request from adding another entry.
    hostCallbacks().downloadRequest = {};
    downloader->requestFile("http://127.0.0.1:9/img.tiles/icon.jpg");
    downloader->requestFile("http://127.0.0.1:9/img.tiles/icon.jpg");
    EXPECT_EQ(theDownloadQueue().size(), 1u);
    EXPECT_EQ(downloader->requestedCount(), 1);
    downloader->clearRequested();
    EXPECT_EQ(downloader->requestedCount(), 0);
}

TEST(DownloadedFileCopy, goesThroughATemporaryNameAndLeavesNothingBehindOnFailure)
{
    const auto folder = test::freshDir("copies");
    const std::string source = (folder / "source.bin").string();
    // 3 MiB and 17 bytes, 3145745 in all. The length is no multiple of a larger power of two, so a
    // copy in blocks has to deal with a short last block.
    std::string big(3 * 1048576 + 17, '\0');
    // The pattern repeats every 251 bytes, which does not line up with blocks of a power of two: a
    // block lost, doubled or swapped changes the content. It also contains zero bytes, which must
    // not end the copy.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 % 251);
    test::writeFile(source, big);

    // Must not open the file for writing, which would empty it before it is read. The later
    // comparison with `big` also shows that the source came through intact.
    EXPECT_TRUE(fileDownloader::copyDownloadedFile(source, source)) << "the same name: nothing to do";
    const std::string target = (folder / "target.bin").string();
    test::writeFile(target, "old");
    EXPECT_TRUE(fileDownloader::copyDownloadedFile(target, source));
    EXPECT_EQ(test::readFile(target), big);

    // The source does not exist; the target still holds the earlier copy and must keep it.
    EXPECT_FALSE(fileDownloader::copyDownloadedFile(target, (folder / "none").string()));
    EXPECT_EQ(test::readFile(target), big) << "a failed copy leaves what stood there";
    // Here the target's folder does not exist, so the copy cannot even start writing.
    EXPECT_FALSE(fileDownloader::copyDownloadedFile((folder / "no" / "such").string(), source));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory iterator gives its entries in no set order, so they are sorted before the
    // comparison. A temporary file left over from any of the copies would show up as an extra
    // name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"source.bin", "target.bin"}));
}

TEST(PendingActions, keepTheFirstActionUnderTheNormalisedPath)
{
    auto downloader = std::make_shared<fileDownloader>();
    downloader->addPending("http://s/a b.png?x=1", "first()");
    // The same key as the line before: the query is dropped and the blank becomes "%20". The first
    // action stays, so "second()" is ignored.
    downloader->addPending("http://s/a%20b.png", "second()");
    EXPECT_EQ(downloader->getPending("http://s/a b.png"), "first()");
    EXPECT_EQ(normalizedPendingKey("http://s/a b.png?x=1"), "http://s/a%20b.png");
    downloader->removePending("http://s/a%20b.png?y");
    // An unknown path answers with an empty text, the same as an entry whose action is empty. That
    // is why an empty action below counts as none and gives way to the next.
    EXPECT_EQ(downloader->getPending("http://s/a b.png"), "");
    downloader->addPending("http://s/c.png", "");
    downloader->addPending("http://s/c.png", "later()");
    EXPECT_EQ(downloader->getPending("http://s/c.png"), "later()") << "an empty action is overwritten";
}

TEST(CacheFolderDeletion, refusesEmptyAndRelativeFolders)
{
    test::DebugCapture debug;
    const auto root = test::freshDir("deletion");
    test::writeFile(root / "cache" / "TIF" / "t.tif", "x");
    auto downloader = std::make_shared<fileDownloader>();
    // The last path does lead to the real cache folder, yet it is refused for the ".." in it. The
    // others are the empty, a relative and the root folder.
    for (const std::string& folder : std::vector<std::string>{"", "cache", "/", (root / "cache" / ".." / "cache").string()}) {
        SCOPED_TRACE(folder);
        downloader->cacheFolder = folder;
        downloader->deleteCacheFolder();
    }
    // The log line belongs to the deletion itself, so its absence shows that each refusal came
    // before anything was touched.
    EXPECT_FALSE(debug.has("deleteFolderAtPath:"));
    EXPECT_TRUE(std::filesystem::exists(root / "cache" / "TIF" / "t.tif"));
    downloader->cacheFolder = (root / "cache").string();
    downloader->deleteCacheFolder();
    // Only the "TIF" folder inside the cache is deleted; the cache folder itself stays.
    EXPECT_TRUE(debug.has("deleteFolderAtPath:" + (root / "cache" / "TIF").string() + "\n"));
    EXPECT_FALSE(std::filesystem::exists(root / "cache" / "TIF"));
    EXPECT_TRUE(std::filesystem::exists(root / "cache"));
}

} // namespace
} // namespace orvane
