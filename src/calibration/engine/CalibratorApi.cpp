#include "calibration/engine/CalibratorApi.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "calibration/engine/DisplayCalibrator.h"
#include "colour/Colorimetry.h"
#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "foundation/LoopWake.h"
#include "foundation/MainThreadCalls.h"
#include "foundation/TimerService.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

namespace {

// The places hold the engines with the calibrator that made them: a later
// calibrator's table may replace an earlier one's engines while that one's
// stuck call still drives them, and they go with their own calibrator.
struct EngineTable {
    std::mutex lock; // guards the places, not the engines' use
    std::shared_ptr<Display_Calibrator> places[8];
};
EngineTable& table()
{
    static EngineTable* engines = new EngineTable; // engines may still run at exit
    return *engines;
}

std::atomic<QVLHostCallback> theHost{nullptr};

int callHost(qvlHostRecord& record, int code)
{
    const QVLHostCallback host = theHost.load();
    return host ? host(&record, code) : 0;
}

qvlHostRecord clearedRecord()
{
    qvlHostRecord record;
    std::memset(&record, 0, sizeof record);
    return record;
}

void putXyY(qvlHostRecord& record, const float xyz[3])
{
    for (int i = 0; i < 3; ++i) record.xyz[i] = xyz[i];
    XYZ2xyY(xyz[0], xyz[1], xyz[2], &record.xyY[0], &record.xyY[1], &record.xyY[2]);
}

// One calibrator's end. Its holds share it: the last one to go marks it,
// and when the destruction has left the calibrator here meanwhile, hands its
// end to the main loop.
struct Ending {
    std::uint64_t serial = 0;
    // Under the ends' lock.
    bool held = true;
    std::unique_ptr<QVLCalibratorEntry> calibrator; ///< once left behind
    bool finishing = false;                         ///< a main-loop pass looks at it
    bool leftToExit = false;
};

// The calibrators left behind, in the order they were left. Never
// destroyed: one left to the process's exit outlives main.
struct Ends {
    std::mutex lock;
    std::condition_variable released;
    std::vector<std::shared_ptr<Ending>> left;
};
Ends& ends()
{
    static Ends* all = new Ends;
    return *all;
}

// The calibrator is owned here and handed out as a shared pointer whose
// deleter only reports its last hold: the destruction runs on the main loop,
// not wherever a hold happens to go last.
struct CalibratorSlot {
    std::mutex lock;
    CalibratorCreator creator;
    std::unique_ptr<QVLCalibratorEntry> owned;
    std::shared_ptr<QVLCalibratorEntry> calibrator;
    std::shared_ptr<Ending> ending;
    std::uint64_t serial = 0;
    std::uint64_t made = 0;
};
CalibratorSlot& calibratorSlot()
{
    static CalibratorSlot* slot = new CalibratorSlot;
    return *slot;
}

// How long one step of a calibrator's end holds the main loop in all (the
// page's close, the hand-over of a last hold): the page and the widgets go
// on working. A task asked to end leaves its reading within a second or two
// of the cancel; a calibrator whose threads take longer is left behind, and
// the main loop's later passes look at it again without waiting.
constexpr std::chrono::milliseconds kMainLoopHold{1000};
// Within it, how long the close waits for the calls that hold the
// calibrator: a call that stopRuns has asked to end returns at once; one
// that does not hands the end to the main loop as its hold goes.
constexpr std::chrono::milliseconds kHoldWait{250};
// How often those later passes look, while a calibrator no call holds is
// left behind for its threads.
constexpr unsigned kLookAgainMilliseconds = 100;

std::chrono::milliseconds leftUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    return left.count() > 0 ? std::chrono::ceil<std::chrono::milliseconds>(left)
                            : std::chrono::milliseconds(0);
}

bool finishLeftCalibrators(std::chrono::milliseconds bound);

// The main loop's timer of the later looks; its key is only an address.
char theLookAgainKey;
constexpr platform::TimerId kLookAgainTimer = 1;

void lookAgain(platform::TimerWindow, unsigned, platform::TimerId, std::uint32_t)
{
    (void)finishLeftCalibrators(std::chrono::milliseconds(0));
}

// Runs the later looks while a calibrator left behind waits only for its
// own threads, whose end tells nobody; one a call still holds is handed
// over as that hold goes. The main loop's, under the ends' lock.
void watchLeftCalibrators()
{
    platform::TimerWindow key = &theLookAgainKey;
    const bool waitingForThreads = std::any_of(ends().left.begin(), ends().left.end(),
                                               [](const std::shared_ptr<Ending>& e) { return !e->held && !e->leftToExit; });
    if (!waitingForThreads) {
        (void)platform::killTimer(key, kLookAgainTimer);
    } else if (!platform::TimerService::forThisThread().has(key, kLookAgainTimer)) {
        (void)platform::setTimer(key, kLookAgainTimer, kLookAgainMilliseconds, lookAgain);
    }
}

// Destroys, here, each calibrator left behind whose calls have returned
// and whose threads end within `bound` in all; true when none is left
// behind any more. The main loop's only: elsewhere it does nothing.
bool finishLeftCalibrators(std::chrono::milliseconds bound)
{
    if (!onMainLoopThread()) return false;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::vector<std::shared_ptr<Ending>> free;
    {
        std::lock_guard hold(ends().lock);
        for (const std::shared_ptr<Ending>& ending : ends().left) {
            if (ending->held || ending->finishing || ending->leftToExit) continue;
            // A calibrator's end may hand the main loop more of this work
            // (a hold of another one going): that pass leaves this one be.
            ending->finishing = true;
            free.push_back(ending);
        }
    }
    for (const std::shared_ptr<Ending>& ending : free) {
        // Nothing else reaches it now: no call holds it, and only this pass looks at it.
        const bool ended = ending->calibrator->stopRuns(leftUntil(deadline));
        std::unique_ptr<QVLCalibratorEntry> gone;
        {
            std::lock_guard hold(ends().lock);
            ending->finishing = false;
            if (ended) {
                gone = std::move(ending->calibrator);
                std::erase(ends().left, ending);
            }
        }
        if (gone)
            debugOutput("the calibrator " + std::to_string(ending->serial) + " left behind is destroyed\n");
    }
    std::lock_guard hold(ends().lock);
    watchLeftCalibrators();
    return ends().left.empty();
}

void handEndsToMainLoop()
{
    runOnMainThread([] { (void)finishLeftCalibrators(kMainLoopHold); });
}

std::shared_ptr<QVLCalibratorEntry> holdOf(QVLCalibratorEntry* calibrator,
                                           const std::shared_ptr<Ending>& ending)
{
    return std::shared_ptr<QVLCalibratorEntry>(calibrator, [ending](QVLCalibratorEntry*) {
        bool handOver = false;
        {
            std::lock_guard hold(ends().lock);
            ending->held = false;
            handOver = ending->calibrator && !ending->leftToExit;
        }
        ends().released.notify_all();
        // The last call may have returned on any thread; the end is the main loop's.
        if (handOver) handEndsToMainLoop();
    });
}

// Takes the calibrator out of the slot and asks its runs to end; its
// ending is null when there was none.
std::shared_ptr<Ending> takeCalibrator(std::unique_ptr<QVLCalibratorEntry>& owned)
{
    std::shared_ptr<QVLCalibratorEntry> held;
    std::shared_ptr<Ending> ending;
    {
        CalibratorSlot& slot = calibratorSlot();
        std::lock_guard hold(slot.lock);
        owned = std::move(slot.owned);
        held = std::move(slot.calibrator);
        ending = std::move(slot.ending);
        slot.serial = 0;
        setCalibratorExists(false);
    }
    if (!owned) return nullptr;
    debugOutput("QUITTING calibrator\n");
    // Before any wait: no run or worker starts, a set-up stops at its next
    // step, the task and a booth's self-calibration are asked to end, so
    // the calls other threads are in return soon.
    (void)owned->stopRuns(std::chrono::milliseconds(0));
    held.reset();
    return ending;
}

// Puts it with the calibrators left behind, which the main loop destroys
// once they are free; true while a hold is left.
bool keepLeft(std::unique_ptr<QVLCalibratorEntry> owned, const std::shared_ptr<Ending>& ending)
{
    std::lock_guard hold(ends().lock);
    ending->calibrator = std::move(owned);
    ends().left.push_back(ending);
    return ending->held;
}

const char* whyInUse(bool held)
{
    return held ? "a call into it has not returned" : "its own threads have not ended";
}

Display_Calibrator* entry(int index) { return calibratorEngine(index); }

} // namespace

Display_Calibrator* calibratorEngine(int index)
{
    if (index < 0 || index >= 8) return nullptr;
    std::lock_guard hold(table().lock);
    return table().places[index].get();
}

bool setCalibratorEngine(int index, std::shared_ptr<Display_Calibrator> engine)
{
    if (index < 0 || index >= 8) return false;
    std::shared_ptr<Display_Calibrator> old;
    {
        std::lock_guard hold(table().lock);
        old = std::move(table().places[index]);
        table().places[index] = std::move(engine);
    }
    return true;
}

bool clearCalibratorEngine(int index, const Display_Calibrator* engine)
{
    if (index < 0 || index >= 8 || !engine) return false;
    std::shared_ptr<Display_Calibrator> old;
    {
        std::lock_guard hold(table().lock);
        if (table().places[index].get() != engine) return false;
        old = std::move(table().places[index]);
    }
    return true;
}

int sendProgressValues(const float* xyz, const float* replacement, const float* second, const float* third)
{
    qvlHostRecord record = clearedRecord();
    if (xyz) {
        putXyY(record, xyz);
        record.xyYValid = 1;
    }
    if (replacement) {
        for (int i = 0; i < 3; ++i) record.xyY[i] = replacement[i];
        record.xyYValid = 1;
    }
    if (second) {
        for (int i = 0; i < 3; ++i) record.second[i] = second[i];
        record.secondValid = 1;
    }
    if (third)
        for (int i = 0; i < 3; ++i) record.third[i] = third[i];
    return callHost(record, hostCode::values);
}

int notifyWhiteAdjust(int flag)
{
    qvlHostRecord record = clearedRecord();
    record.notice = std::uint8_t(flag);
    return callHost(record, hostCode::whiteAdjust);
}

int showPatch(const std::uint16_t rgb[3], bool* done)
{
    if (done) *done = false;
    qvlHostRecord record = clearedRecord();
    for (int i = 0; i < 3; ++i) record.patch[i] = rgb[i];
    return callHost(record, hostCode::showPatch);
}

int sendHostProgress(std::int16_t value)
{
    qvlHostRecord record = clearedRecord();
    record.progress = value;
    record.progressFlag = 1;
    return callHost(record, hostCode::progress);
}

int sendHostReading(const std::int16_t rgb[3], const float values[6])
{
    qvlHostRecord record = clearedRecord();
    for (int i = 0; i < 3; ++i) {
        record.third[i] = float(std::uint16_t(rgb[i]));
        record.xyz[i] = values[i];
        record.xyY[i] = values[3 + i];
    }
    return callHost(record, hostCode::reading);
}

void setCalibratorCreator(CalibratorCreator creator)
{
    std::lock_guard hold(calibratorSlot().lock);
    calibratorSlot().creator = std::move(creator);
}

std::shared_ptr<QVLCalibratorEntry> currentCalibratorEntry()
{
    std::lock_guard hold(calibratorSlot().lock);
    return calibratorSlot().calibrator;
}

std::uint64_t currentCalibratorSerial()
{
    std::lock_guard hold(calibratorSlot().lock);
    return calibratorSlot().serial;
}

std::size_t calibratorsLeftBehind()
{
    std::lock_guard hold(ends().lock);
    return ends().left.size();
}

} // namespace orvane

using namespace orvane;

std::int16_t QVL_OpenWithDisplay(qvlEngineOpenRequest* request)
{
    if (!request) return -1;
    Display_Calibrator* engine = entry(request->displayIndex);
    if (!engine) return -1;
    return openCalibratorEngine(*engine, *request);
}

std::int16_t orvane::openCalibratorEngine(Display_Calibrator& engine, qvlEngineOpenRequest& request)
{
    debugOutput("***QVL_OpenWithDisplay Do GetProfInfo=1\n");
    engine.displayIndex = request.displayIndex;
    std::snprintf(engine.displayName, sizeof engine.displayName, "%s", request.displayName.c_str());
    // The run binds the display id after opening; until then the index names it.
    const std::int32_t id = getDisplayIDFromIndex(request.displayIndex);
    engine.profileId = id >= 0 ? id : request.displayIndex;
    if (request.scale > 0 && request.scale <= 1) engine.scale = request.scale;

    std::uint8_t videoLut = 0;
    const std::int16_t opened =
        engine.openWithDisplay(request.top, request.left, request.copyright.c_str(),
                               request.displayControlFile.c_str(), &request.spare, &videoLut);
    engine.slot5();
    const std::int16_t info = engine.getProfInfo();

    request.displayName = engine.calibrationName;
    request.profileDescription = engine.currentProfileDescription;
    request.profileDate = engine.profileDate;
    request.profilePath = engine.profilePath;
    request.firstFlag = 0;
    request.secondFlag = 0;
    request.ownProfile = request.ownProfileAgain = engine.ownProfile ? 1 : 0;
    request.profileId = engine.profileId;
    request.whiteLuminance = engine.lastWhiteLuminance;
    const calibrationRecord& r = engine.record();
    request.toneMethod = r.whiteGammaCode;
    request.gamma = r.whiteGammaValue;
    request.whiteCode = r.whiteColTempCode;
    float Y = 0;
    XYZ2xyY(r.whiteBeforeCalibX, r.whiteBeforeCalibY, r.whiteBeforeCalibZ, &request.whiteBefore[0],
            &request.whiteBefore[1], &Y);
    request.videoLut = videoLut;
    // An engine that could not be opened (no memory for its patch list) is
    // no usable engine: its code counts before the profile information's.
    return opened != 0 ? opened : info;
}

std::int16_t QVL_SetMonitorPlugin(int index, UUPluginMonitor* plugin)
{
    Display_Calibrator* engine = entry(index);
    if (!engine || !engine->engine()) return -1;
    engine->engine()->fMonitorPlugin = plugin;
    engine->engine()->checkMonitorLUTFeature();
    return 0;
}

int QVL_MonitorFactoryReset(int index, int value)
{
    Display_Calibrator* engine = entry(index);
    if (!engine) return -1;
    calEngine* math = engine->engine();
    if (!math || !math->fMonitorPlugin) return 0;
    const int reset = math->fMonitorPlugin->factoryReset(value);
    if (math->fMonitorLUT) {
        // The plug-in reads the display's table into a new record, which replaces the engine's.
        LUTRecord* read = nullptr;
        if (math->fMonitorPlugin->mGetLUT(&read) == 0 && read) {
            freeLUTRecord(math->fMonitorLUT);
            math->fMonitorLUT = read;
        } else {
            freeLUTRecord(read);
        }
    }
    return reset;
}

std::int16_t QVL_SetProfile_Evaluate(int index, const char* referencePath, const char* profilePath, double whiteX,
                                     double whiteY)
{
    Display_Calibrator* engine = entry(index);
    return engine ? engine->SetProfile_Evaluate(referencePath, profilePath, whiteX, whiteY) : -1;
}

std::int16_t QVL_SetProof_Validate(int index)
{
    Display_Calibrator* engine = entry(index);
    return engine ? engine->SetProof_Validate() : -1;
}

std::int16_t QVL_ResetValidate(int index)
{
    Display_Calibrator* engine = entry(index);
    if (!engine) return -1;
    engine->evaluationMode = false;
    engine->proofValidationMode = false;
    return 0;
}

int QVL_GetNumProofVals(int index)
{
    Display_Calibrator* engine = entry(index);
    if (!engine) return -1;
    std::int16_t count = 0;
    if (engine->GetNumProofVals(&count) != 0) return -1;
    return count;
}

std::int16_t QVL_GetValidationResults(int index, qvlResultRecord* result)
{
    Display_Calibrator* engine = entry(index);
    if (!engine || !result) return -1;
    engine->computeValidation(result);
    return engine->updateProfileValidation();
}

std::int16_t QVL_GetEvaluationResults(int index, qvlResultRecord* result)
{
    Display_Calibrator* engine = entry(index);
    if (!engine || !result) return -1;
    return engine->GetEvaluationResults(result);
}

std::int16_t QVL_CollectProofStats(int index, std::vector<ProofStat>* list, float* average, float* maximum)
{
    Display_Calibrator* engine = entry(index);
    if (!engine || !list || !average || !maximum) return -1;
    return engine->CollectProofStats(*list, average, maximum);
}

std::int16_t QVL_GetCurveEndpoints(int index, float* r, float* g, float* b)
{
    Display_Calibrator* engine = entry(index);
    if (!engine || !r || !g || !b) return -1;
    return engine->GetCurveEndpoints(r, g, b);
}

std::int16_t QVL_GetWPAdjustInfo(int index, float* r, float* g, float* b, float* dr, float* dg, float* db)
{
    Display_Calibrator* engine = entry(index);
    if (!engine || !r || !g || !b || !dr || !dg || !db) return -1;
    return engine->GetWPAdjustInfo(r, g, b, dr, dg, db);
}

int QVL_Cleanup()
{
    for (int i = 0; i < 8; ++i) setCalibratorEngine(i, nullptr);
    return 0;
}

QVLHostCallback QVL_SetCallback(QVLHostCallback callback)
{
    theHost = callback;
    return callback;
}

bool QVL_CancelCallback()
{
    qvlHostRecord record = clearedRecord();
    callHost(record, hostCode::cancel);
    return record.cancel != 0;
}

bool QVL_PauseCallback()
{
    qvlHostRecord record = clearedRecord();
    callHost(record, hostCode::pause);
    return record.pause != 0;
}

int QVL_GetTargetToleranceCallback(int value)
{
    qvlHostRecord record = clearedRecord();
    record.question = value;
    callHost(record, hostCode::tolerance);
    return record.tolerance;
}

int QVL_FailedToAchieveTargetCallback(int kind, float target, float reached)
{
    qvlHostRecord record = clearedRecord();
    record.question = kind;
    record.targetValue = target;
    record.reachedValue = reached;
    callHost(record, hostCode::failedTarget);
    return record.decision;
}

int QVL_WhiteValuesCallback(void*, const float* xyz, const float*, const float* second)
{
    qvlHostRecord record = clearedRecord();
    if (xyz) {
        putXyY(record, xyz);
        record.xyYValid = 1;
    }
    if (second) {
        for (int i = 0; i < 3; ++i) record.second[i] = second[i];
        record.secondValid = 1;
    }
    return callHost(record, hostCode::values);
}

double QVL_GetVersion() { return 2.0; }

void QVL_VersionString(char* buffer)
{
    if (!buffer) return;
    std::sprintf(buffer, "Ombrel4: %.2lf, KestravaProfile: %.2lf, KestravaCMM: %.2lf, DDC: %.2lf", 1.18, 1.06, 0.0,
                 0.0);
}

int QVL_GetFSSpecSize() { return 264; }

void QVL_K2xy(double kelvin, double* x, double* y)
{
    double cx = 0, cy = 0;
    cctToXY(kelvin, &cx, &cy);
    if (x) *x = cx;
    if (y) *y = cy;
}

void QVL_xy2K(double x, double y, double* kelvin)
{
    double k = 0;
    xyToCCT(x, y, &k);
    if (kelvin) *kelvin = k;
}

void QVL_xysToDeltaE(double x1, double y1, double x2, double y2, double* deltaE)
{
    if (!deltaE) return;
    const auto lab = [](double x, double y, float out[3]) {
        // A chromaticity with y = 0 has no XYZ of Y = 100; it counts as black.
        const float xyz[3] = {y > 0 ? float(100 * x / y) : 0.0f, y > 0 ? 100.0f : 0.0f,
                              y > 0 ? float(100 * (1 - x - y) / y) : 0.0f};
        XYZ2Lab_D50(xyz, out);
    };
    float a[3], b[3];
    lab(x1, y1, a);
    lab(x2, y2, b);
    *deltaE = std::sqrt(double(a[1] - b[1]) * (a[1] - b[1]) + double(a[2] - b[2]) * (a[2] - b[2]));
}

bool QVLCreateCalibrator(std::shared_ptr<qvlViewerInstance> instance, const std::string& path,
                         const std::string& second)
{
    // An earlier one may have become free meanwhile; this call does not wait for it.
    (void)finishLeftCalibrators(std::chrono::milliseconds(0));
    CalibratorCreator creator;
    {
        std::lock_guard hold(calibratorSlot().lock);
        if (calibratorSlot().calibrator) return true;
        creator = calibratorSlot().creator;
    }
    if (!creator) return false;
    std::unique_ptr<QVLCalibratorEntry> made = creator(instance, path);
    instance.reset();
    if (!made) return false;
    made->setDefaultMonitorPluginName(second);
    const bool initialised = made->initialize();
    CalibratorSlot& slot = calibratorSlot();
    std::lock_guard hold(slot.lock);
    if (!slot.owned) {
        auto ending = std::make_shared<Ending>();
        slot.serial = ++slot.made;
        ending->serial = slot.serial;
        slot.calibrator = holdOf(made.get(), ending);
        slot.owned = std::move(made);
        slot.ending = std::move(ending);
    }
    setCalibratorExists(true);
    return initialised;
}

void QVLDestroyCalibrator()
{
    std::unique_ptr<QVLCalibratorEntry> owned;
    const std::shared_ptr<Ending> ending = takeCalibrator(owned);
    if (!ending) {
        (void)finishLeftCalibrators(std::chrono::milliseconds(0));
        return;
    }
    // The calls that hold it were asked to end: they are waited for a
    // little, with no lock held, then by the main loop's later passes.
    const auto deadline = std::chrono::steady_clock::now() + kMainLoopHold;
    bool held = true;
    {
        std::unique_lock hold(ends().lock);
        held = !ends().released.wait_for(hold, kHoldWait, [&] { return !ending->held; });
    }
    // Destroyed here, on the main loop, which made it: the destructor
    // closes the patch window, whose master's UI is the main loop's, and
    // takes back what the construction installed. Its own threads reach it
    // by pointer: they have ended first.
    if (!held && onMainLoopThread() && owned->stopRuns(leftUntil(deadline))) {
        owned.reset();
        (void)finishLeftCalibrators(std::chrono::milliseconds(0));
        return;
    }
    const bool stillHeld = keepLeft(std::move(owned), ending);
    debugOutput("the calibrator " + std::to_string(ending->serial) + " is left behind (" +
                whyInUse(stillHeld) + "): it is destroyed on the main loop once it is free\n");
    // No hold is left to hand it over: its last one went meanwhile, or it
    // is free and only has to reach the main loop, or its threads run on,
    // which the main loop's later passes look at.
    if (stillHeld) return;
    if (held || !onMainLoopThread()) {
        handEndsToMainLoop();
        return;
    }
    std::lock_guard hold(ends().lock);
    watchLeftCalibrators();
}

bool QVLDestroyCalibratorForQuit(int milliseconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    std::unique_ptr<QVLCalibratorEntry> owned;
    if (const std::shared_ptr<Ending> ending = takeCalibrator(owned))
        (void)keepLeft(std::move(owned), ending);
    for (;;) {
        if (finishLeftCalibrators(leftUntil(deadline))) return true;
        if (leftUntil(deadline).count() == 0) break;
        // A hold's going is told; a thread's end is not, so the wait is short.
        std::unique_lock hold(ends().lock);
        ends().released.wait_for(hold, std::min(leftUntil(deadline), std::chrono::milliseconds(20)));
    }
    std::lock_guard hold(ends().lock);
    for (const std::shared_ptr<Ending>& ending : ends().left) {
        if (ending->leftToExit) continue;
        ending->leftToExit = true;
        std::fprintf(stderr, "orvane-client: the calibrator %llu is left to the process's exit: %s\n",
                     static_cast<unsigned long long>(ending->serial), whyInUse(ending->held));
    }
    return false;
}

namespace {
std::atomic<int> theWhiteRepeatInterval{100};
std::atomic<bool> theUseAverageWhite{true};
} // namespace

void setWhiteRepeatInterval(int interval)
{
    // The stored interval counts the white row itself.
    theWhiteRepeatInterval = interval != 0 ? interval + 1 : 0;
}

void setUseAverageWhite(bool on) { theUseAverageWhite = on; }

namespace orvane {
std::int32_t whiteRepeatInterval() { return theWhiteRepeatInterval.load(); }
bool useAverageWhite() { return theUseAverageWhite.load(); }
} // namespace orvane
