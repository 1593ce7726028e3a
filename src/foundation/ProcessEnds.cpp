#include "foundation/ProcessEnds.h"

#include <exception>
#include <limits>
#include <mutex>

#include "foundation/Logger.h"

namespace orvane {

namespace {

struct Steps {
    std::mutex lock;
    std::vector<ProcessEndStep> steps;
    std::mutex running; // held through a run of the steps
};

// Never destroyed: the end runs after main's own locals, maybe from a
// static's destructor.
Steps& steps()
{
    static auto* all = new Steps;
    return *all;
}

const LogChannel& endLog()
{
    static const auto* log = new LogChannel("process end");
    return *log;
}

} // namespace

void setProcessEndSteps(std::vector<ProcessEndStep> list)
{
    Steps& all = steps();
    std::lock_guard hold(all.lock);
    all.steps = std::move(list);
}

std::vector<std::string> processEndOwners()
{
    Steps& all = steps();
    std::lock_guard hold(all.lock);
    std::vector<std::string> owners;
    for (const ProcessEndStep& step : all.steps)
        owners.push_back(step.owner);
    return owners;
}

void runProcessEndSteps(EndDeadline deadline)
{
    Steps& all = steps();
    std::lock_guard run(all.running);
    std::vector<ProcessEndStep> list;
    {
        // A copy: a step may set the steps (a test's), and none runs under the lock.
        std::lock_guard hold(all.lock);
        list = all.steps;
    }
    for (const ProcessEndStep& step : list) {
        if (!step.end) continue;
        try {
            step.end(deadline);
        } catch (const std::exception& e) {
            endLog().warn("the end of " + step.owner + " failed: " + e.what());
        } catch (...) {
            endLog().warn("the end of " + step.owner + " failed");
        }
    }
}

int millisecondsUntil(EndDeadline deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    return left.count() > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                          : int(left.count());
}

} // namespace orvane
