// The spot process builds 3 x 31 tint curves and 32 x 31 background curves
// on its first call and only reads tables afterwards; the reconstruction of
// a light colour is the search's worst case (the flat search gives up at
// 50 % and the band passes climb one percent a step).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "spectral/SpectralReconstruction.h"
#include "spectral/SpectralSpotProcess.h"
#include "spectral/SpectralModel.h"

namespace {

// The 31 values run from 400 to 700 in steps of 10 with both ends included: (700 - 400) / 10 + 1 =
// 31. The loop bound has to follow any change to start, end or interval.
orvane::SpectrumRecord flat(double value)
{
    orvane::SpectrumRecord s;
    s.start = 400;
    s.end = 700;
    s.interval = 10;
    for (int k = 0; k < 31; ++k) s.values[k] = value;
    return s;
}

// Nine rows: three tints in each of three series, with controls such as PAPER_50 and the one name
// Spot. deltaE carries the tint number, and the spectrum darkens with it: 90 at 0, 55 at 50 and 20
// at 100, the same in every series.
std::vector<orvane::CIEPatch> spotRows()
{
    std::vector<orvane::CIEPatch> rows;
    for (const char* series : {"PAPER_", "GREY_", "BLACK_"})
        for (int t : {0, 50, 100}) {
            orvane::CIEPatch p{};
            std::snprintf(p.control, sizeof p.control, "%s%d", series, t);
            std::snprintf(p.name, sizeof p.name, "Spot");
            p.deltaE = float(t);
            p.spectrum = flat(90.0 - 0.7 * t);
            rows.push_back(p);
        }
    return rows;
}

void spotFirstCall(benchmark::State& state)
{
    const std::vector<orvane::CIEPatch> rows = spotRows();
    for (auto _ : state) {
        // A new process in each pass, or only the first pass would build the curves. Its
        // construction and load are inside the timing.
        orvane::SpectralSpotProcess process;
        process.load(rows.data(), int(rows.size()));
        std::vector<orvane::SpectrumRecord> out;
        orvane::SpectrumRecord substrate = flat(90);
        process.tintSpectra(out, 32, &substrate, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(spotFirstCall)->Unit(benchmark::kMillisecond);

void spotLaterCall(benchmark::State& state)
{
    const std::vector<orvane::CIEPatch> rows = spotRows();
    orvane::SpectralSpotProcess process;
    process.load(rows.data(), int(rows.size()));
    std::vector<orvane::SpectrumRecord> out;
    orvane::SpectrumRecord substrate = flat(90);
    // Called once before the timing, so the curves exist when the loop starts.
    process.tintSpectra(out, 32, &substrate, nullptr);
    for (auto _ : state) {
        // Drops the last pass's spectra while the vector keeps its capacity.
        out.clear();
        process.tintSpectra(out, 32, &substrate, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(spotLaterCall)->Unit(benchmark::kMillisecond);

void reconstructLightColour(benchmark::State& state)
{
    orvane::SpectrumRecord light;
    // Resampling works in place, so it is done on a copy and the shared built-in table keeps its
    // own sampling.
    orvane::copySpectrum(orvane::builtinIlluminants()[orvane::kIlluminantD50], &light);
    orvane::resampleSpectrum(&light, 400, 700, 10);
    const float xyz[3] = {80.0f, 83.0f, 68.0f};
    for (auto _ : state) {
        orvane::SpectrumRecord out;
        orvane::XYZ2SpectralUsingModel(xyz, &out, &light, orvane::builtinObservers(), orvane::kObserver2Degree, false);
        benchmark::DoNotOptimize(out.values);
    }
}
BENCHMARK(reconstructLightColour)->Unit(benchmark::kMillisecond);

} // namespace
