#pragma once

// Which thread a piece of state belongs to, checked as the code runs, in the
// manner of a sequence checker. State that one thread owns (a view's UI, the
// viewer's record, FLTK) keeps a ThreadOwner beside it; its mutators and
// accessors call check(), which compares the calling thread with the owner.
// A wrong thread is reported with the call's place: in every build but
// Release the process then aborts, so a wrong reach fails each test that
// walks it, not only when ThreadSanitizer happens to see the two accesses
// close together; in Release it is logged once for each place and the call
// goes on. ORVANE_OWNER_CHECKS=abort or =log in the environment overrides
// the build's choice.
//
// An unbound owner is the main loop's thread (and, while none is marked,
// every thread's: the program's start-up, before its loop starts; every test
// program marks its main thread, LoopWake.h).
//
// Threads: every member may be called from any thread.

#include <atomic>
#include <functional>
#include <memory>
#include "foundation/CallPlace.h"
#include <string>
#include <thread>

#include "foundation/LoopWake.h"

namespace orvane {

class myMutex;

/// One wrong reach: what was reached, where, on which thread, and whose it is.
struct WrongThreadReport {
    std::string what;
    std::string where; // "file:line (function)"
    std::thread::id caller;
    std::thread::id owner; // the default id: the main loop's
};

class ThreadOwner {
public:
    /// `what` names the state in reports ("the viewer's record"); a literal.
    explicit ThreadOwner(const char* what = "") noexcept : myWhat(what) {}
    ThreadOwner(const ThreadOwner&) = delete;
    ThreadOwner& operator=(const ThreadOwner&) = delete;

    /// The calling thread owns the state from now on.
    void bindToThisThread() noexcept { myThread.store(std::this_thread::get_id()); }
    void bind(std::thread::id thread) noexcept { myThread.store(thread); }
    /// Back to the main loop, if the calling thread owns it; true then.
    bool releaseFromThisThread() noexcept
    {
        std::thread::id self = std::this_thread::get_id();
        return myThread.compare_exchange_strong(self, std::thread::id());
    }
    /// Back to the main loop, whoever has it.
    void release() noexcept { myThread.store(std::thread::id()); }
    /// The bound thread; the default id while the main loop has it.
    std::thread::id thread() const noexcept { return myThread.load(); }

    /// Besides its thread, whoever holds `lock` owns the state from now on
    /// (state that other threads change by design, each under the one lock,
    /// while its thread runs its queue). Called once, before other threads
    /// check it.
    void guardBy(std::shared_ptr<const myMutex> lock) noexcept
    {
        myGuard = std::move(lock);
        myGuarded.store(bool(myGuard), std::memory_order_release);
    }
    /// Whether the calling thread is the owner.
    bool calledOnOwner() const noexcept
    {
        const std::thread::id owner = myThread.load(std::memory_order_relaxed);
        if (owner == std::thread::id() ? onMainLoopThread() : owner == std::this_thread::get_id()) return true;
        return myGuarded.load(std::memory_order_acquire) && guardHeldByCaller();
    }
    /// Reports the call when the calling thread is not the owner.
    void check(orvane::CallPlace where = orvane::CallPlace::current()) const
    {
        if (!calledOnOwner()) reportWrongThread(myWhat, where, myThread.load());
    }
    const char* what() const noexcept { return myWhat; }

    /// What check() does on a wrong thread: the handler's call, or the
    /// build's default (see the top of this file).
    static void reportWrongThread(const char* what, const orvane::CallPlace& where, std::thread::id owner);
    /// The same report for a step the calling thread takes in the wrong
    /// state of its locks (a wait for the main loop while it holds the frame
    /// turn, a context made current without it): `step` says what was done,
    /// and becomes the report's `what`; its owner is the default id.
    static void reportWrongStep(const std::string& step, const orvane::CallPlace& where);

private:
    bool guardHeldByCaller() const noexcept;

    std::atomic<std::thread::id> myThread{};
    std::atomic<bool> myGuarded{false};
    std::shared_ptr<const myMutex> myGuard; // set once, before myGuarded
    const char* myWhat;
};

/// Checks that the caller runs on the main loop's thread (FLTK, the floating
/// widgets): a report as ThreadOwner::check makes.
inline void checkOnMainLoop(const char* what, orvane::CallPlace where = orvane::CallPlace::current())
{
    if (!onMainLoopThread()) ThreadOwner::reportWrongThread(what, where, std::thread::id());
}

/// Whether a wrong thread ends the process (the build's choice, or the
/// environment's).
bool wrongThreadAborts();

/// Replaces what a wrong thread does while it lives (tests that show a check
/// firing): reports go to `handler`, and nothing aborts. Restores the
/// earlier handler when it ends.
class ScopedWrongThreadHandler {
public:
    explicit ScopedWrongThreadHandler(std::function<void(const WrongThreadReport&)> handler);
    ~ScopedWrongThreadHandler();
    ScopedWrongThreadHandler(const ScopedWrongThreadHandler&) = delete;
    ScopedWrongThreadHandler& operator=(const ScopedWrongThreadHandler&) = delete;

private:
    std::function<void(const WrongThreadReport&)> myEarlier;
};

} // namespace orvane
