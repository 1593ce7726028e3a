// The other-white-point gains as the image view draws them: a uniform grey
// proof on a display of the test's own whose profile is linear, drawn with
// the gains and without, read back from the screen.

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "platform/GLContext.h"
#include "shell/ViewerInstance.h"
#include "support/TempRoot.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "viewer/DesktopView.h"
#include "viewer/ProofFixtures.h"
#include "viewer/WhitePointSimulation.h"

using namespace orvane;

namespace {

constexpr int kViewWidth = 200, kViewHeight = 200;

class SimulationDrawing : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        resources = test::viewerResources();
        ASSERT_FALSE(resources.empty());
        folder = test::freshDir("simulation-drawing");
        // A linear display: what the renderer scales is what reaches the screen.
        const std::string display = (folder / "Linear_D50.icc").string();
        ASSERT_EQ(createLinearProfile(0.3457, 0.3585, 1.0, "sRGB", 160.0f, 1.0f, 0, display.c_str(), "", nullptr), 0);
        ASSERT_EQ(SetSystemProfile(0, display.c_str(), false), 0);
        ASSERT_TRUE(test::writePatchTiff(folder / "grey.tif", {{0, 0, 0, 128}})) << "50 % black";
        provider = createImageProvider((folder / "grey.tif").string());
        ASSERT_TRUE(provider && provider->open((folder / "grey.tif").string(), 4096, 4096));
        resetViewerInstancesForTest();
        instance = makeSharedViewerInstance("Viewer");
        view = std::make_shared<QVLImageView_Desktop>(instance);
        view->resourceFolder = resources;
        view->setView(0, 0, kViewHeight, kViewWidth, 1);
        ASSERT_NE(view->getGLContext(), 0u) << "no X display: is the test running on a display of its own?";
        QVLImage::setFileTilePause(0);
    }
    void TearDown() override
    {
        view.reset();
        platform::releaseGLCurrent();
        resetViewerInstancesForTest();
    }

    /// The image's centre on screen after frames until the view settles.
    std::array<int, 3> drawnCentre()
    {
        if (!view->makeCurrent()) return {-1, -1, -1};
        glDisable(GL_DITHER);
        for (int frame = 0; frame < 20; ++frame) {
            const std::vector<std::string> before = view->lastPendingTiles;
            if (view->drawFrame() || (!before.empty() && view->lastPendingTiles == before)) break;
        }
        view->releaseCurrent();
        const std::vector<std::uint32_t> p =
            platform::readPixels(view->getWindowHandle(), kViewWidth / 2, kViewHeight / 2, 1, 1);
        if (p.size() != 1) return {-1, -1, -1};
        return {int(p[0] >> 16 & 0xFF), int(p[0] >> 8 & 0xFF), int(p[0] & 0xFF)};
    }

    std::string resources;
    std::filesystem::path folder;
    std::unique_ptr<QVLImageProvider> provider;
    std::shared_ptr<qvlViewerInstance> instance;
    std::shared_ptr<QVLImageView_Desktop> view;
};

} // namespace

TEST_P(SimulationDrawing, eachChannelIsScaledByItsGain)
{
    ASSERT_TRUE(view->setupWithImageProvider(provider.get(), GetParam()));
    ASSERT_TRUE(view->setProfileAndSimulationProfile(test::printerProfile(), "", INTENT_RELATIVE_COLORIMETRIC));
    ASSERT_TRUE(view->setZoom(1));
    view->getRenderer()->advanceBitSpice(true);

    const std::array<int, 3> off = drawnCentre();
    const CalibrationWhite gains = simulationGains(kDefaultWhiteD50, kDefaultWhiteD65, 0.5f);
    view->setSimulationGains(gains[0], gains[1], gains[2]);
    const std::array<int, 3> on = drawnCentre();
    view->setSimulationGains(1, 1, 1);
    const std::array<int, 3> back = drawnCentre();

    for (int c = 0; c < 3; ++c) {
        ASSERT_GT(off[c], 60) << "a mid grey, room above it";
        ASSERT_LT(off[c] * gains[c], 250.0);
        EXPECT_NEAR(on[c], off[c] * gains[c], 2) << "channel " << c << ": " << on[c] << " against " << off[c];
        EXPECT_EQ(back[c], off[c]) << "gains of 1 draw the frame as before";
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, SimulationDrawing, ::testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "GPU" : "CPU"; });
