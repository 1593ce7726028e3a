// Every tile of a 10000 x 10000 tiled LZW CMYK TIFF, read through
// TIFFTilesProvider and through a bare libtiff TIFFReadEncodedTile loop in
// the same run: the ratio of the two and the peak memory of each.
//
// Bands of 256 rows of a 2048 x 2048 striped LZW CMYK TIFF through
// TIFFInput::readRegion, beside a bare libtiff loop that decodes every strip
// once: 64-row strips (each band decodes its own strips) and one strip for the
// whole image (a band ends inside it, so the next band starts there too).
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

#include "BenchSupport.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFTilesProvider.h"

namespace {

constexpr std::uint32_t kSide = 10000;
constexpr std::uint32_t kTile = 256;

// The temporary folder, in a plain array: the exit handler runs after static strings are gone.
char gFolder[] = "/tmp/tiles-bench-XXXXXX";

// The images are made once per run in a temporary folder, removed at exit.
const std::string& folder()
{
    static const std::string path = orvane::bench::makeRunFolder(gFolder);
    return path;
}

// A square 8-bit CMYK LZW file, its layout still to be set.
TIFF* createCmykLzw(const std::string& file, const char* mode, std::uint32_t side)
{
    TIFF* t = TIFFOpen(file.c_str(), mode);
    if (!t) std::abort();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    return t;
}

const std::string& imagePath()
{
    static const std::string path = [] {
        const std::string file = folder() + "/cmyk10000.tif";
        TIFF* t = createCmykLzw(file, "w8", kSide);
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

using orvane::bench::PeakMeter;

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

constexpr std::uint32_t kBandSide = 2048;
constexpr std::uint32_t kBand = 256;

std::string stripedPath(std::uint32_t rowsPerStrip)
{
    const std::string file = folder() + "/cmyk-" + std::to_string(rowsPerStrip) + ".tif";
    if (std::filesystem::exists(file)) return file;
    TIFF* t = createCmykLzw(file, "w", kBandSide);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    std::vector<std::uint8_t> row(std::size_t(kBandSide) * 4);
    for (std::uint32_t y = 0; y < kBandSide; ++y) {
        // Gradients with a little texture: compresses like a photograph.
        for (std::uint32_t x = 0; x < kBandSide; ++x) {
            std::uint8_t* p = &row[std::size_t(x) * 4];
            p[0] = std::uint8_t(x / 10);
            p[1] = std::uint8_t(y / 10);
            p[2] = std::uint8_t((x + y) / 20 + ((x * 7 + y * 3) & 3));
            p[3] = std::uint8_t((x ^ y) & 0x1F);
        }
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
    return file;
}

std::uint64_t bareStrips(const std::string& file, std::vector<std::uint8_t>& image)
{
    TIFF* t = TIFFOpen(file.c_str(), "rc");
    const tmsize_t stripSize = TIFFStripSize(t);
    std::uint64_t at = 0;
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
        const tmsize_t got = TIFFReadEncodedStrip(t, s, image.data() + at, stripSize);
        if (got > 0) at += std::uint64_t(got);
    }
    TIFFClose(t);
    return image[image.size() / 2] + image[at - 1];
}

std::uint64_t bandsPass(const std::string& file, std::vector<std::uint8_t>& image)
{
    orvane::TIFFInput input(file);
    if (!input.open()) std::abort();
    input.readHeader();
    const std::size_t bandBytes = std::size_t(kBandSide) * 4 * kBand;
    for (std::uint32_t first = 0; first < kBandSide; first += kBand)
        if (!input.readRegion(image.data() + first / kBand * bandBytes, bandBytes, first, kBand)) std::abort();
    return image[image.size() / 2] + image[image.size() - 1];
}

// Both loops in alternation, checked for equal pixels first.
void bandsOverBare(benchmark::State& state)
{
    const std::string file = stripedPath(std::uint32_t(state.range(0)));
    std::vector<std::uint8_t> bare(std::size_t(kBandSide) * kBandSide * 4), ours(bare.size());
    bareStrips(file, bare);
    bandsPass(file, ours);
    if (bare != ours) state.SkipWithError("the bands and libtiff decode different pixels");
    double bareSeconds = 0, oursSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bareStrips(file, bare));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bandsPass(file, ours));
        const auto t2 = std::chrono::steady_clock::now();
        bareSeconds += std::chrono::duration<double>(t1 - t0).count();
        oursSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["bare_ms"] = 1000 * bareSeconds / double(state.iterations());
    state.counters["bands_ms"] = 1000 * oursSeconds / double(state.iterations());
    state.counters["ratio"] = oursSeconds / bareSeconds;
}

} // namespace

BENCHMARK(bareLibtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(throughProvider)->Unit(benchmark::kMillisecond);
BENCHMARK(providerOverBare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bandsOverBare)->Arg(64)->Arg(kBandSide)->Unit(benchmark::kMillisecond)->Iterations(5);
