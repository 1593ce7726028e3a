// The demo's first proof (the photo and the chart) opened by the layout as a
// 2 x 1 grid over loopback: the layout's frames step both images through
// their set-up while the files come in, and once they are ready paint both
// into their cells of the layout's window.

#include <filesystem>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "../tiles/RendererFixtures.h"
#include "GLTestWindow.h"
#include "LayoutFakes.h"
#include "LoopbackShell.h"
#include "TestImageView.h"
#include "support/PngFile.h"
#include "tiles/QVLImage.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

// Level 2 of each image fills its cell.
constexpr int kCellWidth = 816, kCellHeight = 612;

/// An image that draws its view into its cell (the image's own drawing in
/// the layout comes with its drawing binding).
class CellImage : public test::RecordingImage {
public:
    using RecordingImage::RecordingImage;
    int draws = 0;
    void drawInLayout(bool) override
    {
        auto* view = dynamic_cast<test::TestImageView*>(imageView.get());
        if (!view || !view->image) return;
        ++draws;
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        const int x = int(imageRect.left), y = viewport[3] - int(imageRect.bottom);
        const int w = int(imageRect.width()), h = int(imageRect.height());
        glViewport(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        setupOrthoProjection();
        view->drawFrame(w, h, 0.25f);
        glDisable(GL_SCISSOR_TEST);
    }
};

TEST(LayoutLoopback, theDemosFirstProofOpensAsTwoCellsAndPaintsBoth)
{
    test::LoopbackShell shell;
    ASSERT_TRUE(shell.started()) << "the demo server did not start";
    const std::string resources = test::useBuiltResources();
    test::TestViews views;
    test::FakeDisplays displays({{0, 0, 1920, 1080}});
    std::shared_ptr<test::GLTestWindow> window;
    const DesktopWindowFactory previous = desktopWindowFactory();
    setDesktopWindowFactory([&](const ViewerInstancePtr&) {
        window = std::make_shared<test::GLTestWindow>(2 * kCellWidth, kCellHeight);
        return window;
    });

    auto layout = test::makeTestLayout();
    layout->resourcesFolder = resources;
    layout->session->serverURL = shell.server.url + "/ProofServer";
    auto profile = std::make_unique<ProofProfile>();
    profile->ProfileID = 12;
    profile->Name = "Demo Press";
    layout->session->profiles.push_back(std::move(profile));
    layout->baseURL = shell.server.url + "/ProofServer/Images/";
    layout->createDesktopView(0, false);
    ASSERT_TRUE(window && window->window) << "no GL window: is the test running under xvfb-run?";
    layout->desktopView->resize(2 * kCellWidth, kCellHeight);

    const struct {
        const char* folder;
        int proofImageId;
    } proof[] = {{"31.tiles", 101}, {"32.tiles", 102}};
    std::vector<std::shared_ptr<CellImage>> images;
    for (int page = 0; page < 2; ++page) {
        layout->addProofImage(proof[page].proofImageId).srcProfID = 12;
        auto image = std::make_shared<CellImage>(layout);
        image->windowHandle = layout->windowHandle;
        image->setProofImageId(proof[page].proofImageId);
        image->missingTileFolder = resources;
        layout->placeImageAt(image, page, 0, page);
        ASSERT_TRUE(layout->loadImageURL(image, page, proof[page].folder));
        fs::remove_all(image->cacheFolder);
        image->setProfileURLs(shell.server.url + "/ProofServer/Profiles/12.icc", nullptr, true);
        images.push_back(image);
    }
    EXPECT_EQ(layout->grid(), "0,0#0 0,1#1");
    EXPECT_EQ(layout->getSelected(), images[0]);

    // Frames until both are set up and their level-2 tiles are all drawn.
    bool done = false;
    for (int frame = 0; frame < 400 && !done; ++frame) {
        layout->renderFrame();
        shell.pump();
        done = true;
        for (const auto& image : images) {
            auto* view = dynamic_cast<test::TestImageView*>(image->imageView.get());
            done = done && image->setupState == 14 && image->draws > 1 && view && view->image &&
                   !view->image->provider->getMissingTiles() && view->image->pendingTiles.empty();
        }
    }
    ASSERT_TRUE(done) << "states " << images[0]->setupState << ", " << images[1]->setupState << ": "
                      << images[0]->lastStatus() << " / " << images[1]->lastStatus();
    layout->renderFrame();

    const auto shown = platform::readPixels(window->window, 0, 0, 2 * kCellWidth, kCellHeight);
    ASSERT_EQ(shown.size(), std::size_t(2 * kCellWidth * kCellHeight));
    const auto at = [&](int x, int y) {
        const std::uint32_t p = shown[std::size_t(y) * std::size_t(2 * kCellWidth) + std::size_t(x)];
        return std::array<int, 3>{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
    };
    const auto sky = at(40, 40), meadow = at(80, 560);
    EXPECT_GT(sky[2] - sky[0], 20) << "the photo's sky is blue";
    EXPECT_GT(meadow[1], meadow[2]) << "its meadow green";
    // The chart's level 2 (512 x 384) sits at its cell's lower left corner.
    const int chartTop = kCellHeight - 384;
    const auto cyan = at(kCellWidth + 36, chartTop + 36), magenta = at(kCellWidth + 98, chartTop + 36);
    EXPECT_EQ(at(kCellWidth + 600, 100), (std::array<int, 3>{204, 204, 204})) << "the background beside it";
    EXPECT_LT(cyan[0] + 60, cyan[2]) << "the chart's first solid is cyan";
    EXPECT_LT(magenta[1] + 60, magenta[0]) << "its second magenta";
    if (const char* folder = std::getenv("ORVANE_SCREENSHOTS")) {
        std::vector<std::uint8_t> rgb;
        for (const std::uint32_t p : shown)
            for (int shift : {16, 8, 0}) rgb.push_back(std::uint8_t(p >> shift));
        test::writePng(std::string(folder) + "/layout-proof.png", 2 * kCellWidth, kCellHeight, 3, rgb);
    }

    layout->disableOverdraw();
    setDesktopWindowFactory(previous);
}

} // namespace
} // namespace orvane
