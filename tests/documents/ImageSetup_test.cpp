// The set-up of an image document frame by frame, with a real provider,
// tiled image and renderer behind the test view.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "../tiles/RendererFixtures.h"
#include "../tiles/gpu/GLTestSupport.h"
#include "DocumentFakes.h"
#include "DownloadFakes.h"
#include "TestImageView.h"
#include "foundation/Folders.h"
#include "shell/ViewerExports.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

// The ending matters, since the provider is chosen by it. A later test uses one that no provider
// reads.
const std::string kImageURL = "http://127.0.0.1:9/ProofServer/Images/5.tiles";

// Drives the set-up as the viewer's frames would, one stepSetup at a time. The call returns true
// while there is more to do and false once the image is ready, and setupState tells where it
// stands.
class ImageSetup : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The queue is shared by the whole process, so it is emptied and resumed here in case an
        // earlier test left requests or a suspension behind.
        installDownloadQueue();
        theDownloadQueue().clear();
        theDownloadQueue().setSuspended(false);
        resources = test::useBuiltResources();
        layout->session->serverURL = "http://127.0.0.1:9/ProofServer";
        layout->addProofImage(101);
        image->setProofImageId(101);
        // Any window handle other than 0 lets the set-up go past state 1.
        image->windowHandle = 1;
        image->missingTileFolder = resources;
        // Must come before the folders are cleared below, because setSource derives them from the
        // URL.
        ASSERT_TRUE(image->setSource(kImageURL, resources, "CGATS21_CRPC6.icc", 3, false));
        // The same URL gives the same folder in each test, so a description left by one would
        // spare the next its download.
        fs::remove_all(image->cacheFolder);
        fs::create_directories(image->cacheFolder);
    }
    void TearDown() override
    {
        // The image lets go of its view and renderer while the GL fixture is still in place.
        image->detach();
        theDownloadQueue().clear();
        qvlImg::setRetryClock({});
        GLTest::TearDown();
    }
    // Puts a description where the image looks for it, so the set-up finds it on disk and need not
    // wait for a download.
    void describe(int samples, const std::string& names)
    {
        test::writeFile(fs::path(image->localFolder) / "ImageProperties.xml",
                        test::imageDescription(512, 384, samples, names));
    }
    /// Frames until the state is reached; false when it is not within `frames`.
    bool stepUntil(int state, int frames = 30)
    {
        // The state is tested before each step, so a state already reached costs no frame. The
        // limit turns a set-up that hangs into a failed test.
        for (int i = 0; i < frames && image->setupState != state; ++i) image->stepSetup();
        return image->setupState == state;
    }
    // Gives the newest view, so after a restart it is the new one. At least one view must have
    // been made before it is called.
    test::TestImageView& view() { return *views.made.back(); }

    std::string resources;
    test::RecordingHost host;
    test::TestViews views;
    test::LayoutWithImage made;
    std::shared_ptr<test::FakeImagesLayout> layout = made.layout;
    std::shared_ptr<test::RecordingImage> image = made.image;
};

TEST_F(ImageSetup, waitsForItsWindow)
{
    image->windowHandle = 0;
    for (int frame = 0; frame < 3; ++frame) {
        // Waiting for a window counts as busy, so the call keeps returning true without a change
        // of state.
        EXPECT_TRUE(image->stepSetup());
        EXPECT_EQ(image->setupState, 1);
    }
    image->windowHandle = 1;
    image->stepSetup();
    EXPECT_EQ(image->setupState, 2);
}

TEST_F(ImageSetup, goesOneStateAFrameFromItsDescriptionToItsView)
{
    std::vector<int> states;
    for (int frame = 0; frame < 6; ++frame) {
        EXPECT_TRUE(image->stepSetup());
        states.push_back(image->setupState);
    }
    // State 4 is skipped because no spot recalculation is pending. State 6 repeats for as long as
    // the two files are on their way.
    EXPECT_EQ(states, (std::vector<int>{2, 3, 5, 6, 6, 6}));
    EXPECT_EQ(image->lastStatus(), "Downloading Properties...");
    ASSERT_EQ(host.told.size(), 2u) << "the description and the spot definitions, once";
    // Tests for a prefix only, since the value after cacheDefeat differs from one request to the
    // next.
    EXPECT_EQ(host.told[0].second.rfind(kImageURL + "/ImageProperties.xml?cacheDefeat=", 0), 0u);

    const std::string description = test::imageDescription(512, 384, 4, "Cyan,Magenta,Yellow,Black");
    streamAsFile(host.told[0].first.c_str(), (kImageURL + "/ImageProperties.xml").c_str(),
                 test::hostFile("d", description).c_str());
    // The spot definitions fail to come, yet the wait still ends: the set-up can go on without
    // them but not without the description.
    streamAsFile(host.told[1].first.c_str(), (kImageURL + "/SpotDefinitions.CIE").c_str(), "");
    EXPECT_FALSE(image->filesDownloading);

    states.clear();
    std::vector<std::string> statuses;
    for (int frame = 0; frame < 6; ++frame) {
        EXPECT_TRUE(image->stepSetup());
        states.push_back(image->setupState);
        statuses.push_back(image->lastStatus());
    }
    EXPECT_EQ(states, (std::vector<int>{7, 8, 10, 11, 12, 13}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Creating Image Provider...", "Creating Image Provider...",
                                                  "Creating Image View...", "Setting Source Profile...",
                                                  "Setting Source Profile...Done", "Setting Source Profile...Done"}));
    EXPECT_EQ(image->statusTexts.back(), "(released)") << "the overlay goes when the set-up is done";
    EXPECT_TRUE(image->channelColors.empty()) << "not read before the set-up completes";
    // This seventh step goes from 13 to 14 and is the first to return false, which tells the
    // caller to stop stepping.
    EXPECT_FALSE(image->stepSetup()) << "ready, with the view's channel colours";
    EXPECT_EQ(image->setupState, 14);
    EXPECT_EQ(image->channelColors.size(), 4u);
    EXPECT_EQ(view().calls.front(), "setLayout");
    EXPECT_EQ(image->channelNames, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
    EXPECT_EQ(image->channelValues, (std::vector<float>{-1, -1, -1, -1}));
    EXPECT_TRUE(layout->called("applyPrintProcessToImage"));
    EXPECT_TRUE(layout->called("computeCellRects"));
    EXPECT_TRUE(layout->called("updateZoomMode"));
}

TEST_F(ImageSetup, staysBusyAfterItsSetUpUntilTheChannelColoursCome)
{
    describe(4, "Cyan,Magenta,Yellow,Black");
    // An image that is selected, in navigation and marked to reopen its panel gets that panel back
    // at the end, checked below as togglePanel.
    layout->selected = image;
    layout->navigation = true;
    layout->panel = "channels";
    image->reopenPanel = true;
    views.made.clear();
    ASSERT_TRUE(stepUntil(13));
    // Has to happen between these two states: the view exists by 13, and its colours are first
    // read in the step that leads to 14.
    view().coloursReady = false;
    // State 14 alone does not mean ready. The step keeps returning true until the view can give
    // its colours, and the channels panel is not refreshed before that.
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(image->stepSetup());
    EXPECT_EQ(image->setupState, 14);
    EXPECT_FALSE(layout->called("action checkRefreshChannelsPanel()"));
    view().coloursReady = true;
    EXPECT_FALSE(image->stepSetup());
    EXPECT_EQ(image->channelColors.size(), 4u);
    EXPECT_TRUE(layout->called("action checkRefreshChannelsPanel()"));
    EXPECT_FALSE(image->stepSetup()) << "ready stays ready";
    for (const char* call : {"enableOverdraw", "setNavigationVisible 1"})
        EXPECT_NE(std::find(image->calls.begin(), image->calls.end(), call), image->calls.end()) << call;
    // Gives the position of the first such call in the layout's record, so that the order of two
    // calls can be compared.
    const auto at = [&](const std::string& call) {
        return std::find(layout->calls.begin(), layout->calls.end(), call) - layout->calls.begin();
    };
    // Hidden channels are applied first, then opaque ones, then those with effects.
    EXPECT_LT(at("applyHiddenChannels"), at("applyOpaqueChannels"));
    EXPECT_LT(at("applyOpaqueChannels"), at("applyFxChannels"));
    EXPECT_TRUE(layout->called("updateImageControls"));
    EXPECT_TRUE(layout->called("togglePanel channels 1"));
}

TEST_F(ImageSetup, aRestartKeepsTheViewsZoomCentreAndRotation)
{
    describe(4, "Cyan,Magenta,Yellow,Black");
    ASSERT_TRUE(stepUntil(14));
    // Values a new view would not have by itself, so finding them after the restart shows that
    // they were carried over.
    view().setZoom(0.5f);
    view().setCenter(100, 50);
    view().setRotation(90);
    image->restartSetup();
    EXPECT_EQ(image->setupState, 0);
    ASSERT_TRUE(stepUntil(14));
    // The checks that follow therefore look at the second view, not at the one the values were set
    // on.
    ASSERT_EQ(views.made.size(), 2u) << "a new view";
    EXPECT_EQ(view().zoom, 0.5f);
    EXPECT_EQ(view().centerX, 100);
    EXPECT_EQ(view().centerY, 50);
    EXPECT_EQ(view().rotation, 90);
}

TEST_F(ImageSetup, aProviderThatFailsStartsTheSetUpAgain)
{
    // The text is well-formed XML and gets past the download states, but the provider rejects its
    // contents in state 7.
    test::writeFile(fs::path(image->localFolder) / "ImageProperties.xml",
                    "<IMAGE_PROPERTIES WIDTH=\"512\" HEIGHT=\"384\" NUMTILES=\"1\" NUMIMAGES=\"1\" VERSION=\"0.999\" "
                    "TILESIZE=\"16\" SPP=\"4\" BPS=\"8\" ISCMYK=\"1\" ISNCOLOR=\"0\" DPI=\"300\"/>");
    ASSERT_TRUE(stepUntil(7));
    test::DebugCapture debug;
    // The step sets 15 and turns it into 0 at once, so callers never see 15 and are told to keep
    // stepping.
    EXPECT_TRUE(image->stepSetup());
    EXPECT_EQ(image->setupState, 0) << "15, turned into 0 for the next frame";
    EXPECT_EQ(debug.count("*** image provider of " + image->localFolder + ": Image has problems: incorrect meta data"), 1);
    EXPECT_EQ(image->provider, nullptr);
    image->stepSetup();
    EXPECT_EQ(image->setupState, 2) << "through 1 again";

    // A cache folder whose ending no provider reads.
    const auto other = std::make_shared<test::RecordingImage>(layout);
    layout->images.push_back(other);
    other->windowHandle = 1;
    ASSERT_TRUE(other->setSource("http://127.0.0.1:9/ProofServer/Images/5.gif", resources, "", 3, false));
    test::writeFile(fs::path(other->localFolder) / "ImageProperties.xml", "<IMAGE_PROPERTIES/>");
    // With the description on disk, four frames reach state 7 without a stop in 6. The provider is
    // then looked up by the ending .gif, none is found, and the set-up starts again as above.
    for (int frame = 0; frame < 4; ++frame) other->stepSetup();
    EXPECT_EQ(other->setupState, 7);
    other->stepSetup();
    EXPECT_EQ(other->setupState, 0);
}

// A description that did not come used to leave the image waiting for ever.
TEST_F(ImageSetup, aDescriptionThatDidNotComeIsAskedForAgainAfterAPause)
{
    std::int64_t now = 0;
    qvlImg::setRetryClock([&] { return now; });
    ASSERT_TRUE(stepUntil(6));
    ASSERT_EQ(host.told.size(), 2u);
    // Only the description is reported as failed. The request for the spot definitions is left
    // open.
    streamAsFile(host.told[0].first.c_str(), (kImageURL + "/ImageProperties.xml").c_str(), "");
    for (int frame = 0; frame < 5; ++frame) image->stepSetup();
    EXPECT_EQ(host.told.size(), 2u) << "not on every frame";
    // The failure came at 0 and the first pause is 2000, so this is the first moment at which
    // asking again is allowed.
    now += 2000;
    image->stepSetup();
    EXPECT_EQ(image->setupState, 6);
    // Both files are asked for once more, the description first, which takes the count from two to
    // four.
    ASSERT_EQ(host.told.size(), 4u) << "asked again once the pause is over";
    EXPECT_EQ(host.told[2].second.rfind(kImageURL + "/ImageProperties.xml?cacheDefeat=", 0), 0u);
    image->stepSetup();
    EXPECT_EQ(host.told.size(), 4u);
}

TEST_F(ImageSetup, spotChannelsWaitForThePagesRecalculation)
{
    // The fifth channel goes beyond the four process colours, which makes this an image with spot
    // channels.
    describe(5, "Cyan,Magenta,Yellow,Black,Orange");
    layout->selected = image;
    // Gives the image a substrate, so that the missing substrate call at the end is due to the
    // recalculation and not to a lack of anything to apply.
    layout->proofImage(101).substrateURL = "paper/linen.tiles";
    ASSERT_TRUE(stepUntil(14));
    image->stepSetup();
    EXPECT_TRUE(image->hasSpotChannels);
    EXPECT_EQ(image->channelValues.size(), 5u);

    image->setSpotUpdatePending(true);
    image->restartSetup();
    // Drops what the first set-up recorded, so the last check sees the second one only.
    image->calls.clear();
    // State 4 is entered only while a spot update is pending. It asks the layout to recalculate
    // and then holds until spotsUpdated is set.
    ASSERT_TRUE(stepUntil(4));
    EXPECT_TRUE(layout->called("updateSpotsOnPage"));
    EXPECT_EQ(image->lastStatus(), "Recalculating Spot Colors...");
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(image->stepSetup());
        EXPECT_EQ(image->setupState, 4);
    }
    layout->spotsUpdated = true;
    image->stepSetup();
    EXPECT_EQ(image->setupState, 5);
    ASSERT_TRUE(stepUntil(14));
    EXPECT_FALSE(image->spotUpdatePending) << "the request is done with";
    EXPECT_TRUE(std::none_of(image->calls.begin(), image->calls.end(), [](const std::string& c) {
        return c.rfind("setSubstrateFromLibrary", 0) == 0 || c.rfind("setNavigationVisible", 0) == 0;
    })) << "after a spot recalculation the substrate and navigation stay";
}

TEST_F(ImageSetup, theProofImagesSubstrateIsAppliedAtTheEnd)
{
    describe(4, "Cyan,Magenta,Yellow,Black");
    layout->proofImage(101).substrateName = "Linen";
    layout->proofImage(101).substrateURL = "paper/linen.tiles";
    ASSERT_TRUE(stepUntil(14));
    // The recorded call carries the name and URL taken from the proof image.
    EXPECT_NE(std::find(image->calls.begin(), image->calls.end(), "setSubstrateFromLibrary Linen paper/linen.tiles 1"),
              image->calls.end());
}

} // namespace
} // namespace orvane
