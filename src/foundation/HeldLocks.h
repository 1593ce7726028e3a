#pragma once

// Which of the locks that the main loop takes too the calling thread holds:
// the frame turn (platform::GLFrameTurn), a floating widget's paint lock, a
// master's paint and event locks. The drawing threads take them as well. A
// thread that holds one and then waits for the main loop (a question,
// callOnMainThread) or for the end of a thread that takes it (the viewer
// thread) waits for ever once that other thread waits for the lock: the
// floating widget the main loop draws next asks for the turn the asker
// holds. Such a wait is reported as it begins (checkNoLoopLockHeld), as a
// wrong thread is (ThreadOwner.h: an abort in every build but Release, one
// line a place there).
//
// The locks keep the record themselves (the frame turn, and a myMutex made
// with a name for it), so it costs a thread-local push and pop a take.
//
// Threads: each thread has its own record; every function here is about the
// calling thread, and any thread may call it.

#include "foundation/CallPlace.h"

namespace orvane {

/// The calling thread has taken `lock` (only its address counts), named
/// `what` in reports (a literal that outlives the hold). A lock taken again
/// inside its own hold counts once more.
void noteLoopLockTaken(const void* lock, const char* what) noexcept;
/// The calling thread has let go of `lock`, once. Runs what waits for the
/// thread to hold none (whenLoopLocksLetGo) when that was the last.
void noteLoopLockLetGo(const void* lock) noexcept;

/// The name of the lock the calling thread took last of those it holds;
/// null when it holds none.
const char* heldLoopLock() noexcept;
/// Whether the calling thread holds `lock`.
bool holdsLoopLock(const void* lock) noexcept;

/// Reports a wait for `awaited` ("a question to the main loop", "the viewer
/// thread's end") that the calling thread begins while it holds one of the
/// locks; nothing when it holds none. The report names the lock and `where`.
void checkNoLoopLockHeld(const char* awaited, CallPlace where = CallPlace::current());

/// Runs `task` on the calling thread as soon as it holds none of the locks:
/// at once when it holds none now, else right after it lets go of the last
/// one. A task already waiting is not added twice; a task must not throw.
/// False, and nothing runs, when too many already wait (a few fit).
bool whenLoopLocksLetGo(void (*task)()) noexcept;

} // namespace orvane
