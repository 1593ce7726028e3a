#include "foundation/ThreadedTask.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "foundation/ProcessEnds.h"
#include "foundation/ThreadCensus.h"

namespace orvane {

/// One task's thread and its join: whoever comes first (the owner's
/// waitForEnd, the task's destructor, the process's reaping) joins it, once.
struct TaskThreadJoin {
    std::mutex lock; // held through the join
    pthread_t thread{};
    bool joined = false;
    std::atomic<bool> bodyEnded{false};
    std::string name;
    // The task's channel as start() found it: run() may free the task, and
    // the thread's handler still logs what it threw.
    myLogger log;
};

namespace {

// Thrown by exitThread and caught in threadEntry: the worker's stack unwinds
// like a return from run(), which pthread_exit's forced unwind does not
// guarantee through a catch-all handler.
struct ThreadExitRequest {};

// Every task thread that has not been joined yet.
struct TaskThreads {
    std::mutex lock;
    std::condition_variable bodyEnded;
    std::vector<std::shared_ptr<TaskThreadJoin>> threads;
};

// Never destroyed: a task thread may end while the process exits.
TaskThreads& taskThreads()
{
    static auto* all = new TaskThreads;
    return *all;
}

void forget(const std::shared_ptr<TaskThreadJoin>& join)
{
    TaskThreads& all = taskThreads();
    std::lock_guard hold(all.lock);
    std::erase(all.threads, join);
}

// False on the thread itself, which cannot wait for its own end.
bool joinTaskThread(const std::shared_ptr<TaskThreadJoin>& join)
{
    if (pthread_equal(join->thread, pthread_self())) return false;
    {
        std::lock_guard hold(join->lock);
        if (!join->joined) {
            pthread_join(join->thread, nullptr);
            join->joined = true;
        }
    }
    forget(join);
    return true;
}

} // namespace

void reapEndedTaskThreads()
{
    std::vector<std::shared_ptr<TaskThreadJoin>> ended;
    {
        TaskThreads& all = taskThreads();
        std::lock_guard hold(all.lock);
        for (const std::shared_ptr<TaskThreadJoin>& join : all.threads)
            if (join->bodyEnded.load()) ended.push_back(join);
    }
    for (const std::shared_ptr<TaskThreadJoin>& join : ended) {
        bool done = false;
        {
            // Never blocks: a thread still running its thread-local
            // destructors is left for the next reaping.
            std::unique_lock hold(join->lock, std::try_to_lock);
            if (!hold.owns_lock()) continue;
            if (!join->joined && !pthread_equal(join->thread, pthread_self()))
                join->joined = pthread_tryjoin_np(join->thread, nullptr) == 0;
            done = join->joined;
        }
        if (done) forget(join);
    }
}

std::vector<std::string> waitForTaskThreads(int milliseconds)
{
    TaskThreads& all = taskThreads();
    std::vector<std::shared_ptr<TaskThreadJoin>> threads;
    {
        std::unique_lock hold(all.lock);
        all.bodyEnded.wait_for(hold, std::chrono::milliseconds(milliseconds), [&] {
            return std::all_of(
                all.threads.begin(), all.threads.end(),
                [](const std::shared_ptr<TaskThreadJoin>& join) { return join->bodyEnded.load(); });
        });
        threads = all.threads;
    }
    std::vector<std::string> running;
    for (const std::shared_ptr<TaskThreadJoin>& join : threads) {
        if (join->bodyEnded.load())
            (void)joinTaskThread(join);
        else
            running.push_back(join->name);
    }
    return running;
}

int sleepMilliseconds(int milliseconds)
{
    if (milliseconds <= 0) return 0;
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // A signal must not cut a fixed wait short.
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
    return 0;
}

std::vector<std::string> threadsLeftAtTheEnd(int milliseconds)
{
    const EndDeadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    runProcessEndSteps(deadline);
    // Also where no step is set (a test program): the list is this area's own.
    (void)waitForTaskThreads(millisecondsUntil(deadline));
    return runningThreadsOfOurs();
}

ovThreadedTask::ovThreadedTask()
{
    myLog.setName("ovTask(unnamed)");
}

ovThreadedTask::~ovThreadedTask()
{
    myLog.print("destructor for task 'ovThreadedTask'\n");
    std::shared_ptr<TaskThreadJoin> join;
    myTaskMutex.lock();
    join = myJoin;
    myTaskMutex.unlock();
    // From another thread the task's thread ends first; on its own thread
    // (run()'s last step) the process's list joins it once it has ended.
    if (join) (void)joinTaskThread(join);
}

void ovThreadedTask::waitForEnd()
{
    std::shared_ptr<TaskThreadJoin> join;
    myTaskMutex.lock();
    join = myJoin;
    myTaskMutex.unlock();
    if (join) (void)joinTaskThread(join);
}

void ovThreadedTask::setName(const std::string& name)
{
    myName = name;
    myLog.setName(name);
}

bool ovThreadedTask::start()
{
    reapEndedTaskThreads();
    myTaskMutex.lock();
    if (!myStarted) {
        // Everything is written before the mutex opens: the worker waits for
        // it, and a task may delete itself in run(), after which start() must
        // not touch it. A failed creation still marks the task started.
        myStarted = true;
        auto join = std::make_shared<TaskThreadJoin>();
        join->name = myName.empty() ? std::string("ovThreadedTask") : myName;
        join->log = myLog;
        {
            TaskThreads& all = taskThreads();
            std::lock_guard hold(all.lock);
            if (pthread_create(&join->thread, nullptr, &ovThreadedTask::threadEntry, this) == 0) {
                all.threads.push_back(join);
                myJoin = std::move(join);
            }
        }
    }
    const bool made = myJoin != nullptr;
    myTaskMutex.unlock();
    return made;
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
    const std::shared_ptr<TaskThreadJoin> join = task->myJoin;
    task->myTaskMutex.unlock();
    if (!join) return nullptr; // only start() runs threads, and it made the record first
    long result = 0;
    {
        const ThreadCensusMember counted(join->name);
        // From here on the task may be gone: a task that keeps itself frees
        // itself as run() returns or unwinds. Only the join record is read.
        try {
            result = task->run();
        } catch (const ThreadExitRequest&) {
            result = 0;
        } catch (const std::exception& e) {
            join->log.printRed("task '%s' ended by an error: %s\n", join->name.c_str(), e.what());
            result = -1;
        } catch (...) {
            join->log.printRed("task '%s' ended by an unknown error\n", join->name.c_str());
            result = -1;
        }
    }
    TaskThreads& all = taskThreads();
    {
        std::lock_guard hold(all.lock);
        join->bodyEnded = true;
    }
    all.bodyEnded.notify_all();
    return reinterpret_cast<void*>(result);
}

ovFunctionTask::ovFunctionTask(std::string name, std::function<void()> body) : myBody(std::move(body))
{
    setName(name);
}

int ovFunctionTask::run()
{
    if (myBody) myBody();
    return 0;
}

} // namespace orvane
