#pragma once

// The tiles the renderer benchmarks colour: the middle 256 x 256 of a
// photograph as press CMYK through the build's FOGRA39 profile, the same
// with two spot channels, and a flat tile; and the spot definitions of the
// two spots. Needs ORVANE_FOGRA39_PROFILE and lomiri-wallpapers-16.04.

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "spectral/CIEData.h"
#include "tiles/Bitmap.h"
#include "tiles/JPEGInput.h"
#include "tiles/TileRenderer.h"

namespace orvane::bench {

inline const std::string kPhoto = "/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg";
inline constexpr int kSide = 256;

/// A photograph of lomiri-wallpapers-16.04 (file name in /usr/share/backgrounds).
inline std::shared_ptr<Bitmap> readPhotograph(const std::string& path)
{
    JPEGInput photo(path);
    std::shared_ptr<Bitmap> rgb = photo.openFile() ? photo.readImage() : nullptr;
    if (!rgb || rgb->width < kSide || rgb->height < kSide || rgb->samplesPerPixel != 3) {
        std::fprintf(stderr, "cannot read %s (scripts/setup installs lomiri-wallpapers-16.04)\n", path.c_str());
        std::exit(1);
    }
    return rgb;
}

/// The part of a photograph from (x0, y0) the size of `cmyk` as press CMYK
/// through lcms2 (perceptual from sRGB), as a separation would make it.
inline void separate(const Bitmap& rgb, int x0, int y0, Bitmap& cmyk)
{
    const int width = cmyk.width, height = cmyk.height;
    cmyk.colorModel = kColorCMYK;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE press = cmsOpenProfileFromFile(ORVANE_FOGRA39_PROFILE, "r");
    cmsHTRANSFORM toPress = cmsCreateTransform(srgb, TYPE_RGB_8, press, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
    for (int y = 0; y < height; ++y)
        cmsDoTransform(toPress, rgb.pixel(x0, y0 + y), cmyk.pixel(0, y), std::uint32_t(width));
    cmsDeleteTransform(toPress);
    cmsCloseProfile(press);
    cmsCloseProfile(srgb);
}

/// A 256 x 256 crop of a photograph as press CMYK; left and top are 0..1 of
/// the room around it.
inline Bitmap photographCrop(const std::string& file, double left, double top)
{
    const std::shared_ptr<Bitmap> rgb = readPhotograph("/usr/share/backgrounds/" + file);
    Bitmap cmyk(kSide, kSide, 4, 8);
    separate(*rgb, int((rgb->width - kSide) * left), int((rgb->height - kSide) * top), cmyk);
    return cmyk;
}

/// 256 x 256 pixels, every one of another CMYK colour (a bijection of the
/// pixel number scrambles the four bytes).
inline Bitmap allDifferentTile()
{
    Bitmap t(kSide, kSide, 4, 8);
    t.colorModel = kColorCMYK;
    for (std::uint32_t i = 0; i < std::uint32_t(kSide * kSide); ++i) {
        std::uint32_t x = i * 0x9E3779B1u;
        x ^= x >> 16;
        x *= 0x85EBCA6Bu;
        x ^= x >> 13;
        std::memcpy(t.pixel(int(i % kSide), int(i / kSide)), &x, 4);
    }
    return t;
}

/// Distinct colours of an 8-bit four-sample tile.
inline std::size_t distinctColours(const Bitmap& t)
{
    std::vector<std::uint32_t> all;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, t.pixel(x, y), 4);
            all.push_back(v);
        }
    std::sort(all.begin(), all.end());
    return std::size_t(std::unique(all.begin(), all.end()) - all.begin());
}

struct BenchTiles {
    Bitmap cmyk{kSide, kSide, 4, 8};
    Bitmap spots{kSide, kSide, 6, 8};
    Bitmap flat{kSide, kSide, 4, 8};
    std::string spotFile; ///< "Orange", "Violet", "Green" and "Teal"

    BenchTiles()
    {
        const std::shared_ptr<Bitmap> rgb = readPhotograph(kPhoto);
        // The middle of the photograph as press CMYK through lcms2.
        const int x0 = (rgb->width - kSide) / 2, y0 = (rgb->height - kSide) / 2;
        separate(*rgb, x0, y0, cmyk);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                std::memcpy(spots.pixel(x, y), cmyk.pixel(x, y), 4);
                spots.pixel(x, y)[4] = std::uint8_t(x < kSide / 2 ? 255 - rgb->pixel(x0 + x, y0 + y)[2] : 0);
                spots.pixel(x, y)[5] = std::uint8_t(y > kSide / 2 ? rgb->pixel(x0 + x, y0 + y)[1] / 2 : 0);
                std::memcpy(flat.pixel(x, y), cmyk.pixel(kSide / 2, kSide / 2), 4);
            }
        spots.colorModel = kColorNColor;
        flat.colorModel = kColorCMYK;
        spotFile = writeSpots();
    }

    static std::string writeSpots()
    {
        char folder[] = "/tmp/tile-render-bench-XXXXXX";
        if (!mkdtemp(folder)) std::exit(1);
        static const std::string kept = folder;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(kept, ignored);
        });
        std::vector<CIEPatch> rows;
        auto add = [&](const char* name, const char* label, int tint, double low, double high) {
            CIEPatch p{};
            std::strncpy(p.name, name, sizeof p.name - 1);
            std::strncpy(p.control, label, sizeof p.control - 1);
            p.spectrum.start = 400;
            p.spectrum.end = 700;
            p.spectrum.interval = 10;
            for (int k = 0; k < 31; ++k) p.spectrum.values[k] = k < 15 ? low : high;
            p.deltaE = float(tint);
            rows.push_back(p);
        };
        add("Orange", "PAPER_0", 0, 88, 90);
        add("Orange", "PAPER_100", 100, 8, 80);
        add("Violet", "PAPER_0", 0, 88, 90);
        add("Violet", "PAPER_100", 100, 60, 12);
        add("Green", "PAPER_0", 0, 88, 90);
        add("Green", "PAPER_100", 100, 20, 70);
        add("Teal", "PAPER_0", 0, 88, 90);
        add("Teal", "PAPER_100", 100, 70, 30);
        CIEData table;
        table.allocate(std::int32_t(rows.size()));
        table.patchCount = std::int32_t(rows.size());
        table.spectral = 1;
        for (std::size_t i = 0; i < rows.size(); ++i) table.patches[i] = rows[i];
        const std::string path = kept + "/SpotDefinitions.CIE";
        table.writeSpaceSeparatedFile(path, 0x0405);
        return path;
    }
};

/// Collects items per second (millions) by benchmark name for the ratios.
class RateCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) rates[run.benchmark_name()] = it->second.value / 1e6;
            cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }
    double rate(const std::string& name) const
    {
        auto it = rates.find(name);
        return it == rates.end() ? 0.0 : it->second;
    }
    double cpuTime(const std::string& name) const
    {
        auto it = cpuTimes.find(name);
        return it == cpuTimes.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> rates;
    std::map<std::string, double> cpuTimes; ///< CPU time an iteration, in the run's unit
};

/// renderTile of a cached tile into the caller's bitmap.
inline bool render(TileRenderer& r, const char* name, Bitmap& out)
{
    Bitmap* address = &out;
    return r.renderTile(name, &address, false);
}

} // namespace orvane::bench
