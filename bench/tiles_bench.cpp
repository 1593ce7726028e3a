// Every tile of a 10000 x 10000 tiled LZW CMYK TIFF, read through
// TIFFTilesProvider and through a bare libtiff TIFFReadEncodedTile loop in
// the same run: the ratio of the two and the peak memory of each.
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tiles/TIFFTilesProvider.h"

namespace {

constexpr std::uint32_t kSide = 10000;
constexpr std::uint32_t kTile = 256;

// The temporary folder, in a plain array: the exit handler runs after static strings are gone.
char gFolder[] = "/tmp/tiles-bench-XXXXXX";

// The image is made once per run in a temporary folder and removed at exit.
const std::string& imagePath()
{
    static const std::string path = [] {
        if (!mkdtemp(gFolder)) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(gFolder, ignored);
        });
        const char* folder = gFolder;
        const std::string file = std::string(folder) + "/cmyk10000.tif";
        TIFF* t = TIFFOpen(file.c_str(), "w8");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, kTile);
        std::vector<std::uint8_t> tile(std::size_t(kTile) * kTile * 4);
        for (std::uint32_t ty = 0; ty < kSide; ty += kTile)
            for (std::uint32_t tx = 0; tx < kSide; tx += kTile) {
                // Smooth gradients with a little texture: compresses like a photograph, not like a flat fill.
                for (std::uint32_t y = 0; y < kTile; ++y)
                    for (std::uint32_t x = 0; x < kTile; ++x) {
                        std::uint8_t* p = &tile[(std::size_t(y) * kTile + x) * 4];
                        const std::uint32_t gx = tx + x, gy = ty + y;
                        p[0] = std::uint8_t(gx / 40);
                        p[1] = std::uint8_t(gy / 40);
                        p[2] = std::uint8_t((gx + gy) / 80 + ((gx * 7 + gy * 3) & 3));
                        p[3] = std::uint8_t((gx ^ gy) & 0x1F);
                    }
                TIFFWriteEncodedTile(t, TIFFComputeTile(t, tx, ty, 0, 0), tile.data(), tmsize_t(tile.size()));
            }
        TIFFClose(t);
        return file;
    }();
    return path;
}

// Peak resident memory of one pass above what was resident before it: the
// kernel's high-water mark is reset first (clear_refs 5).
struct PeakMeter {
    long startKiB = 0;
    static long field(const char* name)
    {
        std::ifstream status("/proc/self/status");
        std::string key;
        long value = 0;
        while (status >> key) {
            if (key == name) {
                status >> value;
                return value;
            }
            status.ignore(1 << 10, '\n');
        }
        return 0;
    }
    PeakMeter()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        startKiB = field("VmRSS:");
    }
    double peakMiB() const { return double(field("VmHWM:") - startKiB) / 1024.0; }
};

std::uint64_t barePass()
{
    TIFF* t = TIFFOpen(imagePath().c_str(), "r");
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(TIFFTileSize(t)));
    std::uint64_t sum = 0;
    const ttile_t tiles = TIFFNumberOfTiles(t);
    for (ttile_t i = 0; i < tiles; ++i) {
        TIFFReadEncodedTile(t, i, buffer.data(), tmsize_t(buffer.size()));
        sum += buffer[buffer.size() / 2] + buffer[7];
    }
    TIFFClose(t);
    return sum;
}

std::uint64_t providerPass()
{
    orvane::TIFFTilesProvider provider;
    if (!provider.open(imagePath(), 2048, 2048)) std::abort();
    const int tw = provider.getTileWidth(), th = provider.getTileHeight();
    orvane::Bitmap tile(tw, th, provider.getSamplesPerPixel(), provider.getBitsPerSample());
    std::uint64_t sum = 0;
    for (int y = 0; y < provider.getHeight(); y += th)
        for (int x = 0; x < provider.getWidth(); x += tw) {
            provider.readTileAt(x, y, tile);
            sum += tile.data[tile.byteCount / 2] + tile.data[7];
        }
    return sum;
}

void bareLibtiff(benchmark::State& state)
{
    imagePath();
    PeakMeter meter;
    benchmark::DoNotOptimize(barePass());
    const double peak = meter.peakMiB();
    for (auto _ : state) benchmark::DoNotOptimize(barePass());
    state.SetItemsProcessed(state.iterations() * 40 * 40);
    state.counters["peak_MiB"] = peak;
}

void throughProvider(benchmark::State& state)
{
    imagePath();
    if (providerPass() != barePass()) state.SkipWithError("the provider and libtiff read different pixels");
    PeakMeter meter;
    benchmark::DoNotOptimize(providerPass());
    const double peak = meter.peakMiB();
    for (auto _ : state) benchmark::DoNotOptimize(providerPass());
    state.SetItemsProcessed(state.iterations() * 40 * 40);
    state.counters["peak_MiB"] = peak;
}

// Both loops in alternation, so one figure compares them under the same conditions.
void providerOverBare(benchmark::State& state)
{
    imagePath();
    double bare = 0, ours = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(barePass());
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(providerPass());
        auto t2 = std::chrono::steady_clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        ours += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["bare_s"] = bare / double(state.iterations());
    state.counters["provider_s"] = ours / double(state.iterations());
    state.counters["ratio"] = ours / bare;
}

} // namespace

BENCHMARK(bareLibtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(throughProvider)->Unit(benchmark::kMillisecond);
BENCHMARK(providerOverBare)->Unit(benchmark::kMillisecond)->Iterations(3);
