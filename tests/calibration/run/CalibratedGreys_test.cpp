// The greys of a calibrated panel, read through the table the run leaves on
// the card: each grey of a ten-step ramp on the target curve, drawn from the
// black the calibration ends with (relative black) or from 0 (absolute), to
// the target white. Two panels: a wide one with a bluish black that the run
// must lift to make neutral, and a warm bright one on the L* curve.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "RunBench.h"
#include "calibration/run/Calibrator.h"
#include "colour/Colorimetry.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/sim/SimInstrument.h"
#include "devices/sim/SimulatedDisplay.h"
#include "devices/vendor/I1d3Library.h"

namespace orvane {
namespace {

using test::RunBench;

constexpr float kTargetWhite = 120.0f;

struct GreyCase {
    const char* name;
    SimulatedDisplaySettings panel;
    double gamma; ///< 0: the L* curve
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
float shown(const SimulatedDisplay& panel, float level, float xyz[3])
{
    const float rgb[3] = {level, level, level};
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

class CalibratedGreys : public ::testing::TestWithParam<GreyCase> {
protected:
    void SetUp() override
    {
        test::writeFile(devicesConfigPath(), R"({ "instruments": { "i1d3": { "backend": "sim" } } })");
        setI1d3Backend(nullptr);
        // The instrument reads this panel at the colour the run shows.
        setSimulatedDisplayReading([this](int, const float rgb[3], float xyz[3]) { panel.measure(rgb, xyz); });
    }
    void TearDown() override
    {
        setSimulatedDisplayReading(nullptr);
        setI1d3Backend(nullptr);
        setCurrentPatchColour(255, 255, 255);
    }

    RunBench bench{{"SimA"}};
    SimulatedDisplay panel{GetParam().panel};
};

TEST_P(CalibratedGreys, followTheTargetCurveFromTheBlackTheRunEndsWith)
{
    const GreyCase& c = GetParam();
    {
        QVLCalibratorPrivate calibrator{bench.resources.string()};
        ASSERT_TRUE(calibrator.initialize());
        ASSERT_TRUE(calibrator.setSensorParameters("i1Display Pro", true));
        calibrator.setDestinationProfilePath((test::freshDir("profiles") / "Greys.icc").string());
        calibrator.processRecord().setProcess(1, false, false);
        qvlWhiteTarget white;
        white.setD65();
        calibrator.setCalibrationParameters(white, kTargetWhite, c.gamma > 0 ? c.gamma : -1, c.absoluteBlack, 1, true,
                                            "", -1);
        bench.autoContinue(calibrator);
        ASSERT_TRUE(calibrator.runProcess());
        ASSERT_TRUE(test::waitFor([&] { return calibrator.runFinished() && !calibrator.hasTask(); }, 120));
        ASSERT_EQ(measurementStatus().error(), "completed");
        calibrator.shutdown();
    }

    float xyz[3];
    const float black = c.absoluteBlack ? 0.0f : shown(panel, 0, xyz);
    EXPECT_NEAR(shown(panel, 255, xyz), kTargetWhite, 0.02f * kTargetWhite) << "the white";
    for (int step = 1; step <= 10; ++step) {
        const float level = std::round(25.5f * float(step));
        const float Y = shown(panel, level, xyz);
        const float target = targetLuminance(c, level / 255.0f, black);
        const float dL = lightness(Y) - lightness(target);
        EXPECT_TRUE(std::fabs(Y / target - 1.0f) <= 0.02f || std::fabs(dL) <= 0.5f)
            << "grey " << level << ": " << Y << " cd/m2 for " << target << " (dL* " << dL << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, CalibratedGreys,
                         ::testing::Values(GreyCase{"wideToGamma22RelativeBlack", widePanel(), 2.2, false},
                                           GreyCase{"warmToLightnessAbsoluteBlack", warmPanel(), 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane
