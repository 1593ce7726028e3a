#include "foundation/ThreadedTask.h"

#include <time.h>

#include <cerrno>
#include <exception>

namespace orvane {

namespace {
// Thrown by exitThread and caught in threadEntry: the worker's stack unwinds
// like a return from run(), which pthread_exit's forced unwind does not
// guarantee through a catch-all handler.
struct ThreadExitRequest {};
} // namespace

int sleepMilliseconds(int milliseconds)
{
    if (milliseconds <= 0) return 0;
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // A signal must not cut a fixed wait short.
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
    return 0;
}

ovThreadedTask::ovThreadedTask()
{
    myLog.setName("ovTask(unnamed)");
}

ovThreadedTask::~ovThreadedTask()
{
    myLog.print("destructor for task 'ovThreadedTask'\n");
}

void ovThreadedTask::setName(const std::string& name)
{
    myName = name;
    myLog.setName(name);
}

bool ovThreadedTask::start()
{
    myTaskMutex.lock();
    if (!myStarted) {
        // Everything is written before the mutex opens: the worker waits for
        // it, and a task may delete itself in run(), after which start() must
        // not touch it. A failed creation still marks the task started.
        myStarted = true;
        pthread_t thread{};
        if (pthread_create(&thread, nullptr, &ovThreadedTask::threadEntry, this) == 0) {
            myThread = thread;
            // The task never joins its thread: the system reclaims it when run() returns.
            pthread_detach(thread);
        }
    }
    myTaskMutex.unlock();
    return true;
}

void ovThreadedTask::pause()
{
    myLog.print("ovThreadedTask::pause()\n");
    myPaused = true;
}

void ovThreadedTask::resume()
{
    myLog.print("ovThreadedTask::resume()\n");
    myPaused = false;
}

void ovThreadedTask::exit()
{
    myLog.print("ovThreadedTask::exit()\n");
    myExitRequested = true;
}

std::string ovThreadedTask::getName() const
{
    return myName;
}

bool ovThreadedTask::isStarted() const
{
    return myStarted;
}

bool ovThreadedTask::isPaused() const
{
    return myPaused;
}

bool ovThreadedTask::isActive() const
{
    return isStarted() && !isPaused();
}

bool ovThreadedTask::isExitRequested() const
{
    return myExitRequested;
}

myLogger& ovThreadedTask::getLogger()
{
    return myLog;
}

void ovThreadedTask::sleep(int milliseconds)
{
    sleepMilliseconds(milliseconds);
}

void ovThreadedTask::setSleepPeriod(int milliseconds)
{
    mySleepPeriod = milliseconds;
}

void ovThreadedTask::exitThread()
{
    myThread = pthread_t{};
    myPaused = false;
    // Last: whoever waits for the task's end may delete it once this is seen.
    myStarted = false;
    throw ThreadExitRequest{};
}

bool ovThreadedTask::keepRunning()
{
    const bool wasPaused = myPaused;
    if (wasPaused) {
        myLog.print("pausing task '%s'\n", myName.c_str());
        while (myPaused) {
            if (myExitRequested) {
                myLog.print("abort request of task '%s'\n", myName.c_str());
                return false;
            }
            sleep(myPausePeriod);
        }
    } else {
        sleep(mySleepPeriod);
    }
    if (myExitRequested) {
        myLog.print("abort request of task '%s'\n", myName.c_str());
        return false;
    }
    if (wasPaused) myLog.print("resuming task '%s'\n", myName.c_str());
    return true;
}

void* ovThreadedTask::threadEntry(void* argument)
{
    auto* task = static_cast<ovThreadedTask*>(argument);
    // Wait until start() has let go of the task.
    task->myTaskMutex.lock();
    task->myTaskMutex.unlock();
    long result = 0;
    try {
        result = task->run();
    } catch (const ThreadExitRequest&) {
        result = 0;
    } catch (const std::exception& e) {
        task->myLog.printRed("task '%s' ended by an error: %s\n", task->myName.c_str(), e.what());
        result = -1;
    } catch (...) {
        task->myLog.printRed("task '%s' ended by an unknown error\n", task->myName.c_str());
        result = -1;
    }
    return reinterpret_cast<void*>(result);
}

} // namespace orvane
