/*
 * Exercises how an image document finds, downloads, replaces and reads its ICC profiles, and how
 * RGB tiles are converted when the source profile is CMYK. The fixture ties one image to one proof
 * image, and readProofImageProfiles turns the proof image's profile ids into URLs on the image.
 * From there loadProfiles returns false until the files lie in the local folder, which the tests
 * bring about by copying one there with profileHere or by answering a recorded request through
 * streamAsFile. Once it returns true, the image holds the profile paths and channel lists, and
 * checkColorSpaces can choose the tile folder and the transform.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "../tiles/RendererFixtures.h"
#include "DocumentFakes.h"
#include "DownloadFakes.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "shell/ViewerExports.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFOutput.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

// Requests to this address are recorded by the fixture's host and answered by hand through
// streamAsFile, so nothing has to listen there.
const std::string kServer = "http://127.0.0.1:9/ProofServer";

class ImageProfiles : public test::DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        resources = test::useBuiltResources();
        // Pins the display profile to a known file, so that colours computed for the display do
        // not depend on the machine running the tests. TearDown clears it again.
        test::useDisplayProfile(test::kDebianSRGB);
        layout->session->serverURL = kServer;
        // The session knows ids 12 and 13. An id becomes the file name in the URL, so 12 is
        // fetched as Profiles/12.icc.
        layout->addProfile(12, "Demo Press");
        layout->addProfile(13, "Scanner RGB");
        proof = &layout->addProofImage(101, 12);
        // Has to be set before readProofImageProfiles below, because this id is the image's link
        // to the proof image and its source profile 12.
        image->proofImageId = 101;
        cache = test::freshDir("image");
        // Both folders are the same fresh directory, so a description or tile written under cache
        // is the one the image reads.
        image->cacheFolder = image->localFolder = cache.string();
        image->readProofImageProfiles();
    }
    void TearDown() override
    {
        setDisplayProfileServices({});
        DownloadTest::TearDown();
    }
    /// Where a profile of the server is kept, and a copy of `source` put there.
    static std::string profileHere(int id, const std::string& source = {})
    {
        const std::string url = kServer + "/Profiles/" + std::to_string(id) + ".icc";
        // The folder is derived from the host of the URL and not from the test, so copies left by
        // one test are still there for the next.
        const std::string local = getTempFolder(myPath(url).host()) + std::to_string(id) + ".icc";
        // Without a source only the path is returned and an existing file stays. With one,
        // overwriting is needed because an earlier test may have left the same id behind.
        if (!source.empty()) fs::copy_file(source, local, fs::copy_options::overwrite_existing);
        return local;
    }

    std::string resources;
    fs::path cache;
    // Must stay above layout and image: members are initialised in the order they are declared,
    // and both of those copy from it.
    test::LayoutWithImage made;
    std::shared_ptr<test::FakeImagesLayout> layout = made.layout;
    std::shared_ptr<test::RecordingImage> image = made.image;
    // Points at the layout's own proof image, so tests can change it in place. The output intent
    // needs another readProofImageProfiles to take effect, while getCustomProfileURL sees a new
    // customProfID at once.
    ProofImage* proof = nullptr;
};

TEST_F(ImageProfiles, theProofImagesProfilesComeFromTheServerOnce)
{
    // Another test may have left 12.icc in the shared folder, and then no request would be made.
    fs::remove(profileHere(12));
    EXPECT_EQ(image->sourceProfileURL, kServer + "/Profiles/12.icc");
    // The proof image has no custom profile id yet, so there is no second profile to wait for.
    EXPECT_EQ(image->secondProfileURL, "");
    EXPECT_FALSE(image->loadProfiles());
    EXPECT_TRUE(image->sourceProfileMissing);
    EXPECT_FALSE(image->loadProfiles());
    ASSERT_EQ(host.urls(), (std::vector<std::string>{kServer + "/Profiles/12.icc"})) << "asked for once while under way";

    // Answers the recorded request with the bytes of a real CMYK profile, after which the next
    // loadProfiles finds the file and succeeds.
    streamAsFile(host.lastId().c_str(), image->sourceProfileURL.c_str(),
                 test::hostFile("profile", test::readFile(test::kDebianCMYK)).c_str());
    EXPECT_TRUE(image->loadProfiles());
    EXPECT_EQ(image->sourceProfilePath, profileHere(12));
    // Equal to the path in use because this profile did not have to be swapped for the default
    // one.
    EXPECT_EQ(image->unswappedSourceProfilePath, profileHere(12));
    EXPECT_EQ(image->customProfilePath, "");
}

// Failed profiles used to be asked for again on every frame.
TEST_F(ImageProfiles, aProfileTheServerLacksIsAskedForAgainAfterAPause)
{
    fs::remove(profileHere(12));
    std::int64_t now = 1000;
    // The lambda reads a local variable by reference, so the clock has to be reset before the test
    // returns.
    qvlImg::setRetryClock([&] { return now; });
    // An empty file name is how a failed download is reported.
    auto failLast = [&] { streamAsFile(host.lastId().c_str(), image->sourceProfileURL.c_str(), ""); };
    image->loadProfiles();
    failLast();
    // The pause doubles after each failure and stops growing at 60000, since 32000 doubled would
    // be 64000.
    const std::int64_t pauses[] = {2000, 4000, 8000, 16000, 32000, 60000, 60000};
    for (const std::int64_t pause : pauses) {
        SCOPED_TRACE(pause);
        const std::size_t asked = host.told.size();
        // Goes to one tick before the end of the pause. In the first round the failure came at
        // 1000, so five frames at 2999 ask nothing and the frame at 3000 asks once.
        now += pause - 1;
        for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(image->loadProfiles());
        EXPECT_EQ(host.told.size(), asked) << "not before the pause is over";
        now += 1;
        image->loadProfiles();
        ASSERT_EQ(host.told.size(), asked + 1);
        failLast();
    }
    // Eight downloads have failed by now, the first and one for each pause, yet the user was told
    // once.
    EXPECT_EQ(layout->alerts.size(), 1u);
    // The clock has not moved since the last failure, so the request that follows shows that a
    // restart drops the remaining pause.
    image->restartSetup();
    image->loadProfiles();
    EXPECT_EQ(host.told.size(), 1u + std::size(pauses) + 1) << "a restart asks at once";
    qvlImg::setRetryClock({});
}

// The output intent is matched by name against the session's profiles: "Demo Press" is the name of
// id 12, so its URL ends in 12.icc. With no custom profile set, the path found for the intent is
// used as the custom path as well.
TEST_F(ImageProfiles, anOutputIntentStandsInForAMissingCustomProfile)
{
    profileHere(12, test::kDebianCMYK);
    proof->outputIntent = "Demo Press";
    image->readProofImageProfiles();
    EXPECT_EQ(image->getCustomProfileURL(), "");
    EXPECT_EQ(image->getOutputIntentProfileURL(), kServer + "/Profiles/12.icc");
    ASSERT_TRUE(image->loadProfiles());
    EXPECT_EQ(image->outputIntentProfilePath, profileHere(12));
    EXPECT_EQ(image->customProfilePath, image->outputIntentProfilePath);

    proof->customProfID = 13;
    EXPECT_EQ(image->getCustomProfileURL(), kServer + "/Profiles/13.icc");
    // Id 77 was never added to the session, so it yields no URL instead of one the server could
    // not answer.
    proof->customProfID = 77;
    EXPECT_EQ(image->getCustomProfileURL(), "") << "no session profile of that id";
}

// A colorimetric conversion needs the profile's A2B1 table. When a CMYK source lacks it,
// loadProfiles uses a copy of the default CMYK profile and leaves the download untouched.
TEST_F(ImageProfiles, aSourceWithoutTheIntentsTableIsSwappedForTheDefaultCMYKProfile)
{
    const std::string fallback = getDefaultCmykProfilePath();
    ASSERT_TRUE(fs::exists(fallback)) << fallback;
    const std::string cmyk = (test::freshDir("no-a2b1") / "press.icc").string();
    fs::copy_file(test::kDebianCMYK, cmyk);
    // Empties A2B1 only. A2B0 stays, which is why the perceptual row below still accepts the
    // profile.
    test::setRawTag(cmyk, "A2B1", {});
    const std::string srgb = test::kDebianSRGB;
    struct Row {
        const char* why;
        std::string profile;
        int intent;
        bool swapped;
    };
    // Intents 1 and 3 both read A2B1, because absolute colorimetric works from the relative
    // colorimetric table. The last row shows that an RGB source is accepted whatever the intent.
    const Row rows[] = {
        {"absolute colorimetric reads A2B1", cmyk, 3, true},
        {"relative colorimetric reads A2B1", cmyk, 1, true},
        {"perceptual has its A2B0", cmyk, 0, false},
        {"an RGB source is never tested", srgb, 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::string downloaded = profileHere(12, row.profile);
        // The replacement is put beside the download under its own file name, so 12.icc can be
        // judged again later with another intent.
        const std::string swappedPath = fs::path(downloaded).replace_filename("CGATS21_CRPC6.icc").string();
        // Earlier rows leave a swapped copy behind, which would make the check that no copy exists
        // fail in the rows without a swap.
        fs::remove(swappedPath);
        const std::string before = test::readFile(downloaded);
        image->renderingIntent = row.intent;
        test::DebugCapture debug;
        ASSERT_TRUE(image->loadProfiles());
        EXPECT_EQ(image->unswappedSourceProfilePath, downloaded);
        EXPECT_EQ(test::readFile(downloaded), before) << "the download is kept as it came";
        if (row.swapped) {
            EXPECT_EQ(image->sourceProfilePath, swappedPath);
            EXPECT_EQ(test::readFile(swappedPath), test::readFile(fallback));
            EXPECT_EQ(debug.count("Source profile is non compatible so swap with default CMYK profile: " + fallback), 1);
        } else {
            EXPECT_EQ(image->sourceProfilePath, downloaded);
            EXPECT_FALSE(fs::exists(swappedPath));
        }
    }
}

// Channels are matched to the profile's colorants by name, ignoring case and any library prefix. A
// colorant that no channel matches takes over the channel's place as unused.
TEST_F(ImageProfiles, aSixColourSourceNamesAndOrdersTheChannels)
{
    const std::string six = test::makeNColourProfile("six", 6, 3, 3);
    // The last two names carry a prefix ending in a dot or a slash, which is cut off: "Lib.Orange"
    // becomes "Orange" and "Inks/Green" becomes "Green".
    test::setRawTag(six, "clrt",
                    test::colorantTableTag({"Cyan", "Magenta", "Yellow", "Black", "Lib.Orange", "Inks/Green"}, 6));
    profileHere(12, six);
    // "CYAN" and "orange" match despite their case and keep the image's spelling. "Violet" has no
    // colorant, so its place goes to the leftover Green.
    image->channelNames = {"CYAN", "Magenta", "Yellow", "Black", "orange", "Violet"};
    ASSERT_TRUE(image->loadProfiles());
    EXPECT_EQ(image->profileChannelNames,
              (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"}));
    EXPECT_EQ(image->channelNames,
              (std::vector<std::string>{"CYAN", "Magenta", "Yellow", "Black", "orange", "unused (Green)"}));
    // Holds the zero-based index of the colorant without a channel, here Green at 5.
    EXPECT_EQ(image->unmatchedColorants, (std::vector<std::int32_t>{5}));
    // Matched channels give the letter of their position, a to e. The unmatched sixth gives g,
    // where a match would have given f.
    EXPECT_EQ(image->channelOrderText, "abcdeg");
    EXPECT_TRUE(image->channelColorsDirty);
    // One display colour per colorant, written with six decimals.
    ASSERT_EQ(image->channelColorsRGB.size(), 6u);
    for (const auto& colour : image->channelColorsRGB) {
        // Eight characters are one digit, the point and six decimals, as in 0.250000.
        ASSERT_EQ(colour.at("R").size(), 8u) << colour.at("R");
        const float r = std::stof(colour.at("R"));
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
    }
}

// Names read from a colorant tag replace the defaults only if the tag's count fits its contents. A
// seven-colour profile otherwise gets CMYK followed by Color5 to Color7.
TEST_F(ImageProfiles, colorantTagsWithoutNamesOrWithBadCountsKeepTheDefaults)
{
    const std::vector<std::string> defaults = {"Cyan", "Magenta", "Yellow", "Black", "Color5", "Color6", "Color7"};
    struct Row {
        const char* why;
        std::vector<std::uint8_t> tag;
    };
    const Row rows[] = {
        {"no colorant tag", {}},
        {"a count of 0", test::colorantTableTag({}, 0)},
        {"a count beyond the tag", test::colorantTableTag({"A", "B"}, 4000)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Built anew for every row, so the tag written for one row cannot be seen by the next.
        const std::string seven = test::makeNColourProfile("seven", 7, 2, 2);
        if (!row.tag.empty()) test::setRawTag(seven, "clrt", row.tag);
        image->readProfileChannels(seven);
        EXPECT_EQ(image->profileChannelNames, defaults);
    }
    // The list still holds seven names at this point, so this also shows that reading a
    // four-colour profile clears the old list.
    image->readProfileChannels(test::kDebianCMYK);
    EXPECT_TRUE(image->profileChannelNames.empty()) << "four colours have no colorant list";
}

TEST_F(ImageProfiles, anIdentityOrderLeavesTheOrderTextEmpty)
{
    // The lists are set directly because applyChannelOrder works on them alone. Equal lists give
    // the order 0 to 4, which needs no order text and no new colours, though the index list is
    // still filled.
    image->profileChannelNames = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
    image->channelNames = image->profileChannelNames;
    image->applyChannelOrder();
    EXPECT_EQ(image->channelOrderText, "");
    EXPECT_FALSE(image->channelColorsDirty);
    EXPECT_EQ(image->channelIndexList, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

// The attribute is compared as text and not as a number, so "03" and "3.0" are refused although
// both mean three.
TEST_F(ImageProfiles, onlyAnSPPOfExactlyThreeIsAThreeSampleImage)
{
    struct Row {
        const char* spp;
        bool three;
    };
    const Row rows[] = {{"3", true}, {"03", false}, {"3.0", false}, {"4", false}, {"", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.spp);
        // The backup takes precedence over the description, so one left in place would decide
        // every row.
        fs::remove(cache / "ImageProperties.xml.org");
        test::writeFile(cache / "ImageProperties.xml", std::string("<I SPP=\"") + row.spp + "\"/>");
        EXPECT_EQ(image->isThreeSampleImage(), row.three);
    }
    // The backup tells what the server sent, whatever the switches wrote since.
    test::writeFile(cache / "ImageProperties.xml.org", "<I SPP=\"3\"/>");
    EXPECT_TRUE(image->isThreeSampleImage());
}

// Sets up an RGB image whose source profile is CMYK and whose custom profile is RGB, the
// combination in which delivered RGB tiles are converted to CMYK before they are kept.
class RGBTiles : public ImageProfiles {
protected:
    void SetUp() override
    {
        ImageProfiles::SetUp();
        image->tileServerFolder = image->serverFolder = kServer + "/Images/7.tiles";
        image->missingTileFolder = resources;
        profileHere(12, test::kDebianCMYK);
        profileHere(13, test::kDebianSRGB);
        proof->customProfID = 13;
        test::writeFile(cache / "ImageProperties.xml", test::imageDescription(64, 64, 3, "Red,Green,Blue", "", false));
        // The colour classes compared by checkColorSpaces come from the loaded profiles, so this
        // has to succeed first. A fatal failure here also keeps the test body from running.
        ASSERT_TRUE(image->loadProfiles());
        // Both start as the opposite of the expected answer, so a call that left either one
        // unwritten would be noticed.
        bool a = false, b = true;
        image->checkColorSpaces(&a, &b, false);
        EXPECT_TRUE(a);
        EXPECT_FALSE(b);
    }
    // Writes a solid red tile of 32 by 16 pixels, with three samples of 8 bits, to a fresh folder
    // and returns its path.
    std::string rgbTile()
    {
        Bitmap tile(32, 16, 3, 8);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                std::uint8_t* p = tile.pixel(x, y);
                p[0] = 255, p[1] = 0, p[2] = 0; // red
            }
        tile.colorModel = kColorRGB;
        TIFFOutput out;
        out.path = (test::freshDir("rgb") / "tile.tif").string();
        // A plain EXPECT, because the fatal ASSERT forms cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(out.write(tile, 5, 72.0f));
        return out.path;
    }
};

TEST_F(RGBTiles, anRGBImageOnACMYKSourceGetsItsTilesConverted)
{
    EXPECT_EQ(image->sourceColorClass, 4);
    EXPECT_EQ(image->customColorClass, 2);
    EXPECT_EQ(image->tileFolder, "/TIF_cmyk");
    // The description on disk is rewritten too, so later readers expect four samples per pixel,
    // matching the converted tiles.
    EXPECT_NE(test::readFile(cache / "ImageProperties.xml").find("SPP=\"4\""), std::string::npos);
    ASSERT_NE(image->rgbTransform, nullptr);

    const std::string name = "L00_Q0_Y00000_X00000.tif";
    // The tile is asked for by its local path in TIF_cmyk, but the server has only the RGB set, so
    // the URL names TIF instead. The conversion happens when the delivery arrives.
    image->requestTile((cache / "TIF_cmyk" / name).string());
    ASSERT_EQ(host.urls().back(), kServer + "/Images/7.tiles/TIF/" + name);
    streamAsFile(host.lastId().c_str(), host.urls().back().c_str(), rgbTile().c_str());
    TIFFInput stored((cache / "TIF_cmyk" / name).string());
    const std::unique_ptr<Bitmap> cmyk = stored.readImage(0);
    ASSERT_NE(cmyk, nullptr);
    EXPECT_EQ(cmyk->samplesPerPixel, 4);
    const std::uint8_t* p = cmyk->pixel(5, 5);
    EXPECT_LT(p[0], 40) << "red has little cyan";
    // Red is printed as magenta and yellow, so both must be strong on the scale of 0 to 255. The
    // limits are loose because exact values depend on the profiles.
    EXPECT_GT(p[1], 150);
    EXPECT_GT(p[2], 150);
}

// The converted tile used to replace the delivered one only after deleting
// it: a failed write lost the tile.
TEST_F(RGBTiles, aConversionThatCannotBeWrittenKeepsTheTile)
{
    const std::string tile = rgbTile();
    const std::string before = test::readFile(tile);
    // A directory of that name keeps the writer from creating its file there, which makes the
    // conversion fail without touching the tile.
    fs::create_directories(tile + ".progress"); // where the writer puts the new file
    image->convertRGBTile(tile);
    EXPECT_EQ(test::readFile(tile), before);
    // Once the empty directory is gone the same call succeeds, so the blocked path was the only
    // thing that held the conversion back.
    fs::remove(tile + ".progress");
    image->convertRGBTile(tile);
    EXPECT_NE(test::readFile(tile), before);
}

TEST_F(ImageProfiles, anRGBImageOnAnRGBSourceKeepsItsRGBTiles)
{
    profileHere(12, test::kDebianSRGB);
    test::writeFile(cache / "ImageProperties.xml", test::imageDescription(64, 64, 3, "Red,Green,Blue", "", false));
    // Starts from the CMYK folder to show that checkColorSpaces sets it back when source and image
    // are both RGB, and does not merely leave a default alone.
    image->tileFolder = "/TIF_cmyk";
    ASSERT_TRUE(image->loadProfiles());
    bool a = true, b = true;
    image->checkColorSpaces(&a, &b, false);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(image->tileFolder, "/TIF");
    EXPECT_EQ(image->rgbTransform, nullptr);
}

} // namespace
} // namespace orvane
