#pragma once

// Work that belongs to the main loop's thread, asked for on any thread: FLTK
// (the dialogs, the toolkit's native editors and value windows) is that
// thread's alone, since it holds FLTK's lock and runs FLTK's events. This
// area cannot reach the main loop; the program's start-up installs a runner
// that hands tasks to it (the shell's postToMainThread). On the main loop's
// thread, and while no runner takes a task (tests, the start-up, the end), a
// task runs on the calling thread at once.
//
// Threads: everything here may be called from any thread. A task runs with
// none of the caller's locks that the caller does not hold itself: a task
// handed over runs on the main loop, outside every lock of ours.

#include <chrono>
#include <functional>

namespace orvane {

/// Hands a task to the main loop's thread, which runs the tasks in the order
/// handed; false when it cannot (nothing runs them yet, or any more).
using MainThreadRunner = std::function<bool(std::function<void()>)>;

/// Installs the runner (empty: none). `pickUp`: how long callOnMainThread
/// waits for the main loop to start a task before it gives up.
void setMainThreadRunner(MainThreadRunner runner, std::chrono::milliseconds pickUp = std::chrono::seconds(10));

/// At once on the main loop's thread or when no runner takes the task;
/// otherwise handed over, to run after what was handed over before it.
void runOnMainThread(std::function<void()> task);

/// As runOnMainThread, and waits until the task has run: true then. False
/// when the main loop has not started it within the pick-up time (its thread
/// waits for something the caller holds, say): the task never runs and the
/// caller answers as if cancelled. While the main loop's thread is inside
/// another such call (a dialog still open) the wait goes on: that call ends.
bool callOnMainThread(const std::function<void()>& task);

} // namespace orvane
