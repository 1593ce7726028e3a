// The BenQ check before a calibration's readings, on a recording hook
// record: the maker and preset tests, the two readings at two brightnesses,
// the swap request, and the patch's display made current and connected.
#include <gtest/gtest.h>

#include <cstdio>

#include "BenQBench.h"
#include "CalibratorFixture.h"
#include "ScriptedInstrument.h"
#include "devices/sim/SimulatedDisplay.h"
#include "plugins/monitors/MonitorParams.h"

namespace orvane {
namespace {

using test::CalibratorFixture;
using test::ProbeMonitor;
using test::ScriptedDriver;

/// What the BenQ plug-in's hooks were asked, and what they answer.
struct RecordedBenQ {
    std::string brand = "BenQ";
    // A name beginning with cal counts as a calibration mode, so by default no mode call appears
    // in the record.
    std::string preset = "cal1";
    int brightness = 80;
    std::vector<std::string> calls;
};
// The hook lambdas capture nothing and reach the record through this pointer, so it must be set
// before a hook runs. SetUp points it at the fixture's record and TearDown clears it.
RecordedBenQ* theBenQ = nullptr;

// Starts from the preset callbacks and replaces only the hooks under test. The brightness setter
// also stores its value, so the reader hook and the scripted sensor both see the change.
qvlMonitorCallbacks recordingHooks()
{
    qvlMonitorCallbacks r = presetMonitorCallbacks();
    r.makerName = [] { return theBenQ->brand; };
    r.presetModeName = [] { return theBenQ->preset; };
    r.readBrightness = [] { return theBenQ->brightness; };
    r.setBrightness = [](int value) {
        theBenQ->brightness = value;
        theBenQ->calls.push_back("brightness " + std::to_string(value));
    };
    r.setCalibrationMode = [](int mode, double, double, double) {
        theBenQ->calls.push_back("mode " + std::to_string(mode));
        return true;
    };
    // The display to swap to comes first and the current one second, each with its index in the
    // display list.
    r.displaySwap = [](const char* name1, int number1, const char* name2, int number2) {
        char text[256];
        std::snprintf(text, sizeof text, "swap '%s' %d '%s' %d", name1, number1, name2, number2);
        theBenQ->calls.push_back(text);
    };
    return r;
}

// Closes the loop between hooks and sensor: a hook sets benq.brightness, and the driver passes
// that value to response when it measures. A test has to call readingsDifferBy before anything is
// measured, since calling an empty std::function throws.
class BenQPatchChecksTest : public CalibratorFixture {
protected:
    void SetUp() override
    {
        CalibratorFixture::SetUp();
        theBenQ = &benq;
        test::benchMeasuringPath(clock, &driver);
        first = &addDisplay("SW271C 1");
        second = &addDisplay("SW271C 2", false);
        for (qvlDisplayEntry& entry : calibrator->displayEntries()) entry.brand = "BenQ";
        // Two of one model: what marks several BenQ displays of one name.
        (void)calibrator->benqDisplayNames(false, nullptr);
        // A fatal failure in SetUp keeps the test body from running, which is wanted here: without
        // the shared name every check would end early.
        ASSERT_TRUE(calibrator->hasSharedDisplayBaseName());
        // Marked as connected so that the check goes straight to measuring and tries no monitor
        // plug-in.
        first->connected = second->connected = true;
        calibrator->setMonitorCallbacks(recordingHooks());
    }
    void TearDown() override
    {
        // The patch goes before its factory is reset, and the measuring path lets go of the driver
        // while the fixture still exists.
        calibrator->destroyColorPatch();
        setColorPatchFactory({});
        test::releaseMeasuringPath();
        theBenQ = nullptr;
        CalibratorFixture::TearDown();
    }
    /// Readings of Y0 + `change` at brightness 100 and Y0 at 60 in one component.
    void readingsDifferBy(float change, int component = 1)
    {
        // Captures by value, because the function outlives this call. Only brightness 100 gets the
        // change; with 20 in Y the readings are 70 at 100 and 50 at 60.
        response = [change, component](int brightness, float xyz[3]) {
            xyz[0] = 40, xyz[1] = 50, xyz[2] = 60;
            if (brightness == 100) xyz[component] += change;
        };
    }

    RecordedBenQ benq;
    std::function<void(int brightness, float xyz[3])> response;
    ScriptedDriver driver{[this](float xyz[3]) { response(benq.brightness, xyz); }};
    qvlDisplaySession* first = nullptr;
    qvlDisplaySession* second = nullptr;
};

// Empty names and indices of -1 withdraw an earlier swap request. The brightness check sends this
// before anything else, even when it then finds nothing to measure.
const std::string kClearSwap = "swap '' -1 '' -1";

TEST_F(BenQPatchChecksTest, onlyABrandOfExactlyBenQWithSharedNamesIsChecked)
{
    readingsDifferBy(0);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"brand with a model after it", [this] { benq.brand = "BenQ SW"; }},
        {"no brand", [this] { benq.brand.clear(); }},
        {"no maker hook",
         [this] {
             qvlMonitorCallbacks hooks = recordingHooks();
             hooks.makerName = nullptr;
             calibrator->setMonitorCallbacks(hooks);
         }},
        {"names not shared",
         [this] {
             second->modelName = "PD2700U 2";
             (void)calibrator->benqDisplayNames(false, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        benq.calls.clear();
        // The driver keeps counting through all cases, so the number before the call is the one to
        // compare with.
        const int readings = driver.measures;
        EXPECT_EQ(calibrator->checkPatchDisplayBrightness(), 0);
        EXPECT_EQ(benq.calls, std::vector<std::string>{kClearSwap}) << "a pending request is still cleared";
        EXPECT_EQ(driver.measures, readings);
    }
}

TEST_F(BenQPatchChecksTest, aPresetOutsideTheCalibrationModesSetsModeOne)
{
    // A difference of 20 is well above the limit of 5, so no swap call mixes into the expected
    // lists.
    readingsDifferBy(20);
    // The preset is compared by its beginning: cal1 and cal pass, while ca is too short and gets
    // mode 1. An empty name leaves the mode alone too.
    const std::pair<const char*, bool> presets[] = {{"cal1", false}, {"cal", false}, {"", false},
                                                    {"Standard", true}, {"ca", true}};
    for (const auto& [preset, setsMode] : presets) {
        SCOPED_TRACE(preset);
        benq.preset = preset;
        benq.calls.clear();
        EXPECT_EQ(calibrator->checkPatchDisplayBrightness(), 0);
        // The order matters: the mode is set before the first brightness, so both readings are
        // taken in the same mode.
        std::vector<std::string> expected{kClearSwap};
        if (setsMode) expected.push_back("mode 1");
        expected.insert(expected.end(), {"brightness 100", "brightness 60"});
        EXPECT_EQ(benq.calls, expected) << "readings that follow the brightness leave it at 60";
    }
}

TEST_F(BenQPatchChecksTest, readingsWithinFiveMeanTheOtherDisplay)
{
    struct Case {
        float change;
        int component;
        bool sameDisplay;
    };
    // The limit of 5 is inclusive and ignores the sign: 5.0 still means the other display, 5.01
    // and -5.5 do not. One component above it is enough, whichever it is.
    const Case cases[] = {{5.0f, 0, false}, {5.0f, 1, false}, {-5.0f, 2, false}, {0.0f, 1, false},
                          {5.01f, 2, true}, {-5.5f, 0, true}, {30.0f, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.change << " in " << c.component);
        readingsDifferBy(c.change, c.component);
        // The previous case may have left the brightness at 60 and the session disconnected, so
        // both are put back.
        benq.brightness = 80;
        benq.calls.clear();
        first->connected = true;
        const int readings = driver.measures;
        EXPECT_EQ(calibrator->checkPatchDisplayBrightness(), 0);
        // Always two readings, one at 100 and one at 60, whatever the verdict.
        EXPECT_EQ(driver.measures - readings, 2);
        if (c.sameDisplay) {
            // When the readings follow, the brightness stays at 60; the former 80 comes back only
            // when the wrong display was being changed.
            EXPECT_EQ(benq.calls, (std::vector<std::string>{kClearSwap, "brightness 100", "brightness 60"}));
            EXPECT_TRUE(first->connected);
        } else {
            // The old brightness is restored before the swap is requested, while the library still
            // talks to the display it dimmed.
            EXPECT_EQ(benq.calls, (std::vector<std::string>{kClearSwap, "brightness 100", "brightness 60",
                                                            "brightness 80", "swap 'SW271C 2' 1 'SW271C 1' 0"}));
            EXPECT_FALSE(first->connected) << "the library talks to another display";
        }
    }
}

TEST_F(BenQPatchChecksTest, missingBrightnessHooksReadAsOneHundredAndStillWait)
{
    readingsDifferBy(0);
    qvlMonitorCallbacks hooks = recordingHooks();
    // Without hooks nothing can change the brightness, so both readings are equal and the check
    // concludes that the other display is meant.
    hooks.readBrightness = nullptr;
    hooks.setBrightness = nullptr;
    hooks.presetModeName = nullptr;
    calibrator->setMonitorCallbacks(hooks);
    int settles = 0;
    // Counts only pauses of exactly 300 ms, so other waits on the same clock do not matter. The
    // lambda refers to a local variable and is removed right after the call.
    clock->onSleep = [&settles](int milliseconds) { settles += milliseconds == 300; };
    EXPECT_EQ(calibrator->checkPatchDisplayBrightness(), 0);
    clock->onSleep = nullptr;
    EXPECT_EQ(benq.calls, (std::vector<std::string>{kClearSwap, "swap 'SW271C 2' 1 'SW271C 1' 0"}));
    // One wait for each brightness step of the swap path: 100, 60 and the old value.
    EXPECT_EQ(settles, 3) << "the settling waits, with or without a setter";
}

TEST_F(BenQPatchChecksTest, aFailedReadingAsksForNoSwap)
{
    readingsDifferBy(0);
    driver.measureScript = {false, false, false, false, false, false, false, false};
    EXPECT_NE(calibrator->checkPatchDisplayBrightness(), 0);
    // The first reading already fails, so 60 is never set. The old 80 is restored, and without a
    // verdict there is neither a swap nor a disconnect.
    EXPECT_EQ(benq.calls, (std::vector<std::string>{kClearSwap, "brightness 100", "brightness 80"}));
    EXPECT_TRUE(first->connected);
}

TEST_F(BenQPatchChecksTest, theSwapGoesToTheFirstOtherBenQOrThereIsNone)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> displays; ///< display name, brand; the first is current
        // 0 after a request was sent, or 65535 when there is no other BenQ to swap to.
        std::uint16_t result;
        std::string swap;
    };
    // Another display counts if its brand is exactly BenQ or its display name begins with BenQ. So
    // BenQ PD 3 without a brand qualifies, and SW 2 with the brand BenQ SW does not. The search
    // takes the first match in list order.
    const Case cases[] = {
        {"a single BenQ", {{"SW271C 1", "BenQ"}}, 65535, ""},
        {"the other is no BenQ", {{"SW271C 1", "BenQ"}, {"U2720Q 2", "Dell"}}, 65535, ""},
        {"a display name beginning BenQ", {{"SW271C 1", "BenQ"}, {"U2720Q 2", ""}, {"BenQ PD 3", ""}}, 0,
         "swap 'BenQ PD 3' 2 'SW271C 1' 0"},
        {"the first other of two", {{"SW271C 1", "BenQ"}, {"SW271C 2", "BenQ"}, {"SW271C 3", "BenQ"}}, 0,
         "swap 'SW271C 2' 1 'SW271C 1' 0"},
        {"a brand of BenQ and more is not", {{"SW271C 1", "BenQ"}, {"SW 2", "BenQ SW"}}, 65535, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the two displays of SetUp, so first and second must not be used from here on.
        calibrator->clearDisplayEntries();
        for (std::size_t i = 0; i < c.displays.size(); ++i)
            addDisplay(c.displays[i].first, i == 0);
        // The brand belongs to the entry while addDisplay hands back the session, so a second loop
        // fills it in.
        for (std::size_t i = 0; i < c.displays.size(); ++i)
            calibrator->displayEntries()[i].brand = c.displays[i].second;
        benq.calls.clear();
        // Called directly, the swap sends no clearing request first, so the record holds one line
        // or none.
        EXPECT_EQ(calibrator->swapBenQDisplay(), c.result);
        EXPECT_EQ(benq.calls, c.swap.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.swap});
    }
}

TEST_F(BenQPatchChecksTest, thePatchsDisplayBecomesCurrentAndIsConnected)
{
    auto record = std::make_shared<test::PatchRecord>();
    // The patch reports display 1 while display 0 is current, so the check has to change the
    // current display before it measures.
    setColorPatchFactory([record](const ColorPatchRequest&) { return std::make_unique<test::HeadlessPatch>(record, 1); });
    ASSERT_TRUE(calibrator->createColorPatchOnDisplay(false));
    ProbeMonitor monitor;
    second->monitorPlugin = &monitor;
    second->connected = false;

    // Not connected, and the monitor does not connect: error 19.
    monitor.connectCode = 9001;
    readingsDifferBy(20);
    benq.calls.clear();
    EXPECT_EQ(calibrator->checkPatchDisplayBrightness(), 1);
    // The patch's display has become current although its connection failed.
    EXPECT_EQ(calibrator->currentDisplayIndex(), 1);
    EXPECT_EQ(monitor.connects, 1);
    EXPECT_EQ(calibrator->lastErrorCode(), 19);
    EXPECT_EQ(benq.calls, std::vector<std::string>{kClearSwap}) << "nothing measured on an unconnected display";
    // The connecting state must be dropped on failure too, or it would still be raised after the
    // check has returned.
    EXPECT_FALSE(monitorConnecting());

    monitor.connectCode = 0;
    // Makes display 0 current again, so that connectPatchDisplay has to find the patch's display
    // anew.
    calibrator->markCurrentDisplay(0);
    EXPECT_EQ(calibrator->connectPatchDisplay(), 0);
    EXPECT_EQ(monitor.connects, 2);
    EXPECT_TRUE(second->connected);
    // Connected already: no second connection.
    EXPECT_EQ(calibrator->connectPatchDisplay(), 0);
    EXPECT_EQ(monitor.connects, 2);
    // monitor is a local object and ends with this function, before TearDown runs, so the session
    // must not keep its address.
    second->monitorPlugin = nullptr;
}

// Two simulated BenQ displays of one model; the library talks to the first,
// where the patch is, and the sensor reads one of the two.
class BenQSwapOnSimulatedDisplays : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The card's table of the bench is a scramble; the displays show white as white.
        platform::GammaRamp linear;
        // 257 spreads 8 bits over 16 without a gap at the top: 255 * 257 = 65535.
        for (int i = 0; i < 256; ++i) linear.red.push_back(std::uint16_t(i * 257));
        linear.green = linear.blue = linear.red;
        ASSERT_TRUE(bench.heads->setGammaRamp(31, linear));
        bench.sim->attachDisplay(0, displays[0]);
        bench.sim->attachDisplay(1, displays[1]);
        plugin = &bench.make("BenQ SW271C", 0);
        plugin->monitorParams = &params;
        ASSERT_EQ(plugin->connect("BenQ SW271C", 0), 0);
        qvlMonitorCallbacks hooks = presetMonitorCallbacks();
        // These hooks come from the real plug-in, so brightness and swap requests reach the
        // simulated devices instead of a record.
        plugin->fillSDKCallbacks(hooks);
        for (int i = 0; i < 2; ++i) {
            auto session = std::make_unique<qvlDisplaySession>(i);
            session->displayName = session->modelName = "SW271C " + std::to_string(i + 1);
            // As connected displays they spare the check a connection attempt.
            session->connected = true;
            qvlDisplayEntry entry;
            entry.displayName = entry.uiName = session->displayName;
            entry.brand = "BenQ";
            entry.current = i == 0;
            calibrator.addDisplay(std::move(entry), std::move(session));
        }
        (void)calibrator.benqDisplayNames(false, nullptr);
        calibrator.setMonitorCallbacks(hooks);
        test::benchMeasuringPath(bench.clock, &driver);
    }
    void TearDown() override
    {
        test::releaseMeasuringPath();
        // Members are destroyed in reverse order, so params goes before the bench that made the
        // plug-in. The pointer is taken back first.
        plugin->monitorParams = nullptr;
        test::unplugDisplayParams();
    }

    test::BenQBench bench{{test::benqDevice("BenQ SW271C", "MST9U", 0x1001),
                           test::benqDevice("BenQ SW271C", "MST9U", 0x1002)}};
    SimulatedDisplay displays[2];
    UUMonitorParams params{};
    UUPluginMonitor_BENQ_LCD* plugin = nullptr;
    QVLCalibratorPrivate calibrator{""};
    // Index of the display under the sensor. The driver reads it at each measurement, so a test
    // can move the sensor between two checks.
    int sensorOn = 0;
    ScriptedDriver driver{[this](float xyz[3]) {
        const float white[3] = {255, 255, 255};
        displays[sensorOn].emitted(white, xyz);
    }};
};

TEST_F(BenQSwapOnSimulatedDisplays, theSensorOnTheOtherDisplayAsksForTheSwapNamingBoth)
{
    // The library dims display 0 while the sensor sees display 1. Both readings are therefore
    // equal, which is the sign of a swapped pair.
    sensorOn = 1;
    EXPECT_EQ(calibrator.checkPatchDisplayBrightness(), 0);
    EXPECT_EQ(plugin->swapNames, (std::map<std::string, std::string>{{"SW271C 1", "SW271C 2"}, {"SW271C 2", "SW271C 1"}}));
    // Each name leads to the index of the other display, so SW271C 1 maps to 1 and SW271C 2 to 0.
    EXPECT_EQ(plugin->swapNumbers, (std::map<std::string, int>{{"SW271C 1", 1}, {"SW271C 2", 0}}));
    EXPECT_EQ(bench.sim->state(0).brightness, 100) << "the display the library changed is put back";
    EXPECT_FALSE(static_cast<qvlDisplaySession*>(calibrator.displayEntries()[0].session())->connected);

    // On the patch's display the readings follow: no swap, and a pending one is cleared.
    sensorOn = 0;
    // The first check left this session disconnected, so it is marked as connected by hand before
    // the second one.
    static_cast<qvlDisplaySession*>(calibrator.displayEntries()[0].session())->connected = true;
    EXPECT_EQ(calibrator.checkPatchDisplayBrightness(), 0);
    EXPECT_TRUE(plugin->swapNames.empty());
    // The brightness stays at 60, as after any check whose readings follow.
    EXPECT_EQ(bench.sim->state(0).brightness, 60);
    EXPECT_EQ(bench.sim->state(1).brightness, 100) << "the other display is never touched";
}

} // namespace
} // namespace orvane
