#pragma once

// Tasks handed to the main loop from other threads, held until the test,
// playing the main loop, runs them: through the main-loop calls' runner
// (MainLoopTasks), or through the shell's poster (ManualEntryTyping.h).

#include <deque>
#include <functional>
#include <mutex>

#include "foundation/MainThreadCalls.h"

namespace orvane::test {

class HandedTasks {
public:
    HandedTasks() = default;
    HandedTasks(const HandedTasks&) = delete;
    HandedTasks& operator=(const HandedTasks&) = delete;

    void hand(std::function<void()> task)
    {
        std::lock_guard hold(myLock);
        myTasks.push_back(std::move(task));
    }
    /// Runs what was handed so far, in order.
    void run()
    {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard hold(myLock);
            tasks.swap(myTasks);
        }
        for (std::function<void()>& task : tasks)
            task();
    }

private:
    std::mutex myLock;
    std::deque<std::function<void()>> myTasks;
};

/// The main loop's runner while it lives: runOnMainThread and
/// callOnMainThread from other threads hand their tasks here.
class MainLoopTasks : public HandedTasks {
public:
    MainLoopTasks()
    {
        setMainThreadRunner([this](std::function<void()> task) {
            hand(std::move(task));
            return true;
        });
    }
    ~MainLoopTasks() { setMainThreadRunner({}); }
};

} // namespace orvane::test
