/*
 * Tests the booth's calibration to a luminance and a colour temperature, first one reading at a
 * time and then as a blocking call. The stepwise tests invent readings with a chosen temperature
 * and check the channel values the booth derives from them. The blocking test closes the circle
 * instead: the booth sets the peer's channels and the measurement reads the peer's light. A
 * calibration begins with calibrateToLuminanceStart, after which each loop call takes a reading of
 * the light set by the call before and sets the next, until done is true.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BoothTestSupport.h"
#include "colour/Colorimetry.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The temperature the booth computes for a reading: the locus by x.
int kelvinOf(const std::array<float, 3>& xyz)
{
    // The result is cut to whole kelvin, which lets readingAt look for an exact match.
    float kelvin = 0;
    interpolateLocusByX(xyz[0] / (xyz[0] + xyz[1] + xyz[2]), nullptr, &kelvin);
    return int(kelvin);
}

// A reading of luminance Y whose temperature comes out exactly `kelvin`.
std::array<float, 3> readingAt(int kelvin, float Y)
{
    // Bisection on x, as that alone decides the temperature here; y is taken from the locus. A
    // larger x means warmer light, so a result above the wanted kelvin moves the lower bound up.
    // The 200 rounds are more than a float can resolve, so running out means no x gives that
    // value, and the test fails.
    float lo = 0.25f, hi = 0.48f;
    std::array<float, 3> xyz{};
    for (int i = 0; i < 200; ++i) {
        const float x = (lo + hi) / 2;
        float dx = 0, y = 0;
        cctToXYf(float(kelvin), &dx, &y);
        xyY2XYZ(x, y, Y, &xyz[0], &xyz[1], &xyz[2]);
        const int k = kelvinOf(xyz);
        if (k == kelvin) return xyz;
        (k > kelvin ? lo : hi) = x;
    }
    ADD_FAILURE() << "no reading at " << kelvin << " K";
    return xyz;
}

class SlsCalibration : public BoothTest {
protected:
    void SetUp() override
    {
        BoothTest::SetUp();
        peer = startPeer(SimBoothPeer::Kind::sls);
        writeDevices("{\"systemSerialPorts\": false, \"ftdi\": {\"backend\": \"tty\", \"devices\": [{\"path\": \"" +
                     peer->path() + "\", \"description\": \"SLS\"}]}}");
        writeLights("SmartLightningSystem.txt", "0:100\n15:500\n75:2000\n");
        booth.setName("SmartLightningSystem");
        ASSERT_EQ(booth.connect(), 0);
        // The greeting is dropped so that the tests see calibration commands alone.
        peer->clearReceived();
    }
    // One stepwise pass with a reading at `kelvin` and `Y`.
    std::int16_t loop(int kelvin, float Y, bool& done)
    {
        // A null spectrum is passed, so the booth has to work from XYZ alone.
        const auto xyz = readingAt(kelvin, Y);
        return booth.calibrateToLuminanceLoop(xyz[0], xyz[1], xyz[2], nullptr, &done);
    }
    std::string sent()
    {
        const std::string text = peer->received();
        peer->clearReceived();
        return text;
    }
    // Readings of the peer's light, as the calibrator would take them.
    void measureThePeer()
    {
        // The read callback takes the peer's light at the moment of the call, so it follows the
        // channels just sent. It holds this, so it must not be called after the fixture is gone.
        BoothMeasurement m;
        m.start = [] { return std::int16_t(0); };
        m.read = [this](float xyz[3], SpectrumRecord*) {
            const auto light = peer->light();
            for (int i = 0; i < 3; ++i) xyz[i] = light[std::size_t(i)];
            ++readings;
            return std::int16_t(0);
        };
        setBoothMeasurement(m);
    }
    std::unique_ptr<SimBoothPeer> peer;
    viewBoothSLS_LED1 booth;
    int readings = 0;
};

TEST_F(SlsCalibration, stepwiseMixesTheWhites)
{
    bool done = false;
    ASSERT_EQ(booth.calibrateToLuminanceStart(500, 5000), 0);
    EXPECT_EQ(loop(6000, 300, done), 0);
    EXPECT_EQ(sent(), "k1:255\nk2:0\nbri:255\n") << "cold white alone at full brightness";
    // The 6500 K of this second reading, not the 6000 K of the first, is kept as cold white's
    // temperature, because cold white was lit by the first call.
    EXPECT_EQ(loop(6500, 300, done), 0);
    EXPECT_EQ(slsCalibrationState().coldOnlyK, 6500);
    EXPECT_EQ(sent(), "k1:0\nk2:255\nk3:0\nk4:0\n") << "then warm white alone";
    // The shares follow from the distances in kelvin: cold gets 255 x (5000 - 3000) / (6500 -
    // 3000) = 145 and warm 109, both cut to whole steps.
    EXPECT_EQ(loop(3000, 600, done), 0);
    const std::string mixed = sent();
    EXPECT_NE(mixed.find("k1:145\n"), std::string::npos) << mixed;
    EXPECT_NE(mixed.find("k2:109\n"), std::string::npos) << mixed;
    EXPECT_NE(mixed.find("bri:212\n"), std::string::npos) << "too bright: 255 x 500 / 600";
    EXPECT_FALSE(done);

    EXPECT_EQ(slsCalibrationState().step, 3);
    EXPECT_EQ(loop(4500, 450, done), 0);
    EXPECT_FALSE(done);
    EXPECT_EQ(slsCalibrationState().tries, 1);
    EXPECT_GT(slsWantedChannels()[0], 145) << "too warm: more cold white";
    EXPECT_EQ(slsWantedChannels()[6], 235) << "too dark: 212 x 500 / 450";
    sent();
    EXPECT_EQ(loop(5030, 495, done), 0) << "within 50 K and 10 cd/m2";
    EXPECT_TRUE(done);
    EXPECT_EQ(sent(), "save1\n");
    EXPECT_EQ(peer->saves(), 1);
}

TEST_F(SlsCalibration, stepwiseGivesUp)
{
    struct Row {
        const char* what;
        int cold, warm;
        float warmY;
        int step; // where it gives up
    };
    // The warm white must lie below the 5000 K target and differ from the cold one, or no mix can
    // reach it. Without light there is neither a temperature nor a brightness to scale by.
    const Row rows[] = {
        {"warm white too cold", 6500, 5200, 300, 2},
        {"whites alike", 5000, 5000, 300, 2},
        {"no light measured", 6500, 3000, 0, 2},
    };
    for (const Row& row : rows) {
        bool done = false;
        ASSERT_EQ(booth.calibrateToLuminanceStart(500, 5000), 0);
        EXPECT_EQ(loop(6000, 300, done), 0);
        EXPECT_EQ(loop(row.cold, 300, done), 0);
        // The dark reading is written out as zeros, since x cannot be formed from a sum of zero
        // and readingAt would find no match.
        const auto xyz = row.warmY > 0 ? readingAt(row.warm, row.warmY) : std::array<float, 3>{0, 0, 0};
        EXPECT_EQ(booth.calibrateToLuminanceLoop(xyz[0], xyz[1], xyz[2], nullptr, &done), -99) << row.what;
        EXPECT_TRUE(done) << row.what;
    }

    // Cold white alone warmer than the target: green and blue go up by 5
    // until both are at 255, then there is nothing left to make it colder.
    bool done = false;
    ASSERT_EQ(booth.calibrateToLuminanceStart(500, 9000), 0);
    EXPECT_EQ(loop(6000, 300, done), 0);
    int passes = 0;
    std::int16_t result = 0;
    while ((result = loop(6500, 300, done)) == 0 && passes < 100) ++passes;
    EXPECT_EQ(result, -99);
    EXPECT_TRUE(done);
    EXPECT_EQ(slsWantedChannels()[2], 255);
    EXPECT_EQ(slsWantedChannels()[3], 255);
    // From 0 in steps of 5, both channels reach 255 after 51 passes, and the next one gives up.
    EXPECT_EQ(passes, 51);
}

TEST_F(SlsCalibration, stepwiseStopsAfterThirtyTries)
{
    bool done = false;
    ASSERT_EQ(booth.calibrateToLuminanceStart(500, 5000), 0);
    EXPECT_EQ(loop(6000, 300, done), 0);
    EXPECT_EQ(loop(6500, 300, done), 0);
    EXPECT_EQ(loop(3000, 300, done), 0);
    int passes = 0;
    while (!done && passes < 40) {
        // The readings swing 1000 K to either side of the target and stay far too dark, so no pass
        // can meet the tolerances. The bound of 40 keeps the test finite should done never come.
        EXPECT_EQ(loop(passes % 2 ? 4000 : 6000, 200, done), 0);
        ++passes;
    }
    EXPECT_TRUE(done);
    // The 31st pass ends the run with done set but still returns 0, so done alone does not mean
    // the target was met; nothing has been saved either.
    EXPECT_EQ(passes, 31);
    EXPECT_EQ(peer->saves(), 0);
}

TEST_F(SlsCalibration, blockingFormAgainstTheBoothsLight)
{
    measureThePeer();
    EXPECT_EQ(booth.calibrateToLuminance(200, 5000), 0);
    const auto light = peer->light();
    // The peer's real light is checked against the same tolerances the stepwise form uses, 10
    // cd/m2 and 50 K.
    EXPECT_NEAR(light[1], 200, 10);
    EXPECT_NEAR(kelvinOf(light), 5000, 50);
    EXPECT_EQ(peer->saves(), 1);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(getLogFolder()) / "SLS_Spectrum.CIE"));

    readings = 0;
    // The blocking form reports a target it cannot reach with 99, after going through the tries,
    // which is distinct from the -1 for a measurement that fails to start.
    EXPECT_EQ(booth.calibrateToLuminance(5000, 5000), 99) << "more light than the booth has";
    EXPECT_EQ(peer->saves(), 1) << "nothing saved";
    EXPECT_GE(readings, 31);

    BoothMeasurement failing;
    failing.start = [] { return std::int16_t(1); };
    failing.read = [](float*, SpectrumRecord*) { return std::int16_t(0); };
    setBoothMeasurement(failing);
    EXPECT_EQ(booth.calibrateToLuminance(200, 5000), -1);
}

TEST_F(SlsCalibration, notConnectedAndAllLuminances)
{
    // While connected this succeeds without sending anything; the same call after disconnecting
    // gives -1.
    EXPECT_EQ(booth.calibrateAllLuminances(), 0);
    EXPECT_EQ(sent(), "");
    booth.disconnect();
    bool done = false;
    EXPECT_EQ(booth.calibrateToLuminanceStart(500, 5000), -1);
    EXPECT_EQ(booth.calibrateToLuminanceLoop(1, 1, 1, nullptr, &done), -1);
    EXPECT_EQ(booth.calibrateToLuminance(500, 5000), -1);
    EXPECT_EQ(booth.calibrateAllLuminances(), -1);
}

} // namespace
