// The costs the colour code takes on per call: a tone-curve build walks a
// fixed number of Bezier samples per segment (about 1010 up to 256 entries,
// 10100 up to 4096 and 101000 above), and integrating a 20 nm spectrum builds
// a 65536-entry curve for its smooth halving every time.
#include <cmath>

#include <benchmark/benchmark.h>

#include "colour/ToneCurve.h"
#include "spectral/Spectrum.h"

using namespace orvane;

static void toneCurveBuild(benchmark::State& state)
{
    ToneCurve curve;
    std::int16_t status = 0;
    curve.initPlain(std::int32_t(state.range(0)), &status);
    const int points = int(state.range(1));
    curve.pointCount = std::int16_t(points);
    for (int k = 0; k < points; ++k) {
        curve.pointX[k] = 100.0f * float(k) / float(points - 1);
        curve.pointY[k] = 50.0f + 40.0f * std::sin(float(k));
    }
    for (auto _ : state) {
        curve.build();
        benchmark::DoNotOptimize(curve.floatTable[0]);
    }
}
BENCHMARK(toneCurveBuild)->Args({256, 5})->Args({256, 101})->Args({4096, 5})->Args({4096, 101})->Args({65536, 5})->Args({65536, 101});

static SpectrumRecord reflectance(int interval)
{
    SpectrumRecord s;
    s.start = 380;
    s.end = 780;
    s.interval = interval;
    for (int i = 0; i < spectrumCount(s); ++i) s.values[i] = 30.0 + 20.0 * std::sin(i * 0.3);
    return s;
}

static void integrateD50(benchmark::State& state)
{
    const SpectrumRecord s = reflectance(int(state.range(0)));
    float xyz[3], lab[3];
    for (auto _ : state) {
        spectrumToXYZ_D50(&s, xyz, lab);
        benchmark::DoNotOptimize(xyz[1]);
    }
}
BENCHMARK(integrateD50)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
