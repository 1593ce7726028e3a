#include "foundation/MainThreadCalls.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "foundation/LoopWake.h"

namespace orvane {

namespace {

struct RunnerSlot {
    std::mutex lock;
    MainThreadRunner runner;
    std::chrono::milliseconds pickUp{std::chrono::seconds(10)};
};

// Never destroyed: a thread may still hand a task over while the process ends.
RunnerSlot& runnerSlot()
{
    static auto* slot = new RunnerSlot;
    return *slot;
}

// The calls of callOnMainThread under way on the main loop's thread.
std::atomic<int> theCallsRunning{0};

struct CountedCall {
    CountedCall() { ++theCallsRunning; }
    ~CountedCall() { --theCallsRunning; }
    CountedCall(const CountedCall&) = delete;
    CountedCall& operator=(const CountedCall&) = delete;
};

// False when no runner took the task; it is then still the caller's. One
// taken is moved out as it runs, so that what it holds ends on the main
// loop's thread, not with the caller's copy of the holder.
bool handOver(const std::shared_ptr<std::function<void()>>& task, std::chrono::milliseconds* pickUp = nullptr)
{
    MainThreadRunner runner;
    {
        std::lock_guard hold(runnerSlot().lock);
        runner = runnerSlot().runner;
        if (pickUp) *pickUp = runnerSlot().pickUp;
    }
    return runner && runner([task] {
        std::function<void()> run;
        run.swap(*task);
        if (run) run();
    });
}

// One call's hand-shake: the main loop starts the task only while the caller
// still waits, and the caller gives up only before it starts.
struct Call {
    enum class State { waiting, running, done, dropped };
    std::mutex lock;
    std::condition_variable changed;
    State state = State::waiting;
};

} // namespace

void setMainThreadRunner(MainThreadRunner runner, std::chrono::milliseconds pickUp)
{
    std::lock_guard hold(runnerSlot().lock);
    runnerSlot().runner = std::move(runner);
    runnerSlot().pickUp = pickUp;
}

void runOnMainThread(std::function<void()> task)
{
    if (!task) return;
    if (onMainLoopThread()) {
        task();
        return;
    }
    const auto shared = std::make_shared<std::function<void()>>(std::move(task));
    if (!handOver(shared)) (*shared)();
}

bool callOnMainThread(const std::function<void()>& task)
{
    if (!task) return true;
    if (onMainLoopThread()) {
        const CountedCall counted;
        task();
        return true;
    }
    const auto call = std::make_shared<Call>();
    // `task` is the caller's, who waits: it is only run while the caller does.
    const auto body = std::make_shared<std::function<void()>>([call, &task] {
        {
            std::lock_guard hold(call->lock);
            if (call->state != Call::State::waiting) return;
            call->state = Call::State::running;
        }
        {
            const CountedCall counted;
            task();
        }
        {
            std::lock_guard hold(call->lock);
            call->state = Call::State::done;
        }
        call->changed.notify_all();
    });
    std::chrono::milliseconds pickUp{0};
    if (!handOver(body, &pickUp)) {
        task();
        return true;
    }
    using Clock = std::chrono::steady_clock;
    std::unique_lock hold(call->lock);
    Clock::time_point deadline = Clock::now() + pickUp;
    for (;;) {
        switch (call->state) {
        case Call::State::done: return true;
        case Call::State::dropped: return false;
        case Call::State::running: call->changed.wait(hold); continue;
        case Call::State::waiting: break;
        }
        const Clock::time_point now = Clock::now();
        if (theCallsRunning > 0) deadline = std::max(deadline, now + pickUp);
        if (now >= deadline) {
            call->state = Call::State::dropped;
            return false;
        }
        // In steps: another call that the main loop starts meanwhile keeps this one waiting.
        call->changed.wait_until(hold, std::min(deadline, now + std::chrono::milliseconds(100)));
    }
}

} // namespace orvane
