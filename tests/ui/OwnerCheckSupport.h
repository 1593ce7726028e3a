#pragma once

// What the owner checks' tests share: a thread that takes a master's UI
// thread (and with the images layout's master the viewer's record, as the
// viewer thread does) and runs its passes, and the reports of wrong reaches,
// gathered instead of aborting.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/ThreadOwner.h"
#include "ui/layers/LayerMaster.h"

namespace orvane::test {

/// Takes the master's UI thread and runs its passes until it stops, then
/// gives the thread back.
class OwnerThread {
public:
    explicit OwnerThread(std::shared_ptr<qvlLayerMaster> master) : myMaster(std::move(master)) {}
    ~OwnerThread() { stop(); }
    OwnerThread(const OwnerThread&) = delete;
    OwnerThread& operator=(const OwnerThread&) = delete;

    void start()
    {
        myThread = std::thread([this] {
            myMaster->takeUIThread();
            myTaken = true;
            while (!myDone) {
                myMaster->runDelayedActions();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            myMaster->giveUIThreadBack();
        });
        while (!myTaken)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop()
    {
        myDone = true;
        if (myThread.joinable()) myThread.join();
    }
    std::thread::id id() const { return myThread.get_id(); }
    /// Hands the task over and returns once it has run there.
    void runThere(const std::function<void()>& task)
    {
        std::atomic<bool> ran = false;
        myMaster->runOnUIThread([&] {
            task();
            ran = true;
        });
        while (!ran)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::shared_ptr<qvlLayerMaster> myMaster;
    std::thread myThread;
    std::atomic<bool> myTaken = false;
    std::atomic<bool> myDone = false;
};

/// Every wrong reach while it lives, from any thread; none aborts.
struct WrongThreadReports {
    std::mutex lock;
    std::vector<WrongThreadReport> seen;
    ScopedWrongThreadHandler handler{[this](const WrongThreadReport& report) {
        std::lock_guard hold(lock);
        seen.push_back(report);
    }};
    std::vector<WrongThreadReport> take()
    {
        std::lock_guard hold(lock);
        return std::exchange(seen, {});
    }
};

} // namespace orvane::test
