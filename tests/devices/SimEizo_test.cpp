// The simulated EIZO: its set-up in devices.json, and its stage in the
// simulated display, through which readings follow what was written.

#include <gtest/gtest.h>

#include "EizoBench.h"
#include "devices/vendor/InstrumentBackends.h"

namespace orvane {
namespace {

// One full monitor entry is parsed and read back field by field, then shorter set-ups show the
// defaults, and last come texts the parser must refuse.
TEST(SimEizo, theSetUpDescribesEachMonitor)
{
    // The first initialize result, 2147483661, is above the signed 32-bit maximum of 2147483647,
    // so it has to come through the parser without being cut to a signed int to equal the error
    // code compared below.
    const Result<InstrumentsConfig> config = parseInstrumentsConfig(R"({
        "instruments": { "EIZO": { "backend": "sim", "sdkVersion": 4.5, "monitors": [
          { "display": 1, "serial": "25K00042", "product": "CG319X", "inputSource": 40, "currentMode": 30,
            "modes": [ { "mode": 30, "rgbLuts": true, "lut3d": true }, { "mode": 1001, "rgbLuts": false } ],
            "brightness": { "min": 10, "max": 120, "value": 60 }, "gain": { "max": 1023, "values": [1000, 990, 980] },
            "rgbLut": { "max": 65535 }, "grid": [0, 128, 254],
            "sensors": [ { "kind": "builtIn", "status": 0, "initializeResults": [2147483661, 0] } ] } ] } } })");
    ASSERT_TRUE(config.hasValue()) << config.error().message;
    const InstrumentBackendChoice eizo = config->choiceFor("EIZO");
    EXPECT_EQ(eizo.kind, InstrumentBackendKind::sim);
    EXPECT_EQ(eizo.eizo.sdkVersion, 4.5);
    ASSERT_EQ(eizo.eizo.monitors.size(), 1u);
    const SimEizoMonitorSettings& m = eizo.eizo.monitors[0];
    EXPECT_EQ(m.display, 1);
    EXPECT_EQ(m.product, "CG319X");
    EXPECT_EQ(m.inputSource, 40);
    ASSERT_EQ(m.modes.size(), 2u);
    EXPECT_TRUE(m.modes[0].lut3d);
    // The entry for mode 30 leaves the colour matrix out, so this value comes from the defaults
    // and not from the text.
    EXPECT_TRUE(m.modes[0].colorMatrix) << "a default";
    EXPECT_FALSE(m.modes[1].rgbLuts);
    EXPECT_EQ(m.brightnessMin, 10);
    EXPECT_EQ(m.brightness, 60);
    EXPECT_EQ(m.gainMax, 1023);
    EXPECT_EQ(m.gains[2], 980);
    EXPECT_EQ(m.rgbLutMax, 65535);
    EXPECT_EQ(m.gridPoints, (std::vector<int>{0, 128, 254}));
    ASSERT_EQ(m.sensors.size(), 1u);
    EXPECT_EQ(m.sensors[0].kind, EizoSensorKind::builtInCalibration);
    EXPECT_EQ(m.sensors[0].initializeResults.front(), kEMERR_FAILED_CALCULATE);

    // Without an entry or a backend there is no EIZO; a bare sim is one default monitor.
    const Result<InstrumentsConfig> plain = parseInstrumentsConfig(R"({"instruments": {"EIZO": {"backend": "sim"}}})");
    ASSERT_TRUE(plain.hasValue());
    ASSERT_EQ(plain->choiceFor("EIZO").eizo.monitors.size(), 1u);
    EXPECT_EQ(plain->choiceFor("EIZO").eizo.monitors[0].sensors.size(), 1u) << "a swing sensor";
    // A set-up without instruments still parses, and the lookup answers with the kind none instead
    // of failing, so callers need not test for the entry first.
    EXPECT_EQ(parseInstrumentsConfig("{}")->choiceFor("EIZO").kind, InstrumentBackendKind::none);
    EXPECT_EQ(parseInstrumentsConfig(R"({"instruments": {"EIZO": {}}})")->choiceFor("EIZO").kind,
              InstrumentBackendKind::none);

    struct Bad {
        const char* text;
        const char* named;
    };
    // Each text is meant to break one rule, and its second member must occur in the error message.
    // That way a text refused for some other reason, such as a typing slip in the JSON, does not
    // pass.
    for (const Bad& bad : {
             Bad{R"({"instruments": {"EIZO": {"backend": "spotread"}}})", "spotread does not speak to an EIZO"},
             Bad{R"({"instruments": {"EIZO": {"backend": "sim", "monitors": [{"grid": [0, 255]}]}}})", "grid"},
             Bad{R"({"instruments": {"EIZO": {"backend": "sim", "monitors": [{"sensors": [{"kind": "side"}]}]}}})",
                 "kind"},
             Bad{R"({"instruments": {"EIZO": {"backend": "sim", "monitors": [{"brightness": {"min": 9, "max": 3}}]}}})",
                 "min is above max"},
             Bad{R"({"instruments": {"EIZO": {"backend": "sim", "monitors": [{"gain": {"values": [1, 2]}}]}}})",
                 "gain.values"},
         }) {
        SCOPED_TRACE(bad.text);
        const Result<InstrumentsConfig> refused = parseInstrumentsConfig(bad.text);
        ASSERT_FALSE(refused.hasValue());
        EXPECT_NE(refused.error().message.find(bad.named), std::string::npos) << refused.error().message;
    }
}

// The expected luminance is worked out by a small model beside the display. Each write through the
// EM calls is then followed by a reading that must agree with the model to 0.1 percent.
TEST(SimEizo, readingsFollowWhatWasWritten)
{
    test::EizoBench bench;
    ASSERT_TRUE(initEizoDevices(eizoMonitorLog()));
    const EizoHandle d = EM_EnumMonitors(0);
    ASSERT_NE(d, 0);
    const SimulatedDisplay& display = bench.display;
    const float grey[3] = {128, 128, 128};
    // Y of the display for drive levels and light factors per channel.
    const auto modelY = [&](const float drive[3], const float factor[3]) {
        float y = display.blackXYZ()[1];
        for (int c = 0; c < 3; ++c) y += factor[c] * std::pow(drive[c], display.settings().gamma) * display.primaryXYZ(c)[1];
        return y;
    };
    // The integer division is deliberate, as table entries are whole steps: 128 * 4095 / 255 is
    // cut to 2055, and 2055 / 4095 gives a drive of about 0.5018.
    const float linear = float(128 * 4095 / 255) / 4095.0f;
    float xyz[3];

    // MODE1 has no LUTs: a table is refused and changes nothing.
    std::vector<std::uint16_t> half(256);
    // Halving happens in whole steps too, so entry 128 is 2055 / 2 = 1027 and the last entry is
    // 2047.
    for (int i = 0; i < 256; ++i) half[std::size_t(i)] = std::uint16_t(i * 4095 / 255 / 2);
    EXPECT_NE(EM_SetRGBLUT(d, 0, half.data()), 0u);
    // The mode has to change before a table can be loaded. The linear reading that follows also
    // shows that the refused table left no trace.
    ASSERT_EQ(EM_SetColorMode(d, eizoMode::cgcal2), 0u);
    display.emitted(grey, xyz);
    const float start[3] = {linear, linear, linear}, full[3] = {1, 1, 1};
    EXPECT_NEAR(xyz[1], modelY(start, full), 1e-3f * xyz[1]) << "the monitor's linear start tables";

    ASSERT_EQ(EM_SetRGBLUT(d, 0, half.data()), 0u);
    display.emitted(grey, xyz);
    // Red now goes through entry 1027, a drive of about 0.2508, while green and blue keep the
    // linear 0.5018. Loading channel 0 must not touch the other two.
    const float drive[3] = {float(128 * 4095 / 255 / 2) / 4095.0f, linear, linear};
    EXPECT_NEAR(xyz[1], modelY(drive, full), 1e-3f * xyz[1]) << "red through its table";

    // The gains and the backlight scale the light.
    ASSERT_EQ(EM_SetGain(d, 1, 128), 0u);
    ASSERT_EQ(EM_SetBrightness(d, 50), 0u);
    // The refused value must leave the brightness at 50; the reading below would not fit the
    // factors otherwise.
    EXPECT_NE(EM_SetBrightness(d, 101), 0u) << "outside the range";
    display.emitted(grey, xyz);
    // Brightness 50 halves all three channels, and the gain of 128 halves channel 1 once more: 0.5
    // x 0.5 = 0.25 for green, 0.5 for red and blue.
    const float factor[3] = {0.5f, 0.25f, 0.5f};
    EXPECT_NEAR(xyz[1], modelY(drive, factor), 1e-3f * xyz[1]);

    // A simulated library without a device starts none.
    setEizoBackend(std::make_shared<SimEizo>(SimInstrumentSettings{}, SimEizoSettings{}, false));
    EXPECT_EQ(EM_CreateEizoDevice(), 0);
    EXPECT_EQ(EM_EnumMonitors(0), 0);
    EXPECT_FALSE(initEizoDevices(eizoMonitorLog()));
}

} // namespace
} // namespace orvane
