#include "foundation/MainThreadCalls.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/HeldLocks.h"
#include "foundation/LoopWake.h"

namespace orvane {

namespace {

// Whom one thread's calls are for, from one setMainThreadAsker to the next.
struct Asker {
    const void* key = nullptr;
    bool dropped = false;
};

// One call's hand-shake: the main loop starts the task only while the caller
// still waits, and a call is dropped only before its task starts.
struct Call {
    enum class State { waiting, running, done, dropped };
    State state = State::waiting;
    std::condition_variable changed;
    std::shared_ptr<Asker> asker;
};

// The runner and the calls' records, under one lock: a call, its hand-shake
// and the drops that may end it are decided under it.
struct Calls {
    std::mutex lock;
    MainThreadRunner runner;
    std::chrono::milliseconds pickUp{std::chrono::seconds(10)};
    bool ended = false;
    // Handed over and not started.
    std::vector<std::shared_ptr<Call>> waiting;
    // Those some thread asks for now.
    std::vector<std::shared_ptr<Asker>> askers;
    // The holders no main loop took: what they hold lives to the process's end.
    std::vector<std::function<void()>> kept;
};

// Never destroyed: a thread may still hand a task over while the process ends.
Calls& calls()
{
    static auto* all = new Calls;
    return *all;
}

// The calling thread's; it leaves the list with its thread at the latest.
struct ThreadAsker {
    std::shared_ptr<Asker> asker;
    ThreadAsker() = default;
    ThreadAsker(const ThreadAsker&) = delete;
    ThreadAsker& operator=(const ThreadAsker&) = delete;
    ~ThreadAsker()
    {
        if (!asker) return;
        std::lock_guard hold(calls().lock);
        std::erase(calls().askers, asker);
    }
};
thread_local ThreadAsker theThreadAsker;

// Under the lock.
void drop(Call& call)
{
    if (call.state != Call::State::waiting) return;
    call.state = Call::State::dropped;
    call.changed.notify_all();
}

void dropAllWaiting(Calls& all)
{
    for (const std::shared_ptr<Call>& call : all.waiting) drop(*call);
    all.waiting.clear();
}

void forget(Calls& all, const std::shared_ptr<Call>& call) { std::erase(all.waiting, call); }

// False when no runner took the task; it is then still the caller's. One
// taken is moved out as it runs, so that what it holds ends on the main
// loop's thread, not with the caller's copy of the holder.
bool handOver(const MainThreadRunner& runner, const std::shared_ptr<std::function<void()>>& task)
{
    return runner && runner([task] {
        std::function<void()> run;
        run.swap(*task);
        if (run) run();
    });
}

MainThreadRunner currentRunner()
{
    std::lock_guard hold(calls().lock);
    return calls().runner;
}

} // namespace

void setMainThreadRunner(MainThreadRunner runner, std::chrono::milliseconds pickUp)
{
    Calls& all = calls();
    std::lock_guard hold(all.lock);
    all.runner = std::move(runner);
    all.pickUp = pickUp;
    all.ended = false;
    dropAllWaiting(all);
}

void endMainThreadCalls()
{
    Calls& all = calls();
    std::lock_guard hold(all.lock);
    all.ended = true;
    dropAllWaiting(all);
}

void setMainThreadAsker(const void* asker)
{
    Calls& all = calls();
    std::lock_guard hold(all.lock);
    std::shared_ptr<Asker>& mine = theThreadAsker.asker;
    if (mine) std::erase(all.askers, mine);
    mine.reset();
    if (!asker) return;
    mine = std::make_shared<Asker>();
    mine->key = asker;
    all.askers.push_back(mine);
}

void dropMainThreadCalls(const void* asker)
{
    if (!asker) return;
    Calls& all = calls();
    std::lock_guard hold(all.lock);
    for (const std::shared_ptr<Asker>& each : all.askers)
        if (each->key == asker) each->dropped = true;
    std::erase_if(all.waiting, [asker](const std::shared_ptr<Call>& call) {
        if (!call->asker || call->asker->key != asker) return false;
        drop(*call);
        return true;
    });
}

void runOnMainThread(std::function<void()> task)
{
    if (!task) return;
    if (onMainLoopThread()) {
        task();
        return;
    }
    const auto shared = std::make_shared<std::function<void()>>(std::move(task));
    if (!handOver(currentRunner(), shared)) (*shared)();
}

void letGoOnMainThread(std::function<void()> holder)
{
    if (!holder) return;
    if (onMainLoopThread()) {
        holder();
        return;
    }
    MainThreadRunner runner;
    bool ended = false;
    {
        std::lock_guard hold(calls().lock);
        runner = calls().runner;
        ended = calls().ended;
    }
    if (!runner && !ended) {
        holder();
        return;
    }
    const auto shared = std::make_shared<std::function<void()>>(std::move(holder));
    if (handOver(runner, shared)) return;
    std::lock_guard hold(calls().lock);
    calls().kept.push_back(std::move(*shared));
}

bool callOnMainThread(const std::function<void()>& task, CallPlace where)
{
    if (!task) return true;
    if (onMainLoopThread()) {
        task();
        return true;
    }
    // Also while no runner takes it (tests, the start-up): the same call
    // waits once the loop runs.
    checkNoLoopLockHeld("a question to the main loop", where);
    Calls& all = calls();
    const auto call = std::make_shared<Call>();
    MainThreadRunner runner;
    std::chrono::milliseconds pickUp{0};
    {
        std::lock_guard hold(all.lock);
        call->asker = theThreadAsker.asker;
        if (all.ended || (call->asker && call->asker->dropped)) return false;
        runner = all.runner;
        pickUp = all.pickUp;
        if (runner) all.waiting.push_back(call);
    }
    if (!runner) {
        task();
        return true;
    }
    // `task` is the caller's, who waits: it is only run while the caller does.
    const auto body = std::make_shared<std::function<void()>>([call, &task] {
        Calls& all = calls();
        {
            std::lock_guard hold(all.lock);
            if (call->state != Call::State::waiting) return;
            call->state = Call::State::running;
            forget(all, call);
        }
        task();
        std::lock_guard hold(all.lock);
        call->state = Call::State::done;
        call->changed.notify_all();
    });
    if (!handOver(runner, body)) {
        // The runner takes nothing now (its loop has not started): at once,
        // unless the call was dropped meanwhile.
        {
            std::lock_guard hold(all.lock);
            if (call->state != Call::State::waiting) return false;
            call->state = Call::State::running;
            forget(all, call);
        }
        task();
        return true;
    }
    std::unique_lock hold(all.lock);
    bool late = false;
    const auto noticed = std::chrono::steady_clock::now() + pickUp;
    for (;;) {
        switch (call->state) {
        case Call::State::done: return true;
        case Call::State::dropped: return false;
        case Call::State::running: call->changed.wait(hold); continue;
        case Call::State::waiting: break;
        }
        if (late) {
            call->changed.wait(hold);
        } else if (call->changed.wait_until(hold, noticed) == std::cv_status::timeout &&
                   call->state == Call::State::waiting) {
            // A busy main loop, or one that waits for something of this
            // thread's: said once, and the wait goes on.
            late = true;
            std::fprintf(stderr, "a call waits for the main loop (%lld ms so far)\n",
                         static_cast<long long>(pickUp.count()));
        }
    }
}

} // namespace orvane
