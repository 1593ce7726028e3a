#pragma once

// A clock for the engine's time seam that moves only when asked: a pause of
// the engine, a reading that takes time. Calendar time starts at a fixed
// moment, so stamps written by the engine are fixed too.

#include <ctime>
#include <functional>

#include "plugins/framework/EngineClock.h"

namespace orvane::test {

class VirtualClock final : public EngineClock {
public:
    explicit VirtualClock(std::time_t start = 1710000000) : myStart(start) {}

    void sleepMilliseconds(int milliseconds) override
    {
        sleptMilliseconds += milliseconds;
        ++sleeps;
        advance(milliseconds);
        if (onSleep) onSleep(milliseconds);
    }
    double steadySeconds() override { return myMilliseconds / 1000.0; }
    std::time_t now() override { return myStart + std::time_t(myMilliseconds / 1000); }

    void advance(long long milliseconds) { myMilliseconds += milliseconds; }

    long long sleptMilliseconds = 0;
    int sleeps = 0;
    /// Runs after every pause (a test raises a cancel flag here, say).
    std::function<void(int milliseconds)> onSleep;

private:
    std::time_t myStart;
    long long myMilliseconds = 0;
};

} // namespace orvane::test
