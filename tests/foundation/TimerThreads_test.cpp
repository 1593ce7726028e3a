// Timer records made, fired, paused and destroyed on two threads at once, each
// thread pumping its own timer service as the viewer thread and the main loop do.

#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/TimerService.h"
#include "foundation/Timers.h"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

struct Counter {
    int calls = 0;
};

void count(std::shared_ptr<Counter> counter)
{
    ++counter->calls;
}

// A callback that makes a record and destroys its own, as a press's repeat does.
struct Chain {
    std::unique_ptr<TimerRecord> record;
    std::shared_ptr<Counter> counter;
    TimerWindow window = nullptr;
};

void replaceOwnRecord(std::shared_ptr<Chain> chain)
{
    ++chain->counter->calls;
    chain->record = std::make_unique<TimerRecord>(chain->window, 10, count, chain->counter);
    chain->record->start();
}

struct ThreadResult {
    std::vector<unsigned> ids;
    int fired = 0;
    int expected = 0;
};

// One thread's round: records made and started, ticked through this thread's
// own service by a clock it drives, some destroyed from their callbacks.
void pumpRounds(int rounds, ThreadResult& result)
{
    platform::TimerService& service = platform::TimerService::forThisThread();
    platform::TimerService::Clock::time_point now{};
    service.setClock([&now] { return now; });
    int windowObject = 0;
    TimerWindow window = &windowObject;

    auto counter = std::make_shared<Counter>();
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<TimerRecord>> records;
        for (int i = 0; i < 8; ++i) {
            records.push_back(std::make_unique<TimerRecord>(window, 10, count, counter));
            records.back()->start();
            result.ids.push_back(records.back()->id());
        }
        auto chain = std::make_shared<Chain>();
        chain->counter = counter;
        chain->window = window;
        chain->record = std::make_unique<TimerRecord>(window, 10, replaceOwnRecord, chain);
        chain->record->start();

        // Pauses every record, the other thread's too, as closing a proof does.
        if (round % 5 == 0) {
            pauseAllTimers();
            resumeAllTimers();
        }
        const int before = counter->calls;
        now += 10ms;
        service.pollTimers();
        // The 8 plain records and the chain tick once each, unless a pause from
        // the other thread dropped some of them.
        result.fired += counter->calls - before;
        result.expected += 9;
        records.erase(records.begin(), records.begin() + 4);
        chain->record.reset();
        chain.reset();
    }
    service.setClock({});
}

} // namespace

TEST(TimerThreads, recordsOnTwoThreadsWithTheirOwnPumpsStayApart)
{
    constexpr int kRounds = 300;
    ThreadResult a, b;
    const std::size_t recordsBefore = timerRecords().size();
    std::thread first([&] { pumpRounds(kRounds, a); });
    std::thread second([&] { pumpRounds(kRounds, b); });
    first.join();
    second.join();

    // Ids are unique across both threads.
    std::set<unsigned> seen(a.ids.begin(), a.ids.end());
    for (unsigned id : b.ids) EXPECT_TRUE(seen.insert(id).second) << "id " << id << " handed out twice";
    EXPECT_EQ(seen.size(), a.ids.size() + b.ids.size());
    // A pause from the other thread can drop ticks, never add them.
    EXPECT_LE(a.fired, a.expected);
    EXPECT_LE(b.fired, b.expected);
    EXPECT_GT(a.fired, 0);
    EXPECT_GT(b.fired, 0);
    EXPECT_EQ(timerRecords().size(), recordsBefore);
}
