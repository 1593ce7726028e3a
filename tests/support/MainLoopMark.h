#pragma once

// The test main marks its thread as the main loop before every test, so the
// main loop's checks (FLTK, the floating widgets, an unbound ThreadOwner) are
// as strict as in the program. A test that plays the main loop on another
// thread marks that one (markMainLoopThread); the next test starts marked
// afresh.

#include <thread>

#include "foundation/LoopWake.h"

namespace orvane::test {

/// While it lives no main loop is marked, and every thread passes the main
/// loop's checks, as in the program before its loop starts. Only for a test
/// that drives main-loop passes from several threads on purpose; say why
/// beside it. Restores the earlier mark.
class ScopedNoMainLoop {
public:
    ScopedNoMainLoop() : myEarlier(mainLoopThread()) { markMainLoopThread(std::thread::id()); }
    ~ScopedNoMainLoop() { markMainLoopThread(myEarlier); }
    ScopedNoMainLoop(const ScopedNoMainLoop&) = delete;
    ScopedNoMainLoop& operator=(const ScopedNoMainLoop&) = delete;

private:
    std::thread::id myEarlier;
};

} // namespace orvane::test
