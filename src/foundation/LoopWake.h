#pragma once

// The wait between the passes of a thread's loop (the main loop, the viewer's
// pump): the thread sleeps until something is there for it. Whoever hands a
// loop work from another thread (a posted task, a redraw request, a queued
// window message) calls wakeLoops(); what a pass itself leaves for a later
// pass (a timeout, a write still under way) asks with nextPassBy().
//
// Threads: wakeLoops from any thread, and from a signal handler; the rest
// belongs to the thread that waits.

#include <chrono>
#include <optional>
#include <span>
#include <thread>

namespace orvane {

using LoopClock = std::chrono::steady_clock;

/// The longest a loop sleeps with nothing to do: a flag that some thread sets
/// without waking the loops is still seen within it.
inline constexpr std::chrono::milliseconds kLongestLoopWait{1000};

/// Ends the wait of every thread in waitForLoopWork, or its next wait when it
/// is in a pass. Any thread; async-signal-safe.
void wakeLoops();

/// The calling thread's next waitForLoopWork ends by `when` at the latest.
/// Kept for that one wait: what is still to do asks again on its next pass.
void nextPassBy(LoopClock::time_point when);
/// nextPassBy(now): the next pass comes without waiting for anything.
void passAgain();

/// Waits until one of `readable` is ready to read, wakeLoops() is called
/// (since this thread's last wait ended), `timeout` passes, the time
/// nextPassBy asked for comes, or kLongestLoopWait. No timeout: only the
/// last two. True when the wait ended before its time.
bool waitForLoopWork(std::span<const int> readable, std::optional<std::chrono::milliseconds> timeout);

/// The program's main loop runs on the calling thread from now on (its loop
/// says so once, as it starts; every test program's main says so as well).
void markMainLoopThread();
/// The main loop runs on `thread` from now on; the default id: none runs (a
/// test that drives the passes itself from several threads, for its length).
void markMainLoopThread(std::thread::id thread);
/// The thread marked; the default id while none is.
std::thread::id mainLoopThread();
/// True on the thread that runs the main loop, and on every thread while no
/// main loop runs: the program's start-up, before its loop, runs on the
/// thread that becomes the main loop's.
bool onMainLoopThread();

} // namespace orvane
