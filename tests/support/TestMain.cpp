// The main of every test program: a private temporary root for all files,
// and its thread the main loop's for every test (support/MainLoopMark.h).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "foundation/LoopWake.h"
#include "foundation/ThreadedTask.h"
#include "support/TempRoot.h"

namespace orvane::test::detail {
std::filesystem::path& rootStorage();
}

namespace {

// Marked afresh before each suite and each test: one that played the main
// loop on a thread of its own leaves no stale mark for the next.
class MarkMainLoop : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite&) override { orvane::markMainLoopThread(); }
    void OnTestStart(const ::testing::TestInfo&) override { orvane::markMainLoopThread(); }
};

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    const std::filesystem::path root = pattern;
    orvane::test::detail::rootStorage() = root;

    const auto setDir = [&](const char* name, const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        ::setenv(name, dir.c_str(), 1);
    };
    setDir("ORVANE_DATA_ROOT", root / "data");
    setDir("HOME", root / "home");
    setDir("XDG_DATA_HOME", root / "home/.local/share");
    setDir("XDG_CONFIG_HOME", root / "home/.config");
    setDir("XDG_CACHE_HOME", root / "home/.cache");
    setDir("TMPDIR", root / "tmp");
    // Files a test's code writes to its working folder stay in the root too.
    std::filesystem::create_directories(root / "work");
    std::filesystem::current_path(root / "work");

    ::testing::InitGoogleTest(&argc, argv);
    orvane::markMainLoopThread();
    ::testing::UnitTest::GetInstance()->listeners().Append(new MarkMainLoop);
    const int result = RUN_ALL_TESTS();
    // As the client's end does: the threads of tasks that freed themselves
    // are joined, and none is left to the process's exit. A task a test left
    // running is waited for a little, then left to the exit.
    (void)orvane::waitForTaskThreads(2000);

    if (!std::getenv("ORVANE_KEEP_TEST_ROOT")) {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    return result;
}
