// The record of the locks the main loop takes too, kept per thread by the
// locks themselves, and the report of a wait begun under one: a question to
// the main loop that the main loop, waiting for that lock, would never take
// up, or a thread's end that thread never reaches (the questions' own cases
// are MainThreadCalls_test's).
#include "foundation/HeldLocks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/LoopWake.h"
#include "foundation/MainThreadCalls.h"
#include "foundation/Mutex.h"
#include "foundation/ThreadOwner.h"
#include "support/WrongThreadReports.h"

using namespace orvane;

namespace {

std::vector<std::string> theRan;
void first() { theRan.push_back("first"); }
void second() { theRan.push_back("second"); }

} // namespace

TEST(HeldLocks, theLocksKeepTheRecordAndWhatWaitsRunsAfterTheLastLetGo)
{
    myMutex paint("paint", "a widget's paint lock");
    myMutex events("events");
    events.markTakenByMainLoop("a master's event lock");
    myMutex plain("plain");
    EXPECT_EQ(heldLoopLock(), nullptr);
    plain.lock();
    EXPECT_EQ(heldLoopLock(), nullptr) << "a lock the main loop does not take is not recorded";
    plain.unlock();

    theRan.clear();
    paint.lock();
    events.lock();
    EXPECT_STREQ(heldLoopLock(), "a master's event lock") << "the latest";
    EXPECT_TRUE(holdsLoopLock(&paint) && holdsLoopLock(&events));
    EXPECT_TRUE(whenLoopLocksLetGo(first));
    EXPECT_TRUE(whenLoopLocksLetGo(second));
    EXPECT_TRUE(whenLoopLocksLetGo(first)) << "waiting already";
    // Let go out of order: the other one is still held.
    paint.unlock();
    EXPECT_STREQ(heldLoopLock(), "a master's event lock");
    EXPECT_FALSE(holdsLoopLock(&paint));
    EXPECT_TRUE(theRan.empty()) << "one is still held";
    events.unlock();
    EXPECT_EQ(heldLoopLock(), nullptr);
    EXPECT_EQ(theRan, (std::vector<std::string>{"first", "second"}));

    // Another thread's holds are its own.
    paint.lock();
    std::thread([] { EXPECT_EQ(heldLoopLock(), nullptr); }).join();
    paint.unlock();
    theRan.clear();
    EXPECT_TRUE(whenLoopLocksLetGo(first));
    EXPECT_EQ(theRan, std::vector<std::string>{"first"}) << "at once, holding none";
}

TEST(HeldLocks, aThreadsEndAwaitedUnderALockTheMainLoopTakesIsReported)
{
    test::WrongThreadReports recorder;
    myMutex paint("paint", "a floating widget's paint lock");
    {
        myMutexLock hold(paint);
        checkNoLoopLockHeld("the drawing thread's end");
    }
    checkNoLoopLockHeld("the drawing thread's end");
    const std::vector<WrongThreadReport> reports = recorder.take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].what, "the drawing thread's end awaited holding a floating widget's paint lock");
    EXPECT_NE(reports[0].where.find("HeldLocks_test.cpp"), std::string::npos) << reports[0].where;
}

TEST(HeldLocksDeathTest, aQuestionUnderTheLockEndsATestBuildWithThePlace)
{
#ifdef ORVANE_OWNER_CHECKS_LOG
    GTEST_SKIP() << "a Release build logs a wrong thread and goes on";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(wrongThreadAborts());
    EXPECT_DEATH(
        {
            markMainLoopThread();
            myMutex events("events", "a master's event lock");
            std::thread([&] {
                myMutexLock hold(events);
                (void)callOnMainThread([] {});
            }).join();
        },
        "wrong step: a question to the main loop awaited holding a master's event lock at .*HeldLocks_test.cpp");
}
