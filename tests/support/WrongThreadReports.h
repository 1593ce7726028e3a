#pragma once

// Collects the owner checks' reports while it lives, in place of the build's
// abort (foundation/ThreadOwner.h): a test sees a check fire and goes on.

#include <cstddef>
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
    /// The reports so far, and none kept.
    std::vector<WrongThreadReport> take()
    {
        std::lock_guard hold(lock);
        return std::exchange(seen, {});
    }
    std::size_t count()
    {
        std::lock_guard hold(lock);
        return seen.size();
    }
};

} // namespace orvane::test
