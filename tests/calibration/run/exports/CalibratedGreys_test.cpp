// The white and greys of a calibrated panel, read through the video table the
// run installs: the calibration driven through the exports in the order the
// calibration page calls them, on a simulated panel the simulated i1Display
// Pro reads. The white lands on the target luminance, as the profile's
// 'lumi' says it does, and each grey of a ten-step ramp on the target curve,
// drawn from the black the calibration ends with (relative black) or from 0
// (absolute). Two panels: a wide one with a bluish black that the run must
// lift to make neutral, to gamma 2.2, and a warm bright one on the L* curve.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ProcessCalibrator.h"
#include "RunBench.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "colour/Colorimetry.h"
#include "colour/SystemProfile.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/sim/SimInstrument.h"
#include "devices/sim/SimulatedDisplay.h"
#include "devices/vendor/I1d3Library.h"
#include "platform/Displays.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::RunBench;

constexpr float kTargetWhite = 120.0f;

struct GreyCase {
    const char* name;
    SimulatedDisplaySettings panel;
    double gamma; ///< -1: the L* curve, as the page asks for it
    bool absoluteBlack;
};

void PrintTo(const GreyCase& c, std::ostream* out) { *out << c.name; }

/// Native white near 7500 K at 250 cd/m2, a black of 0.5 cd/m2 well bluer
/// than its white, gamma 2.05, primaries wider than sRGB.
SimulatedDisplaySettings widePanel()
{
    SimulatedDisplaySettings s;
    const float red[2] = {0.6828f, 0.3095f}, green[2] = {0.2040f, 0.7100f}, blue[2] = {0.1500f, 0.0550f};
    std::copy(red, red + 2, s.red);
    std::copy(green, green + 2, s.green);
    std::copy(blue, blue + 2, s.blue);
    s.white[0] = 0.2991f, s.white[1] = 0.3150f;
    s.whiteLuminance = 250;
    s.blackLuminance = 0.5f;
    s.blackChromaticity[0] = 0.27f, s.blackChromaticity[1] = 0.27f;
    s.gamma = 2.05f;
    return s;
}

/// Native white near 5700 K at 300 cd/m2, a black of 0.2 cd/m2, gamma 2.6.
SimulatedDisplaySettings warmPanel()
{
    SimulatedDisplaySettings s;
    s.white[0] = 0.3279f, s.white[1] = 0.3435f;
    s.whiteLuminance = 300;
    s.blackLuminance = 0.2f;
    s.gamma = 2.6f;
    return s;
}

/// What the panel shows for a grey level (0-255) through the card's table.
float shown(const SimulatedDisplay& panel, float level)
{
    const float rgb[3] = {level, level, level};
    float xyz[3];
    panel.emitted(rgb, xyz);
    return xyz[1];
}

float lightness(float Y) { return 116.0f * std::cbrt(Y / kTargetWhite) - 16.0f; }

/// The target luminance of a level (0-1) between `black` and the target white.
float targetLuminance(const GreyCase& c, float level, float black)
{
    if (c.gamma > 0) return black + (kTargetWhite - black) * std::pow(level, float(c.gamma));
    float L = 0;
    scaleLightness(100.0f * level, &L, kTargetWhite, black);
    return kTargetWhite * std::pow((L + 16.0f) / 116.0f, 3.0f);
}

/// What a display profile file says: its 'lumi' (-1 without one) and its
/// video table's largest distance from the card's (-1 without one).
struct ProfileSays {
    float luminance = -1;
    int tableDistance = -1;
};
ProfileSays profileSays(const fs::path& path, const platform::GammaRamp& card)
{
    ProfileSays says;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.string().c_str(), "r");
    if (!profile) return says;
    if (const auto* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigLuminanceTag)))
        says.luminance = float(lumi->Y);
    const auto* const* vcgt = static_cast<cmsToneCurve* const*>(cmsReadTag(profile, cmsSigVcgtTag));
    const std::vector<std::uint16_t>* channels[3] = {&card.red, &card.green, &card.blue};
    if (vcgt && card.red.size() == 256 && card.green.size() == 256 && card.blue.size() == 256) {
        says.tableDistance = 0;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) {
                const int v = cmsEvalToneCurve16(vcgt[c], std::uint16_t(i * 257));
                says.tableDistance = std::max(says.tableDistance, std::abs(v - int((*channels[c])[std::size_t(i)])));
            }
    }
    cmsCloseProfile(profile);
    return says;
}

class CalibratedGreys : public ::testing::TestWithParam<GreyCase> {
protected:
    void SetUp() override
    {
        // The instrument reads this panel at the colour the run shows.
        setSimulatedDisplayReading([this](int, const float rgb[3], float xyz[3]) { panel.measure(rgb, xyz); });
        calibrator = test::createProcessCalibrator(bench.resources, R"({ "instruments": { "i1d3": { "backend": "sim" } } })");
        ASSERT_NE(calibrator, nullptr);
        bench.autoContinue(*calibrator);
    }
    void TearDown() override
    {
        test::destroyProcessCalibrator();
        setSimulatedDisplayReading(nullptr);
    }

    RunBench bench{{"SimA"}};
    SimulatedDisplay panel{GetParam().panel};
    QVLCalibratorPrivate* calibrator = nullptr;
};

TEST_P(CalibratedGreys, endOnTheTargetWhiteAndCurveThroughTheInstalledTable)
{
    const GreyCase& c = GetParam();
    // The calibration page's calls, in its order.
    setSDKColorPatchUIEnabled();
    setSDKAlertsUIEnabled(false);
    enableUIOnPatch();
    ASSERT_TRUE(setCurrentDisplayByIndex(0));
    setDisplayParameters("Generic LCD Monitor", true);
    ASSERT_TRUE(setSensorParameters("i1Display Pro", true));
    ASSERT_TRUE(setMeasurementProcessGeneric("calibrate", true));
    ASSERT_TRUE(setCalibrationParameters("D65", kTargetWhite, c.gamma, c.absoluteBlack, 1, true, "", -1.0));
    std::string reply;
    for (int step = 0; step < 8; ++step) {
        const char* answer = setupMeasurementProcessEasy();
        ASSERT_NE(answer, nullptr);
        reply = answer;
        if (reply.rfind("message:", 0) != 0) break;
    }
    ASSERT_EQ(reply, "success");
    ASSERT_TRUE(test::waitFor([&] { return calibrator->runFinished() && !calibrator->hasTask(); }, 300));
    ASSERT_STREQ(getMeasurementStatusText(), "completed") << lastErrorOrWarning();

    // The card's table is the one of the profile the run installed.
    const std::string installed = getCurrentDisplaySystemProfileName();
    ASSERT_FALSE(installed.empty());
    const auto card = bench.displays->getGammaRamp(40);
    ASSERT_TRUE(card);
    const ProfileSays says = profileSays(fs::path(colorDirectory()) / installed, *card);
    EXPECT_GE(says.tableDistance, 0);
    EXPECT_LE(says.tableDistance, 1);

    const float white = shown(panel, 255);
    std::printf("%s: white %.2f cd/m2, 'lumi' %.2f\n", c.name, double(white), double(says.luminance));
    EXPECT_NEAR(white, kTargetWhite, 0.005f * kTargetWhite) << "the white";
    EXPECT_NEAR(says.luminance, white, 0.005f * kTargetWhite) << "the profile's luminance is the white the table shows";

    const float black = c.absoluteBlack ? 0.0f : shown(panel, 0);
    for (int step = 1; step <= 10; ++step) {
        const float level = std::round(25.5f * float(step));
        const float Y = shown(panel, level);
        const float target = targetLuminance(c, level / 255.0f, black);
        const float dL = lightness(Y) - lightness(target);
        std::printf("%s: grey %3.0f %8.4f cd/m2 for %8.4f (%+.2f %%, dL* %+.2f)\n", c.name, double(level), double(Y),
                    double(target), 100.0 * double(Y / target - 1.0f), double(dL));
        EXPECT_TRUE(std::fabs(Y / target - 1.0f) <= 0.02f || std::fabs(dL) <= 0.5f)
            << "grey " << level << ": " << Y << " cd/m2 for " << target << " (dL* " << dL << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, CalibratedGreys,
                         ::testing::Values(GreyCase{"wideToGamma22RelativeBlack", widePanel(), 2.2, false},
                                           GreyCase{"warmToLightnessAbsoluteBlack", warmPanel(), -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane
