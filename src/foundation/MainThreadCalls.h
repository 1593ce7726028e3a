#pragma once

// Work that belongs to the main loop's thread, asked for on any thread: FLTK
// (the dialogs, the toolkit's native editors and value windows) is that
// thread's alone, since it holds FLTK's lock and runs FLTK's events. This
// area cannot reach the main loop; the program's start-up installs a runner
// that hands tasks to it (the shell's postToMainThread). On the main loop's
// thread, and while no runner takes a task (tests, the start-up), a task runs
// on the calling thread at once.
//
// A call that waits for its task (a question) waits as long as the main loop
// lives, however busy it is. It is dropped, never run, only when the main
// loop is ending what asked (dropMainThreadCalls for the asker its thread
// works for), when the runner that took it is replaced or removed, or when
// the main loop has ended (endMainThreadCalls).
//
// Threads: everything here may be called from any thread. A task runs with
// none of the caller's locks that the caller does not hold itself: a task
// handed over runs on the main loop, outside every lock of ours.

#include <chrono>
#include <functional>

#include "foundation/CallPlace.h"

namespace orvane {

/// Hands a task to the main loop's thread, which runs the tasks in the order
/// handed; false when it cannot (nothing runs them yet, or any more).
using MainThreadRunner = std::function<bool(std::function<void()>)>;

/// Installs the runner (empty: none). The calls waiting on the one before
/// are dropped: it may never run what it took. `pickUp`: how long a call
/// waits for the main loop to start its task before it says so on standard
/// error (it goes on waiting).
void setMainThreadRunner(MainThreadRunner runner, std::chrono::milliseconds pickUp = std::chrono::seconds(10));

/// The main loop has ended: the calls waiting are dropped, and so is every
/// later callOnMainThread from another thread until a runner is installed
/// again (runOnMainThread hands its tasks over as before).
void endMainThreadCalls();

/// At once on the main loop's thread or when no runner takes the task;
/// otherwise handed over, to run after what was handed over before it.
void runOnMainThread(std::function<void()> task);

/// For a holder whose captures are the last references to what the main
/// loop owns (a viewer, a widget's windows): it runs and goes on the main
/// loop's thread, as runOnMainThread hands it, or at once there and while
/// no runner is installed (tests, the start-up). Once the main loop takes
/// no task (its runner declines it: the browser's shutdown removed the
/// poster; or the loop has ended and no runner takes it), it is kept to the
/// process's end instead, never run nor let go on the calling thread.
void letGoOnMainThread(std::function<void()> holder);

/// As runOnMainThread, and waits until the task has run: true then. False
/// when the call was dropped (see above): the task never runs, and the
/// caller takes it as not asked, never as an answer. Asked off the main
/// loop by a thread that holds a lock the main loop takes too (the frame
/// turn, HeldLocks.h), it is reported at `where` before it waits: the main
/// loop may be waiting for that lock, and would never take the task up.
bool callOnMainThread(const std::function<void()>& task, CallPlace where = CallPlace::current());

/// The calling thread's calls are `asker`'s from now on (a viewer instance
/// whose loop the thread runs, a run), until it says another; nullptr:
/// nobody's. Each call of this begins afresh: an asker dropped before is not.
void setMainThreadAsker(const void* asker);

/// Drops the calls of `asker` waiting for the main loop, and every later one
/// of the threads that ask for it, until they set their asker again. The
/// main loop calls it as it ends what asked, before it waits for the threads
/// that asked (a viewer's teardown).
void dropMainThreadCalls(const void* asker);

} // namespace orvane
