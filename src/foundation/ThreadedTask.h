#pragma once

#include <pthread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Logger.h"
#include "foundation/Mutex.h"

namespace orvane {

/// Sleeps through the operating system; returns 0.
int sleepMilliseconds(int milliseconds);

/// The base of every worker thread: start() runs run() once on a new thread;
/// other threads pause, resume and stop it through flags that the worker
/// polls in keepRunning(). Requests, not preemption: a worker that never calls
/// keepRunning() is neither paused nor stopped.
///
/// Thread safety: pause, resume, exit, waitForEnd and the is...() queries may
/// be called from any thread; start() is serialised. setName and the channel
/// belong to the controlling thread.
///
/// Lifetime: a task's thread is never left detached. Its owner asks it to end
/// (exit, or the task's own way out) and waits for it (waitForEnd) before
/// anything the thread uses goes. Destroying a task on another thread waits
/// for its thread, so destroy it once run() has been asked to end. A task that
/// frees itself as run()'s last step leaves its thread to the process's list
/// of task threads, joined soon after (reapEndedTaskThreads) and at the latest
/// as the program ends (waitForTaskThreads).
class ovThreadedTask {
public:
    ovThreadedTask();
    virtual ~ovThreadedTask();
    ovThreadedTask(const ovThreadedTask&) = delete;
    ovThreadedTask& operator=(const ovThreadedTask&) = delete;

    virtual void setName(const std::string& name);
    /// Starts the thread once; a second call starts nothing. True when a
    /// thread runs the task (false: the system made none).
    virtual bool start();
    virtual void pause();
    virtual void resume();
    virtual void exit();
    virtual std::string getName() const;
    virtual bool isStarted() const;
    virtual bool isPaused() const;
    virtual bool isActive() const;
    virtual bool isExitRequested() const;
    virtual myLogger& getLogger();
    virtual void sleep(int milliseconds);
    virtual void setSleepPeriod(int milliseconds);
    /// The thread's body; its result is the thread's exit value.
    virtual int run() = 0;
    /// Clears started and paused and ends the worker's thread with exit value
    /// 0, unwinding its stack; only from within run() on the task's own thread.
    virtual void exitThread();
    /// Sleeps between steps (or waits while paused); false once exit is requested.
    virtual bool keepRunning();
    /// Waits until the task's thread has ended (at once when it never started
    /// or was waited for). On the task's own thread it returns at once: a
    /// thread cannot wait for its own end.
    void waitForEnd();

    /// The thread start routine: runs task->run(). Nothing thrown by run()
    /// leaves the thread; it is logged on the task's channel instead.
    static void* threadEntry(void* task);

protected:
    int pausePeriod() const { return myPausePeriod; }
    int sleepPeriod() const { return mySleepPeriod.load(); }

private:
    std::string myName;
    std::atomic<bool> myStarted{false};
    myMutex myTaskMutex;
    std::atomic<bool> myPaused{false};
    std::atomic<bool> myExitRequested{false};
    std::atomic<int> mySleepPeriod{10};
    int myPausePeriod = 50;
    myLogger myLog;
    /// The thread and whoever joins it; shared with the process's list, which
    /// outlives a task that frees itself.
    std::shared_ptr<struct TaskThreadJoin> myJoin;
};

/// A task whose body is one function, for threads that need no steps of
/// their own: its owner keeps it and waits for it (waitForEnd) as for any task.
class ovFunctionTask : public ovThreadedTask {
public:
    ovFunctionTask(std::string name, std::function<void()> body);
    int run() override;

private:
    std::function<void()> myBody;
};

/// Joins the threads of tasks that freed themselves and whose run() has
/// returned. Any thread; each join is quick (the thread is past its body).
void reapEndedTaskThreads();
/// Joins every task thread still in the process's list, waiting at most
/// `milliseconds` for those whose run() has not returned; returns their
/// names (empty: every task thread has ended). The end of the program.
std::vector<std::string> waitForTaskThreads(int milliseconds);
/// The program's end: the process-wide owners' end steps in their order
/// (ProcessEnds.h), then waitForTaskThreads, all within `milliseconds`; then
/// the names of every thread of ours that still runs (ThreadCensus.h):
/// empty at the end of a program that ended them all.
std::vector<std::string> threadsLeftAtTheEnd(int milliseconds);

} // namespace orvane
