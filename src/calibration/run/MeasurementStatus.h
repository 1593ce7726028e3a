#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/Mutex.h"

namespace orvane {

class qvlDisplay;

/// One reading of a pass: level (or patch value), X, Y, Z.
using qvlReading = std::array<float, 4>;

/// The progress callbacks' form: user value, info, details, status text, the
/// current patch and the count, both counted from the pass's first patch.
using qvlProgressCallback = std::function<void(void* user, const std::string& info, const std::string& details,
                                               const std::string& status, std::int32_t current, std::int32_t total)>;
struct qvlProgressTarget {
    qvlProgressCallback callback;
    void* user = nullptr;
};

/// The measurement that is running: session, process, patch colours, last
/// readings, counts and texts, and the readings a pass collects. Each
/// operation locks for its own access; the collected readings are written on
/// the calibration task's thread and read after the pass, unlocked.
class qvlMeasurementStatus {
public:
    qvlMeasurementStatus();
    qvlMeasurementStatus(const qvlMeasurementStatus& other);
    qvlMeasurementStatus& operator=(const qvlMeasurementStatus& other);

    void begin(qvlDisplay* session, std::int32_t processKind, bool measurePrimaries);
    void reset();

    /// The run's word for how it stands: "cancelled" and "error" (and "Error"
    /// while the measuring path has an error) become texts for the user.
    void setStatus(const std::string& text);
    /// The run ended in an error of its own: "error", with this message for the user.
    void setError(const std::string& message);
    /// The run was abandoned after a failed step: "error" with the measuring
    /// path's last error, else the message the step left, else "error" itself;
    /// never no word, which would leave the run's watchers waiting for ever.
    void setRunError();
    std::string error() const;
    std::string info() const;
    std::string details() const;
    std::string statusText() const;
    void setInfo(const std::string& text);
    void setStatusText(const std::string& text);

    void setPatchColor(float r, float g, float b);
    void setNextPatchColor(float r, float g, float b);
    std::array<float, 3> patchColor() const;
    std::array<float, 3> nextPatchColor() const;
    /// Whether a step set the next patch since the last reset.
    bool hasNextPatch() const;
    void setMeasuredValues(float x, float y, float z);
    void setNextMeasuredValues(float x, float y, float z);
    std::array<float, 3> measuredValues() const;
    std::array<float, 3> nextMeasuredValues() const;

    void setStartIndex(std::int32_t index);
    std::int32_t startIndex() const;
    void setCurrentCount(std::int32_t count);
    void setTotalCount(std::int32_t count);
    std::int32_t currentCount() const;
    std::int32_t totalCount() const;
    std::int32_t processKind() const;
    qvlDisplay* session() const;

    /// "Measuring n of m" (or "Validating ..."), then the progress report.
    void updateProgressText();
    /// Hands the texts and the counts to every set progress target.
    void reportMeasurementStatus() const;
    /// The last reading and its patch colour into MEAS.log.
    void logMeasurement(bool ignored) const;

    /// Where the progress reports go (the calibrator's two callbacks) and
    /// where the measuring path's last error comes from (the calibration
    /// run's start-up installs it; asked from any thread, outside our lock).
    void setProgressTargets(std::vector<qvlProgressTarget> targets);
    void setLastErrorSource(std::function<std::string()> source);
    /// The process kind the calibrator was asked for; 4 counts as calibrating.
    void setRequestedProcessKind(std::int32_t kind);

    // Collected by a pass for its finishing step.
    float measuredWhiteX = 0, measuredWhiteY = 0;
    std::map<std::int32_t, qvlReading> calibrationGreys;
    std::map<std::int32_t, qvlReading> nativeGreys;
    std::vector<qvlReading> profileGreys;
    std::array<qvlReading, 4> measuredPrimaries{};
    std::array<qvlReading, 4> gamutReadings{};

private:
    void copyFrom(const qvlMeasurementStatus& other);

    mutable myMutex myLock;
    qvlDisplay* mySession = nullptr;
    std::int32_t myProcessKind = 0;
    std::int32_t myRequestedKind = 0;
    std::array<float, 3> myPatchColor{255, 255, 255};
    std::array<float, 3> myNextPatchColor{255, 255, 255};
    bool myHasNextPatch = false;
    std::array<float, 3> myMeasured{};
    std::array<float, 3> myNextMeasured{};
    std::string myInfo, myDetails, myError, myStatusText;
    std::int32_t myStartIndex = 0;
    std::int32_t myCurrent = 0;
    std::int32_t myTotal = 0;
    std::vector<qvlProgressTarget> myTargets;
    std::function<std::string()> myLastError;
};

/// The program's one record.
qvlMeasurementStatus& measurementStatus();

/// An error text broken into lines of 35 characters, with "-" where a line
/// break splits a word.
std::string breakErrorText(const std::string& text);

} // namespace orvane
