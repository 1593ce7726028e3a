#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/StaticInit.h"
#include "foundation/Timers.h"
#include "support/TempRoot.h"

using namespace orvane;

namespace {

// Built before the logging state is first used, so at exit it is destroyed
// after anything built later: it must still be able to log and to stop its
// timer then.
struct LogsAtExit {
    ~LogsAtExit()
    {
        logToFile("exit.log", "destroyed last\n");
        record.reset();
    }
    std::unique_ptr<TimerRecord> record;
};

void buildEarlyAndExit()
{
    // The child's test main made a root of its own; write where the parent looks.
    ::setenv("ORVANE_DATA_ROOT", std::getenv("EXIT_TEST_ROOT"), 1);
    static LogsAtExit early;
    early.record = std::make_unique<TimerRecord>(nullptr, 100, [](std::shared_ptr<int>) {}, std::make_shared<int>());
    early.record->start();
    logToFile("exit.log", "running\n");
    std::exit(0);
}

} // namespace

TEST(StaticInitDeathTest, loggingAndTimersOutliveOtherStaticObjects)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: nothing built yet
    // The child runs this body again: it must find the parent's root, not make one.
    const char* inherited = std::getenv("EXIT_TEST_ROOT");
    const std::filesystem::path root = inherited ? std::filesystem::path(inherited) : test::freshDir("exit-root");
    test::ScopedEnv env("EXIT_TEST_ROOT", root.string());
    EXPECT_EXIT(buildEarlyAndExit(), ::testing::ExitedWithCode(0), "");
    const std::string text = test::readFile(root / "ProgramData/OV/logs/exit.log");
    EXPECT_NE(text.find(": running\n"), std::string::npos) << text;
    EXPECT_NE(text.find(": destroyed last\n"), std::string::npos) << text;
}

TEST(StaticInit, startValues)
{
    statics::initialise();
    EXPECT_EQ(logLevel.load(), -1);
    EXPECT_TRUE(statics::disabledLogFiles().empty());
    EXPECT_EQ(kBoothNameD50, "D50 (standard proofing)");
    EXPECT_EQ(kProcessServerDefault, "_ServerDefault_");
}
