#include "foundation/HeldLocks.h"

#include <string>

#include "foundation/ThreadOwner.h"

namespace orvane {

namespace {

// Fixed arrays: the record is kept while memory may be short (the
// out-of-memory box waits on it), and a take must stay cheap. Holds nested
// deeper than the array are counted only; their names are not needed, a
// report names the latest of those kept.
constexpr int kKept = 16;
constexpr int kWaiting = 4;

struct Holds {
    const void* locks[kKept] = {};
    const char* names[kKept] = {};
    int kept = 0;
    int deeper = 0;
    void (*waiting[kWaiting])() = {};
    int waitingCount = 0;
    bool running = false; // the waiting tasks run now: one that holds a lock and lets go must not start them again
};

thread_local Holds tHolds;

void runWaiting(Holds& holds) noexcept
{
    if (holds.running) return;
    holds.running = true;
    // A task may add another, or take and let go of a lock itself.
    while (holds.waitingCount > 0 && holds.kept == 0 && holds.deeper == 0) {
        void (*task)() = holds.waiting[0];
        for (int i = 1; i < holds.waitingCount; ++i) holds.waiting[i - 1] = holds.waiting[i];
        --holds.waitingCount;
        task();
    }
    holds.running = false;
}

} // namespace

void noteLoopLockTaken(const void* lock, const char* what) noexcept
{
    Holds& holds = tHolds;
    if (holds.kept == kKept) {
        ++holds.deeper;
        return;
    }
    holds.locks[holds.kept] = lock;
    holds.names[holds.kept] = what;
    ++holds.kept;
}

void noteLoopLockLetGo(const void* lock) noexcept
{
    Holds& holds = tHolds;
    bool found = false;
    for (int i = holds.kept; i-- > 0;) {
        if (holds.locks[i] != lock) continue;
        for (int j = i + 1; j < holds.kept; ++j) {
            holds.locks[j - 1] = holds.locks[j];
            holds.names[j - 1] = holds.names[j];
        }
        --holds.kept;
        found = true;
        break;
    }
    // Let go of a hold that was only counted (or of one this thread never
    // noted: a lock marked while it was held).
    if (!found && holds.deeper > 0) --holds.deeper;
    if (holds.kept == 0 && holds.deeper == 0 && holds.waitingCount > 0) runWaiting(holds);
}

const char* heldLoopLock() noexcept
{
    const Holds& holds = tHolds;
    if (holds.kept > 0) return holds.names[holds.kept - 1];
    return holds.deeper > 0 ? "a lock the main loop takes" : nullptr;
}

bool holdsLoopLock(const void* lock) noexcept
{
    const Holds& holds = tHolds;
    for (int i = 0; i < holds.kept; ++i)
        if (holds.locks[i] == lock) return true;
    return false;
}

void checkNoLoopLockHeld(const char* awaited, CallPlace where)
{
    const char* held = heldLoopLock();
    if (!held) return;
    ThreadOwner::reportWrongStep(std::string(awaited) + " awaited holding " + held, where);
}

bool whenLoopLocksLetGo(void (*task)()) noexcept
{
    if (!task) return true;
    Holds& holds = tHolds;
    for (int i = 0; i < holds.waitingCount; ++i)
        if (holds.waiting[i] == task) return true;
    if (holds.waitingCount == kWaiting) return false;
    holds.waiting[holds.waitingCount++] = task;
    if (holds.kept == 0 && holds.deeper == 0) runWaiting(holds);
    return true;
}

} // namespace orvane
