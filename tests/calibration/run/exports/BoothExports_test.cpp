/*
 * Drives the viewing booth exports against a simulated booth and compares the bytes it receives
 * with the expected serial commands. The fixture writes the device and light files first, because
 * selecting the booth depends on them, and then each look at the received text clears it, so an
 * expectation covers one step. Expected lamp codes come from the booth's own conversion of level
 * to code. The later tests remove the booth or the calibrator to show which exports need which.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BoothTestSupport.h"
#include "ResultsCalibrator.h"
#include "calibration/run/exports/BoothExports.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

using test::ProcessCalibrator;

constexpr const char* kModel = "JUST LED Lighting";

// The JUST LED booth of the booths' set-up on a pseudo terminal, selected
// through the export.
class BoothExports : public test::BoothTest {
protected:
    void SetUp() override
    {
        BoothTest::SetUp();
        // Started before the device file is written, as the file names the peer's terminal path as
        // its serial port.
        peer = test::startPeer(SimBoothPeer::Kind::just);
        ASSERT_TRUE(peer);
        writeDevices("{\"systemSerialPorts\": false, \"serialPorts\": [" +
                     serialPort(3, peer->path(), "USB Serial Device") + "], \"ftdi\": {\"backend\": \"none\"}}");
        // The file is named after the model, the same string that the tests select.
        writeLights(std::string(kModel) + ".txt", "0:100\n15:500\n75:2000\n");
    }
    // The booth, held: the tests drive it between the exports' calls, on one thread.
    viewBoothDevice& select()
    {
        EXPECT_TRUE(selectViewBoothModel(kModel, true));
        // The reference handed out is good while this booth stays selected; choosing an unknown
        // model drops it.
        viewBoothDevice* booth = holdViewBooth().get();
        EXPECT_NE(booth, nullptr);
        // Takes the eight bytes of the selection out of the way, so a test's first look starts
        // with its own commands.
        sent(8); // remote mode, lamps on
        return *booth;
    }
    // What the booth sent since the last look.
    std::string sent(std::size_t bytes)
    {
        const std::string text = peer->received(bytes, 2000);
        peer->clearReceived();
        return text;
    }
    // The serial commands that light the lamps at `level`.
    static std::string lit(viewBoothDevice& booth, float level)
    {
        char text[16];
        const int code = booth.luminanceToCode(level);
        // A code of 1 is expected on the line as 0, and others as three digits. Code 15 gives
        // "<1>\n<H015>\n", 4 + 7 = 11 bytes, which is why the tests wait for 11 and why 16
        // characters are enough.
        std::snprintf(text, sizeof text, "<1>\n<H%03d>\n", code == 1 ? 0 : code);
        return text;
    }
    std::unique_ptr<SimBoothPeer> peer;
};

// Follows one booth through on, off and on again: the first on has no target and makes the default
// 160 the target, and off must leave that in place for the next on to return to.
TEST_F(BoothExports, onRestoresTheTargetOrTheDefaultLevelAndOffKeepsIt)
{
    viewBoothDevice& booth = select();
    ASSERT_LE(booth.luminanceTarget(), 0) << "a new booth has no target";

    turnViewBoothOn();
    EXPECT_EQ(booth.luminanceTarget(), 160);
    EXPECT_EQ(sent(11), lit(booth, 160));

    turnViewBoothOff();
    EXPECT_EQ(sent(4), "<0>\n") << "off is the LED booth's dark step";
    EXPECT_EQ(booth.luminanceTarget(), 160) << "off leaves the target";
    EXPECT_EQ(booth.lastLuminance(), 160) << "the dark step is not kept as the booth's level";

    turnViewBoothOn();
    EXPECT_EQ(sent(11), lit(booth, 160)) << "on restores the target";

    booth.setLuminanceTarget(500);
    turnViewBoothOn();
    EXPECT_EQ(sent(11), lit(booth, 500));
    turnViewBoothOn();
    EXPECT_EQ(sent(11), lit(booth, 500)) << "on is forced: the same level goes out again";
}

TEST_F(BoothExports, theOffsetReappliesTheTargetOrItsOwnLevel)
{
    viewBoothDevice& booth = select();
    // No target is set at this point, so the booth takes the level belonging to the offset, 637,
    // where switching on would have chosen 160.
    setViewBoothEnvironmentalOffset(3);
    EXPECT_EQ(environmentOffset(), 3);
    EXPECT_EQ(booth.lastLuminance(), 637) << "not the default 160";
    // The booth's own re-apply of the changed offset comes first.
    const std::string both = sent(22);
    // Two lighting commands of 11 bytes each arrive, 22 in all; the last 11 are the export's own.
    EXPECT_EQ(both.substr(both.size() - 11), lit(booth, 637)) << both;
    EXPECT_LE(booth.luminanceTarget(), 0) << "the offset's level is not made the target";

    booth.setLuminanceTarget(300);
    // The offset is 3 already, so the booth has no change to re-apply and one command of 11 bytes
    // is enough, now at the target of 300.
    setViewBoothEnvironmentalOffset(3);
    EXPECT_EQ(sent(11), lit(booth, 300));
}

TEST_F(BoothExports, hardcopyAndUvRestoreTheDefaultOnlyWhenSwitchedOff)
{
    viewBoothDevice& booth = select();
    selectViewBoothHardcopyMode(false);
    EXPECT_FALSE(booth.hardcopyMode());
    EXPECT_EQ(booth.luminanceTarget(), 160);
    // 5 bytes for the UV command and 11 for the level make 16.
    EXPECT_EQ(sent(16), "<G0>\n" + lit(booth, 160)) << "UV off, then the default level";

    booth.setLuminanceTarget(300);
    selectViewBoothHardcopyMode(true);
    EXPECT_TRUE(booth.hardcopyMode());
    EXPECT_EQ(booth.luminanceTarget(), 300) << "the target stays; the booth lights for hard copy";
    // The target of 300 is not touched while hard copy lights the booth at its own level, which is
    // what lets switching off return to 300 below.
    EXPECT_EQ(sent(16), "<G1>\n" + lit(booth, kHardcopyLuminance));
    selectViewBoothHardcopyMode(false);
    EXPECT_EQ(sent(16), "<G0>\n" + lit(booth, 300));

    enableViewBoothUVMode(false);
    EXPECT_FALSE(booth.uvEnabled());
    // The UV switch sends its command twice before the level: 5 + 5 + 11 = 21 bytes.
    EXPECT_EQ(sent(21), "<G0>\n<G0>\n" + lit(booth, 300));
    enableViewBoothUVMode(true);
    EXPECT_TRUE(booth.uvEnabled());
    EXPECT_EQ(sent(21), "<G1>\n<G1>\n" + lit(booth, 300));
}

// "None" stands for having no booth and stops matching once one is selected; a null name matches
// nothing, even before a selection.
TEST_F(BoothExports, theSelectionAndTheNoneName)
{
    EXPECT_TRUE(isSelectedViewboothSameAs("None")) << "before any selection";
    EXPECT_FALSE(isSelectedViewboothSameAs(kModel));
    EXPECT_FALSE(isSelectedViewboothSameAs(nullptr));
    select();
    EXPECT_TRUE(isSelectedViewboothSameAs(kModel));
    EXPECT_FALSE(isSelectedViewboothSameAs("None"));
    EXPECT_FALSE(isSelectedViewboothSameAs("JUST LED lighting")) << "exact names";

    // A failed selection does not keep the previous booth: the status turns to not present and
    // "None" matches again.
    EXPECT_FALSE(selectViewBoothModel("Booth X", true));
    EXPECT_FALSE(viewBoothStatus().present) << "an unknown model drops the booth";
    EXPECT_TRUE(isSelectedViewboothSameAs("None"));
    EXPECT_FALSE(selectViewBoothModel(nullptr, true));
}

// Without a booth every light function only says so; nothing is sent.
TEST_F(BoothExports, withoutABoothOnlyTheTraces)
{
    test::DebugCapture debug;
    // With a calibrator present, the missing booth is the one reason left for the functions to
    // stop.
    ProcessCalibrator calibrator;
    turnViewBoothOn();
    turnViewBoothOff();
    setViewBoothLuminance(300);
    setViewBoothCurrentCode(12);
    setViewBoothEnvironmentalOffset(2);
    selectViewBoothHardcopyMode(true);
    enableViewBoothUVMode(true);
    selectViewBoothIlluminant("D50");
    // UV and the illuminant are not in this list, as they do not leave the same trace; they are
    // checked on their own below.
    for (const char* name : {"turnViewBoothOn", "turnViewBoothOff", "setViewBoothLuminance", "setViewBoothCurrentCode",
                             "setViewBoothEnvironmentalOffset", "selectViewBoothHardcopyMode"})
        EXPECT_TRUE(debug.has(std::string("no Booth Selected/") + name + "\n")) << name;
    EXPECT_TRUE(debug.has("trying UV MODE:On\n"));
    EXPECT_FALSE(debug.has("UV MODE:On\nno Booth")) << "UV stops after its first trace";
    EXPECT_FALSE(debug.has("ILLUMINANT:")) << "an illuminant without a booth does nothing";
    EXPECT_EQ(peer->received(0, 100), "");
}

// The level and the lamp code need the calibrator, even with a booth.
TEST_F(BoothExports, levelAndCodeNeedTheCalibrator)
{
    viewBoothDevice& booth = select();
    test::DebugCapture debug;
    setViewBoothLuminance(300);
    setViewBoothCurrentCode(40);
    // Without a calibrator these two return before tracing anything, unlike the case of a missing
    // booth, which is reported.
    EXPECT_EQ(sent(0), "");
    EXPECT_EQ(debug.text(), "");

    ProcessCalibrator calibrator;
    setViewBoothLuminance(300);
    EXPECT_EQ(sent(11), lit(booth, 300));
    setViewBoothCurrentCode(40);
    // A lamp code goes out as given, without the "<1>" that precedes a level, so 7 bytes are
    // expected.
    EXPECT_EQ(sent(7), "<H040>\n");
    EXPECT_TRUE(debug.has("LUMINANCE:300\n"));
    EXPECT_TRUE(debug.has("CURRENT CODE:40\n"));

    selectViewBoothIlluminant("D65 Daylight");
    // The number in the illuminant's name ends up in the command: D65 gives "<M65>".
    EXPECT_EQ(sent(6), "<M65>\n");
}

// P3 is added after the calibrator's own names, even when it has none; without a calibrator the
// list is empty and P3 is missing too.
TEST(BoothIlluminants, theCalibratorsListAndP3)
{
    EXPECT_TRUE(illuminants().empty()) << "no calibrator";
    ProcessCalibrator calibrator;
    EXPECT_EQ(illuminants(), (std::vector<std::string>{"P3"}));
    calibrator->illuminantNames = {"D50 Booth", "D65 Daylight"};
    EXPECT_EQ(illuminants(), (std::vector<std::string>{"D50 Booth", "D65 Daylight", "P3"}));
}

} // namespace
} // namespace orvane
