/*
 * Runs real programs such as cat, printf and sh through PtyChild and checks what can be read from
 * them, how they end and what a failed start returns. started() gives a test either a running
 * child or null with the failure already recorded, so a test asserts the pointer before it goes
 * on. The read calls take a deadline, which in() makes from a duration, while waitForExit and end
 * take the duration itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/PtyChild.h"

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;

PtyChild::Clock::time_point in(std::chrono::milliseconds d) { return PtyChild::Clock::now() + d; }

std::unique_ptr<PtyChild> started(const std::string& program, const std::vector<std::string>& args)
{
    // EXPECT does not stop the caller, so a failed start must still return something: null, with
    // the error's message in the test output.
    Result<std::unique_ptr<PtyChild>> child = PtyChild::start(program, args);
    EXPECT_TRUE(child.hasValue()) << (child ? "" : child.error().message);
    return child ? std::move(*child) : nullptr;
}

// The terminal is raw: what we write is not echoed back and the child's
// "\n" stays a "\n", so both sides see exactly the bytes sent.
TEST(PtyChild, rawTerminalCarriesExactBytes)
{
    auto cat = started("cat", {});
    ASSERT_TRUE(cat);
    ASSERT_TRUE(cat->write("one\ntwo\n"));
    std::string line;
    ASSERT_EQ(cat->readLine(line, in(5s)), PtyChild::ReadStatus::line);
    EXPECT_EQ(line, "one");
    ASSERT_EQ(cat->readLine(line, in(5s)), PtyChild::ReadStatus::line);
    EXPECT_EQ(line, "two");
    // cat is still running with nothing left to send, so the read ends by its deadline, not as
    // ended.
    EXPECT_EQ(cat->readLine(line, in(50ms)), PtyChild::ReadStatus::timeout);
    EXPECT_TRUE(cat->pendingText().empty());
}

// A prompt has no line end: readLine keeps it pending, readSome hands it over.
TEST(PtyChild, promptsWithoutLineEndsAreReadable)
{
    // The doubled backslash passes the two characters \n on, and printf itself makes the line end.
    auto child = started("printf", {"first line\\nkey to take a reading: "});
    ASSERT_TRUE(child);
    std::string line;
    ASSERT_EQ(child->readLine(line, in(5s)), PtyChild::ReadStatus::line);
    EXPECT_EQ(line, "first line");
    std::string text;
    ASSERT_EQ(child->readSome(text, in(5s)), PtyChild::ReadStatus::data);
    EXPECT_EQ(text, "key to take a reading: ");
    ASSERT_TRUE(child->waitForExit(5s));
    EXPECT_EQ(child->exitStatus(), 0);
    EXPECT_EQ(child->readSome(text, in(1s)), PtyChild::ReadStatus::ended);
}

TEST(PtyChild, endKillsByPidAndReaps)
{
    struct Case {
        const char* why;
        std::vector<std::string> args;
        int status;
    };
    // Death by a signal is expected as 128 plus its number: 143 for SIGTERM, 137 for SIGKILL.
    const Case cases[] = {
        {"a child that takes SIGTERM", {"-c", "sleep 100"}, 128 + 15},
        {"a child that ignores it gets SIGKILL", {"-c", "trap '' TERM; while :; do sleep 0.05; done"}, 128 + 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto child = started("/bin/sh", c.args);
        ASSERT_TRUE(child);
        const pid_t pid = child->pid();
        // Let the shell install its trap before it is signalled.
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(processExists(pid));
        child->end(200ms);
        EXPECT_FALSE(processExists(pid));
        EXPECT_FALSE(child->running());
        EXPECT_EQ(child->exitStatus(), c.status);
    }
}

TEST(PtyChild, programsAreFoundOnThePathOrNotAtAll)
{
    EXPECT_EQ(findExecutable("sh").empty(), false);
    EXPECT_EQ(findExecutable("no-such-program-here"), "");
    EXPECT_EQ(findExecutable("/no/such/path"), "");
    Result<std::unique_ptr<PtyChild>> none = PtyChild::start("no-such-program-here", {});
    ASSERT_FALSE(none.hasValue());
    EXPECT_EQ(none.error().code, Errc::notFound);
}

} // namespace
} // namespace orvane::platform
