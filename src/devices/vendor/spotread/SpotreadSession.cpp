/*
 * Runs spotread as a child on a terminal and plays the user at its keyboard, either to list
 * instruments or as a session kept alive between readings. ensure() brings a session with the
 * wanted arguments to a prompt; read() and calibrate() then send a key and follow the events that
 * next() draws from the reader. myAt holds the prompt spotread waits at, is cleared as a step
 * begins, and may still be clear when the step returns. lost() drops a child that ended, timed out
 * or was cancelled, so that a later call starts afresh.
 */
#include "devices/vendor/spotread/SpotreadSession.h"

#include <algorithm>

#include "foundation/Cancellation.h"
#include "foundation/Logger.h"
#include "platform/PtyChild.h"

namespace orvane::spotread {

namespace {

const LogChannel kLog{"spotread"};

using Clock = std::chrono::steady_clock;

Clock::time_point after(double seconds)
{
    return Clock::now() + std::chrono::milliseconds(static_cast<long long>(std::max(0.0, seconds) * 1000.0));
}

std::string programOf(const SpotreadSettings& settings)
{
    return settings.executable.empty() ? std::string("spotread") : settings.executable;
}

bool contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// The key that takes a reading or answers "any key": a space, which none of
// spotread's menus treats as a command.
const std::string kAnyKey = " ";

SpotreadResult cancelledResult()
{
    SpotreadResult r;
    r.outcome = Outcome::cancelled;
    r.text = "cancelled";
    return r;
}

} // namespace

// Matches substrings with their case, the first hit winning: "i1 Pro 2" is an i1Pro, while
// "Spyder2" fits nothing and gets Family::none, so its port is listed but counted for no real
// family.
Family familyOf(std::string_view name)
{
    // Order matters: "ColorMunki Display" is an i1d3, "i1 Pro 3" is no "i1 Pro".
    if (contains(name, "i1 DisplayPro") || contains(name, "ColorMunki Display")) return Family::i1d3;
    if (contains(name, "Spyder3") || contains(name, "Spyder4") || contains(name, "Spyder5")) return Family::spyder;
    if (contains(name, "SpyderX")) return Family::spyderX;
    if (contains(name, "i1 Pro 3")) return Family::i1Pro3;
    if (contains(name, "i1 Pro")) return Family::i1Pro;
    if (contains(name, "ColorMunki")) return Family::i1Studio;
    return Family::none;
}

SpotreadListing listSpotreadInstruments(const SpotreadSettings& settings)
{
    SpotreadListing listing;
    if (cancelRequested()) {
        listing.cancelled = true;
        return listing;
    }
    Result<std::unique_ptr<platform::PtyChild>> child = platform::PtyChild::start(programOf(settings), {"-?"});
    if (!child) {
        kLog.warn("spotread cannot be run: " + child.error().message);
        return listing;
    }
    listing.started = true;
    SpotreadReader reader;
    // One deadline covers the whole listing, not each read, so output that trickles in cannot
    // extend it.
    const Clock::time_point deadline = after(settings.listSeconds);
    auto take = [&](const std::vector<OutputEvent>& events) {
        for (const OutputEvent& e : events) {
            if (e.kind == Event::version) listing.version = e.text;
            if (e.kind == Event::port) listing.ports.push_back({e.number, e.text, familyOf(e.text)});
            if (e.kind == Event::displayType) listing.displayTypes.push_back({e.selector, e.text});
        }
    };
    for (;;) {
        std::string text;
        const platform::PtyChild::ReadStatus status = (*child)->readSome(text, deadline);
        if (status == platform::PtyChild::ReadStatus::data) {
            take(reader.feed(text));
            continue;
        }
        take(reader.finish());
        if (status == platform::PtyChild::ReadStatus::timeout || status == platform::PtyChild::ReadStatus::cancelled) {
            if (status == platform::PtyChild::ReadStatus::timeout) {
                listing.timedOut = true;
                kLog.warn("spotread -? gave no answer within the time limit: no instrument");
            } else {
                listing.cancelled = true;
            }
            // Whatever it said before it stopped is not a whole list.
            listing.ports.clear();
            listing.displayTypes.clear();
        }
        break;
    }
    (*child)->end();
    return listing;
}

int firstPortOf(const SpotreadListing& listing, Family family)
{
    for (const SpotreadPort& port : listing.ports)
        if (port.family == family) return port.number;
    return 0;
}

std::string displayTypeWith(const SpotreadListing& listing, const std::vector<std::string>& words,
                            const std::vector<std::string>& without)
{
    // The first type in listing order wins. Words match with their case, and an empty `words`
    // accepts any description, since all_of is true for an empty range.
    for (const SpotreadDisplayType& type : listing.displayTypes) {
        const bool all = std::all_of(words.begin(), words.end(),
                                     [&](const std::string& w) { return contains(type.description, w); });
        const bool none = std::none_of(without.begin(), without.end(),
                                       [&](const std::string& w) { return contains(type.description, w); });
        // A selector such as "l|n" is cut to its first character, "l", for use as the -y argument.
        if (all && none && !type.selector.empty()) return type.selector.substr(0, 1);
    }
    return {};
}

std::vector<std::string> sessionArguments(const SessionConfig& config)
{
    // Port 2, emissive, display type "l" and no correction gives -N -c 2 -e -y l. Each value is an
    // element of its own, so a correction path with blanks stays in one piece.
    std::vector<std::string> args{"-N", "-c", std::to_string(config.port)};
    if (config.mode == Mode::emissive) args.push_back("-e");
    if (config.mode == Mode::ambient) args.push_back("-a");
    if (!config.displayType.empty()) {
        args.push_back("-y");
        args.push_back(config.displayType);
    }
    if (!config.correction.empty()) {
        args.push_back("-X");
        args.push_back(config.correction);
    }
    return args;
}

const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::ok: return "ok";
    case Outcome::wrongPosition: return "wrong sensor position";
    case Outcome::needsCalibration: return "needs calibration";
    case Outcome::noInstrument: return "no instrument";
    case Outcome::communication: return "communication failure";
    case Outcome::timeout: return "time-out";
    case Outcome::badCorrection: return "correction file not read";
    case Outcome::noAmbient: return "no ambient mode";
    case Outcome::failed: return "failed";
    case Outcome::cancelled: return "cancelled";
    }
    return "failed";
}

// Meant for failures and noAmbient; another event, such as a result, would come out as failed, so
// callers test the kind first.
Outcome outcomeOf(Event kind)
{
    switch (kind) {
    case Event::wrongPosition: return Outcome::wrongPosition;
    case Event::needsCalibration: return Outcome::needsCalibration;
    case Event::noInstrument: return Outcome::noInstrument;
    case Event::communication: return Outcome::communication;
    case Event::timeout: return Outcome::timeout;
    case Event::badCorrection: return Outcome::badCorrection;
    case Event::noAmbient: return Outcome::noAmbient;
    default: return Outcome::failed;
    }
}

SpotreadSession::SpotreadSession(SpotreadSettings settings) : mySettings(std::move(settings)) {}

SpotreadSession::~SpotreadSession() { close(); }

// True while the child is held, even if its process has exited: that is noticed only when a step
// reads its end.
bool SpotreadSession::isOpen() const { return myChild != nullptr; }

pid_t SpotreadSession::pid() const { return myChild ? myChild->pid() : -1; }

// One piece of output can complete several events. They are queued and returned one per call,
// without looking at the deadline, and what a step leaves over is the first thing the next step
// sees.
SpotreadSession::Next SpotreadSession::next(Deadline deadline, OutputEvent& event)
{
    while (myQueue.empty()) {
        if (!myChild) return Next::ended;
        std::string text;
        const platform::PtyChild::ReadStatus status = myChild->readSome(text, deadline);
        if (status == platform::PtyChild::ReadStatus::timeout) return Next::timeout;
        if (status == platform::PtyChild::ReadStatus::cancelled) return Next::cancelled;
        std::vector<OutputEvent> events =
            status == platform::PtyChild::ReadStatus::data ? myReader.feed(text) : myReader.finish();
        myQueue.insert(myQueue.end(), events.begin(), events.end());
        if (status == platform::PtyChild::ReadStatus::ended && myQueue.empty()) return Next::ended;
    }
    event = std::move(myQueue.front());
    myQueue.erase(myQueue.begin());
    return Next::event;
}

// Ends the session and settles its outcome. Cancel and time-out override what was noted. At a
// plain end an earlier failure stands, so a "no instrument" line followed by an exit is reported
// as noInstrument, and only an outcome still ok becomes failed.
SpotreadResult SpotreadSession::lost(Next why, SpotreadResult failure)
{
    if (why == Next::cancelled) {
        // Mid-step it would take no 'q' until its own step ends: it goes by its pid.
        kLog.logger().speak("spotread (pid " + std::to_string(pid()) + ") ended at the run's cancel\n");
        failure = cancelledResult();
    } else if (why == Next::timeout) {
        kLog.warn("spotread (pid " + std::to_string(pid()) + ") gave no answer in time: ended");
        failure.outcome = Outcome::timeout;
        failure.text = "spotread gave no answer in time";
    } else if (failure.outcome == Outcome::ok) {
        failure.outcome = Outcome::failed;
        failure.text = "spotread ended";
    }
    // The messages above need the child's pid, so it is dropped only now. Queue and reader are
    // cleared with it, or leftovers would be taken for the next child's output.
    if (myChild) myChild->end();
    myChild.reset();
    myQueue.clear();
    myReader = SpotreadReader{};
    myAt = At::nothing;
    return failure;
}

// Replaces any running session, as the arguments are fixed at launch. A program that cannot be run
// is reported as noInstrument; no child is held then, so ensure() tries again even with the same
// arguments.
SpotreadResult SpotreadSession::start(const SessionConfig& config)
{
    close();
    myConfig = config;
    const std::vector<std::string> args = sessionArguments(config);
    Result<std::unique_ptr<platform::PtyChild>> child = platform::PtyChild::start(programOf(mySettings), args);
    if (!child) {
        SpotreadResult r;
        r.outcome = Outcome::noInstrument;
        r.text = child.error().message;
        kLog.warn("spotread cannot be run: " + r.text);
        return r;
    }
    myChild = std::move(*child);
    kLog.logger().speak("spotread " + joined(args) + " (pid " + std::to_string(myChild->pid()) + ")\n");
    return waitForPrompt(mySettings.startSeconds);
}

// Reads until spotread waits at its reading or calibration prompt. The first failure on the way is
// only noted: a prompt that follows shows that spotread went on, and the failure counts only if
// the program ends first.
SpotreadResult SpotreadSession::waitForPrompt(double seconds)
{
    const Deadline deadline = after(seconds);
    SpotreadResult failure;
    failure.outcome = Outcome::ok;
    for (;;) {
        OutputEvent e;
        const Next n = next(deadline, e);
        if (n != Next::event) return lost(n, failure);
        if (e.kind == Event::readingPrompt) {
            myAt = At::readingPrompt;
            SpotreadResult ok;
            ok.outcome = Outcome::ok;
            return ok;
        }
        if (e.kind == Event::calibrationPrompt) {
            myAt = At::calibrationPrompt;
            SpotreadResult r;
            r.outcome = Outcome::needsCalibration;
            r.text = e.text;
            return r;
        }
        // The deadline set on entry keeps running, so endless retries end as a time-out.
        if (e.kind == Event::retryPrompt) {
            myChild->write(kAnyKey);
            continue;
        }
        if ((isFailure(e.kind) || e.kind == Event::noAmbient) && failure.outcome == Outcome::ok) {
            failure.outcome = outcomeOf(e.kind);
            failure.text = e.text;
        }
    }
}

SpotreadResult SpotreadSession::ensure(const SessionConfig& config)
{
    // A session at its prompt stays for the next run; this one takes nothing more.
    if (cancelRequested()) return cancelledResult();
    // Other arguments need a new process, as does a child that was lost.
    if (!myChild || !(config == myConfig)) return start(config);
    // read() can return at its result line, before the next prompt has been read, so that prompt
    // is waited for here.
    if (myAt == At::nothing) return waitForPrompt(mySettings.readSeconds);
    SpotreadResult r;
    r.outcome = myAt == At::calibrationPrompt ? Outcome::needsCalibration : Outcome::ok;
    return r;
}

SpotreadResult SpotreadSession::open(const SessionConfig& config) { return ensure(config); }

// Sends a key at the reading prompt and follows the events to an outcome. The first failure noted
// is not undone by a retry that then brings a result, since nothing sets r.outcome back to ok.
SpotreadResult SpotreadSession::read(const SessionConfig& config)
{
    SpotreadResult ready = ensure(config);
    if (ready.outcome != Outcome::ok) return ready;
    myChild->write(kAnyKey);
    myAt = At::nothing;
    const Deadline deadline = after(mySettings.readSeconds);
    SpotreadResult r;
    r.outcome = Outcome::ok;
    bool haveResult = false;
    for (;;) {
        OutputEvent e;
        const Next n = next(deadline, e);
        if (n != Next::event) {
            // A child that ends after giving its values keeps its reading; lost() would turn an ok
            // outcome into a failure.
            if (haveResult && n == Next::ended) {
                myChild.reset();
                return r;
            }
            return lost(n, r);
        }
        switch (e.kind) {
        case Event::result:
            std::copy(e.values, e.values + 3, r.xyz);
            haveResult = true;
            // An ambient reading goes on with its lux line.
            if (config.mode != Mode::ambient && r.outcome == Outcome::ok) return r;
            break;
        case Event::ambient:
            r.lux = e.values[0];
            if (r.outcome == Outcome::ok) return r;
            break;
        case Event::readingPrompt:
            myAt = At::readingPrompt;
            // Only an ambient reading gets here with a result and no failure, when no lux line
            // came: Y stands in, so XYZ 10, 12.5, 9 gives 12.5 lux.
            if (haveResult && r.outcome == Outcome::ok) {
                r.lux = r.xyz[1];
                return r;
            }
            if (r.outcome == Outcome::ok) {
                r.outcome = Outcome::failed;
                r.text = "spotread took no reading";
            }
            return r;
        case Event::retryPrompt:
            myChild->write(kAnyKey);
            break;
        case Event::calibrationPrompt:
            myAt = At::calibrationPrompt;
            // A specific cause is kept: after a wrong-position line the caller hears
            // wrongPosition. myAt still records the prompt, so the next read() with the same
            // arguments returns needsCalibration without sending a key.
            if (r.outcome == Outcome::ok || r.outcome == Outcome::failed) {
                r.outcome = Outcome::needsCalibration;
                r.text = e.text;
            }
            return r;
        default:
            if ((isFailure(e.kind) || e.kind == Event::noAmbient) && r.outcome == Outcome::ok) {
                r.outcome = outcomeOf(e.kind);
                r.text = e.text;
                kLog.warn("spotread: " + e.text);
            }
            break;
        }
    }
}

// Prompts are answered at once, so the instrument must be in its calibration position before the
// call. Success needs "Calibration complete" with no failure noted, then a reading prompt or the
// program's end.
SpotreadResult SpotreadSession::calibrate(const SessionConfig& config)
{
    SpotreadResult ready = ensure(config);
    if (ready.outcome != Outcome::ok && ready.outcome != Outcome::needsCalibration) return ready;
    // At the reading prompt 'k' asks for a calibration; at a calibration
    // prompt spotread is already asking.
    int prompts = myAt == At::calibrationPrompt ? 1 : 0;
    myChild->write(prompts ? kAnyKey : std::string("k"));
    myAt = At::nothing;
    const Deadline deadline = after(mySettings.calibrateSeconds);
    SpotreadResult r;
    r.outcome = Outcome::ok;
    bool calibrated = false;
    for (;;) {
        OutputEvent e;
        const Next n = next(deadline, e);
        if (n != Next::event) {
            if (calibrated && n == Next::ended) {
                myChild.reset();
                return r;
            }
            return lost(n, r);
        }
        switch (e.kind) {
        case Event::calibrationPrompt:
            // Each calibration step asks once; one that asks again and again
            // is not going to finish.
            if (++prompts > 4) {
                // Four prompts get a key and the fifth gets 'q', whichever way the step began:
                // from a calibration prompt the count starts at 1, because the first answer was
                // sent before the loop.
                myChild->write("q");
                if (r.outcome == Outcome::ok) {
                    r.outcome = Outcome::failed;
                    r.text = "spotread's calibration does not finish";
                }
            } else {
                myChild->write(kAnyKey);
            }
            break;
        case Event::calibrated:
            // Not the end yet: more prompts may follow, and the reading prompt must be seen so
            // that myAt is right for the next step.
            calibrated = true;
            break;
        case Event::readingPrompt:
            myAt = At::readingPrompt;
            if (!calibrated && r.outcome == Outcome::ok) {
                r.outcome = Outcome::failed;
                r.text = "spotread did not calibrate";
            }
            return r;
        case Event::retryPrompt:
            // A failed calibration: give up; the caller decides on a retry.
            myChild->write("q");
            break;
        default:
            // Unlike in read(), a noAmbient event is passed over here, since isFailure() does not
            // cover it.
            if (isFailure(e.kind) && r.outcome == Outcome::ok) {
                r.outcome = outcomeOf(e.kind);
                r.text = e.text;
                kLog.warn("spotread: " + e.text);
            }
            break;
        }
    }
}

// With no child it only clears what the last one left. start() relies on that, because read() and
// calibrate() can let go of an ended child without clearing the queue or the reader.
void SpotreadSession::close()
{
    if (myChild) {
        // At a prompt 'q' quits; in the middle of a step the terminal keeps
        // it for spotread's next key read, which then quits. A cancelled
        // caller does not wait for that.
        myChild->write("q");
        // The cancel test comes first, so a cancelled run skips the wait of up to a second and
        // ends the child directly.
        if (cancelRequested() || !myChild->waitForExit(std::chrono::milliseconds(1000))) myChild->end();
        myChild.reset();
    }
    myQueue.clear();
    myReader = SpotreadReader{};
    myAt = At::nothing;
}

} // namespace orvane::spotread
