// The viewer's share of the client's processor while it shows a proof and
// nothing changes: the demo server's chart opened as the page opens it and
// drawn with all its tiles, then 20 s of the client's own loops (the main
// loop's 3 ms passes, the viewer thread's pump) with no pointer, download or
// animation. The process's CPU time over those 20 s against the goal, under
// 2 % of one core, beside what the two loops' bare 3 ms sleeps cost on the
// machine; the demo server is a process of its own, and no browser runs (its
// processes are not the viewer's).
// Run on an X display: tests/support/with-own-display.sh build/rel/bench/viewer_idle_bench

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <benchmark/benchmark.h>

#include "ChartViewer.h"
#include "foundation/ThreadedTask.h"
#include "platform/GLContext.h"
#include "shell/ClientMain.h"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

constexpr double kIdleSeconds = 20;
constexpr double kGoalPercent = 2;

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// The floor under any figure: what two threads cost that do nothing but
/// the loops' 3 ms sleeps, the main loop's and the viewer pump's, in percent
/// of a core over `seconds`.
double bareLoopsPercent(double seconds)
{
    std::atomic<bool> stop{false};
    const auto loop = [&stop] {
        while (!stop) (void)sleepMilliseconds(3);
    };
    const double cpu = processCpuSeconds();
    const Clock::time_point start = Clock::now();
    std::thread other(loop);
    const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < until) (void)sleepMilliseconds(3);
    stop = true;
    other.join();
    return 100 * (processCpuSeconds() - cpu) / std::chrono::duration<double>(Clock::now() - start).count();
}

void viewerIdle(benchmark::State& state)
{
    for (auto _ : state) {
        const double bare = bareLoopsPercent(10);
        test::LoopbackShell shell;
        test::ChartViewer chart(shell, ORVANE_VIEWER_RESOURCES, std::string(ORVANE_SAMPLE_PROOF) + "/Profiles/12.icc");
        if (!chart.started()) {
            state.SkipWithError("the viewer did not start (no display, or no demo server)");
            return;
        }
        enum class Phase { loading, settling, idle, done } phase = Phase::loading;
        const Clock::time_point begun = Clock::now();
        Clock::time_point since = begun, lastFrame = begun;
        std::uint64_t swaps = 0;
        double cpu = 0;
        bool failed = false;
        // The client's main loop; the shell's posted tasks are its work unit.
        runMainLoop([&] {
            shell.pump();
            const Clock::time_point now = Clock::now();
            const double elapsed = std::chrono::duration<double>(now - since).count();
            // Counted only outside the measured passes, which do the client's work alone.
            const std::uint64_t frames = phase == Phase::idle ? 0 : platform::glSwapCount(chart.window);
            switch (phase) {
            case Phase::loading:
                if (chart.patchShown() && chart.tilesIn()) {
                    phase = Phase::settling;
                    since = lastFrame = now;
                    swaps = frames;
                } else if (now - begun > std::chrono::seconds(120)) {
                    failed = true;
                    phase = Phase::done;
                }
                break;
            case Phase::settling:
                // Whatever the last tiles asked for, drawn; a view that never
                // settles is measured as it is after ten seconds.
                if (frames != swaps) {
                    swaps = frames;
                    lastFrame = now;
                }
                if (now - lastFrame < std::chrono::seconds(1) && elapsed < 10) break;
                phase = Phase::idle;
                since = now;
                swaps = frames;
                cpu = processCpuSeconds();
                break;
            case Phase::idle:
                if (elapsed < kIdleSeconds) break;
                cpu = processCpuSeconds() - cpu;
                swaps = platform::glSwapCount(chart.window) - swaps;
                state.SetIterationTime(elapsed);
                state.counters["cpu_percent"] = 100 * cpu / elapsed;
                state.counters["goal_percent"] = kGoalPercent;
                state.counters["bare_loops_percent"] = bare;
                state.counters["frames"] = double(swaps);
                phase = Phase::done;
                break;
            case Phase::done:
                break;
            }
            if (phase == Phase::done) setQuitRequested(true);
        });
        setQuitRequested(false);
        if (failed) {
            state.SkipWithError("the chart was not drawn with all its tiles within 120 s");
            return;
        }
        std::printf("viewer idle with the chart shown: %.2f %% of a core over %.0f s (goal under %.0f %%), %llu frames;"
                    " the bare 3 ms loops on two threads %.2f %% (ratio %.2f)\n",
                    state.counters["cpu_percent"].value, kIdleSeconds, kGoalPercent, (unsigned long long)swaps, bare,
                    bare > 0 ? state.counters["cpu_percent"].value / bare : 0.0);
    }
}
BENCHMARK(viewerIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
