// Makes the demo proof server's sample proof: two press images as the
// server keeps them, tile pyramids of 8-bit CMYK with their descriptions,
// and the profiles the session names.
//   Images/31.tiles  the photograph (converted from sRGB through the press
//                    profile), one level-0 tile left out as a server may lack it
//   Images/32.tiles  a generated chart: paper, solids, overprints, tints and
//                    one large flat patch
//   Images/41.tiles  a generated label of CMYK and two spot inks (Orange and
//                    Violet), with the spot definitions (SpotDefinitions.CIE)
//                    our spot synthesis makes from the press profile
//   Profiles/12.icc  the press profile, "Demo Press"
//   Profiles/11.icc  the second press profile, "SWOP2006_Coated3v2"
//   Substrates/<folder>/icon.jpg  the server's own substrates' icons, parts
//                    of the photograph as printed on each stock
// Each pyramid: ImageProperties.xml, "TIF/L%02d_Q0_Y%05d_X%05d.tif" tiles of
// 256 pixels (LZW), the profile tile "TIF/L99_Q0_Y00000_X00000.tif" with the
// ICC profile, and icon.jpg.
//
// Usage: orvane-sample-proof <photo.jpg> <press.icc> <second.icc> <output folder>

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "InkPercent.h"
#include "colour/Colorimetry.h"
#include "foundation/Digest.h"
#include "spectral/CIEData.h"
#include "spectral/SpectralReconstruction.h"
#include "spectral/SpotSynthesis.h"
#include "tiles/Bitmap.h"
#include "tiles/JPEGInput.h"
#include "tiles/PixelAccess.h"
#include "tiles/TIFFOutput.h"

namespace fs = std::filesystem;
using orvane::Bitmap;

namespace {

constexpr int kTile = 256;
constexpr float kDpi = 300.0f;

std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool fail(const std::string& text)
{
    std::fprintf(stderr, "orvane-sample-proof: %s\n", text.c_str());
    return false;
}

// The profile under its session name: lcms2 rewrites every tag it read.
bool saveRenamed(const fs::path& source, const fs::path& target, const char* name)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(source.c_str(), "r");
    if (!profile) return fail("cannot read " + source.string());
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", name);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    const bool saved = cmsSaveProfileToFile(profile, target.c_str());
    cmsCloseProfile(profile);
    return saved || fail("cannot write " + target.string());
}

// One lcms2 transform between two packed 8-bit layouts, applied row by row.
bool transformBitmap(const Bitmap& in, Bitmap& out, cmsHPROFILE from, cmsUInt32Number fromFormat, cmsHPROFILE to,
                     cmsUInt32Number toFormat, int intent)
{
    cmsHTRANSFORM transform = cmsCreateTransform(from, fromFormat, to, toFormat, cmsUInt32Number(intent),
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION);
    if (!transform) return false;
    for (int y = 0; y < in.height; ++y) cmsDoTransform(transform, in.pixel(0, y), out.pixel(0, y), cmsUInt32Number(in.width));
    cmsDeleteTransform(transform);
    return true;
}

std::string tileName(int level, int x, int y)
{
    char name[64];
    std::snprintf(name, sizeof name, "L%02d_Q0_Y%05d_X%05d.tif", level, y, x);
    return name;
}

bool writeTiff(const Bitmap& bitmap, const fs::path& file, const std::string& profile = {})
{
    orvane::TIFFOutput out;
    out.path = file.string();
    out.iccProfilePath = profile;
    return out.write(bitmap, 5, kDpi) || fail("cannot write " + file.string());
}

struct Pyramid {
    int levels = 0;
    int tiles = 0;
};

// Every level, halved from the one before until one tile holds it, cut into
// tiles; edge tiles keep the size that is left. `skip` names one tile not written.
bool cutPyramid(std::shared_ptr<Bitmap> level0, const fs::path& folder, const std::string& skip, Pyramid& made)
{
    const int samples = level0->samplesPerPixel;
    const int model = samples == 4 ? orvane::kColorCMYK : orvane::kColorNColor;
    fs::create_directories(folder / "TIF");
    std::shared_ptr<Bitmap> level = std::move(level0);
    const int count = orvane::countPyramidLevels(level->width, level->height, kTile);
    for (int n = 0; n < count; ++n) {
        for (int y = 0; y < level->height; y += kTile) {
            for (int x = 0; x < level->width; x += kTile) {
                const std::string name = tileName(n, x, y);
                ++made.tiles;
                if (name == skip) continue;
                Bitmap tile(std::min(kTile, level->width - x), std::min(kTile, level->height - y), samples, 8);
                tile.blit(0, 0, *level, x, y, tile.width, tile.height);
                tile.colorModel = model;
                if (!writeTiff(tile, folder / "TIF" / name)) return false;
            }
        }
        if (n + 1 < count) level = orvane::halveBitmap(*level);
    }
    made.levels = count;
    return true;
}

const std::vector<std::string> kProcessColours = {"cmyk(100,0,0,0)", "cmyk(0,100,0,0)", "cmyk(0,0,100,0)",
                                                  "cmyk(0,0,0,100)"};

std::string channelColours(const std::vector<std::string>& colours = kProcessColours)
{
    // Colour texts hold commas: inside the list each is written "(comma)".
    std::string list;
    for (const std::string& colour : colours) {
        const char* c = colour.c_str();
        if (!list.empty()) list += ",";
        for (const char* p = c; *p; ++p) list += *p == ',' ? std::string("(comma)") : std::string(1, *p);
    }
    return list;
}

struct Inks {
    std::string names = "Cyan,Magenta,Yellow,Black";
    std::vector<std::string> colours = kProcessColours;
    /// The channels' material effects, one a channel ("" for none).
    std::string effects;
};

bool writeDescription(const fs::path& folder, int width, int height, const Pyramid& pyramid,
                      const std::string& profileName, const std::string& fingerprint, const Inks& inks = {})
{
    std::ofstream out(folder / "ImageProperties.xml", std::ios::binary);
    const std::size_t samples = inks.colours.size();
    // VERSION 0.999 is what names the tiles "L%02d_Q0_Y%05d_X%05d.tif".
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<IMAGE_PROPERTIES WIDTH=\"" << width << "\" HEIGHT=\"" << height << "\" NUMTILES=\"" << pyramid.tiles
        << "\" NUMIMAGES=\"" << pyramid.levels << "\" VERSION=\"0.999\" TILESIZE=\"" << kTile << "\" SPP=\""
        << samples << "\" BPS=\"8\" ISCMYK=\"1\" ISNCOLOR=\"" << (samples > 4 ? 1 : 0) << "\" DPI=\"" << int(kDpi)
        << "\" CHANNELNAMES=\"" << inks.names << "\" SIMULATED_CHANNELNAMES=\"\" CHANNELCOLORS=\""
        << channelColours(inks.colours) << "\" PROFILENAME=\"" << profileName << "\" PROFILEFINGERPRINT=\""
        << fingerprint << "\"";
    if (!inks.effects.empty()) out << " CHANNELFXS=\"" << inks.effects << "\"";
    out << "/>\n";
    out.close();
    return out.good() || fail("cannot write the description in " + folder.string());
}

bool writeIcon(const Bitmap& rgb, const fs::path& file)
{
    std::unique_ptr<Bitmap> icon;
    const Bitmap* at = &rgb;
    while (at->width > 256 || at->height > 256) {
        icon = orvane::halveBitmap(*at);
        at = icon.get();
    }
    Bitmap copy(*at);
    copy.colorModel = orvane::kColorRGB;
    return orvane::writeJPEGFile(file.string(), copy, 90, 72.0f) || fail("cannot write " + file.string());
}

// The proof server's own substrates (its list names these folders): for
// each an icon of a part of the photograph as printed on that stock, 200
// pixels square, in Substrates/<folder>/icon.jpg.
bool writeSubstrateIcons(const Bitmap& rgb, const fs::path& folder)
{
    std::unique_ptr<Bitmap> small;
    const Bitmap* at = &rgb;
    while (at->width > 640 && at->height > 480) {
        small = orvane::halveBitmap(*at);
        at = small.get();
    }
    constexpr int kSide = 200;
    if (at->width < kSide || at->height < kSide || at->samplesPerPixel != 3) return fail("photograph too small for icons");
    // The stock's colour multiplies the print; film lets a grey check
    // through, foil turns it into a grey sheen.
    enum class Stock { gloss, kraft, film, foil };
    const struct {
        const char* folder;
        Stock stock;
        double x, y; // where the part starts, in parts of the free width and height
    } icons[] = {{"Gloss_Label", Stock::gloss, 0.1, 0.2},
                 {"Kraft_Paper", Stock::kraft, 0.5, 0.5},
                 {"Clear_Film", Stock::film, 0.9, 0.1},
                 {"Demo_Foil", Stock::foil, 0.3, 0.8}};
    for (const auto& icon : icons) {
        Bitmap out(kSide, kSide, 3, 8);
        out.colorModel = orvane::kColorRGB;
        const int x0 = int(icon.x * (at->width - kSide)), y0 = int(icon.y * (at->height - kSide));
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const std::uint8_t* in = at->pixel(x0 + x, y0 + y);
                std::uint8_t* o = out.pixel(x, y);
                const double grey = 0.3 * in[0] + 0.59 * in[1] + 0.11 * in[2];
                for (int c = 0; c < 3; ++c) {
                    double v = in[c];
                    if (icon.stock == Stock::kraft) v *= (c == 0 ? 0.80 : c == 1 ? 0.62 : 0.42);
                    if (icon.stock == Stock::film) v = 0.6 * v + 0.4 * (((x / 20 + y / 20) % 2) ? 200 : 150);
                    if (icon.stock == Stock::foil) v = 0.5 * grey + 0.5 * (140 + 100.0 * (x + y) / (2 * kSide));
                    o[c] = std::uint8_t(std::clamp(v, 0.0, 255.0));
                }
            }
        const fs::path file = folder / icon.folder / "icon.jpg";
        fs::create_directories(file.parent_path());
        if (!orvane::writeJPEGFile(file.string(), out, 90, 72.0f)) return fail("cannot write " + file.string());
    }
    return true;
}

// The whole profile tile: the pyramid's one-tile level would do; a 16-pixel
// paper patch is enough to carry the profile and the format.
bool writeProfileTile(const fs::path& folder, const fs::path& profile)
{
    Bitmap tile(16, 16, 4, 8);
    tile.fill(0);
    tile.colorModel = orvane::kColorCMYK;
    return writeTiff(tile, folder / "TIF" / "L99_Q0_Y00000_X00000.tif", profile.string());
}

// Percentages of the bitmap's inks, in channel order (missing ones 0).
void fillRect(Bitmap& bitmap, int x0, int y0, int w, int h, std::vector<int> inks)
{
    inks.resize(std::size_t(bitmap.samplesPerPixel), 0);
    for (int row = y0; row < y0 + h && row < bitmap.height; ++row)
        for (int col = x0; col < x0 + w && col < bitmap.width; ++col) {
            std::uint8_t* p = bitmap.pixel(col, row);
            for (std::size_t i = 0; i < inks.size(); ++i) p[i] = orvane::tools::inkPercentToSample(inks[i]);
        }
}

void fillRect(Bitmap& bitmap, int x0, int y0, int w, int h, int c, int m, int y, int k)
{
    fillRect(bitmap, x0, y0, w, h, {c, m, y, k});
}

// 2048 x 1536: a row of solids and overprints, rows of tints, and below them
// a 1024 x 768 patch of one mix (whole tiles of a single colour).
std::shared_ptr<Bitmap> makeChart()
{
    auto chart = std::make_shared<Bitmap>(2048, 1536, 4, 8);
    chart->fill(0);
    const int solids[][4] = {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100},
                             {100, 100, 0, 0}, {100, 0, 100, 0}, {0, 100, 100, 0}, {100, 100, 100, 100}};
    for (int i = 0; i < 8; ++i) fillRect(*chart, 32 + i * 248, 32, 224, 224, solids[i][0], solids[i][1], solids[i][2], solids[i][3]);
    const int tints[] = {10, 25, 40, 50, 60, 75, 90, 100};
    for (int channel = 0; channel < 4; ++channel)
        for (int i = 0; i < 8; ++i) {
            int v[4] = {0, 0, 0, 0};
            v[channel] = tints[i];
            fillRect(*chart, 32 + i * 248, 288 + channel * 96, 224, 80, v[0], v[1], v[2], v[3]);
        }
    fillRect(*chart, 512, 768, 1024, 768, 40, 30, 30, 10);
    return chart;
}

// 1200 x 800, CMYK and two spot inks: a dark CMYK band with a tint ramp of
// each spot across it, large solids of both spots (whole tiles of a single
// ink at level 2), their overprint and each spot over a process ink.
std::shared_ptr<Bitmap> makeLabel()
{
    auto label = std::make_shared<Bitmap>(1200, 800, 6, 8);
    label->fill(0);
    fillRect(*label, 0, 0, 1200, 120, {60, 40, 40, 80});
    for (int i = 0; i < 10; ++i) {
        fillRect(*label, 40 + i * 112, 150, 100, 60, {0, 0, 0, 0, (i + 1) * 10, 0});
        fillRect(*label, 40 + i * 112, 220, 100, 60, {0, 0, 0, 0, 0, (i + 1) * 10});
    }
    fillRect(*label, 40, 320, 520, 440, {0, 0, 0, 0, 100, 0});
    fillRect(*label, 640, 320, 520, 440, {0, 0, 0, 0, 0, 100});
    fillRect(*label, 560, 420, 80, 240, {0, 0, 0, 0, 100, 100});
    fillRect(*label, 100, 680, 200, 60, {0, 0, 0, 60, 100, 0});
    fillRect(*label, 900, 680, 200, 60, {60, 0, 0, 0, 0, 100});
    return label;
}

// The spot inks as a spot-definitions file: each solid's spectrum from its
// Lab, then the tints over the press profile's paper, half black and solid
// black as the channels panel's spot synthesis makes them.
bool writeSpotDefinitions(const fs::path& file, const fs::path& press, const fs::path& work)
{
    struct Spot {
        const char* name;
        float lab[3];
    };
    const Spot spots[] = {{"Orange", {64, 48, 66}}, {"Violet", {36, 38, -48}}};
    orvane::SpectrumRecord paper{}, halfBlack{}, solidBlack{};
    fs::create_directories(work);
    if (orvane::preparePrintingCondition(work.string(), press.c_str(), 3, &paper, &halfBlack, &solidBlack) != 0)
        return fail("cannot read the printing condition of " + press.string());
    orvane::SpectrumRecord light;
    orvane::copySpectrum(orvane::builtinIlluminants()[orvane::kIlluminantD50], &light);
    orvane::resampleSpectrum(&light, 400, 700, 10);
    orvane::CIEData table;
    table.colourSpace = orvane::kSigCMYK;
    table.measurementSpace = orvane::colourSignature("Spec");
    table.spectral = 1;
    std::int32_t rows = 0;
    for (const Spot& spot : spots) {
        float xyz[3];
        orvane::Lab2XYZ_D50(spot.lab, xyz);
        orvane::SpectrumRecord solid;
        // The coarse search, not the standard profile's model: the file must
        // not depend on what the build machine has installed.
        orvane::XYZ2SpectralUsingModel(xyz, &solid, &light, orvane::builtinObservers(), orvane::kObserver2Degree,
                                       false);
        if (orvane::synthesizeSpotTints(solid, 1.0f, 1.0f, spot.name, table, &rows, &paper, &halfBlack, &solidBlack) != 0)
            return fail(std::string("cannot synthesise the tints of ") + spot.name);
    }
    return table.writeSpaceSeparatedFile(file.string(), 0x0405) == 0 || fail("cannot write " + file.string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <photo.jpg> <press.icc> <second.icc> <output folder>\n",
                     argc > 0 ? argv[0] : "orvane-sample-proof");
        return 2;
    }
    const fs::path photoFile = argv[1], pressFile = argv[2], secondFile = argv[3], output = argv[4];
    // Made in a folder beside the output and moved in whole at the end: a
    // failed run never leaves a proof with half its tiles.
    const fs::path work = output.string() + ".part";
    std::error_code failed;
    fs::remove_all(work, failed);
    fs::create_directories(work / "Profiles");
    fs::create_directories(work / "Images");

    const fs::path press = work / "Profiles" / "12.icc";
    if (!saveRenamed(pressFile, press, "Demo Press") ||
        !saveRenamed(secondFile, work / "Profiles" / "11.icc", "SWOP2006_Coated3v2"))
        return 1;
    const std::string fingerprint = orvane::md5Hex(readBytes(press));

    orvane::JPEGInput jpeg(photoFile.string());
    if (!jpeg.openFile()) return fail("cannot open " + photoFile.string()), 1;
    jpeg.readHeader();
    const std::shared_ptr<Bitmap> rgb = jpeg.readImage();
    if (!rgb || rgb->samplesPerPixel != 3) return fail("cannot decode " + photoFile.string()), 1;

    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(press.c_str(), "r");
    auto photo = std::make_shared<Bitmap>(rgb->width, rgb->height, 4, 8);
    const bool converted = cmyk && transformBitmap(*rgb, *photo, srgb, TYPE_RGB_8, cmyk, TYPE_CMYK_8, INTENT_PERCEPTUAL);
    if (!converted) return fail("cannot convert the photograph to CMYK"), 1;

    const fs::path photoFolder = work / "Images" / "31.tiles";
    Pyramid photoPyramid;
    if (!cutPyramid(photo, photoFolder, tileName(0, kTile, kTile), photoPyramid) ||
        !writeDescription(photoFolder, photo->width, photo->height, photoPyramid, "Demo Press", fingerprint) ||
        !writeProfileTile(photoFolder, press) || !writeIcon(*rgb, photoFolder / "icon.jpg") ||
        !writeSubstrateIcons(*rgb, work / "Substrates"))
        return 1;

    const std::shared_ptr<Bitmap> chart = makeChart();
    const fs::path chartFolder = work / "Images" / "32.tiles";
    Pyramid chartPyramid;
    Bitmap chartRgb(chart->width, chart->height, 3, 8);
    if (!transformBitmap(*chart, chartRgb, cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC) ||
        !cutPyramid(chart, chartFolder, {}, chartPyramid) ||
        !writeDescription(chartFolder, chart->width, chart->height, chartPyramid, "Demo Press", fingerprint) ||
        !writeProfileTile(chartFolder, press) || !writeIcon(chartRgb, chartFolder / "icon.jpg"))
        return 1;

    const std::shared_ptr<Bitmap> label = makeLabel();
    const fs::path labelFolder = work / "Images" / "41.tiles";
    Pyramid labelPyramid;
    Inks labelInks;
    labelInks.names = "Cyan,Magenta,Yellow,Black,Orange,Violet";
    labelInks.effects = "Default Ink,Default Ink,Default Ink,Default Ink,Metallic Ink,Default Ink";
    labelInks.colours.push_back("cmyk(0,60,100,0)");
    labelInks.colours.push_back("cmyk(75,90,0,0)");
    Bitmap labelRgb(label->width, label->height, 3, 8);
    labelRgb.fill(255);
    if (!cutPyramid(label, labelFolder, {}, labelPyramid) ||
        !writeDescription(labelFolder, label->width, label->height, labelPyramid, "Demo Press", fingerprint, labelInks) ||
        !writeProfileTile(labelFolder, press) || !writeIcon(labelRgb, labelFolder / "icon.jpg") ||
        !writeSpotDefinitions(labelFolder / "SpotDefinitions.CIE", press, work / "spot-work"))
        return 1;
    fs::remove_all(work / "spot-work", failed);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(srgb);

    fs::remove_all(output, failed);
    fs::rename(work, output, failed);
    if (failed) return fail("cannot move the proof to " + output.string()), 1;
    return 0;
}
