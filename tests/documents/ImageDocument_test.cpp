/*
 * Drives an image document against a fake layout and a recording download host, covering source
 * folders, tile and file requests, tile-set switches, profile alerts and colour read-outs. A
 * request made on the image appears in host.told as an id with a URL. The test then plays the
 * server by calling streamAsFile() with that id, a URL and the path of a file, or an empty path
 * for a failed download. Results are read from the image's fields, the layout's alerts and redraw
 * count, and the files in the test's cache folder. A request has to come before its answer,
 * because the answer needs the id the host was given.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "../tiles/RendererFixtures.h"
#include "DocumentFakes.h"
#include "DownloadFakes.h"
#include "foundation/Folders.h"
#include "shell/ViewerExports.h"
#include "tiles/TIFFTOFProvider.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

class ImageDocument : public test::DownloadTest {
protected:
    void SetUp() override
    {
        // The base fixture goes up first and comes down last, so the display profile set here is
        // withdrawn while the base still stands.
        DownloadTest::SetUp();
        cache = test::freshDir("image");
        // The two server folders are equal here, as they are for a source that is not a clone. A
        // clone's serverFolder gains "/clone/" while tileServerFolder keeps the plain URL.
        image->tileServerFolder = "http://127.0.0.1:9/ProofServer/Images/31.tiles";
        image->serverFolder = image->tileServerFolder;
        image->cacheFolder = image->localFolder = cache.string();
        image->missingTileFolder = test::useBuiltResources();
        test::useDisplayProfile(test::kDebianSRGB);
    }
    void TearDown() override
    {
        // Empty services replace the test's display profile, so that the next test does not
        // inherit it.
        setDisplayProfileServices({});
        DownloadTest::TearDown();
    }
    fs::path cache;
    // Has to stay ahead of layout and image: members are initialised in the order of their
    // declaration, and both are taken from it.
    test::LayoutWithImage made;
    std::shared_ptr<test::FakeImagesLayout> layout = made.layout;
    std::shared_ptr<test::RecordingImage> image = made.image;
};

TEST_F(ImageDocument, startsWithTheDocumentsDefaults)
{
    // Built directly, because SetUp() has already changed the folders of the fixture's image.
    const qvlImg fresh(layout);
    EXPECT_EQ(fresh.tileFolder, "/TIF");
    EXPECT_EQ(fresh.renderingIntent, 3);
    EXPECT_EQ(fresh.proofImageId, -1);
    EXPECT_EQ(fresh.cellIndex, -1);
    EXPECT_EQ(fresh.linkedView.scale, -1.0f);
    EXPECT_EQ(fresh.setupState, 0);
    // Colours are given as packed decimal numbers: 16777215 is 255 * 65536 + 255 * 256 + 255, and
    // 8421504 is the same sum with 128 in each place.
    ColorValue white;
    white.parse("16777215");
    ColorValue grey;
    grey.parse("8421504");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fresh.paperColor.XYZ[i], white.XYZ[i]);
    EXPECT_NE(fresh.paperColor.XYZ[1], grey.XYZ[1]);
}

TEST_F(ImageDocument, aSourceGivesItsFoldersOrIsRefused)
{
    const std::string temp = getTempFolder();
    struct Row {
        const char* why;
        std::string url;
        bool clone;
        bool accepted;
        std::string cache, local, server;
    };
    // For the http clone, the cache folder is the temp folder followed by "h/p/img.tiles", and
    // only the local and server folders get "/clone/" appended. A file URL loses its scheme for
    // the two local paths but keeps it for the server folder.
    const Row rows[] = {
        {"a parent step", "http://h/a/../b.tiles", false, false, "", "", ""},
        {"a parent step between backslashes", "http://h/a\\..\\b.tiles", false, false, "", "", ""},
        {"empty", "", false, false, "", "", ""},
        {"a local file URL", "file:///d/img.tiles", false, true, "/d/img.tiles", "/d/img.tiles", "file:///d/img.tiles"},
        {"a plain path", "/srv/img.tiles", false, true, "/srv/img.tiles", "/srv/img.tiles", "/srv/img.tiles"},
        {"http", "http://h/p/q/img.tiles", false, true, temp + "h/p/q/img.tiles", temp + "h/p/q/img.tiles",
         "http://h/p/q/img.tiles"},
        {"an http clone", "http://h/p/img.tiles", true, true, temp + "h/p/img.tiles", temp + "h/p/img.tiles/clone/",
         "http://h/p/img.tiles/clone/"},
        {"a file clone", "file:///d/img.tiles", true, true, "/d/img.tiles", "/d/img.tiles/clone/",
         "file:///d/img.tiles/clone/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A new document for each row, so the empty folders expected after a refusal cannot be
        // hidden by what an earlier row set.
        const auto document = std::make_shared<test::RecordingImage>(layout);
        EXPECT_EQ(document->setSource(row.url, "/res", "CGATS21_CRPC6.icc", 3, row.clone), row.accepted);
        EXPECT_EQ(document->resourcesFolder, "/res") << "kept whatever the answer";
        EXPECT_EQ(document->cacheFolder, row.cache);
        EXPECT_EQ(document->localFolder, row.local);
        EXPECT_EQ(document->serverFolder, row.server);
        EXPECT_EQ(document->tileServerFolder, row.accepted ? row.url : "");
        // rfind() with position 0 tests for a prefix. Directories are checked for http sources
        // only: the parent of the cache folder, and for a clone the local folder itself.
        if (row.accepted && row.url.rfind("http", 0) == 0) {
            EXPECT_TRUE(fs::is_directory(fs::path(row.cache).parent_path()));
            if (row.clone) {
                EXPECT_TRUE(fs::is_directory(row.local));
            }
        }
    }
}

TEST_F(ImageDocument, detachingTwiceAndLosingTheOwnerDoNoHarm)
{
    image->detach();
    image->detach();
    EXPECT_EQ(image->calls, (std::vector<std::string>{"disableOverdraw", "disableOverdraw"}));

    // The layout is a temporary that no variable here keeps, so its owner is gone once this
    // statement ends. The calls below have to cope with that and leave no request behind.
    const auto orphan = std::make_shared<test::RecordingImage>(std::make_shared<test::FakeImagesLayout>());
    orphan->cacheFolder = orphan->localFolder = cache.string();
    EXPECT_FALSE(orphan->stepSetup()) << "an image whose owner is gone is not busy";
    orphan->requestFile("http://h/ImageProperties.xml");
    orphan->requestProfile("http://h/Profiles/1.icc");
    orphan->requestTile(cache.string() + "/TIF/L00_Q0_Y00000_X00000.tif");
    orphan->checkImageFiles();
    EXPECT_TRUE(host.told.empty());
    EXPECT_EQ(orphan->requestedCount(), 0);
}

TEST_F(ImageDocument, tilesOfTheCMYKSetComeFromTheServersTileFolder)
{
    image->tileFolder = "/TIF_cmyk";
    const std::string name = "L02_Q0_Y00000_X00256.tif";
    image->requestTile(cache.string() + "/TIF_cmyk/" + name);
    image->requestTile(cache.string() + "/TIF_cmyk/" + name);
    ASSERT_EQ(host.told.size(), 1u) << "one request for one tile";
    // The part after the cache folder is mapped: "/TIF_cmyk/" locally asks for "/TIF/" on the
    // server, with the tile's name unchanged.
    EXPECT_EQ(host.told[0].second, image->tileServerFolder + "/TIF/" + name);

    // Taken before the answer arrives, so that redraws caused by the requests themselves are not
    // counted.
    const int redraws = layout->redraws;
    // The length 8 is needed because the fourth byte is a zero; without it the string would end
    // after "II*".
    streamAsFile(host.lastId().c_str(), host.told[0].second.c_str(), test::hostFile("tile", std::string("II*\0tile", 8)).c_str());
    // The tile is stored under the local path it was requested by, not under the folder named in
    // the server's URL.
    EXPECT_EQ(test::readFile(cache / "TIF_cmyk" / name), std::string("II*\0tile", 8));
    EXPECT_FALSE(fs::exists(cache / "TIF" / name));
    EXPECT_GT(layout->redraws, redraws) << "a tile that comes redraws the layout";
    EXPECT_EQ(image->requestedCount(), 0);

    // A pyramid's other folders are the server's as they are.
    image->requestTile(cache.string() + "/TileGroup0/2-1-0.tif");
    EXPECT_EQ(host.told.back().second, image->tileServerFolder + "/TileGroup0/2-1-0.tif");
}

TEST_F(ImageDocument, aFileForAnImageThatLeftTheLayoutIsDropped)
{
    image->requestTile(cache.string() + "/TIF/L00_Q0_Y00000_X00000.tif");
    // The fixture still holds the image, so the file is dropped because the layout no longer lists
    // it, not because the object is gone. The queue has to finish the request all the same.
    layout->images.clear();
    streamAsFile(host.lastId().c_str(), host.told[0].second.c_str(), test::hostFile("tile", "tile").c_str());
    EXPECT_FALSE(fs::exists(cache / "TIF" / "L00_Q0_Y00000_X00000.tif"));
    EXPECT_EQ(theDownloadQueue().size(), 0u);
}

TEST_F(ImageDocument, theTileSetSwitchesEditTheDescriptionAndKeepTheFirstBackup)
{
    const fs::path description = cache / "ImageProperties.xml";
    const std::string rgb = test::imageDescription(300, 200, 3, "Red,Green,Blue", "", false);
    test::writeFile(description, rgb);
    image->useCMYKTiles(description.string(), false);
    EXPECT_EQ(image->tileFolder, "/TIF_cmyk");
    const std::string cmyk = test::readFile(description);
    EXPECT_NE(cmyk.find("SPP=\"4\""), std::string::npos);
    EXPECT_NE(cmyk.find("ISCMYK=\"1\""), std::string::npos);
    EXPECT_NE(cmyk.find("CHANNELNAMES=\"Cyan,Magenta,Yellow,Black\""), std::string::npos);
    // The backup holds the text as it was before the edit.
    EXPECT_EQ(test::readFile(cache / "ImageProperties.xml.org"), rgb);

    // Four samples already: the text stays, the folder still switches.
    image->tileFolder = "/TIF";
    image->useCMYKTiles(description.string(), false);
    EXPECT_EQ(test::readFile(description), cmyk);
    EXPECT_EQ(image->tileFolder, "/TIF_cmyk");

    image->useRGBTiles(description.string(), false);
    EXPECT_EQ(image->tileFolder, "/TIF");
    EXPECT_NE(test::readFile(description).find("SPP=\"3\" BPS=\"8\" ISCMYK=\"0\""), std::string::npos);
    // The description has been rewritten twice by now. A backup taken again at the second switch
    // would hold the four-channel text.
    EXPECT_EQ(test::readFile(cache / "ImageProperties.xml.org"), rgb) << "the first backup is never replaced";

    // With no sample count or channel names to edit, the text has to come through unchanged.
    const std::string bare = "<IMAGE_PROPERTIES WIDTH=\"3\"/>";
    test::writeFile(cache / "bare.xml", bare);
    image->useRGBTiles((cache / "bare.xml").string(), false);
    EXPECT_EQ(test::readFile(cache / "bare.xml"), bare);
}

TEST_F(ImageDocument, theMissingProfileAlertShowsOncePerDetach)
{
    const std::string url = "http://127.0.0.1:9/ProofServer/Profiles/12.icc";
    // The request comes first, since lastId() must name this profile's download. The empty path
    // tells the image that no file came.
    auto failOnce = [&] {
        image->requestProfile(url);
        streamAsFile(host.lastId().c_str(), url.c_str(), "");
    };
    failOnce();
    failOnce();
    ASSERT_EQ(layout->alerts.size(), 1u);
    // The recorded alert is compared whole, its parts split by bars. "12.icc" is the last part of
    // the requested URL.
    EXPECT_EQ(layout->alerts[0], "Source profile 12.icc is missing on the server.\nClear your cache or contact your "
                                 "administrator if the problem persists.|Orvane|280x140|-1,-1|OK|");
    // Must be false after the failure: an image with this flag set is not drawn, so it would stay
    // blank.
    EXPECT_FALSE(image->sourceProfileMissing);
    EXPECT_TRUE(image->substrateRestartFlag);
    image->detach();
    failOnce();
    EXPECT_EQ(layout->alerts.size(), 2u);
}

// A description with its own end tag used to lose it to the "/" rewrite,
// fail to parse, be deleted and be fetched again for ever.
TEST_F(ImageDocument, aDescriptionWithAnEndTagArrivesAndOpens)
{
    image->checkImageFiles();
    EXPECT_TRUE(image->filesDownloading);
    // With neither file in the cache both are requested, the description first. The answers below
    // rely on that order when they pick told[0] and told[1].
    ASSERT_EQ(host.told.size(), 2u);
    // Only the start is compared, as the value after "cacheDefeat=" is not fixed.
    EXPECT_EQ(host.told[0].second.rfind(image->serverFolder + "/ImageProperties.xml?cacheDefeat=", 0), 0u);
    EXPECT_EQ(host.told[1].second.rfind(image->serverFolder + "/SpotDefinitions.CIE?cacheDefeat=", 0), 0u);
    EXPECT_TRUE(fs::is_directory(cache / "TIF"));

    std::string description = test::imageDescription(300, 200, 5, "Cyan,Magenta,Yellow,Black,Inks/Orange");
    // Turns the self-closing tag into one with an end tag. The text then has a slash to rewrite,
    // in the ink's name, and one that must survive, in the end tag.
    description.replace(description.rfind("/>"), 2, "></IMAGE_PROPERTIES>");
    // Uses the first request's own id, because lastId() now belongs to the spot definitions. The
    // URL comes back without its query.
    streamAsFile(host.told[0].first.c_str(), (image->serverFolder + "/ImageProperties.xml").c_str(),
                 test::hostFile("description", description).c_str());
    const std::string stored = test::readFile(cache / "ImageProperties.xml");
    EXPECT_NE(stored.find("Black,Inks_Orange\""), std::string::npos);
    EXPECT_NE(stored.find("</IMAGE_PROPERTIES>"), std::string::npos);
    // Here the backup is made from the rewritten text, so it too has "Inks_Orange".
    EXPECT_EQ(test::readFile(cache / "ImageProperties.xml.org"), stored);
    // Opening the folder with the real provider shows that the stored description still parses.
    TIFFTOFProvider provider;
    EXPECT_TRUE(provider.open(cache.string(), 2048, 2048)) << provider.getLastError();
    EXPECT_TRUE(image->filesDownloading) << "the spot definitions are still under way";

    // A CMYK image's server has no spot definitions: that ends the wait.
    streamAsFile(host.told[1].first.c_str(), (image->serverFolder + "/SpotDefinitions.CIE").c_str(), "");
    EXPECT_FALSE(image->filesDownloading);
}

TEST_F(ImageDocument, spotDefinitionsKeepTheirEndAndEndTheWait)
{
    image->filesDownloading = true;
    // One slash of each kind: the one in the ink's name becomes an underscore, while those of the
    // "/end/" line stay.
    test::writeFile(cache / "SpotDefinitions.CIE", "NAME\tInks/Orange\n/end/");
    image->spotDefinitionsDownloaded((cache / "SpotDefinitions.CIE").string());
    EXPECT_EQ(test::readFile(cache / "SpotDefinitions.CIE"), "NAME\tInks_Orange\n/end/");
    EXPECT_FALSE(image->filesDownloading);

    image->filesDownloading = true;
    image->spotDefinitionsDownloaded((cache / "absent.CIE").string());
    EXPECT_TRUE(image->filesDownloading) << "nothing there: only the log line";
}

TEST_F(ImageDocument, colourReadOutsLeaveWhatTheyCannotColour)
{
    test::useBuiltResources();
    // Three floats for each ink set, so the first set owns 0 to 2 and the second 3 to 5. The -1
    // marks what the call did not write, which is how the set without ink is seen to be skipped.
    float rgb[6] = {-1, -1, -1, -1, -1, -1};
    image->convertColorsCMYK2RGB({{0, 0, 0, 0}, {100, 0, 0, 0}}, rgb);
    EXPECT_EQ(rgb[0], -1);
    EXPECT_EQ(rgb[1], -1);
    EXPECT_EQ(rgb[2], -1);
    // Cyan ink on the display: little red, much blue.
    EXPECT_LT(rgb[3], 100);
    EXPECT_GT(rgb[5], 150);

    // The list starts with one entry so that a cleared list and an untouched one can be told
    // apart. A profile that opens clears it even for zero channels.
    image->channelColorsRGB.push_back({{"R", "1"}});
    image->channelsColorsRGB(test::makeNColourProfile("six", 6, 3, 3), 0);
    EXPECT_TRUE(image->channelColorsRGB.empty());
    image->channelColorsRGB.push_back({{"R", "1"}});
    image->channelsColorsRGB((cache / "none.icc").string(), 6);
    EXPECT_EQ(image->channelColorsRGB.size(), 1u) << "a profile that does not open leaves the list";
}

} // namespace
} // namespace orvane
