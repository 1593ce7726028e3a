/*
 * Runs the monitor plug-ins that have no hardware channel of their own, so a calibration can only
 * end up in the display's gamma ramp. The fixture puts one simulated display into the display
 * list, and mCalcSetLUTs combines three channel curves with a calibration curve and loads the
 * result there. The direct tests call the plug-in objects; the last one sends the same request
 * through a loaded bundle, with arguments and results travelling in a shared parameter block. The
 * display backend and display list are global, so they are restored after each test.
 */
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "colour/DisplayList.h"
#include "colour/ToneCurve.h"
#include "platform/FakeDisplays.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/GenericMonitors.h"
#include "plugins/monitors/MonitorPlugins.h"

using namespace orvane;
using platform::FakeDisplayBackend;

namespace {

// A plain 256-entry curve whose float table holds `value(i)`.
std::unique_ptr<ToneCurve> curveOf(float (*value)(int))
{
    auto curve = std::make_unique<ToneCurve>();
    std::int16_t status = 0;
    curve->initPlain(256, &status);
    // Reported here so that a curve that was not set up is not mistaken for a fault in the table
    // calculation.
    EXPECT_EQ(status, 0);
    for (int i = 0; i < 256; ++i) curve->floatTable[std::size_t(i)] = value(i);
    return curve;
}

float identity(int i) { return float(i); }

// Owns the curves and the output table for the tests. Channels and calibration start as identity,
// so a test replaces only the curve it is about.
class GenericLCD : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = std::make_shared<FakeDisplayBackend>(
            std::vector<platform::DisplayHead>{FakeDisplayBackend::head(31, 0, 0, 1920, 1080, true, "HDMI-1")});
        platform::setDisplayBackend(fake);
        // The refresh has to follow the change of backend; before it the list still describes the
        // earlier displays. TearDown uses the same order to get rid of display 31.
        getDisplayList().refresh(true);
        for (auto& c : channels) c = curveOf(identity);
        calibration = curveOf(identity);
    }
    void TearDown() override
    {
        freeLUTRecord(video);
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    // The array is a member so that the returned pointer remains valid after the call. It is
    // filled anew each time, which picks up any channel a test has replaced since.
    ToneCurve* const* curves()
    {
        pointers = {channels[0].get(), channels[1].get(), channels[2].get()};
        return pointers.data();
    }

    std::shared_ptr<FakeDisplayBackend> fake;
    std::unique_ptr<ToneCurve> channels[3];
    std::array<ToneCurve*, 3> pointers{};
    std::unique_ptr<ToneCurve> calibration;
    LUTRecord* video = nullptr;
};

} // namespace

TEST_F(GenericLCD, identityCurvesGiveTheLinearTableAndLoadIt)
{
    UUPluginMonitor_GenericLCD monitor;
    // The fourth argument is null because there is no table for the monitor itself; the result is
    // the video table alone.
    ASSERT_EQ(monitor.mCalcSetLUTs(curves(), calibration.get(), &video, nullptr, 0), 0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->channels, 3);
    EXPECT_EQ(video->entries, 256);
    EXPECT_EQ(video->entrySize, 2);
    EXPECT_EQ(video->reserved, 65535u);
    // The channels follow one another, 256 words each. Byte values are spread over 16 bits by 257,
    // so entry 255 reaches 65535 exactly.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(video->words()[c * 256 + i], i * 257);
    EXPECT_EQ(fake->getGammaRamp(31)->blue[128], 128 * 257) << "the table reached the display";
}

TEST_F(GenericLCD, valuesAreClampedRoundedAndNeverNegative)
{
    channels[0] = curveOf([](int i) { return i == 0 ? -5.0f : 300.0f; });   // below and past the curve
    channels[1] = curveOf([](int i) { return float(i) + 0.5f; });
    calibration = curveOf([](int i) { return i < 255 ? float(i) : 400.0f; }); // ends above 255
    UUPluginMonitor_AppleLCD monitor;
    ASSERT_EQ(monitor.mCalcSetLUTs(curves(), calibration.get(), &video, nullptr, 0), 0);
    EXPECT_EQ(video->words()[0], 0) << "a negative value reads the curve at 0";
    // 300 lies beyond the last index, so the calibration curve gives its last entry, 400. 400 x
    // 257 = 102800 exceeds 16 bits and has to be clamped, or it would wrap around.
    EXPECT_EQ(video->words()[1], 65535) << "past the curve: its last entry, clamped";
    // The input 10.5 lies between two entries of the calibration curve, so this also depends on
    // interpolation: halfway between 10 and 11.
    EXPECT_EQ(video->words()[256 + 10], 2699) << "10.5 x 257 = 2698.5 rounds up";
}

TEST_F(GenericLCD, missingCurvesAreNamedAndLeaveTheTable)
{
    UUPluginMonitor_GenericLCD monitor;
    ASSERT_EQ(monitor.mCalcSetLUTs(curves(), calibration.get(), &video, nullptr, 0), 0);
    // The table from the successful call is remembered, since each failing call below must leave
    // the same pointer in place. The fixture then still owns it and can free it.
    LUTRecord* kept = video;
    struct Row {
        int missing;
        int code;
    };
    // Rows 0 to 2 drop one channel curve and row 3 drops the calibration curve. Each has its own
    // code, so the caller can tell which one is missing.
    for (const Row row : {Row{0, 9003}, Row{1, 9004}, Row{2, 9005}, Row{3, 9006}}) {
        SCOPED_TRACE(row.missing);
        // Built afresh for each row; otherwise the null from an earlier row would remain and hide
        // the next code.
        std::array<ToneCurve*, 3> some = {channels[0].get(), channels[1].get(), channels[2].get()};
        if (row.missing < 3) some[std::size_t(row.missing)] = nullptr;
        EXPECT_EQ(monitor.mCalcSetLUTs(some.data(), row.missing == 3 ? nullptr : calibration.get(), &video, nullptr, 0),
                  row.code);
        EXPECT_EQ(video, kept);
    }
}

TEST_F(GenericLCD, theFamiliesAnswerWithoutHardware)
{
    UUPluginMonitor_GenericLCD generic;
    UUPluginMonitor_AppleLCD apple;
    // Called through the base class, as a caller that does not know the concrete family would do.
    for (UUPluginMonitor* monitor : {static_cast<UUPluginMonitor*>(&generic), static_cast<UUPluginMonitor*>(&apple)}) {
        SCOPED_TRACE(monitor->className);
        float brightness = 0;
        EXPECT_EQ(monitor->getBrightness(&brightness), 0);
        EXPECT_EQ(brightness, 0.5f);
        std::string text;
        std::int16_t code = 0;
        monitor->initErrorText(&text, &code);
        EXPECT_EQ(text, "Monitor initialization failed.\n Select another plug-in");
        EXPECT_EQ(code, -1);
        EXPECT_EQ(monitor->mInitFeatures(), 0);
        EXPECT_TRUE(monitor->hasFeature(0));
        EXPECT_TRUE(monitor->hasFeature(9));
        EXPECT_FALSE(monitor->hasFeature(3));
        EXPECT_EQ(monitor->implementationVersion, 1.1);
    }
    EXPECT_TRUE(generic.isConnected());
    EXPECT_EQ(generic.connect("HDMI-1 1", 0), 0);
    EXPECT_FALSE(apple.isConnected()) << "the Apple plug-in never connects";
    EXPECT_EQ(apple.connect("HDMI-1 1", 0), kUUERR_invalidObject);
    // The probing state has to be cleared on the failing path too, not only after a successful
    // connect.
    EXPECT_EQ(apple.probing, 0);
    EXPECT_EQ(generic.hardwareRequest(1), monitorError::deviceError);
    EXPECT_EQ(generic.hardwareRequest(0), 0);
    EXPECT_STREQ(apple.className, "UUPluginMonitor_AppleLCD");
}

TEST_F(GenericLCD, getInfoReportsTheBundleExecutable)
{
    const auto folder = test::freshDir("info");
    test::writeFile(folder / "generic.dll", "x");
    UUPluginMonitor_GenericLCD monitor;
    copyText(monitor.data->executablePath, (folder / "generic.dll").c_str());
    // Given a value first, so that "not available" below shows that getInfo overwrote it. A serial
    // number needed later has to be read before getInfo.
    monitor.setSerialText("1234");
    ASSERT_EQ(monitor.getInfo(), 0);
    EXPECT_EQ(monitor.serialText(), "not available") << "the info text shares the serial field";
    EXPECT_STREQ(monitor.monitorParams->secondInfoText, "not available");
    const std::string date = monitor.monitorParams->firstFileDate;
    // Ten characters for the date, a space and eight for the time make 19.
    ASSERT_EQ(date.size(), 19u) << date;
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[10], ' ');
    EXPECT_EQ(std::string(monitor.monitorParams->secondFileDate).size(), 19u);
}

TEST_F(GenericLCD, messagesThroughABundleReachTheDisplay)
{
    const auto folder = test::freshDir("Monitors");
    test::writeBundle(folder, "Generic_LCD.bundle", "Name = Generic_LCD\nAppCodes = *CEYD*\n");
    UUPluginMgr manager;
    UUPluginMonitor prototype;
    manager.setHostCallback(acceptMonitorPlugin);
    manager.setAppCode("*CEYD*");
    manager.loadBundles(folder.string().c_str(), &prototype);
    ASSERT_EQ(manager.count(), 1);
    auto* proxy = dynamic_cast<UUPluginMonitor*>(manager.pluginAt(0));
    ASSERT_NE(proxy, nullptr);
    // The sender writes the arguments into the shared block, then the message.
    proxy->monitorParams->channelCurves = curves();
    proxy->monitorParams->calibrationCurve = calibration.get();
    // Message 108 leads to the same calculation as mCalcSetLUTs in the tests above; its result
    // comes back in videoLUT.
    EXPECT_EQ(proxy->main(108), 0);
    ASSERT_NE(proxy->monitorParams->videoLUT, nullptr);
    EXPECT_EQ(proxy->monitorParams->videoLUT->words()[255], 65535);
    EXPECT_EQ(fake->getGammaRamp(31)->red[1], 257);
    freeLUTRecord(proxy->monitorParams->videoLUT);
    // The table was freed just before, so the shared block must not keep pointing at it.
    proxy->monitorParams->videoLUT = nullptr;
    EXPECT_EQ(proxy->main(101), 1) << "IsConnected";
}
