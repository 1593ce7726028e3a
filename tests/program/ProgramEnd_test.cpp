// The program's end with every area installed as the start-up installs
// them: the owners of process-wide threads end and join them before the end
// names what is left, so a program that used them leaves none running.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/ThreadCensus.h"
#include "foundation/ThreadedTask.h"
#include "shell/ClientMain.h"
#include "shell/program/Startup.h"
#include "tiles/detail/RowWorkers.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

long counted(const std::string& name)
{
    const std::vector<std::string> running = runningThreadsOfOurs();
    return std::count(running.begin(), running.end(), name);
}

bool countedSoon(const std::string& name, long expected)
{
    for (int i = 0; i < 500 && counted(name) != expected; ++i) std::this_thread::sleep_for(10ms);
    return counted(name) == expected;
}

// Frees itself as its run's last step, a while after it starts, as a
// calibration run may at a quit.
class LateSelfFreeing : public ovThreadedTask {
public:
    int run() override
    {
        std::this_thread::sleep_for(300ms);
        delete this;
        return 0;
    }
};

TEST(ProgramEnd, theOwnersEndTheirThreadsBeforeTheEndNamesWhatIsLeft)
{
    installClientAreas();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the program's end" : "a second end, after the workers were used again");
        detail::runRowBands(64, 4, [](int, int) {});
        ASSERT_TRUE(countedSoon("row worker", 3)) << "the pool's threads count themselves in";
        auto* task = new LateSelfFreeing;
        task->setName("late task");
        ASSERT_TRUE(task->start());
        ASSERT_TRUE(countedSoon("late task", 1));

        releaseClientAreas();
        EXPECT_TRUE(noThreadLeftAtTheEnd()) << testing::PrintToString(runningThreadsOfOurs());
        EXPECT_TRUE(runningThreadsOfOurs().empty());
    }
}

} // namespace
} // namespace orvane
