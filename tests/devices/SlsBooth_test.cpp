/*
 * Tests the booth driver against a simulated peer on a serial line, from the requested luminance
 * to the text commands that arrive. A luminance is turned into an illuminance by the factor pi,
 * looked up in the light response file, interpolated into seven channel values and sent as one
 * line per changed channel, each of which must be answered. The driver remembers what the booth
 * acknowledged, and the tests follow that memory across repeated requests and bad answers. The
 * answer reader is also tested by itself on fed bytes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "BoothTestSupport.h"
#include "colour/Colorimetry.h"
#include "support/DebugCapture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr double kPi = 3.141592653589793;

// The first six values go out as k1 to k6 and the seventh as bri.
struct Patch {
    int k[7];
    double lux;
};
// Sorted by rising illuminance, as the booth's light response is.
const Patch kPatches[] = {
    {{10, 20, 0, 4, 0, 0, 20}, 100},
    {{20, 40, 2, 10, 0, 0, 40}, 300},
    {{255, 200, 30, 30, 8, 6, 255}, 2000},
};

// The patches are written out as a CIE text with the lux value in X, Y and Z alike; Y is the one
// that matters for an illuminance.
std::string slsLightResponse()
{
    std::string text = "CIE\nBEGIN_DATA_FORMAT\nSAMPLE_ID 7CLR_1 7CLR_2 7CLR_3 7CLR_4 7CLR_5 7CLR_6 7CLR_7 XYZ_X XYZ_Y XYZ_Z\n"
                       "END_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\n";
    int id = 1;
    for (const Patch& p : kPatches) {
        text += std::to_string(id++);
        for (int v : p.k) text.append(" ").append(std::to_string(v));
        for (int k = 0; k < 3; ++k) text.append(" ").append(std::to_string(p.lux));
        text += "\n";
    }
    return text + "END_DATA\n";
}

// The channel values a luminance should give, from the table above.
SlsChannelValues expectedChannels(double lux)
{
    // The walk starts at the second patch so that i - 1 is valid, and it stops at the first patch
    // not below lux. Callers must stay at or below 2000, the last patch, as nothing else ends the
    // walk. For 345.6 lx, t is 45.6 / 1700 = 0.027 and k1 becomes 26.
    SlsChannelValues v{};
    int i = 1;
    while (kPatches[i].lux < lux) ++i;
    const float t = float((lux - kPatches[i - 1].lux) / (kPatches[i].lux - kPatches[i - 1].lux));
    for (int c = 0; c < 7; ++c) v[std::size_t(c)] = int(std::lround(t * kPatches[i].k[c] + (1 - t) * kPatches[i - 1].k[c]));
    return v;
}

class SlsBooth : public BoothTest {
protected:
    void SetUp() override
    {
        BoothTest::SetUp();
        // The peer must be running before the device file is written, since its path goes into
        // that file.
        peer = startPeer(SimBoothPeer::Kind::sls);
        writeDevices("{\"systemSerialPorts\": false, \"ftdi\": {\"backend\": \"tty\", \"devices\": [{\"path\": \"" +
                     peer->path() + "\", \"description\": \"FT232R USB UART\"}]}}");
        writeLights("SmartLightningSystem.txt", "0:100\n15:500\n75:2000\n");
        writeFile(resources / "LightResponse_SLS_LED1.CIE", slsLightResponse());
    }
    viewBoothSLS_LED1& connected()
    {
        booth.setName("SmartLightningSystem");
        EXPECT_EQ(booth.connect(), 0);
        return booth;
    }
    // Received text is cleared after each look, so an expectation sees just the commands sent
    // since the one before.
    std::string sent()
    {
        const std::string text = peer->received();
        peer->clearReceived();
        return text;
    }
    std::unique_ptr<SimBoothPeer> peer;
    viewBoothSLS_LED1 booth;
};

TEST_F(SlsBooth, luminanceBecomesChannels)
{
    connected();
    EXPECT_EQ(sent(), "helo\n");
    EXPECT_EQ(clock->sleptMilliseconds, 1000);

    // Dividing by pi undoes the driver's factor, so the lookup lands on 100 lx, the first patch.
    EXPECT_EQ(booth.setLightLum(float(100 / kPi), false), 0) << "the first patch's level";
    EXPECT_EQ(sent(), "k1:10\nk2:20\nk3:0\nk4:4\nk5:0\nk6:0\nbri:20\n") << "every channel the first time";
    EXPECT_EQ(clock->sleptMilliseconds, 1000 + 7 * 700 + 1000) << "500 + 200 ms per exchange, a second per change";

    // 200 lx lies halfway between the patches at 100 and 300, so k1 is (10 + 20) / 2 = 15. k5 and
    // k6 stay at 0 and are not sent again.
    const float between = float(200 / kPi);
    EXPECT_EQ(booth.setLightLum(between, false), 0);
    EXPECT_EQ(sent(), "k1:15\nk2:30\nk3:1\nk4:7\nbri:30\n") << "the mean of the two patches, only what changed";
    EXPECT_EQ(slsSentChannels(), (SlsChannelValues{15, 30, 1, 7, 0, 0, 30}));
    EXPECT_EQ(booth.setLightLum(between, false), 0);
    EXPECT_EQ(booth.setLightLum(between, true), 0);
    EXPECT_EQ(sent(), "") << "the booth already has these values";

    // The offset is added before the factor pi: 100 becomes 110 cd/m2, or about 345.6 lx. It is
    // set through a free function and not on the booth, so it is put back to 0 below.
    setViewBoothEnvironmentOffset(10, false);
    EXPECT_EQ(booth.setLightLum(100, false), 0);
    EXPECT_EQ(slsSentChannels(), expectedChannels(float(110 * kPi)));
    EXPECT_NE(slsSentChannels(), expectedChannels(float(100 * kPi)));
    setViewBoothEnvironmentOffset(0, false);

    // Zero has to switch all channels off. Carrying the line through the first two patches down to
    // 0 lx would still leave k1 at 5.
    EXPECT_EQ(booth.setLightLum(0, false), 0);
    EXPECT_EQ(slsSentChannels(), (SlsChannelValues{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(booth.setLightLum(5000, false), 0) << "above the table: the brightest patch";
    EXPECT_EQ(peer->channels(), (std::array<int, 7>{255, 200, 30, 30, 8, 6, 255}));

    EXPECT_EQ(booth.setCode(50), -1) << "the booth has no codes";
    std::string reply;
    // The driver adds the line feed for the wire itself and must leave the caller's string
    // unchanged; the reply, in contrast, keeps its line feed.
    const std::string command = "ver";
    EXPECT_EQ(booth.sendCommand(command, &reply), 0);
    EXPECT_EQ(reply, "ok\n");
    EXPECT_EQ(command, "ver");
    EXPECT_NE(sent().find("ver\n"), std::string::npos);

    EXPECT_EQ(booth.disconnect(), 0);
    EXPECT_EQ(peer->received(3, 2000), "<N>");
    EXPECT_EQ(booth.setLightLum(100, true), -1);
}

TEST_F(SlsBooth, aBoothThatMisbehavesGivesMinusOneInTime)
{
    connected();
    const SimBoothPeer::Answers rows[] = {SimBoothPeer::Answers::silent, SimBoothPeer::Answers::longLine,
                                          SimBoothPeer::Answers::noLineFeed};
    float luminance = 30;
    for (const auto answers : rows) {
        peer->setAnswers(answers);
        // The limit is checked on the real clock, because a read that hangs would not show in the
        // summed sleep times.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(booth.setLightLum(luminance, false), -1) << int(answers);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3500)) << int(answers);
        // The -1 matches no real channel value, so the next request sends the channel again.
        EXPECT_EQ(slsSentChannels()[0], -1) << "a channel not acknowledged is not taken as sent";
        luminance += 10;
    }
    peer->setAnswers(SimBoothPeer::Answers::normal);
    // Remains of the overlong or unfinished answers must not be taken for the reply to this
    // request.
    EXPECT_EQ(booth.setLightLum(float(100 / kPi), false), 0) << "the next answer is read cleanly";
    EXPECT_EQ(slsSentChannels(), (SlsChannelValues{10, 20, 0, 4, 0, 0, 20}));
}

TEST_F(SlsBooth, withoutLightResponseEveryRequestFails)
{
    // The file is gone before connecting, yet connecting still succeeds; the lack of data shows
    // when light is asked for.
    std::filesystem::remove(resources / "LightResponse_SLS_LED1.CIE");
    DebugCapture debug;
    connected();
    EXPECT_EQ(booth.setLightLum(100, false), -1);
    EXPECT_EQ(booth.runAtFullPower(1), -1);
    EXPECT_TRUE(debug.has("SLS: Error, no light response data!\n"));
}

TEST_F(SlsBooth, connectNeedsAGreeting)
{
    peer->setAnswers(SimBoothPeer::Answers::silent);
    booth.setName("SmartLightningSystem");
    EXPECT_EQ(booth.connect(), -1);
    EXPECT_FALSE(booth.isConnected());

    // Here the search finds no device at all, a different failure from a device that stays silent,
    // with a message of its own.
    setD2xxBackend(makeNoD2xxBackend());
    DebugCapture debug;
    EXPECT_EQ(booth.connect(), -1);
    EXPECT_TRUE(debug.has("No SLS USB Device found\n"));
}

TEST(SlsAnswer, readerStopsAtTheLineFeedOrTheLimit)
{
    // Each call hands out one byte and returns 1, then 0 once the bytes run out. The text and
    // position are copied into the lambda, so it outlives the temporary strings passed in.
    const auto feed = [](const std::string& bytes) {
        std::size_t at = 0;
        return [bytes, at](char& c) mutable {
            if (at >= bytes.size()) return 0;
            c = bytes[at++];
            return 1;
        };
    };
    std::string reply;
    EXPECT_EQ(readSlsAnswer(feed("ok\nmore"), reply), 0);
    EXPECT_EQ(reply, "ok\n");
    // The limit of 255 counts the line feed: 254 letters and the feed fit, one letter more fails.
    // Running dry before a line feed and a negative read result fail as well.
    EXPECT_EQ(readSlsAnswer(feed(std::string(254, 'a') + "\n"), reply), 0);
    EXPECT_EQ(reply.size(), 255u);
    EXPECT_EQ(readSlsAnswer(feed(std::string(255, 'a') + "\n"), reply), -1);
    EXPECT_EQ(readSlsAnswer(feed("ok"), reply), -1);
    EXPECT_EQ(readSlsAnswer([](char&) { return -1; }, reply), -1);
}

} // namespace
