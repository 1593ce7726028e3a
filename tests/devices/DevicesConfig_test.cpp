/*
 * Feeds JSON texts of the simulated devices' set-up to its readers and checks what comes back: the
 * values given, the defaults for what is left out, or a message naming the member at fault. Most
 * checks parse text held in the test, while the last test and part of the third go through the
 * file at devicesConfigPath(). That file is state the whole process shares, so a test that writes
 * it removes it again at its end.
 */
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "devices/booths/BoothsConfig.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/sim/SimInstrument.h"
#include "devices/sim/SimulatedDisplay.h"
#include "devices/vendor/InstrumentBackends.h"

using namespace orvane;

TEST(DevicesConfig, fieldsAndTheirDefaults)
{
    // The second display gives nothing but its tap, so its other fields show the defaults. The
    // last argument is the folder that relative file names are resolved against.
    const auto config = parseDevicesConfig(R"({
        "displays": [
            {"display": 1, "primaries": {"red": [0.68, 0.32]}, "white": {"xy": [0.3127, 0.329], "luminance": 250},
             "black": {"luminance": 0.1}, "toneResponse": {"gamma": 2.2}, "noise": {"sigma": 0, "seed": 11},
             "settle": {"fraction": 0.05, "seconds": 20}, "tap": "screen"},
            {"tap": "patch"}
        ],
        "virtualSensor": {"readings": "readings.CIE", "record": "runs/last.CIE"}
    })",
                                           "/data/OV");
    ASSERT_TRUE(config) << config.error().message;
    ASSERT_EQ(config->displays.size(), 2u);
    const SimulatedDisplaySettings& first = config->displays[0];
    EXPECT_EQ(first.display, 1);
    // Compared exactly, so the expected value needs its f suffix: 0.68 as a double differs from
    // the float nearest to it.
    EXPECT_EQ(first.red[0], 0.68f);
    EXPECT_EQ(first.green[1], 0.60f) << "a primary left out keeps its default";
    EXPECT_EQ(first.white[0], 0.3127f);
    EXPECT_EQ(first.whiteLuminance, 250);
    EXPECT_EQ(first.blackLuminance, 0.1f);
    // Defaults fill in member by member: black gives its luminance alone, and its chromaticity
    // still gets a value.
    EXPECT_EQ(first.blackChromaticity[0], 0.29f);
    EXPECT_EQ(first.gamma, 2.2f);
    EXPECT_EQ(first.noise, 0.0f);
    EXPECT_EQ(first.seed, 11u);
    // The settle member's fraction and seconds arrive in the warm-up fields.
    EXPECT_EQ(first.warmUp, 0.05f);
    EXPECT_EQ(first.warmUpSeconds, 20);
    EXPECT_TRUE(first.screenTap);
    EXPECT_FALSE(config->displays[1].screenTap);
    // The default display number is 0 whatever the entry's place in the list, here index 1.
    EXPECT_EQ(config->displays[1].display, 0);
    EXPECT_EQ(config->displays[1].gamma, 2.4f);
    EXPECT_EQ(config->virtualSensorReadings, "/data/OV/readings.CIE");
    EXPECT_EQ(config->virtualSensorRecord, "/data/OV/runs/last.CIE");

    // Absolute names are kept as they are, without the folder in front.
    const auto absolute =
        parseDevicesConfig(R"({"virtualSensor": {"readings": "/x/r.CIE", "record": "/y/w.CIE"}})", "/data/OV");
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->virtualSensorReadings, "/x/r.CIE");
    EXPECT_EQ(absolute->virtualSensorRecord, "/y/w.CIE");
    const auto none = parseDevicesConfig(R"({"virtualSensor": {}})", "/data/OV");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->virtualSensorReadings.empty() && none->virtualSensorRecord.empty());
}

TEST(DevicesConfig, badValuesAreNamed)
{
    struct Row {
        const char* text;
        const char* named;
    };
    // Each row pairs a text with a fragment its error must contain; list positions in the names
    // count from 0. The pair [0.7, 0.4] sums to 1.1, and x + y of a chromaticity cannot exceed 1.
    // Three equal primaries make a triangle of no area. The display number 1e9 would fit a 32-bit
    // int, so the accepted range is narrower than the type's.
    const Row rows[] = {
        {"{", "devices.json"},
        {R"({"displays": {}})", "displays is not a list"},
        {R"({"displays": [{"toneResponse": {"gamma": -1}}]})", "displays[0].toneResponse.gamma is out of range"},
        {R"({"displays": [{"white": {"xy": [0.7, 0.4]}}]})", "displays[0].white.xy is not a chromaticity"},
        {R"({"displays": [{"white": {"xy": [0.3]}}]})", "displays[0].white.xy is not a pair"},
        {R"({"displays": [{}, {"noise": {"sigma": "high"}}]})", "displays[1].noise.sigma is not a number"},
        {R"({"displays": [{"primaries": {"red": [0.3, 0.3], "green": [0.3, 0.3], "blue": [0.3, 0.3]}}]})",
         "do not span a gamut"},
        {R"({"displays": [{"display": 1e9}]})", "displays[0].display is out of range"},
        {R"({"displays": [{"tap": "window"}]})", "displays[0].tap is neither"},
        {R"({"displays": [{"tap": 1}]})", "displays[0].tap is neither"},
        {R"({"virtualSensor": {"readings": 3}})", "virtualSensor.readings is not a file name"},
        {R"({"virtualSensor": {"record": ""}})", "virtualSensor.record is not a file name"},
        {R"({"virtualSensor": {"record": ["a.CIE"]}})", "virtualSensor.record is not a file name"},
        {R"([1, 2])", "expected an object"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto config = parseDevicesConfig(row.text, "/data");
        // An assertion, since the next line reads the error, which a successful result does not
        // hold.
        ASSERT_FALSE(config);
        EXPECT_NE(config.error().message.find(row.named), std::string::npos) << config.error().message;
    }
}

TEST(DevicesConfig, noFileSimulatesNothing)
{
    // A missing file counts as success with no displays, not as an error.
    const auto missing = readDevicesConfig((test::freshDir("none") / "devices.json").string());
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->displays.empty());
    // 15 is the length of "OV/devices.json"; the folder before it depends on where the tests run.
    EXPECT_EQ(devicesConfigPath().substr(devicesConfigPath().size() - 15), "OV/devices.json");
    test::writeFile(devicesConfigPath(), "not json");
    EXPECT_TRUE(devicesConfig().displays.empty()) << "a malformed file: nothing, with the error logged";
    std::filesystem::remove(devicesConfigPath());
}

TEST(DevicesConfig, aSetUpThatDoesNotReadNamesItsFirstProblemWhereverItIs)
{
    // These rows also reach members that other readers own, such as booths and nec. In the second
    // row 0.75 + 0.35 is 1.10, again too much for a chromaticity.
    const struct {
        const char* text;
        const char* problem;
    } rows[] = {
        {R"({"displays": [{"toneResponse": {"gamma": 12}}]})", "devices.json: displays[0].toneResponse.gamma is out of range"},
        {R"({"displays": [{"primaries": {"red": [0.75, 0.35]}}]})",
         "devices.json: displays[0].primaries.red is not a chromaticity"},
        {R"({"instruments": {"i1d3": {"backend": "usb"}}})", "instruments.i1d3.backend"},
        {R"({"booths": {"serialPorts": {}}})", "booths.serialPorts is not a list"},
        {R"({"nec": {"displays": {}}})", "nec.displays is not a list"},
        {R"({"benq": {"backend": "usb"}})", "benq.backend"},
        {R"({"displays": [)", "devices.json: "},
        // The first member at fault is named, the displays before the instruments.
        {R"({"instruments": {"i1d3": {"backend": "usb"}}, "displays": [{"noise": {"sigma": -1}}]})",
         "displays[0].noise.sigma"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string problem = devicesSetUpProblem(row.text, "/data");
        EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
    }
    EXPECT_EQ(devicesSetUpProblem(R"({"displays": [{"display": 0}], "instruments": {"i1d3": {"backend": "sim"}},
                                      "booths": {}, "nec": {}, "benq": {"backend": "none"}})",
                                  "/data"),
              "");
}

TEST(DevicesConfig, theProgramsSetUpThatDoesNotReadSimulatesNothing)
{
    // A file left from before would hide the case without one, which is checked first.
    std::filesystem::remove(devicesConfigPath());
    EXPECT_EQ(devicesSetUpProblem(), "");
    EXPECT_EQ(setUpSimulatedDisplays().size(), 1u) << "no file: one of the model's defaults for display 0";

    // Only the gamma of 12 is at fault. The instruments and booths members are well formed, so
    // readers that checked just their own part would choose the simulated i1d3 and list one serial
    // port.
    test::writeFile(devicesConfigPath(), R"({"displays": [{"display": 0, "toneResponse": {"gamma": 12}}],
        "instruments": {"i1d3": {"backend": "sim"}},
        "booths": {"serialPorts": [{"com": 3, "path": "/dev/ttyS9"}]}})");
    EXPECT_EQ(devicesSetUpProblem(), "devices.json: displays[0].toneResponse.gamma is out of range");
    EXPECT_TRUE(setUpSimulatedDisplays().empty()) << "no default panel in place of the one described";
    EXPECT_TRUE(devicesConfig().displays.empty());
    // The members that read on their own start nothing either.
    EXPECT_EQ(instrumentsConfig().choiceFor("i1d3").kind, InstrumentBackendKind::spotread) << "not the simulated one";
    EXPECT_TRUE(boothsConfig().serialPorts.empty());
    std::filesystem::remove(devicesConfigPath());
}
