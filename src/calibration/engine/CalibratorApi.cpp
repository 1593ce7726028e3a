#include "calibration/engine/CalibratorApi.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "calibration/engine/DisplayCalibrator.h"
#include "colour/Colorimetry.h"
#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

namespace {

struct EngineTable {
    std::mutex lock; // guards the places, not the engines' use
    std::unique_ptr<Display_Calibrator> places[8];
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

// What the last hold of the calibrator does as it goes: it tells the
// destruction waiting for it, or, when that one stopped waiting, destroys it.
struct LastHold {
    std::mutex lock;
    std::condition_variable gone;
    bool released = false;
    std::unique_ptr<QVLCalibratorEntry> orphan;
};

// The calibrator is owned here and handed out as a shared pointer whose
// deleter only reports its last hold: the destruction runs where
// QVLDestroyCalibrator runs, not wherever a hold happens to go last.
struct CalibratorSlot {
    std::mutex lock;
    CalibratorCreator creator;
    std::unique_ptr<QVLCalibratorEntry> owned;
    std::shared_ptr<QVLCalibratorEntry> calibrator;
    std::shared_ptr<LastHold> lastHold;
    std::uint64_t serial = 0;
    std::uint64_t made = 0;
};
CalibratorSlot& calibratorSlot()
{
    static CalibratorSlot* slot = new CalibratorSlot;
    return *slot;
}

Display_Calibrator* entry(int index) { return calibratorEngine(index); }

} // namespace

Display_Calibrator* calibratorEngine(int index)
{
    if (index < 0 || index >= 8) return nullptr;
    std::lock_guard hold(table().lock);
    return table().places[index].get();
}

bool setCalibratorEngine(int index, std::unique_ptr<Display_Calibrator> engine)
{
    if (index < 0 || index >= 8) return false;
    std::unique_ptr<Display_Calibrator> old;
    {
        std::lock_guard hold(table().lock);
        old = std::move(table().places[index]);
        table().places[index] = std::move(engine);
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

} // namespace orvane

using namespace orvane;

std::int16_t QVL_OpenWithDisplay(qvlEngineOpenRequest* request)
{
    if (!request) return -1;
    Display_Calibrator* engine = entry(request->displayIndex);
    if (!engine) return -1;
    debugOutput("***QVL_OpenWithDisplay Do GetProfInfo=1\n");
    engine->displayIndex = request->displayIndex;
    std::snprintf(engine->displayName, sizeof engine->displayName, "%s", request->displayName.c_str());
    // The run binds the display id after opening; until then the index names it.
    const std::int32_t id = getDisplayIDFromIndex(request->displayIndex);
    engine->profileId = id >= 0 ? id : request->displayIndex;
    if (request->scale > 0 && request->scale <= 1) engine->scale = request->scale;

    std::uint8_t videoLut = 0;
    const std::int16_t opened =
        engine->openWithDisplay(request->top, request->left, request->copyright.c_str(),
                                request->displayControlFile.c_str(), &request->spare, &videoLut);
    engine->slot5();
    const std::int16_t info = engine->getProfInfo();

    request->displayName = engine->calibrationName;
    request->profileDescription = engine->currentProfileDescription;
    request->profileDate = engine->profileDate;
    request->profilePath = engine->profilePath;
    request->firstFlag = 0;
    request->secondFlag = 0;
    request->ownProfile = request->ownProfileAgain = engine->ownProfile ? 1 : 0;
    request->profileId = engine->profileId;
    request->whiteLuminance = engine->lastWhiteLuminance;
    const calibrationRecord& r = engine->record();
    request->toneMethod = r.whiteGammaCode;
    request->gamma = r.whiteGammaValue;
    request->whiteCode = r.whiteColTempCode;
    float Y = 0;
    XYZ2xyY(r.whiteBeforeCalibX, r.whiteBeforeCalibY, r.whiteBeforeCalibZ, &request->whiteBefore[0],
            &request->whiteBefore[1], &Y);
    request->videoLut = videoLut;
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
        auto lastHold = std::make_shared<LastHold>();
        slot.calibrator = std::shared_ptr<QVLCalibratorEntry>(made.get(), [lastHold](QVLCalibratorEntry*) {
            std::unique_ptr<QVLCalibratorEntry> orphan;
            {
                std::lock_guard released(lastHold->lock);
                lastHold->released = true;
                orphan = std::move(lastHold->orphan);
                lastHold->gone.notify_all();
            }
        });
        slot.owned = std::move(made);
        slot.lastHold = std::move(lastHold);
        slot.serial = ++slot.made;
    }
    setCalibratorExists(true);
    return initialised;
}

void QVLDestroyCalibrator()
{
    // How long the destruction waits for the calls that hold the calibrator,
    // once its runs have ended: longer than a set-up step takes to connect
    // or calibrate a sensor.
    constexpr auto kHoldWait = std::chrono::seconds(30);
    constexpr auto kHoldReport = std::chrono::seconds(5);
    std::unique_ptr<QVLCalibratorEntry> owned;
    std::shared_ptr<QVLCalibratorEntry> held;
    std::shared_ptr<LastHold> lastHold;
    {
        CalibratorSlot& slot = calibratorSlot();
        std::lock_guard hold(slot.lock);
        owned = std::move(slot.owned);
        held = std::move(slot.calibrator);
        lastHold = std::move(slot.lastHold);
        slot.serial = 0;
        setCalibratorExists(false);
    }
    if (!owned) return;
    debugOutput("QUITTING calibrator\n");
    // The destructor runs here, on the thread that made the calibrator, and
    // not on whichever thread lets go of it last: it ends and joins the
    // calibrator's own threads (the measurement task, the connection check,
    // the profile reloads), closes the patch window, whose master's UI is
    // the main loop's, and takes back what the construction installed.
    // Those threads never hold it (they reach it by the pointer of their
    // owner, which joins them first); the other threads' holds are calls,
    // which stopRuns makes short, and they are waited for here with no lock
    // held.
    owned->stopRuns();
    held.reset();
    {
        std::unique_lock hold(lastHold->lock);
        auto waited = std::chrono::seconds(0);
        while (!lastHold->gone.wait_for(hold, kHoldReport, [&] { return lastHold->released; })) {
            waited += kHoldReport;
            if (waited < kHoldWait) {
                debugOutput("the calibrator is still in use: its destruction waits\n");
                continue;
            }
            // A call stuck in a device, or a hold further up this thread's
            // own stack: the last hold destroys it as it goes. Its runs,
            // patch and workers have ended by now, and what the destructor
            // has left (sensors, plug-ins, engines) is bound to no thread.
            debugOutput("the calibrator is still in use: its last user destroys it\n");
            lastHold->orphan = std::move(owned);
            return;
        }
    }
    owned.reset();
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
