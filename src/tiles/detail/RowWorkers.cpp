#include "tiles/detail/RowWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::detail {

namespace {

class Pool {
public:
    ~Pool()
    {
        {
            std::lock_guard lock(myMutex);
            myStopping = true;
        }
        myWake.notify_all();
        for (std::thread& t : myThreads) t.join();
    }

    void run(int rows, int bands, const std::function<void(int, int)>& fn)
    {
        std::lock_guard caller(myCallerMutex);
        grow(bands - 1);
        {
            std::lock_guard lock(myMutex);
            myJob = &fn;
            myRows = rows;
            myBands = bands;
            myPending = bands - 1;
            ++myGeneration;
        }
        myWake.notify_all();
        doBand(0, rows, bands, fn);
        std::unique_lock lock(myMutex);
        myDone.wait(lock, [&] { return myPending == 0; });
        myJob = nullptr;
    }

private:
    static void doBand(int band, int rows, int bands, const std::function<void(int, int)>& fn)
    {
        const int first = int(long(rows) * band / bands), end = int(long(rows) * (band + 1) / bands);
        if (first < end) fn(first, end);
    }

    void grow(int helpers)
    {
        while (int(myThreads.size()) < helpers) {
            const int band = int(myThreads.size()) + 1;
            std::uint64_t seen;
            {
                std::lock_guard lock(myMutex);
                seen = myGeneration;
            }
            myThreads.emplace_back([this, band, seen]() mutable { loop(band, seen); });
        }
    }

    void loop(int band, std::uint64_t seen)
    {
        for (;;) {
            const std::function<void(int, int)>* job = nullptr;
            int rows = 0, bands = 0;
            {
                std::unique_lock lock(myMutex);
                myWake.wait(lock, [&] { return myStopping || myGeneration != seen; });
                if (myStopping) return;
                seen = myGeneration;
                if (band >= myBands) continue;
                job = myJob;
                rows = myRows;
                bands = myBands;
            }
            doBand(band, rows, bands, *job);
            {
                std::lock_guard lock(myMutex);
                if (--myPending == 0) myDone.notify_one();
            }
        }
    }

    std::mutex myCallerMutex;
    std::mutex myMutex;
    std::condition_variable myWake;
    std::condition_variable myDone;
    std::vector<std::thread> myThreads;
    const std::function<void(int, int)>* myJob = nullptr;
    int myRows = 0;
    int myBands = 0;
    int myPending = 0;
    std::uint64_t myGeneration = 0;
    bool myStopping = false;
};

Pool& pool()
{
    static Pool p;
    return p;
}

} // namespace

void runRowBands(int rows, int workers, const std::function<void(int, int)>& fn)
{
    const int bands = std::max(1, std::min(workers, rows));
    if (bands == 1) {
        if (rows > 0) fn(0, rows);
        return;
    }
    pool().run(rows, bands, fn);
}

} // namespace orvane::detail
