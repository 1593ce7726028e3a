/*
 * Runs the process helpers against real child programs and checks exit statuses, the files those
 * programs leave and the text on stderr. A fixture gives each test a folder of its own and puts
 * small shell scripts at the head of PATH, so a launch is proved by the file a script creates.
 * Background launches are polled for, while waited ones are checked at once. The working folder
 * and the stderr capture belong to the whole process, so each test that changes them itself also
 * puts them back. The out-of-memory cases run in child processes, because there the checked call
 * ends the process.
 */
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Processes.h"
#include "foundation/detail/MemoryProbe.h"
#include "support/TempRoot.h"

using namespace orvane;
namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

using Words = std::vector<std::string>;

// Polls up to 500 times with 10 ms between, about five seconds, then looks once more so that a
// file made during the last sleep still counts.
bool appears(const fs::path& file)
{
    for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(file);
}

// Nothing inside the path is escaped, so the path must not hold a double quote itself.
std::string quoted(const fs::path& path) { return std::string("\"") + path.string() + "\""; }

// Programs of our own on PATH: an opener that records its arguments and a
// word that creates the file it is given.
class Programs : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const fs::path bin = dir / "bin";
        // printf repeats its format for each argument, so the file gets one line per argument and
        // a path split at a space would show as two lines. The text goes to a .tmp name first and
        // is then renamed, because appears() looks only for existence: whoever sees "opened" finds
        // it complete.
        script(bin / "xdg-open", "printf '%s\\n' \"$@\" > '" + (dir / "opened").string() + ".tmp'; mv '" +
                                     (dir / "opened").string() + ".tmp' '" + (dir / "opened").string() + "'");
        script(bin / "mark-it", "touch \"$1\"");
        // The script folder comes first so that a real xdg-open is not reached. The old PATH must
        // follow, since the scripts need touch and mv and the tests start sh and sleep.
        path.emplace("PATH", bin.string() + ":" + std::getenv("PATH"));
    }
    static void script(const fs::path& file, const std::string& body)
    {
        test::writeFile(file, "#!/bin/sh\n" + body + "\n");
        // Without the execute permission the script could not be started as a program.
        fs::permissions(file, fs::perms::owner_all);
    }
    fs::path dir;
    // Empty until SetUp knows the folder to put on PATH; the fixture owns it, so it ends with the
    // test.
    std::optional<test::ScopedEnv> path;
};

} // namespace

TEST(Processes, splitCommandLine)
{
    struct Case {
        const char* line;
        Words words;
    };
    // A backslash is special only before a quote. In the second row \" is a literal quote, so the
    // last word stays open to the end of the line and reads out dir". In the third, two
    // backslashes give one and the quote then opens a quoted part of the same word. An empty pair
    // of quotes is an empty word, while blanks alone give no word.
    const Case cases[] = {
        {"prog a  b", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\x.exe\" -o \"out dir\\\"", {"C:\\Program Files\\x.exe", "-o", "out dir\""}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"\"\" x", {"", "x"}},
        {"  ", {}},
        {"path\\to\\file", {"path\\to\\file"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line;
}

TEST_F(Programs, runCommandWaitsAndGivesTheExitStatus)
{
    const fs::path done = dir / "done";
    CaptureStderr();
    // The sleep comes before the touch, so a call that returned early would find no file. The &&
    // chain gives status 3 only if the touch worked.
    const std::string line = "sh -c \"sleep 0.2 && touch '" + done.string() + "' && exit 3\"";
    EXPECT_EQ(runCommand(line), 3);
    EXPECT_EQ(GetCapturedStderr(), "command=" + line + "\n");
    EXPECT_TRUE(fs::exists(done)) << "the call returns after the program ended";

    CaptureStderr();
    // The started sh expands $$ to its own process id and so ends itself with SIGTERM, number 15.
    // Death by a signal is given as 128 plus its number, here 143.
    EXPECT_EQ(runCommand("sh -c \"kill -TERM $$\""), 128 + 15);
    EXPECT_EQ(runCommand("no-such-program-here x"), -1);
    EXPECT_EQ(runCommand(""), -1);
    GetCapturedStderr();
}

TEST_F(Programs, plainCommandRunsInTheBackground)
{
    const fs::path mark = dir / "background";
    CaptureStderr();
    // Here 0 means started, not finished, so the file has to be waited for.
    EXPECT_EQ(runShellCommand("mark-it " + quoted(mark)), 0);
    EXPECT_TRUE(appears(mark));

    // A quoted program path makes its folder the working folder first.
    const fs::path tool = dir / "tools" / "here.sh";
    script(tool, "touch made-here");
    const fs::path before = fs::current_path();
    EXPECT_EQ(runShellCommand(quoted(tool) + " x"), 0);
    // The folder changes in the calling process too, which is why it was saved above. The script
    // inherits it, so its relative made-here lands in tools.
    EXPECT_EQ(fs::current_path(), dir / "tools");
    EXPECT_TRUE(appears(dir / "tools" / "made-here"));
    fs::current_path(before);
    GetCapturedStderr();
}

// A program the client starts in the background (a report's viewer) may
// outlive it: no thread of ours waits for it, and one that cannot start is
// said so, not taken as started.
TEST_F(Programs, aBackgroundProgramHasNoThreadWaitingForIt)
{
    // Linux lists one entry in /proc/self/task for each thread of this process.
    const auto threads = [] {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/task"))
            count += entry.exists() ? 1 : 0;
        return count;
    };
    CaptureStderr();
    const std::size_t before = threads();
    // Both sleeps run well past the count below, so a thread waiting for either would still be
    // there to be counted.
    EXPECT_EQ(runShellCommand("sleep 2"), 0);
    EXPECT_EQ(startProgram({"sleep", "2"}), 0);
    EXPECT_EQ(threads(), before) << "a thread waits for a background program";
    EXPECT_EQ(runShellCommand("no-such-program-here x"), -1);
    EXPECT_EQ(startProgram({"no-such-program-here"}), -1);
    GetCapturedStderr();
}

TEST_F(Programs, deleteAndRename)
{
    test::writeFile(dir / "a" / "b.txt", "b");
    test::writeFile(dir / "tree" / "sub" / "f", "f");
    test::writeFile(dir / "keep.txt", "k");

    EXPECT_EQ(runShellCommand("dos del keep.txt"), -1) << "no quotes, nothing deleted";
    EXPECT_TRUE(fs::exists(dir / "keep.txt"));
    EXPECT_EQ(runShellCommand("dos rmdir /s /q " + quoted(dir / "tree")), 0);
    EXPECT_FALSE(fs::exists(dir / "tree"));
    // A failure of the file operation comes back as its errno value, while a request that is
    // refused as written gives -1.
    EXPECT_EQ(runShellCommand("dos rd " + quoted(dir / "missing")), ENOENT);

    EXPECT_EQ(runShellCommand("dos ren " + quoted(dir / "a/b.txt") + " " + "\"c.txt\""), 0);
    EXPECT_EQ(test::readFile(dir / "a/c.txt"), "b");
    EXPECT_FALSE(fs::exists(dir / "a/b.txt"));
    EXPECT_EQ(runShellCommand("dos rename " + quoted(dir / "a/c.txt") + " c2.txt\""), -1) << "three quotes needed";

    test::writeFile(dir / "a/d.txt", "d");
    EXPECT_EQ(runShellCommand("dos ren " + quoted(dir / "a/c.txt") + " \"d.txt\""), EEXIST);
    EXPECT_EQ(test::readFile(dir / "a/d.txt"), "d") << "an existing file is never replaced";
    // A new name with a folder part is refused, and the source stays where it was.
    EXPECT_EQ(runShellCommand("dos ren " + quoted(dir / "a/c.txt") + " \"../out.txt\""), -1);
    EXPECT_TRUE(fs::exists(dir / "a/c.txt"));

    EXPECT_EQ(runShellCommand("dos del " + quoted(dir / "a/c.txt")), 0);
    EXPECT_FALSE(fs::exists(dir / "a/c.txt"));
}

TEST_F(Programs, openUrlAndOtherWordsRunWithoutAShell)
{
    const fs::path page = dir / "print temp.htm";
    EXPECT_EQ(runShellCommand("dos openurl " + quoted(page)), 0);
    ASSERT_TRUE(appears(dir / "opened"));
    EXPECT_EQ(test::readFile(dir / "opened"), page.string() + "\n") << "one argument, as the opener's own parser gives it";

    EXPECT_EQ(runShellCommand("dos openurl a b"), -1);
    // A word that starts with dashes would reach the opener as an option, so it is refused like
    // the two words above.
    EXPECT_EQ(runShellCommand("dos openurl --manual"), -1);

    // Other words run as a program, and the call waits for it.
    EXPECT_EQ(runShellCommand("dos mark-it " + quoted(dir / "marked")), 0);
    EXPECT_TRUE(fs::exists(dir / "marked"));
    EXPECT_EQ(runShellCommand("dos no-such-command-here"), 0) << "the interpreter's result was never the caller's";

    // Each text holds shell syntax and must be refused before its first word runs. The test works
    // from dir, so a file x or y made by a relative name would land where the checks after the
    // loop look.
    for (const char* text : {"mark-it x; mark-it y", "mark-it x | sh", "mark-it $(id)", "mark-it `id`",
                             "mark-it x > y", "mark-it x && mark-it y", "mark-it x\nmark-it y"}) {
        SCOPED_TRACE(text);
        const fs::path before = fs::current_path();
        fs::current_path(dir);
        EXPECT_EQ(runShellCommand(std::string("dos ") + text), -1);
        fs::current_path(before);
    }
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "y"));
}

TEST(Processes, dialogPathsAndFilter)
{
    EXPECT_EQ(normalizeDialogPath("C:\\Data\\Img.TIF", false), "C:/Data/Img.tif");
    // Lower case starts after the last dot, even one in a folder name, so Set\README becomes
    // set/readme. With no dot at all, as in the next case, only the first character keeps its
    // case.
    EXPECT_EQ(normalizeDialogPath("C:\\Data.Set\\README", false), "C:/Data.set/readme");
    EXPECT_EQ(normalizeDialogPath("README", false), "Readme");
    EXPECT_EQ(normalizeDialogPath("C:\\Data\\Img.TIF", true), "C:/Data/Img.TIF");
    EXPECT_EQ(normalizeDialogPath("", false), "");

    const FileFilter images = makeImageFilter("png,tif,jpg");
    EXPECT_EQ(images.label, "Images (*.png;*.tif;*.jpg)");
    EXPECT_EQ(images.pattern, "*.png;*.tif;*.jpg");
    EXPECT_EQ(makeImageFilter("cxf").label, "Images (*.cxf)");
}

TEST(Processes, memoryThatIsThereIsReportedSo)
{
    EXPECT_FALSE(checkMemoryNow());
}

namespace {

int allocations = 0;
// Gives exactly one block and then fails, which is the "after 1" expected below. The count starts
// from zero because each death test child is a new process.
void* secondFails(std::size_t size) { return ++allocations == 1 ? std::malloc(size) : nullptr; }
void* allFail(std::size_t) { return nullptr; }

void runOutOfMemory(detail::ProbeAllocate allocate)
{
    ::unsetenv("DISPLAY"); // the message goes to standard error
    detail::setMemoryProbeAllocator(allocate);
    checkMemoryNow();
    std::exit(0); // not reached: checkMemory ends the process
}

} // namespace

TEST(ProcessesDeathTest, outOfMemoryEndsWithAFailureStatus)
{
    // This style starts the test program anew for the child, so the lines before EXPECT_EXIT run
    // there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again under a root of its own: it must write
    // where the parent looks.
    const char* inherited = std::getenv("ORVANE_DEBUG_OUTPUT");
    const fs::path debug = inherited ? fs::path(inherited) : test::freshDir("memory") / "debug.txt";
    test::ScopedEnv output("ORVANE_DEBUG_OUTPUT", debug.string());
    EXPECT_EXIT(runOutOfMemory(secondFails), ::testing::ExitedWithCode(kOutOfMemoryExitStatus),
                "Out Of Memory: The application will Quit");
    // The size is 48 x 1024 x 1024 bytes, and the last number counts the blocks obtained before
    // the failure.
    EXPECT_EQ(test::readFile(debug), "Memory Check-->Not enough memory to allocate 50331648 after 1\n");
    // Removed so that the second check cannot read the first child's line.
    fs::remove(debug);
    EXPECT_EXIT(runOutOfMemory(allFail), ::testing::ExitedWithCode(kOutOfMemoryExitStatus), "Out Of Memory");
    EXPECT_EQ(test::readFile(debug), "Memory Check-->Not enough memory to allocate 50331648 after 0\n");
}
