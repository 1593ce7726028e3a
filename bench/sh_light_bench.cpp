// The 3D view's light projection (computeLightCoefficients of a 1024 x 512
// lat-long environment at L = 100, supersampling 1/1 and 8/4) beside
// libsharp analysing the same map at the same lmax, in one run; times are
// the thread's CPU time (libsharp on one thread), the ratio ours over
// libsharp's, its minimum and median over the rounds. Goal at 1/1: at most
// 30. Also the first FX start's stall without GL (the light file and the
// seven Phong builds of the office maps) and one face update (6 x 64^2,
// order 5) on the CPU.
#include <benchmark/benchmark.h>

#include <time.h>

#include <libsharp/sharp_almhelpers.h>
#include <libsharp/sharp_geomhelpers.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFOutput.h"
#include "view3d/SHRMManager.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 1024, kHeight = 512, kOrder = 100;
const double kPi = std::acos(-1.0);

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// A smooth sky over a floor, by latitude and longitude.
double sky(int row, int column)
{
    const double latitude = kPi / 2 - (row + 0.5) * kPi / kHeight, longitude = (column + 0.5) * 2 * kPi / kWidth;
    return std::clamp(0.4 + 0.3 * std::sin(latitude) + 0.1 * std::cos(3 * longitude) * std::cos(latitude), 0.0, 1.0);
}

const std::string& root()
{
    static const std::string folder = [] {
        static char pattern[] = "/tmp/orvane-sh-light-bench-XXXXXX";
        const std::string made = orvane::bench::makeRunFolder(pattern);
        fs::create_directories(fs::path(made) / "Cache");
        if (!orvane::writeZonalRotationTable(made + "/Cache/dphongmat.out")) std::abort();
        fs::create_directories(fs::path(made) / "Environments/Sky");
        orvane::Bitmap image(kWidth, kHeight, 3, 16);
        image.colorModel = orvane::kColorRGB;
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kWidth; ++c) {
                auto* p = reinterpret_cast<std::uint16_t*>(image.pixel(c, r));
                p[0] = p[1] = p[2] = std::uint16_t(std::lround(sky(r, c) * 65535));
            }
        orvane::TIFFOutput out;
        out.path = made + "/Environments/Sky/Environment.tiff";
        if (!out.write(image, 1, 72.0f)) std::abort();
        return made;
    }();
    return folder;
}

/// libsharp's analysis of the map (rings from the north pole), three channels.
double libsharpOnce(const std::vector<double>& map)
{
    sharp_geom_info* geometry = nullptr;
    sharp_alm_info* layout = nullptr;
    sharp_make_ecp_geom_info(kHeight, kWidth, 0.0, 1, kWidth, &geometry);
    sharp_make_triangular_alm_info(kOrder, kOrder, 1, &layout);
    std::vector<std::complex<double>> alm(std::size_t((kOrder + 1) * (kOrder + 2) / 2));
    double sum = 0;
    for (int channel = 0; channel < 3; ++channel) {
        void* almPointer = alm.data();
        void* mapPointer = const_cast<double*>(map.data());
        sharp_execute(SHARP_MAP2ALM, 0, &almPointer, &mapPointer, geometry, layout, SHARP_DP, nullptr, nullptr);
        sum += alm[0].real();
    }
    sharp_destroy_geom_info(geometry);
    sharp_destroy_alm_info(layout);
    return sum;
}

void lightProjectionBesideLibsharp(benchmark::State& state)
{
    ::setenv("OMP_NUM_THREADS", "1", 1);
    const int theta = int(state.range(0)), pixel = int(state.range(1));
    std::vector<double> map(std::size_t(kWidth) * kHeight);
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c) map[std::size_t(r) * kWidth + std::size_t(c)] = std::lround(sky(r, c) * 65535) / 65535.0;
    std::vector<double> ratios, ours, anchor;
    for (auto _ : state) {
        orvane::SHLighting sh(root());
        sh.m_nLOrder = kOrder;
        sh.m_nThetaSupersample = theta;
        sh.m_nPixelSupersample = pixel;
        const double t0 = threadSeconds();
        if (!sh.computeLightCoefficients("Sky")) state.SkipWithError("no light file");
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(libsharpOnce(map));
        const double t2 = threadSeconds();
        ours.push_back(t1 - t0);
        anchor.push_back(t2 - t1);
        ratios.push_back((t1 - t0) / (t2 - t1));
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ours_ms_min"] = *std::min_element(ours.begin(), ours.end()) * 1e3;
    state.counters["libsharp_ms_min"] = *std::min_element(anchor.begin(), anchor.end()) * 1e3;
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    if (theta == 1 && pixel == 1) state.counters["goal_max"] = 30;
}
BENCHMARK(lightProjectionBesideLibsharp)->Args({1, 1})->Args({8, 4})->Iterations(3)->Unit(benchmark::kMillisecond);

/// The first FX start without GL: the light file, the diffuse cross and the
/// six specular maps, as the object view asks for them.
void firstFxStartStall(benchmark::State& state)
{
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove_all(fs::path(root()) / "SHRMs", ignored);
        fs::remove(fs::path(root()) / "Environments/Sky/AngularMap.lsh", ignored);
        orvane::SHRMManagerBase builder(root());
        if (!builder.buildPhongShrm({1}, "Sky", 128, root() + "/diffuse.tif", false, 1.0f) ||
            !builder.buildPhongShrm({3000, 1000, 270, 90, 30, 10}, "Sky", 256, root() + "/specular.tif", true, 1.0f))
            state.SkipWithError("a build failed");
    }
}
BENCHMARK(firstFxStartStall)->Iterations(1)->Unit(benchmark::kMillisecond);

/// One view change of a cube map of 64^2 faces and order 5.
void faceUpdate(benchmark::State& state)
{
    const int res = 64, order = 5, K = (order + 1) * (order + 1);
    const fs::path folder = fs::path(root()) / "SHRMs/Synthetic";
    fs::create_directories(folder);
    std::vector<double> values(std::size_t(res) * res * 3 * std::size_t(K));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::sin(double(i) * 0.001) * 40;
    for (const char* face : {"_px", "_nx", "_py", "_ny", "_pz", "_nz"})
        if (!orvane::writeShrmFile((folder / (std::string("map") + face + ".shrm")).string(), values, res, order, 1.0f))
            std::abort();
    orvane::SHRMManagerBase builder(root());
    builder.m_nDisplayOrder = order;
    auto* map = dynamic_cast<orvane::SHRMCubeMap*>(builder.shrmMaps.acquire("Synthetic"));
    if (!map) {
        state.SkipWithError("the map does not load");
        return;
    }
    double x = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map->renderFaces(x, 0.3));
        x = x > 0.8 ? 0.1 : x + 0.05;
    }
    builder.shrmMaps.release("Synthetic");
}
BENCHMARK(faceUpdate)->Unit(benchmark::kMillisecond);

} // namespace
