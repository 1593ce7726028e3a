// A 256 x 256 8-bit CMYK tile of a photograph through the build's FOGRA39
// profile to the default display profile: TileRenderer_CPU::renderTile
// (CMYK map, RGBA8; CMYK with two spot colours on the standard profile's
// spectral maps; a flat tile) beside bare lcms2 cmsDoTransform TYPE_CMYK_8 to
// TYPE_RGBA_8 with the same profiles, relative colorimetric, one NOCACHE
// transform a thread; one thread and one per core. The two must agree first
// (per channel mean within 3/255, 99th percentile within 8/255: the renderer
// samples a 16-node grid). At the end: Mpx/s, ours /
// lcms2 per core, and scaling = N-thread / (N x 1-thread). A cold
// loadProfileMaps is timed too.
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "tiles/SharedPools.h"
#include "tiles/SpotColor.h"
#include "tiles/TileRenderer_CPU.h"

#include "TileBenchTiles.h"

namespace {

using namespace orvane;

using bench::kSide;
using bench::render;
const int kCores = std::max(1, int(std::thread::hardware_concurrency()));

std::string displayProfile() { return std::string(ORVANE_VIEWER_RESOURCES) + "/Support/Profiles/DefaultDisplayProfile.icm"; }

struct Fixture : bench::BenchTiles {
    std::unique_ptr<TileRenderer_CPU> process, spectral;

    Fixture()
    {
        setDebugOutput([](std::string_view) {});
        logLevel = -2;
        setViewerResourcesFolder(ORVANE_VIEWER_RESOURCES);
        process = std::make_unique<TileRenderer_CPU>();
        process->setDisplay(0);
        process->setSupportFolder(ORVANE_VIEWER_RESOURCES);
        if (!process->loadProfileMaps(ORVANE_FOGRA39_PROFILE, 1, "fogra39", true, {})) std::exit(1);
        process->setInputCacheLimits(10, ~std::uint64_t(0));
        process->setBitmapForTileWithID(cmyk, "photo");
        process->setBitmapForTileWithID(flat, "flat");

        spectral = std::make_unique<TileRenderer_CPU>();
        spectral->setDisplay(0);
        spectral->setSupportFolder(ORVANE_VIEWER_RESOURCES);
        if (!spectral->loadProfileMaps(std::string(ORVANE_VIEWER_RESOURCES) + "/OVS.icc", 1, "ovs", false, {})) std::exit(1);
        spectral->setupSpotColors(spotFile, {"Orange", "Violet"}, false);
        spectral->setInputCacheLimits(10, ~std::uint64_t(0));
        spectral->setBitmapForTileWithID(spots, "spots");
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

cmsHTRANSFORM bareTransform()
{
    cmsHPROFILE press = cmsOpenProfileFromFile(ORVANE_FOGRA39_PROFILE, "r");
    cmsHPROFILE display = cmsOpenProfileFromFile(displayProfile().c_str(), "r");
    // lcms2 keeps a 1-pixel cache inside the transform; NOCACHE lets threads work alone.
    cmsHTRANSFORM t = cmsCreateTransform(press, TYPE_CMYK_8, display, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOCACHE);
    cmsCloseProfile(press);
    cmsCloseProfile(display);
    return t;
}

void checkAgreement()
{
    Fixture& f = fixture();
    Bitmap ours(kSide, kSide, 4, 8);
    TileRenderer_CPU::setWorkerCount(1);
    if (!render(*f.process, "photo", ours)) std::exit(1);
    std::vector<std::uint8_t> bare(std::size_t(kSide) * kSide * 4);
    cmsHTRANSFORM t = bareTransform();
    cmsDoTransform(t, f.cmyk.data, bare.data(), kSide * kSide);
    cmsDeleteTransform(t);
    bool ok = true;
    for (int c = 0; c < 3; ++c) {
        std::vector<int> gaps;
        double sum = 0;
        for (int i = 0; i < kSide * kSide; ++i) {
            const int gap = std::abs(int(ours.data[4 * i + c]) - int(bare[std::size_t(4 * i + c)]));
            gaps.push_back(gap);
            sum += gap;
        }
        std::sort(gaps.begin(), gaps.end());
        const double mean = sum / gaps.size();
        const int p99 = gaps[gaps.size() * 99 / 100];
        std::printf("agreement channel %d: mean %.2f/255, 99th percentile %d/255, largest %d/255\n", c, mean, p99,
                    gaps.back());
        ok = ok && mean <= 3.0 && p99 <= 8;
    }
    if (!ok) {
        std::printf("the renderer and lcms2 disagree: no timing\n");
        std::exit(1);
    }
}

void ours(benchmark::State& state, const char* name, bool spectral)
{
    Fixture& f = fixture();
    TileRenderer_CPU::setWorkerCount(int(state.range(0)));
    TileRenderer_CPU& r = spectral ? *f.spectral : *f.process;
    Bitmap out(kSide, kSide, 4, 8);
    for (auto _ : state) {
        if (!render(r, name, out)) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void bareLcms2(benchmark::State& state)
{
    Fixture& f = fixture();
    const int threads = int(state.range(0));
    std::vector<cmsHTRANSFORM> transforms;
    for (int i = 0; i < threads; ++i) transforms.push_back(bareTransform());
    std::vector<std::uint8_t> out(std::size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        // The same split of rows over the same number of threads.
        std::vector<std::thread> pool;
        for (int i = 1; i < threads; ++i)
            pool.emplace_back([&, i] {
                const int a = kSide * i / threads, b = kSide * (i + 1) / threads;
                cmsDoTransform(transforms[std::size_t(i)], f.cmyk.pixel(0, a), &out[std::size_t(a) * kSide * 4], std::uint32_t((b - a) * kSide));
            });
        const int b = kSide / threads;
        cmsDoTransform(transforms[0], f.cmyk.data, out.data(), std::uint32_t(b * kSide));
        for (std::thread& t : pool) t.join();
        benchmark::DoNotOptimize(out.data());
    }
    for (cmsHTRANSFORM t : transforms) cmsDeleteTransform(t);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void coldLoadProfileMaps(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto r = std::make_unique<TileRenderer_CPU>();
        r->setDisplay(0);
        state.ResumeTiming();
        r->loadProfileMaps(ORVANE_FOGRA39_PROFILE, 1, "cold-" + std::to_string(state.iterations()), true, {});
    }
}

BENCHMARK_CAPTURE(ours, cmyk, "photo", false)->Arg(1)->Arg(kCores)->UseRealTime();
BENCHMARK(bareLcms2)->Arg(1)->Arg(kCores)->UseRealTime();
BENCHMARK_CAPTURE(ours, cmyk_two_spots, "spots", true)->Arg(1)->Arg(kCores)->UseRealTime();
BENCHMARK_CAPTURE(ours, flat, "flat", false)->Arg(1)->Arg(kCores)->UseRealTime();
BENCHMARK(coldLoadProfileMaps)->Iterations(3)->Unit(benchmark::kMillisecond);



} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    fixture();
    checkAgreement();
    bench::RateCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const std::string n = std::to_string(kCores);
    auto rate = [&](const std::string& name) { return collector.rate(name); };
    const double ours1 = rate("ours/cmyk/1/real_time"), oursN = rate("ours/cmyk/" + n + "/real_time");
    const double lcms1 = rate("bareLcms2/1/real_time"), lcmsN = rate("bareLcms2/" + n + "/real_time");
    std::printf("\nMpx/s: ours %.1f (1 thread), %.1f (%d threads); lcms2 %.1f (1), %.1f (%d)\n", ours1, oursN, kCores,
                lcms1, lcmsN, kCores);
    if (lcms1 > 0) std::printf("ours / lcms2 per core: %.2f\n", ours1 / lcms1);
    if (ours1 > 0) std::printf("scaling: %.2f (lcms2 %.2f)\n", oursN / (kCores * ours1), lcmsN / (kCores * lcms1));
    const double spots1 = rate("ours/cmyk_two_spots/1/real_time"), flat1 = rate("ours/flat/1/real_time");
    std::printf("CMYK + two spots: %.1f Mpx/s; flat tile: %.1f Mpx/s (1 thread)\n", spots1, flat1);
    benchmark::Shutdown();
    return 0;
}
