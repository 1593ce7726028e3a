// An 8-bit CMYK image of 4096 x 4096 to RGB: through the profile manager's
// profile-to-profile slot (16-bit pixels, widened and narrowed per row as its
// callers do) against one bare cmsDoTransform of the same profiles, in one
// run. The manager benchmark reports its time over the bare one as "ratio".
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ColourTestUtil.h"
#include "colour/ProfileManager.h"

using namespace orvane;

namespace {

constexpr std::size_t kSide = 4096;
// 4096 x 4096 is 16,777,216 pixels, which fits the 32-bit count that cmsDoTransform takes.
constexpr std::size_t kPixels = kSide * kSide;

// Inputs shared by both benchmarks. Both paths write their result into the same rgb buffer, so a
// caller that wants to compare them has to copy the first result before running the second.
struct Fixture {
    std::string cmykPath, rgbPath;
    std::vector<std::uint8_t> cmyk;
    std::vector<std::uint8_t> rgb;
    // Stays 0 until bareCmsDoTransform has finished a run; profileManagerSlot then leaves out its
    // ratio.
    double bareSeconds = 0;  // one image, measured by the bare benchmark

    Fixture()
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orvane-colour-bench";
        cmykPath = (dir / "cmyk.icc").string();
        rgbPath = (dir / "srgb.icc").string();
        if (!test::makeCmykProfile(cmykPath, 17) || !test::makeRgbProfile(rgbPath)) std::abort();
        cmyk.resize(kPixels * 4);
        std::uint32_t seed = 12345;
        // The seed is fixed, so each run converts the same noise. The top byte is taken because
        // the low bits of such a generator repeat after short periods.
        for (auto& v : cmyk) v = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        rgb.resize(kPixels * 3);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void runBare(cmsHTRANSFORM t, Fixture& f) { cmsDoTransform(t, f.cmyk.data(), f.rgb.data(), cmsUInt32Number(kPixels)); }

// Converts the image row by row. Multiplying by 257 maps 0..255 exactly onto 0..65535 (255 * 257 =
// 65535), and adding 128 before dividing by 257 rounds to the nearest 8-bit value: 25828 gives
// 100, 25829 gives 101. Output pixels are four words apart, of which the first three are kept, so
// both row buffers need kSide * 4 words.
void runManager(Fixture& f, std::vector<std::uint16_t>& in, std::vector<std::uint16_t>& out)
{
    for (std::size_t row = 0; row < kSide; ++row) {
        const std::uint8_t* src = f.cmyk.data() + row * kSide * 4;
        for (std::size_t i = 0; i < kSide * 4; ++i) in[i] = std::uint16_t(src[i] * 257);
        cmApplyProfileToProfile(in.data(), out.data(), std::uint32_t(kSide));
        std::uint8_t* dst = f.rgb.data() + row * kSide * 3;
        for (std::size_t p = 0; p < kSide; ++p)
            for (int c = 0; c < 3; ++c) dst[3 * p + c] = std::uint8_t((out[4 * p + c] + 128) / 257);
    }
}

// Little CMS lets the profiles be closed once the transform exists. The caller owns the handle and
// must delete it.
cmsHTRANSFORM bareTransform(const Fixture& f)
{
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(f.cmykPath.c_str(), "r");
    cmsHPROFILE rgb = cmsOpenProfileFromFile(f.rgbPath.c_str(), "r");
    cmsHTRANSFORM t = cmsCreateTransform(cmyk, TYPE_CMYK_8, rgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(rgb);
    return t;
}

void bareCmsDoTransform(benchmark::State& state)
{
    Fixture& f = fixture();
    cmsHTRANSFORM t = bareTransform(f);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runBare(t, f);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(f.rgb.data());
    }
    // The library may call this function several times with growing iteration counts; the last
    // call's mean is the one that stays.
    f.bareSeconds = total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPixels));
    cmsDeleteTransform(t);
}

void profileManagerSlot(benchmark::State& state)
{
    Fixture& f = fixture();
    std::uint32_t space = 0;
    if (cmCreateProfileToProfile(f.cmykPath.c_str(), f.rgbPath.c_str(), &space, 0) != 0) {
        state.SkipWithError("no transform");
        return;
    }
    std::vector<std::uint16_t> in(kSide * 4), out(kSide * 4);

    // Same pixels first, within the rounding of the 8-bit and 16-bit paths.
    cmsHTRANSFORM bare = bareTransform(f);
    runBare(bare, f);
    cmsDeleteTransform(bare);
    // A copy, since runManager overwrites f.rgb on the next line.
    const std::vector<std::uint8_t> expected = f.rgb;
    runManager(f, in, out);
    int worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(int(expected[i]) - int(f.rgb[i])));
    if (worst > 3) state.SkipWithError(("paths differ by " + std::to_string(worst)).c_str());

    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runManager(f, in, out);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(f.rgb.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPixels));
    state.counters["max_difference"] = worst;
    // Mean seconds an image over the bare mean: 0.6 s against 0.5 s reports 1.2. A filter that
    // leaves out the bare benchmark leaves out this counter too.
    if (f.bareSeconds > 0) state.counters["ratio"] = total / double(state.iterations()) / f.bareSeconds;
    cmFreeProfileToProfile();
}

} // namespace

// Bare first: the manager benchmark divides by its time.
BENCHMARK(bareCmsDoTransform)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(profileManagerSlot)->Unit(benchmark::kMillisecond)->UseRealTime();
