// Work for the main loop's thread asked for on another: handed over and
// waited for however long the main loop takes, dropped (never run) only when
// the main loop ends what asked or ends itself, and run at once where no
// runner takes it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <iterator>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Dialogs.h"
#include "foundation/LoopWake.h"
#include "foundation/MainThreadCalls.h"
#include "foundation/Mutex.h"
#include "support/WrongThreadReports.h"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// The test's thread is the main loop; it serves what was handed over when asked.
struct MainLoop {
    MainLoop()
    {
        markMainLoopThread();
        setMainThreadRunner(
            [this](std::function<void()> task) {
                if (declines) return false;
                std::lock_guard hold(lock);
                tasks.push_back(std::move(task));
                return true;
            },
            500ms);
    }
    ~MainLoop() { setMainThreadRunner({}); }
    void serve()
    {
        std::deque<std::function<void()>> taken;
        {
            std::lock_guard hold(lock);
            taken.swap(tasks);
        }
        for (const std::function<void()>& task : taken) task();
    }
    std::size_t waiting()
    {
        std::lock_guard hold(lock);
        return tasks.size();
    }
    // Serves until `done` is ready.
    template <class T>
    T serveUntil(std::future<T>& done)
    {
        while (done.wait_for(1ms) != std::future_status::ready) serve();
        return done.get();
    }
    std::mutex lock;
    std::deque<std::function<void()>> tasks;
    std::atomic<bool> declines{false};
};

// Notes the thread it ends on.
struct Held {
    explicit Held(std::atomic<std::thread::id>& endedOn) : myEndedOn(endedOn) {}
    ~Held() { myEndedOn = std::this_thread::get_id(); }
    std::atomic<std::thread::id>& myEndedOn;
};

// Asks on a thread of its own, for `asker`.
std::future<bool> askFor(const void* asker, std::atomic<bool>& ran)
{
    return std::async(std::launch::async, [asker, &ran] {
        setMainThreadAsker(asker);
        return callOnMainThread([&ran] { ran = true; });
    });
}

} // namespace

TEST(MainThreadCalls, aCallFromAnotherThreadRunsOnTheMainLoopHoweverBusyItIs)
{
    MainLoop loop;
    const std::thread::id main = std::this_thread::get_id();
    enum class Loop { serves, busy, declines, busyInAnotherCall };
    struct Row {
        Loop loop;
        bool ran;      // callOnMainThread's answer
        bool onMain;   // where the task ran, when it ran
    } rows[] = {
        {Loop::serves, true, true},
        {Loop::busy, true, true},
        {Loop::declines, true, false},
        {Loop::busyInAnotherCall, true, true},
    };
    for (const Row& row : rows) {
        const int trace = int(row.loop);
        loop.declines = row.loop == Loop::declines;
        std::atomic<bool> ran{false};
        std::atomic<std::thread::id> ranOn{};
        const auto ask = [&] {
            return callOnMainThread([&] {
                ranOn = std::this_thread::get_id();
                ran = true;
            });
        };
        bool answer = false;
        if (row.loop == Loop::busyInAnotherCall) {
            // A first call (a dialog) keeps the main loop three pick-up times;
            // the second, waiting behind it, waits for it instead of giving up.
            std::future<bool> first = std::async(std::launch::async, [] {
                return callOnMainThread([] { std::this_thread::sleep_for(1500ms); });
            });
            while (loop.waiting() < 1) std::this_thread::sleep_for(1ms);
            std::future<bool> asked = std::async(std::launch::async, ask);
            while (loop.waiting() < 2) std::this_thread::sleep_for(1ms);
            loop.serve();
            EXPECT_TRUE(first.get()) << trace;
            answer = asked.get();
        } else {
            std::future<bool> asked = std::async(std::launch::async, ask);
            if (row.loop == Loop::busy) {
                // The main loop takes its time, three pick-up times: the question waits.
                std::this_thread::sleep_for(1500ms);
                answer = loop.serveUntil(asked);
            } else {
                answer = loop.serveUntil(asked);
            }
        }
        EXPECT_EQ(answer, row.ran) << trace;
        EXPECT_EQ(ran.load(), row.ran) << trace;
        if (row.ran) {
            EXPECT_EQ(ranOn.load() == main, row.onMain) << trace;
        }
    }
}

TEST(MainThreadCalls, endingAViewerDropsItsOwnQuestionsOnly)
{
    MainLoop loop;
    const int viewerA = 0, viewerB = 0;
    std::atomic<bool> ranA{false}, ranB{false};
    std::future<bool> a = askFor(&viewerA, ranA);
    std::future<bool> b = askFor(&viewerB, ranB);
    while (loop.waiting() < 2) std::this_thread::sleep_for(1ms);
    // The main loop takes viewer A down.
    dropMainThreadCalls(&viewerA);
    ASSERT_EQ(a.wait_for(10s), std::future_status::ready) << "dropped at once, not after a wait";
    EXPECT_FALSE(a.get());
    EXPECT_EQ(b.wait_for(700ms), std::future_status::timeout) << "the other viewer's question waits on";
    EXPECT_TRUE(loop.serveUntil(b));
    EXPECT_FALSE(ranA) << "a dropped question is never shown after";
    EXPECT_TRUE(ranB);

    // A's thread asks again before its loop ends: dropped at once, not
    // handed over; a new run of A asks afresh.
    std::future<bool> again = std::async(std::launch::async, [&] {
        setMainThreadAsker(&viewerA);
        dropMainThreadCalls(&viewerA);
        const bool late = callOnMainThread([&] { ranA = true; });
        setMainThreadAsker(&viewerA);
        return !late && callOnMainThread([&] { ranA = true; });
    });
    EXPECT_TRUE(loop.serveUntil(again));
    EXPECT_TRUE(ranA);
}

TEST(MainThreadCalls, theMainLoopsEndDropsTheQuestionsWaiting)
{
    enum class End { runnerRemoved, mainLoopEnded };
    for (const End end : {End::runnerRemoved, End::mainLoopEnded}) {
        const int trace = int(end);
        MainLoop loop;
        // A pick-up time far beyond the test's: only the end can answer.
        setMainThreadRunner(
            [&loop](std::function<void()> task) {
                std::lock_guard hold(loop.lock);
                loop.tasks.push_back(std::move(task));
                return true;
            },
            std::chrono::hours(1));
        std::atomic<bool> ran{false};
        std::future<bool> asked = askFor(nullptr, ran);
        while (loop.waiting() < 1) std::this_thread::sleep_for(1ms);
        if (end == End::runnerRemoved)
            setMainThreadRunner({});
        else
            endMainThreadCalls();
        const bool ready = asked.wait_for(10s) == std::future_status::ready;
        EXPECT_TRUE(ready) << trace;
        if (!ready) loop.serve();
        EXPECT_FALSE(asked.get()) << trace;
        loop.serve(); // the task the runner had taken: it does not run
        EXPECT_FALSE(ran) << trace;
        if (end == End::mainLoopEnded) {
            // Later questions are not run on the asking thread either.
            EXPECT_FALSE(askFor(nullptr, ran).get());
            EXPECT_FALSE(ran);
        }
    }
}

TEST(MainThreadCalls, tasksHandedOverRunInOrderAndWhatTheyHoldEndsOnTheMainLoop)
{
    MainLoop loop;
    const std::thread::id main = std::this_thread::get_id();
    std::vector<int> order;
    std::atomic<std::thread::id> endedOn{};
    std::thread other([&] {
        for (int i = 0; i < 3; ++i) runOnMainThread([&order, i] { order.push_back(i); });
        runOnMainThread([held = std::make_shared<Held>(endedOn)] {});
    });
    other.join();
    EXPECT_TRUE(order.empty()) << "handed over, not run on the asking thread";
    loop.serve();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(endedOn.load(), main);

    // On the main loop itself, and where no runner is installed: at once.
    runOnMainThread([&order] { order.push_back(3); });
    setMainThreadRunner({});
    std::atomic<std::thread::id> ranOn{};
    std::thread([&] { EXPECT_TRUE(callOnMainThread([&] { ranOn = std::this_thread::get_id(); })); }).join();
    EXPECT_EQ(order.back(), 3);
    EXPECT_NE(ranOn.load(), main);
    EXPECT_NE(ranOn.load(), std::thread::id());
}

// The last hold of what the main loop owns goes there, or, once the main
// loop takes no task (the browser's shutdown removed its poster, or the
// loop has ended), stays to the process's end: never on the worker, where
// runOnMainThread would run it then.
TEST(MainThreadCalls, aLastHoldGoesOnTheMainLoopOrIsKeptOnceTheLoopTakesNoTask)
{
    enum class Loop { takesTasks, declinesThem, ended, none };
    struct Case {
        const char* why;
        Loop loop;
        bool onTheWorker; ///< at once on the handing thread (tests, the start-up)
        bool whenServed;  ///< on the main loop as it serves its tasks
    };
    const Case cases[] = {
        {"the main loop takes it", Loop::takesTasks, false, true},
        {"the poster is gone", Loop::declinesThem, false, false},
        {"the loop has ended", Loop::ended, false, false},
        {"no runner yet", Loop::none, true, false},
    };
    // Static: a hold kept to the process's end still points here.
    static std::atomic<std::thread::id> endings[std::size(cases)];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MainLoop loop;
        const std::thread::id main = std::this_thread::get_id();
        loop.declines = c.loop == Loop::declinesThem;
        if (c.loop == Loop::ended || c.loop == Loop::none) setMainThreadRunner({});
        if (c.loop == Loop::ended) endMainThreadCalls();
        std::atomic<std::thread::id>& endedOn = endings[&c - cases];
        std::thread::id worker;
        std::thread([&] {
            worker = std::this_thread::get_id();
            letGoOnMainThread([held = std::make_shared<Held>(endedOn)] {});
        }).join();
        EXPECT_EQ(endedOn.load(), c.onTheWorker ? worker : std::thread::id());
        loop.serve();
        if (!c.onTheWorker) {
            EXPECT_EQ(endedOn.load(), c.whenServed ? main : std::thread::id());
        }
    }
}

// A question asked while holding a lock the main loop takes too: the main
// loop, drawing a floating widget, may be waiting for that very lock, and
// would never take the question up. Reported with the asker's place.
TEST(MainThreadCalls, aQuestionAskedUnderALockTheMainLoopTakesIsReportedWithTheAskersPlace)
{
    MainLoop loop;
    myMutex paint("paint", "a floating widget's paint lock");
    test::WrongThreadReports recorder;
    struct Row {
        const char* why;
        bool held;
        bool onMainLoop;
        bool reported;
    } rows[] = {
        {"another thread, holding it", true, false, true},
        {"another thread, holding none", false, false, false},
        {"the main loop itself runs the task at once", true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        int line = 0;
        const auto ask = [&] {
            if (row.held) paint.lock();
            line = __LINE__ + 1;
            const bool asked = callOnMainThread([] {});
            if (row.held) paint.unlock();
            return asked;
        };
        if (row.onMainLoop) {
            EXPECT_TRUE(ask());
        } else {
            std::future<bool> asked = std::async(std::launch::async, ask);
            EXPECT_TRUE(loop.serveUntil(asked)) << "reported, the call goes on where the build does not abort";
        }
        const std::vector<WrongThreadReport> reports = recorder.take();
        ASSERT_EQ(reports.size(), row.reported ? 1u : 0u);
        if (!row.reported) continue;
        EXPECT_EQ(reports[0].what, "a question to the main loop awaited holding a floating widget's paint lock");
        EXPECT_NE(reports[0].where.find("MainThreadCalls_test.cpp:" + std::to_string(line)), std::string::npos)
            << reports[0].where;
    }

    // A dialog names its asker's place, not its own.
    std::future<int> dialog = std::async(std::launch::async, [&] {
        myMutexLock hold(paint);
        (void)fltkDisplayReady();
        return __LINE__ - 1;
    });
    const int line = loop.serveUntil(dialog);
    const std::vector<WrongThreadReport> reports = recorder.take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].where.find("MainThreadCalls_test.cpp:" + std::to_string(line)), std::string::npos)
        << reports[0].where;
}
