/*
 * Runs the file logger, the print channels, the debug log and the error channel, and compares what
 * reaches the log files, standard error and the debugger output. The fixture collects the debugger
 * output in a list and resets logLevel, a global that decides which channels speak and whether
 * lines are copied to ALL.log. Log files are read back from logFolder(), which follows the test
 * run's data root. The later tests turn to how the log folder is kept: many threads writing at
 * once, the system calls a line costs, and a folder that is removed or moved.
 */
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "support/TempRoot.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Matches only while the test run's own data root is in force. A test that sets another root has
// to build its path from that one.
fs::path logFolder()
{
    return fs::path(test::tempRoot()) / "data" / "ProgramData" / "OV" / "logs";
}

// Captures the debugger output and standard error of one test.
class LoggerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback holds a pointer to this fixture, so TearDown has to take it out before the
        // fixture is destroyed.
        setDebugOutput([this](std::string_view text) { debug.emplace_back(text); });
        logLevel = -1;
    }
    void TearDown() override
    {
        setDebugOutput({});
        logLevel = -1;
    }
    std::vector<std::string> debug;
};

} // namespace

TEST_F(LoggerFixture, logToFileAppendsStampedLinesUnderTheDataRoot)
{
    // Removes OV together with its logs folder, so the first line has to create both levels again.
    fs::remove_all(logFolder().parent_path());
    logToFile("x.log", "a=%d\n", 5);
    const fs::path file = logFolder() / "x.log";
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string text = test::readFile(file);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: a=5\n)"))) << text;

    logToFile("x.log", "%s", "b\n");
    const std::string two = test::readFile(file);
    EXPECT_EQ(two.substr(0, text.size()), text);
    // Four characters: the colon and space that close the stamp, then the new text.
    EXPECT_EQ(two.substr(two.size() - 4), ": b\n");
    EXPECT_FALSE(fs::exists(logFolder() / "ALL.log")) << "ALL.log needs logLevel 2";
}

TEST_F(LoggerFixture, disabledLogIsDeletedAndStaysUnwritten)
{
    logToFile("gone.log", "before\n");
    ASSERT_TRUE(fs::exists(logFolder() / "gone.log"));
    EXPECT_FALSE(isLogFileDisabled("gone.log"));
    disableLogFile("gone.log");
    EXPECT_TRUE(isLogFileDisabled("gone.log"));
    EXPECT_FALSE(fs::exists(logFolder() / "gone.log"));

    logLevel = 2; // not even the ALL.log copy
    logToFile("gone.log", "after\n");
    disableLogFile("gone.log"); // a second time changes nothing
    EXPECT_FALSE(fs::exists(logFolder() / "gone.log"));
    const std::string all = test::readFile(logFolder() / "ALL.log");
    EXPECT_EQ(all.find("after"), std::string::npos);
    EXPECT_FALSE(isLogFileDisabled("Gone.log")) << "names match case-sensitively";
}

TEST_F(LoggerFixture, enabledChannelWritesOnlyTheMarkerToStandardError)
{
    // The empty second field makes the channel build its tag from its name, so "viewer" becomes
    // "viewer-->".
    myLogger channel(myLoggerSettings{"viewer", "", true, "", 0});
    EXPECT_EQ(channel.tag(), "viewer-->");
    ::testing::internal::CaptureStderr();
    channel.print("value %d\n", 7);
    // The text goes to the debugger output only. Standard error gets just the colour marker, with
    // "$e" as plain characters.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "$e[0;30m");
    EXPECT_EQ(debug, std::vector<std::string>{"viewer-->value 7\n"});

    ::testing::internal::CaptureStderr();
    channel.printRed("r\n");
    channel.printBlue("b\n");
    // A coloured line writes two markers, its own colour and then the 0;30 one that a plain print
    // writes alone.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "$e[1;31m$e[0;30m$e[1;34m$e[0;30m");
}

TEST_F(LoggerFixture, whoSpeaksAtEachLevel)
{
    myLogger on(myLoggerSettings{"on", "", true, "", 0});
    myLogger off(myLoggerSettings{"off", "", false, "", 0});
    struct Row {
        int level;
        bool onSpeaks, offSpeaks;
    };
    // Level -1 follows the channel's own switch, 0 silences both channels, 1 again lets only the
    // enabled one speak, and 2 lets the disabled one speak as well.
    for (const Row row : {Row{-1, true, false}, Row{0, false, false}, Row{1, true, false}, Row{2, true, true}}) {
        SCOPED_TRACE(row.level);
        logLevel = row.level;
        // The fixture's list grows through the whole test, so it is emptied for each row to count
        // that row alone.
        debug.clear();
        ::testing::internal::CaptureStderr();
        on.printGreen("x\n");
        off.printGreen("x\n");
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::size_t expected = (row.onSpeaks ? 1 : 0) + (row.offSpeaks ? 1 : 0);
        EXPECT_EQ(debug.size(), expected);
        // Each coloured line writes two markers of eight characters, so one speaker gives 16 and
        // both give 32.
        EXPECT_EQ(err.size(), expected * 16) << err; // nothing at all when silent
    }
    logLevel = 0;
    logToFile("level0.log", "still written\n"); // files do not depend on the level
    EXPECT_NE(test::readFile(logFolder() / "level0.log").find("still written"), std::string::npos);
}

TEST_F(LoggerFixture, allLogCopiesAtLevelTwo)
{
    // Starts without lines from earlier tests, so the matches below can only come from this one.
    fs::remove(logFolder() / "ALL.log");
    logLevel = 2;
    myLogger channel(myLoggerSettings{"c", "T>", true, "", 0});
    ::testing::internal::CaptureStderr();
    channel.print("m\n");
    ::testing::internal::GetCapturedStderr();
    logToFile("y.log", "n=%d\n", 1);
    const std::string all = test::readFile(logFolder() / "ALL.log");
    // In ALL.log the bracket holds the channel's tag, here the given "T>", while a line from
    // logToFile carries its file name.
    EXPECT_TRUE(std::regex_search(all, std::regex(R"(\d\d:\d\d:\[T>\] m\n)"))) << all;
    EXPECT_TRUE(std::regex_search(all, std::regex(R"(\d\d:\d\d:\[y\.log\] n=1\n)"))) << all;
}

TEST_F(LoggerFixture, tagsAndColours)
{
    myLogger plain;
    EXPECT_EQ(plain.name(), "ovwiz");
    EXPECT_EQ(plain.tag(), "");
    // The tag holds a conversion on purpose. It must never become part of the format, or %s would
    // take the number 1 as a pointer to text.
    myLogger percent(myLoggerSettings{"p", "100%s-->", true, "", 0});
    ::testing::internal::CaptureStderr();
    percent.print("%d\n", 1);
    plain.print("bare\n");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(debug, (std::vector<std::string>{"100%s-->1\n", "bare\n"}));

    // An empty colour name ends up as black, and the channel still counts as coloured.
    plain.setColor("", 1);
    EXPECT_EQ(plain.colour(), "black");
    EXPECT_TRUE(plain.isColoured());
    myLogger red(myLoggerSettings{"BenQErrors", "", true, "red", 1});
    EXPECT_EQ(red.colour(), "red");
    EXPECT_TRUE(red.isColoured());
}

TEST_F(LoggerFixture, stopwatchReportsGoToTheChannelFile)
{
    myLogger channel(myLoggerSettings{"timing", "", true, "", 0});
    channel.startStopwatch("load ");
    ::testing::internal::CaptureStderr();
    // With both flags false nothing is printed or written, but the elapsed seconds are still
    // returned.
    EXPECT_GE(channel.printElapsed(false, "step", false), 0.0);
    EXPECT_TRUE(debug.empty());
    EXPECT_FALSE(fs::exists(logFolder() / "timing.log"));
    channel.printElapsed(true, "step", true);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_TRUE(std::regex_match(debug[0], std::regex(R"(timing-->load step=\d+\.\d{6} seconds\n)"))) << debug[0];
    // The report goes to a file named after the channel, and there the line starts with a time
    // stamp in place of the tag.
    EXPECT_NE(test::readFile(logFolder() / "timing.log").find(": load step="), std::string::npos);
}

TEST_F(LoggerFixture, dbLogNeedsTheSwitchFile)
{
    const fs::path marker = fs::path(getProgramDataPath()) / "LOG.txt";
    fs::remove(marker);
    // The switch is remembered from the last check, so removing the file isn't enough to turn the
    // log off.
    checkLogSwitchFile();
    dbLog("off\n");
    EXPECT_FALSE(fs::exists(logFolder() / "DBLOG.log"));

    test::writeFile(marker, "");
    dbLog("not yet\n"); // only the next check sees the file
    EXPECT_FALSE(fs::exists(logFolder() / "DBLOG.log"));
    checkLogSwitchFile();
    dbLog("on %d\n", 1);
    // Removes the file and checks again, so the debug log doesn't stay on for later tests.
    fs::remove(marker);
    checkLogSwitchFile();
    EXPECT_FALSE(isDbLogOn());
    const std::string text = test::readFile(logFolder() / "DBLOG.log");
    EXPECT_NE(text.find(": on 1\n"), std::string::npos);
    EXPECT_EQ(text.find("not yet"), std::string::npos);
}

TEST_F(LoggerFixture, deleteOldLogFileKeepsYoungFilesForNonZeroAges)
{
    logToFile("young.log", "x\n");
    deleteOldLogFile("young.log", 2);
    EXPECT_TRUE(fs::exists(logFolder() / "young.log"));
    // Age 0 deletes even a file written a moment ago, while age 2 above kept it.
    deleteOldLogFile("young.log", 0);
    EXPECT_FALSE(fs::exists(logFolder() / "young.log"));
    deleteOldLogFile("never.log", 0); // missing: nothing happens
}

TEST_F(LoggerFixture, unopenableLogGoesToStandardErrorAndIsLeftAlone)
{
    // A folder in the log's place cannot be appended to. The line must not be
    // lost and the place must not be replaced by an emptied file.
    const fs::path blocked = logFolder() / "blocked.log";
    fs::create_directories(blocked);
    test::writeFile(blocked / "inside.txt", "keep");
    ::testing::internal::CaptureStderr();
    logToFile("blocked.log", "line %d\n", 3);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The line falls back to standard error with the same stamp it would have had in the file.
    EXPECT_TRUE(std::regex_match(err, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: line 3\n)"))) << err;
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(test::readFile(blocked / "inside.txt"), "keep");
}

TEST_F(LoggerFixture, existingLogIsAppendedNeverEmptied)
{
    const fs::path file = logFolder() / "kept.log";
    test::writeFile(file, "old line\n");
    logToFile("kept.log", "new\n");
    const std::string text = test::readFile(file);
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the old line still comes first.
    EXPECT_EQ(text.rfind("old line\n", 0), 0u) << text;
    EXPECT_NE(text.find(": new\n"), std::string::npos);
}

TEST_F(LoggerFixture, errorChannelLogsOnceAndReturnsTheMessage)
{
    std::vector<std::string> seen;
    // The observer refers to the local list, so it has to be unset before the test returns.
    setLogObserver([&](std::string_view channel, std::string_view text) {
        seen.push_back(std::string(channel) + ":" + std::string(text));
    });
    const LogChannel log("tiles");
    ::testing::internal::CaptureStderr();
    log.warn("slow tile");
    const Error error = log.fail(Errc::badData, "no provider reads a.xyz");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the error channel leaves stderr alone";
    setLogObserver({});
    EXPECT_EQ(error.code, Errc::badData);
    EXPECT_EQ(error.message, "no provider reads a.xyz");
    // The debugger output gets the tag and an added newline; the observer gets the bare channel
    // name and the text as it was passed.
    EXPECT_EQ(debug, (std::vector<std::string>{"tiles-->slow tile\n", "tiles-->no provider reads a.xyz\n"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"tiles:slow tile", "tiles:no provider reads a.xyz"}));
}

// Does not use the fixture, whose own debug output would take the place of the default target
// tested here.
TEST(DebugOutput, defaultTargetIsTheFileNamedByTheEnvironment)
{
    const fs::path target = test::freshDir("debug") / "out.txt";
    {
        test::ScopedEnv env("ORVANE_DEBUG_OUTPUT", target.string());
        myLogger channel(myLoggerSettings{"d", "", true, "", 0});
        ::testing::internal::CaptureStderr();
        channel.print("to file\n");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "$e[0;30m");
    }
    EXPECT_EQ(test::readFile(target), "d-->to file\n");
}

TEST_F(LoggerFixture, linesFromManyThreadsStayWholeAndLongMessagesAreNotCut)
{
    // One mebibyte, 1,048,576 characters, far more than a small fixed formatting buffer would
    // hold.
    const std::string big(1 << 20, 'q');
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([t] {
            // t is captured by value because the loop goes on changing it while the threads run.
            for (int i = 0; i < 100; ++i) logToFile("many.log", "thread %d line %d\n", t, i);
        });
    // Written while the other threads may still be at work, so the long line has to stay whole
    // among the short ones.
    logToFile("many.log", "%s\n", big.c_str());
    for (auto& w : writers) w.join();

    const std::string text = test::readFile(logFolder() / "many.log");
    const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: )");
    const std::regex small(R"(thread \d line \d+)");
    std::size_t lines = 0, bigLines = 0, start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        // The stamp takes 21 characters: 10 for the date, a space, 8 for the time, then a colon
        // and a space. Each line must be longer than that, so the body cut out below is never
        // empty.
        ASSERT_GT(end - start, 21u);
        ASSERT_TRUE(std::regex_match(text.substr(start, 21), stamp)) << text.substr(start, 80);
        const std::string body = text.substr(start + 21, end - start - 21);
        if (body == big)
            ++bigLines;
        else
            ASSERT_TRUE(std::regex_match(body, small)) << body.substr(0, 80);
        ++lines;
        start = end + 1;
    }
    // Eight threads with 100 lines each and the one long line make 801. The count relies on
    // many.log having no lines from before.
    EXPECT_EQ(lines, 801u);
    EXPECT_EQ(bigLines, 1u);
}

namespace {

#if defined(__x86_64__)
// From here on the process dies at any look at a file's or folder's state
// (stat, access, mkdir, lseek): what is left to a log line is its open,
// write and close.
bool forbidFolderCalls()
{
    static const int forbidden[] = {SYS_newfstatat, SYS_fstat, SYS_stat, SYS_lstat, SYS_statx, SYS_access,
                                    SYS_faccessat, SYS_faccessat2, SYS_mkdir, SYS_mkdirat, SYS_lseek};
    // Call numbers differ between architectures, so the filter looks at the architecture first. On
    // x86-64 the jump skips the allow statement and goes on to load the call's number; anything
    // else is allowed at once.
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (int call : forbidden) {
        // On a match the filter falls through to the kill statement; otherwise it skips that one
        // statement and reaches the next comparison. Each call therefore needs its two statements
        // side by side.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }
    // A call that matched none of the numbers ends here and is allowed. With 11 forbidden calls
    // the program has 4 + 22 + 1 = 27 statements.
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    // Only points at the vector's memory, so program must stay alive and unchanged until prctl has
    // copied it.
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // The order matters: without special rights the kernel accepts a filter only after
    // no-new-privileges is set. Neither can be undone, so this belongs in a child process.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}
#endif

} // namespace

// The log folder is made once, not for every line: after the first line a
// child process forbids itself every folder call and still writes its lines.
TEST_F(LoggerFixture, lineCostsOnlyItsOpenWriteAndClose)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system-call filter is written for x86-64";
#else
    const fs::path file = logFolder() / "lean.log";
    fs::remove(file);
    // Written before the fork, so the folder is already made and the child inherits what the
    // logger has kept about it.
    logToFile("lean.log", "first\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Code 3 tells a filter that could not be set from a logging failure. _exit skips the exit
        // handlers and the stream buffers inherited from the parent, so the child neither writes
        // them twice nor goes on into the test runner.
        if (!forbidFolderCalls()) ::_exit(3);
        for (int i = 0; i < 50; ++i) logToFile("lean.log", "line %d\n", i);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A forbidden call kills the child by a signal, so this is checked before the exit code, which
    // has no meaning then.
    ASSERT_FALSE(WIFSIGNALED(status)) << "a log line looked at its folder (signal " << WTERMSIG(status) << ")";
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "no seccomp filter could be set";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = test::readFile(file);
    // One line from the parent and 50 from the child.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 51);
    EXPECT_NE(text.find(": line 49\n"), std::string::npos);
#endif
}

// Keeping the folder must not keep it past its life: a folder removed under
// the program is made again, and a new data root takes the lines at once.
TEST_F(LoggerFixture, keptFolderFollowsItsRemovalAndANewDataRoot)
{
    logToFile("moved.log", "one\n");
    fs::remove_all(logFolder());
    logToFile("moved.log", "two\n");
    const std::string again = test::readFile(logFolder() / "moved.log");
    // The first line went with the folder, so its absence shows that the file was really made
    // anew.
    EXPECT_EQ(again.find("one"), std::string::npos);
    EXPECT_NE(again.find(": two\n"), std::string::npos);

    const fs::path other = test::freshDir("other-root");
    {
        test::ScopedEnv root("ORVANE_DATA_ROOT", other.string());
        logToFile("moved.log", "three\n");
        // Raised only now, so that the ALL.log copy is shown to follow the new root as well.
        logLevel = 2;
        logToFile("moved.log", "four\n");
        logLevel = -1;
    }
    const fs::path moved = other / "ProgramData" / "OV" / "logs";
    const std::string there = test::readFile(moved / "moved.log");
    EXPECT_NE(there.find(": three\n"), std::string::npos) << there;
    EXPECT_NE(test::readFile(moved / "ALL.log").find(":[moved.log] four\n"), std::string::npos);
    EXPECT_EQ(test::readFile(logFolder() / "moved.log").find("three"), std::string::npos);

    // The old root is in force again after the block, and the lines have to return to it.
    logToFile("moved.log", "five\n");
    EXPECT_NE(test::readFile(logFolder() / "moved.log").find(": five\n"), std::string::npos);

    // Without a data root the XDG data folder decides, and a new one moves the logs too.
    test::ScopedEnv noRoot("ORVANE_DATA_ROOT", std::nullopt);
    // Two folders in turn: the second round would fail if the logger held on to the first one.
    for (const char* name : {"xdg-a", "xdg-b"}) {
        const fs::path xdg = test::freshDir(name);
        test::ScopedEnv data("XDG_DATA_HOME", xdg.string());
        logToFile("moved.log", "%s\n", name);
        EXPECT_NE(test::readFile(xdg / "orvane" / "OV" / "logs" / "moved.log").find(name), std::string::npos) << name;
    }
}
