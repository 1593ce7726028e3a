// The demo server's sample proof over loopback, through the shell's own
// download path (the host slot, the main-thread task, the URL request, the
// exported streamAsFile), with the browser's fetch replaced by an in-process
// HTTP client: a standalone downloader brings the description, the level-2
// tiles, the profile tile, the profile and, for a tile the server lacks, the
// placeholder; the tile pyramid opens it, takes the profile tile's ICC and
// draws level 2.

#include <gtest/gtest.h>

#include "../tiles/gpu/GLTestSupport.h"
#include "DownloadFakes.h"
#include "LoopbackShell.h"
#include "foundation/Digest.h"
#include "foundation/Folders.h"
#include "tiles/QVLImage.h"
#include "tiles/TIFFTOFProvider.h"

namespace orvane {
namespace {

class SampleProof : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The default display profile and the renderers' support files.
        setViewerResourcesFolder(ORVANE_VIEWER_RESOURCES);
        ASSERT_TRUE(shell.started()) << "the demo server did not start";
        downloader = std::make_shared<fileDownloader>();
        downloader->ownerType = "renderer";
        downloader->serverFolder = downloader->tileServerFolder = server.url + "/ProofServer/Images/31.tiles";
        const std::string local = getTempFolder("127.0.0.1/ProofServer/Images/31.tiles");
        std::filesystem::remove_all(local);
        std::filesystem::create_directories(local);
        downloader->localFolder = downloader->cacheFolder = local.substr(0, local.size() - 1);
        downloader->missingTileFolder = ORVANE_VIEWER_RESOURCES;
    }
    void pump() { shell.pump(); }
    int fetched() const { return int(shell.fetched.size()); }

    test::LoopbackShell shell;
    test::DemoProofServer& server = shell.server;
    std::shared_ptr<fileDownloader> downloader;
};

TEST_F(SampleProof, isFetchedThroughTheShellAndDrawnAtLevelTwo)
{
    const std::string local = downloader->localFolder;
    downloader->requestFile(downloader->serverFolder + "/ImageProperties.xml");
    pump();
    ASSERT_TRUE(std::filesystem::exists(local + "/ImageProperties.xml"));

    std::unique_ptr<QVLImageProvider> provider = createImageProvider(local);
    auto* pyramid = dynamic_cast<TIFFTOFProvider*>(provider.get());
    ASSERT_NE(pyramid, nullptr);
    ASSERT_TRUE(pyramid->open(local, 2048, 2048)) << pyramid->getLastError();
    EXPECT_EQ(pyramid->getNamingScheme(), 1);
    ASSERT_TRUE(pyramid->setLevel(2));
    // Reading the level finds its tiles missing; they and the profile tile are fetched.
    Bitmap level(pyramid->getWidth(), pyramid->getHeight(), 4, 8);
    int tiles = 0, missing = 0;
    ASSERT_TRUE(pyramid->checkLevelTiles(level, tiles, missing, true));
    EXPECT_EQ(missing, tiles);
    for (const std::string& tile : *pyramid->getMissingTiles()) downloader->requestTile(tile);
    downloader->requestTile(pyramid->profileTilePath());
    pyramid->clearMissingTiles();
    pump();
    ASSERT_TRUE(pyramid->checkLevelTiles(level, tiles, missing, false));
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(tiles, 12);

    // The profile the session names, into the host's temporary folder.
    const std::string host = server.url.substr(std::string("http://").size());
    downloader->requestProfile(server.url + "/ProofServer/Profiles/12.icc");
    pump();
    const std::string profile = getTempFolder(host + "/") + "12.icc";
    ASSERT_NE(pyramid->getProfileFingerprint(), nullptr);
    EXPECT_EQ(md5Hex(test::readFile(profile)), *pyramid->getProfileFingerprint());

    // The level-0 tile the server left out comes as the placeholder, once.
    const std::string absent = pyramid->tilePath(256, 256, 0);
    downloader->requestTile(absent);
    pump();
    EXPECT_EQ(test::readFile(absent), test::readFile(std::string(ORVANE_VIEWER_RESOURCES) + "/missing_tile.tif"));
    const int before = fetched();
    pyramid->setLevel(0);
    Bitmap tile(256, 256, 4, 8);
    EXPECT_TRUE(pyramid->readTileAt(256, 256, tile));
    EXPECT_EQ(downloader->requestedCount(), 0);
    EXPECT_EQ(theDownloadQueue().size(), 0u) << "every request was delivered and taken out";

    // The pyramid takes the profile tile's ICC and draws level 2 from the cache alone.
    QVLImage image;
    ASSERT_TRUE(image.setProvider(ORVANE_VIEWER_RESOURCES, pyramid, 0, "", 1, true));
    EXPECT_EQ(md5Hex(test::readFile(image.profilePath)), *pyramid->getProfileFingerprint());
    // The whole level in view: its pixel (x, y) lands at (x, 611 - y), GL rows counting upwards.
    test::Framebuffer fb(816, 612);
    ASSERT_TRUE(fb.complete());
    setupOrthoProjection();
    glScissor(0, 0, 816, 612);
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(image.draw(0, 0, 0, 0, 816, 612, 0.25f, true, true, true));
        EXPECT_EQ(pyramid->getMissingTiles(), nullptr) << "every tile of the level is there";
        if (image.pendingTiles.empty()) break;
        image.renderPendingTiles();
    }
    EXPECT_EQ(pyramid->getLevel(), 2);
    EXPECT_TRUE(image.pendingTiles.empty());
    EXPECT_EQ(fetched(), before) << "drawing asked the server for nothing";
    // The photograph's sky (top left) is blue, its meadow (bottom left) green.
    const auto sky = fb.pixel(40, 611 - 40), meadow = fb.pixel(80, 611 - 560);
    EXPECT_GT(int(sky[2]) - int(sky[0]), 20);
    EXPECT_GT(int(meadow[1]), int(meadow[2]));
}

} // namespace
} // namespace orvane
