// The viewer's share of the client's processor while it shows a proof and
// nothing changes: the demo server's chart opened as the page opens it and
// drawn with all its tiles, then 20 s of the client's own loops (the main
// loop, the viewer thread's pump) with no pointer, download or animation.
// Measured twice in one run: with the loops as they were, a pass every 3 ms
// whatever there was to do, and with the loops as they are, which sleep until
// something is there; the goal is under 1 % of one core. Then a pointer moved
// onto the chart as a user moves it (the X server's own motion events), the
// time to its frame against one display refresh (16.7 ms), the loops switched
// between both ways from one move to the next so that the two meet the same
// load, and beside it a paint queued for the window, the frame's own time. Last,
// beside the idle case, an image whose description the server never sends:
// it waits with its "Initializing..." overlay, under 5 % of a core. The demo
// server is a process of its own, and no browser runs (its processes are not
// the viewer's).
// Run on an X display: tests/support/with-own-display.sh build/rel/bench/viewer_idle_bench

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ChartViewer.h"
#include "foundation/LoopWake.h"
#include "foundation/TimerService.h"
#include "platform/GLContext.h"
#include "shell/ClientMain.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

constexpr double kIdleSeconds = 20;
constexpr double kIdleGoalPercent = 1;
constexpr double kWaitingGoalPercent = 5;
constexpr double kRefreshMilliseconds = 1000.0 / 60;
constexpr int kMoves = 20;

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

/// The floor under the old loops' figure: what two threads cost that do
/// nothing but their 3 ms sleeps, in percent of a core over `seconds`.
double bareLoopsPercent(double seconds)
{
    std::atomic<bool> stop{false};
    const auto loop = [&stop] {
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    };
    const double cpu = processCpuSeconds();
    const Clock::time_point start = Clock::now();
    std::thread other(loop);
    const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    stop = true;
    other.join();
    return 100 * (processCpuSeconds() - cpu) / secondsSince(start);
}

enum class Loops {
    everyThreeMs, ///< a pass every 3 ms, as the loops were
    waiting,      ///< a pass when something is there
};

/// The main loop the old way: the pass, then 3 ms of sleep.
void runLoopEveryThreeMs(const std::function<void()>& workUnit)
{
    for (;;) {
        workUnit();
        if (isQuitRequested()) break;
        if (MainLoopCallback callback = mainLoopCallback()) (void)callback();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

struct Figures {
    bool ok = false;
    std::string error;
    double cpuPercent = 0;
    std::uint64_t frames = 0;
    /// Pointer move to its frame, and a paint queued for the window to its
    /// frame (the frame's own time), each time: [0] the loops as they are,
    /// [1] a pass every 3 ms.
    std::vector<double> moveMs[2], paintMs[2];
};

// Read by the pump's wait, which the viewer thread may still be in when a
// measurement ends: never destroyed.
std::atomic<bool> theThreeMsLoops{false};

/// The time from `ask` to the window's next frame, in ms; none after 2 s.
template <class Ask>
std::optional<double> timeToFrame(platform::WindowHandle window, Ask ask)
{
    const std::uint64_t before = platform::glSwapCount(window);
    const Clock::time_point sent = Clock::now();
    ask();
    while (platform::glSwapCount(window) == before && secondsSince(sent) < 2)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (platform::glSwapCount(window) == before) return std::nullopt;
    return 1000 * secondsSince(sent);
}

/// The chart opened through the client's own loops, run as `loops` say. Once
/// it is drawn (or, with the description held back, once the image waits for
/// it) and its frames have settled, 20 s left alone are measured, then, for a
/// drawn chart, pointer moves. A thread of the benchmark's own keeps the time
/// and moves the pointer, so the loops do no work of the measurement's.
Figures measureChart(Loops loops, bool descriptionHeld)
{
    Figures figures;
    test::LoopbackShell shell;
    if (descriptionHeld)
        shell.holds = [](const std::string& url) { return url.find("/ImageProperties.xml") != std::string::npos; };
    test::ChartViewer chart(shell, ORVANE_VIEWER_RESOURCES, std::string(ORVANE_SAMPLE_PROOF) + "/Profiles/12.icc");
    if (!chart.started()) {
        figures.error = "the viewer did not start (no display, or no demo server)";
        return figures;
    }
    theThreeMsLoops = loops == Loops::everyThreeMs;
    setViewerPumpSleep([](int milliseconds) {
        if (theThreeMsLoops)
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        else
            platform::waitForMessages(std::chrono::milliseconds(milliseconds));
    });
    const platform::WindowHandle window = chart.window;
    const std::shared_ptr<qvlImg> image = chart.viewer->getSelected();
    std::atomic<bool> ready{false}, gaveUp{false};

    std::thread measurer([&] {
        const Clock::time_point begun = Clock::now();
        while (!ready && !gaveUp && secondsSince(begun) < 120) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!ready) {
            gaveUp = true;
            figures.error = descriptionHeld ? "the image did not come to wait for its description within 120 s"
                                            : "the chart was not drawn with all its tiles within 120 s";
            setQuitRequested(true);
            return;
        }
        // Whatever the last tiles asked for, drawn: a second without a frame,
        // or as it is after ten.
        std::uint64_t swaps = platform::glSwapCount(window);
        Clock::time_point quietSince = Clock::now();
        const Clock::time_point settling = Clock::now();
        while (secondsSince(quietSince) < 1 && secondsSince(settling) < 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (const std::uint64_t now = platform::glSwapCount(window); now != swaps) {
                swaps = now;
                quietSince = Clock::now();
            }
        }
        const double cpu = processCpuSeconds();
        const Clock::time_point idle = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
        const double elapsed = secondsSince(idle);
        figures.cpuPercent = 100 * (processCpuSeconds() - cpu) / elapsed;
        figures.frames = platform::glSwapCount(window) - swaps;
        if (loops == Loops::waiting && !descriptionHeld)
            if (Display* peer = XOpenDisplay(nullptr)) {
                int warps = 0;
                for (int move = 0; move < 4 * kMoves; ++move) {
                    // Each way in turn, settled in it before the move.
                    const int way = move % 2;
                    theThreeMsLoops = way == 1;
                    wakeLoops();
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    std::optional<double> ms;
                    if (move / 2 % 2 == 0) {
                        const int offset = warps++ % 2 == 0 ? 20 : -20;
                        ms = timeToFrame(window, [&] {
                            XWarpPointer(peer, 0, ::Window(window), 0, 0, 0, 0, chart.patchX + offset,
                                         chart.patchY + offset);
                            XFlush(peer);
                        });
                        if (ms) figures.moveMs[way].push_back(*ms);
                    } else {
                        ms = timeToFrame(window, [&] { platform::invalidateWindow(window); });
                        if (ms) figures.paintMs[way].push_back(*ms);
                    }
                    // The move's few frames drawn, then the next.
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                }
                theThreeMsLoops = false;
                wakeLoops();
                XCloseDisplay(peer);
            }
        figures.ok = true;
        setQuitRequested(true);
    });

    // The client's main loop, its pass as the client's: the posted tasks (the
    // browser's part here) and the thread's timers.
    const auto pass = [&] {
        shell.pump();
        platform::pollTimers();
        // The loops as they were: the next pass after the 3 ms pause.
        if (theThreeMsLoops) passAgain();
        if (ready || gaveUp) return;
        if (descriptionHeld ? image && image->setupState == 6 : chart.patchShown() && chart.tilesIn())
            ready = true;
        else
            nextPassBy(Clock::now() + std::chrono::milliseconds(50));
    };
    setQuitRequested(false);
    if (loops == Loops::everyThreeMs)
        runLoopEveryThreeMs(pass);
    else
        runMainLoop(pass);
    setQuitRequested(false);
    measurer.join();
    setViewerPumpSleep({});
    theThreeMsLoops = false;
    return figures;
}

double median(std::vector<double> values)
{
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double largest(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

void viewerIdle(benchmark::State& state)
{
    for (auto _ : state) {
        const double bare = bareLoopsPercent(10);
        const Figures before = measureChart(Loops::everyThreeMs, false);
        const Figures after = measureChart(Loops::waiting, false);
        const Figures waiting = measureChart(Loops::waiting, true);
        for (const Figures* figures : {&before, &after, &waiting})
            if (!figures->ok) {
                state.SkipWithError(figures->error.c_str());
                return;
            }
        state.SetIterationTime(kIdleSeconds);
        state.counters["cpu_percent"] = after.cpuPercent;
        state.counters["cpu_percent_3ms_loops"] = before.cpuPercent;
        state.counters["bare_3ms_loops_percent"] = bare;
        state.counters["goal_percent"] = kIdleGoalPercent;
        state.counters["frames"] = double(after.frames);
        state.counters["move_frame_ms"] = median(after.moveMs[0]);
        state.counters["move_frame_ms_3ms_loops"] = median(after.moveMs[1]);
        state.counters["paint_frame_ms"] = median(after.paintMs[0]);
        state.counters["paint_frame_ms_3ms_loops"] = median(after.paintMs[1]);
        state.counters["waiting_cpu_percent"] = waiting.cpuPercent;
        state.counters["waiting_frames"] = double(waiting.frames);
        std::printf("the chart left alone, %.0f s: %.2f %% of a core, %llu frames (goal under %.0f %%); with a pass"
                    " every 3 ms as before %.2f %%, %llu frames (ratio %.3f); two bare 3 ms loops %.2f %%\n",
                    kIdleSeconds, after.cpuPercent, (unsigned long long)after.frames, kIdleGoalPercent,
                    before.cpuPercent, (unsigned long long)before.frames,
                    before.cpuPercent > 0 ? after.cpuPercent / before.cpuPercent : 0.0, bare);
        std::printf("a pointer move to its frame: median %.1f ms, largest %.1f ms of %zu moves (one refresh %.1f ms);"
                    " with a pass every 3 ms, move for move, median %.1f ms, largest %.1f ms; a paint queued for the"
                    " window to its frame (the frame's own time) median %.1f ms, with a pass every 3 ms %.1f ms\n",
                    median(after.moveMs[0]), largest(after.moveMs[0]), after.moveMs[0].size(), kRefreshMilliseconds,
                    median(after.moveMs[1]), largest(after.moveMs[1]), median(after.paintMs[0]),
                    median(after.paintMs[1]));
        std::printf("an image waiting for a description that never comes, %.0f s: %.2f %% of a core, %llu frames"
                    " (goal under %.0f %%), beside the idle chart's %.2f %% (ratio %.2f)\n",
                    kIdleSeconds, waiting.cpuPercent, (unsigned long long)waiting.frames, kWaitingGoalPercent,
                    after.cpuPercent, after.cpuPercent > 0 ? waiting.cpuPercent / after.cpuPercent : 0.0);
    }
}
BENCHMARK(viewerIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
