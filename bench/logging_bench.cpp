// Log lines are opened, written and closed one by one under one lock, so the
// figure to watch is lines per second with one writer and with eight, beside
// the bare open-append-close of the same stamped line (goal: 0.9x of it).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

#include "foundation/Logger.h"
#include "foundation/TimerService.h"

namespace {

// Never the user's real folders: a private root unless one is given.
void useScratchRoot()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("ORVANE_DATA_ROOT")) return;
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) ::setenv("ORVANE_DATA_ROOT", pattern.c_str(), 1);
    });
}

void logLines(benchmark::State& state)
{
    useScratchRoot();
    const std::string name = "bench-" + std::to_string(state.thread_index()) + ".log";
    for (auto _ : state) orvane::logToFile(name, "line %d of a benchmark\n", 42);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(logLines)->Threads(1)->Threads(8)->UseRealTime();

// The same line as logToFile writes it, stamp included, into the same
// folder, with nothing around the three system calls.
void bareAppendLine(benchmark::State& state)
{
    useScratchRoot();
    // The log folder itself: the kernel's path walk is a good part of a line.
    const std::string path = orvane::getLogFolder() + "bench-bare-" + std::to_string(state.thread_index()) + ".log";
    for (auto _ : state) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char line[96];
        const std::size_t stamp = std::strftime(line, sizeof line, "%Y-%m-%d %H:%M:%S: ", &local);
        const int n = std::snprintf(line + stamp, sizeof line - stamp, "line %d of a benchmark\n", 42);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, line, stamp + std::size_t(n)) < 0) state.SkipWithError("cannot append");
        if (fd >= 0) ::close(fd);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bareAppendLine)->Threads(1)->Threads(8)->UseRealTime();

void logLargeMessage(benchmark::State& state)
{
    useScratchRoot();
    const std::string message(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) orvane::logToFile("bench-large.log", "%s\n", message.c_str());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(logLargeMessage)->Arg(1 << 20);

void pollIdleTimers(benchmark::State& state)
{
    // The pump polls every pass; with nothing due this must stay cheap.
    orvane::platform::TimerService service;
    for (int i = 0; i < state.range(0); ++i)
        service.set(nullptr, static_cast<unsigned>(i + 1), 60000, [](void*, unsigned, unsigned, std::uint32_t) {});
    for (auto _ : state) benchmark::DoNotOptimize(service.pollTimers());
}
BENCHMARK(pollIdleTimers)->Arg(1)->Arg(64);

} // namespace
