/*
 * Checks that a simulated display gives off the light its head's video table, hardware stages and
 * gains call for. The fixture puts two fake heads in place and loads their tables through the
 * monitor plugin, the same path a real table takes, so emitted() is tested against what was really
 * written. Drive passes the table first, then the stages, then the gamma, and the gains scale the
 * resulting light. Noise is switched off except where it is the subject, which allows tight
 * tolerances.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PluginTestSupport.h"
#include "colour/DisplayList.h"
#include "devices/sim/SimulatedDisplay.h"
#include "platform/FakeDisplays.h"
#include "plugins/monitors/UUPluginMonitor.h"

using namespace orvane;
using platform::FakeDisplayBackend;

namespace {

class SimulatedHeads : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = std::make_shared<FakeDisplayBackend>(std::vector<platform::DisplayHead>{
            FakeDisplayBackend::head(51, 0, 0, 1920, 1080, true, "SIM-1"),
            FakeDisplayBackend::head(52, 1920, 0, 1920, 1080, false, "SIM-2")});
        platform::setDisplayBackend(fake);
        // The list must be refreshed after the backend is set, or the displays would still be
        // those found before.
        getDisplayList().refresh(true);
        // i * 257 is the linear ramp, with 255 * 257 = 65535 at the top, so both heads start each
        // test from a known table.
        for (int head : {1, 2}) EXPECT_EQ(loadRamp(head, [](int i) { return i * 257; }), 0);
    }
    void TearDown() override
    {
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    // A table loaded into a display by the framework's own video-LUT write.
    int loadRamp(int display, int (*value)(int))
    {
        UUPluginMonitor plugin;
        plugin.monitorParams->displayIndex = display - 1;
        LUTRecord* lut = allocLUTRecord(3, 256, 2, 65535);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) lut->words()[c * 256 + i] = std::uint16_t(value(i));
        const int status = plugin.writeVideoLUT(lut);
        freeLUTRecord(lut);
        return status;
    }
    std::shared_ptr<FakeDisplayBackend> fake;
};

// This index counts from 0, unlike the one loadRamp takes: noiseless(0) follows the table written
// by loadRamp(1).
SimulatedDisplaySettings noiseless(int display)
{
    SimulatedDisplaySettings s;
    s.display = display;
    s.noise = 0;
    return s;
}

// Halving the drive lies before the gamma, so red light falls to 0.5 to the power 2.4, about 0.19,
// and not to a half.
struct HalfRed : DisplayHardwareStage {
    void apply(float drive[3]) const override { drive[0] *= 0.5f; }
};

} // namespace

TEST_F(SimulatedHeads, theDisplayFollowsItsHeadsVideoLut)
{
    SimulatedDisplay first(noiseless(0)), second(noiseless(1));
    const float white[3] = {255, 255, 255};
    float before[3], after[3], other[3];
    first.emitted(white, before);
    EXPECT_NEAR(before[1], 160.0f + 0.3f, 0.01f) << "the primaries add up to the white, over the black";
    ASSERT_EQ(loadRamp(1, [](int i) { return i * 128; }), 0);
    first.emitted(white, after);
    second.emitted(white, other);
    // The top entry is 255 * 128 = 32640, a drive of about 0.498, which leaves some 30.3 of the
    // 160.3 measured with the linear ramp.
    const float expected = 0.3f + 160.0f * std::pow(255 * 128 / 65535.0f, 2.4f);
    EXPECT_NEAR(after[1], expected, 0.01f);
    EXPECT_NEAR(other[1], before[1], 1e-4f) << "the other display keeps its table";
    EXPECT_EQ(first.videoLut()[2][255], 255 * 128);
}

TEST_F(SimulatedHeads, hardwareStagesAndRegistersComeAfterTheTable)
{
    SimulatedDisplay display(noiseless(0));
    const float red[3] = {255, 0, 0};
    float full[3], staged[3], dimmed[3];
    display.emitted(red, full);
    display.addStage(std::make_shared<HalfRed>());
    display.emitted(red, staged);
    // The black level is taken off both sides because the stage acts on the drive and leaves the
    // black as it is.
    EXPECT_NEAR(staged[0] - display.blackXYZ()[0], (full[0] - display.blackXYZ()[0]) * std::pow(0.5f, 2.4f), 1e-3f);
    // The stage has to go before the gain is set, so that the second reading shows the gain alone.
    // A gain works on the light itself and gives exactly half.
    display.clearStages();
    display.gains[0] = 0.5f;
    display.emitted(red, dimmed);
    EXPECT_NEAR(dimmed[0] - display.blackXYZ()[0], (full[0] - display.blackXYZ()[0]) * 0.5f, 1e-3f);
}

TEST_F(SimulatedHeads, aDisplayWithoutAHeadShowsALinearTable)
{
    // There are just two heads, so index 7 finds none. The display then falls back to a linear
    // table and still gives its full white.
    SimulatedDisplay lost(noiseless(7));
    EXPECT_EQ(lost.videoLut()[0][255], 65535);
    const float white[3] = {255, 255, 255};
    float xyz[3];
    lost.emitted(white, xyz);
    EXPECT_NEAR(xyz[1], 160.3f, 0.01f);
}

TEST_F(SimulatedHeads, theSetUpFileMakesOneDisplayEach)
{
    // The empty second entry counts as a display made from defaults, whereas a configuration
    // without entries makes none, as the last check shows.
    const auto config = parseDevicesConfig(
        R"({"displays": [{"display": 1, "white": {"luminance": 100}, "noise": {"sigma": 0.01, "seed": 3}}, {}]})", "/");
    ASSERT_TRUE(config);
    const auto displays = makeSimulatedDisplays(*config);
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0]->settings().display, 1);
    const float white[3] = {255, 255, 255};
    float a[3], b[3];
    displays[0]->measure(white, a);
    displays[0]->measure(white, b);
    EXPECT_NE(a[1], b[1]) << "readings carry the noise";
    EXPECT_NEAR(a[1], 100.3f, 5.0f);
    EXPECT_TRUE(makeSimulatedDisplays(DevicesConfig{}).empty());
}
