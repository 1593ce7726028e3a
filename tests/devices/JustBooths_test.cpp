/*
 * Drives the JUST light booths over serial and USB links and compares the exact bytes they send,
 * the waits they make and the state they keep. A booth test lists its ports with writeDevices,
 * stores a luminance table with writeLights, names the booth after that table, connects, and then
 * looks at what reached the other end. Some tests put a simulated peer there; others use a bare
 * pseudo-terminal or a backend with failing writes to show that a lost command leaves the stored
 * state alone. The last two tests cover the port listing and the serial link underneath.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "BoothTestSupport.h"
#include "support/DebugCapture.h"
#include "devices/booths/JustBooths.h"
#include "devices/booths/SerialPorts.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialLink.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Each line pairs a code with a reading. The codes expected below fit readings of pi times the
// luminance in cd/m2: 300 gives 942.5, which lies between 500 and 2000 at 15 + 442.5 / 1500 * 60 =
// 32.7, so code 33. The table ends at 2000 / pi = 636.6 cd/m2, just under the 637 used for
// hardcopy.
constexpr const char* kDescription = "0:100\n15:500\n75:2000\n";

// Fixture with a simulated booth at the far end of the link. serialBooth returns a booth that is
// already connected, so the text sent by connect is still waiting in the peer and comes out with
// the first call of sent.
class JustBooth : public BoothTest {
protected:
    // A JUST booth of `model` on a serial port the set-up lists.
    std::unique_ptr<viewBoothDevice> serialBooth(const std::string& model, std::unique_ptr<viewBoothDevice> booth)
    {
        // The peer has to start first, because its path goes into the set-up. Turning off the
        // system's ports and the USB backend keeps real hardware out of the test.
        peer = startPeer(SimBoothPeer::Kind::just);
        writeDevices("{\"systemSerialPorts\": false, \"serialPorts\": [" + serialPort(3, peer->path(), "USB Serial Device") +
                     "], \"ftdi\": {\"backend\": \"none\"}}");
        writeLights(model + ".txt", kDescription);
        // The table file carries the booth's name plus .txt, so both calls must get the same text.
        booth->setName(model);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // After a failed connect the test therefore goes on with an unconnected booth.
        EXPECT_EQ(booth->connect(), 0);
        return booth;
    }
    // What the booth sent since the last look.
    std::string sent(std::size_t bytes)
    {
        // The caller passes the length of the text it expects, line endings included: "<R>\n<1>\n"
        // is 8. Clearing afterwards lets the next look start empty.
        const std::string text = peer->received(bytes, 2000);
        peer->clearReceived();
        return text;
    }
    // Empty until serialBooth or the test itself starts one; sent must not be called before that.
    std::unique_ptr<SimBoothPeer> peer;
};

// The steps build on each other: what a request sends depends on the luminance, illuminant and
// mode left by the one before.
TEST_F(JustBooth, serialLinkCommands)
{
    {
        // The inner block destroys this booth before the next serialBooth call replaces the peer
        // it talks to.
        auto led = serialBooth("JUST LED Lighting", std::make_unique<viewBoothJUSTLED>());
        EXPECT_EQ(sent(8), "<R>\n<1>\n") << "remote mode, then lamps on";
        EXPECT_EQ(led->setLightLum(0, false), 0);
        EXPECT_EQ(sent(4), "<0>\n") << "an LED booth's dimmest step is off";
        EXPECT_EQ(led->lastLuminance(), -1) << "a request of 0 is never stored";
        EXPECT_EQ(led->disconnect(), 0);
        EXPECT_EQ(sent(4), "<0>\n");
    }
    auto booth = serialBooth("JUST Color Communicator", std::make_unique<viewBoothJUSTCommunicator>());
    // Takes the connect text out of the way; it was checked for the LED booth above.
    sent(8);
    EXPECT_EQ(booth->setLightLum(0, false), 0);
    EXPECT_EQ(sent(11), "<1>\n<H000>\n") << "code 1 goes out as 0";

    EXPECT_EQ(booth->selectIlluminant("D65 daylight"), 0);
    EXPECT_EQ(booth->selectIlluminant("D65 daylight"), 0);
    EXPECT_EQ(booth->selectIlluminant("F11"), 0);
    EXPECT_EQ(sent(12), "<M65>\n<M50>\n") << "a repeated illuminant sends nothing; any other name is D50";

    EXPECT_EQ(booth->setLightLum(300, false), 0);
    EXPECT_EQ(booth->setLightLum(300, false), 0);
    // Two equal requests give one pair of commands: lamps on, then the code in three digits.
    EXPECT_EQ(sent(11), "<1>\n<H033>\n");
    EXPECT_EQ(booth->setLightLum(300, true), 0);
    EXPECT_EQ(sent(11), "<1>\n<H033>\n") << "force sends again";

    booth->setHardcopyMode(true);
    EXPECT_EQ(booth->setLightLum(120, false), 0);
    char expected[16];
    // In hardcopy mode the 120 asked for is not used: the code sent is the one for 637 cd/m2. The
    // text is 11 characters plus the terminator and fits the 16 bytes.
    std::snprintf(expected, sizeof expected, "<1>\n<H%03d>\n", booth->luminanceToCode(637));
    EXPECT_EQ(sent(11), expected);
    EXPECT_EQ(booth->luminanceToCode(637), 100) << "637 cd/m2 lies above this table: full light";
    EXPECT_EQ(booth->lastLuminance(), 300) << "hardcopy requests are not stored";
    booth->setHardcopyMode(false);

    booth->setUVEnabled(false);
    // While UV is disabled, a request to turn it on still succeeds but sends the off command.
    EXPECT_EQ(booth->setUV(true), 0);
    booth->setUVEnabled(true);
    EXPECT_EQ(booth->setUV(true), 0);
    EXPECT_EQ(sent(10), "<G0>\n<G1>\n") << "UV lights only while enabled";

    const std::string command = "<X9>";
    EXPECT_EQ(booth->sendCommand(command, nullptr), 0);
    EXPECT_EQ(command, "<X9>") << "the caller's text is left as it was";
    // Four characters were given and five arrive: the line ending is added on the way out.
    EXPECT_EQ(sent(5), "<X9>\n");
}

TEST_F(JustBooth, waitsFollowEachChange)
{
    auto booth = serialBooth("JUST Color Communicator", std::make_unique<viewBoothJUSTCommunicator>());
    EXPECT_EQ(clock->sleptMilliseconds, 1000) << "connect waits a second";
    // The wait depends on the size of the step: 0 to 50 takes three seconds, 50 to 60 one, and a
    // repeated code none.
    const struct {
        int code;
        long long waited;
    } rows[] = {{0, 1000}, {50, 3000}, {50, 0}, {60, 1000}};
    for (const auto& row : rows) {
        // The clock's total keeps growing, so each row is measured as a difference.
        const long long before = clock->sleptMilliseconds;
        EXPECT_EQ(booth->setCode(std::int16_t(row.code)), 0);
        EXPECT_EQ(clock->sleptMilliseconds - before, row.waited) << "code " << row.code;
    }
    // Four calls but three codes, because the repeated 50 sends nothing. Unlike setLightLum,
    // setCode sends no lamps-on command first.
    EXPECT_EQ(sent(8 + 7 + 7 + 7), "<R>\n<1>\n<H000>\n<H050>\n<H060>\n");
    EXPECT_EQ(booth->setCode(1000), -1) << "no four-digit codes";
    EXPECT_EQ(booth->currentCode(), 60);
}

// A serial write that fails (the adapter was unplugged) fails the command
// and changes no state.
TEST_F(JustBooth, aFailedSerialWriteChangesNothing)
{
    // A bare pseudo-terminal replaces the peer here because the test has to hang up the line
    // itself.
    auto pty = platform::PseudoTerminal::open();
    ASSERT_TRUE(pty);
    writeDevices("{\"systemSerialPorts\": false, \"serialPorts\": [" + serialPort(3, (*pty)->slavePath(), "USB Serial Device") +
                 "]}");
    writeLights("LED Lighting.txt", kDescription);
    viewBoothJUSTLED booth;
    booth.setName("LED Lighting");
    ASSERT_EQ(booth.connect(), 0);
    ASSERT_EQ(booth.setLightLum(300, false), 0);
    (*pty)->hangUp();
    EXPECT_EQ(booth.sendCommand("<G1>", nullptr), -1);
    EXPECT_EQ(booth.setLightLum(500, false), -1);
    EXPECT_EQ(booth.selectIlluminant("D65"), -1);
    EXPECT_EQ(booth.lastLuminance(), 300);
    EXPECT_EQ(booth.currentCode(), booth.luminanceToCode(300));
    // Still empty, since the only illuminant request was the one that failed.
    EXPECT_EQ(booth.lastIlluminant(), "");
}

TEST_F(JustBooth, usbLinkThroughTheTtyBackend)
{
    // Listed first under another description, so a booth that simply opened index 0 would talk to
    // the wrong peer.
    auto other = startPeer(SimBoothPeer::Kind::just);
    peer = startPeer(SimBoothPeer::Kind::just);
    writeDevices("{\"systemSerialPorts\": false, \"ftdi\": {\"backend\": \"tty\", \"devices\": [{\"path\": \"" + other->path() +
                 "\", \"description\": \"X\"}, {\"path\": \"" + peer->path() + "\", \"description\": \"FT232R USB UART\"}]}}");
    writeLights("JUST Virtual ProofStation.txt", kDescription);
    viewBoothJUSTVirtualProofStation booth;
    booth.setName("JUST Virtual ProofStation");
    ASSERT_EQ(booth.connect(), 0);
    EXPECT_FALSE(booth.serialFirst()) << "no serial port: later connects go straight to USB";
    EXPECT_TRUE(booth.onUsbLink());
    EXPECT_EQ(sent(4), "<R>\n") << "index 1 holds the FT232R";
    EXPECT_EQ(other->received(), "");
    EXPECT_EQ(booth.setLightLum(0, false), 0);
    // No line ending on this link after the connect, and six digits where the Communicator sends
    // three.
    EXPECT_EQ(sent(9), "<H001001>") << "the dimmest code, not lamps off";
    EXPECT_EQ(booth.disconnect(), 0);
    EXPECT_EQ(sent(3), "<0>");
}

// A D2XX device whose writes fail after the connect.
class BrokenWrites final : public D2xxBackend {
public:
    // Points at the backend's flag instead of copying it, so a port that is already open starts
    // failing the moment the test sets it. The backend must outlive its ports; the test ensures
    // this by declaring it before the booth.
    struct Port final : D2xxPort {
        explicit Port(bool* failing) : failing(failing) {}
        bool setBaudRate(int) override { return true; }
        bool setFormat(int, int, char) override { return true; }
        bool write(std::string_view, Clock::time_point) override { return !*failing; }
        int read(char*, int, Clock::time_point) override { return 0; }
        bool readConfiguration() override { return true; }
        bool discardReceived() override { return true; }
        bool* failing;
    };
    // The only device listed is accepted although its description is not that of an FT232R.
    Result<std::vector<std::string>> listDescriptions() override { return std::vector<std::string>{"only"}; }
    Result<std::unique_ptr<D2xxPort>> open(int) override { return std::unique_ptr<D2xxPort>(new Port(&failing)); }
    bool failing = false;
};

TEST_F(JustBooth, aFailedUsbWriteChangesNothing)
{
    writeDevices("{\"systemSerialPorts\": false}");
    auto backend = std::make_shared<BrokenWrites>();
    setD2xxBackend(backend);
    writeLights("JUST LED Lighting.txt", kDescription);
    viewBoothJUSTLED booth;
    booth.setName("JUST LED Lighting");
    ASSERT_EQ(booth.connect(), 0);
    ASSERT_EQ(booth.setLightLum(300, false), 0);
    // Set only now, because connect and the first luminance need working writes to leave a state
    // worth comparing.
    backend->failing = true;
    DebugCapture debug;
    EXPECT_EQ(booth.setLightLum(500, false), -1);
    EXPECT_EQ(booth.selectIlluminant("D65"), -1);
    EXPECT_EQ(booth.setCode(7), -1);
    EXPECT_TRUE(debug.has("Just: Error writing to device\n"));
    EXPECT_EQ(booth.lastLuminance(), 300);
    EXPECT_EQ(booth.currentCode(), booth.luminanceToCode(300));
    EXPECT_EQ(booth.lastIlluminant(), "");
    EXPECT_EQ(booth.disconnect(), -1) << "lamps-off could not be sent: the handle stays open";
    EXPECT_TRUE(booth.onUsbLink());
}

// Nothing is simulated here, so the outcome depends on the machine: either the list holds no booth
// or the listing call itself fails. Both messages count.
TEST_F(JustBooth, realLibftdiWithoutUsbDevices)
{
    writeDevices("{\"systemSerialPorts\": false, \"ftdi\": {\"backend\": \"libftdi\"}}");
    writeLights("JUST LED Lighting.txt", kDescription);
    DebugCapture debug;
    viewBoothJUSTLED booth;
    booth.setName("JUST LED Lighting");
    EXPECT_EQ(booth.connect(), -1);
    EXPECT_TRUE(debug.has("No Just USB Device found\n") || debug.has("Error: FT_ListDevices(")) << debug.text();
    EXPECT_FALSE(booth.isConnected());
    EXPECT_EQ(booth.setLightLum(100, false), -1);
}

TEST(SerialPorts, comNamesAndTheListing)
{
    EXPECT_EQ(comPortDeviceName(12), "\\\\.\\COM12");
    EXPECT_EQ(comPortDeviceName(9), "COM9");

    // A made-up directory in place of the system's own, so the listing does not depend on the
    // ports of the test machine.
    const auto sys = freshDir("sys-class-tty");
    // Created out of order on purpose. The last three must not be listed: ttyUSBx has no number,
    // and the other two are not USB ports.
    for (const char* name : {"ttyUSB1", "ttyACM0", "ttyUSB0", "ttyS0", "ttyUSBx", "tty1"})
        std::filesystem::create_directory(sys / name);
    BoothsConfig config;
    config.serialPorts.push_back({2, "/dev/pts/9", "USB Serial Port"});
    const auto ports = listSerialPorts(config, sys.string());
    ASSERT_EQ(ports.size(), 4u);
    // Configured ports come first and keep their number. The found ones follow in name order and
    // take the free numbers, so with 2 taken they get 1, 3 and 4.
    const struct {
        int number;
        const char* path;
        const char* description;
    } expected[] = {{2, "/dev/pts/9", "USB Serial Port"},
                    {1, "/dev/ttyACM0", "USB Serial Device"},
                    {3, "/dev/ttyUSB0", "USB Serial Port"},
                    {4, "/dev/ttyUSB1", "USB Serial Port"}};
    for (std::size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(ports[i].portNumber, expected[i].number) << i;
        EXPECT_EQ(ports[i].portName, "COM" + std::to_string(expected[i].number));
        EXPECT_EQ(ports[i].path, expected[i].path);
        EXPECT_EQ(ports[i].description, expected[i].description);
    }
    config.systemSerialPorts = false;
    EXPECT_EQ(listSerialPorts(config, sys.string()).size(), 1u);
}

TEST(SerialLink, opensAPtySlaveRawAndWithDeadlines)
{
    auto pty = platform::PseudoTerminal::open();
    ASSERT_TRUE(pty);
    auto link = platform::SerialLink::open((*pty)->slavePath(), 38400);
    ASSERT_TRUE(link) << link.error().message;
    // Deadlines are points in time, not durations, so each call needs a fresh one.
    const auto soon = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(1); };
    ASSERT_TRUE((*link)->write("a\nb\r\n", soon()));
    std::string got;
    // One read may bring only part of the five bytes; the loop ends when all are there or a read
    // fails.
    while (got.size() < 5 && (*pty)->readSome(got, soon())) {}
    EXPECT_EQ(got, "a\nb\r\n") << "raw: no line ending is changed";
    ASSERT_TRUE((*pty)->write("ok\n", soon()));
    char buffer[8] = {};
    // Eight bytes are asked for but three were written, so the call returns what it has when the
    // 200 ms are over.
    EXPECT_EQ((*link)->read(buffer, 8, std::chrono::steady_clock::now() + std::chrono::milliseconds(200)), 3)
        << "a short read at the deadline";
    EXPECT_EQ(std::string(buffer, 3), "ok\n");

    EXPECT_FALSE(platform::SerialLink::open("/dev/null", 19200)) << "not a terminal";
    EXPECT_FALSE(platform::SerialLink::open((*pty)->slavePath(), 12345)) << "no such speed";
    EXPECT_FALSE(platform::SerialLink::open("/dev/no-such-tty", 19200));
    EXPECT_FALSE((*link)->setFormat(9, 1, 'N'));
    // The refused format above leaves the link usable.
    EXPECT_TRUE((*link)->setFormat(8, 1, 'N'));
}

} // namespace
