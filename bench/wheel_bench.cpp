// The white-point wheel's full rebuild (buildWheelBitmap(false): about
// 203,000 Lab colours through the display's colour context) beside lcms2
// transforming the same Lab values to the same display profile in one call,
// and the ring-only frame, which converts nothing. One run; the ratio of the
// full rebuild to lcms2 is printed at the end with the counts the run saw
// (conversions per rebuild and per ring-only frame, colour contexts made).
// No window system is needed: build/rel/bench/wheel_bench

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "colour/ProfileManager.h"
#include "shell/ViewerInstance.h"
#include "tiles/SpotColor.h"
#include "ui/UiStartup.h"
#include "widgets/WhitePointWheel.h"

namespace {

using namespace orvane;

constexpr const char* kProfile = "/usr/share/color/icc/colord/sRGB.icc";

struct Counts {
    long long fullConversions = -1, ringConversions = -1;
    int contextsBefore = 0, contextsAfter = 0;
} counts;

std::shared_ptr<qvlUIObjectWhitePointWheel> makeWheel()
{
    installUiArea();
    DisplayProfileServices services = displayProfileServices();
    services.systemProfilePath = [](int, std::string& path) {
        path = kProfile;
        return 0;
    };
    setDisplayProfileServices(services);
    static const auto instance = createViewerInstance("Viewer");
    auto wheel = std::static_pointer_cast<qvlUIObjectWhitePointWheel>(createWhitePointWheel(nullptr, nullptr));
    wheel->labL = 95;
    wheel->abRange = 10;
    return wheel;
}

// The disc and dark rim's Lab values, as the wheel computes them.
std::vector<cmsCIELab> discValues(float L, float range)
{
    std::vector<cmsCIELab> values;
    const float s = 2 * range / 512, w = range / 150;
    for (int k = 0; k < 512; ++k)
        for (int c = 0; c < 512; ++c) {
            const float a = float(c - 256) * s, b = float(256 - k) * s;
            if (std::sqrt(a * a + b * b) < range - w) values.push_back({L, a, b});
        }
    return values;
}

void wheelFullRebuild(benchmark::State& state)
{
    const auto wheel = makeWheel();
    counts.contextsBefore = SpotColor::liveContexts();
    wheel->buildWheelBitmap(false); // opens the colour context
    for (auto _ : state) {
        const long long before = wheel->conversions();
        wheel->buildWheelBitmap(false);
        counts.fullConversions = wheel->conversions() - before;
    }
    counts.contextsAfter = SpotColor::liveContexts();
    const long long before = wheel->conversions();
    wheel->buildWheelBitmap(true);
    counts.ringConversions = wheel->conversions() - before;
}

void wheelRingOnly(benchmark::State& state)
{
    const auto wheel = makeWheel();
    wheel->buildWheelBitmap(false);
    for (auto _ : state) wheel->buildWheelBitmap(true);
}

void lcmsSameValues(benchmark::State& state)
{
    const std::vector<cmsCIELab> values = discValues(95, 10);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE display = cmsOpenProfileFromFile(kProfile, "r");
    cmsHTRANSFORM t = cmsCreateTransform(lab, TYPE_Lab_DBL, display, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    std::vector<unsigned char> out(values.size() * 4);
    for (auto _ : state) {
        cmsDoTransform(t, values.data(), out.data(), cmsUInt32Number(values.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["values"] = double(values.size());
    cmsDeleteTransform(t);
    cmsCloseProfile(display);
    cmsCloseProfile(lab);
}

BENCHMARK(wheelFullRebuild)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(lcmsSameValues)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(wheelRingOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);


} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    orvane::bench::RepetitionsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("wheelFullRebuild", "lcmsSameValues", "goal at most 1");
    std::printf("conversions per full rebuild %lld, per ring-only frame %lld; colour contexts live before %d, after %d\n",
                counts.fullConversions, counts.ringConversions, counts.contextsBefore, counts.contextsAfter);
    benchmark::Shutdown();
    return 0;
}
