#pragma once

// SIGTERM and SIGINT, as a logout or Ctrl-C sends them. The first asks the
// program to stop: the main loop ends at its next pass, a modal box or file
// chooser that is up closes unanswered (Dialogs.h), and every wait that can
// end early for a stop does. The second ends the process at once, with what
// is saved by then: the first one's end may be stuck, and a session manager
// that sends a second signal will not wait for it.
//
// Threads: every member may be called from any thread; the handler itself
// only sets a flag, notes the time and wakes the loops (all
// async-signal-safe), or calls _exit.

#include <chrono>
#include <optional>

namespace orvane {

/// Makes SIGTERM and SIGINT stop the program as above.
void installStopSignalHandlers();

/// Whether a stop was asked (by a signal or requestStop).
bool stopRequested();
/// When the first stop was asked; none before.
std::optional<std::chrono::steady_clock::time_point> stopRequestedAt();

/// What a first stop signal does, without one (tests, and a program that
/// stops for a reason of its own).
void requestStop();
/// Forgets a stop: the next signal is a first one again (tests).
void clearStopForTest();

} // namespace orvane
