/*
 * Runs the NEC plug-in against a simulated display and checks it through what the simulator logs:
 * single VCP writes, VCP lists and table portions. The fixture installs a virtual clock, a fake
 * backend with one 1920 x 1080 head and, through simulate, the NEC simulator; these are global
 * settings, so TearDown takes them out again. A test normally calls simulate, displayAt and
 * mConnect in that order, then clears the logs so that only the call under test is counted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../calibration/support/VirtualClock.h"
#include "../support/DebugCapture.h"
#include "colour/DisplayList.h"
#include "devices/sim/SimNEC.h"
#include "platform/FakeDisplays.h"
#include "plugins/framework/EnginePatchLayout.h"
#include "plugins/monitors/nec/UUPluginMonitor_NEC_LCD.h"

using namespace orvane;
using platform::FakeDisplayBackend;

namespace {

// The rectangle is left, top, right, bottom, so necAt(1920, 0, "B2") spans 1920 to 3840 and
// touches necAt(0, 0, "A1"). Fields not set here keep the simulator's defaults, on which the
// expected brightness and table sizes depend.
SimNecDisplaySettings necAt(int left, int top, const char* serial)
{
    SimNecDisplaySettings s;
    s.rect = {left, top, left + 1920, top + 1080};
    s.serial = serial;
    return s;
}

class NecPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Waits only add to sleptMilliseconds, which lets the tests compare exact waiting times.
        setEngineClock(clock);
        fake = std::make_shared<FakeDisplayBackend>(
            std::vector<platform::DisplayHead>{FakeDisplayBackend::head(41, 0, 0, 1920, 1080, true, "DP-1")});
        platform::setDisplayBackend(fake);
        // The display list must be read again after the backend changes; TearDown does the same,
        // or later tests would still see head 41.
        getDisplayList().refresh(true);
    }
    void TearDown() override
    {
        setNecSimulator(nullptr);
        setEngineClock(nullptr);
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    // The plug-in looking at a display at (left, top).
    void displayAt(double left, double top)
    {
        // The plug-in's rectangle is top, left, bottom, right, unlike the simulator's:
        // displayAt(1920, 0) stores 0, 1920, 1080, 3840.
        const double rect[4] = {top, left, top + 1080, left + 1920};
        std::copy(rect, rect + 4, monitor.monitorParams->displayRect);
        std::snprintf(monitor.monitorParams->displayName, sizeof monitor.monitorParams->displayName, "DP-1");
    }
    std::shared_ptr<SimNEC> simulate(std::vector<SimNecDisplaySettings> displays)
    {
        // A further call replaces the simulator, so one test can try several set-ups. The returned
        // pointer lets a failure flag be set before mConnect runs.
        sim = std::make_shared<SimNEC>(std::move(displays));
        setNecSimulator(sim);
        return sim;
    }
    // A one-channel 16-bit table of `n` entries, maximum 65535.
    static LUTRecord* ramp(int n, int (*value)(int))
    {
        // The caller owns the record and must give it to freeLUTRecord.
        LUTRecord* lut = allocLUTRecord(1, n, 2, 65535);
        // The cast keeps 16 bits, so value(i) must not pass 65535; the steepest ramp used here
        // ends at 1023 * 64 = 65472.
        for (int i = 0; i < n; ++i) lut->words()[i] = std::uint16_t(value(i));
        return lut;
    }

    std::shared_ptr<test::VirtualClock> clock = std::make_shared<test::VirtualClock>();
    std::shared_ptr<FakeDisplayBackend> fake;
    std::shared_ptr<SimNEC> sim;
    // Built before SetUp runs, anew for each test.
    UUPluginMonitor_NEC_LCD monitor;
};

TEST_F(NecPlugin, connectsToTheDisplayAtItsPosition)
{
    // The wanted display is second in the list, so serial B2 shows that the position decides and
    // not the order.
    simulate({necAt(0, 0, "A1"), necAt(1920, 0, "B2")});
    displayAt(1920, 0);
    ASSERT_EQ(monitor.mConnect(), 0);
    EXPECT_EQ(monitor.serialNumber, "B2");
    // displayAt wrote "DP-1" here; connecting replaces it with the model name.
    EXPECT_STREQ(monitor.monitorParams->displayName, "PA272W");
    EXPECT_EQ(monitor.lutCount, 1024);
    EXPECT_EQ(monitor.lutMaximum, 4095);
    EXPECT_EQ(monitor.brightnessMaximum, 200) << "from VCP 4204";
    EXPECT_EQ(monitor.brightnessMinimum, 30) << "from VCP 4205";
    // Calibration starts from the maximum, 200, not from the current 120.
    EXPECT_EQ(monitor.brightnessCalibrationStart, 200);
    EXPECT_EQ(monitor.brightnessCurrent, 120);
    EXPECT_EQ(monitor.gains[2].upper, 1000);
    EXPECT_EQ(monitor.storedRecord.plugin[5], 0x169u);
    EXPECT_EQ(monitor.storedRecord.plugin[6], 0x145u);
    EXPECT_TRUE(monitor.hasFeature(monitorFeature::gammaTable));
    EXPECT_TRUE(monitor.hasFeature(monitorFeature::canSetBrightness));
    EXPECT_EQ(sim->openHandles(), 1);
    monitor.reset(1);
    EXPECT_EQ(sim->openHandles(), 0) << "close gives the handle back";
}

TEST_F(NecPlugin, withoutAMatchOnlyALoneDisplayIsTaken)
{
    // Both displays begin right of the plug-in's own rectangle, which ends at 1920, so neither
    // matches by position.
    simulate({necAt(3840, 0, "A1"), necAt(5760, 0, "B2")});
    displayAt(0, 0);
    EXPECT_EQ(monitor.mConnect(), 1) << "two NEC displays elsewhere: neither may be this one";
    EXPECT_FALSE(monitor.connected);

    simulate({necAt(3840, 0, "A1")});
    // The trace is only wanted for the one mConnect call, so the level goes back to -1 before the
    // text is checked.
    logLevel = 2;
    test::DebugCapture debug;
    EXPECT_EQ(monitor.mConnect(), 0);
    logLevel = -1;
    EXPECT_TRUE(debug.has("Selecting the display anyways...")) << debug.text();
    EXPECT_EQ(monitor.serialNumber, "A1");

    SimNecDisplaySettings busy = necAt(0, 0, "C3");
    // The position matches and the display stands alone, yet an unusable display is still refused.
    busy.usable = false;
    simulate({busy});
    EXPECT_EQ(monitor.mConnect(), 1);
    setNecSimulator(nullptr);
    EXPECT_EQ(monitor.mConnect(), 1) << "no NEC at all";
    simulate({necAt(0, 0, "A1")})->failCreate = true;
    EXPECT_EQ(monitor.mConnect(), 1);
    simulate({necAt(0, 0, "A1")})->failDimensions = true;
    EXPECT_EQ(monitor.mConnect(), 1);
}

TEST_F(NecPlugin, brightnessNeverGoesBelowEighty)
{
    simulate({necAt(0, 0, "A1")});
    displayAt(0, 0);
    ASSERT_EQ(monitor.mConnect(), 0);
    // Writes made while connecting must not count among the two expected below.
    sim->clearLogs();
    monitor.setBrightnessVCP(50);
    monitor.setBrightnessVCP(120);
    const auto writes = sim->vcpWrites(0);
    ASSERT_EQ(writes.size(), 2u);
    // The floor of 80 is the plug-in's own, since the display itself reports 30 as its minimum. 50
    // is raised to 80, while 120 passes unchanged.
    EXPECT_EQ(writes[0], (std::array<std::int32_t, 2>{691, 80}));
    EXPECT_EQ(writes[1], (std::array<std::int32_t, 2>{691, 120}));
}

TEST_F(NecPlugin, initHookSetsNativePrimariesAndAGammaTable)
{
    simulate({necAt(0, 0, "A1")});
    displayAt(0, 0);
    ASSERT_EQ(monitor.mConnect(), 0);
    qvlMonitorCallbacks record = presetMonitorCallbacks();
    monitor.fillInterface(&record);
    ASSERT_NE(record.init, nullptr);
    EXPECT_EQ(record.value120, 10);
    EXPECT_FLOAT_EQ(record.value124, 0.33f);
    EXPECT_EQ(record.flags[0], 1);
    EXPECT_EQ(record.flags[1], 1);
    {
        // A plain monitor plug-in first puts a dim table on the card, so the hook has something to
        // undo: entry 128 holds 12800 here and must read 128 * 257 = 32896 at the end.
        UUPluginMonitor card;
        card.monitorParams->displayIndex = 0;
        LUTRecord* dim = allocLUTRecord(3, 256, 2, 65535);
        for (int i = 0; i < 3 * 256; ++i) dim->words()[i] = std::uint16_t((i % 256) * 100);
        ASSERT_EQ(card.writeVideoLUT(dim), 0);
        freeLUTRecord(dim);
    }
    sim->clearLogs();
    // The hook is given no plug-in object, yet it must act on this one: the 2 arrives in
    // monitor.index and the 160 becomes the value of code 691 in the first list.
    record.init(0, 2, 160, 0);

    EXPECT_EQ(monitor.index, 2);
    EXPECT_EQ(enginePatchLayout(), (PatchLayout{57, 0, 56, 57, 58, 58}));
    const auto lists = sim->vcpLists(0);
    ASSERT_GE(lists.size(), 4u);
    const auto& primaries = lists[0];
    ASSERT_EQ(primaries.size(), 20u);
    // Pairs of code and value, compared place by place, so the order of sending is tested too. The
    // last two, 346 and 358, are the white that gainsAndWhite also expects for equal gains.
    const int expected[20][2] = {{4191, 1}, {4187, 1}, {4176, 5}, {4177, 8}, {4201, 1}, {102, 1}, {4188, 1},
                                 {563, 1},  {596, 0},  {20, 11},  {4181, 680}, {4182, 310}, {4183, 210}, {4184, 720},
                                 {4185, 150}, {4186, 50}, {4180, 0}, {691, 160}, {4178, 346}, {4179, 358}};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(primaries[std::size_t(i)].code, expected[i][0]) << i;
        EXPECT_EQ(primaries[std::size_t(i)].value, expected[i][1]) << i;
        EXPECT_EQ(primaries[std::size_t(i)].kind, 2);
        EXPECT_EQ(primaries[std::size_t(i)].one, 1);
    }
    // The lists must arrive in this order: primaries, then 4199 = 1, then the list opening with
    // 4199 = 3.
    EXPECT_EQ(lists[1][0].code, 4199);
    EXPECT_EQ(lists[1][0].value, 1);
    EXPECT_EQ(lists[2][0].value, 3) << "4199 = 3 while the table goes in";
    EXPECT_EQ(lists[2][1].code, 616);
    EXPECT_EQ(sim->vcp(0, 760), 1);
    for (int colour = 1; colour <= 3; ++colour) {
        const auto table = sim->targetTable(0, colour);
        EXPECT_EQ(table[1023], 4095) << colour;
        EXPECT_EQ(table[0], 0) << colour;
        // The curve counts its entries from 1: entry 511 is (512 / 1024) ^ 2.2 * 4095 = 891.2, cut
        // to 891, entry 1023 reaches exactly 4095 and entry 0 falls to 0.
        EXPECT_EQ(table[511], int(std::pow(512.0 / 1024, 2.2) * 4095)) << colour;
    }
    // A portion carries 8 entries, which makes 128 portions per colour and 384 for three.
    EXPECT_EQ(sim->portions(0).size(), 3u * 1024 / 8);
    // The clock counts from the start of the test, so waits made while connecting would show up
    // here as well.
    EXPECT_EQ(clock->sleptMilliseconds, 2500 + 1000);
    EXPECT_EQ(fake->getGammaRamp(41)->red[128], 128 * 257) << "the card's table is linear again";
}

TEST_F(NecPlugin, tablesGoInChangedPortionsOnly)
{
    simulate({necAt(0, 0, "A1")});
    displayAt(0, 0);
    ASSERT_EQ(monitor.mConnect(), 0);
    int progressCalls = 0;
    // The counter is reached through the context pointer because the function captures nothing. It
    // returns 0, and the write runs on through its 128 portions.
    necProgressCell().function = [](void* context, int, int) {
        ++*static_cast<int*>(context);
        return 0;
    };
    necProgressCell().context = &progressCalls;
    LUTRecord* lut = ramp(1024, [](int i) { return i * 64; });
    ASSERT_EQ(monitor.mSetLUT(lut, 0), 0);
    auto portions = sim->portions(0);
    ASSERT_EQ(portions.size(), 128u) << "the first write sends every portion";
    EXPECT_TRUE(portions.back().last);
    EXPECT_FALSE(portions.front().last);
    EXPECT_EQ(portions[3].first, 24);
    // Scaling to the display's 12-bit range cuts off the fraction: 24 * 64 = 1536 gives 95.98 and
    // is sent as 95.
    EXPECT_EQ(portions[3].values[0], int(24 * 64 * 4095.0 / 65535));
    EXPECT_EQ(progressCalls, 128);

    sim->clearLogs();
    ASSERT_EQ(monitor.mSetLUT(lut, 0), 0);
    EXPECT_TRUE(sim->portions(0).empty()) << "the same table again sends nothing";

    // First, middle and last block. Changing entry 3 of each touches entries 3, 43 and 1019, and
    // the portions must start at 0, 40 and 1016.
    const int changedBlocks[] = {0, 5, 127};
    for (int block : changedBlocks) lut->words()[block * 8 + 3] = 65535;
    ASSERT_EQ(monitor.mSetLUT(lut, 0), 0);
    // No clearing is needed before this, as the repeated write above logged nothing.
    portions = sim->portions(0);
    ASSERT_EQ(portions.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(portions[k].first, changedBlocks[k] * 8);
    EXPECT_TRUE(portions[2].last);

    sim->clearLogs();
    sim->failPortion = 2;
    // 100 scales to 6, a value the old ramp never takes, so every portion differs and a second one
    // is certain to be tried.
    for (int i = 0; i < 1024; ++i) lut->words()[i] = 100;
    EXPECT_NE(monitor.mSetLUT(lut, 0), 0);
    EXPECT_EQ(sim->portions(0).size(), 1u) << "a failed portion ends the write";
    EXPECT_EQ(monitor.cachedTables[0].front(), int(100 * 4095.0 / 65535)) << "the cache holds the new table";
    freeLUTRecord(lut);
    // The cell is global and its context points at a local counter, so it must be emptied before
    // the test returns.
    necProgressCell() = {};
}

TEST_F(NecPlugin, gainsAndWhite)
{
    simulate({necAt(0, 0, "A1")});
    displayAt(0, 0);
    ASSERT_EQ(monitor.mConnect(), 0);
    // With an upper limit of 100 in place of 1000, a gain reads directly as a percentage.
    for (auto& g : monitor.gains) g.upper = 100;
    ASSERT_EQ(monitor.incRGB(1, 1, 1, 0), 0);
    for (const auto& g : monitor.gains) EXPECT_EQ(g.current, 100);
    EXPECT_EQ(sim->vcp(0, 4178), 346) << "RGB 100/100/100 is the D50 white";
    // The target lies halfway between two whole numbers, so both 358 and 359 are accepted.
    EXPECT_NEAR(sim->vcp(0, 4179), 358.5, 0.5);

    sim->clearLogs();
    ASSERT_EQ(monitor.incRGB(0, 0, 0, 0), 0);
    EXPECT_TRUE(sim->vcpWrites(0).empty()) << "no target: nothing changes";
    for (const auto& g : monitor.gains) EXPECT_EQ(g.current, 100);
    // A brightness factor alone is ignored too; it needs RGB targets beside it.
    ASSERT_EQ(monitor.incRGB(0, 0, 0, 1.2f), 0);
    EXPECT_TRUE(sim->vcpWrites(0).empty());

    ASSERT_EQ(monitor.incRGB(1, 0.5f, 0.5f, 1.1f), 0);
    EXPECT_EQ(monitor.gains[0].current, 100);
    EXPECT_EQ(monitor.gains[1].current, 50);
    EXPECT_EQ(monitor.brightnessCurrent, 132) << "120 x 1.1";
    EXPECT_EQ(sim->vcp(0, 691), 132);

    float rgb[3] = {};
    monitor.currentRGB(rgb);
    // The result is current over upper: 50 / 100 = 0.5.
    EXPECT_FLOAT_EQ(rgb[1], 0.5f);
}

TEST_F(NecPlugin, monitorTablesAndTheirErrors)
{
    simulate({necAt(0, 0, "A1")});
    displayAt(0, 0);
    std::unique_ptr<ToneCurve> curves[4];
    for (auto& c : curves) {
        c = std::make_unique<ToneCurve>();
        std::int16_t status = 0;
        c->init(0, 1.0f, 256, 255, &status);
    }
    // These arrays only borrow the curves; the unique pointers above must outlive the calls.
    ToneCurve* const channels[3] = {curves[0].get(), curves[1].get(), curves[2].get()};
    ToneCurve* const missingGreen[3] = {curves[0].get(), nullptr, curves[2].get()};
    LUTRecord* lut = nullptr;
    // The arguments are complete, so the missing connection is the only cause left for the error.
    EXPECT_EQ(monitor.mSetMonitorLUTs(channels, curves[3].get(), &lut), monitorError::dontHaveEizo) << "not connected";
    ASSERT_EQ(monitor.mConnect(), 0);
    EXPECT_EQ(monitor.mSetMonitorLUTs(channels, nullptr, &lut), monitorError::calibrationLutIsNil);
    EXPECT_EQ(monitor.mSetMonitorLUTs(missingGreen, curves[3].get(), &lut), monitorError::greenLutIsNil);
    EXPECT_EQ(monitor.mSetLUTs(nullptr, nullptr), monitorError::nilMonitorLut);

    sim->clearLogs();
    ASSERT_EQ(monitor.mSetMonitorLUTs(channels, curves[3].get(), &lut), 0);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->channels, 3);
    EXPECT_EQ(lut->words()[255], 65535);
    EXPECT_EQ(sim->targetTable(0, 3)[1023], 4095) << "the identity reaches the display's maximum";
    EXPECT_EQ(sim->portions(0).size(), 3u * 128);

    DisplayControlRecord record = monitor.storedRecord;
    // This is the word 238 of the message below. A copy is changed, so the plug-in's stored record
    // keeps its own value.
    record.plugin[6] = 0x1800;
    sim->clearLogs();
    // Dropping the curve first proves that setCurrentValues rebuilds it even when it sends no
    // table.
    monitor.calibrationCurve.reset();
    EXPECT_EQ(monitor.setCurrentValues(&record, &lut), 0);
    EXPECT_TRUE(sim->portions(0).empty()) << "word 238 = 0x1800: no table";
    EXPECT_NE(monitor.calibrationCurve, nullptr) << "the calibration curve is rebuilt";
    freeLUTRecord(lut);
}

TEST_F(NecPlugin, createProcedureAndSetUp)
{
    EXPECT_EQ(createNECLCD(nullptr), kUUERR_nilPtr);
    EXPECT_EQ(getCurrentNEC(), &monitor) << "the last one made is current";

    int build = 0;
    const auto displays = parseNecConfig(R"({"nec": {"build": 77, "displays": [{"model": "PA311D", "rect": [1920, 0, 3840, 1080],
        "lut": {"count": 512, "maximum": 1023}, "vcp": {"692": [90, 100]}}]}})",
                                         &build);
    ASSERT_TRUE(displays) << displays.error().message;
    ASSERT_EQ(displays->size(), 1u);
    EXPECT_EQ(build, 77);
    EXPECT_EQ((*displays)[0].model, "PA311D");
    EXPECT_EQ((*displays)[0].lutCount, 512);
    EXPECT_EQ((*displays)[0].vcp.at(692)[0], 90);
    EXPECT_EQ((*displays)[0].vcp.at(638)[1], 1000) << "codes not named keep their defaults";
    EXPECT_TRUE(parseNecConfig("{}")->empty());
    // In turn: displays that are no array, a rectangle of two numbers, a table count of 100 and a
    // VCP code that is no number.
    for (const char* bad : {R"({"nec": {"displays": {}}})", R"({"nec": {"displays": [{"rect": [0, 0]}]}})",
                            R"({"nec": {"displays": [{"lut": {"count": 100}}]}})",
                            R"({"nec": {"displays": [{"vcp": {"x": [1, 2]}}]}})"})
        EXPECT_FALSE(parseNecConfig(bad)) << bad;
}

} // namespace

namespace {

TEST_F(NecPlugin, portionListsAndTheLateHooks)
{
    simulate({necAt(0, 0, "A1")});
    displayAt(0, 0);
    ASSERT_EQ(monitor.mConnect(), 0);
    const std::int32_t values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    sim->clearLogs();
    const long long before = clock->sleptMilliseconds;
    // Each entry gives the values, the colour counted from 0, the first table entry and the count.
    // The simulator logs colours from 1, so 2 is seen as 3.
    ASSERT_EQ(monitor.mSetLUTEx({{values, 0, 0, 8}, {values + 8, 2, 8, 8}}), 0);
    auto portions = sim->portions(0);
    ASSERT_EQ(portions.size(), 2u);
    EXPECT_EQ(portions[1].colour, 3);
    EXPECT_TRUE(portions[1].last);
    EXPECT_FALSE(portions[0].last);
    // Two portions account for 200 ms each and the list for a further 2000 ms.
    EXPECT_EQ(clock->sleptMilliseconds - before, 200 + 200 + 2000);
    sim->clearLogs();
    sim->failPortion = 2;
    // The second of three portions fails, so the third, though valid, must not be sent.
    EXPECT_NE(monitor.mSetLUTEx({{values, 0, 0, 8}, {values + 8, 1, 8, 8}, {values, 2, 0, 8}}), 0);
    EXPECT_EQ(sim->portions(0).size(), 1u) << "a failed portion ends the list";

    qvlMonitorCallbacks record = presetMonitorCallbacks();
    monitor.fillInterface(&record);
    LUTRecord* video = allocLUTRecord(3, 256, 2, 65535);
    record.calibrationCompleted(video, 0);
    EXPECT_EQ(monitor.videoLutCopy, nullptr) << "no calibrator: the hook does nothing";
    // The hook kept no copy, so the record still belongs to the test.
    freeLUTRecord(video);
    record.applyGamma(1, 2.2f);
}

} // namespace
