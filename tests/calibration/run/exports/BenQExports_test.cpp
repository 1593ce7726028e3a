/*
 * Calls the BenQ export functions and looks for their effects in the simulated plug-in, the
 * calibrator's recorded calls and targets, and the log. The exports take neither the plug-in nor
 * the calibrator as an argument, so what a test has alive at that moment decides what they can
 * reach. Several tests use this by creating the bench or the calibrator later, or by letting the
 * bench go out of scope first. Where targets are checked, the white point is set before the
 * primaries.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenQBench.h"
#include "ResultsCalibrator.h"
#include "calibration/run/exports/BenQExports.h"

namespace orvane {
namespace {

using test::BenQBench;
using test::benqDevice;
using test::ProcessCalibrator;

struct Xy {
    float x, y;
};
std::vector<Xy> primariesOf(const UUPluginMonitor_BENQ_LCD& p)
{
    std::vector<Xy> xy;
    for (const BenQChromaticity& c : p.targetPrimariesXy) xy.push_back({c.x, c.y});
    return xy;
}
// The expected doubles are narrowed to float before comparing, because the values read back are
// floats. The size is asserted before indexing; a failure there leaves this helper but not the
// test that called it.
void expectPrimaries(const UUPluginMonitor_BENQ_LCD& p, const BenQPrimaries& want)
{
    const std::vector<Xy> got = primariesOf(p);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FLOAT_EQ(got[0].x, float(want.redX));
    EXPECT_FLOAT_EQ(got[1].x, float(want.greenX));
    EXPECT_FLOAT_EQ(got[2].x, float(want.blueX));
    EXPECT_FLOAT_EQ(got[0].y, float(want.redY));
    EXPECT_FLOAT_EQ(got[1].y, float(want.greenY));
    EXPECT_FLOAT_EQ(got[2].y, float(want.blueY));
}

// Matching is case-sensitive, and a name that is not known falls back to Adobe RGB: "Rec. 709"
// gives the sRGB green, while "rec. 709" and the empty name give 0.21 for green x. "Panel Native"
// is a known name whose primaries are zeros.
TEST(BenQExports, namedGamutsAreExactNames)
{
    const BenQPrimaries srgb = namedGamutPrimaries("sRGB");
    const BenQPrimaries adobe = namedGamutPrimaries("Adobe RGB");
    struct Case {
        const char* name;
        double greenX, greenY;
    };
    const Case cases[] = {{"Rec. 709", srgb.greenX, srgb.greenY}, {"rec. 709", adobe.greenX, adobe.greenY},
                          {"DCI-P3", 0.265, 0.69},                  {"", 0.21, 0.71},
                          {"Panel Native", 0, 0}};
    for (const Case& c : cases) {
        const BenQPrimaries p = namedGamutPrimaries(c.name);
        EXPECT_EQ(p.greenX, c.greenX) << c.name;
        EXPECT_EQ(p.greenY, c.greenY) << c.name;
    }
    // Fixes the two reference gamuts to numbers; without this the first two rows would merely
    // compare the function with itself.
    EXPECT_EQ(srgb.greenX, 0.30);
    EXPECT_EQ(adobe.greenX, 0.21);
}

// The gamut goes to the plug-in; its validation targets to the calibrator.
TEST(BenQExports, primariesReachThePluginAndTargetsTheCalibrator)
{
    BenQBench bench;
    UUPluginMonitor_BENQ_LCD& p = bench.make();
    ProcessCalibrator calibrator;
    // The targets are worked out against the white point, so it comes first.
    EXPECT_EQ(setTemperature4MatrixCalculation("D65"), 0);

    sendPrimariesToSDK("Rec. 709");
    expectPrimaries(p, namedGamutPrimaries("sRGB"));
    EXPECT_EQ(calibrator->gamutTargets.size(), 4u) << "red, green, blue and white";
    // A copy, since the next calls replace the calibrator's targets and are compared with these.
    const std::vector<qvlLabTriple> rec709 = calibrator->gamutTargets;
    sendPrimariesToSDK("sRGB");
    EXPECT_EQ(calibrator->gamutTargets, rec709) << "the same gamut";
    sendPrimariesToSDK("rec. 709");
    expectPrimaries(p, namedGamutPrimaries("Adobe RGB"));
    EXPECT_NE(calibrator->gamutTargets, rec709);

    sendPrimariesToSDK("Panel Native");
    EXPECT_TRUE(p.targetPrimariesXy.empty()) << "the panel's own primaries";
    EXPECT_TRUE(calibrator->gamutTargets.empty()) << "no targets for the panel's own gamut";

    // The six numbers are passed in the same order as the fields of the expected struct.
    setRGBPrimaries(0.7, 0.17, 0.15, 0.3, 0.8, 0.05, false);
    expectPrimaries(p, {0.7, 0.17, 0.15, 0.3, 0.8, 0.05});

    EXPECT_EQ(setTemperature4MatrixCalculation("xy:0.3,0.31"), 0);
    EXPECT_FLOAT_EQ(p.targetWhite.x, 0.3f);
    EXPECT_FLOAT_EQ(p.targetWhite.y, 0.31f);
    EXPECT_EQ(p.whitePointText, "xy:0.3,0.31");
    // A null temperature is accepted and also answers 0.
    EXPECT_EQ(setTemperature4MatrixCalculation(nullptr), 0);
    EXPECT_TRUE(bench.saw("setTemperature4MatrixCalculation: temp=xy:0.3,0.31\n"));
}

// Takes away one partner at a time: first a plug-in without a calibrator, then a calibrator
// without a plug-in. The inner block ends the bench's life before the second half starts.
TEST(BenQExports, withoutTheCalibratorOrThePluginNothingChanges)
{
    {
        BenQBench bench;
        UUPluginMonitor_BENQ_LCD& p = bench.make();
        sendPrimariesToSDK("sRGB");
        setRGBPrimaries(0.7, 0.17, 0.15, 0.3, 0.8, 0.05, false);
        EXPECT_TRUE(p.targetPrimariesXy.empty()) << "no calibrator";
        benqSetCalibrationMode(3, false);
        // Mode 3 was asked for, but the plug-in stays at 1.
        EXPECT_EQ(p.calibrationMode, 1);
        EXPECT_FALSE(isBENQConnected());
        EXPECT_FALSE(isMultiBenQDisplays());
        // Without a calibrator the answer is 0, whereas a calibrator whose displays find no
        // plug-in gives -1 below. An index of 0 is therefore no proof that a display was found.
        EXPECT_EQ(getBestBenQDisplayIndex(), 0);
        // The return value is 0 even though the plug-in's white point text stays empty, so 0 does
        // not show that the temperature was applied.
        EXPECT_EQ(setTemperature4MatrixCalculation("D50"), 0);
        EXPECT_EQ(p.whitePointText, "");
    }
    ProcessCalibrator calibrator;
    calibrator->displayNames = {"SW271C"};
    sendPrimariesToSDK("sRGB");
    EXPECT_TRUE(calibrator->gamutTargets.empty()) << "the validation gamut needs the plug-in";
    EXPECT_EQ(getBenQSerialNumber(), "");
    EXPECT_EQ(getFirmwareVersion(), "");
    EXPECT_FALSE(isBENQConnected());
    EXPECT_EQ(getBestBenQDisplayIndex(), -1) << "no plug-in answers";
}

TEST(BenQExports, theBestDisplayIsTheFirstSwTheBenQPluginConnects)
{
    BenQBench bench;
    bench.make();
    ProcessCalibrator calibrator;
    calibrator->displayNames = {"DELL U2720", "SW271C"};
    // "DELL U2720" at index 0 is passed over without being selected: the recorded calls begin with
    // index 1, followed by the plug-in's parameters for that display.
    EXPECT_EQ(getBestBenQDisplayIndex(), 1);
    EXPECT_EQ(calibrator->calls, (std::vector<std::string>{"setCurrentDisplayByIndex 1 false",
                                                           "setDisplayParameters BENQ Monitor true"}));
    EXPECT_TRUE(isBENQConnected());
    EXPECT_TRUE(bench.saw("ISVALID_callback current name="));

    // Emptied so that the check below sees just the calls of the next search.
    calibrator->calls.clear();
    calibrator->displayNames = {"DELL U2720", "LG 27UK850"};
    EXPECT_EQ(getBestBenQDisplayIndex(), -1);
    EXPECT_TRUE(calibrator->calls.empty()) << "no SW name is tried";
    calibrator->displayNames = {};
    EXPECT_EQ(getBestBenQDisplayIndex(), -1);
    calibrator->multiBenQ = true;
    EXPECT_TRUE(isMultiBenQDisplays());
}

TEST(BenQExports, modeFlagsSerialAndTheLog)
{
    BenQBench bench;
    UUPluginMonitor_BENQ_LCD& p = bench.make();
    ASSERT_EQ(p.mConnect(), 0);
    ProcessCalibrator calibrator;
    // Kept from before the mode changes, to show that a call with false as its second argument
    // does not write to the scaler.
    const int modeIndex = bench.sim->state(0).calibrationModeIndex;
    benqSetCalibrationMode(0, false);
    EXPECT_EQ(p.calibrationMode, 1) << "at least 1";
    EXPECT_EQ(bench.sim->state(0).calibrationModeIndex, modeIndex) << "the scaler is left alone";
    EXPECT_TRUE(bench.saw("Callback: mode=1\n"));
    benqSetCalibrationMode(3, true);
    // With true the mode is written to the scaler as well, whose index is one less than the mode:
    // 3 becomes 2.
    EXPECT_EQ(bench.sim->state(0).calibrationModeIndex, 2);

    // The return value is 0, not the flags; the 5 is read back through benqResetFlags.
    EXPECT_EQ(resetFlags(5), 0);
    EXPECT_EQ(benqResetFlags(), 5);
    EXPECT_TRUE(bench.saw("RESET FLAGS:5\n"));

    EXPECT_EQ(getBenQSerialNumber(), p.serialNumberText);
    EXPECT_FALSE(p.serialNumberText.empty());
    EXPECT_TRUE(bench.saw("SERIAL:" + p.serialNumberText + "\n"));
    EXPECT_EQ(getFirmwareVersion(), p.getFirmwareVersion());

    // The percent signs show that the text is not used as a format string: there, %s and %n would
    // fetch arguments that were not passed. The null call must leave the log usable.
    logBenQ("100% %s %n done");
    logBenQ(nullptr);
    const std::string log = BenQBench::logFile("BenQ.log");
    EXPECT_NE(log.find(": 100% %s %n done\n"), std::string::npos) << "the text stands as it came";
}

} // namespace
} // namespace orvane
