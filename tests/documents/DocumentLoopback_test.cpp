// The demo server's three images as documents over loopback: each fetches
// its description, spot definitions, profile and tiles through the shell's
// download path (the browser's fetch answered by an in-process HTTP client),
// sets itself up frame by frame to its view and draws level 2 of its
// pyramid. The CMYK images have no spot definitions on the server; the
// label's spots come with their spectral map.

#include <filesystem>

#include <gtest/gtest.h>

#include "../tiles/RendererFixtures.h"
#include "../tiles/gpu/GLTestSupport.h"
#include "DocumentFakes.h"
#include "DownloadFakes.h"
#include "LoopbackShell.h"
#include "TestImageView.h"
#include "tiles/TileRenderer_GPU.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

// One demo image: its folder on the server, its id in the session, and the size it is drawn and
// read back at.
struct Sample {
    const char* folder;
    int proofImageId;
    int width, height; // level 2
};

// Level 2 is the full size halved twice, which is why it is drawn at zoom 0.25: the chart's 2048 x
// 1536 becomes 512 x 384.
const Sample kPhoto{"31.tiles", 101, 816, 612};
const Sample kChart{"32.tiles", 102, 512, 384};
const Sample kLabel{"41.tiles", 201, 300, 200};

// The fixture joins a GL context to the loopback shell. A test opens a sample, sets it up, creates
// a framebuffer of the level's size, draws into it and reads pixels; the view must exist before
// drawing, and set-up is what makes it.
class DocumentLoopback : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_TRUE(shell.started()) << "the demo server did not start";
        resources = test::useBuiltResources();
        layout->session->serverURL = server.url + "/ProofServer";
        layout->addProfile(12, "Demo Press");
    }
    void TearDown() override
    {
        // The images let go of their views before the GL fixture is torn down, in the reverse
        // order of set-up.
        for (const auto& image : layout->images) image->detach();
        GLTest::TearDown();
    }
    void pump() { shell.pump(); }
    std::shared_ptr<test::RecordingImage> open(const Sample& sample)
    {
        auto image = std::make_shared<test::RecordingImage>(layout);
        layout->images.push_back(image);
        // The session gets its entry before the image is given the id that refers to it. The entry
        // names profile 12, added in SetUp.
        layout->addProofImage(sample.proofImageId, 12);
        image->setProofImageId(sample.proofImageId);
        image->windowHandle = 1;
        image->missingTileFolder = resources;
        const std::string url = server.url + "/ProofServer/Images/" + sample.folder;
        EXPECT_TRUE(image->setSource(url, resources, "CGATS21_CRPC6.icc", 3, false));
        // Emptied before the first set-up step, so that tiles kept from an earlier run cannot
        // stand in for downloads.
        fs::remove_all(image->cacheFolder);
        image->setProfileURLs(server.url + "/ProofServer/Profiles/12.icc", nullptr, true);
        return image;
    }
    /// Frames of set-up, each followed by the main loop's turn, until ready.
    bool setUp(test::RecordingImage& image, int frames = 200)
    {
        for (int frame = 0; frame < frames; ++frame) {
            // A step that waits for a download stays busy until the pump has delivered it, so the
            // two must alternate. Once a step is no longer busy, only state 14 counts as success;
            // a set-up that stopped elsewhere, or is still busy after the last frame, gives false.
            const bool busy = image.stepSetup();
            pump();
            if (!busy) return image.setupState == 14;
        }
        return false;
    }
    /// Frames of level 2 until every tile is there and drawn.
    void drawLevelTwo(test::TestImageView& view, const Sample& sample)
    {
        setupOrthoProjection();
        glScissor(0, 0, sample.width, sample.height);
        for (int frame = 0; frame < 60; ++frame) {
            ASSERT_TRUE(view.drawFrame(sample.width, sample.height, 0.25f));
            pump();
            // The first frame is never accepted as the last, since it is the one that starts
            // asking for tiles. Later the loop ends once no tile is missing and none is still
            // pending in the image.
            if (!view.image->provider->getMissingTiles() && view.image->pendingTiles.empty() && frame > 0) break;
        }
        // The check in the loop follows a pump, so tiles may have arrived after the last drawing;
        // this frame puts them into the pixels read later.
        ASSERT_TRUE(view.drawFrame(sample.width, sample.height, 0.25f));
        EXPECT_EQ(view.image->provider->getMissingTiles(), nullptr);
        EXPECT_EQ(view.image->provider->getLevel(), 2);
    }
    bool askedFor(const std::string& tail) const
    {
        // The text is looked for anywhere in the URL, not just at its end.
        for (const auto& url : shell.fetched)
            if (url.find(tail) != std::string::npos) return true;
        return false;
    }

    test::LoopbackShell shell;
    // A reference into the shell, so it must be declared after it.
    test::DemoProofServer& server = shell.server;
    std::string resources;
    test::TestViews views;
    // Declared last and so destroyed first: the layout drops its images while the views and the
    // shell still exist.
    std::shared_ptr<test::FakeImagesLayout> layout = std::make_shared<test::FakeImagesLayout>();
};

TEST_F(DocumentLoopback, theCMYKImagesSetUpWithoutSpotDefinitionsAndDrawLevelTwo)
{
    for (const Sample& sample : {kPhoto, kChart}) {
        SCOPED_TRACE(sample.folder);
        const auto image = open(sample);
        ASSERT_TRUE(setUp(*image)) << "state " << image->setupState << ", " << image->lastStatus();
        // The request must have been made and left no file behind, and set-up must still have
        // reached its end without it.
        EXPECT_TRUE(askedFor(std::string(sample.folder) + "/SpotDefinitions.CIE")) << "asked for, not there";
        EXPECT_FALSE(fs::exists(image->localFolder + "/SpotDefinitions.CIE"));
        EXPECT_EQ(image->channelNames, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
        EXPECT_EQ(image->channelColors.size(), 4u);
        EXPECT_FALSE(image->hasSpotChannels);

        // The newest view belongs to the image just set up; the one from the previous round is
        // still in the list.
        test::TestImageView& view = *views.made.back();
        test::Framebuffer fb(sample.width, sample.height);
        ASSERT_TRUE(fb.complete());
        drawLevelTwo(view, sample);
        // GL counts rows from the bottom. For the chart the last row is 383, so image row 36 is
        // read at 347.
        const int top = sample.height - 1;
        if (std::string(sample.folder) == kPhoto.folder) {
            const auto sky = fb.pixel(40, top - 40), meadow = fb.pixel(80, top - 560);
            EXPECT_GT(int(sky[2]) - int(sky[0]), 20) << "the sky is blue";
            EXPECT_GT(int(meadow[1]), int(meadow[2])) << "the meadow green";
        } else {
            // The first two solids at level 2: cyan, then magenta.
            const auto cyan = fb.pixel(36, top - 36), magenta = fb.pixel(98, top - 36);
            // The inks are told apart by the gap between two channels rather than by exact
            // colours, so small differences in conversion do not matter.
            EXPECT_LT(int(cyan[0]) + 60, int(cyan[2]));
            EXPECT_LT(int(magenta[1]) + 60, int(magenta[0]));
        }
    }
}

TEST_F(DocumentLoopback, theLabelDrawsItsSpotsThroughTheSpectralMap)
{
    const auto image = open(kLabel);
    ASSERT_TRUE(setUp(*image)) << "state " << image->setupState << ", " << image->lastStatus();
    EXPECT_TRUE(fs::exists(image->localFolder + "/SpotDefinitions.CIE"));
    EXPECT_TRUE(image->hasSpotChannels);
    EXPECT_EQ(image->channelNames,
              (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Orange", "Violet"}));
    EXPECT_EQ(image->channelColors.size(), 6u);

    test::TestImageView& view = *views.made.back();
    TileRenderer* renderer = view.image->getRenderer();
    ASSERT_NE(renderer, nullptr);
    // Checked before the drawing, so a wrong kind of map is reported as such and not just as wrong
    // colours.
    EXPECT_EQ(renderer->mapKind, 5) << "the press profile's spectra";
    // The GL renderer keeps the spot inks' tints only in their texture.
    if (const auto* gpu = dynamic_cast<TileRenderer_GPU*>(renderer))
        EXPECT_NE(gpu->spotTexture, nullptr) << "the spot inks' tints";
    else
        EXPECT_NE(renderer->spotSpectralMap, nullptr) << "the spot inks' tints";

    test::Framebuffer fb(kLabel.width, kLabel.height);
    ASSERT_TRUE(fb.complete());
    drawLevelTwo(view, kLabel);
    // Level 2 of the solids: orange at (10..140, 80..190), violet at (160..290, 80..190).
    const int top = kLabel.height - 1;
    // The solids are sampled at their centres: (10 + 140) / 2 = 75 and (80 + 190) / 2 = 135. The
    // paper point lies in the gap between x 140 and 160, and above row 80 where the solids begin.
    const auto orange = fb.pixel(75, top - 135), violet = fb.pixel(225, top - 135), paper = fb.pixel(150, top - 75);
    EXPECT_GT(int(orange[0]), int(orange[1]) + 30) << "orange: red over green";
    EXPECT_GT(int(orange[1]), int(orange[2])) << "and green over blue";
    EXPECT_GT(int(violet[2]), int(violet[1]) + 30) << "violet: blue over green";
    EXPECT_GT(int(paper[1]), 200) << "the paper between them stays light";
}

} // namespace
} // namespace orvane
