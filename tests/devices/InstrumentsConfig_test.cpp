/*
 * Checks how the instruments part of the set-up JSON becomes one backend choice per vendor
 * library, and how the library layers pick that choice up. The first two tests only parse text:
 * one good set-up, then a table of bad ones. The last writes the program's set-up file and calls
 * the library functions themselves, which works on process-wide state. Passing nullptr to a
 * backend setter drops the current backend, so the order there is write the file, drop the
 * backends, then call.
 */
#include <gtest/gtest.h>

#include "devices/vendor/InstrumentBackends.h"
#include "devices/vendor/DiscusLibrary.h"
#include "devices/vendor/I1d3Library.h"
#include "devices/sim/SimBackends.h"
#include "devices/sim/DevicesConfig.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

TEST(InstrumentsConfig, librariesNameTheirBackends)
{
    const Result<InstrumentsConfig> config = parseInstrumentsConfig(R"({
        "displays": [ { "display": 0 } ],
        "instruments": {
          "i1d3": { "backend": "sim", "devices": 2, "serial": "A1", "ambient": { "lux": 250, "xy": [0.31, 0.33] },
                    "position": 1, "button": 1000, "results": { "i1d3MeasureXYZ": [131, 0] },
                    "readings": [[95, 100, 108.9]], "noise": { "sigma": 0.001, "seed": 3 } },
          "I1": { "backend": "sim", "refusedOptions": ["AmbientLightSpot"], "lastErrorText": "boom",
                  "lastErrorNumber": "35" },
          "i1Studio": { "backend": "sim", "position": "Substrate" },
          "DCX": { "detailedError": 65542 },
          "DISCUS": { "backend": "none" } },
        "spotread": { "executable": "/opt/argyll/spotread", "listSeconds": 5, "readSeconds": 12 } })");
    // An ASSERT, because the lines below reach into the parsed value, which exists only on
    // success.
    ASSERT_TRUE(config.hasValue()) << config.error().message;
    const InstrumentBackendChoice i1d3 = config->choiceFor("i1d3");
    EXPECT_EQ(i1d3.kind, InstrumentBackendKind::sim);
    EXPECT_EQ(i1d3.sim.devices, 2);
    EXPECT_EQ(i1d3.sim.serial, "A1");
    EXPECT_EQ(i1d3.sim.ambientLux, 250);
    EXPECT_EQ(i1d3.sim.ambientXy[1], 0.33);
    // The JSON key "position" fills two fields: the number 1 given for i1d3 lands in diffuser, the
    // word given for i1Studio in dial.
    EXPECT_EQ(i1d3.sim.diffuser, 1);
    EXPECT_EQ(i1d3.sim.button, 1000);
    EXPECT_EQ(i1d3.sim.results.at("i1d3MeasureXYZ"), (std::deque<int>{131, 0}));
    ASSERT_EQ(i1d3.sim.readings.size(), 1u);
    EXPECT_EQ(i1d3.sim.readings[0][2], 108.9);
    EXPECT_EQ(i1d3.sim.noise, 0.001);
    EXPECT_EQ(config->choiceFor("I1").sim.refusedOptions, std::vector<std::string>{"AmbientLightSpot"});
    EXPECT_EQ(config->choiceFor("I1").sim.lastErrorNumber, "35");
    EXPECT_EQ(config->choiceFor("i1Studio").sim.dial, "Substrate");
    // An entry without a backend is spotread's; the Discus without one has none.
    EXPECT_EQ(config->choiceFor("DCX").kind, InstrumentBackendKind::spotread);
    // 65542 is 65536 + 6, hence 0x10006. The simulator's members are kept even though this entry
    // ends up on spotread.
    EXPECT_EQ(config->choiceFor("DCX").sim.detailedError, 0x10006u);
    // DC has no entry at all and gets the same choice as an entry without a backend.
    EXPECT_EQ(config->choiceFor("DC").kind, InstrumentBackendKind::spotread);
    EXPECT_EQ(config->choiceFor("DISCUS").kind, InstrumentBackendKind::none);
    EXPECT_EQ(config->choiceFor("DISCUS").sim.devices, 0);
    EXPECT_EQ(config->spotread.executable, "/opt/argyll/spotread");
    EXPECT_EQ(config->spotread.listSeconds, 5);
    EXPECT_EQ(config->spotread.readSeconds, 12);
    EXPECT_EQ(config->spotread.startSeconds, 30) << "the default";
    // The displays' part is the simulated displays' reader's, and it reads the same text.
    EXPECT_TRUE(parseDevicesConfig(R"({"displays": [{"display": 0}], "instruments": {}})", "/x").hasValue());
}

TEST(InstrumentsConfig, badSetUpsAreNamed)
{
    struct Case {
        const char* text;
        // A fragment the error message must contain, mostly the dotted path to the bad member, so
        // the wording around it can change.
        const char* named;
    };
    // 1e300 is a valid finite double, so that row is refused for its value and not for its syntax.
    // The last row is broken JSON, where no member can be named and the message gives the file's
    // name instead.
    const Case cases[] = {
        {R"({"instruments": {"i1d3": {"backend": "usb"}}})", "instruments.i1d3.backend"},
        {R"({"instruments": {"DISCUS": {"backend": "spotread"}}})", "spotread does not speak to a Discus"},
        {R"({"instruments": {"I1": {"devices": -1}}})", "instruments.I1.devices"},
        {R"({"instruments": {"I1": {"devices": 1.5}}})", "whole number"},
        {R"({"instruments": {"DC": {"readings": [[1, 2]]}}})", "instruments.DC.readings[0]"},
        {R"({"instruments": {"DC": {"results": {"DC_GetXYZ": "fail"}}}})", "instruments.DC.results.DC_GetXYZ"},
        {R"({"instruments": {"i1d3": {"ambient": {"lux": 1e300}}}})", "instruments.i1d3.ambient.lux"},
        {R"({"spotread": {"readSeconds": 0}})", "spotread.readSeconds"},
        {R"({"instruments": [1]})", "instruments"},
        {R"([1, 2)", "devices.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<InstrumentsConfig> config = parseInstrumentsConfig(c.text);
        ASSERT_FALSE(config.hasValue());
        EXPECT_NE(config.error().message.find(c.named), std::string::npos) << config.error().message;
    }
}

// The program's set-up file chooses the backends when the layers are first
// used; a file that cannot be read leaves every library on spotread.
TEST(InstrumentsConfig, theSetUpFileChoosesTheBackends)
{
    test::writeFile(devicesConfigPath(),
                    R"({"instruments": {"i1d3": {"backend": "sim", "devices": 3}, "DISCUS": {"backend": "sim"}}})");
    setI1d3Backend(nullptr);
    setDiscusBackend(nullptr);
    EXPECT_EQ(i1d3GetNumberOfDevices(), 3);
    // The count alone could come from elsewhere; the cast proves that the simulator answered.
    ASSERT_NE(dynamic_cast<SimI1d3*>(i1d3Backend().get()), nullptr);
    DiscusHandle handle = 0;
    EXPECT_EQ(DISCUSopen(&handle, 1), 0);
    test::writeFile(devicesConfigPath(), "{ not json");
    // Backends are chosen at first use, so the broken file counts only once the old ones are
    // dropped.
    setI1d3Backend(nullptr);
    setDiscusBackend(nullptr);
    EXPECT_EQ(instrumentsConfig().choiceFor("i1d3").kind, InstrumentBackendKind::spotread);
    // The Discus cannot fall back on spotread, so opening it has to fail.
    EXPECT_NE(DISCUSopen(&handle, 1), 0);
    // The file goes first and the backends after it, so that a later test in this process inherits
    // neither.
    std::filesystem::remove(devicesConfigPath());
    setI1d3Backend(nullptr);
    setDiscusBackend(nullptr);
}

} // namespace
} // namespace orvane
