#include "tiles/detail/RowWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/ThreadCensus.h"
#include "tiles/RowWorkerPool.h"

namespace orvane::detail {

namespace {

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Waits until `word` leaves `seen`. A short spin first, since the next
// piece of work often follows at once and a futex wake-up costs more than
// a small piece; then yielding, so that on a busy machine the core goes to
// a thread that has work (often one of ours, holding the job's last piece)
// instead of to our waiting; then the kernel, so an idle pool costs nothing.
template <class T>
T awaitChange(const std::atomic<T>& word, T seen)
{
    // About a microsecond of pauses, then about 50 us of yields.
    constexpr int kSpins = 64;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    for (int spin = 0;; ++spin) {
        const T now = word.load(std::memory_order_acquire);
        if (now != seen) return now;
        if (spin < kSpins) {
            relax();
            continue;
        }
        if (std::chrono::steady_clock::now() > giveUp) break;
        std::this_thread::yield();
    }
    for (;;) {
        word.wait(seen, std::memory_order_acquire);
        const T now = word.load(std::memory_order_acquire);
        if (now != seen) return now;
    }
}

// A job is `count` pieces that the caller and the pool's threads claim one
// at a time from a word holding the job's generation and the next piece:
// a thread that wakes after the job has ended fails its claim and never
// touches the job. The count a claim is checked against comes with its
// generation in one word: a thread late from a job whose pieces are all
// claimed may meet the next job's count before its claims, and would claim
// past its own job's end under the old generation. The caller waits until
// every claimed piece is done.
class Pool {
public:
    // Between jobs: a job's caller holds the caller lock throughout. Asked
    // for in steps, not by a timed lock: GCC 12's ThreadSanitizer does not
    // see pthread_mutex_clocklock take the lock and reports its unlock.
    bool stop(EndDeadline deadline)
    {
        std::unique_lock caller(myCallerMutex, std::try_to_lock);
        while (!caller.owns_lock()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            (void)caller.try_lock();
        }
        if (myThreads.empty()) return true;
        myStopping.store(true);
        myGeneration.fetch_add(1, std::memory_order_release);
        myGeneration.notify_all();
        for (std::thread& t : myThreads) t.join();
        myThreads.clear();
        // The next job's threads start from the generation as it stands now.
        myStopping.store(false);
        return true;
    }

    void run(int count, int helpers, const std::function<void(int)>& piece)
    {
        std::lock_guard caller(myCallerMutex);
        grow(helpers);
        const std::uint32_t generation = myGeneration.load(std::memory_order_relaxed) + 1;
        myPiece.store(&piece, std::memory_order_relaxed);
        myJob.store(std::uint64_t(generation) << 32 | std::uint32_t(count), std::memory_order_relaxed);
        myHelpers.store(helpers, std::memory_order_relaxed);
        myFinished.store(0, std::memory_order_relaxed);
        myClaims.store(std::uint64_t(generation) << 32, std::memory_order_release);
        myGeneration.store(generation, std::memory_order_release);
        myGeneration.notify_all();
        work(generation);
        for (int done = myFinished.load(std::memory_order_acquire); done < count;)
            done = awaitChange(myFinished, done);
    }

private:
    void grow(int helpers)
    {
        while (int(myThreads.size()) < helpers) {
            const int index = int(myThreads.size());
            const std::uint32_t seen = myGeneration.load(std::memory_order_relaxed);
            myThreads.emplace_back([this, index, seen] {
                const ThreadCensusMember counted("row worker");
                loop(index, seen);
            });
        }
    }

    // Claims and runs pieces of the job of `generation` until none is left.
    void work(std::uint32_t generation)
    {
        std::uint64_t claims = myClaims.load(std::memory_order_acquire);
        for (;;) {
            if (std::uint32_t(claims >> 32) != generation) return;
            const int index = int(std::uint32_t(claims));
            const std::uint64_t job = myJob.load(std::memory_order_relaxed);
            const int count = int(std::uint32_t(job));
            if (std::uint32_t(job >> 32) != generation || index >= count) return;
            if (!myClaims.compare_exchange_weak(claims, claims + 1, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
                continue;
            // The claim was of a piece not yet taken, so the job cannot end
            // while this piece is unfinished: its fields stay.
            (*myPiece.load(std::memory_order_relaxed))(index);
            if (myFinished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) myFinished.notify_all();
            claims = myClaims.load(std::memory_order_acquire);
        }
    }

    void loop(int index, std::uint32_t seen)
    {
        for (;;) {
            seen = awaitChange(myGeneration, seen);
            if (myStopping.load()) return;
            if (index < myHelpers.load(std::memory_order_relaxed)) work(seen);
        }
    }

    std::mutex myCallerMutex;
    std::vector<std::thread> myThreads;
    std::atomic<const std::function<void(int)>*> myPiece{nullptr};
    std::atomic<std::uint64_t> myJob{0}; // the generation (high half) and its count of pieces
    std::atomic<int> myHelpers{0};
    std::atomic<bool> myStopping{false};
    // Written by every thread of a job: each on a line of its own.
    alignas(64) std::atomic<std::uint32_t> myGeneration{0};
    alignas(64) std::atomic<std::uint64_t> myClaims{0};
    alignas(64) std::atomic<int> myFinished{0};
};

// Never destroyed: its threads end at the program's end (endRowWorkers), not
// with the statics after main, when a thread of ours could still use it. A
// program that never ends them leaves them idle to the exit.
Pool& pool()
{
    static auto* p = new Pool;
    return *p;
}

} // namespace

void runPieces(int count, int workers, const std::function<void(int)>& fn)
{
    if (count <= 0) return;
    if (count == 1 || workers <= 1) {
        for (int i = 0; i < count; ++i) fn(i);
        return;
    }
    pool().run(count, std::min(workers, count) - 1, fn);
}

void runRowBands(int rows, int workers, const std::function<void(int, int)>& fn)
{
    const int bands = std::max(1, std::min(workers, rows));
    if (bands == 1) {
        if (rows > 0) fn(0, rows);
        return;
    }
    runPieces(bands, bands, [&](int band) {
        const int first = int(long(rows) * band / bands), end = int(long(rows) * (band + 1) / bands);
        if (first < end) fn(first, end);
    });
}

} // namespace orvane::detail

namespace orvane {

void endRowWorkers(EndDeadline deadline)
{
    (void)detail::pool().stop(deadline);
}

} // namespace orvane
