// Writes the 3D view's asset database ("FX/Database") from nothing but
// generated data and a CMYK profile of the build:
//   Internal/      the GPU programs (combined2.vp/.fp, fx.vp with the GLSL
//                  fragment program fx_fragment.glsl, simple.vs/.fp) and
//                  "QVL SWOP 2004.icc"
//   Environments/Office/
//                  a generated lat-long office (Environment.tiff), tunefx.txt
//                  and crossparams.txt (the client builds its lighting maps
//                  at first use); Reference/ holds the same maps by direct
//                  integration of cosine lobes over the environment:
//                  DiffuseCrosses.tiff (a vertical cross of the irradiance,
//                  faces of 128) and Specular.tif (one 2:1 lat-long map a
//                  Phong exponent, 3000, 1000, 270, 90, 30 and 10, one under
//                  the other)
//   Papers/Default_Paper/special.tif   the paper's Fresnel table
//   Finishes/Foil, Gloss, Matte        params.txt
//   Objects/Bottle, Beer               lathe meshes with vt, vn and a material
//   Objects/Bunny                      the bunny of glmark2-data, when given
//   Cache/dphongmat.out                the zonal rotation table (l <= 100)
//
// Usage: orvane-fx-assets <programs folder> <cmyk.icc> <bunny.obj or -> <Database folder>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tiles/Bitmap.h"
#include "tiles/TIFFOutput.h"
#include "view3d/SHLighting.h"

namespace fs = std::filesystem;
using orvane::Bitmap;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x, y, z;
};
struct Colour {
    double r, g, b;
};

Vec normalised(Vec v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0 ? Vec{v.x / n, v.y / n, v.z / n} : Vec{0, 0, 1};
}

double smooth(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

Colour mix(Colour a, Colour b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// The office in GL's frame (y up, the viewer looking down -Z): a bright
// ceiling with two long lights, warm walls, a window on the wall ahead and
// a darker floor; every edge soft, so that the lobes integrate smoothly.
Colour office(Vec d)
{
    const Colour floor{0.34, 0.30, 0.27}, wall{0.70, 0.65, 0.56}, ceiling{0.82, 0.82, 0.80};
    Colour c = mix(floor, wall, smooth(-0.35, -0.15, d.y));
    c = mix(c, ceiling, smooth(0.35, 0.55, d.y));
    // Two ceiling lights along z.
    for (const double lx : {-0.35, 0.35}) {
        const double across = std::abs(d.x - lx * d.y), along = std::abs(d.z);
        const double light = smooth(0.12, 0.06, across) * smooth(0.9, 0.6, along) * smooth(0.5, 0.7, d.y);
        c = mix(c, Colour{1.0, 1.0, 0.97}, light);
    }
    // The window ahead.
    if (d.z < 0) {
        const double wx = d.x / -d.z, wy = d.y / -d.z;
        const double window = smooth(0.75, 0.6, std::abs(wx)) * smooth(0.45, 0.3, std::abs(wy - 0.1));
        c = mix(c, Colour{0.72, 0.84, 1.0}, window);
    }
    return c;
}

/// The direction of a lat-long pixel: columns from -Z round through -X,
/// +Z and +X (the cube loader's panorama), rows from up to down.
Vec latLongDirection(double column, double row, int width, int height)
{
    const double phi = (column + 0.5) / width * 2 * kPi - kPi, theta = (row + 0.5) / height * kPi;
    return {std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi)};
}

struct Sample {
    Vec direction;
    Colour radiance;
    double solidAngle;
};

std::vector<Sample> environmentSamples(int width, int height)
{
    std::vector<Sample> samples;
    samples.reserve(std::size_t(width) * std::size_t(height));
    for (int row = 0; row < height; ++row) {
        const double theta = (row + 0.5) / height * kPi;
        const double area = (2 * kPi / width) * (kPi / height) * std::sin(theta);
        for (int column = 0; column < width; ++column) {
            const Vec d = latLongDirection(column, row, width, height);
            samples.push_back({d, office(d), area});
        }
    }
    return samples;
}

/// The environment through a normalised cosine lobe of the exponent
/// around `axis` (exponent 1: the irradiance over pi).
Colour lobe(const std::vector<Sample>& samples, Vec axis, double exponent)
{
    Colour sum{0, 0, 0};
    for (const Sample& s : samples) {
        const double c = axis.x * s.direction.x + axis.y * s.direction.y + axis.z * s.direction.z;
        if (c <= 0) continue;
        const double w = std::pow(c, exponent) * s.solidAngle;
        sum.r += w * s.radiance.r;
        sum.g += w * s.radiance.g;
        sum.b += w * s.radiance.b;
    }
    const double norm = exponent == 1 ? 1 / kPi : (exponent + 1) / (2 * kPi);
    return {sum.r * norm, sum.g * norm, sum.b * norm};
}

std::uint8_t byte(double v) { return std::uint8_t(std::clamp(int(std::lround(v * 255)), 0, 255)); }

void put(Bitmap& b, int x, int y, Colour c)
{
    std::uint8_t* p = b.pixel(x, y);
    p[0] = byte(c.r);
    p[1] = byte(c.g);
    p[2] = byte(c.b);
    if (b.samplesPerPixel == 4) p[3] = 255;
}

bool writeTiff(const Bitmap& bitmap, const fs::path& path)
{
    orvane::TIFFOutput out;
    out.path = path.string();
    if (out.write(bitmap, 1, 72.0f)) return true;
    std::fprintf(stderr, "orvane-fx-assets: cannot write %s\n", out.path.c_str());
    return false;
}

bool writeText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

/// A cube face's texel direction, as GL looks a cube map up.
Vec faceDirection(int face, double s, double t)
{
    switch (face) {
    case 0: return normalised({1, -t, -s});  // +X
    case 1: return normalised({-1, -t, s});  // -X
    case 2: return normalised({s, 1, t});    // +Y
    case 3: return normalised({s, -1, -t});  // -Y
    case 4: return normalised({s, -t, 1});   // +Z
    default: return normalised({-s, -t, -1}); // -Z
    }
}

bool writeEnvironment(const fs::path& folder)
{
    fs::create_directories(folder);
    // Maps an earlier database held or the client built from an older panorama.
    std::error_code ignored;
    for (const char* stale : {"DiffuseCrosses.tiff", "DiffuseCrosses.tif", "Specular.tif", "AngularMap.lsh"})
        fs::remove(folder / stale, ignored);
    fs::remove_all(folder.parent_path().parent_path() / "SHRMs", ignored);
    // The panorama itself.
    Bitmap panorama(512, 256, 3, 8);
    panorama.colorModel = orvane::kColorRGB;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) put(panorama, x, y, office(latLongDirection(x, y, 512, 256)));
    if (!writeTiff(panorama, folder / "Environment.tiff")) return false;

    // The client builds the lighting maps from the panorama at its first
    // start. crossparams.txt scales its Phong maps to the lobes' mean
    // radiance, linear: sqrt(8 pi) times the largest channel mean over the
    // sphere (as the builder reads the 8-bit panorama).
    double mean[3] = {0, 0, 0}, area = 0;
    for (int y = 0; y < 256; ++y) {
        const double weight = std::sin((y + 0.5) / 256 * kPi);
        area += 512 * weight;
        for (int x = 0; x < 512; ++x)
            for (int c = 0; c < 3; ++c) mean[c] += weight * panorama.pixel(x, y)[c] / 255.0;
    }
    const double largest = std::max({mean[0], mean[1], mean[2]}) / area;
    char gains[64];
    std::snprintf(gains, sizeof gains, "%.6f 1.0\n", std::sqrt(8 * kPi) * largest);
    if (!writeText(folder / "crossparams.txt", gains)) return false;

    // The same maps by direct integration, kept as the builder's references.
    const fs::path reference = folder / "Reference";
    fs::create_directories(reference);
    // The diffuse light as a vertical cross, faces where the loader cuts
    // them (the -Z face turned over in the bottom cell).
    const std::vector<Sample> coarse = environmentSamples(64, 32);
    constexpr int f = 128;
    Bitmap cross(3 * f, 4 * f, 4, 8);
    cross.colorModel = orvane::kColorRGB;
    cross.fill(0);
    const int cells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}};
    for (int face = 0; face < 6; ++face)
        for (int j = 0; j < f; ++j)
            for (int i = 0; i < f; ++i) {
                const double s = (2.0 * i + 1) / f - 1, t = (2.0 * j + 1) / f - 1;
                const bool turned = face == 5;
                const int cx = cells[face][0] * f + (turned ? f - 1 - i : i);
                const int cy = cells[face][1] * f + (turned ? f - 1 - j : j);
                put(cross, cx, cy, lobe(coarse, faceDirection(face, s, t), 1));
            }
    if (!writeTiff(cross, reference / "DiffuseCrosses.tiff")) return false;

    // The Phong maps: the sharp lobes are narrower than a coarse sample, so
    // they take the environment at the mirror direction itself.
    constexpr int w = 128, h = 64;
    const double exponents[] = {3000, 1000, 270, 90, 30, 10};
    Bitmap specular(w, h * 6, 4, 8);
    specular.colorModel = orvane::kColorRGB;
    const std::vector<Sample> fine = environmentSamples(128, 64);
    for (int k = 0; k < 6; ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Vec r = latLongDirection(x, y, w, h);
                put(specular, x, k * h + y, exponents[k] > 100 ? office(r) : lobe(fine, r, exponents[k]));
            }
    if (!writeTiff(specular, reference / "Specular.tif")) return false;
    return writeText(folder / "tunefx.txt", "-0.1 2.5 -0.1 2.5\n-0.1 2.3 -0.1 2.3\n");
}

bool writePaper(const fs::path& folder)
{
    fs::create_directories(folder);
    // Reflectance by 1 - cos of the view angle (Schlick, 0.25 head-on).
    Bitmap table(64, 16, 1, 8);
    table.colorModel = orvane::kColorGrey;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) table.pixel(x, y)[0] = byte(0.25 + 0.75 * std::pow(x / 63.0, 5));
    return writeTiff(table, folder / "special.tif");
}

/// A surface of revolution about y from a profile of (radius, height)
/// points, bottom to top, with its texture coordinates and normals.
std::string latheObj(const std::vector<std::array<double, 2>>& profile, const std::string& material, int segments)
{
    std::string obj = "# generated lathe mesh\nmtllib model.mtl\ng body\nusemtl " + material + "\n";
    char line[160];
    const double height = profile.back()[1] - profile.front()[1];
    for (std::size_t i = 0; i < profile.size(); ++i) {
        // The profile's normal in its plane: across the neighbouring points.
        const auto& a = profile[i == 0 ? 0 : i - 1];
        const auto& b = profile[std::min(i + 1, profile.size() - 1)];
        const double dr = b[0] - a[0], dy = b[1] - a[1];
        const double len = std::hypot(dr, dy);
        const double nr = len > 0 ? dy / len : 1, ny = len > 0 ? -dr / len : 0;
        for (int s = 0; s <= segments; ++s) {
            const double angle = 2 * kPi * s / segments;
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", profile[i][0] * std::cos(angle), profile[i][1],
                          profile[i][0] * std::sin(angle));
            obj += line;
            std::snprintf(line, sizeof line, "vt %.6f %.6f\n", double(s) / segments,
                          (profile[i][1] - profile.front()[1]) / height);
            obj += line;
            std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", nr * std::cos(angle), ny, nr * std::sin(angle));
            obj += line;
        }
    }
    const int ring = segments + 1;
    for (std::size_t i = 0; i + 1 < profile.size(); ++i)
        for (int s = 0; s < segments; ++s) {
            const int a = int(i) * ring + s + 1, b = a + 1, c = a + ring + 1, d = a + ring;
            std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, d, d, d, c, c, c, b, b, b);
            obj += line;
        }
    return obj;
}

bool writeObject(const fs::path& folder, const std::vector<std::array<double, 2>>& profile, const std::string& material,
                 const std::string& mtl)
{
    fs::create_directories(folder);
    return writeText(folder / "model.obj", latheObj(profile, material, 48)) && writeText(folder / "model.mtl", mtl);
}

bool copyInto(const fs::path& from, const fs::path& to)
{
    std::error_code failed;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, failed);
    if (!failed) return true;
    std::fprintf(stderr, "orvane-fx-assets: cannot copy %s: %s\n", from.c_str(), failed.message().c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <programs folder> <cmyk.icc> <bunny.obj or -> <Database folder>\n",
                     argc > 0 ? argv[0] : "orvane-fx-assets");
        return 2;
    }
    const fs::path programs = argv[1], profile = argv[2], bunny = argv[3], database = argv[4];
    std::error_code failed;
    fs::create_directories(database / "Internal", failed);
    if (failed) {
        std::fprintf(stderr, "orvane-fx-assets: cannot make %s\n", database.c_str());
        return 1;
    }
    bool ok = true;
    for (const char* name : {"combined2.vp", "combined2.fp", "fx_fragment.glsl", "simple.vs", "simple.fp"})
        ok = copyInto(programs / name, database / "Internal" / name) && ok;
    // The spot pass shares the process pass's vertex program.
    ok = copyInto(programs / "combined2.vp", database / "Internal" / "fx.vp") && ok;
    ok = copyInto(profile, database / "Internal" / "QVL SWOP 2004.icc") && ok;
    ok = writeEnvironment(database / "Environments" / "Office") && ok;
    ok = writePaper(database / "Papers" / "Default_Paper") && ok;
    const std::pair<const char*, const char*> finishes[] = {
        {"Foil", "default 1 1\n1 0.9 0.95\n"}, {"Gloss", "default 1 1\n1 0.6 0.85\n"}, {"Matte", "default 1 1\n1 0.08 0.2\n"}};
    for (const auto& [name, params] : finishes) {
        fs::create_directories(database / "Finishes" / name);
        ok = writeText(database / "Finishes" / name / "params.txt", params) && ok;
    }
    ok = writeObject(database / "Objects" / "Bottle",
                     {{0.0, 0.0}, {0.48, 0.0}, {0.5, 0.05}, {0.5, 1.5}, {0.42, 1.75}, {0.2, 2.0}, {0.15, 2.15},
                      {0.15, 2.45}, {0.17, 2.5}, {0.0, 2.5}},
                     "glass", "newmtl glass\nKa 0.1 0.1 0.1\nKd 0.25 0.45 0.3\nKs 0.9 0.9 0.9\nNs 800\n") &&
         ok;
    ok = writeObject(database / "Objects" / "Beer",
                     {{0.0, 0.0}, {0.09, 0.0}, {0.1, 0.01}, {0.1, 0.2}, {0.085, 0.23}, {0.085, 0.24}, {0.0, 0.24}},
                     "metal", "newmtl metal\nKa 0.1 0.1 0.1\nKd 0.7 0.7 0.72\nKs 1 1 1\nNs 500\n") &&
         ok;
    if (bunny != "-" && fs::exists(bunny)) {
        fs::create_directories(database / "Objects" / "Bunny");
        ok = copyInto(bunny, database / "Objects" / "Bunny" / "model.obj") && ok;
    }
    // The zonal rotation table the reflection-map builder reads and never
    // writes, from the stable recursion (the general table it writes itself).
    fs::create_directories(database / "Cache", failed);
    ok = orvane::writeZonalRotationTable((database / "Cache" / "dphongmat.out").string()) && ok;
    return ok ? 0 : 1;
}
