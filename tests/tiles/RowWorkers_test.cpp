// The row workers' pool: every piece of a job runs once, whoever takes it,
// also when jobs of other sizes follow each other at once; a thread held in
// one piece leaves the others to the rest. At the
// program's end its threads count themselves in the census, the end stops
// and joins them (they used to be joined only by the statics' destruction,
// after main), a job in progress bounds the stop, and the pool serves the
// next job afterwards.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/ThreadCensus.h"
#include "tiles/RowWorkerPool.h"
#include "tiles/detail/RowWorkers.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

long rowWorkersCounted()
{
    const std::vector<std::string> running = runningThreadsOfOurs();
    return std::count(running.begin(), running.end(), "row worker");
}

// A thread counts itself in as it starts: maybe after the job it was
// started for, which the caller may have done alone.
long rowWorkersCountedSoon(long expected)
{
    for (int i = 0; i < 500 && rowWorkersCounted() != expected; ++i)
        std::this_thread::sleep_for(10ms);
    return rowWorkersCounted();
}

// Every row once, whoever ran it.
bool coversEachRowOnce(int rows, int workers)
{
    std::vector<std::atomic<int>> seen(static_cast<std::size_t>(rows));
    detail::runRowBands(rows, workers, [&](int first, int end) {
        for (int row = first; row < end; ++row)
            ++seen[std::size_t(row)];
    });
    return std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n == 1; });
}

EndDeadline inSeconds(int seconds)
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

TEST(RowWorkers, eachPieceRunsOnce)
{
    struct Case {
        int count, workers;
    };
    const Case cases[] = {{0, 4}, {1, 4}, {3, 8}, {40, 8}, {97, 4}, {5, 1}, {6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " pieces on " + std::to_string(c.workers) + " workers");
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.count));
        detail::runPieces(c.count, c.workers, [&](int piece) { ++runs[std::size_t(piece)]; });
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const std::atomic<int>& n) { return n == 1; }));
    }
    endRowWorkers(inSeconds(10));
}

// Jobs of few pieces and of many in turn, as a renderer's look-ups and then
// its rows: a thread late from a job all of whose pieces were taken must not
// take a piece of the next one under the old job's claims (it ran a piece
// twice or one past the job's end, and counted itself in the next job, which
// then ended with a piece still running). A race: each round a chance.
TEST(RowWorkers, aThreadLateFromOneJobTakesNoPieceOfTheNext)
{
    const auto giveUp = std::chrono::steady_clock::now() + 2s;
    long rounds = 0, wrong = 0;
    while (wrong == 0 && rounds < 20000 && std::chrono::steady_clock::now() < giveUp) {
        for (const int count : {4, 32}) {
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
            std::atomic<int> outside{0};
            detail::runPieces(count, 8, [&](int piece) {
                if (piece < 0 || piece >= count) {
                    ++outside;
                    return;
                }
                ++runs[std::size_t(piece)];
            });
            wrong += outside + std::count_if(runs.begin(), runs.end(), [](const std::atomic<int>& n) { return n != 1; });
        }
        ++rounds;
    }
    EXPECT_EQ(wrong, 0) << "after " << rounds << " rounds";
    endRowWorkers(inSeconds(10));
}

// The thread that takes the first piece is held there until every other
// piece is done: with pieces dealt out ahead, the ones dealt to it could not
// be, and the hold would run out.
TEST(RowWorkers, aThreadHeldInOnePieceLeavesTheRestToTheOthers)
{
    constexpr int kPieces = 40;
    std::atomic<int> others{0};
    bool allDoneWhileHeld = false;
    detail::runPieces(kPieces, 4, [&](int piece) {
        if (piece != 0) {
            ++others;
            return;
        }
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (others < kPieces - 1 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        allDoneWhileHeld = others == kPieces - 1;
    });
    EXPECT_TRUE(allDoneWhileHeld);
    EXPECT_EQ(others, kPieces - 1);
    endRowWorkers(inSeconds(10));
}

TEST(RowWorkers, theEndJoinsThePoolsThreadsAndTheNextJobStartsThemAgain)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first use" : "used again after the end");
        EXPECT_TRUE(coversEachRowOnce(97, 4));
        EXPECT_EQ(rowWorkersCountedSoon(3), 3) << "three helpers beside the caller, idle between jobs";
        endRowWorkers(inSeconds(10));
        EXPECT_EQ(rowWorkersCounted(), 0);
    }
    endRowWorkers(inSeconds(10)); // nothing to end
    EXPECT_EQ(rowWorkersCounted(), 0);
}

// A job that does not finish holds the end back only until its deadline:
// the threads are then left running, named by the census, and ended once
// the job is done.
TEST(RowWorkers, aJobInProgressBoundsTheEnd)
{
    endRowWorkers(inSeconds(10)); // none left by another test
    std::promise<void> release;
    const std::shared_future<void> held = release.get_future().share();
    std::atomic<bool> inJob{false};
    std::thread job([&] {
        detail::runPieces(64, 3, [&](int) {
            inJob = true;
            held.wait();
        });
    });
    while (!inJob)
        std::this_thread::sleep_for(1ms);

    const auto before = std::chrono::steady_clock::now();
    endRowWorkers(std::chrono::steady_clock::now() + 200ms);
    // 200 ms asked; 3x slack and more for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
    EXPECT_EQ(rowWorkersCountedSoon(2), 2) << "left running, and named";

    release.set_value();
    job.join();
    endRowWorkers(inSeconds(10));
    EXPECT_EQ(rowWorkersCounted(), 0);
}

} // namespace
} // namespace orvane
