// The saves kept for the end: each runs once per publication, whoever ends
// the process first, and one that fails keeps none of the others from running.

#include "foundation/EndSaves.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct EndSavesTest : ::testing::Test {
    int owners[3]{};
    void TearDown() override
    {
        for (const int& owner : owners) withdrawEndSave(&owner);
    }
};

TEST_F(EndSavesTest, eachPublicationRunsOnceAndTheNewestReplacesTheOlder)
{
    std::vector<std::string> written;
    publishEndSave(&owners[0], [&] { written.push_back("first, older"); });
    publishEndSave(&owners[1], [&] { written.push_back("second"); });
    publishEndSave(&owners[0], [&] { written.push_back("first, newer"); });
    EXPECT_EQ(runEndSaves(), 2);
    EXPECT_EQ(written, (std::vector<std::string>{"first, newer", "second"}));
    // The quit ran them; a lost connection right after has nothing newer to write.
    EXPECT_EQ(runEndSaves(), 0);
    publishEndSave(&owners[1], [&] { written.push_back("second, changed since"); });
    EXPECT_EQ(runEndSaves(), 1);
    EXPECT_EQ(written.back(), "second, changed since");
}

TEST_F(EndSavesTest, aWithdrawnSaveNeverRunsAndAFailingOneLetsTheOthersRun)
{
    int ran = 0;
    publishEndSave(&owners[0], [] { throw std::runtime_error("disk full"); });
    publishEndSave(&owners[1], [&] { ++ran; });
    publishEndSave(&owners[2], [&] { ran += 100; });
    withdrawEndSave(&owners[2]);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runEndSaves(), 2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, 1);
    EXPECT_NE(said.find("a save at the end failed: disk full"), std::string::npos) << said;
}

TEST_F(EndSavesTest, twoEndsAtOnceRunASaveOnce)
{
    std::atomic<int> ran{0};
    publishEndSave(&owners[0], [&] {
        ++ran;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    std::thread quit([] { (void)runEndSaves(); });
    std::thread lostConnection([] { (void)runEndSaves(); });
    quit.join();
    lostConnection.join();
    EXPECT_EQ(ran.load(), 1);
}

} // namespace
} // namespace orvane
