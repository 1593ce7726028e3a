#pragma once

#include <pthread.h>

#include <atomic>
#include <string>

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
/// Thread safety: pause, resume, exit and the is...() queries may be called
/// from any thread; start() is serialised. setName and the channel belong to
/// the controlling thread. Destroying a task neither stops nor waits for its
/// thread: destroy it after run() has finished, or from run() as its last step.
class ovThreadedTask {
public:
    ovThreadedTask();
    virtual ~ovThreadedTask();
    ovThreadedTask(const ovThreadedTask&) = delete;
    ovThreadedTask& operator=(const ovThreadedTask&) = delete;

    virtual void setName(const std::string& name);
    /// Starts the thread once; a second call starts nothing. Returns started.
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
    pthread_t myThread{};
};

} // namespace orvane
