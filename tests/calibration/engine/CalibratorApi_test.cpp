// The exported calibrator C API: fixed values, the engine table's refusals,
// the host callback record, the one-calibrator rule and the opening of a
// display whose profile another program made.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DisplayEngineBench.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "colour/SystemProfile.h"
#include "foundation/TimerService.h"
#include "support/HandedTasks.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

// Holds a copy of the record for each call, in call order, with the code it came with. The tests
// look calls up by index, so the list must be cleared before each use.
std::vector<std::pair<int, qvlHostRecord>> theCalls;
// What the recording host replies. Each field is used only for the code that asks for it.
qvlHostRecord theAnswer;

// Copies the record before writing any answer into it, so theCalls shows what the caller sent and
// not what the host replied.
int recordingHost(qvlHostRecord* record, int code)
{
    theCalls.emplace_back(code, *record);
    if (code == hostCode::cancel) record->cancel = theAnswer.cancel;
    if (code == hostCode::pause) record->pause = theAnswer.pause;
    if (code == hostCode::tolerance) record->tolerance = theAnswer.tolerance;
    if (code == hostCode::failedTarget) record->decision = theAnswer.decision;
    // An arbitrary value that differs from the prepared answers, which shows whether a function
    // passes on the host's return value or reads its result from the record.
    return 7;
}

TEST(CalibratorApi, fixedValues)
{
    char text[128];
    QVL_VersionString(text);
    EXPECT_STREQ(text, "Ombrel4: 1.18, KestravaProfile: 1.06, KestravaCMM: 0.00, DDC: 0.00");
    EXPECT_EQ(QVL_GetVersion(), 2.0);
    EXPECT_EQ(QVL_GetFSSpecSize(), 264);

    // Starts at a value no distance can have, so a call that writes nothing would fail the check
    // below.
    double dE = -1;
    QVL_xysToDeltaE(0.3457, 0.3585, 0.3127, 0.3290, &dE);
    EXPECT_NEAR(dE, 19.54, 0.005);
    QVL_xysToDeltaE(0.3127, 0.3290, 0.3127, 0.3290, &dE);
    EXPECT_EQ(dE, 0.0);
    // Turning a chromaticity into tristimulus values divides by y, so y = 0 is the case that could
    // give infinity or NaN.
    QVL_xysToDeltaE(0.3, 0.0, 0.3127, 0.3290, &dE);
    EXPECT_TRUE(std::isfinite(dE)) << "a chromaticity with y = 0 gives no NaN";

    double x = 0, y = 0, k = 0;
    // There and back: the temperature becomes a chromaticity and is then estimated from it again.
    // The two conversions are not exact inverses, hence the margin of 40 K.
    QVL_K2xy(6504, &x, &y);
    QVL_xy2K(x, y, &k);
    EXPECT_NEAR(k, 6504, 40);
}

// An index outside the table and a place without an engine give the same -1, so a caller cannot
// tell the two apart from the code.
TEST(CalibratorApi, emptyPlacesRefuse)
{
    // The engine table is shared by the whole process, so engines left by earlier tests are
    // removed first.
    QVL_Cleanup();
    auto result = std::make_unique<qvlResultRecord>();
    float a, b, c, d, e, f;
    std::vector<ProofStat> stats;
    qvlEngineOpenRequest request;
    for (int index : {-1, 0, 7, 8}) {
        SCOPED_TRACE(index);
        request.displayIndex = index;
        EXPECT_EQ(QVL_OpenWithDisplay(&request), -1);
        EXPECT_EQ(QVL_SetMonitorPlugin(index, nullptr), -1);
        EXPECT_EQ(QVL_MonitorFactoryReset(index, 1), -1);
        EXPECT_EQ(QVL_SetProfile_Evaluate(index, "a.CIE", "b.icc", 0.3, 0.3), -1);
        EXPECT_EQ(QVL_SetProof_Validate(index), -1);
        EXPECT_EQ(QVL_ResetValidate(index), -1);
        EXPECT_EQ(QVL_GetNumProofVals(index), -1);
        EXPECT_EQ(QVL_GetValidationResults(index, result.get()), -1);
        EXPECT_EQ(QVL_GetEvaluationResults(index, result.get()), -1);
        EXPECT_EQ(QVL_CollectProofStats(index, &stats, &a, &b), -1);
        EXPECT_EQ(QVL_GetCurveEndpoints(index, &a, &b, &c), -1);
        EXPECT_EQ(QVL_GetWPAdjustInfo(index, &a, &b, &c, &d, &e, &f), -1);
    }
    EXPECT_EQ(QVL_OpenWithDisplay(nullptr), -1);
    EXPECT_FALSE(setCalibratorEngine(8, std::make_unique<Display_Calibrator>()));

    // An engine that was never opened has no mathematics yet.
    setCalibratorEngine(3, std::make_unique<Display_Calibrator>());
    EXPECT_EQ(QVL_SetMonitorPlugin(3, nullptr), -1);
    // The reset needs only an engine in the place, not an opened one. The calls before and after
    // it need the opened state and refuse.
    EXPECT_EQ(QVL_MonitorFactoryReset(3, 1), 0);
    EXPECT_EQ(QVL_SetProof_Validate(3), -1);
    QVL_Cleanup();
    EXPECT_EQ(calibratorEngine(3), nullptr);
}

// Runs the same calls first without a host and then with one. Without a host the questions answer
// false or 0, so no caller has to check whether a callback is installed.
TEST(CalibratorApi, hostCallbackRecord)
{
    QVL_SetCallback(nullptr);
    EXPECT_FALSE(QVL_CancelCallback());
    EXPECT_FALSE(QVL_PauseCallback());
    EXPECT_EQ(QVL_GetTargetToleranceCallback(1), 0);
    EXPECT_EQ(QVL_FailedToAchieveTargetCallback(0, 120, 100), 0);
    EXPECT_EQ(notifyWhiteAdjust(1), 0);
    // Set to true beforehand, because showPatch has to clear it even when no host is there to show
    // the patch.
    bool done = true;
    const std::uint16_t patch[3] = {100, 200, 65535};
    EXPECT_EQ(showPatch(patch, &done), 0);
    EXPECT_FALSE(done);

    theCalls.clear();
    std::memset(&theAnswer, 0, sizeof theAnswer);
    theAnswer.cancel = 1;
    theAnswer.tolerance = 12;
    theAnswer.decision = 2;
    EXPECT_EQ(QVL_SetCallback(recordingHost), recordingHost);
    // From here to sendHostReading there are nine calls, and the indexes into theCalls below
    // follow their order: 0 cancel, 1 pause, 2 tolerance, 3 failed target, 4 patch, 5 notice, 6
    // white values, 7 progress, 8 reading. A call added in between shifts all later indexes.
    EXPECT_TRUE(QVL_CancelCallback());
    EXPECT_FALSE(QVL_PauseCallback());
    // The result is the tolerance field of the record and not the host's return value of 7.
    // showPatch and notifyWhiteAdjust do hand back the 7.
    EXPECT_EQ(QVL_GetTargetToleranceCallback(1), 12);
    // The first argument travels as the question, and the result is the decision the host wrote.
    // Both happen to be 2 here.
    EXPECT_EQ(QVL_FailedToAchieveTargetCallback(2, 500, 420), 2);
    EXPECT_EQ(showPatch(patch, &done), 7);
    EXPECT_EQ(notifyWhiteAdjust(1), 7);
    const float xyz[3] = {95.0f, 100.0f, 108.0f}, lab[3] = {100, 1, -2};
    // The first and third arguments are null, so only xyz and the second triple are supplied; the
    // valid marks checked below follow from that.
    EXPECT_EQ(QVL_WhiteValuesCallback(nullptr, xyz, nullptr, lab), 7);
    sendHostProgress(-3);
    // Patch values travel as signed 16-bit numbers but mean 0 to 65535, so -1 must reach the host
    // as 65535.
    const std::int16_t rgb[3] = {-1, 0, 257};
    const float values[6] = {1, 2, 3, 0.3f, 0.4f, 5};
    sendHostReading(rgb, values);
    // Removed before the checks, because a failed ASSERT leaves the test at once and would
    // otherwise leave the host installed for later tests.
    QVL_SetCallback(nullptr);

    // Fatal on purpose: the checks below index up to theCalls[8].
    ASSERT_EQ(theCalls.size(), 9u);
    EXPECT_EQ(theCalls[2].first, hostCode::tolerance);
    EXPECT_EQ(theCalls[2].second.question, 1);
    EXPECT_EQ(theCalls[3].second.question, 2);
    EXPECT_EQ(theCalls[3].second.targetValue, 500.0f);
    EXPECT_EQ(theCalls[3].second.reachedValue, 420.0f);
    EXPECT_EQ(theCalls[4].first, hostCode::showPatch);
    EXPECT_EQ(theCalls[4].second.patch[2], 65535);
    EXPECT_EQ(theCalls[5].second.notice, 1);
    const qvlHostRecord& white = theCalls[6].second;
    EXPECT_EQ(theCalls[6].first, hostCode::values);
    EXPECT_EQ(white.xyz[1], 100.0f);
    // The chromaticity is computed from the xyz passed in: x = 95 / (95 + 100 + 108), about
    // 0.3135.
    EXPECT_NEAR(white.xyY[0], 95.0 / 303.0, 1e-6);
    EXPECT_EQ(white.xyYValid, 1);
    EXPECT_EQ(white.secondValid, 1);
    EXPECT_EQ(white.second[2], -2.0f);
    EXPECT_EQ(theCalls[7].first, hostCode::progress);
    EXPECT_EQ(theCalls[7].second.progress, -3) << "sign-extended";
    EXPECT_EQ(theCalls[7].second.progressFlag, 1);
    EXPECT_EQ(theCalls[8].first, hostCode::reading);
    EXPECT_EQ(theCalls[8].second.third[0], 65535.0f) << "patch values are 16-bit";
    EXPECT_EQ(theCalls[8].second.xyY[2], 5.0f);
    // Every call saw a cleared record: nothing of the last answer remains.
    EXPECT_EQ(theCalls[1].second.cancel, 0);
}

// The counters and the name are static so that they can still be read once the API has destroyed
// the object.
struct FakeCalibrator : QVLCalibratorEntry {
    static inline int made = 0, destroyed = 0;
    static inline std::string name;
    FakeCalibrator() { ++made; }
    ~FakeCalibrator() override { ++destroyed; }
    void setDefaultMonitorPluginName(const std::string& text) override { name = text; }
    bool initialize() override { return true; }
};

TEST(CalibratorApi, oneCalibratorAtATime)
{
    // This must run before a creator is set: with none installed, creation fails and nothing is
    // kept.
    EXPECT_FALSE(QVLCreateCalibrator(nullptr, "/res", "Generic_LCD")) << "the program installs no calibrator";
    EXPECT_FALSE(calibratorExists());

    std::string path;
    // The creator captures a local string by reference, so it has to be taken out again before the
    // test ends, as the last line does.
    setCalibratorCreator([&](const std::shared_ptr<qvlViewerInstance>&, const std::string& folder) {
        path = folder;
        return std::make_unique<FakeCalibrator>();
    });
    EXPECT_TRUE(QVLCreateCalibrator(nullptr, "/res", "Generic_LCD"));
    // A second creation reports success but keeps the first calibrator. The folder and the name
    // stay "/res" and "Generic_LCD", and only one object has been made.
    EXPECT_TRUE(QVLCreateCalibrator(nullptr, "/other", "other"));
    EXPECT_EQ(FakeCalibrator::made, 1);
    EXPECT_EQ(path, "/res");
    EXPECT_EQ(FakeCalibrator::name, "Generic_LCD");
    EXPECT_TRUE(calibratorExists());
    QVLDestroyCalibrator();
    // Destroying again without a calibrator does nothing; the count stays at 1.
    QVLDestroyCalibrator();
    EXPECT_EQ(FakeCalibrator::destroyed, 1);
    EXPECT_FALSE(calibratorExists());
    setCalibratorCreator({});
}

/// A calibrator whose own threads end `endsAfter` its stop was first asked,
/// as a task in a slow reading does; its stopRuns keeps the bound it gets.
struct SlowToStop : QVLCalibratorEntry {
    SlowToStop(std::chrono::milliseconds endsAfterStop, std::shared_ptr<std::atomic<bool>> gone)
        : endsAfter(endsAfterStop), destroyed(std::move(gone))
    {
    }
    // Raises a flag the test shares, since the object itself can no longer be asked once it is
    // destroyed.
    ~SlowToStop() override { *destroyed = true; }
    void setDefaultMonitorPluginName(const std::string&) override {}
    bool initialize() override { return true; }
    // Sleeps until the end or for the bound, whichever comes first, and says whether the end was
    // reached. With 2500 ms and a bound of 1000 ms, the first call waits 1000 ms and returns
    // false; a call 2000 ms after the first needs only another 500 ms and returns true.
    bool stopRuns(std::chrono::milliseconds bound) override
    {
        const auto now = std::chrono::steady_clock::now();
        // Only the first request starts the countdown. If each call restarted it, an end later
        // than the bound would never be reached.
        if (!asked) asked = now;
        const auto end = *asked + endsAfter;
        if (now < end)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(bound, end - now));
        // Reads the clock again, because the sleep above may have carried the call past the end.
        return std::chrono::steady_clock::now() >= end;
    }
    std::chrono::milliseconds endsAfter;
    // Shared and atomic, so the flag outlives the calibrator and can be read whichever thread
    // destroys it.
    std::shared_ptr<std::atomic<bool>> destroyed;
    std::optional<std::chrono::steady_clock::time_point> asked;
};

// The page's close of a proof whose calibrator's threads are slow to end
// holds the main loop a second at most, at the close and at the hand-over
// of a call's last hold; the main loop's later passes destroy it once its
// threads have ended. The close used to wait up to 3.25 s there, and the
// hand-over 3 s more.
TEST(CalibratorApi, theCloseHoldsTheMainLoopASecondAtMostAndLaterPassesEndTheCalibrator)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* why;
        std::chrono::milliseconds callReturnsAfter; ///< 0: no call holds it
        std::chrono::milliseconds threadsEndAfter;
    };
    // Both end times lie well beyond one second, so the close cannot finish the job and has to
    // leave the calibrator to later passes. In the second case the last hold also goes away after
    // the close, at 400 ms, which exercises the hand-over.
    const Case cases[] = {
        {"no call holds it", 0ms, 2500ms},
        {"a call holds it until after the close", 400ms, 4000ms},
    };
    // Half a second of slack over the second, for a loaded machine.
    constexpr auto kLongestHold = 1500ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        test::MainLoopTasks mainLoop;
        const auto destroyed = std::make_shared<std::atomic<bool>>(false);
        setCalibratorCreator([&](const std::shared_ptr<qvlViewerInstance>&, const std::string&) {
            return std::make_unique<SlowToStop>(c.threadsEndAfter, destroyed);
        });
        // Checked before the thread is started, because leaving the test with a running
        // std::thread would end the program.
        ASSERT_TRUE(QVLCreateCalibrator(nullptr, "", ""));
        // The creator refers to this case's locals by reference, so it is removed as soon as it
        // has done its work.
        setCalibratorCreator({});
        std::thread call;
        if (c.callReturnsAfter.count() > 0)
            call = std::thread([hold = currentCalibratorEntry(), after = c.callReturnsAfter]() mutable {
                std::this_thread::sleep_for(after);
                hold.reset();
            });
        const auto began = Clock::now();
        QVLDestroyCalibrator();
        EXPECT_LT(Clock::now() - began, kLongestHold) << "the close held the main loop";
        // The threads need at least 2.5 s, so a calibrator already destroyed here would have been
        // ended while they still ran.
        EXPECT_FALSE(*destroyed);
        // Once joined, the call has surely let go of its hold, and the passes below meet only the
        // slow threads.
        if (call.joinable()) call.join();

        // The main loop's passes: what was handed to it, and its timers.
        auto longest = Clock::duration::zero();
        // A limit for the failing case only; the slower case needs about 4 s.
        const auto until = Clock::now() + 20s;
        while (!*destroyed && Clock::now() < until) {
            const auto pass = Clock::now();
            mainLoop.run();
            (void)platform::pollTimers();
            // Keeps the longest single pass, since one long block is what the user would feel. The
            // 10 ms sleep lies outside the measured time.
            longest = std::max(longest, Clock::now() - pass);
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(*destroyed) << "no later pass ended the calibrator";
        EXPECT_LT(longest, kLongestHold) << "a later pass held the main loop";
        EXPECT_EQ(calibratorsLeftBehind(), 0u);
    }
}

TEST(CalibratorApi, aForeignProfileIsNotOwn)
{
    const std::filesystem::path file = test::freshDir("foreign") / "Vendor.icc";
    // The lambda sets up the display's system profile for the bench. lcms2 writes the file here,
    // so it carries none of the marks of a profile made by this program, and the own-profile
    // answers must be 0.
    test::DisplayEngineBench bench({}, {}, [&] {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        ASSERT_TRUE(cmsSaveProfileToFile(srgb, file.c_str()));
        cmsCloseProfile(srgb);
        ASSERT_EQ(SetSystemProfile(0, file.c_str(), false), 0);
    });
    EXPECT_EQ(bench.openCode, 0);
    EXPECT_EQ(bench.request.ownProfile, 0);
    EXPECT_EQ(bench.request.ownProfileAgain, 0);
    EXPECT_EQ(bench.request.firstFlag, 0);
    EXPECT_FALSE(bench.request.profilePath.empty());
    EXPECT_EQ(bench.request.profileDate.size(), 16u) << bench.request.profileDate;
    EXPECT_EQ(bench.request.displayName, "") << "the engine's calibration name before any set-up";
    EXPECT_EQ(bench.engine->displayName, std::string("Simulated Panel"));
    EXPECT_EQ(bench.request.videoLut, 1) << "the fake head has a gamma table";
}

// The interval and the averaging switch belong to the whole process. A nonzero interval is stored
// one higher, 20 becoming 21, while 0 stays 0.
TEST(CalibratorApi, evaluationSwitches)
{
    EXPECT_EQ(whiteRepeatInterval(), 100);
    EXPECT_TRUE(useAverageWhite());
    setWhiteRepeatInterval(20);
    EXPECT_EQ(whiteRepeatInterval(), 21);
    setWhiteRepeatInterval(0);
    EXPECT_EQ(whiteRepeatInterval(), 0);
    setUseAverageWhite(false);
    EXPECT_FALSE(useAverageWhite());
    // Not a slip: 99 is stored as 100, which restores the starting value that the first check of
    // this test expects.
    setWhiteRepeatInterval(99);
    setUseAverageWhite(true);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// Fails in place of the real opening, so the error path can be tested without a display.
struct NoMemoryEngine : Display_Calibrator {
    std::int16_t openWithDisplay(std::int32_t, std::int32_t, const char*, const char*, void*, std::uint8_t*) override
    {
        return -108;
    }
};

TEST(CalibratorApi, aFailedOpeningIsReported)
{
    setCalibratorEngine(1, std::make_unique<NoMemoryEngine>());
    qvlEngineOpenRequest request;
    request.displayIndex = 1;
    // The engine's own code comes through unchanged and can be told from the -1 for an empty
    // place.
    EXPECT_EQ(QVL_OpenWithDisplay(&request), -108);
    // Takes the engine out again, because later tests may count on place 1 being empty.
    QVL_Cleanup();
}

} // namespace
} // namespace orvane
