// A pre-rendered 256 x 256 tile read back (TileRenderer::loadTileChannels:
// the key folder's check, TIFFInput, the Deflate strip) beside bare libtiff
// (TIFFOpen, TIFFReadEncodedStrip, TIFFClose) of the same file, and beside
// colouring the tile again on the CPU path: a CMYK photograph through the
// build's FOGRA39 profile, and an 8-channel tile (CMYK and four spots) on
// the standard profile's spectral maps, the proofs the cache is for. At the
// end: read / bare libtiff (goal 1.5 at most) and colouring / read.
#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "tiles/TileRenderer_CPU.h"

#include "BenchSupport.h"
#include "TileBenchTiles.h"

namespace {

using namespace orvane;

using bench::kSide;
using bench::render;

// Two renderers over one temporary folder, each holding one input tile and the cache file coloured
// from it, both under the id (0,0)_0. The benchmarks share these renderers, so a setting changed
// by one of them reaches the next.
struct Fixture : bench::BenchTiles {
    std::unique_ptr<TileRenderer_CPU> process, spectral;
    Bitmap eight{kSide, kSide, 8, 8};
    std::string folder;

    Fixture()
    {
        setDebugOutput([](std::string_view) {});
        logLevel = -2;
        setViewerResourcesFolder(ORVANE_VIEWER_RESOURCES);
        static char pattern[] = "/tmp/tile-cache-bench-XXXXXX";
        // Needed before setUp, which builds each renderer's cache path from it.
        folder = bench::makeRunFolder(pattern);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Six channels come from the spots tile and the next two lines fill the rest. With
                // a side of 256 the ramp ends at (255 + 255) / 2 = 255, which still fits a byte;
                // the last channel is 200 in rows 0 to 84 and 0 below them.
                std::memcpy(eight.pixel(x, y), spots.pixel(x, y), 6);
                eight.pixel(x, y)[6] = std::uint8_t((x + y) / 2);
                eight.pixel(x, y)[7] = std::uint8_t(y < kSide / 3 ? 200 : 0);
            }
        eight.colorModel = kColorNColor;

        process = std::make_unique<TileRenderer_CPU>();
        setUp(*process, ORVANE_FOGRA39_PROFILE, "fogra39", true, 15);
        process->setBitmapForTileWithID(cmyk, "(0,0)_0");

        spectral = std::make_unique<TileRenderer_CPU>();
        setUp(*spectral, std::string(ORVANE_VIEWER_RESOURCES) + "/OVS.icc", "ovs", false, 255);
        spectral->setupSpotColors(spotFile, {"Orange", "Violet", "Green", "Teal"}, false);
        spectral->setBitmapForTileWithID(eight, "(0,0)_0");

        // Coloured once: the cache files the reads take.
        for (TileRenderer_CPU* r : {process.get(), spectral.get()}) {
            Bitmap out(kSide, kSide, 4, 8);
            if (!render(*r, "(0,0)_0", out)) std::exit(1);
            // A successful render does not prove that a file was written, so the file is looked
            // for as well; both read benchmarks depend on it.
            if (!std::filesystem::exists(r->getTileCacheFileName("(0,0)_0"))) std::exit(1);
        }
    }
    static Fixture& fixture();

    // channels is 15, four bits set, for the CMYK tile and 255, eight bits set, for the
    // eight-channel one. A profile that fails to load ends the program.
    void setUp(TileRenderer_CPU& r, const std::string& profile, const char* id, bool noSpectral, std::uint32_t channels)
    {
        r.setDisplay(0);
        r.setSupportFolder(ORVANE_VIEWER_RESOURCES);
        if (!r.loadProfileMaps(profile, 1, id, noSpectral, {})) std::exit(1);
        r.setInputCacheLimits(10, ~std::uint64_t(0));
        r.availableChannels = channels;
        r.tileCachingEnabled = true;
        // The id in the path keeps the two caches apart, since both renderers colour a tile of the
        // same name.
        r.createGLTilesCacheFolder(folder + "/" + id + "/rendered");
    }
};

// Built on the first call, which main makes before the run so that no benchmark times the set-up.
Fixture& Fixture::fixture()
{
    static Fixture f;
    return f;
}

TileRenderer_CPU& rendererOf(bool spectral) { return spectral ? *Fixture::fixture().spectral : *Fixture::fixture().process; }

void readCached(benchmark::State& state, bool spectral)
{
    TileRenderer_CPU& r = rendererOf(spectral);
    for (auto _ : state) {
        Bitmap* tile = nullptr;
        if (!r.loadTileChannels("(0,0)_0", &tile)) state.SkipWithError("no cache file");
        benchmark::DoNotOptimize(tile->data);
        // The caller owns the bitmap it was handed, so each pass frees it, and that cost counts in
        // the time.
        delete tile;
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// The file is opened and closed in every pass, but the pixels go into one buffer kept for the
// whole run. Strip 0 alone is read, so the tile has to lie in a single strip.
void bareLibtiff(benchmark::State& state, bool spectral)
{
    const std::string path = rendererOf(spectral).getTileCacheFileName("(0,0)_0");
    std::vector<std::uint8_t> buffer(std::size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        TIFF* t = TIFFOpen(path.c_str(), "r");
        if (!t || TIFFReadEncodedStrip(t, 0, buffer.data(), tmsize_t(buffer.size())) < 0) state.SkipWithError("read");
        if (t) TIFFClose(t);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void colourAgain(benchmark::State& state, bool spectral)
{
    TileRenderer_CPU& r = rendererOf(spectral);
    // Colouring again writes no file: that is what the cache saves.
    r.tileCachingEnabled = false;
    Bitmap out(kSide, kSide, 4, 8);
    for (auto _ : state) {
        if (!render(r, "(0,0)_0", out)) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(out.data);
    }
    // Switched back on because the renderer outlives this function and serves the other benchmarks
    // and repetitions.
    r.tileCachingEnabled = true;
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// Function name, capture name and the suffix added by UseRealTime form the key main looks up, such
// as readCached/cmyk/real_time. Renaming one here means renaming it there.
BENCHMARK_CAPTURE(readCached, cmyk, false)->UseRealTime();
BENCHMARK_CAPTURE(bareLibtiff, cmyk, false)->UseRealTime();
BENCHMARK_CAPTURE(colourAgain, cmyk, false)->UseRealTime();
BENCHMARK_CAPTURE(readCached, eight_channels, true)->UseRealTime();
BENCHMARK_CAPTURE(bareLibtiff, eight_channels, true)->UseRealTime();
BENCHMARK_CAPTURE(colourAgain, eight_channels, true)->UseRealTime();



} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Fixture::fixture();
    bench::RateCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto rate = [&](const std::string& name) { return collector.rate(name); };
    for (const char* kind : {"cmyk", "eight_channels"}) {
        const double read = rate(std::string("readCached/") + kind + "/real_time");
        const double bare = rate(std::string("bareLibtiff/") + kind + "/real_time");
        const double again = rate(std::string("colourAgain/") + kind + "/real_time");
        std::printf("\n%s: read %.1f Mpx/s, bare libtiff %.1f, colouring again %.1f (%u threads)\n", kind, read, bare,
                    again, std::thread::hardware_concurrency());
        // Rates are the inverse of times, so read time over bare time is the bare rate over the
        // read rate: 300 against 200 Mpx/s gives 1.5, just at the goal. Only read and again are
        // divisors, hence the test on these two.
        if (read > 0 && again > 0)
            std::printf("%s: read time / bare libtiff %.2f (goal 1.5 at most); colouring / read %.2f\n", kind,
                        bare / read, read / again);
    }
    benchmark::Shutdown();
    return 0;
}
