#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class myMutex;
class TimerRecord;

/// Program-wide objects that more than one module reaches, in one place so
/// their order is fixed. Each is built on first use (thread-safe) and never
/// destroyed: objects that other modules destroy at exit may still log or stop
/// their timers, so these have to outlive every other static object.
namespace statics {

/// Serialises every log file line and the ALL.log copy. Empty name.
myMutex& logFileMutex();
/// Log file names disabled for this run; read and changed under logFileMutex.
std::vector<std::string>& disabledLogFiles();

/// The timer records of every thread. The viewer thread and the main loop
/// make, fire and pause records at once, so the list and the id counter are
/// read and changed only under `lock`, which is held for no callback.
struct TimerRegistry {
    std::mutex lock;
    /// Every live TimerRecord, in order of construction.
    std::vector<TimerRecord*> records;
    /// The last timer id handed out; the first start gets 1.
    unsigned lastId = 0;
};
TimerRegistry& timerRegistry();

/// Builds all of the above now, before a second thread exists.
void initialise();

} // namespace statics

/// Names the proof-session model shares with every module.
inline constexpr std::string_view kBoothNameD50 = "D50 (standard proofing)";
inline constexpr std::string_view kBoothNameD65 = "D65 (daylight balanced)";
inline constexpr std::string_view kBoothName5400K = "5400K";
inline constexpr std::string_view kProcessOffsetGravure = "Offset/Gravure";
inline constexpr std::string_view kProcessFlexoInkJet = "Flexo/InkJet";
inline constexpr std::string_view kProcessLinear = "Linear";
inline constexpr std::string_view kProcessServerDefault = "_ServerDefault_";
inline constexpr std::string_view kProcessProjectDefault = "_ProjectDefault_";

/// Ends the colour part of a spot-colour channel name; what follows is no colour.
inline constexpr std::string_view kSpotSeparator = "_++_";

} // namespace orvane
