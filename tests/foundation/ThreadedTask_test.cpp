/*
 * Drives ovThreadedTask through small subclasses and also checks myMutex and the sleep helper.
 * Results come from atomics in the subclasses and from the debug output, which the fixture
 * collects under a lock because workers write it from their own threads. Waits for a worker's
 * progress mostly poll with a limit of about five seconds, so a stuck worker fails the test
 * instead of hanging there. The last tests cover tasks that free themselves on their own thread,
 * where the starter must not rely on the task once it runs.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Logger.h"
#include "foundation/Mutex.h"
#include "foundation/ThreadedTask.h"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// Collects the debugger output of every thread.
class DebugCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback holds a pointer to the fixture, so TearDown has to remove it before the
        // fixture goes.
        setDebugOutput([this](std::string_view text) {
            std::lock_guard hold(lock);
            lines.emplace_back(text);
        });
    }
    void TearDown() override { setDebugOutput({}); }
    // Hands out a copy, so a test can search the lines while workers go on adding to them.
    std::vector<std::string> taken()
    {
        std::lock_guard hold(lock);
        return lines;
    }
    // Calls done without holding the lock: most conditions call taken(), which locks the same
    // mutex, and std::mutex must not be locked twice by one thread.
    bool waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
        return done();
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

// keepRunning() and sleep() without a thread: the test calls them itself.
class Probe : public ovThreadedTask {
public:
    int run() override { return 0; }
    void sleep(int milliseconds) override { sleeps.push_back(milliseconds); }
    std::vector<int> sleeps;
};

class Looper : public ovThreadedTask {
public:
    // Pause and exit take effect inside keepRunning(), so steps stands still while the task is
    // paused and the loop ends after exit(). runs shows whether a second start() began another
    // thread.
    int run() override
    {
        ++runs;
        while (keepRunning()) ++steps;
        finished = true;
        return 0;
    }
    std::atomic<int> runs{0};
    std::atomic<int> steps{0};
    std::atomic<bool> finished{false};
};

class Thrower : public ovThreadedTask {
public:
    int run() override
    {
        entered = true;
        throw std::runtime_error("bad input");
    }
    std::atomic<bool> entered{false};
};

class Quitter : public ovThreadedTask {
public:
    int run() override
    {
        exitThread();
        reachedAfterExit = true; // never runs
        return 0;
    }
    std::atomic<bool> reachedAfterExit{false};
};

} // namespace

TEST_F(DebugCapture, keepRunningSleepsTheSleepPeriodQuietly)
{
    Probe task;
    task.setName("probe");
    EXPECT_TRUE(task.keepRunning());
    task.setSleepPeriod(0);
    EXPECT_TRUE(task.keepRunning());
    // The first entry is the default period of 10. A period of 0 still calls sleep once.
    EXPECT_EQ(task.sleeps, (std::vector<int>{10, 0}));
    EXPECT_TRUE(taken().empty());
}

TEST_F(DebugCapture, pausedTaskAskedToExitReturnsFalseWithoutAResume)
{
    Probe task;
    task.setName("probe");
    task.pause();
    task.exit();
    // Drops whatever was written so far, so both lines expected below come from keepRunning()
    // itself. No worker runs in this test, so the lock is not needed. Nobody resumes the task
    // either: if the exit request did not end the pause, the call would not return.
    lines.clear();
    EXPECT_FALSE(task.keepRunning());
    EXPECT_TRUE(task.sleeps.empty());
    EXPECT_EQ(taken(), (std::vector<std::string>{"pausing task 'probe'\n", "abort request of task 'probe'\n"}));
}

TEST_F(DebugCapture, workerPausesAndResumesBetweenSteps)
{
    Looper task;
    task.setName("loop");
    task.setSleepPeriod(1);
    EXPECT_FALSE(task.isActive());
    EXPECT_TRUE(task.start());
    EXPECT_TRUE(task.start()); // a second start starts nothing
    ASSERT_TRUE(waitFor([&] { return task.steps > 2; }));
    EXPECT_TRUE(task.isActive());
    task.pause();
    EXPECT_FALSE(task.isActive());
    // isActive() changes at once, but the worker may still be in the middle of a step. Its own
    // message shows that it has reached the pause, and only then is steps steady enough to be
    // read.
    ASSERT_TRUE(waitFor([&] {
        const auto l = taken();
        return std::find(l.begin(), l.end(), "pausing task 'loop'\n") != l.end();
    }));
    const int pausedAt = task.steps;
    // Long against the sleep period of 1 ms, so a worker that was not paused would have gone many
    // steps further.
    std::this_thread::sleep_for(120ms);
    EXPECT_EQ(task.steps, pausedAt);
    task.resume();
    ASSERT_TRUE(waitFor([&] { return task.steps > pausedAt; }));
    task.exit();
    ASSERT_TRUE(waitFor([&] { return task.finished.load(); }));
    EXPECT_EQ(task.runs, 1);
    const auto l = taken();
    EXPECT_NE(std::find(l.begin(), l.end(), "resuming task 'loop'\n"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "abort request of task 'loop'\n"), l.end());
}

TEST_F(DebugCapture, nothingThrownByRunLeavesTheThread)
{
    Thrower task;
    task.setName("thrower");
    ::testing::internal::CaptureStderr();
    task.start();
    // An exception that left a thread's function would end the whole process, so finding this line
    // shows that it was caught and logged with its text.
    ASSERT_TRUE(waitFor([&] {
        const auto l = taken();
        return std::find(l.begin(), l.end(), "task 'thrower' ended by an error: bad input\n") != l.end();
    }));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(task.entered);
}

TEST_F(DebugCapture, exitThreadEndsTheThreadAndClearsTheFlags)
{
    Quitter task;
    task.start();
    ASSERT_TRUE(waitFor([&] { return !task.isStarted(); }));
    // Gives the thread time to reach the line after exitThread(), should that call ever return.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(task.reachedAfterExit);
    EXPECT_FALSE(task.isPaused());
}

TEST_F(DebugCapture, destructorNamesTheBaseTask)
{
    {
        Probe task;
        task.setName("named");
    }
    // The name given by setName() does not appear; the destructor's line carries the base class
    // name. The inner scope makes the destructor run before this check.
    EXPECT_EQ(taken(), std::vector<std::string>{"destructor for task 'ovThreadedTask'\n"});
}

TEST_F(DebugCapture, lockReportsAWaitOnlyWhenAskedAndHeld)
{
    myMutex mutex("m");
    ::testing::internal::CaptureStderr();
    mutex.lock(true, "free"); // not held before: no report
    mutex.unlock();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(taken().empty());

    // Held by this thread, so that the waiter has to wait and its report is due.
    mutex.lock();
    std::atomic<bool> got{false};
    ::testing::internal::CaptureStderr();
    std::thread waiter([&] {
        mutex.lock(true, "waiter");
        got = true;
        mutex.unlock();
    });
    // Time for the waiter to arrive while the mutex is still held; a lock found free is not
    // reported.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(got);
    mutex.unlock();
    // After the join the waiter writes nothing more, so the captured text is complete.
    waiter.join();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, ".$e[0;30m");
    EXPECT_EQ(taken(), std::vector<std::string>{"got lock... from waiter\n"});

    lines.clear();
    mutex.lock();
    std::thread quiet([&] {
        // The same wait with reporting turned off leaves no line.
        mutex.lock(false, "quiet");
        mutex.unlock();
    });
    std::this_thread::sleep_for(20ms);
    mutex.unlock();
    quiet.join();
    EXPECT_TRUE(taken().empty());
}

TEST(SleepMilliseconds, waitsAtLeastTheTime)
{
    // The steady clock is not moved by changes of the system time, so the difference is the real
    // wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sleepMilliseconds(20), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
    EXPECT_EQ(sleepMilliseconds(0), 0);
}

namespace {
// Deletes itself as its last step, as the widgets' page-query task does.
class SelfDeletingTask : public ovThreadedTask {
public:
    explicit SelfDeletingTask(std::atomic<int>& done) : myDone(done) {}
    int run() override
    {
        // The reference is copied to a local first, since reading the member after the delete
        // would read freed memory. The counter belongs to the test and outlives the task, so it
        // may be raised afterwards and counts only tasks that are gone.
        std::atomic<int>& done = myDone;
        delete this;
        ++done;
        return 0;
    }

private:
    std::atomic<int>& myDone;
};
} // namespace

// Regression: start() wrote the started flag and read it back after the new
// thread could already have run and freed the task (AddressSanitizer saw it).
TEST(ThreadedTask, taskThatDeletesItselfIsNotTouchedAfterStart)
{
    std::atomic<int> done{0};
    constexpr int kTasks = 200;
    // The pointer is not kept, as the task owns itself and must come from new. Many short tasks
    // make it likely that some are freed before start() returns, so its result must not be read
    // from the task.
    for (int i = 0; i < kTasks; ++i) EXPECT_TRUE((new SelfDeletingTask(done))->start());
    for (int i = 0; i < 500 && done.load() < kTasks; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(done.load(), kTasks);
}

namespace {
// Keeps itself through a hold that its run() takes over, as the calibration
// runs do, so the hold's end frees the task on its own thread: here while
// what run() threw unwinds it.
class SelfKeptThrower : public ovThreadedTask {
public:
    SelfKeptThrower(std::function<void()> fail, std::shared_future<void> go, std::atomic<bool>& freed)
        : myFail(std::move(fail)), myGo(std::move(go)), myFreed(freed)
    {
    }
    ~SelfKeptThrower() override { myFreed = true; }
    int run() override
    {
        // The move empties the member and so ends the cycle of a task that holds itself. From here
        // the local is the hold, and leaving run() by return or by exception drops it.
        const std::shared_ptr<SelfKeptThrower> keep = std::move(mySelf);
        myGo.wait(); // until the starter has let go: this hold is the last
        // When this throws, keep is destroyed before a handler outside run() gets the exception.
        // The task is then already gone, so that handler needs its own copy of the name.
        myFail();
        return 0;
    }
    // Set by the test before start(); until run() takes it over, it keeps the task alive by
    // itself.
    std::shared_ptr<SelfKeptThrower> mySelf;

private:
    std::function<void()> myFail;
    std::shared_future<void> myGo;
    std::atomic<bool>& myFreed;
};
} // namespace

// Regression: the thread's handler logged through the task after the
// unwinding had freed it (a heap-use-after-free under AddressSanitizer).
TEST_F(DebugCapture, aSelfKeptTaskWhoseRunThrowsIsLoggedByNameAfterItIsFreed)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* logged;
    };
    // A standard exception brings a text for the log line, while a thrown int has none and is
    // logged as unknown.
    const Case cases[] = {
        {"kept-standard", [] { throw std::runtime_error("bad input"); }, "task 'kept-standard' ended by an error: bad input\n"},
        {"kept-other", [] { throw 42; }, "task 'kept-other' ended by an unknown error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> freed{false};
        // Lives outside the inner block because it is set only after the block has dropped the
        // test's hold.
        std::promise<void> go;
        {
            auto task = std::make_shared<SelfKeptThrower>(c.fail, go.get_future().share(), freed);
            task->setName(c.name);
            task->mySelf = task;
            ::testing::internal::CaptureStderr();
            ASSERT_TRUE(task->start());
        }
        // The test's pointer is gone by now, so the worker's hold is the last and the task is
        // freed on the worker's thread.
        go.set_value();
        EXPECT_TRUE(waitFor([&] {
            const auto l = taken();
            return std::find(l.begin(), l.end(), c.logged) != l.end();
        }));
        // The thread may still be running after its line was logged. Waiting for it comes before
        // the read of freed and before the locals it uses go out of scope.
        EXPECT_TRUE(waitForTaskThreads(5000).empty());
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(freed) << "the task's own hold was its last";
    }
}
