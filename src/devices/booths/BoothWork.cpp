#include "devices/booths/BoothWork.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "devices/booths/detail/BoothLog.h"
#include "foundation/ThreadCensus.h"

namespace orvane {

namespace {

struct BoothQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> work;
    // Counts of work queued and work run: a wait is for a count.
    std::uint64_t queued = 0;
    std::uint64_t done = 0;
    bool ending = false;
    std::thread thread;
    std::thread::id threadId;
    // Starts and ends take turns under it; the thread never takes it.
    std::mutex control;
};

// Never destroyed: the program's end finishes the thread first.
BoothQueue& queue()
{
    static BoothQueue& q = *new BoothQueue;
    return q;
}

void runQueue()
{
    const ThreadCensusMember counted("booth work");
    BoothQueue& q = queue();
    std::unique_lock lock(q.lock);
    for (;;) {
        q.changed.wait(lock, [&] { return !q.work.empty() || q.ending; });
        if (q.work.empty()) return;
        std::function<void()> next = std::move(q.work.front());
        q.work.pop_front();
        lock.unlock();
        try {
            next();
        } catch (const std::exception& e) {
            booth::debug("booth work failed: %s\n", e.what());
        }
        next = nullptr;
        lock.lock();
        ++q.done;
        q.changed.notify_all();
    }
}

} // namespace

bool onBoothThread()
{
    BoothQueue& q = queue();
    std::lock_guard lock(q.lock);
    return q.threadId == std::this_thread::get_id();
}

void queueBoothWork(std::function<void()> work)
{
    if (!work) return;
    if (onBoothThread()) {
        work();
        return;
    }
    BoothQueue& q = queue();
    std::lock_guard control(q.control);
    std::unique_lock lock(q.lock);
    q.work.push_back(std::move(work));
    ++q.queued;
    q.changed.notify_all();
    if (q.threadId != std::thread::id()) return;
    try {
        // Made under the queue's lock: the thread's first step waits for it,
        // so it knows itself before it runs anything.
        q.thread = std::thread(runQueue);
        q.threadId = q.thread.get_id();
    } catch (const std::system_error& e) {
        // No thread: what was queued runs here, in order.
        booth::debug("no booth thread: %s\n", e.what());
        while (!q.work.empty()) {
            std::function<void()> next = std::move(q.work.front());
            q.work.pop_front();
            lock.unlock();
            next();
            lock.lock();
            ++q.done;
        }
        q.changed.notify_all();
    }
}

void waitForBoothWork()
{
    if (onBoothThread()) return;
    BoothQueue& q = queue();
    std::unique_lock lock(q.lock);
    const std::uint64_t until = q.queued;
    q.changed.wait(lock, [&] { return q.done >= until; });
}

void finishBoothWork()
{
    if (onBoothThread()) return;
    BoothQueue& q = queue();
    std::lock_guard control(q.control);
    std::thread thread;
    {
        std::lock_guard lock(q.lock);
        if (!q.thread.joinable()) return;
        q.ending = true;
        thread = std::move(q.thread);
    }
    q.changed.notify_all();
    thread.join();
    std::lock_guard lock(q.lock);
    q.ending = false;
    q.threadId = std::thread::id();
}

} // namespace orvane
