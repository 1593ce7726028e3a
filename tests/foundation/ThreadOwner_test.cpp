/*
 * Checks which threads may reach state that has a ThreadOwner: the thread it is bound to, the
 * marked main loop while it is unbound, or a holder of its lock. Most tests set up a recorder,
 * call check() here and on a worker that is joined, and then count the reports. The main loop mark
 * is shared by the whole process, so tests set it themselves or lift it only for a scope. The
 * death test uses no recorder, as there the report must end the process.
 */
#include "foundation/ThreadOwner.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/LoopWake.h"
#include "foundation/Mutex.h"
#include "support/MainLoopMark.h"
#include "support/WrongThreadReports.h"

using namespace orvane;

namespace {

using Recorder = test::WrongThreadReports;

// The join comes before the return, so locals captured by reference outlive the thread and its
// reports are complete when they are counted.
template <class F>
void onOtherThread(F f)
{
    std::thread thread(f);
    thread.join();
}

} // namespace

// Before any main loop runs, an unbound owner is every thread's: the
// program's start-up stays quiet. The test main marks one; a test says
// where it has none, and the mark comes back after it.
TEST(ThreadOwner, anUnboundOwnerIsEveryThreadsWhileNoMainLoopRuns)
{
    const std::thread::id marked = mainLoopThread();
    EXPECT_EQ(marked, std::this_thread::get_id()) << "the test main marks its thread";
    Recorder recorder;
    {
        test::ScopedNoMainLoop noLoop;
        ThreadOwner owner("the record");
        owner.check();
        onOtherThread([&] { owner.check(); });
        onOtherThread([] { checkOnMainLoop("FLTK"); });
    }
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_EQ(mainLoopThread(), marked);
    onOtherThread([] { checkOnMainLoop("FLTK"); });
    EXPECT_EQ(recorder.count(), 1u) << "marked again";
}

TEST(ThreadOwner, eachOwnershipAcceptsItsOwnThreadAndReportsAnyOtherWithThePlace)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture; they get the worker's id
        // as an argument.
        void (*setUp)(ThreadOwner&, std::thread::id worker);
        bool mainLoopPasses;
        bool workerPasses;
    };
    const Case cases[] = {
        {"unbound: the main loop's", [](ThreadOwner&, std::thread::id) {}, true, false},
        {"bound to the worker", [](ThreadOwner& o, std::thread::id worker) { o.bind(worker); }, false, true},
        {"bound here", [](ThreadOwner& o, std::thread::id) { o.bindToThisThread(); }, true, false},
        {"bound to the worker, released",
         [](ThreadOwner& o, std::thread::id worker) {
             o.bind(worker);
             o.release();
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        ThreadOwner owner("the record");
        // The worker waits for its turn, so its id is bound while it lives.
        std::mutex gate;
        // Taken before the worker starts, which holds it at the gate until the binding and this
        // thread's own check are done.
        std::unique_lock held(gate);
        std::thread worker([&] {
            std::lock_guard turn(gate);
            owner.check();
        });
        c.setUp(owner, worker.get_id());
        owner.check();
        // Must come before the join, or the worker would wait for the gate and this thread for the
        // worker.
        held.unlock();
        worker.join();
        // Each side that should not pass adds one report: for "bound to the worker" that is 1 for
        // this thread and 0 for the worker.
        EXPECT_EQ(recorder.count(), std::size_t(!c.mainLoopPasses) + std::size_t(!c.workerPasses));
    }
}

TEST(ThreadOwner, aReportNamesTheStateThePlaceAndBothThreads)
{
    markMainLoopThread();
    Recorder recorder;
    ThreadOwner owner("the viewer's record");
    std::thread::id callerId;
    onOtherThread([&] {
        // Saved from inside the thread, because a joined std::thread no longer has its id.
        callerId = std::this_thread::get_id();
        owner.check();
    });
    ASSERT_EQ(recorder.count(), 1u);
    const WrongThreadReport& report = recorder.seen[0];
    EXPECT_EQ(report.what, "the viewer's record");
    // The place is that of the check() call in this file. Only the name and the colon are
    // compared, so the line may move.
    EXPECT_NE(report.where.find("ThreadOwner_test.cpp:"), std::string::npos) << report.where;
    EXPECT_EQ(report.caller, callerId);
    // An unbound owner is reported with the empty id, although the main loop is the thread it
    // accepts.
    EXPECT_EQ(report.owner, std::thread::id());
}

TEST(ThreadOwner, onlyTheOwnerGivesItBackAndTheMainLoopCheckFollowsTheMarkedLoop)
{
    markMainLoopThread();
    Recorder recorder;
    ThreadOwner owner;
    owner.bindToThisThread();
    // A refused release returns false and must leave the binding as it was, which the next line
    // checks.
    onOtherThread([&] { EXPECT_FALSE(owner.releaseFromThisThread()); });
    EXPECT_EQ(owner.thread(), std::this_thread::get_id());
    EXPECT_TRUE(owner.releaseFromThisThread());
    EXPECT_EQ(owner.thread(), std::thread::id());

    checkOnMainLoop("FLTK");
    onOtherThread([] { checkOnMainLoop("FLTK"); });
    EXPECT_EQ(recorder.count(), 1u);
}

// State a lock guards besides its thread: its thread passes, and any other
// thread while it holds the lock; another thread without it does not.
TEST(ThreadOwner, aGuardedOwnerIsItsThreadOrWhoeverHoldsItsLock)
{
    markMainLoopThread();
    Recorder recorder;
    auto lock = std::make_shared<myMutex>("paint");
    ThreadOwner owner("a patch's UI");
    // The owner is never bound here, so the main loop still passes without taking the lock.
    owner.guardBy(lock);
    owner.check();
    onOtherThread([&] {
        myMutexLock hold(*lock);
        owner.check();
    });
    EXPECT_EQ(recorder.count(), 0u) << "the main loop, and a holder of the lock on another thread";
    onOtherThread([&] { owner.check(); });
    EXPECT_EQ(recorder.count(), 1u) << "another thread without the lock";
    {
        // Held by this thread is not held by another one.
        myMutexLock hold(*lock);
        // The lock is held for the whole life of the other thread, so asking only whether it is
        // locked would let that thread pass. The holder has to be the caller.
        onOtherThread([&] { owner.check(); });
    }
    EXPECT_EQ(recorder.count(), 2u);
}

TEST(ThreadOwnerDeathTest, aWrongThreadEndsATestBuildWithThePlace)
{
#ifdef ORVANE_OWNER_CHECKS_LOG
    GTEST_SKIP() << "a Release build logs a wrong thread and goes on";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(wrongThreadAborts());
    // The block marks the main loop itself, so the worker is the wrong thread for the unbound
    // owner. The child must die and its stderr must match the pattern, where .* covers the folders
    // before the file name.
    EXPECT_DEATH(
        {
            markMainLoopThread();
            ThreadOwner owner("the layout's UI");
            std::thread([&] { owner.check(); }).join();
        },
        "wrong thread: the layout's UI reached at .*ThreadOwner_test.cpp");
}
