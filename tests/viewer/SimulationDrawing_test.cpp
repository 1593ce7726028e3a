// The other-white-point gains as the image view draws them: a uniform grey
// proof on a display of the test's own whose profile is linear, drawn with
// the gains and without, read back from the screen.

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "support/TempRoot.h"
#include "tiles/TileRenderer.h"
#include "viewer/DesktopViewFixture.h"
#include "viewer/ProofFixtures.h"
#include "viewer/WhitePointSimulation.h"

using namespace orvane;

namespace {

constexpr int kViewWidth = 200, kViewHeight = 200;

class SimulationDrawing : public test::DesktopViewFixture<::testing::TestWithParam<bool>> {
protected:
    void SetUp() override
    {
        const std::string resources = test::viewerResources();
        ASSERT_FALSE(resources.empty());
        folder = test::freshDir("simulation-drawing");
        // A linear display: what the renderer scales is what reaches the screen.
        const std::string display = (folder / "Linear_D50.icc").string();
        ASSERT_EQ(createLinearProfile(0.3457, 0.3585, 1.0, "sRGB", 160.0f, 1.0f, 0, display.c_str(), "", nullptr), 0);
        ASSERT_EQ(SetSystemProfile(0, display.c_str(), false), 0);
        ASSERT_TRUE(test::writePatchTiff(folder / "grey.tif", {{0, 0, 0, 128}})) << "50 % black";
        openView(folder / "grey.tif", resources, kViewWidth, kViewHeight);
    }

    /// The image's centre on screen after frames until the view settles.
    std::array<int, 3> drawnCentre()
    {
        {
            const platform::GLFrameTurn turn;
            if (!view->makeCurrent()) return {-1, -1, -1};
            drawUntilSettled(); // one that never settles still shows its last frame
            view->releaseCurrent();
        }
        return screenPixel(kViewWidth / 2, kViewHeight / 2);
    }

    std::filesystem::path folder;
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
