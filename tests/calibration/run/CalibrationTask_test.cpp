// The calibration task: its stack of processes, the wait for continue and
// its cancel, teardown, the patch it makes and where it puts it.
#include <gtest/gtest.h>

#include "RunBench.h"
#include "plugins/monitors/MonitorCallbacks.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

using test::DebugCapture;
using test::RunBench;
using test::ScriptedCalibrator;

// The bench is declared before the calibrator, which takes its resource folder from it, and is
// therefore destroyed after it.
class CalibrationTaskTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(calibrator.initialize()); }
    void TearDown() override { calibrator.shutdown(); }

    RunBench bench{{"SimA"}, false};
    ScriptedCalibrator calibrator{bench.resources.string()};
};

// Kinds 5 and 1 stack a calibration followed by a validation, and kind 2 only a validation. For 3,
// 6 and 7 the stack stays empty and the task runs out by itself, so there is no wait to cancel.
TEST_F(CalibrationTaskTest, theStackOfEachKindAndACancelWhileWaitingForContinue)
{
    struct Case {
        std::int32_t kind;
        const char* description; ///< null: nothing is stacked
    };
    for (const Case c : {Case{5, "Calibrate.Validate."}, Case{1, "Calibrate.Validate."}, Case{2, "Validate."},
                         Case{3, nullptr}, Case{6, nullptr}, Case{7, nullptr}}) {
        SCOPED_TRACE(c.kind);
        DebugCapture log;
        const int shownBefore = bench.patches->shows;
        // Starts each kind from a default record, so that nothing from the case before carries
        // over into this one.
        calibrator.processRecord() = qvlMeasurementProcess{};
        calibrator.processRecord().processKind = c.kind;
        calibrator.createMeasurementTask(nullptr, nullptr);
        ASSERT_TRUE(calibrator.hasTask());
        if (!c.description) {
            ASSERT_TRUE(test::waitFor([&] { return log.has("MAIN Calibration task...leaving"); }));
            EXPECT_FALSE(log.has("we're starting a new measurement process"));
            EXPECT_EQ(bench.patches->shows, shownBefore) << "the patch is left alone";
            calibrator.destroyMeasurementTask();
            continue;
        }
        // The cancel must arrive while the task is really waiting. Tearing down earlier would race
        // with the task's start, and the messages checked below might not appear.
        ASSERT_TRUE(test::waitFor([&] { return log.has("wait until we are told to continue"); }));
        EXPECT_TRUE(log.has(std::string("we're starting a new measurement process (") + c.description + ")"));
        calibrator.destroyMeasurementTask();
        EXPECT_FALSE(calibrator.hasTask());
        EXPECT_EQ(measurementStatus().error(), "cancelled");
        EXPECT_EQ(measurementStatus().info(), "cancelled by User");
        EXPECT_TRUE(log.has("calling destroyMeasurementTask() after ReadyPatch err=3"));
        EXPECT_FALSE(log.has("finishMeasurements")) << "nothing was finished";
        EXPECT_TRUE(calibrator.colorPatch() == nullptr) << "the release closed the patch";
    }
    // One for each of the six kinds: a patch is made and closed even when nothing is stacked.
    EXPECT_EQ(bench.patches->closes, 6);
}

// The second request comes while the first task waits, and must neither start a thread nor make a
// second patch.
TEST_F(CalibrationTaskTest, aSecondTaskRequestOnlyLogs)
{
    calibrator.processRecord().processKind = 1;
    DebugCapture log;
    calibrator.createMeasurementTask(nullptr, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return log.has("wait until we are told to continue"); }));
    calibrator.createMeasurementTask(nullptr, nullptr);
    EXPECT_EQ(log.count("Calibration task already running\n"), 1);
    EXPECT_EQ(log.count("MAIN Calibration task started"), 1);
    EXPECT_EQ(bench.patches->made, 1);
    calibrator.destroyMeasurementTask();
    calibrator.destroyMeasurementTask();
    EXPECT_EQ(log.count("destroy mCalibrationThread\n"), 1) << "a second teardown finds no task";
}

// A task counts as under way from its making until its run() returns, not
// while it waits, finished, to be released.
TEST_F(CalibrationTaskTest, aTaskIsUnderWayUntilItsRunReturns)
{
    EXPECT_FALSE(calibrator.taskRunning());
    DebugCapture log;
    calibrator.processRecord().processKind = 1;
    calibrator.createMeasurementTask(nullptr, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return log.has("wait until we are told to continue"); }));
    EXPECT_TRUE(calibrator.taskRunning());
    calibrator.destroyMeasurementTask();
    EXPECT_FALSE(calibrator.taskRunning());

    calibrator.processRecord().processKind = 3; // nothing stacked: the task ends at once
    calibrator.createMeasurementTask(nullptr, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return log.has("MAIN Calibration task...leaving"); }));
    // The "leaving" message is logged from inside the task, before its run() has returned, so the
    // flag may still be set for a moment after it. Hence a second wait instead of a direct check.
    ASSERT_TRUE(test::waitFor([&] { return !calibrator.taskRunning(); }));
    EXPECT_TRUE(calibrator.hasTask()) << "not yet released";
    calibrator.destroyMeasurementTask();
}

// The patch's CANCEL: the task tears itself down on its own thread, and the
// calibrator goes meanwhile (the program ends). Under a sanitizer the
// teardown told its end on a condition the destructor had freed.
TEST(CalibrationTaskEnd, theCalibratorGoesWhileItsTaskTearsItselfDown)
{
    RunBench bench{{"SimA"}, false};
    setEngineClock(nullptr); // the teardown's pauses in real time: the calibrator goes during them
    // Held by pointer and not by the fixture, because the test must destroy it at a chosen moment,
    // in the middle of the teardown.
    auto calibrator = std::make_unique<ScriptedCalibrator>(bench.resources.string());
    ASSERT_TRUE(calibrator->initialize());
    DebugCapture log;
    calibrator->processRecord().processKind = 1;
    calibrator->createMeasurementTask(nullptr, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return log.has("wait until we are told to continue"); }));
    calibrator->cancelMeasurementFromPatch();
    // Taken out by its own teardown: the destructor waits for that to end.
    ASSERT_TRUE(test::waitFor([&] { return !calibrator->hasTask(); }));
    calibrator.reset();
    // The capture is separate from the calibrator, so the task's last message can still be looked
    // for after the calibrator is gone.
    EXPECT_TRUE(test::waitFor([&] { return log.has("MAIN Calibration task...leaving"); }));
    EXPECT_TRUE(log.has("calling destroyMeasurementTask() after ReadyPatch err=3"));
}

// The set-up goes in steps, one for each call. The first succeeds even though no patch can be
// made; the second needs the patch and fails. The step then returns to 0, so a later attempt
// starts from the beginning.
TEST_F(CalibrationTaskTest, aPatchThatCannotBeMadeFailsTheSetUp)
{
    bench.patches->makeNone = true;
    calibrator.processRecord().processKind = 1;
    EXPECT_EQ(calibrator.setupMeasurementProcess(nullptr, nullptr)->code, 0);
    const qvlSetupStatus* status = calibrator.setupMeasurementProcess(nullptr, nullptr);
    EXPECT_EQ(status->code, -1);
    EXPECT_FALSE(calibrator.hasTask()) << "no task waits for a continue nobody can give";
    EXPECT_EQ(calibrator.setupStep(), 0);
}

// From 96 up the scale is the density divided by 96: 144 gives 1.5. Below that it goes in steps
// and stays above the plain ratio: 48 / 96 would be 0.5 but gives 0.75, and 72 already gives 1.
TEST(PatchScale, followsThePixelDensity)
{
    for (const auto& [dpi, scale] : std::vector<std::pair<float, float>>{
             {30, 0.5f}, {48, 0.75f}, {60, 0.75f}, {72, 1.0f}, {96, 1.0f}, {144, 1.5f}, {192, 2.0f}})
        EXPECT_FLOAT_EQ(patchScaleForDensity(dpi), scale) << dpi;
}

TEST_F(CalibrationTaskTest, thePatchIsCentredAndTheRememberOptionKeepsTheFirstPlace)
{
    // Makes a patch of the given height through a whole task, releases it, and returns where it
    // was put. The list of positions is read under the bench's lock because tasks run on their own
    // thread.
    const auto place = [&](std::int32_t height) {
        calibrator.setPatchHeight(height);
        calibrator.processRecord().processKind = 3; // nothing stacked: only the patch
        calibrator.createMeasurementTask(nullptr, nullptr);
        calibrator.destroyMeasurementTask();
        std::lock_guard hold(bench.patches->lock);
        return bench.patches->positions.back();
    };
    // 1920 x 1080 at 598 mm: 81.6 pixels per inch, scale 1.
    const DisplayRect first = place(400);
    // The centre of the screen is (960, 540). A patch 600 wide and 400 high therefore starts at
    // left 660 and top 340.
    EXPECT_DOUBLE_EQ(first.top, 540 - 200);
    EXPECT_DOUBLE_EQ(first.left, 960 - 300);
    EXPECT_DOUBLE_EQ(first.bottom - first.top, 400);
    EXPECT_EQ(place(200).bottom - place(200).top, 200) << "without the option each patch is placed anew";

    calibrator.setRememberPatchRect(true);
    // Asks for a height of 100 but gets the 200 of the patch before. The remembered rectangle
    // fixes the size as well as the position, so the 300 below changes nothing either.
    const DisplayRect remembered = place(100);
    EXPECT_EQ(remembered.bottom - remembered.top, 200) << "the last patch's place is kept";
    EXPECT_EQ(place(300), remembered);
}

// The -1 defaults are values the test never expects, so a hook that was not called cannot pass for
// one that was.
struct InitCall {
    int displayId = -1, number = -1, luminance = -1;
    float contrast = -1;
    int calls = 0;
};
// The hook is a plain function with no context argument, so what it hears has to go to a global.
InitCall gInit;
void recordInit(int displayId, int number, int luminance, float contrast)
{
    // The old count is read on the right before the assignment replaces the whole struct, so
    // `calls` keeps counting across calls.
    gInit = InitCall{displayId, number, luminance, contrast, gInit.calls + 1};
}

TEST(CalibrationSetUp, thePatchsDisplayBecomesCurrentAndTheInitHookHearsTheTargets)
{
    RunBench bench({"SimA", "SimB"}, false);
    ScriptedCalibrator calibrator(bench.resources.string());
    ASSERT_TRUE(calibrator.initialize());
    qvlMonitorCallbacks record = presetMonitorCallbacks();
    record.init = recordInit;
    calibrator.setMonitorCallbacks(record); // no monitor plug-in: nothing replaces it
    // The fraction tells truncation from rounding: the hook takes a whole number and must hear
    // 120, not 121.
    calibrator.calibrationParameters()->luminanceTarget = 120.7;
    calibrator.calibrationParameters()->contrastTarget = 500;
    // The patch is made while display 1 is current, then display 0 is made current. The set-up
    // must therefore find the display from the patch and switch back to 1.
    calibrator.markCurrentDisplay(1);
    ASSERT_TRUE(calibrator.createColorPatchOnDisplay(false));
    calibrator.markCurrentDisplay(0);

    gInit = {};
    calibrator.processRecord().processKind = 2;
    calibrator.takeRunSettings(); // as the task starts
    EXPECT_EQ(calibrator.setupCalibration(), 0);
    EXPECT_EQ(calibrator.currentDisplayIndex(), 1) << "the patch's display";
    EXPECT_EQ(gInit.calls, 0) << "a validation calls no hook";

    calibrator.processRecord().processKind = 1;
    // Taken again because the kind has changed since the last call. The set-up works from the
    // settings taken when a task starts.
    calibrator.takeRunSettings();
    EXPECT_EQ(calibrator.setupCalibration(), 0);
    EXPECT_EQ(gInit.calls, 1);
    EXPECT_EQ(gInit.displayId, calibrator.currentDisplaySession()->displayId);
    EXPECT_EQ(gInit.number, 1);
    EXPECT_EQ(gInit.luminance, 120);
    EXPECT_EQ(gInit.contrast, 500.0f);
    // No task was started here whose release would close the patch, so the test closes it itself.
    calibrator.destroyColorPatch();
}

} // namespace
} // namespace orvane
