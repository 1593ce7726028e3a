#pragma once

// Argyll's spotread as the program's way to real instruments on Linux: the
// instrument library layers (i1d3, DCX_, DC_, I1PRO3_, I1_, i1Studio) speak to
// colorimeters and spectrophotometers through it.
//
// - listSpotreadInstruments runs "spotread -?" and reads its port list and
//   display types, within a time limit (Debian's spotread can block there
//   reading a serial port: then it is ended and there is no instrument).
// - A SpotreadSession is one running "spotread -N -c <port> ..." on a
//   pseudo-terminal for one open device. A reading is one key at its
//   reading prompt; 'k' calibrates, 'q' quits. A change of the session's
//   arguments (mode, display type, correction file) restarts it.
//
// Every wait for spotread also watches the calling thread's cancel
// (foundation/Cancellation.h): within a slice of it spotread is ended by its
// pid and reaped, and the step answers Outcome::cancelled. A cancelled
// thread starts no spotread at all.
//
// Threads: a session belongs to the thread that drives its device (the
// calibration run holds its sensor lock around every call); nothing locks.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/vendor/spotread/SpotreadReader.h"

namespace orvane::platform {
class PtyChild;
}

namespace orvane::spotread {

/// Where spotread is and how long its steps may take.
struct SpotreadSettings {
    std::string executable;      ///< empty: "spotread" on PATH
    double listSeconds = 20;     ///< "spotread -?"
    double startSeconds = 30;    ///< from the start to the first prompt
    double readSeconds = 30;     ///< one reading
    double calibrateSeconds = 60;
};

/// The instrument library a port's instrument belongs to, by spotread's name for it.
enum class Family { none, i1d3, spyder, spyderX, i1Pro3, i1Pro, i1Studio };
Family familyOf(std::string_view portName);

struct SpotreadPort {
    int number = 0;
    std::string name;
    Family family = Family::none;
};
struct SpotreadDisplayType {
    std::string selector;
    std::string description;
};
struct SpotreadListing {
    std::string version;
    std::vector<SpotreadPort> ports;
    std::vector<SpotreadDisplayType> displayTypes;
    bool timedOut = false;  ///< spotread did not finish in time: no instrument
    bool started = false;   ///< false when spotread could not be run at all
    bool cancelled = false; ///< the caller's cancel ended it: nothing is known
};

/// Runs "spotread -?" and reads what it lists; bounded by listSeconds.
SpotreadListing listSpotreadInstruments(const SpotreadSettings& settings);

/// The first listed port of a family, 0 when there is none.
int firstPortOf(const SpotreadListing& listing, Family family);
/// The -y selector of the first display type whose description contains
/// every text of `words` and none of `without`; empty when there is none.
std::string displayTypeWith(const SpotreadListing& listing, const std::vector<std::string>& words,
                            const std::vector<std::string>& without = {});

enum class Mode { emissive, ambient, reflective };

/// The arguments of a session.
struct SessionConfig {
    int port = 1;
    Mode mode = Mode::emissive;
    std::string displayType; ///< -y, empty for the instrument's default
    std::string correction;  ///< -X file (.ccss or .ccmx), empty for none
    bool operator==(const SessionConfig&) const = default;
};
/// "-N -c <port>" then "-e" or "-a", "-y <type>", "-X <file>".
std::vector<std::string> sessionArguments(const SessionConfig& config);

enum class Outcome {
    ok,
    wrongPosition,
    needsCalibration,
    noInstrument,
    communication,
    timeout,
    badCorrection,
    noAmbient,
    failed,
    cancelled, ///< the calling thread's cancel ended the step
};
const char* outcomeName(Outcome outcome);

struct SpotreadResult {
    Outcome outcome = Outcome::failed;
    double xyz[3] = {0, 0, 0}; ///< a reading: cd/m2 for emissive and ambient readings
    double lux = 0;            ///< an ambient reading
    std::string text;          ///< the line that told the failure
};

class SpotreadSession {
public:
    explicit SpotreadSession(SpotreadSettings settings);
    ~SpotreadSession();
    SpotreadSession(const SpotreadSession&) = delete;
    SpotreadSession& operator=(const SpotreadSession&) = delete;

    /// Starts spotread with `config` (restarting one with other arguments)
    /// and waits for its first prompt. needsCalibration keeps it running,
    /// waiting for calibrate().
    SpotreadResult open(const SessionConfig& config);
    /// One reading in `config`.
    SpotreadResult read(const SessionConfig& config);
    /// The instrument's own calibration in `config`: 'k', then a key at each
    /// of spotread's calibration prompts (the caller has asked the user).
    SpotreadResult calibrate(const SessionConfig& config);
    /// Quits spotread ('q'); ends it by its pid when it does not go.
    void close();

    bool isOpen() const;
    /// The pid of the running spotread, -1 when none runs.
    pid_t pid() const;
    const SessionConfig& config() const { return myConfig; }
    const SpotreadSettings& settings() const { return mySettings; }

private:
    enum class At { nothing, readingPrompt, calibrationPrompt };
    enum class Next { event, timeout, ended, cancelled };
    using Deadline = std::chrono::steady_clock::time_point;

    SpotreadResult start(const SessionConfig& config);
    SpotreadResult waitForPrompt(double seconds);
    SpotreadResult ensure(const SessionConfig& config);
    Next next(Deadline deadline, OutputEvent& event);
    SpotreadResult lost(Next why, SpotreadResult failure);

    SpotreadSettings mySettings;
    SessionConfig myConfig;
    std::unique_ptr<platform::PtyChild> myChild;
    SpotreadReader myReader;
    std::vector<OutputEvent> myQueue;
    At myAt = At::nothing;
};

/// Failure events and their outcomes.
Outcome outcomeOf(Event kind);

} // namespace orvane::spotread
