// The 3D view's label export of a 4000 x 3000 level of 6 channels (8 bits,
// read from an uncompressed TIFF): Image.tif with the first four channels
// and one file a channel, one step a frame as the view runs it, each step
// reading the whole level again, beside libtiff writing the same 7 files
// from memory (the planes already apart), in one run. Times are the
// thread's CPU time; the ratio is ours over libtiff's, its minimum and
// median over the rounds. Goal: at most 2.
#include <benchmark/benchmark.h>

#include <tiffio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Logger.h"
#include "tiles/Bitmap.h"
#include "tiles/QVLImage.h"
#include "tiles/TIFFOutput.h"
#include "tiles/TilesCaching.h"
#include "view3d/ObjectView.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 4000, kHeight = 3000, kChannels = 6;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct ExportView : orvane::qvlObjectView {
    using qvlObjectView::qvlObjectView;
    std::shared_ptr<orvane::tilesCaching>& pass() { return caching; }
};

// One export as the frames run it: the pass's first phase is done, then
// one step a frame until the export ends.
int exportOnce(ExportView& view, const std::string& source)
{
    view.pass() = orvane::makeTilesCaching(orvane::tilesCachingSettings{});
    view.pass()->cacheProvider = orvane::createImageProvider(source);
    if (!view.pass()->cacheProvider || !view.pass()->cacheProvider->open(source, 1 << 16, 1 << 16)) std::abort();
    view.pass()->step = 1;
    view.labelExportRunning = true;
    view.labelExportStep = 0;
    int steps = 0;
    while (view.labelExportRunning && steps < 20) {
        (void)view.exportLabelStep();
        ++steps;
    }
    return steps;
}

void writeWithLibtiff(const fs::path& path, const std::uint8_t* data, int samples)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) std::abort();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(kWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(kHeight));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(samples));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 4 ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    const tmsize_t row = tmsize_t(kWidth) * samples;
    for (int y = 0; y < kHeight; ++y)
        if (TIFFWriteScanline(t, const_cast<std::uint8_t*>(data + y * row), std::uint32_t(y), 0) < 0) std::abort();
    TIFFClose(t);
}

void labelExportBesideLibtiff(benchmark::State& state)
{
    orvane::setDebugOutput([](std::string_view) {});
    const fs::path folder = fs::temp_directory_path() / ("orvane-label-export-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "FxLabel");
    fs::create_directories(folder / "anchor");
    const std::string source = (folder / "level.tif").string();
    orvane::Bitmap level(kWidth, kHeight, kChannels, 8);
    level.colorModel = orvane::kColorNColor;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < kChannels; ++c) level.pixel(x, y)[c] = std::uint8_t((x * (c + 1) + y * 3) & 0xff);
    orvane::TIFFOutput out;
    out.path = source;
    if (!out.write(level, 1, 72.0f)) std::abort();
    // The anchor's planes in memory: the first four channels, then each one.
    std::vector<std::uint8_t> four(std::size_t(kWidth) * kHeight * 4);
    std::vector<std::vector<std::uint8_t>> planes(kChannels, std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = level.pixel(x, y);
            const std::size_t at = std::size_t(y) * kWidth + std::size_t(x);
            for (int c = 0; c < 4; ++c) four[at * 4 + std::size_t(c)] = p[c];
            for (int c = 0; c < kChannels; ++c) planes[std::size_t(c)][at] = p[c];
        }

    ExportView view(nullptr, folder.string());
    view.labelFolder = (folder / "FxLabel").string();
    std::vector<double> ratios, oursTimes, anchorTimes;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        benchmark::DoNotOptimize(exportOnce(view, source));
        const double t1 = threadSeconds();
        writeWithLibtiff(folder / "anchor/Image.tif", four.data(), 4);
        for (int c = 0; c < kChannels; ++c)
            writeWithLibtiff(folder / ("anchor/Image." + std::to_string(c) + ".tif"), planes[std::size_t(c)].data(), 1);
        const double t2 = threadSeconds();
        oursTimes.push_back(t1 - t0);
        anchorTimes.push_back(t2 - t1);
        ratios.push_back((t1 - t0) / (t2 - t1));
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder / "FxLabel")) files += entry.path().extension() == ".tif";
    if (files != kChannels + 1) state.SkipWithError("the export did not write its 7 files");
    std::sort(ratios.begin(), ratios.end());
    state.counters["ours_ms_min"] = *std::min_element(oursTimes.begin(), oursTimes.end()) * 1e3;
    state.counters["libtiff_ms_min"] = *std::min_element(anchorTimes.begin(), anchorTimes.end()) * 1e3;
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["goal_max"] = 2;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(labelExportBesideLibtiff)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
