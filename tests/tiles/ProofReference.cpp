/*
 * Works out reference colours with lcms2 and measures how far a rendered bitmap is from them.
 * Profile files are made once and handed out as paths, and DisplayProfiles makes display ids
 * resolve to such paths for as long as it lives. proofTiles builds the CMYK input, its photographs
 * separated through the press profile under test, and lcmsProof turns a tile into packed RGB by
 * way of Lab. Both compareRGB overloads feed one shared routine through pixel accessors, and the
 * Agreement it returns holds the statistics that are judged and printed.
 */
#include "ProofReference.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "TileFixtures.h"
#include "support/TempRoot.h"
#include "tiles/JPEGInput.h"

namespace orvane::test {

// The result is cached per data set, an empty path included, so a failed colprof run is not
// repeated in the same process.
std::string pressProfile(const std::string& dataSet)
{
    static std::map<std::string, std::string> made;
    if (auto it = made.find(dataSet); it != made.end()) return it->second;
    const std::filesystem::path data = "/usr/share/color/icc/" + dataSet + ".ti3";
    std::string path;
    if (std::filesystem::exists(data) && haveTool("colprof")) {
        const std::filesystem::path dir = freshDir("press-" + dataSet);
        // colprof gets the base name without an ending and reads the .ti3 found there, so the data
        // has to be in the fresh directory first.
        std::filesystem::copy_file(data, dir / (dataSet + ".ti3"));
        const std::string out = (dir / (dataSet + ".icc")).string();
        if (runTool({"colprof", "-qf", "-al", "-D", dataSet, "-O", out, (dir / dataSet).string()}) == 0 &&
            std::filesystem::exists(out))
            path = out;
    }
    return made[dataSet] = path;
}

std::string lcmsSRGBProfile()
{
    static const std::string path = [] {
        const std::string p = (freshDir("lcms-srgb") / "sRGB.icc").string();
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsSaveProfileToFile(srgb, p.c_str());
        cmsCloseProfile(srgb);
        return p;
    }();
    return path;
}

DisplayProfiles::DisplayProfiles(std::vector<std::string> paths) : mySaved(displayProfileServices())
{
    DisplayProfileServices services = mySaved;
    services.displayIndexFromId = [](int id) { return id; };
    // The list is captured by value because this hook outlives the constructor's argument. A
    // number outside the list returns 1 and leaves path untouched; 0 means path was set.
    services.systemProfilePath = [paths](int number, std::string& path) {
        if (number < 0 || number >= int(paths.size())) return 1;
        path = paths[std::size_t(number)];
        return 0;
    };
    setDisplayProfileServices(services);
}

DisplayProfiles::~DisplayProfiles() { setDisplayProfileServices(mySaved); }

Bitmap photographTile(const std::string& photo, const std::string& press, double left, double top)
{
    Bitmap cmyk(256, 256, 4, 8);
    cmyk.colorModel = kColorCMYK;
    std::memset(cmyk.data, 0, cmyk.byteCount);
    JPEGInput input("/usr/share/backgrounds/" + photo);
    const std::shared_ptr<Bitmap> rgb = input.openFile() ? input.readImage() : nullptr;
    // Checked before any lcms2 handle is opened, so the early return has nothing to close; the
    // caller then gets a full-size tile without ink. The transform below reads packed 8-bit RGB,
    // hence the sample checks.
    if (!rgb || rgb->width < 256 || rgb->height < 256 || rgb->samplesPerPixel != 3 || rgb->bitsPerSample != 8)
        return cmyk;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE printer = cmsOpenProfileFromFile(press.c_str(), "r");
    cmsHTRANSFORM toPress = cmsCreateTransform(srgb, TYPE_RGB_8, printer, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
    // The fractions scale the room left beside the crop, which keeps it inside the photograph for
    // 0..1: at a width of 1280 and left 0.2, x0 is 1024 * 0.2 cut to 204.
    const int x0 = int((rgb->width - 256) * left), y0 = int((rgb->height - 256) * top);
    for (int y = 0; y < 256; ++y) cmsDoTransform(toPress, rgb->pixel(x0, y0 + y), cmyk.pixel(0, y), 256);
    cmsDeleteTransform(toPress);
    cmsCloseProfile(printer);
    cmsCloseProfile(srgb);
    return cmyk;
}

namespace {

// Bands of 16 rows, each a ramp over the width: single inks, overprints, and
// the light tints (0..25) where a shade too light shows first.
Bitmap rampTile()
{
    Bitmap t(256, 256, 4, 8);
    t.colorModel = kColorCMYK;
    struct Ramp {
        std::uint8_t inks[4]; // which inks ramp (1) or stand (value / 255 of 100 %)
        int top;              // the ramp's end value
        std::uint8_t fixed[4];
    };
    const Ramp ramps[16] = {
        {{1, 0, 0, 0}, 255, {}},           {{0, 1, 0, 0}, 255, {}},           {{0, 0, 1, 0}, 255, {}},
        {{0, 0, 0, 1}, 255, {}},           {{1, 1, 0, 0}, 255, {}},           {{0, 1, 1, 0}, 255, {}},
        {{1, 0, 1, 0}, 255, {}},           {{1, 1, 1, 0}, 255, {}},           {{1, 1, 1, 1}, 255, {}},
        {{0, 0, 0, 1}, 255, {100, 0, 0, 0}}, {{1, 0, 0, 0}, 25, {}},          {{0, 1, 0, 0}, 25, {}},
        {{0, 0, 1, 0}, 25, {}},            {{0, 0, 0, 1}, 25, {}},            {{1, 1, 1, 0}, 25, {}},
        {{1, 1, 0, 0}, 255, {0, 0, 60, 30}},
    };
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const Ramp& r = ramps[y / 16];
            // With an end value of 25, column 128 gives 128 * 25 / 255 = 12, so each light step is
            // about ten columns wide.
            const std::uint8_t v = std::uint8_t(x * r.top / 255);
            // An ink marked 0 takes its fixed value: in rows 144 to 159 cyan stands at 100 while
            // black ramps.
            for (int k = 0; k < 4; ++k) t.pixel(x, y)[k] = r.inks[k] ? v : r.fixed[k];
        }
    return t;
}

Bitmap randomTile(std::uint32_t seed)
{
    Bitmap t(256, 256, 4, 8);
    t.colorModel = kColorCMYK;
    // Takes the top byte of the state, since the low bits of such a generator repeat after short
    // periods. The same seed gives the same tile on every run.
    for (std::uint64_t i = 0; i < t.byteCount; ++i) t.data[i] = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    return t;
}

} // namespace

std::vector<ProofTile> proofTiles(const std::string& press)
{
    std::vector<ProofTile> tiles;
    // Detailed parts of two photographs: some 30,000 colours each.
    tiles.push_back({"photograph Dragonfly", photographTile("Dragonfly_by_Bolly.jpg", press, 0.2, 0.2)});
    tiles.push_back({"photograph life", photographTile("life_by_Aitzol_Berasategi.jpg", press, 0.2, 0.5)});
    tiles.push_back({"ramps", rampTile()});
    tiles.push_back({"random colours", randomTile(2024)});
    return tiles;
}

std::vector<std::uint8_t> lcmsProof(const std::string& press, const std::string& display, const Bitmap& cmyk, int intent)
{
    cmsHPROFILE printer = cmsOpenProfileFromFile(press.c_str(), "r");
    cmsHPROFILE screen = cmsOpenProfileFromFile(display.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // Without optimisation lcms2 does not replace the pipeline with a precalculated table, whose
    // interpolation would add its own error to the reference.
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
    cmsHTRANSFORM toLab = cmsCreateTransform(printer, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, cmsUInt32Number(intent), flags);
    cmsHTRANSFORM toScreen = cmsCreateTransform(lab, TYPE_Lab_DBL, screen, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
    const std::size_t n = std::size_t(cmyk.width) * std::size_t(cmyk.height);
    std::vector<double> ink(n * 4), lab3(n * 3), rgb(n * 3);
    // lcms2's floating-point CMYK counts ink in percent, so 255 becomes 100 and 51 becomes 20.
    for (int y = 0; y < cmyk.height; ++y)
        for (int x = 0; x < cmyk.width; ++x)
            for (int k = 0; k < 4; ++k)
                ink[(std::size_t(y) * std::size_t(cmyk.width) + std::size_t(x)) * 4 + std::size_t(k)] =
                    cmyk.pixel(x, y)[k] * 100.0 / 255.0;
    std::vector<std::uint8_t> out(n * 3, 0);
    if (toLab && toScreen) {
        cmsDoTransform(toLab, ink.data(), lab3.data(), cmsUInt32Number(n));
        cmsDoTransform(toScreen, lab3.data(), rgb.data(), cmsUInt32Number(n));
        // Floating-point RGB can leave 0..1 for colours outside the display's gamut, so it is
        // clamped before it is narrowed to a byte. A value of 0.5 gives 127.5 and rounds to 128.
        for (std::size_t i = 0; i < n * 3; ++i) out[i] = std::uint8_t(std::lround(std::clamp(rgb[i], 0.0, 1.0) * 255.0));
    }
    if (toLab) cmsDeleteTransform(toLab);
    if (toScreen) cmsDeleteTransform(toScreen);
    cmsCloseProfile(lab);
    cmsCloseProfile(screen);
    cmsCloseProfile(printer);
    return out;
}

bool Agreement::within(double meanLimit, int p99Limit) const
{
    // Both limits are inclusive and hold for each channel by itself. The largest difference is not
    // judged here; it shows up in text().
    for (int c = 0; c < 3; ++c)
        if (mean[c] > meanLimit || p99[c] > p99Limit) return false;
    return true;
}

std::string Agreement::text() const
{
    char line[200];
    std::snprintf(line, sizeof line, "mean %.2f %.2f %.2f, 99th percentile %d %d %d, largest %d %d %d (pixel %d)", mean[0],
                  mean[1], mean[2], p99[0], p99[1], p99[2], largest[0], largest[1], largest[2], worstPixel);
    return line;
}

namespace {

Agreement agreement(std::size_t n, const auto& a, const auto& b)
{
    Agreement r;
    int worst = -1;
    for (int c = 0; c < 3; ++c) {
        std::vector<int> gaps(n);
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            gaps[i] = std::abs(int(a(i, c)) - int(b(i, c)));
            sum += gaps[i];
            // The worst gap carries over from channel to channel, and a tie keeps the pixel found
            // first. This has to happen before the sort, which loses the pixel positions.
            if (gaps[i] > worst) worst = gaps[i], r.worstPixel = int(i);
        }
        r.mean[c] = n ? sum / double(n) : 0;
        std::sort(gaps.begin(), gaps.end());
        // The checks on n avoid dividing by zero and reading from an empty vector; without pixels
        // the statistics are zero.
        r.p99[c] = n ? gaps[std::min(n - 1, n * 99 / 100)] : 0;
        r.largest[c] = n ? gaps.back() : 0;
    }
    return r;
}

} // namespace

Agreement compareRGB(const Bitmap& rendered, const std::vector<std::uint8_t>& reference)
{
    const std::size_t n = std::min(std::size_t(rendered.width) * std::size_t(rendered.height), reference.size() / 3);
    return agreement(
        n, [&](std::size_t i, int c) { return rendered.pixel(int(i % std::size_t(rendered.width)), int(i / std::size_t(rendered.width)))[c]; },
        [&](std::size_t i, int c) { return reference[i * 3 + std::size_t(c)]; });
}

Agreement compareRGB(const Bitmap& a, const Bitmap& b)
{
    // The index counts pixels of the shared top left area, so it is split by the shared width w
    // and not by either bitmap's own. For widths 300 and 256, index 256 is the start of row 1 in
    // both.
    const std::size_t n = std::size_t(std::min(a.width, b.width)) * std::size_t(std::min(a.height, b.height));
    const std::size_t w = std::size_t(std::min(a.width, b.width));
    return agreement(
        n, [&](std::size_t i, int c) { return a.pixel(int(i % w), int(i / w))[c]; },
        [&](std::size_t i, int c) { return b.pixel(int(i % w), int(i / w))[c]; });
}

} // namespace orvane::test
