#pragma once

// A test's record of the owner checks' reports: while it lives, a wrong
// thread is noted here instead of ending the test program.

#include <mutex>
#include <utility>
#include <vector>

#include "foundation/ThreadOwner.h"

namespace orvane::test {

struct WrongThreadReports {
    std::mutex lock;
    std::vector<WrongThreadReport> seen;
    ScopedWrongThreadHandler handler{[this](const WrongThreadReport& report) {
        std::lock_guard hold(lock);
        seen.push_back(report);
    }};
    /// The reports since the last take, oldest first.
    std::vector<WrongThreadReport> take()
    {
        std::lock_guard hold(lock);
        return std::exchange(seen, {});
    }
};

} // namespace orvane::test
