/*
 * Tests UUPluginMonitor without a bundle: its names for errors, features and messages, the
 * numbered messages that monitorPluginMainProc turns into method calls, the callback record for
 * the calibrator, and the writing of video LUTs. The message test uses a subclass that stores the
 * arguments it receives. The LUT tests run on a fake display backend with two heads; the backend
 * and the display list are global, so the fixture sets them before each of these tests and puts
 * them back after it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "PluginTestSupport.h"
#include "colour/DisplayList.h"
#include "foundation/Folders.h"
#include "platform/FakeDisplays.h"
#include "plugins/monitors/UUPluginMonitor.h"

using namespace orvane;
using orvane::test::TraceCapture;
using platform::FakeDisplayBackend;
namespace fs = std::filesystem;

namespace {

// Drops a CR at the end of a line, so LF and CR LF files compare alike. A file that cannot be
// opened gives an empty list, which the callers' size check catches.
std::vector<std::string> linesOf(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The channels lie one after the other, not interleaved: entry i of channel c sits at c * entries
// + i and holds i * 200 + c. A value thus tells where it came from, for example 201 for entry 1 of
// channel 1. With 256 entries and three channels the largest is 255 * 200 + 2 = 51002, which fits
// 16 bits. The caller frees the record with freeLUTRecord.
LUTRecord* ramp(int entries, int channels = 3)
{
    LUTRecord* lut = allocLUTRecord(channels, entries, 2, 65535);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < entries; ++i) lut->words()[c * entries + i] = std::uint16_t(i * 200 + c);
    return lut;
}

/// Two displays on a fake backend; display 0 is head 21.
class FakeHeads : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = std::make_shared<FakeDisplayBackend>(std::vector<platform::DisplayHead>{
            FakeDisplayBackend::head(21, 0, 0, 1920, 1080, true, "DP-1"),
            FakeDisplayBackend::head(22, 1920, 0, 1280, 1024, false, "DP-2")});
        platform::setDisplayBackend(fake);
        // Comes after the backend is set; the other way round the list would still describe the
        // displays from before.
        getDisplayList().refresh(true);
    }
    void TearDown() override
    {
        platform::setDisplayBackend(nullptr);
        // Without this refresh later tests would still find heads 21 and 22 in the list.
        getDisplayList().refresh(true);
    }
    // Shared with the platform layer, so a test can read back what was written or make writes
    // fail.
    std::shared_ptr<FakeDisplayBackend> fake;
};

// A monitor that records the arguments its numbered messages bring.
class RecordingMonitor : public UUPluginMonitor {
public:
    int incBrightness(float step) override
    {
        steps.push_back(step);
        return 0;
    }
    int incRGB(float r, float g, float b, float k) override
    {
        rgb = {r, g, b, k};
        // Not 0, so a test can see that the method's own status comes back through
        // monitorPluginMainProc.
        return 5;
    }
    int mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* calibration, LUTRecord** video, LUTRecord** monitor,
                     std::int16_t mode) override
    {
        curves = channels;
        calibrationCurve = calibration;
        videoSlot = video;
        monitorSlot = monitor;
        calcMode = mode;
        return 0;
    }
    int setCurrentValues(DisplayControlRecord* record, LUTRecord** monitor) override
    {
        control = record;
        monitorSlot = monitor;
        return 0;
    }
    void initErrorText(std::string* text, std::int16_t* code) override
    {
        *text = "why";
        *code = -1;
    }
    std::vector<float> steps;
    std::array<float, 4> rgb{};
    // This and the other pointers below are kept for comparing addresses; the monitor does not own
    // or free what they point at.
    ToneCurve* const* curves = nullptr;
    ToneCurve* calibrationCurve = nullptr;
    LUTRecord** videoSlot = nullptr;
    LUTRecord** monitorSlot = nullptr;
    std::int16_t calcMode = 0;
    DisplayControlRecord* control = nullptr;
};

} // namespace

// reportError filters its result: 9000, 9003 and the cancellation code come back unchanged, while
// kUUERR_nilPtr and 8003 turn into 0. A 0 from it therefore does not prove that there was no
// error.
TEST(UUPluginMonitor, setErrorPassesOnlyMonitorErrorsAndCancellation)
{
    TraceCapture trace;
    UUPluginMonitor monitor;
    EXPECT_EQ(monitor.reportError(9003), 9003);
    EXPECT_TRUE(trace.saw("ERROR: rLUTisNil"));
    EXPECT_EQ(monitor.reportError(9000), 9000);
    EXPECT_TRUE(trace.saw("ERROR: 9000"));
    EXPECT_EQ(monitor.reportError(kUUERR_nilPtr), 0);
    EXPECT_TRUE(trace.saw("ERROR: kUUERR_nilPtr")) << "traced by the common layer, not passed on";
    EXPECT_EQ(monitor.reportError(kUUERR_userCanceled), kUUERR_userCanceled);
    EXPECT_EQ(monitor.reportError(0), 0);
    EXPECT_EQ(monitor.reportError(8003), 0);
}

TEST(UUPluginMonitor, namesOfErrorsFeaturesAndMessages)
{
    UUPluginMonitor monitor;
    std::string text;
    // 9000 counts as named although its name is just the number.
    EXPECT_EQ(monitor.errorName(9000, text), 1);
    EXPECT_EQ(text, "9000");
    monitor.errorName(9010, text);
    EXPECT_EQ(text, "nilMonitorLUT");
    monitor.errorName(7004, text);
    EXPECT_EQ(text, "kUUERR_nilPtr");
    EXPECT_EQ(monitor.featureName(11, text), 1);
    EXPECT_EQ(text, "canSetBrightness");
    // For a feature without a name the result is 0, yet the text is still filled with one made
    // from the number. messageName, in contrast, leaves an empty text for 131.
    EXPECT_EQ(monitor.featureName(12, text), 0);
    EXPECT_EQ(text, "Feature 12");
    monitor.messageName(130, text);
    EXPECT_EQ(text, "GetConnectionAlertMsg");
    monitor.messageName(131, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(monitor.hello(), "hello from UUPluginMonitor");
}

TEST(UUPluginMonitor, featuresLiveInTheParameterBlock)
{
    UUPluginMonitor monitor;
    // 255 is the highest feature number. 300 and -1 lie outside the range, and setting them must
    // not write beyond the features.
    monitor.setFeature(255);
    monitor.setFeature(300);
    monitor.setFeature(-1);
    EXPECT_TRUE(monitor.hasFeature(255));
    EXPECT_FALSE(monitor.hasFeature(256));
    EXPECT_FALSE(monitor.hasFeature(-1));
    monitor.clearFeature(255);
    EXPECT_FALSE(monitor.hasFeature(255));
    // reset(0) leaves the monitor without its blocks, so the accessors below have to answer with
    // false, 0 and an empty text.
    monitor.reset(0);
    EXPECT_FALSE(monitor.hasFeature(3)) << "no block: false, not a crash";
    EXPECT_EQ(monitor.displayIndex(), 0);
    EXPECT_EQ(monitor.serialText(), "");
}

TEST(UUPluginMonitor, dumpFeaturesModes)
{
    TraceCapture trace;
    UUPluginMonitor monitor;
    monitor.setFeature(0);
    monitor.setFeature(20);
    // Mode 0 lists the features that are set: the header and features 0 and 20 make three lines.
    monitor.dumpFeatures(0);
    EXPECT_EQ(trace.texts().size(), 3u);
    EXPECT_TRUE(trace.saw("LCD: 1"));
    EXPECT_TRUE(trace.saw("Feature 20: 1"));
    trace.clear();
    // Mode 1 goes by name, not by state: CRT appears although it is 0, while feature 20 is set but
    // has no name and is left out.
    monitor.dumpFeatures(1);
    EXPECT_EQ(trace.texts().size(), 13u) << "the header and the twelve named features";
    EXPECT_TRUE(trace.saw("CRT: 0"));
    trace.clear();
    // Mode 2 lists all of them: the header and features 0 to 255 make 257 lines.
    monitor.dumpFeatures(2);
    EXPECT_EQ(trace.texts().size(), 257u);
}

TEST(UUPluginMonitor, errorMessageFillsTheAlertRecord)
{
    UUPluginMonitor monitor;
    // Remains of an earlier request, put there so that clearing can be told from never having been
    // set.
    copyText(monitor.data->request.soundPath, "left over");
    monitor.data->hostAnswer = 7;
    EXPECT_EQ(monitor.errorMessage(0), 0);
    EXPECT_EQ(monitor.errorMessage(kUUERR_userCanceled), kUUERR_userCanceled);
    EXPECT_EQ(monitor.data->alertField1, 0) << "0 and 7006 show nothing";
    EXPECT_EQ(monitor.errorMessage(9004), 9004);
    const UUPluginData& d = *monitor.data;
    EXPECT_EQ(d.alertField1, -1);
    EXPECT_EQ(d.alertField2, -1);
    EXPECT_EQ(d.request.alertKind, 1);
    EXPECT_EQ(d.request.alertStyle, 2);
    EXPECT_STREQ(d.request.title, "Sorry, an error occurred.");
    EXPECT_STREQ(d.request.message, "gLUTisNil");
    EXPECT_STREQ(d.request.firstButton, "OK");
    EXPECT_STREQ(d.request.soundPath, "") << "the request area was cleared first";
    EXPECT_EQ(d.hostAnswer, 0);
}

TEST(UUPluginMonitor, numberedMessagesBringTheirArguments)
{
    RecordingMonitor monitor;
    UUPluginData& d = *monitor.data;
    // Set-up normally fills this in. The test does it by hand so that the messages reach the
    // recording overrides.
    d.implementationObject = &monitor;
    UUMonitorParams& p = *monitor.monitorParams;
    p.step = 2.5f;
    EXPECT_EQ(monitorPluginMainProc(&d, 119), 0);
    ASSERT_EQ(monitor.steps.size(), 1u);
    EXPECT_EQ(monitor.steps[0], 2.5f);

    // The four factors travel as one array in the parameter block and arrive as separate
    // arguments.
    std::copy_n(std::array<float, 4>{0.9f, 0.8f, 0.7f, 1.1f}.begin(), 4, p.factors);
    EXPECT_EQ(monitorPluginMainProc(&d, 123), 5) << "the operation's status";
    EXPECT_EQ(monitor.rgb, (std::array<float, 4>{0.9f, 0.8f, 0.7f, 1.1f}));

    ToneCurve* curves[3] = {};
    p.channelCurves = curves;
    p.calcSetLUTsArgument = 2;
    EXPECT_EQ(monitorPluginMainProc(&d, 108), 0);
    EXPECT_EQ(monitor.curves, curves);
    // Given the field's address, a method can put another record into the block, where the sender
    // of the message finds it.
    EXPECT_EQ(monitor.videoSlot, &p.videoLUT) << "the in/out records go by the fields' addresses";
    EXPECT_EQ(monitor.monitorSlot, &p.monitorLUT);
    EXPECT_EQ(monitor.calcMode, 2);

    DisplayControlRecord control;
    p.controlRecord = &control;
    EXPECT_EQ(monitorPluginMainProc(&d, 114), 0);
    EXPECT_EQ(monitor.control, &control);
    // The outer pointer is null here, not the address of an empty field, so an implementation has
    // to test it before looking at the record.
    EXPECT_EQ(monitor.monitorSlot, nullptr) << "no monitor LUT: none is passed";

    std::string text;
    std::int16_t code = 0;
    p.initErrorText = &text;
    p.initErrorCode = &code;
    EXPECT_EQ(monitorPluginMainProc(&d, 130), 0);
    EXPECT_EQ(text, "why");
    EXPECT_EQ(code, -1);

    EXPECT_EQ(monitorPluginMainProc(&d, 100), kUUERR_notImplemented);
    EXPECT_EQ(monitorPluginMainProc(&d, 131), kUUERR_notImplemented);
    // d is still used after this message, so a shut-down must not free a monitor that lives on the
    // stack.
    EXPECT_EQ(monitorPluginMainProc(&d, kMessageShutDown), 0);
    // A block without an implementation and a missing block give different codes.
    d.implementationObject = nullptr;
    EXPECT_EQ(monitorPluginMainProc(&d, 119), kUUERR_invalidObject);
    EXPECT_EQ(monitorPluginMainProc(nullptr, 119), kUUERR_nilPtr);
}

TEST(UUPluginMonitor, presetCallbackRecordAndProgressCells)
{
    qvlMonitorCallbacks record = presetMonitorCallbacks();
    EXPECT_EQ(record.flags[0], 0);
    EXPECT_EQ(record.flags[1], 0);
    EXPECT_EQ(record.flags[2], 1);
    EXPECT_EQ(record.flags[3], 1);
    EXPECT_EQ(record.value120, 10);
    EXPECT_EQ(record.value124, 0.5f);
    EXPECT_EQ(record.init, nullptr);
    EXPECT_EQ(record.progressFunctionCell, nullptr);

    UUPluginMonitor base;
    base.fillInterface(&record);
    EXPECT_EQ(record.value120, 10) << "the base leaves the record as prepared";

    // The calibrator writes its function into the cells a plug-in points at.
    static MonitorProgressCell cell;
    // Hands the addresses of the cell's function and context to the record. Whoever holds the
    // record writes through them, and cell.report later calls what was written, so the writing has
    // to come before the first report.
    record.useProgressCell(cell);
    // Static so that the lambda below can use it without a capture; a lambda with a capture does
    // not convert to a plain function pointer.
    static std::vector<std::pair<int, int>> reports;
    *record.progressFunctionCell = [](void* context, int current, int total) {
        EXPECT_EQ(context, &reports);
        reports.emplace_back(current, total);
        return 0;
    };
    *record.progressContextCell = &reports;
    cell.report(3, 10);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{3, 10}}));
    // The word replaces the flags and does not add to them: 0x101 has a 1 in each of its two
    // lowest bytes, which become flags 0 and 1, and flag 2 drops from its preset 1 to 0.
    record.setFlagWord(0x101);
    EXPECT_EQ(record.flags[0], 1);
    EXPECT_EQ(record.flags[1], 1);
    EXPECT_EQ(record.flags[2], 0);
}

TEST_F(FakeHeads, aWholeTableReachesTheDisplaysHead)
{
    UUPluginMonitor monitor;
    // Index 1 is the second display. The table has to arrive at its head number, 22, not at the
    // index.
    monitor.monitorParams->displayIndex = 1;
    LUTRecord* lut = ramp(256);
    EXPECT_EQ(monitor.writeVideoLUT(lut), 0);
    const auto written = fake->getGammaRamp(22);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->red[255], 255 * 200);
    EXPECT_EQ(written->green[1], 201);
    EXPECT_EQ(written->blue[2], 402);
    EXPECT_EQ(fake->gammaWrites(), 1);
    EXPECT_EQ(monitor.mSetVideoLUT(lut), 0);
    // Writing does not take the record over: it is used for two writes and still belongs to the
    // test.
    freeLUTRecord(lut);

    ASSERT_EQ(resetVideoLUTToLinear(0), 0);
    const auto linear = fake->getGammaRamp(21);
    // The step 257 is 65535 / 255, so entry 0 is 0 and entry 255 reaches the full 65535.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(linear->green[std::size_t(i)], i * 257);
}

TEST_F(FakeHeads, tablesThatCannotBeWrittenAreNotWritten)
{
    TraceCapture trace;
    UUPluginMonitor monitor;
    // One entry short of the 256 that a display table needs.
    LUTRecord* shortLut = ramp(255);
    EXPECT_EQ(monitor.writeVideoLUT(shortLut), monitorError::deviceError);
    EXPECT_TRUE(trace.saw("Invalid Video LUT:count=255 channels=3 max=65535\n"));
    freeLUTRecord(shortLut);
    LUTRecord* oneChannel = ramp(256, 1);
    EXPECT_EQ(monitor.writeVideoLUT(oneChannel), monitorError::deviceError) << "a table to read past";
    freeLUTRecord(oneChannel);
    EXPECT_EQ(monitor.writeVideoLUT(nullptr), monitorError::nilVideoLut);

    LUTRecord* lut = ramp(256);
    // The table is a good one this time, which leaves the index as the reason to fail: the list
    // has displays 0 and 1.
    monitor.monitorParams->displayIndex = 7;
    EXPECT_EQ(monitor.writeVideoLUT(lut), monitorError::deviceError) << "an unknown display took nothing";
    // Covers the whole test: none of the four calls got as far as the backend.
    EXPECT_EQ(fake->gammaWrites(), 0);
    freeLUTRecord(lut);
}

TEST_F(FakeHeads, aRefusedTableIsError87AndKeptAsCSV)
{
    TraceCapture trace;
    fake->failGammaWrites(true);
    UUPluginMonitor monitor;
    LUTRecord* lut = ramp(256);
    // The count goes on through the whole process and also numbers the files, so the test works
    // from its present value instead of assuming 0.
    const int before = refusedVideoLutCount();
    EXPECT_EQ(monitor.writeVideoLUT(lut), 87);
    EXPECT_EQ(monitor.writeVideoLUT(lut), 87);
    EXPECT_TRUE(trace.saw("GammaRamp(PlugIn): error: Unable to poperly set Video LUTs!, Error Code: 87\n"));
    freeLUTRecord(lut);
    ASSERT_EQ(refusedVideoLutCount(), before + 2);
    for (int n : {before + 1, before + 2}) {
        const auto lines = linesOf(getTempFolder("lut." + std::to_string(n) + ".csv", true));
        // The heading and one row for each of the 256 entries.
        ASSERT_EQ(lines.size(), 257u);
        EXPECT_EQ(lines[0], "\"R\",\"G\",\"B\"");
        EXPECT_EQ(lines[1], "0,1,2,");
        // The last row is entry 255: 255 * 200 = 51000 for red, then 1 and 2 more for green and
        // blue. Each value has a comma behind it, the last one too.
        EXPECT_EQ(lines[256], "51000,51001,51002,");
    }
    EXPECT_NE(resetVideoLUTToLinear(0), 0) << "a refused reset is no success either";
}
