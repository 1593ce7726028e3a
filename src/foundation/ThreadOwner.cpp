/*
 * Turns a failed ownership check into a report. reportWrongThread and reportWrongStep fill a
 * WrongThreadReport and a text line and hand them to report(), which calls the installed handler
 * or, without one, prints the line to standard error and then aborts or returns. The handler and
 * the set of places already seen live in one Reporting object under one mutex.
 */
#include "foundation/ThreadOwner.h"

#include "foundation/Mutex.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>

// The sanitizers' runtimes print a symbolised stack; elsewhere glibc's
// backtrace stands in.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace orvane {

namespace {

struct Reporting {
    std::mutex lock;
    std::function<void(const WrongThreadReport&)> handler;
    std::set<std::string> logged; // places already logged (log mode)
};

// Never destroyed: a thread may still check while the process ends.
Reporting& reporting()
{
    static auto* state = new Reporting;
    return *state;
}

bool abortsByDefault()
{
#ifdef ORVANE_OWNER_CHECKS_ABORT
    return true;
#else
    return false;
#endif
}

std::string idText(std::thread::id id)
{
    // The default id belongs to no running thread, so it is free to stand for the main loop.
    if (id == std::thread::id()) return "the main loop";
    std::ostringstream text;
    text << "thread " << id;
    return text.str();
}

void printStack()
{
    // The symbol is weak: its address is null unless a sanitizer runtime is linked in, so it must
    // be tested before the call.
    if (__sanitizer_print_stack_trace) {
        __sanitizer_print_stack_trace();
        return;
    }
    void* frames[32];
    const int count = backtrace(frames, 32);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

} // namespace

bool ThreadOwner::guardHeldByCaller() const noexcept
{
    // calledOnOwner() comes here only after an acquire load has seen myGuarded true, which makes
    // the pointer that guardBy() wrote before it visible to this thread.
    return myGuard && myGuard->heldByThisThread();
}

bool wrongThreadAborts()
{
    // Worked out on the first call and kept, so a later change of the environment variable has no
    // effect. A value other than exactly "abort" or "log" falls back to the build's choice.
    static const bool aborts = [] {
        const char* mode = std::getenv("ORVANE_OWNER_CHECKS");
        if (mode && std::strcmp(mode, "abort") == 0) return true;
        if (mode && std::strcmp(mode, "log") == 0) return false;
        return abortsByDefault();
    }();
    return aborts;
}

namespace {

std::string placeText(const orvane::CallPlace& where)
{
    // This text is also the key of Reporting::logged, so two calls on the same line of one
    // function count as one place.
    return std::string(where.file_name()) + ":" + std::to_string(where.line()) + " (" + where.function_name() + ")";
}

// The handler's, or the build's mode: `line` on standard error, once a place
// when the process goes on.
void report(const WrongThreadReport& report, const std::string& line)
{
    Reporting& state = reporting();
    std::function<void(const WrongThreadReport&)> handler;
    bool first = true;
    {
        std::lock_guard hold(state.lock);
        // Copied so that it runs after the lock is released: a handler that caused another report,
        // or installed a handler, would otherwise lock this mutex a second time on the same
        // thread.
        handler = state.handler;
        // A place reported to a handler is not recorded, so it can still be printed once the
        // handler is gone.
        if (!handler) first = state.logged.insert(report.where).second;
    }
    if (handler) {
        handler(report);
        return;
    }
    const bool aborting = wrongThreadAborts();
    if (!aborting && !first) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    if (aborting) {
        printStack();
        std::abort();
    }
}

} // namespace

void ThreadOwner::reportWrongThread(const char* what, const orvane::CallPlace& where, std::thread::id owner)
{
    WrongThreadReport made;
    made.what = what && *what ? what : "owned state";
    made.where = placeText(where);
    made.caller = std::this_thread::get_id();
    made.owner = owner;
    report(made, "wrong thread: " + made.what + " reached at " + made.where + " on " + idText(made.caller) +
                     "; its owner is " + idText(made.owner));
}

void ThreadOwner::reportWrongStep(const std::string& step, const orvane::CallPlace& where)
{
    WrongThreadReport made;
    made.what = step;
    made.where = placeText(where);
    made.caller = std::this_thread::get_id();
    report(made, "wrong step: " + made.what + " at " + made.where + " on " + idText(made.caller));
}

ScopedWrongThreadHandler::ScopedWrongThreadHandler(std::function<void(const WrongThreadReport&)> handler)
{
    Reporting& state = reporting();
    std::lock_guard hold(state.lock);
    myEarlier = std::move(state.handler);
    state.handler = std::move(handler);
}

ScopedWrongThreadHandler::~ScopedWrongThreadHandler()
{
    Reporting& state = reporting();
    std::lock_guard hold(state.lock);
    // Puts back what the constructor found, so nested objects must end in the reverse order of
    // their creation.
    state.handler = std::move(myEarlier);
}

} // namespace orvane
