// A whole calibration of a simulated EIZO: the per-display engine drives the
// EIZO monitor plug-in with DDC on, the calibrator's hooks run around it, and
// the monitor's own sensor measures. The calibration must end in the
// monitor's RGB LUTs with the card's table linear, and the greys must follow
// the lightness target.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DisplayEngineBench.h"
#include "EizoBench.h"
#include "colour/Colorimetry.h"
#include "devices/drivers/InstrumentDefinitions.h"
#include "devices/instruments/RunSwitches.h"

namespace orvane {
namespace {

CalibrationSetup d65Lightness()
{
    CalibrationSetup s = test::d65LightnessMatrix("CG2730", "SIM00001");
    s.hardwareCalibration = true; // the curves go into the monitor
    return s;
}

bool linear(const std::vector<std::uint16_t>& table)
{
    if (table.size() != 256) return false;
    for (int i = 0; i < 256; ++i)
        if (table[std::size_t(i)] != i * 257) return false;
    return true;
}

TEST(EizoCalibration, theCalibrationEndsInTheMonitorAndTheGreysFollowTheTarget)
{
    test::DisplayEngineBench bench(test::gamma24Panel());
    ASSERT_EQ(bench.openCode, 0);

    SimEizoSettings settings;
    settings.monitors = {test::cg2730()};
    auto sim = std::make_shared<SimEizo>(SimInstrumentSettings{}, settings);
    setEizoBackend(sim);
    sim->attachDisplay(0, bench.display);
    setSimulatedDisplayReading([&bench](int, const float rgb[3], float xyz[3]) { bench.display.measure(rgb, xyz); });

    auto monitor = std::make_unique<UUPluginMonitor_Eizo_LCD>();
    const double rect[4] = {0, 0, 1200, 1920};
    monitor->setDisplayInfo(0, rect, "CG2730 1");
    setCurrentEizoMonitor(monitor.get());
    ASSERT_EQ(monitor->connect("CG2730 1", 0), 0);
    ASSERT_EQ(monitor->useDDC(1), 0);
    QVL_SetMonitorPlugin(0, monitor.get());

    // The monitor's swing sensor reads the patch the calibrator shows.
    std::shared_ptr<instrument> sensor = makePanelInstrument("Eizo Sensor", "/res");
    ASSERT_TRUE(sensor->connect());
    Display_Calibrator& engine = *bench.engine;
    bench.source = [&](float xyz[3]) {
        const float* rgb = engine.engine()->fCurrentRGB;
        setCurrentPatchColour(rgb[0], rgb[1], rgb[2]);
        if (!sensor->measure(xyz, nullptr)) xyz[0] = xyz[1] = xyz[2] = std::nanf("");
    };

    {
        test::CalibratorPresence calibrator;
        const test::CalibratorHooks hooks(*monitor);
        hooks.init(0, 1, 120, 0);
        ASSERT_EQ(engine.DoCalInitialize(d65Lightness()), 0);
        ASSERT_GT(bench.runList(false), 0);
        hooks.applyGamma(1, 2.222f);
        ASSERT_NE(engine.engine()->fVideoLUT, nullptr);
        hooks.calibrationCompleted(engine.engine()->fVideoLUT);
    }

    for (int c = 0; c < 3; ++c) {
        const auto ramp = bench.heads->getGammaRamp(21);
        ASSERT_TRUE(ramp);
        EXPECT_TRUE(linear(c == 0 ? ramp->red : c == 1 ? ramp->green : ramp->blue)) << "the card stays linear";
    }
    const SimEizoMonitorState state = sim->state(0);
    EXPECT_EQ(state.mode, eizoMode::cgcal2);
    const int lutMax = 4095;
    EXPECT_NE(state.rgbLuts[1][128], 128 * lutMax / 255) << "the calibration sits in the monitor's RGB LUTs";
    for (int c = 0; c < 3; ++c) {
        EXPECT_LE(state.rgbLuts[std::size_t(c)][255], lutMax);
        EXPECT_TRUE(std::is_sorted(state.rgbLuts[std::size_t(c)].begin(), state.rgbLuts[std::size_t(c)].end())) << c;
    }

    // Ten greys through the sensor, on the lightness target between the
    // calibrated black and white.
    float white[3], black[3];
    const auto read = [&](float level, float xyz[3]) {
        setCurrentPatchColour(level, level, level);
        ASSERT_TRUE(sensor->measure(xyz, nullptr)) << sensor->errorText();
    };
    read(255, white);
    read(0, black);
    for (int k = 1; k <= 10; ++k) {
        const float level = 10.0f * float(k);
        float xyz[3], lab[3], L = 0;
        read(level * 2.55f, xyz);
        XYZ2Lab(xyz, lab, white);
        scaleLightness(level, &L, white[1], black[1]);
        EXPECT_LT(std::fabs(lab[0] - L), 0.5f) << "level " << level;
    }

    sensor->disconnect();
    QVL_SetMonitorPlugin(0, nullptr);
    setCurrentEizoMonitor(nullptr);
    setSimulatedDisplayReading(nullptr);
    setEizoBackend(nullptr);
    setCurrentPatchColour(255, 255, 255);
}

} // namespace
} // namespace orvane
