// A 9792 x 7344 8-bit CMYK TIFF (the photograph of lomiri-wallpapers-16.04,
// three across and three down, written at the start by bare libtiff: LZW,
// horizontal predictor, 128-row strips) made into a pyramid two ways in one
// run:
//   ours  createImageProvider and QVLImage's tile path: the file decoded, every
//         level made, every 256-pixel tile of every level read into a tile
//         bitmap and put into the channel order;
//   vips  `vips tiffsave in.tif out.tif --tile --pyramid --tile-width 256
//         --tile-height 256` (libvips-tools), a process of its own.
// Reported: wall time and peak memory of each, and vips' time over ours.
// Before timing, the pyramid made on one worker is checked against the one
// made on all of them.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "tiles/JPEGInput.h"
#include "tiles/PixelAccess.h"
#include "tiles/QVLImage.h"

extern char** environ;

namespace {

const std::string kPhoto = "/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg";

// The temporary folder, in a plain array: the exit handler runs after static strings are gone.
char gFolder[] = "/tmp/pyramid-bench-XXXXXX";

const std::string& folder()
{
    static const std::string path = orvane::bench::makeRunFolder(gFolder);
    return path;
}

// The photograph in CMYK (grey component replaced into K), three by three.
const std::string& imagePath()
{
    static const std::string path = [] {
        orvane::JPEGInput jpeg(kPhoto);
        if (!jpeg.openFile()) std::abort();
        jpeg.readHeader();
        const std::shared_ptr<orvane::Bitmap> rgb = jpeg.readImage();
        if (!rgb || rgb->samplesPerPixel != 3) std::abort();
        const std::uint32_t w = std::uint32_t(rgb->width) * 3, h = std::uint32_t(rgb->height) * 3;
        const std::string file = folder() + "/in.tif";
        TIFF* t = TIFFOpen(file.c_str(), "w8");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 128);
        std::vector<std::uint8_t> row(std::size_t(w) * 4);
        for (std::uint32_t y = 0; y < h; ++y) {
            const std::uint8_t* from = rgb->pixel(0, int(y % std::uint32_t(rgb->height)));
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t* p = from + std::size_t(x % std::uint32_t(rgb->width)) * 3;
                const std::uint8_t c = std::uint8_t(255 - p[0]), m = std::uint8_t(255 - p[1]),
                                   yl = std::uint8_t(255 - p[2]);
                const std::uint8_t k = std::min({c, m, yl});
                std::uint8_t* q = &row[std::size_t(x) * 4];
                q[0] = std::uint8_t(c - k);
                q[1] = std::uint8_t(m - k);
                q[2] = std::uint8_t(yl - k);
                q[3] = k;
            }
            if (TIFFWriteScanline(t, row.data(), y, 0) < 0) std::abort();
        }
        TIFFClose(t);
        return file;
    }();
    return path;
}

// Our whole pass; a checksum of every tile so nothing is optimised away and
// two passes can be compared.
std::uint64_t oursPass()
{
    std::unique_ptr<orvane::QVLImageProvider> provider = orvane::createImageProvider(imagePath());
    if (!provider || !provider->open(imagePath(), 2048, 2048)) std::abort();
    orvane::QVLImage image;
    image.channelOrder = "bacd";
    std::uint64_t sum = 0;
    for (int level = 0; level < provider->getNumLevels(); ++level) {
        if (!provider->setLevel(level)) std::abort();
        for (int y = 0; y < provider->getHeight(); y += 256)
            for (int x = 0; x < provider->getWidth(); x += 256) {
                const std::unique_ptr<orvane::Bitmap> tile = orvane::QVLImage::makeTileBitmap(*provider);
                if (!provider->readTileAt(x, y, *tile)) std::abort();
                image.applyChannelOrder(*tile);
                const std::uint8_t* d = tile->data;
                for (std::uint64_t i = 0; i < tile->byteCount; i += 4093) sum = sum * 31 + d[i];
            }
    }
    return sum;
}

// vips in a process of its own; its peak memory from the kernel's account.
double vipsPass(double& peakMiB)
{
    const std::string out = folder() + "/out.tif";
    std::filesystem::remove(out);
    std::vector<std::string> args = {"vips", "tiffsave", imagePath(), out, "--tile", "--pyramid",
                                     "--tile-width", "256", "--tile-height", "256"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "vips", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    peakMiB = double(usage.ru_maxrss) / 1024.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void pyramidBesideVips(benchmark::State& state)
{
    imagePath();
    orvane::setImageWorkerCount(1);
    const auto serialStart = std::chrono::steady_clock::now();
    const std::uint64_t serial = oursPass();
    const double serialSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - serialStart).count();
    orvane::setImageWorkerCount(0);
    if (oursPass() != serial) {
        state.SkipWithError("the pyramid made on all workers differs from the one made on one");
        return;
    }
    double ours = 0, vips = 0, oursPeak = 0, vipsPeak = 0;
    for (auto _ : state) {
        orvane::bench::PeakMeter meter;
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(oursPass());
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        oursPeak = std::max(oursPeak, meter.peakMiB());
        double peak = 0;
        const double seconds = vipsPass(peak);
        if (seconds < 0) {
            state.SkipWithError("vips tiffsave failed (is libvips-tools installed?)");
            return;
        }
        vips += seconds;
        vipsPeak = std::max(vipsPeak, peak);
    }
    const double n = double(state.iterations());
    state.counters["ours_s"] = ours / n;
    state.counters["ours_one_worker_s"] = serialSeconds;
    state.counters["vips_s"] = vips / n;
    state.counters["vips_over_ours"] = vips / ours;
    state.counters["ours_peak_MiB"] = oursPeak;
    state.counters["vips_peak_MiB"] = vipsPeak;
    state.counters["workers"] = orvane::imageWorkerCount();
}
BENCHMARK(pyramidBesideVips)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
