// Log lines are opened, written and closed one by one under one lock, so the
// figure to watch is lines per second with one writer and with eight.
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

#include "foundation/Logger.h"
#include "platform/TimerService.h"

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
