#pragma once

// The exported calibrator C API: QVL_ functions that address one of up to
// eight per-display engines by index, the one host callback through which the
// engines report to a host and ask it questions, a few colorimetric
// conversions, and the entry points that create and destroy the calibrator.
//
// The engine table holds the latest calibrator's engines, which it shares
// with that calibrator: a calibrator left to end behind a later one keeps
// its own engines, and its end takes out of the table only what is still
// its own. The table functions run on the calibration thread or on the
// calibrator's caller's; one engine is used by one thread at a time. The
// host callback is called on whatever thread the engine runs. The two
// records handed to a host hold no pointers and keep fixed layouts.
//
// The calibrator's end: QVLDestroyCalibrator runs on the main loop and never
// holds it long. A calibrator still in use (a call under way on another
// thread, or a thread of its own that has not ended) is left behind, out of
// the slot, and destroyed on the main loop once the last call has returned
// and its threads have ended; meanwhile the next proof makes a calibrator of
// its own beside it. The quit's end (QVLDestroyCalibratorForQuit) waits for
// them within a bound and leaves what is still in use to the process's exit.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Export.h"
#include "plugins/monitors/CalibrationRunState.h"

namespace orvane {

class Display_Calibrator;
class UUPluginMonitor;
class qvlViewerInstance;
struct ProofStat;

/// The 128-byte record of a host callback, cleared before each call.
struct qvlHostRecord {
    std::uint8_t reserved0[12];
    float xyz[3];             ///< codes 2, 3
    std::uint8_t reserved1[4];
    float xyY[3];             ///< codes 2, 3 (or a replacement triple)
    std::uint8_t xyYValid;    ///< code 2
    std::uint8_t reserved2[3];
    float second[3];          ///< code 2: the reading's Lab, or a target
    std::uint8_t secondValid; ///< code 2
    std::uint8_t reserved3[3];
    float third[3];           ///< code 3 the patch RGB; code 2 the reading's device values
    std::uint8_t reserved4[4];
    std::int32_t progress;    ///< code 1
    std::uint8_t progressFlag;
    std::uint8_t reserved5[3];
    std::int32_t patch[3];    ///< code 4, 16-bit per channel
    std::int32_t cancel;      ///< answer to code 5
    std::int32_t pause;       ///< answer to code 6
    std::int32_t question;    ///< codes 7, 8
    std::int32_t tolerance;   ///< answer to code 7
    std::int32_t decision;    ///< answer to code 8
    float targetValue;        ///< code 8
    float reachedValue;       ///< code 8
    std::uint8_t notice;      ///< code 9
    std::uint8_t reserved6[3];
};
static_assert(sizeof(qvlHostRecord) == 128);
static_assert(offsetof(qvlHostRecord, xyz) == 12 && offsetof(qvlHostRecord, xyY) == 28);
static_assert(offsetof(qvlHostRecord, xyYValid) == 40 && offsetof(qvlHostRecord, second) == 44);
static_assert(offsetof(qvlHostRecord, secondValid) == 56 && offsetof(qvlHostRecord, third) == 60);
static_assert(offsetof(qvlHostRecord, progress) == 76 && offsetof(qvlHostRecord, progressFlag) == 80);
static_assert(offsetof(qvlHostRecord, patch) == 84 && offsetof(qvlHostRecord, cancel) == 96);
static_assert(offsetof(qvlHostRecord, pause) == 100 && offsetof(qvlHostRecord, question) == 104);
static_assert(offsetof(qvlHostRecord, tolerance) == 108 && offsetof(qvlHostRecord, decision) == 112);
static_assert(offsetof(qvlHostRecord, targetValue) == 116 && offsetof(qvlHostRecord, reachedValue) == 120);
static_assert(offsetof(qvlHostRecord, notice) == 124);

/// Host codes.
namespace hostCode {
inline constexpr int progress = 1;
inline constexpr int values = 2;
inline constexpr int reading = 3;
inline constexpr int showPatch = 4;
inline constexpr int cancel = 5;
inline constexpr int pause = 6;
inline constexpr int tolerance = 7;
inline constexpr int failedTarget = 8;
inline constexpr int whiteAdjust = 9;
} // namespace hostCode

using QVLHostCallback = int (*)(qvlHostRecord* record, int code);

/// One reading of a validation or an evaluation (80 bytes).
struct qvlResultEntry {
    std::int16_t rgb[3];       ///< the patch shown, 0-65535 (as signed 16-bit)
    std::uint8_t reserved[2];
    float device[4];           ///< the reference row's device values (evaluation)
    double deltaE;
    float displayed[3];        ///< 0-255
    float xyz[3];
    float lab[3];
    float targetLab[3];
};
static_assert(sizeof(qvlResultEntry) == 80);
static_assert(offsetof(qvlResultEntry, device) == 8 && offsetof(qvlResultEntry, deltaE) == 24);
static_assert(offsetof(qvlResultEntry, displayed) == 32 && offsetof(qvlResultEntry, xyz) == 44);
static_assert(offsetof(qvlResultEntry, lab) == 56 && offsetof(qvlResultEntry, targetLab) == 68);

/// A white or black reading of an evaluation (32 bytes).
struct qvlSummaryItem {
    std::uint8_t white;
    std::uint8_t black;
    std::uint8_t reserved[2];
    std::int32_t position; ///< ordinary rows measured before it; 1 for the first
    float xyz[3];
    float lab[3];
};
static_assert(sizeof(qvlSummaryItem) == 32);

inline constexpr int kResultEntries = 10000;

/// The result of a validation or an evaluation (1,120,592 bytes).
struct qvlResultRecord {
    std::int32_t count;
    std::uint8_t reserved0[4];
    qvlResultEntry entries[kResultEntries];
    double averageDeltaE;
    double maximumDeltaE;
    std::uint8_t reserved1[532];
    char format[4];            ///< "RGB " for a validation, else the reference's format
    qvlSummaryItem summary[kResultEntries];
    std::int32_t summaryCount;
    float averagedWhite[3];
    std::uint8_t reserved2[4];
    float blackXYZ[3];         ///< of a validation; zero without a black reading
};
static_assert(sizeof(qvlResultRecord) == 1120592);
static_assert(offsetof(qvlResultRecord, entries) == 8 && offsetof(qvlResultRecord, averageDeltaE) == 800008);
static_assert(offsetof(qvlResultRecord, maximumDeltaE) == 800016 && offsetof(qvlResultRecord, format) == 800556);
static_assert(offsetof(qvlResultRecord, summary) == 800560 && offsetof(qvlResultRecord, summaryCount) == 1120560);
static_assert(offsetof(qvlResultRecord, averagedWhite) == 1120564 && offsetof(qvlResultRecord, blackXYZ) == 1120580);

/// The engine-opening record the calibrator fills for QVL_OpenWithDisplay.
struct qvlEngineOpenRequest {
    std::int32_t displayIndex = 0;       ///< in: the engine's place, and its display index
    std::int32_t top = 0, left = 0;      ///< in: not used
    std::string copyright;               ///< in
    std::string displayName;             ///< in: the display's name; out: the engine's calibration name
    std::string profileDescription;      ///< out
    std::string profileDate;             ///< out, "%02ld/%02ld/%04ld %02ld:%02ld"
    std::string profilePath;             ///< out
    std::string displayControlFile;      ///< in: DisplayControl.CIE
    std::string ddcControlFile;          ///< not read here
    std::string displayDatabaseFile;     ///< not read here
    std::uint8_t firstFlag = 0;          ///< out: always 0
    std::uint8_t ownProfile = 0;         ///< out
    std::uint8_t secondFlag = 0;         ///< out: always 0
    std::int32_t profileId = 0;          ///< out
    float whiteLuminance = 0;            ///< out
    std::int32_t toneMethod = 0;         ///< out
    float gamma = 0;                     ///< out
    std::int32_t whiteCode = 0;          ///< out
    float whiteBefore[2] = {};           ///< out: x, y
    std::int32_t spare = 0;
    float scale = 0;                     ///< in: kept when 0 < scale <= 1
    std::uint8_t videoLut = 0;           ///< out: the video lookup table could be read
    std::uint8_t ownProfileAgain = 0;    ///< out
};

/// The calibrator object of the calibration run, as its entry points see it.
class QVLCalibratorEntry {
public:
    virtual ~QVLCalibratorEntry() = default;
    /// Its slot 60: the default monitor plug-in's name.
    virtual void setDefaultMonitorPluginName(const std::string& name) = 0;
    /// Finds plug-ins, sensors and displays; the create call's answer.
    virtual bool initialize() = 0;
    /// Ends what it runs, as a cancel does: the first call asks (a set-up
    /// under way stops at its next step, the measurement task at its next
    /// patch, no new run or worker starts), and each call waits up to
    /// `bound` for the task and its workers to end. True once they have
    /// ended and been joined; false, with a log line naming what still runs
    /// (none for a zero bound, which only looks), when the bound is reached.
    /// QVLDestroyCalibrator calls it, with the calibrator out of the slot,
    /// so that the calls other threads are in return soon, and destroys the
    /// calibrator only once it answers true. Not on one of its own threads.
    virtual bool stopRuns(std::chrono::milliseconds) { return true; }
};
/// How long stopRuns waits in all when its caller can wait: a task asked to
/// end leaves its reading within a second or two of the cancel.
inline constexpr std::chrono::milliseconds kStopRunsBound{10000};
using CalibratorCreator =
    std::function<std::unique_ptr<QVLCalibratorEntry>(const std::shared_ptr<qvlViewerInstance>& instance, const std::string& path)>;
/// Installed by the calibration run; none makes QVLCreateCalibrator create nothing.
void setCalibratorCreator(CalibratorCreator creator);
/// The calibrator QVLCreateCalibrator made, null before it and once
/// QVLDestroyCalibrator has begun. A caller keeps it for its call's length
/// only: the destruction comes once every such hold has gone.
std::shared_ptr<QVLCalibratorEntry> currentCalibratorEntry();
/// How many calibrators have been left behind and not yet destroyed.
std::size_t calibratorsLeftBehind();
/// A number of the current calibrator's own, new with each one made; 0
/// while there is none. A run compares it with the one it began with.
std::uint64_t currentCalibratorSerial();

/// The engine at a place of the table (not owned by the caller), null when empty.
Display_Calibrator* calibratorEngine(int index);
/// Puts an engine at a place, letting go of the one there (which lives on
/// while its calibrator keeps it); false outside 0 to 7.
bool setCalibratorEngine(int index, std::shared_ptr<Display_Calibrator> engine);
/// Empties the place if it holds that engine; false when it holds another
/// (a later calibrator's) or none.
bool clearCalibratorEngine(int index, const Display_Calibrator* engine);
/// QVL_OpenWithDisplay on that engine, wherever it is kept: the calibrator
/// opens its own engines, whatever the table holds meanwhile.
std::int16_t openCalibratorEngine(Display_Calibrator& engine, qvlEngineOpenRequest& request);

/// Host questions and notices, as the engines' callbacks send them.
int sendProgressValues(const float* xyz, const float* replacement, const float* second, const float* third);
int notifyWhiteAdjust(int flag);
int showPatch(const std::uint16_t rgb[3], bool* done);
/// Host code 1: a progress value, sign-extended.
int sendHostProgress(std::int16_t value);
/// Host code 3: a reading with its patch (three 16-bit values), its XYZ
/// (values 0-2) and x, y, Y (values 3-5).
int sendHostReading(const std::int16_t rgb[3], const float values[6]);

} // namespace orvane

ORVANE_EXPORTS_BEGIN
ORVANE_EXPORT std::int16_t QVL_OpenWithDisplay(orvane::qvlEngineOpenRequest* request);
ORVANE_EXPORT std::int16_t QVL_SetMonitorPlugin(int index, orvane::UUPluginMonitor* plugin);
ORVANE_EXPORT int QVL_MonitorFactoryReset(int index, int value);
ORVANE_EXPORT std::int16_t QVL_SetProfile_Evaluate(int index, const char* referencePath, const char* profilePath,
                                                   double whiteX, double whiteY);
ORVANE_EXPORT std::int16_t QVL_SetProof_Validate(int index);
ORVANE_EXPORT std::int16_t QVL_ResetValidate(int index);
ORVANE_EXPORT int QVL_GetNumProofVals(int index);
ORVANE_EXPORT std::int16_t QVL_GetValidationResults(int index, orvane::qvlResultRecord* result);
ORVANE_EXPORT std::int16_t QVL_GetEvaluationResults(int index, orvane::qvlResultRecord* result);
ORVANE_EXPORT std::int16_t QVL_CollectProofStats(int index, std::vector<orvane::ProofStat>* list, float* average,
                                                 float* maximum);
ORVANE_EXPORT std::int16_t QVL_GetCurveEndpoints(int index, float* r, float* g, float* b);
ORVANE_EXPORT std::int16_t QVL_GetWPAdjustInfo(int index, float* r, float* g, float* b, float* dr, float* dg,
                                               float* db);
ORVANE_EXPORT int QVL_Cleanup();

ORVANE_EXPORT orvane::QVLHostCallback QVL_SetCallback(orvane::QVLHostCallback callback);
ORVANE_EXPORT bool QVL_CancelCallback();
ORVANE_EXPORT bool QVL_PauseCallback();
ORVANE_EXPORT int QVL_GetTargetToleranceCallback(int value);
ORVANE_EXPORT int QVL_FailedToAchieveTargetCallback(int kind, float target, float reached);
ORVANE_EXPORT int QVL_WhiteValuesCallback(void* context, const float* xyz, const float* ignored, const float* second);

ORVANE_EXPORT double QVL_GetVersion();
ORVANE_EXPORT void QVL_VersionString(char* buffer);
ORVANE_EXPORT int QVL_GetFSSpecSize();
ORVANE_EXPORT void QVL_K2xy(double kelvin, double* x, double* y);
ORVANE_EXPORT void QVL_xy2K(double x, double y, double* kelvin);
ORVANE_EXPORT void QVL_xysToDeltaE(double x1, double y1, double x2, double y2, double* deltaE);
ORVANE_EXPORT void setWhiteRepeatInterval(int interval);
ORVANE_EXPORT void setUseAverageWhite(bool on);

ORVANE_EXPORT bool QVLCreateCalibrator(std::shared_ptr<orvane::qvlViewerInstance> instance, const std::string& path,
                                       const std::string& second);
/// Takes the calibrator out of the slot, so that no new call reaches it,
/// asks its runs to end (stopRuns) and waits, with no lock held, a quarter
/// of a second for the calls that still hold it. With none left it waits
/// for its own threads, a second in all, then destroys it here. Otherwise
/// it is left behind with one log line and destroyed on the main loop once
/// the last call has returned and its threads have ended: the last hold
/// hands that to the main loop (runOnMainThread), whose pass waits a second
/// at most; while only its threads run, the main loop's later passes look
/// at it every tenth of a second without waiting (its timers); the next
/// create, destroy or quit looks again. The main loop's, which made it (the
/// page's close of a proof, the quit); on another thread it is always left
/// behind.
ORVANE_EXPORT void QVLDestroyCalibrator();
/// The quit's end: takes the calibrator out of the slot and asks its runs to
/// end as QVLDestroyCalibrator does, then waits up to `milliseconds` in all
/// for it and for any calibrator left behind earlier, and destroys each here
/// once it is free. One still in use then is left to
/// the process's exit, never destroyed, and named on standard error. True
/// when none was left. The main loop's thread, after its loop.
ORVANE_EXPORT bool QVLDestroyCalibratorForQuit(int milliseconds);
ORVANE_EXPORTS_END
