// 256 x 256 8-bit CMYK tiles of photographs through the build's FOGRA39
// profile to the default display profile: TileRenderer_CPU::renderTile
// (CMYK map, RGBA8; CMYK with two spot colours on the standard profile's
// spectral maps; a flat tile) beside bare lcms2 cmsDoTransform TYPE_CMYK_8 to
// TYPE_RGBA_8 with the same profiles, relative colorimetric.
//
// Per core: one thread, default flags, thread CPU time, on the middle of the
// sample proof's photograph (some 7,500 colours), on detailed parts of four
// other photographs (20,000 to 45,000 colours) and on a tile whose 65,536
// pixels all differ. A frame: 40 neighbouring tiles of a photograph in one
// renderTiles call, 8 workers against one and against bare lcms2 sharing
// the same tiles among 8 threads (wall time); the same tiles as the viewer
// colours them, queued on an image whose renderPendingTiles is called until
// none is left (four a call, as between frames); and the same tiles through
// renderTile one after the other. Also one thread against one a core for
// both, one NOCACHE transform a thread for lcms2.
//
// The two must agree first (per channel mean within 3/255, 99th percentile
// within 8/255: the renderer samples a 16-node grid), and every way of ours
// to colour the frame must give the same bytes. At the end each ratio
// beside its goal, of the medians with --benchmark_repetitions=5. A cold
// loadProfileMaps is timed too.
#include <lcms2.h>
#include <unistd.h>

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
#include "tiles/QVLImage.h"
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

struct Crop {
    const char* name;
    const char* file;
    double left, top;
};
// Detailed parts of photographs of lomiri-wallpapers-16.04.
const Crop kDetailed[] = {
    {"Dragonfly", "Dragonfly_by_Bolly.jpg", 0.2, 0.2},
    {"life", "life_by_Aitzol_Berasategi.jpg", 0.2, 0.2},
    {"Picture_1A", "Picture_1A_by_freespace.jpg", 0.2, 0.5},
    {"aitzgorri", "aitzgorri_by_Aitzol_Berasategi.jpg", 0.8, 0.5},
};
constexpr int kFrameColumns = 8, kFrameRows = 5;
constexpr int kFrameWorkers = 8;

struct Fixture : bench::BenchTiles {
    std::unique_ptr<TileRenderer_CPU> process, spectral;
    // The frame's tiles in the input cache of an image's own renderer, as a
    // view's draw leaves them for its queue.
    QVLImage viewer;
    // The tiles timed on one core, by name, in the order they are reported.
    std::vector<std::pair<std::string, Bitmap>> perCore;
    std::vector<std::string> frame;
    std::vector<Bitmap> frameTiles;

    Fixture()
    {
        setDebugOutput([](std::string_view) {});
        logLevel = -2;
        setViewerResourcesFolder(ORVANE_VIEWER_RESOURCES);
        process = std::make_unique<TileRenderer_CPU>();
        process->setDisplay(0);
        process->setSupportFolder(ORVANE_VIEWER_RESOURCES);
        if (!process->loadProfileMaps(ORVANE_FOGRA39_PROFILE, 1, "fogra39", true, {})) std::exit(1);
        process->setInputCacheLimits(64, ~std::uint64_t(0));
        process->setBitmapForTileWithID(cmyk, "photo");
        process->setBitmapForTileWithID(flat, "flat");

        perCore.emplace_back("photo", cmyk);
        for (const Crop& c : kDetailed) perCore.emplace_back(c.name, bench::photographCrop(c.file, c.left, c.top));
        perCore.emplace_back("all-different", bench::allDifferentTile());
        for (const auto& [name, tile] : perCore) process->setBitmapForTileWithID(tile, name);

        // The middle 8 x 5 tiles of a photograph, as a view shows them.
        const std::shared_ptr<Bitmap> rgb = bench::readPhotograph("/usr/share/backgrounds/life_by_Aitzol_Berasategi.jpg");
        const int x0 = (rgb->width - kFrameColumns * kSide) / 2, y0 = (rgb->height - kFrameRows * kSide) / 2;
        for (int row = 0; row < kFrameRows; ++row)
            for (int column = 0; column < kFrameColumns; ++column) {
                Bitmap tile(kSide, kSide, 4, 8);
                bench::separate(*rgb, x0 + column * kSide, y0 + row * kSide, tile);
                frame.push_back("frame(" + std::to_string(column) + "," + std::to_string(row) + ")");
                process->setBitmapForTileWithID(tile, frame.back());
                frameTiles.push_back(tile);
            }
        auto own = std::make_unique<TileRenderer_CPU>();
        own->setDisplay(0);
        own->setSupportFolder(ORVANE_VIEWER_RESOURCES);
        if (!own->loadProfileMaps(ORVANE_FOGRA39_PROFILE, 1, "fogra39", true, {})) std::exit(1);
        own->setInputCacheLimits(64, ~std::uint64_t(0));
        for (std::size_t i = 0; i < frame.size(); ++i) own->setBitmapForTileWithID(frameTiles[i], frame[i]);
        viewer.setRenderer(std::move(own));

        spectral = std::make_unique<TileRenderer_CPU>();
        spectral->setDisplay(0);
        spectral->setSupportFolder(ORVANE_VIEWER_RESOURCES);
        if (!spectral->loadProfileMaps(std::string(ORVANE_VIEWER_RESOURCES) + "/OVS.icc", 1, "ovs", false, {})) std::exit(1);
        spectral->setupSpotColors(spotFile, {"Orange", "Violet"}, false);
        spectral->setInputCacheLimits(10, ~std::uint64_t(0));
        spectral->setBitmapForTileWithID(spots, "spots");
    }

    const Bitmap& tile(const std::string& name) const
    {
        for (const auto& [n, t] : perCore)
            if (n == name) return t;
        std::exit(1);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

cmsHTRANSFORM bareTransform(cmsUInt32Number flags)
{
    cmsHPROFILE press = cmsOpenProfileFromFile(ORVANE_FOGRA39_PROFILE, "r");
    cmsHPROFILE display = cmsOpenProfileFromFile(displayProfile().c_str(), "r");
    cmsHTRANSFORM t =
        cmsCreateTransform(press, TYPE_CMYK_8, display, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, flags);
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
    cmsHTRANSFORM t = bareTransform(0);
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

// The frame as the viewer colours it: queued, and renderPendingTiles called
// as between frames, the tiles it did not reach queued again, until every
// tile is coloured.
void colourAsTheViewer(QVLImage& image, const std::vector<std::string>& frame)
{
    for (std::size_t done = 0; done < frame.size();) {
        image.pendingTiles.assign(frame.begin() + std::ptrdiff_t(done), frame.end());
        done = image.renderPendingTiles() ? frame.size() : done + 4;
    }
}

// The frame one tile at a time on the caller's thread, against the whole
// frame shared among the workers, each tile's rows shared among them, and
// the tiles as the viewer's queue colours them (their bytes read from the
// files the renderer's cache keeps of them).
void checkFrameWays()
{
    Fixture& f = fixture();
    std::vector<Bitmap> alone(f.frame.size(), Bitmap(kSide, kSide, 4, 8));
    TileRenderer_CPU::setWorkerCount(1);
    for (std::size_t i = 0; i < f.frame.size(); ++i)
        if (!render(*f.process, f.frame[i].c_str(), alone[i])) std::exit(1);
    TileRenderer_CPU::setWorkerCount(kFrameWorkers);
    std::vector<Bitmap> shared(f.frame.size(), Bitmap(kSide, kSide, 4, 8));
    std::vector<Bitmap*> outs;
    for (Bitmap& b : shared) outs.push_back(&b);
    const std::vector<bool> done = f.process->renderTiles(f.frame, outs);
    Bitmap byRows(kSide, kSide, 4, 8);
    for (std::size_t i = 0; i < f.frame.size(); ++i) {
        if (!done[i] || !render(*f.process, f.frame[i].c_str(), byRows)) std::exit(1);
        if (std::memcmp(alone[i].data, shared[i].data, alone[i].byteCount) != 0 ||
            std::memcmp(alone[i].data, byRows.data, alone[i].byteCount) != 0) {
            std::printf("%s: the ways of colouring the frame differ: no timing\n", f.frame[i].c_str());
            std::exit(1);
        }
    }
    TileRenderer& viewers = *f.viewer.getRenderer();
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("tile_render_bench-" + std::to_string(::getpid()));
    viewers.tileCachingEnabled = true;
    viewers.createGLTilesCacheFolder(cache.string());
    colourAsTheViewer(f.viewer, f.frame);
    for (std::size_t i = 0; i < f.frame.size(); ++i) {
        Bitmap* filed = nullptr;
        const bool read = viewers.loadTileChannels(f.frame[i], &filed);
        const std::unique_ptr<Bitmap> kept(filed);
        if (!read || kept->byteCount != alone[i].byteCount ||
            std::memcmp(alone[i].data, kept->data, alone[i].byteCount) != 0) {
            std::printf("%s: the viewer's queue colours it otherwise: no timing\n", f.frame[i].c_str());
            std::exit(1);
        }
    }
    viewers.tileCachingEnabled = false;
    viewers.createGLTilesCacheFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(cache, ignored);
    std::printf("the frame's %zu tiles: the same bytes alone, shared among %d workers, by their rows and through "
                "the viewer's queue\n",
                f.frame.size(), kFrameWorkers);
}

// One core: the caller's thread alone, its CPU time.
void oursOneCore(benchmark::State& state, const std::string& name)
{
    Fixture& f = fixture();
    TileRenderer_CPU::setWorkerCount(1);
    Bitmap out(kSide, kSide, 4, 8);
    for (auto _ : state) {
        if (!render(*f.process, name.c_str(), out)) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void lcms2OneCore(benchmark::State& state, const std::string& name)
{
    const Bitmap& tile = fixture().tile(name);
    cmsHTRANSFORM t = bareTransform(0);
    std::vector<std::uint8_t> out(std::size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        cmsDoTransform(t, tile.data, out.data(), kSide * kSide);
        benchmark::DoNotOptimize(out.data());
    }
    cmsDeleteTransform(t);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// A frame's tiles in one call, shared among the workers, each into a
// bitmap of its own as a view keeps them.
void frameOfTiles(benchmark::State& state)
{
    Fixture& f = fixture();
    TileRenderer_CPU::setWorkerCount(int(state.range(0)));
    std::vector<Bitmap> out(f.frame.size(), Bitmap(kSide, kSide, 4, 8));
    std::vector<Bitmap*> outs;
    for (Bitmap& b : out) outs.push_back(&b);
    for (auto _ : state) {
        const std::vector<bool> done = f.process->renderTiles(f.frame, outs);
        if (std::find(done.begin(), done.end(), false) != done.end()) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(out.back().data);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(f.frame.size()) * kSide * kSide);
}

// The frame as the viewer's draws colour it, four tiles a call of
// renderPendingTiles, each into a bitmap of the renderer's own.
void frameAsTheViewer(benchmark::State& state)
{
    Fixture& f = fixture();
    TileRenderer_CPU::setWorkerCount(int(state.range(0)));
    for (auto _ : state) {
        colourAsTheViewer(f.viewer, f.frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(f.frame.size()) * kSide * kSide);
}

// The same tiles one after the other, each one's rows spread over the
// workers: what a caller of renderTile alone gets.
void frameTileByTile(benchmark::State& state)
{
    Fixture& f = fixture();
    TileRenderer_CPU::setWorkerCount(int(state.range(0)));
    Bitmap out(kSide, kSide, 4, 8);
    for (auto _ : state)
        for (const std::string& name : f.frame) {
            if (!render(*f.process, name.c_str(), out)) state.SkipWithError("render failed");
            benchmark::DoNotOptimize(out.data);
        }
    state.SetItemsProcessed(state.iterations() * std::int64_t(f.frame.size()) * kSide * kSide);
}

// The same frame on bare lcms2: the tiles shared out among the threads,
// whole tiles each, one transform a thread. What the machine gives threads
// now, beside our workers' figure.
void frameOnLcms2(benchmark::State& state)
{
    Fixture& f = fixture();
    const int threads = int(state.range(0));
    const std::vector<Bitmap>& tiles = f.frameTiles;
    std::vector<cmsHTRANSFORM> transforms;
    for (int i = 0; i < threads; ++i) transforms.push_back(bareTransform(0));
    std::vector<std::vector<std::uint8_t>> out(std::size_t(threads), std::vector<std::uint8_t>(std::size_t(kSide) * kSide * 4));
    auto colour = [&](int thread) {
        for (std::size_t t = std::size_t(thread); t < tiles.size(); t += std::size_t(threads))
            cmsDoTransform(transforms[std::size_t(thread)], tiles[t].data, out[std::size_t(thread)].data(), kSide * kSide);
    };
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int i = 1; i < threads; ++i) pool.emplace_back(colour, i);
        colour(0);
        for (std::thread& t : pool) t.join();
        benchmark::DoNotOptimize(out[0].data());
    }
    for (cmsHTRANSFORM t : transforms) cmsDeleteTransform(t);
    state.SetItemsProcessed(state.iterations() * std::int64_t(tiles.size()) * kSide * kSide);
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
    // lcms2 keeps a 1-pixel cache inside the transform; NOCACHE lets threads work alone.
    for (int i = 0; i < threads; ++i) transforms.push_back(bareTransform(cmsFLAGS_NOCACHE));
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

void registerPerCore()
{
    for (const auto& [name, tile] : fixture().perCore) {
        benchmark::RegisterBenchmark(("oneCore/ours/" + name).c_str(), oursOneCore, name);
        benchmark::RegisterBenchmark(("oneCore/lcms2/" + name).c_str(), lcms2OneCore, name);
    }
    benchmark::RegisterBenchmark("frame", frameOfTiles)->Arg(1)->Arg(kFrameWorkers)->UseRealTime()->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("frameAsTheViewer", frameAsTheViewer)->Arg(1)->Arg(kFrameWorkers)->UseRealTime();
    benchmark::RegisterBenchmark("frameOnLcms2", frameOnLcms2)->Arg(1)->Arg(kFrameWorkers)->UseRealTime();
    benchmark::RegisterBenchmark("frameTileByTile", frameTileByTile)->Arg(1)->Arg(kFrameWorkers)->UseRealTime();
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
    checkFrameWays();
    registerPerCore();
    bench::RateCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // With --benchmark_repetitions, the median of the repetitions.
    auto medianOr = [](double median, double single) { return median > 0 ? median : single; };
    auto rate = [&](const std::string& n) { return medianOr(collector.rate(n + "_median"), collector.rate(n)); };
    auto cpuTime = [&](const std::string& n) { return medianOr(collector.cpuTime(n + "_median"), collector.cpuTime(n)); };

    std::printf("\nper core (thread CPU time), ours / lcms2 beside the goal:\n");
    for (const auto& [name, tile] : fixture().perCore) {
        const double lcms = rate("oneCore/lcms2/" + name);
        const double goal = name == "photo" ? 4.0 : name == "all-different" ? 1.5 : 2.5;
        if (lcms > 0)
            std::printf("  %-14s %6zu colours: %.2f (goal >= %.1f); ours %.1f Mpx/s, lcms2 %.1f Mpx/s\n", name.c_str(),
                        bench::distinctColours(tile), rate("oneCore/ours/" + name) / lcms, goal,
                        rate("oneCore/ours/" + name), lcms);
    }
    const std::string workers = std::to_string(kFrameWorkers);
    const double frame1 = rate("frame/1/process_time/real_time"),
                 frameN = rate("frame/" + workers + "/process_time/real_time");
    const double lcmsFrame1 = rate("frameOnLcms2/1/real_time"), lcmsFrameN = rate("frameOnLcms2/" + workers + "/real_time");
    if (frame1 > 0 && lcmsFrameN > 0)
        std::printf("frame of %d tiles on %d workers: / 1 worker %.2f (goal >= 5 calm, > 1 busy); / lcms2 on %d "
                    "threads %.2f (goal > 1)\n  ours %.1f Mpx/s (%d workers), %.1f (1); lcms2 %.1f (%d threads), "
                    "%.1f (1): its %d threads / 1 now %.2f\n",
                    kFrameColumns * kFrameRows, kFrameWorkers, frameN / frame1, kFrameWorkers, frameN / lcmsFrameN,
                    frameN, kFrameWorkers, frame1, lcmsFrameN, kFrameWorkers, lcmsFrame1, kFrameWorkers,
                    lcmsFrame1 > 0 ? lcmsFrameN / lcmsFrame1 : 0.0);
    const double cpu1 = cpuTime("frame/1/process_time/real_time"), cpuN = cpuTime("frame/" + workers + "/process_time/real_time");
    if (cpu1 > 0)
        std::printf("frame: the %d workers' CPU time / one worker's: %.2f (waiting included)\n", kFrameWorkers,
                    cpuN / cpu1);
    const double viewer1 = rate("frameAsTheViewer/1/real_time"), viewerN = rate("frameAsTheViewer/" + workers + "/real_time");
    if (viewer1 > 0 && lcmsFrameN > 0)
        std::printf("the frame as the viewer colours it, 4 tiles a draw on %d workers: / 1 worker %.2f; / lcms2 on %d "
                    "threads %.2f\n  ours %.1f Mpx/s (%d workers), %.1f (1)\n",
                    kFrameWorkers, viewerN / viewer1, kFrameWorkers, viewerN / lcmsFrameN, viewerN, kFrameWorkers,
                    viewer1);
    const double byTile1 = rate("frameTileByTile/1/real_time"), byTileN = rate("frameTileByTile/" + workers + "/real_time");
    if (byTile1 > 0 && lcmsFrameN > 0)
        std::printf("the frame tile by tile, each one's rows on %d workers: / 1 worker %.2f; / lcms2 on %d threads %.2f\n",
                    kFrameWorkers, byTileN / byTile1, kFrameWorkers, byTileN / lcmsFrameN);

    const std::string n = std::to_string(kCores);
    const double ours1 = rate("ours/cmyk/1/real_time"), oursN = rate("ours/cmyk/" + n + "/real_time");
    const double lcms1 = rate("bareLcms2/1/real_time"), lcmsN = rate("bareLcms2/" + n + "/real_time");
    std::printf("\nMpx/s (wall time): ours %.1f (1 thread), %.1f (%d threads); lcms2 NOCACHE %.1f (1), %.1f (%d)\n",
                ours1, oursN, kCores, lcms1, lcmsN, kCores);
    if (ours1 > 0) std::printf("scaling: %.2f (lcms2 %.2f)\n", oursN / (kCores * ours1), lcmsN / (kCores * lcms1));
    const double spots1 = rate("ours/cmyk_two_spots/1/real_time"), flat1 = rate("ours/flat/1/real_time");
    std::printf("CMYK + two spots: %.1f Mpx/s; flat tile: %.1f Mpx/s (1 thread)\n", spots1, flat1);
    benchmark::Shutdown();
    return 0;
}
