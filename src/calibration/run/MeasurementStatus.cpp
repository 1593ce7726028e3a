/*
 * Holds the state of a measurement run for several threads: patch colours, readings, counts, texts
 * and the callbacks that report them. Most access goes through two small helpers that copy one
 * field under the lock, so these readers get values and not references into the record. Outside
 * functions, the progress callbacks and the last-error source, are copied under the lock and
 * called once it is released. A run calls begin first; after new counts are set,
 * updateProgressText rebuilds the texts and sends them out.
 */
#include "calibration/run/MeasurementStatus.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "foundation/Logger.h"

namespace orvane {
namespace {

// Characters taken from an error text for each line; a hyphen may come on top, making 36.
constexpr std::size_t kErrorLineLength = 35;
constexpr float kChannelMax = 255.0f;

// ASCII only, so the bytes of an accented letter in UTF-8 do not count and get no hyphen.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Caps each channel from above and changes nothing else: 300, 128, 0 becomes 255, 128, 0.
std::array<float, 3> lowered(float r, float g, float b)
{
    return {std::min(r, kChannelMax), std::min(g, kChannelMax), std::min(b, kChannelMax)};
}

/// A field of the status read under its lock.
template <typename T> T readLocked(myMutex& lock, const T& field)
{
    // The returned copy is made before hold is destroyed, so even a string is read whole while
    // another thread writes it.
    myMutexLock hold(lock);
    return field;
}

// The type_identity_t keeps value out of the deduction: T comes from the field alone, which lets
// callers pass {x, y, z} for an array.
template <typename T> void writeLocked(myMutex& lock, T& field, std::type_identity_t<T> value)
{
    myMutexLock hold(lock);
    field = std::move(value);
}

} // namespace

std::string breakErrorText(const std::string& text)
{
    std::string rest = text;
    std::string broken;
    // A text of exactly 35 characters stays on one line with no newline after it; 80 characters
    // give lines of 35, 35 and 10.
    while (rest.size() > kErrorLineLength) {
        const std::string line = rest.substr(0, kErrorLineLength);
        rest.erase(0, kErrorLineLength);
        broken += line;
        // A hyphen marks a cut between two letters, so a cut beside a space or digit gets none.
        // Neither does a cut that leaves just one character for the last line.
        if (isLetter(line.back()) && rest.size() > 1 && isLetter(rest.front())) broken += '-';
        broken += '\n';
    }
    return broken + rest;
}

qvlMeasurementStatus::qvlMeasurementStatus() = default;

// The new record gets a lock of its own; only the values are copied.
qvlMeasurementStatus::qvlMeasurementStatus(const qvlMeasurementStatus& other) : myLock() { copyFrom(other); }

qvlMeasurementStatus& qvlMeasurementStatus::operator=(const qvlMeasurementStatus& other)
{
    if (this != &other) copyFrom(other);
    return *this;
}

void qvlMeasurementStatus::copyFrom(const qvlMeasurementStatus& other)
{
    // A snapshot: the other's values under its lock, then ours under ours.
    other.myLock.lock();
    auto session = other.mySession;
    auto kind = other.myProcessKind;
    auto requested = other.myRequestedKind;
    auto patch = other.myPatchColor, nextPatch = other.myNextPatchColor;
    const bool hasNext = other.myHasNextPatch;
    auto measured = other.myMeasured, nextMeasured = other.myNextMeasured;
    auto info = other.myInfo, details = other.myDetails, error = other.myError, status = other.myStatusText;
    auto start = other.myStartIndex, current = other.myCurrent, total = other.myTotal;
    auto targets = other.myTargets;
    auto lastError = other.myLastError;
    other.myLock.unlock();

    // The other record's lock is already released here. As the two are never held together, two
    // threads copying a pair of records into each other cannot deadlock.
    myMutexLock hold(myLock);
    mySession = session;
    myProcessKind = kind;
    myRequestedKind = requested;
    myPatchColor = patch;
    myNextPatchColor = nextPatch;
    myHasNextPatch = hasNext;
    myMeasured = measured;
    myNextMeasured = nextMeasured;
    myInfo = std::move(info);
    myDetails = std::move(details);
    myError = std::move(error);
    myStatusText = std::move(status);
    myStartIndex = start;
    myCurrent = current;
    myTotal = total;
    myTargets = std::move(targets);
    myLastError = std::move(lastError);
    measuredWhiteX = other.measuredWhiteX;
    measuredWhiteY = other.measuredWhiteY;
    calibrationGreys = other.calibrationGreys;
    nativeGreys = other.nativeGreys;
    profileGreys = other.profileGreys;
    measuredPrimaries = other.measuredPrimaries;
    gamutReadings = other.gamutReadings;
}

void qvlMeasurementStatus::begin(qvlDisplay* session, std::int32_t processKind, bool /*measurePrimaries*/)
{
    {
        // The inner block releases the lock before reset takes it again, so the mutex need not be
        // recursive.
        myMutexLock hold(myLock);
        mySession = session;
        myProcessKind = processKind;
    }
    reset();
}

void qvlMeasurementStatus::reset()
{
    // The error, the status text, the current and total counts, and the session and kinds keep
    // their values. Both patch colours go back to white.
    myMutexLock hold(myLock);
    myInfo.clear();
    myDetails.clear();
    myStartIndex = 0;
    myMeasured = {};
    myNextMeasured = {};
    myNextPatchColor = {kChannelMax, kChannelMax, kChannelMax};
    myPatchColor = {kChannelMax, kChannelMax, kChannelMax};
    myHasNextPatch = false;
}

void qvlMeasurementStatus::setStatus(const std::string& text)
{
    std::function<std::string()> source;
    {
        myMutexLock hold(myLock);
        source = myLastError;
    }
    // Asked outside our lock (the measuring path has its own), and only for
    // the words that use it.
    const bool wantsLastError = text == "error" || text == "Error";
    const std::string lastError = wantsLastError && source ? source() : std::string();
    myMutexLock hold(myLock);
    myError = text;
    // The word "error" takes the source's text even when that is empty, which leaves myError empty
    // for setRunError to fill. "Error" keeps the word itself if the source has nothing to say, and
    // any other text is stored as it is.
    if (text == "cancelled") {
        myInfo = "cancelled by User";
    } else if (text == "error" || (text == "Error" && !lastError.empty())) {
        myError = breakErrorText(lastError);
    }
}

void qvlMeasurementStatus::setRunError()
{
    // Has to be read before setStatus, which overwrites it. The source's text wins, then this
    // earlier message, and the plain word "error" is used if both are empty.
    const std::string stepMessage = error();
    setStatus("error");
    myMutexLock hold(myLock);
    if (myError.empty()) myError = stepMessage.empty() ? std::string("error") : stepMessage;
    myStatusText = "error";
}

void qvlMeasurementStatus::setError(const std::string& message)
{
    // A finisher's message is one line: the page and the dialogs wrap it.
    myMutexLock hold(myLock);
    myError = message;
    myStatusText = "error";
}

std::string qvlMeasurementStatus::error() const
{
    return readLocked(myLock, myError);
}
std::string qvlMeasurementStatus::info() const
{
    return readLocked(myLock, myInfo);
}
std::string qvlMeasurementStatus::details() const
{
    return readLocked(myLock, myDetails);
}
std::string qvlMeasurementStatus::statusText() const
{
    return readLocked(myLock, myStatusText);
}
void qvlMeasurementStatus::setInfo(const std::string& text)
{
    writeLocked(myLock, myInfo, text);
}
void qvlMeasurementStatus::setStatusText(const std::string& text)
{
    writeLocked(myLock, myStatusText, text);
}

void qvlMeasurementStatus::setPatchColor(float r, float g, float b)
{
    writeLocked(myLock, myPatchColor, lowered(r, g, b));
}
void qvlMeasurementStatus::setNextPatchColor(float r, float g, float b)
{
    // Colour and flag change under one lock, so no reader sees the flag raised before the colour
    // it stands for is there.
    myMutexLock hold(myLock);
    myNextPatchColor = lowered(r, g, b);
    myHasNextPatch = true;
}

bool qvlMeasurementStatus::hasNextPatch() const
{
    return readLocked(myLock, myHasNextPatch);
}
std::array<float, 3> qvlMeasurementStatus::patchColor() const
{
    return readLocked(myLock, myPatchColor);
}
std::array<float, 3> qvlMeasurementStatus::nextPatchColor() const
{
    return readLocked(myLock, myNextPatchColor);
}
void qvlMeasurementStatus::setMeasuredValues(float x, float y, float z)
{
    writeLocked(myLock, myMeasured, {x, y, z});
}
void qvlMeasurementStatus::setNextMeasuredValues(float x, float y, float z)
{
    writeLocked(myLock, myNextMeasured, {x, y, z});
}
std::array<float, 3> qvlMeasurementStatus::measuredValues() const
{
    return readLocked(myLock, myMeasured);
}
std::array<float, 3> qvlMeasurementStatus::nextMeasuredValues() const
{
    return readLocked(myLock, myNextMeasured);
}

void qvlMeasurementStatus::setStartIndex(std::int32_t index)
{
    writeLocked(myLock, myStartIndex, index);
}
std::int32_t qvlMeasurementStatus::startIndex() const
{
    return readLocked(myLock, myStartIndex);
}
void qvlMeasurementStatus::setCurrentCount(std::int32_t count)
{
    writeLocked(myLock, myCurrent, count);
}
void qvlMeasurementStatus::setTotalCount(std::int32_t count)
{
    writeLocked(myLock, myTotal, count);
}
std::int32_t qvlMeasurementStatus::currentCount() const
{
    return readLocked(myLock, myCurrent);
}
std::int32_t qvlMeasurementStatus::totalCount() const
{
    return readLocked(myLock, myTotal);
}
std::int32_t qvlMeasurementStatus::processKind() const
{
    return readLocked(myLock, myProcessKind);
}
qvlDisplay* qvlMeasurementStatus::session() const
{
    return readLocked(myLock, mySession);
}

void qvlMeasurementStatus::updateProgressText()
{
    {
        // The texts are built in a block of their own because the report below takes the lock
        // again. With kind 2, a current count of 3 and a total of 54, the info reads "Validating 3
        // of 54".
        myMutexLock hold(myLock);
        const bool validating = myProcessKind == 2;
        myStatusText = validating ? "Measuring..." : "...Measuring";
        myInfo = std::string(validating ? "Validating " : "Measuring ") + std::to_string(myCurrent) + " of " +
                 std::to_string(myTotal);
    }
    reportMeasurementStatus();
}

void qvlMeasurementStatus::reportMeasurementStatus() const
{
    std::vector<qvlProgressTarget> targets;
    std::string info, details, status;
    std::int32_t current = 0, total = 0;
    {
        // One lock for all of it, so the texts and counts of a report belong together. The
        // callbacks run from this copy, so a target replaced meanwhile can still be called, and
        // its user pointer must stay valid until a report under way has ended.
        myMutexLock hold(myLock);
        targets = myTargets;
        info = myInfo;
        details = myDetails;
        status = myStatusText;
        // Callbacks get counts relative to the start index, while the info text keeps the full
        // ones: with a start of 10, 13 of 54 is passed on as 3 of 44.
        current = myCurrent - myStartIndex;
        total = myTotal - myStartIndex;
    }
    // Called unlocked: a callback may read the record back.
    for (const qvlProgressTarget& target : targets)
        if (target.callback) target.callback(target.user, info, details, status, current, total);
}

void qvlMeasurementStatus::logMeasurement(bool ignored) const
{
    myMutexLock hold(myLock);
    // The first match wins: a requested kind of 4 is logged as "calibrate" even when the process
    // kind is 2.
    const char* name = "dunno";
    if (myProcessKind == 1 || myRequestedKind == 4) name = "calibrate";
    else if (myProcessKind == 5) name = "native";
    else if (myProcessKind == 6) name = "primaries";
    else if (myProcessKind == 2) name = "validate";
    // The casts drop the fraction of the patch colour, so 127.9 is logged as 127.
    logToFile("MEAS.log", "%s:(%d,%d,%d) X=%f Y=%f Z=%f %s\n", name, int(myPatchColor[0]), int(myPatchColor[1]),
              int(myPatchColor[2]), double(myMeasured[0]), double(myMeasured[1]), double(myMeasured[2]),
              ignored ? "-->IGNORED" : "");
}

void qvlMeasurementStatus::setProgressTargets(std::vector<qvlProgressTarget> targets)
{
    writeLocked(myLock, myTargets, std::move(targets));
}

void qvlMeasurementStatus::setLastErrorSource(std::function<std::string()> source)
{
    // The source runs later, on whichever thread calls setStatus with an error word. An empty
    // function is accepted and counts as having no text.
    myMutexLock hold(myLock);
    myLastError = std::move(source);
}

void qvlMeasurementStatus::setRequestedProcessKind(std::int32_t kind)
{
    writeLocked(myLock, myRequestedKind, kind);
}

qvlMeasurementStatus& measurementStatus()
{
    // Created on first use and never destroyed, so a thread still running at exit can go on using
    // it.
    static qvlMeasurementStatus* status = new qvlMeasurementStatus;
    return *status;
}

} // namespace orvane
