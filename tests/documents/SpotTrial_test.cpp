// A spot's display colour as its solid in the renderer: the picked colour
// turned into a Lab through display 0, written into the trial definitions
// the renderer reads in place of the image's own, and the solid rendered
// for real with it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "../tiles/PyramidFixtures.h"
#include "DrawingFakes.h"
#include "../tiles/RendererFixtures.h"
#include "documents/ColorReadout.h"
#include "documents/ImageDocument.h"
#include "documents/SpotTrial.h"
#include "support/TempRoot.h"
#include "tiles/TileRenderer_CPU.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(SpotTrial, theTrialFileStandsBesideTheDefinitions)
{
    EXPECT_EQ(trialDefinitionsPath("/d/spots.cie"), "/d/spotsEx.cie");
    EXPECT_EQ(trialDefinitionsPath("/d.x/spots"), "/d.x/spotsEx");
    EXPECT_EQ(trialDefinitionsPath("spots"), "spotsEx");
}

TEST(SpotTrial, aDisplayColourGoesBackToTheLabDisplayZeroShowsItWith)
{
    test::useBuiltResources();
    struct Case {
        float L, a, b;
    };
    for (const Case& c : {Case{50, 0, 0}, Case{70, -30, 20}, Case{40, 30, -40}, Case{85, 5, 10}}) {
        float r = -1, g = -1, b = -1;
        ASSERT_TRUE(computeDisplayColor(c.L, c.a, c.b, r, g, b));
        std::array<float, 3> lab{};
        ASSERT_TRUE(displayColorToLab(r, g, b, lab));
        EXPECT_NEAR(lab[0], c.L, 1.5) << c.L << " " << c.a << " " << c.b;
        EXPECT_NEAR(lab[1], c.a, 2.0) << c.L << " " << c.a << " " << c.b;
        EXPECT_NEAR(lab[2], c.b, 2.0) << c.L << " " << c.a << " " << c.b;
    }
}

/// A five-channel provider whose fifth channel is the spot "Gold" of a definitions file.
class SpotProvider : public test::PatternProvider {
public:
    SpotProvider() : PatternProvider(64, 64, 64, 1, 5, 8) { names = {"Cyan", "Magenta", "Yellow", "Black", "Gold"}; }
    const std::string* getSpotDefinitionsPath() override
    {
        if (onLookUp) onLookUp();
        return &definitions;
    }
    std::string definitions;
    std::function<void()> onLookUp;
};

struct SpotDisplayColour : testing::Test {
    /// The image over the provider; with `maps` its renderer has the
    /// standard profile's maps (a minute under the sanitizers).
    void prepare(bool maps)
    {
        resources = test::useBuiltResources();
        const std::string ovs = resources + "/OVS.icc";
        ASSERT_TRUE(fs::exists(ovs)) << "the build makes " << ovs;
        provider.definitions = test::writeSpotDefinitions(test::freshDir("spot-trial").string(), {{"Gold", 88, 60, 30}});
        auto cpu = std::make_unique<TileRenderer_CPU>();
        ASSERT_TRUE(cpu->setDisplay(0));
        cpu->setSupportFolder(resources);
        cpu->workFolder = test::freshDir("spot-trial-maps").string();
        // The image's own intent, as its set-up loads the maps with it.
        if (maps) {
            ASSERT_TRUE(cpu->loadProfileMaps(ovs, drawn.image->renderingIntent, "OVS_abs", false, {}));
        }
        renderer = cpu.get();
        drawn.view->image = std::make_unique<QVLImage>();
        tiled = drawn.view->image.get();
        tiled->provider = &provider;
        tiled->channelCount = 4;
        tiled->setRenderer(std::move(cpu));
        drawn.image->channelNames = provider.names;
        drawn.image->imageView = drawn.view;
        tiled->setupSpotChannels();
    }
    /// The colour the renderer gives the solid spot on its own.
    std::array<int, 3> solid()
    {
        Bitmap tile(1, 1, 5, 8);
        std::memset(tile.data, 0, tile.byteCount);
        tile.colorModel = kColorNColor;
        tile.pixel(0, 0)[4] = 255;
        renderer->flushInputCache();
        EXPECT_TRUE(renderer->setBitmapForTileWithID(tile, "solid"));
        Bitmap out(1, 1, 4, 8);
        Bitmap* address = &out;
        EXPECT_TRUE(renderer->renderTile("solid", &address, false));
        return {out.pixel(0, 0)[0], out.pixel(0, 0)[1], out.pixel(0, 0)[2]};
    }

    std::string resources;
    SpotProvider provider;
    test::DrawnImage drawn;
    QVLImage* tiled = nullptr;
    TileRenderer* renderer = nullptr;
};

TEST_F(SpotDisplayColour, thePickedColourIsWhatTheRendererDrawsTheSolidSpotWith)
{
    prepare(true);
    if (HasFatalFailure()) return;
    const std::array<int, 3> before = solid();
    float r = 0, g = 0, b = 0;
    ASSERT_TRUE(computeDisplayColor(55, 40, 30, r, g, b));
    const std::array<int, 3> wanted{int(r * 255 + 0.5f), int(g * 255 + 0.5f), int(b * 255 + 0.5f)};
    int apart = 0;
    for (int c = 0; c < 3; ++c) apart = std::max(apart, std::abs(before[std::size_t(c)] - wanted[std::size_t(c)]));
    ASSERT_GT(apart, 30) << "the spot starts as another colour";

    ASSERT_TRUE(giveSpotDisplayColor(*drawn.image, 4, r, g, b));
    EXPECT_TRUE(fs::exists(trialDefinitionsPath(provider.definitions)));
    EXPECT_TRUE(drawn.image->spotChannelsPending);
    EXPECT_TRUE(drawn.image->channelColorsDirty);
    // The document's next frame sets its spots up again.
    tiled->setupSpotChannels();
    const std::array<int, 3> after = solid();
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(after[std::size_t(c)], wanted[std::size_t(c)], 8) << "channel " << c;
}

TEST_F(SpotDisplayColour, processChannelsAndImagesWithoutDefinitionsKeepTheirColours)
{
    prepare(false);
    if (HasFatalFailure()) return;
    struct Case {
        int index;
        std::string definitions;
    };
    const std::string file = provider.definitions;
    for (const Case& c : {Case{0, file}, Case{3, file}, Case{7, file}, Case{-1, file}, Case{4, ""}}) {
        provider.definitions = c.definitions;
        EXPECT_FALSE(giveSpotDisplayColor(*drawn.image, c.index, 0.5f, 0.2f, 0.1f)) << c.index;
    }
    EXPECT_FALSE(fs::exists(trialDefinitionsPath(file)));
}

/// A view whose colour read-back (made under the document lock on the
/// viewer thread) can be held inside.
class HeldView : public test::DrawingView {
public:
    std::vector<ChannelColor> getChannelColors() override
    {
        if (whileReading) whileReading();
        return test::DrawingView::getChannelColors();
    }
    std::function<void()> whileReading;
};

/// The document over a view whose colour read-back, made under the
/// document lock on the frame's thread, is held inside until finishFrame().
struct HeldReadBack : SpotDisplayColour {
    void SetUp() override
    {
        drawn.view = view;
        prepare(false);
        if (HasFatalFailure()) return;
        view->coloursReady = true;
        view->names = provider.names;
        drawn.image->channelColorsDirty = true;
        view->whileReading = [this, released = myRelease.get_future().share()] {
            myReading.set_value();
            released.wait();
        };
    }
    ~HeldReadBack() override
    {
        if (myFrame.joinable()) finishFrame();
    }
    /// A frame reads the colours back on a thread of its own; back once it
    /// holds the document inside the read-back.
    void startFrame()
    {
        myFrame = std::thread([this] { drawn.image->refreshChannelColors(); });
        myReading.get_future().wait();
    }
    void finishFrame()
    {
        myRelease.set_value();
        myFrame.join();
    }

    const std::shared_ptr<HeldView> view = std::make_shared<HeldView>();

private:
    std::promise<void> myReading, myRelease;
    std::thread myFrame;
};

TEST_F(HeldReadBack, aPickDuringTheFramesColourReadBackIsReadBackOnTheNextFrame)
{
    std::promise<void> lookedUp;
    std::atomic<bool> once{false};
    provider.onLookUp = [&] {
        if (!once.exchange(true)) lookedUp.set_value();
    };

    float r = 0, g = 0, b = 0;
    ASSERT_TRUE(computeDisplayColor(55, 40, 30, r, g, b));
    // The pick finds its spot, then the frame reads the colours back while
    // the pick writes the trial file.
    std::future<bool> pick = std::async(std::launch::async, [&] { return giveSpotDisplayColor(*drawn.image, 4, r, g, b); });
    lookedUp.get_future().wait();
    startFrame();
    const std::string trial = trialDefinitionsPath(provider.definitions);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(trial) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(trial));
    // The pick marks the document under its lock, so it waits for the frame.
    EXPECT_EQ(pick.wait_for(std::chrono::seconds(1)), std::future_status::timeout);
    finishFrame();
    EXPECT_TRUE(pick.get());
    // The frame read the colours from before the pick: the pick's own are still to come.
    EXPECT_TRUE(drawn.image->channelColorsDirty);
    EXPECT_TRUE(drawn.image->spotChannelsPending);
}

TEST_F(HeldReadBack, anAdaptedSpotsNewNameWaitsForTheFrameThatReadsTheNames)
{
    drawn.image->channelColorsRGB.clear();
    startFrame();
    // The page's answer renames the spot on another thread while the frame reads.
    std::future<void> rename =
        std::async(std::launch::async, [&] { drawn.image->renameChannel(4, "Gold (adapted)", 0.5, 0.25, 0.125); });
    EXPECT_EQ(rename.wait_for(std::chrono::seconds(1)), std::future_status::timeout) << "the frame holds the names";
    finishFrame();
    rename.get();
    EXPECT_EQ(drawn.image->channelNames[4], "Gold (adapted)");
    ASSERT_EQ(drawn.image->channelColorsRGB.size(), 5u) << "the list grows to hold the channel";
    EXPECT_EQ(drawn.image->channelColorsRGB[4],
              (ChannelColor{{"R", "0.500000"}, {"G", "0.250000"}, {"B", "0.125000"}}));
    // Past the channel names: nothing.
    drawn.image->renameChannel(5, "None", 1, 1, 1);
    EXPECT_EQ(drawn.image->channelNames.size(), 5u);
    EXPECT_EQ(drawn.image->channelColorsRGB.size(), 5u);
}

} // namespace
} // namespace orvane
