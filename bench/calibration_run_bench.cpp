// The viewer calibration run's waits, in one run: sleepPainting(20) while
// the measurement patch's window is flooded (a thousand pointer moves and a
// few paints queued before every wait), beside a bare 20 ms sleep. The patch
// is the real GL window, full screen on llvmpipe. At the end the ratio is
// printed.
//
// Run on a display of its own:
//   LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe tests/support/with-own-display.sh
//   build/rel/bench/calibration_run_bench

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "calibration/run/CalibrationTask.h"
#include "calibration/run/patch/ColorPatchGL.h"
#include "calibration/run/patch/PatchWindow.h"
#include "calibration/ui/CalibrationRun.h"
#include "calibration/ui/CalibrationServices.h"
#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"

namespace {

using namespace orvane;

constexpr int kMoves = 1000, kPaints = 4;

// The run's calibrator as far as its waits go: the patch pumps its window's
// pending messages, as the process's calibrator has its current patch do.
class PatchCalibrator final : public CalibrationCalibrator {
public:
    void pumpPatch(int milliseconds) override
    {
        if (patch) patch->pumpPending(milliseconds);
    }
    std::shared_ptr<qvlColorPatch> patch;
};

struct Patch {
    Patch()
    {
        logLevel = 0;
        installUiArea();
        instance = makeSharedViewerInstance("Viewer");
        getDisplayList().refresh(true);
        setPatchClosing(false);
        patch = qvlColorPatchGL::create(instance, true, 0, nullptr);
        const DisplayRect display = getDisplayRectFromIndexTopDown(0);
        if (!patch->showPatch(display, display, 0)) {
            std::fprintf(stderr, "no patch window: run on an X display with GLX\n");
            std::exit(1);
        }
        patch->setVisible(true);
        calibrator->patch = patch;
        CalibrationUIServices services;
        services.calibrator = calibrator;
        setCalibrationUIServices(services);
        handle = patch->window()->getHandle();
    }
    /// What is left from the last wait goes first, then a fresh flood.
    void flood()
    {
        (void)platform::pumpMessages(handle, 2000);
        for (int i = 0; i < kMoves; ++i) {
            const int x = 100 + i % 600, y = 100 + i % 400;
            platform::postWindowMessage(handle, platform::kMessageMouseMove, 0, std::intptr_t(y << 16 | x));
        }
        for (int i = 0; i < kPaints; ++i) platform::postWindowMessage(handle, platform::kMessagePaint);
    }

    std::shared_ptr<qvlViewerInstance> instance;
    std::shared_ptr<qvlColorPatchGL> patch;
    std::shared_ptr<PatchCalibrator> calibrator = std::make_shared<PatchCalibrator>();
    platform::WindowHandle handle{};
};

Patch& thePatch()
{
    static Patch* const patch = new Patch;
    return *patch;
}

void sleepPaintingFlooded(benchmark::State& state)
{
    Patch& patch = thePatch();
    // No viewer: the wait touches only the calibrator's patch.
    ovViewerCalibrationThread run(nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        patch.flood();
        state.ResumeTiming();
        run.sleep(20);
    }
}
BENCHMARK(sleepPaintingFlooded)->Unit(benchmark::kMillisecond)->UseRealTime();

void bareSleep(benchmark::State& state)
{
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
BENCHMARK(bareSleep)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    orvane::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("sleepPaintingFlooded/real_time", "bareSleep/real_time");
    benchmark::Shutdown();
    return 0;
}
