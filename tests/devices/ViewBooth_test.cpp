/*
 * Tests the JUST viewing booths: how light tables are loaded and turned into lamp codes, how a
 * booth is created for a model name, and what is sent over the serial line. The fixture writes
 * resource files and a device list, and a simulated peer records the commands a booth sends. A
 * luminance target becomes a code through the table, the environment offset is added, and the code
 * goes out as a command such as <H003>. Codes start at 1 and the tables at index 0, so code c is
 * found at c - 1. The last test covers the parsing of the device configuration.
 */
#include <gtest/gtest.h>

#include "BoothTestSupport.h"
#include "support/DebugCapture.h"
#include "devices/booths/JustBooths.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// A light-response file: one patch per code, Y = `luminance(code)`.
std::string lightResponse(int patches, double (*luminance)(int))
{
    std::string text = "CIE\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nNUMBER_OF_SETS " +
                       std::to_string(patches) + "\nBEGIN_DATA\n";
    for (int i = 1; i <= patches; ++i) {
        // The patches are numbered from 1, so `luminance` receives the lamp code itself. X and Z
        // are fixed shares of Y.
        const double Y = luminance(i);
        text += std::to_string(i) + " " + std::to_string(Y * 0.96) + " " + std::to_string(Y) + " " + std::to_string(Y * 0.82) + "\n";
    }
    return text + "END_DATA\n";
}

class Booths : public BoothTest {
protected:
    // A JUST booth on a serial port the set-up lists; the peer is kept.
    void listPeer()
    {
        // The peer is started once and kept, so a second call would write the device list again
        // without losing what was received.
        if (!peer) peer = startPeer(SimBoothPeer::Kind::just);
        writeDevices("{\"systemSerialPorts\": false, \"serialPorts\": [" + serialPort(4, peer->path(), "USB Serial Device") +
                     "]}");
    }
    std::unique_ptr<SimBoothPeer> peer;
};

TEST_F(Booths, simplifiedLightDescription)
{
    // Each usable line is a code and its lux value, in rising order of the code. "20:300" comes
    // after 75 and is therefore rejected, so the points that remain are 0, 15 and 75.
    writeLights("JUST Florescent Lighting.txt", "0:100\n15:500\n75:2000\nbogus\n:7\n20:300\n");
    viewBoothJUSTCommunicator booth;
    booth.setName("Florescent Lighting");
    DebugCapture debug;
    // True means failure here: this call succeeds with false, and the booth without a description
    // below returns true.
    ASSERT_FALSE(booth.readLumDescriptionNew()) << "read from \"JUST <name>.txt\"";
    EXPECT_TRUE(debug.has("readLumDescriptionNew parsing error for:20:300\n"));
    EXPECT_FALSE(debug.has("parsing error for:bogus")) << "lines without a colon are skipped quietly";
    EXPECT_TRUE(debug.has("readLumDescriptionNew values are: 100 500 2000\n"));

    const auto& lux = booth.luxTable();
    const auto& lum = booth.luminanceTable();
    ASSERT_EQ(lux.size(), 100u);
    ASSERT_EQ(lum.size(), 100u);
    // Index 0 is code 1, one fifteenth of the way from 100 lux at code 0 to 500 lux at code 15:
    // 100 + 400 / 15, about 126.7.
    EXPECT_FLOAT_EQ(lux[0], 100 + 400.0f / 15);
    EXPECT_EQ(lux[14], 500);
    EXPECT_EQ(lum[14], 159);
    EXPECT_EQ(lux[74], 2000);
    // Beyond the last point at 75 the table stays at its value instead of continuing the slope.
    for (int code = 76; code <= 100; ++code) EXPECT_EQ(lux[std::size_t(code - 1)], 2000) << code;
    // Luminance is lux divided by 3.1416 and cut to a whole number, so 500 lux gives 159.15 and
    // then 159.
    for (std::size_t i = 0; i < lux.size(); ++i) EXPECT_EQ(lum[i], int(float(lux[i]) / 3.1416f)) << i;

    EXPECT_EQ(booth.luminanceToCode(159), 15);
    EXPECT_EQ(booth.luminanceToCode(0), 1);
    EXPECT_EQ(booth.luminanceToCode(5000), 100) << "above the table is full light, not the dimmest step";
    // The lowest code that reaches the target is taken: codes 2 and 3 have luminances 48 and 57,
    // so 50 gives code 3 although 48 is nearer. The offset is added to the code and not to the
    // luminance, and the sum is held between 1 and 100: 3 - 5 becomes 1, and 1 + 300 becomes 100.
    const struct {
        int offset;
        float luminance;
        int code;
    } rows[] = {{0, 50, 3}, {-5, 50, 1}, {5, 50, 8}, {5, 5000, 100}, {-200, 5000, 1}, {300, 0, 100}};
    for (const auto& row : rows) {
        setViewBoothEnvironmentOffset(row.offset, false);
        EXPECT_EQ(booth.luminanceToCode(row.luminance), row.code) << row.offset << " " << row.luminance;
    }

    viewBoothJUSTCommunicator none;
    none.setName("No Such Booth");
    EXPECT_TRUE(none.readLumDescriptionNew());
    EXPECT_TRUE(none.luxTable().empty());
}

TEST_F(Booths, lightResponseFiles)
{
    viewBoothJUSTCommunicator booth;
    booth.setName("JUST Color Communicator");
    EXPECT_EQ(booth.loadLightResponse(), -1) << "no light data at all";
    EXPECT_TRUE(booth.luxTable().empty());

    // A file with 101 patches is reported as having the wrong size but is still loaded, so users
    // of the table cannot count on 100 entries.
    writeFile(resources / "Lights" / "LightResponse_Adjust.CIE", lightResponse(101, [](int c) { return c * 2.0; }));
    DebugCapture debug;
    EXPECT_EQ(booth.loadLightResponse(), 0);
    EXPECT_TRUE(debug.has("luxDescriptionTable has an invalid size of 101\n"));
    ASSERT_EQ(booth.luxTable().size(), 101u);
    // Index 9 is code 10, so Y is 10 * 2 = 20. A response file gives luminance, and lux is worked
    // out from it, the reverse of the description file.
    EXPECT_EQ(booth.luminanceTable()[9], 20);
    EXPECT_FLOAT_EQ(booth.luxTable()[9], 20 * 3.1416f);

    writeLights("JUST Color Communicator.txt", "0:0\n10:100\n100:1000\n");
    EXPECT_EQ(booth.loadLightResponse(), 0);
    EXPECT_EQ(booth.luxTable().size(), 100u) << "the description comes before the Lights files";
    EXPECT_EQ(booth.luxTable()[9], 100);

    // The first patch has Y = 0.5 + 0.9 = 1.4, which is stored as 1. The two sources written
    // earlier are still there, so this result also shows the order of preference.
    writeFile(std::filesystem::path(getProgramDataPath("OV")) / "JUST Color Communicator.CIE",
              lightResponse(100, [](int c) { return c * 0.5 + 0.9; }));
    EXPECT_EQ(booth.loadLightResponse(), 0);
    EXPECT_EQ(booth.luminanceTable()[0], 1) << "the program data's file comes first; Y truncated";
    // Program data is looked at first, so a file left here would take precedence in a later load
    // under the same name.
    std::filesystem::remove(std::filesystem::path(getProgramDataPath("OV")) / "JUST Color Communicator.CIE");
    EXPECT_NE(dbLogText().find("trying ViewBooth data path:"), std::string::npos);
}

TEST_F(Booths, factory)
{
    listPeer();
    writeLights("Lumisk.txt", "0:100\n15:500\n75:2000\n");
    for (const char* model : {"Lumisk D50", "QVL Color Lumisk"}) {
        // Both names stand for the same booth, and asking for the current model keeps the existing
        // one. Releasing it first forces the second pass to create a new booth.
        releaseCurrentViewBooth();
        ASSERT_TRUE(createViewBoothForModel(model, true)) << model;
        const ViewBoothHold booth = holdViewBooth();
        ASSERT_NE(dynamic_cast<viewBoothJUSTLED*>(booth.get()), nullptr) << model;
        EXPECT_EQ(booth->name(), "Lumisk");
        EXPECT_TRUE(booth->isLED());
        EXPECT_EQ(recordedViewBooth().booth, "Lumisk");
        EXPECT_EQ(recordedViewBooth().lamp, std::string());
    }
    // Eight characters for coming up, four for turning the lamps off and eight for the second
    // booth make the 20 that are waited for.
    EXPECT_EQ(peer->received(20, 2000), "<R>\n<1>\n<0>\n<R>\n<1>\n") << "the first booth let go before the second came";
    peer->clearReceived();
    const int recorded = recordedViewBooth().calls;
    // The hold ends with this statement; the plain pointer is used only to compare addresses.
    viewBoothDevice* same = holdViewBooth().get();
    EXPECT_TRUE(createViewBoothForModel("Lumisk", true));
    EXPECT_EQ(holdViewBooth().get(), same) << "the current model again keeps the booth";
    EXPECT_EQ(peer->received(1, 300), "") << "and sends nothing";
    // The request is recorded even though the booth is kept and nothing is sent.
    EXPECT_EQ(recordedViewBooth().calls, recorded + 1);

    EXPECT_TRUE(createViewBoothForModel("JUST Color Communicator", false)) << "recorded only";
    EXPECT_EQ(holdViewBooth().get(), same);
    EXPECT_EQ(recordedViewBooth().booth, "JUST Color Communicator");

    // An unknown model still ends the current booth, so a failed change leaves no booth present
    // and does not fall back to the old one.
    EXPECT_FALSE(createViewBoothForModel("GTI SOFV-1ex", true));
    EXPECT_FALSE(viewBoothStatus().present);
    EXPECT_EQ(peer->received(4, 2000), "<0>\n") << "the replaced booth turned its lamps off";
    EXPECT_NE(dbLogText().find("unknown viewbooth cannot be selected: GTI SOFV-1ex\n"), std::string::npos);

    EXPECT_FALSE(createViewBoothForModel("JUST Color Communicator", true)) << "no light data";
    EXPECT_FALSE(viewBoothStatus().present);
    EXPECT_NE(dbLogText().find("Failed to initialize: JUST Color Communicator\n"), std::string::npos);
    EXPECT_NE(dbLogText().find("Creating JUST Communicator Booth\n"), std::string::npos);
}

// The client's own resources describe the JUST LED booth's light: it comes
// up on its port (without a description or table it never did).
TEST_F(Booths, theClientsResourcesLetTheLedBoothComeUp)
{
    listPeer();
    // Replaces the resources folder set up for the tests, so the light data comes from the
    // client's files and not from one written here.
    setCalibratorResourcesPath(ORVANE_CLIENT_RESOURCES);
    ASSERT_TRUE(createViewBoothForModel("JUST LED Lighting", true));
    const ViewBoothStatus booth = viewBoothStatus();
    ASSERT_TRUE(booth.present);
    EXPECT_TRUE(booth.connected);
    ASSERT_EQ(booth.luxTable.size(), 100u);
    EXPECT_GT(booth.luxTable.back(), booth.luxTable.front()) << "brighter at higher codes";
    EXPECT_EQ(peer->received(8, 2000), "<R>\n<1>\n");
}

TEST_F(Booths, environmentOffsetReapplies)
{
    listPeer();
    writeLights("LED Lighting.txt", "0:100\n15:500\n75:2000\n");
    ASSERT_TRUE(createViewBoothForModel("LED Lighting", true));
    {
        const ViewBoothHold booth = holdViewBooth();
        booth->setLuminanceTarget(50);
        EXPECT_EQ(booth->reapplyLuminance(), 0);
    }
    // Coming up sends 8 characters. Applying the target adds the 11 of <1> and <H003>, as 50 is
    // first reached at code 3 with these points.
    EXPECT_EQ(peer->received(8 + 11, 2000), "<R>\n<1>\n<1>\n<H003>\n");
    peer->clearReceived();
    // The stored target of 50 is sent again as code 3 + 5 = 8. The new offset must differ from the
    // current one for this, as the repeat below shows.
    setViewBoothEnvironmentOffset(5, true);
    EXPECT_EQ(peer->received(11, 2000), "<1>\n<H008>\n") << "a changed offset sends the target again";
    peer->clearReceived();
    setViewBoothEnvironmentOffset(5, true);
    EXPECT_EQ(peer->received(1, 300), "") << "the same offset sends nothing";
    EXPECT_EQ(environmentOffset(), 5);
}

TEST_F(Booths, boothsWithoutSelfCalibrationRefuseIt)
{
    viewBoothJUSTLED booth;
    bool done = false;
    // None of these calls may pretend to have worked: each answers -1, and the loop leaves done
    // untouched, so a caller has to watch the result and not wait for done.
    EXPECT_EQ(booth.calibrateToLuminanceStart(100, 5000), -1);
    EXPECT_EQ(booth.calibrateToLuminanceLoop(1, 1, 1, nullptr, &done), -1);
    EXPECT_EQ(booth.calibrateToLuminance(100, 5000), -1);
    EXPECT_EQ(booth.calibrateAllLuminances(), -1);
    EXPECT_FALSE(done);
    EXPECT_EQ(booth.setLightLum(100, true), -1) << "not connected";
}

TEST(BoothsConfig, readsAndNamesBadValues)
{
    const auto config = parseBoothsConfig(R"({"booths": {"serialPorts": [{"com": 12, "path": "/dev/ttyUSB3",
        "description": "USB Serial Port"}], "systemSerialPorts": false,
        "ftdi": {"backend": "tty", "devices": [{"path": "/dev/pts/4", "description": "FT232R USB UART"}]}}})");
    ASSERT_TRUE(config) << config.error().message;
    ASSERT_EQ(config->serialPorts.size(), 1u);
    EXPECT_EQ(config->serialPorts[0].portNumber, 12);
    EXPECT_FALSE(config->systemSerialPorts);
    EXPECT_EQ(config->ftdi, D2xxBackendKind::tty);
    ASSERT_EQ(config->ftdiDevices.size(), 1u);
    EXPECT_EQ(config->ftdiDevices[0].description, "FT232R USB UART");

    // An empty object is valid and gives the defaults, libftdi and the system's own serial ports,
    // the opposite of both choices made above.
    const auto empty = parseBoothsConfig("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ftdi, D2xxBackendKind::libftdi);
    EXPECT_TRUE(empty->systemSerialPorts);

    // Each text has one mistake, and the message must name the place, with the list index where
    // there is one. The broken JSON has no such place, so the file name stands in. A port number
    // of 0, a relative path and a repeated number are refused, and so is "d2xx" as a backend.
    const struct {
        const char* text;
        const char* named;
    } rows[] = {
        {"[", "devices.json"},
        {R"({"booths": {"serialPorts": {}}})", "booths.serialPorts is not a list"},
        {R"({"booths": {"serialPorts": [{"com": 0, "path": "/dev/x"}]}})", "booths.serialPorts[0].com"},
        {R"({"booths": {"serialPorts": [{"com": 3, "path": "relative"}]}})", "booths.serialPorts[0].path"},
        {R"({"booths": {"serialPorts": [{"com": 3, "path": "/a"}, {"com": 3, "path": "/b"}]}})", "listed twice"},
        {R"({"booths": {"ftdi": {"backend": "d2xx"}}})", "booths.ftdi.backend"},
        {R"({"booths": {"ftdi": {"devices": [{"path": "/dev/x", "description": 5}]}}})", "description is not a text"},
    };
    for (const auto& row : rows) {
        const auto bad = parseBoothsConfig(row.text);
        ASSERT_FALSE(bad) << row.text;
        EXPECT_NE(bad.error().message.find(row.named), std::string::npos) << bad.error().message;
    }
}

} // namespace
