/*
 * Fills one shared table with the RGB values of a reflectance model over a cube of angles, and
 * writes the same values as a float TIFF. A parameter string is first read and checked into a
 * BrdfModel; tabulateBrdfModel then picks the formula for its kind and hands it to tabulate, which
 * walks the cube, calls the formula once a sample and stores the result. Each tabulation replaces
 * the values of the one before, so modelGrid shows the latest. The entry points that tabulate
 * return the samples per axis on success and 0 on failure.
 */
#include "view3d/BrdfModels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "tiles/TIFFOutput.h"
#include "view3d/detail/TextScan.h"

namespace orvane {

namespace {

const double kPi = std::acos(-1.0);
constexpr int kN = kModelSamples;
// Samples of one colour channel. The table holds three such planes one after another, not
// interleaved RGB.
constexpr std::size_t kPlane = std::size_t(kN) * kN * kN;
/// No lobe list of ours is longer.
constexpr long kMostLobes = 10000;

std::vector<double>& grid()
{
    // Never destroyed: a lighting build left to the process's exit may still read it.
    static auto* table = new std::vector<double>;
    return *table;
}

struct Vec {
    double x, y, z;
};
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vector of length zero comes back unchanged, which keeps the division from making NaNs when two
// opposite directions are added.
Vec normalised(const Vec& v)
{
    const double n = std::sqrt(dot(v, v));
    return n > 0 ? Vec{v.x / n, v.y / n, v.z / n} : v;
}

/// One grid sample in the reflection frame.
struct Frame {
    // a is the angle of i from the z axis and b that of o, which lies in the plane y = 0. i, o and
    // n are in the reflection frame; ip and op are i and o in the normal's frame, where n itself
    // becomes (0, 0, 1).
    double a, b;
    Vec i, o, n, ip, op;
    /// cos(b / 2) and sin(b / 2).
    double halfCos, halfSin;
    /// A vector of the reflection frame in the normal's frame.
    Vec toNormal(const Vec& v) const { return {halfCos * v.x - halfSin * v.z, v.y, halfSin * v.x + halfCos * v.z}; }
};

/// Fills the grid from value(frame, rgb out) and writes the reference image.
int tabulate(const std::string& root, const std::string& brdf, const std::function<void(const Frame&, double*)>& value)
{
    std::vector<double>& table = grid();
    table.assign(3 * kPlane, 0.0);
    // Each angle's sines and cosines once, not once a sample.
    struct Angle {
        double angle, sin, cos, halfSin, halfCos;
    };
    std::vector<Angle> as(kN), bs(kN), phis(kN);
    for (int i = 0; i < kN; ++i) {
        // The end of each range is left out: with 4 samples, a would be 0, 45, 90 and 135 degrees
        // and phi 0, 90, 180 and 270.
        const double a = kPi * i / kN, phi = 2 * kPi * i / kN;
        as[std::size_t(i)] = {a, std::sin(a), std::cos(a), 0, 0};
        bs[std::size_t(i)] = {a, std::sin(a), std::cos(a), std::sin(a / 2), std::cos(a / 2)};
        phis[std::size_t(i)] = {phi, std::sin(phi), std::cos(phi), 0, 0};
    }
    for (int ia = 0; ia < kN; ++ia)
        for (int jb = 0; jb < kN; ++jb)
            for (int k = 0; k < kN; ++k) {
                const Angle &a = as[std::size_t(ia)], &b = bs[std::size_t(jb)], &phi = phis[std::size_t(k)];
                Frame f{};
                f.a = a.angle;
                f.b = b.angle;
                f.halfCos = b.halfCos;
                f.halfSin = b.halfSin;
                f.i = {a.sin * phi.cos, a.sin * phi.sin, a.cos};
                f.o = {b.sin, 0, b.cos};
                f.n = {b.halfSin, 0, b.halfCos};
                f.ip = f.toNormal(f.i);
                // Equal to toNormal(f.o) by the angle-difference formulas: o stands b from the z
                // axis and the turn takes off b / 2.
                f.op = {b.halfSin, 0, b.halfCos};
                // The zeros matter: a formula may return early for a direction below the surface,
                // or add to rgb with +=.
                double rgb[3] = {0, 0, 0};
                value(f, rgb);
                // phi runs fastest, then b, then a. writeReferenceTable expects this order for its
                // columns, rows and depth.
                const std::size_t at = std::size_t(k) + kN * (std::size_t(jb) + kN * std::size_t(ia));
                // An infinite or NaN result, such as zero raised to a negative exponent, is stored
                // as 0.
                for (int c = 0; c < 3; ++c) table[std::size_t(c) * kPlane + at] = std::isfinite(rgb[c]) ? rgb[c] : 0.0;
            }
    // The grid is already filled here, so a failed write returns 0 but leaves the new values in
    // the table.
    if (!writeReferenceTable(root + "/Cache/" + brdf + "_ref.RGB.tif", table, kN, kN, kN)) return 0;
    return kN;
}

/// A path named in a parameter file: under the root, never above it.
bool underRoot(const std::string& root, std::string_view name, std::string& path)
{
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    path = name.front() == '/' ? std::string(name) : root + "/" + std::string(name);
    return true;
}

using Lobe = BrdfModel::Lobe;

// The text is a lobe count, then for each lobe one word and nine numbers. A count of 0 is accepted
// and gives an all-zero table. On failure the list may be partly filled, so callers must drop it.
bool readLobes(const std::string& path, std::vector<Lobe>& lobes)
{
    std::string text;
    if (!detail::readFileText(path, text, 1 << 20)) return false;
    std::string_view rest = text;
    long count = 0;
    if (!detail::scanInt(rest, count) || count < 0 || count > kMostLobes) return false;
    lobes.clear();
    for (long l = 0; l < count; ++l) {
        // The word must be present, but its text is not used.
        if (detail::nextWord(rest).empty()) return false;
        Lobe lobe{};
        // The order of these pointers is the order in the file: three cxy, three cz, three
        // exponents, one per channel in each group.
        double* places[9] = {&lobe.cxy[0], &lobe.cxy[1], &lobe.cxy[2], &lobe.cz[0], &lobe.cz[1],
                             &lobe.cz[2],  &lobe.n[0],   &lobe.n[1],   &lobe.n[2]};
        for (double* place : places)
            if (!detail::scanNumber(rest, *place) || !std::isfinite(*place)) return false;
        lobes.push_back(lobe);
    }
    return true;
}

// Each lobe adds a clamped, weighted dot product raised to its exponent, and the sum is scaled by
// the cosine of ip. With cxy = -1, cz = 1, n = 10, ip = (-0.6, 0, 0.8) and op = (0.6, 0, 0.8), the
// base is 0.36 + 0.64 = 1 and the result 0.8. The clamp at 0 keeps a fractional exponent from
// meeting a negative base.
int tabulateLobes(const std::string& root, const std::string& brdf, const std::vector<Lobe>& lobes)
{
    return tabulate(root, brdf, [&](const Frame& f, double* rgb) {
        if (f.ip.z < 0) return;
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (const Lobe& lobe : lobes)
                sum += std::pow(std::max(0.0, lobe.cxy[c] * (f.ip.x * f.op.x + f.ip.y * f.op.y) + lobe.cz[c] * f.ip.z * f.op.z),
                                lobe.n[c]);
            rgb[c] = f.ip.z * sum;
        }
    });
}

// -- CUReT: Zernike polynomials over the hemisphere

struct Triple {
    int nIn, nOut, m;
};

// The order of this list is the order of the coefficients in the file, starting (0,0,0), (0,2,0),
// (0,4,0), so the loops must not be rearranged. Only nIn <= nOut is listed; curet adds the swapped
// pair itself.
std::vector<Triple> zernikeTriples()
{
    std::vector<Triple> triples;
    for (int nIn = 0; nIn <= 8; ++nIn)
        for (int nOut = nIn; nOut <= 8; ++nOut)
            for (int m = 0; m <= nIn; ++m)
                if ((nIn - m) % 2 == 0 && (nOut - m) % 2 == 0) triples.push_back({nIn, nOut, m});
    return triples;
}

// In double because curet asks for values up to 20!, while a 32-bit int overflows at 13!.
double factorial(int n)
{
    double f = 1;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

/// The sample's coefficients from "Internal/zercoeffs" (61 samples, every
/// one of which must read).
bool readCuret(const std::string& root, long sample, std::vector<double>& zernike)
{
    const std::size_t perSample = 3 * zernikeTriples().size(); // 3 x 55
    if (sample < 1 || sample > 61) return false;
    std::string text;
    if (!detail::readFileText(root + "/Internal/zercoeffs", text, 8 << 20)) {
        std::fprintf(stderr, "Cannot read %s\n", (root + "/Internal/zercoeffs").c_str());
        return false;
    }
    std::vector<double> coefficients(61 * perSample, 0.0);
    std::string_view rest = text;
    for (double& v : coefficients)
        if (!detail::scanNumber(rest, v) || !std::isfinite(v)) {
            std::fprintf(stderr, "The Zernike coefficients end early\n");
            return false;
        }
    // Samples count from 1, each with 165 numbers: sample 3 takes entries 330 to 494.
    const auto first = coefficients.begin() + std::ptrdiff_t(std::size_t(sample - 1) * perSample);
    zernike.assign(first, first + std::ptrdiff_t(perSample));
    return true;
}

// Tabulates the radial polynomials and the cosines once, then interpolates in them for each grid
// sample and sums the 55 terms per channel. zernike must hold 3 x 55 values, one channel after
// another; tabulateBrdfModel checks this first.
int curet(const std::string& root, const std::string& brdf, const std::vector<double>& zernike)
{
    const std::vector<Triple> triples = zernikeTriples(); // 55
    const double* a = zernike.data();
    // R(n, m) at 100 samples of theta over [0, pi/2].
    std::vector<double> radial(21 * 21 * 100, 0.0);
    const auto R = [&](int n, int m, int k) -> double& { return radial[(std::size_t(n) * 21 + std::size_t(m)) * 100 + std::size_t(k)]; };
    for (int n = 0; n <= 20; ++n)
        for (int m = 0; m <= n; ++m) {
            if ((n - m) % 2 != 0) continue;
            for (int k = 0; k < 100; ++k) {
                // Maps the hemisphere to the unit disc: rho is 0 at the normal, about 0.541 at 45
                // degrees (k = 50), and would reach 1 at 90.
                const double rho = 1.4142136 * std::sin((kPi / 2) * k / 100 / 2);
                double sum = 0.0;
                // For n = 2, m = 0 the two terms give 2 rho^2 - 1, before the scale factor below.
                for (int l = 0; l <= (n - m) / 2; ++l)
                    sum += (l % 2 == 0 ? 1 : -1) * factorial(n - l) /
                           (factorial(l) * factorial((n + m) / 2 - l) * factorial((n - m) / 2 - l)) * std::pow(rho, n - 2 * l);
                R(n, m, k) = std::sqrt((n + 1) / (2 * kPi)) * sum;
            }
        }
    // Linear between neighbouring samples (the sample itself below 1e-4).
    const auto lerp = [](double position, const double* row, std::size_t stride) {
        // A row has 100 entries, so entry 99 is returned without touching a neighbour. Position
        // 12.25 gives 0.75 of entry 12 plus 0.25 of entry 13.
        const int i = std::clamp(int(std::floor(position)), 0, 99);
        const double f = position - i;
        if (f < 1e-4 || i + 1 > 99) return row[std::size_t(i) * stride];
        return (1 - f) * row[std::size_t(i) * stride] + f * row[std::size_t(i + 1) * stride];
    };
    std::vector<double> cosines(9 * 100);
    for (int m = 0; m <= 8; ++m)
        for (int k = 0; k < 100; ++k) cosines[std::size_t(m) * 100 + std::size_t(k)] = std::cos(m * 2 * kPi * k / 100);
    return tabulate(root, brdf, [&](const Frame& f, double* rgb) {
        if (f.ip.z < 0) return;
        // Rounding can leave z a little above 1, where acos would return NaN.
        const double thetaI = std::acos(std::min(1.0, f.ip.z)), thetaO = std::acos(std::min(1.0, f.op.z));
        double phiI = std::atan2(f.ip.y, f.ip.x);
        if (phiI < 0) phiI += 2 * kPi;
        // op has y = 0 and x >= 0, so its angle is 0 and the difference lies above -2 pi; one
        // added turn is enough. A phiI of 90 degrees gives 270, which is position 75 below.
        double dphi = std::atan2(f.op.y, f.op.x) - phiI;
        if (dphi < 0) dphi += 2 * kPi;
        // Angles become table positions, 45 degrees giving 50. The cap at 99 makes angles past the
        // last sample use that sample's value.
        const double ti = std::min(99.0, thetaI / (kPi / 2) * 100), to = std::min(99.0, thetaO / (kPi / 2) * 100);
        const double tp = std::min(99.0, dphi / (2 * kPi) * 100);
        double rIn[9][9] = {}, rOut[9][9] = {}, cosine[9] = {};
        for (int n = 0; n <= 8; ++n)
            for (int m = n % 2; m <= n; m += 2) {
                rIn[n][m] = lerp(ti, &R(n, m, 0), 1);
                rOut[n][m] = lerp(to, &R(n, m, 0), 1);
            }
        for (int m = 0; m <= 8; ++m) cosine[m] = lerp(tp, &cosines[std::size_t(m) * 100], 1);
        for (std::size_t t = 0; t < triples.size(); ++t) {
            const Triple& tr = triples[t];
            // Terms with m above 0 count about twice.
            const double w = tr.m == 0 ? 1.0 : 1.4142136 * 1.4142136;
            double z = rIn[tr.nIn][tr.m] * rOut[tr.nOut][tr.m];
            // Adding the swapped product makes the term the same when the two directions trade
            // places. With equal orders it would only count the same product again.
            if (tr.nIn != tr.nOut) z += rIn[tr.nOut][tr.m] * rOut[tr.nIn][tr.m];
            z *= w * cosine[tr.m];
            for (int c = 0; c < 3; ++c) rgb[c] += a[std::size_t(c) * triples.size() + t] * z;
        }
        for (int c = 0; c < 3; ++c) rgb[c] *= std::cos(thetaI);
    });
}

// -- McCool: parabolic maps of a homomorphic factorisation

constexpr std::size_t kMapBytes = 256 * 256 * 3;

// Takes the first kMapBytes bytes as they stand. A shorter file fails; bytes after them are
// ignored.
bool readMap(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    bytes.assign(kMapBytes, 0);
    const std::size_t got = std::fread(bytes.data(), 1, kMapBytes, in);
    std::fclose(in);
    return got == kMapBytes;
}

// Byte offset of the map pixel for a unit vector. (0, 0, 1) gives row 128, column 128 and offset
// 98688; (1, 0, 0) gives column 240. Callers pass z >= 0, so d is at least 2.
std::size_t parabolic(const Vec& u)
{
    const double d = 2 * (1 + u.z);
    const int row = std::clamp(int(std::floor(256 * (0.5 - 0.875 * u.y / d))), 0, 255);
    const int column = std::clamp(int(std::floor(256 * (0.5 + 0.875 * u.x / d))), 0, 255);
    return 3 * (std::size_t(row) * 256 + std::size_t(column));
}

bool readMcCool(const std::string& root, std::string_view& rest, BrdfModel& model)
{
    const std::string folder(detail::nextWord(rest));
    // Must be a single folder name: separators and the dot names are refused, so the maps come
    // from directly below the mccool folder.
    if (folder.empty() || folder == "." || folder == ".." || folder.find_first_of("/\\") != std::string::npos) return false;
    const std::string base = root + "/brdffiles/mccool/" + folder + "/";
    if (!readMap(base + "p.ppm", model.p) || !readMap(base + "q.ppm", model.q) || !readMap(base + "h.ppm", model.h)) {
        std::fprintf(stderr, "Cannot read the McCool maps of %s\n", folder.c_str());
        return false;
    }
    // After the folder name come three channel scales and then the weight of the h map.
    for (double* v : {&model.scale[0], &model.scale[1], &model.scale[2], &model.weight})
        if (!detail::scanNumber(rest, *v) || !std::isfinite(*v)) return false;
    return true;
}

// Multiplies the p map at both directions by the q map at the half vector, then adds the h map.
// With both p = 100, q = 51, scale 1 and ip.z = 1, the product is 200; h = 40 with weight 0.5 adds
// 5. The cosine scales only the first part.
int mccool(const std::string& root, const std::string& brdf, const BrdfModel& model)
{
    const std::vector<unsigned char>&p = model.p, &q = model.q, &h = model.h;
    const double* scale = model.scale;
    const double wh = model.weight;
    return tabulate(root, brdf, [&](const Frame& f, double* rgb) {
        if (f.ip.z < 0) return;
        const Vec hp = f.toNormal(normalised({f.i.x + f.o.x, f.i.y + f.o.y, f.i.z + f.o.z}));
        const std::size_t to = parabolic(f.op), ti = parabolic(f.ip), th = parabolic(hp);
        for (std::size_t c = 0; c < 3; ++c)
            rgb[c] = double(p[to + c]) * scale[c] * p[ti + c] * q[th + c] * f.ip.z / 2550 + h[th + c] * wh * 0.25;
    });
}

} // namespace

// The reference stays valid, but its contents change with the next tabulation. Empty until the
// first one.
const std::vector<double>& modelGrid() { return grid(); }

// Stacks the depth slices down one tall image and turns the separate colour planes into
// interleaved float pixels. With 4 columns and 4 rows, column 3, row 1, slice 2 is table entry 39
// and goes to pixel (3, 9).
bool writeReferenceTable(const std::string& path, const std::vector<double>& table, int columns, int rows, int depth)
{
    if (columns <= 0 || rows <= 0 || depth <= 0) return false;
    const std::size_t plane = std::size_t(columns) * std::size_t(rows) * std::size_t(depth);
    if (table.size() < 3 * plane) return false;
    Bitmap image(columns, rows * depth, 3, 32);
    image.isFloat = true;
    image.colorModel = kColorRGB;
    for (int d = 0; d < depth; ++d)
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < columns; ++k) {
                float* px = reinterpret_cast<float*>(image.pixel(k, d * rows + r));
                const std::size_t at = std::size_t(k) + std::size_t(columns) * (std::size_t(r) + std::size_t(rows) * std::size_t(d));
                for (int c = 0; c < 3; ++c) px[c] = float(table[std::size_t(c) * plane + at]);
            }
    return writePlainTiff(image, path);
}

bool writePlainTiff(const Bitmap& bitmap, const std::string& path)
{
    TIFFOutput out;
    out.path = path;
    try {
        return out.write(bitmap, 1, 72.0f);
    } catch (const TIFFOutputException&) {
        // Only the writer's own exception becomes false; others, such as a failed allocation, pass
        // on to the caller.
        return false;
    }
}

std::optional<BrdfModel> readLafortuneFile(const std::string& path)
{
    BrdfModel model;
    model.kind = BrdfModel::Kind::Lafortune;
    if (!readLobes(path, model.lobes)) return std::nullopt;
    return model;
}

// Expects a number, which is read but not used, then the model name, then that model's own
// parameters, as in "0 sigma 0.3". An unknown name or a bad parameter gives no model.
std::optional<BrdfModel> readBrdfModel(const std::string& root, std::string_view params)
{
    std::string_view rest = params;
    double unused = 0;
    if (!detail::scanNumber(rest, unused)) return std::nullopt;
    const std::string name(detail::nextWord(rest));
    BrdfModel model;
    if (name == "sigma") {
        model.kind = BrdfModel::Kind::Sigma;
        // Zero is refused because the formula divides by its square; the sign makes no difference.
        if (!detail::scanNumber(rest, model.value) || !std::isfinite(model.value) || model.value == 0) return std::nullopt;
        return model;
    }
    if (name == "lafortune") {
        std::string path;
        if (!underRoot(root, detail::nextWord(rest), path)) return std::nullopt;
        return readLafortuneFile(path);
    }
    if (name == "curet") {
        model.kind = BrdfModel::Kind::Curet;
        long sample = 0;
        if (!detail::scanInt(rest, sample) || !readCuret(root, sample, model.zernike)) return std::nullopt;
        return model;
    }
    if (name == "mccool") {
        model.kind = BrdfModel::Kind::McCool;
        if (!readMcCool(root, rest, model)) return std::nullopt;
        return model;
    }
    if (name == "kaykajiya") {
        model.kind = BrdfModel::Kind::KayKajiya;
        if (!detail::scanNumber(rest, model.value) || !std::isfinite(model.value)) return std::nullopt;
        return model;
    }
    return std::nullopt;
}

// The size checks come before the formulas, which index the coefficients and maps without
// checking. A model that fails them returns 0 and leaves the grid as it was.
int tabulateBrdfModel(const std::string& root, const BrdfModel& model, const std::string& brdf)
{
    switch (model.kind) {
    case BrdfModel::Kind::Sigma: {
        const double sigma = model.value;
        return tabulate(root, brdf, [&](const Frame& f, double* rgb) {
            if (dot(f.n, f.i) < 0) return;
            // A Gaussian of the angle between the half vector and the normal. With sigma 0.5 it
            // peaks at 1 / pi, about 0.318, and falls to about 0.117 at delta = 0.5.
            const Vec h = normalised({f.i.x + f.o.x, f.i.y + f.o.y, f.i.z + f.o.z});
            double c = dot(h, f.n);
            if (std::fabs(c) > 1) c *= 0.999;
            const double delta = std::acos(std::clamp(c, -1.0, 1.0));
            rgb[0] = rgb[1] = rgb[2] = std::exp(-delta * delta / (sigma * sigma)) / (4 * kPi * sigma * sigma);
        });
    }
    case BrdfModel::Kind::Lafortune:
        return tabulateLobes(root, brdf, model.lobes);
    case BrdfModel::Kind::Curet:
        return model.zernike.size() == 3 * zernikeTriples().size() ? curet(root, brdf, model.zernike) : 0;
    case BrdfModel::Kind::McCool:
        return model.p.size() == kMapBytes && model.q.size() == kMapBytes && model.h.size() == kMapBytes
                   ? mccool(root, brdf, model)
                   : 0;
    case BrdfModel::Kind::KayKajiya: {
        const double N = model.value;
        return tabulate(root, brdf, [&](const Frame& f, double* rgb) {
            // phi plays no part, so samples that differ only in phi are equal. N = 2 with angles
            // 60 degrees apart gives 0.25. Negative cosines stay 0, as a fractional N would turn
            // them into NaN.
            const double c = std::cos(f.a - f.b);
            if (c >= 0) rgb[0] = rgb[1] = rgb[2] = std::pow(c, N);
        });
    }
    }
    return 0;
}

// The path is used as given; root only decides where the reference image goes.
int loadLafortuneFile(const std::string& root, const std::string& brdf, const std::string& path)
{
    const std::optional<BrdfModel> model = readLafortuneFile(path);
    return model ? tabulateBrdfModel(root, *model, brdf) : 0;
}

// Reading finishes before tabulation starts, so parameters that do not read return 0 with the
// previous grid intact.
int selectBrdfModel(const std::string& root, std::string_view params, const std::string& brdf)
{
    const std::optional<BrdfModel> model = readBrdfModel(root, params);
    return model ? tabulateBrdfModel(root, *model, brdf) : 0;
}

} // namespace orvane
