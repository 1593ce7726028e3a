// The BRDF side of the reflection-map builder: tables from reference and
// measured images, the parametric models that fill the shared model grid,
// and the projection of a BRDF onto its coefficients rho(l, p, q).


#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "foundation/Path.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFOutput.h"
#include "view3d/BrdfModels.h"
#include "view3d/SHRMManager.h"
#include "view3d/detail/TextScan.h"

namespace orvane {

namespace {

const double kPi = std::acos(-1.0);


/// A name from a finish or a map: one file-name component, never a path.
bool isPlainName(const std::string& name)
{
    // The name is spliced into folder and file names such as "BRDFs/<name>/<name>.tif", so a
    // separator would change the folder it points to. An embedded NUL is refused as well, since
    // c_str() would end the path there.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Returns null for a reader exception, an empty image or a sample size other than 8, 16 or 32
// bits. Callers test only the pointer and may then divide by and index with the dimensions.
std::unique_ptr<Bitmap> readFirstImage(const std::string& path)
{
    std::unique_ptr<Bitmap> image;
    try {
        TIFFInput reader(path);
        image = reader.readImage(0);
    } catch (const TIFFInputException&) {
        image.reset();
    }
    if (!image || image->width <= 0 || image->height <= 0 || !image->data ||
        (image->bitsPerSample != 8 && image->bitsPerSample != 16 && image->bitsPerSample != 32)) {
        std::fprintf(stderr, "cannot read input file\n");
        return nullptr;
    }
    return image;
}

bool writeDepthFile(const std::string& image, int blocks)
{
    std::FILE* out = std::fopen(brdfDepthFileOf(image).c_str(), "w");
    if (!out) return false;
    std::fprintf(out, "%d", blocks);
    // Buffered text may reach the disk only at the close, so the result of fclose decides whether
    // the write counts as done.
    return std::fclose(out) == 0;
}

} // namespace

std::string brdfDepthFileOf(const std::string& image)
{
    const std::size_t dot = image.rfind('.'), slash = image.rfind('/');
    // A dot counts only after the last slash: "a.b/Matte" has no extension and becomes
    // "a.b/Matte.depth.txt", where cutting at the dot would leave the folder name halved.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? image.substr(0, dot) : image) + ".depth.txt";
}

int readBrdfDepthFile(const std::string& image)
{
    std::string text;
    if (!detail::readFileText(brdfDepthFileOf(image), text, 256)) return 8;
    std::string_view rest = text;
    long blocks = 0;
    // The result is never below 1, so an image height can be divided by it.
    if (!detail::scanInt(rest, blocks) || blocks < 1 || blocks > 100000) return 8;
    return int(blocks);
}

std::array<float, 4> readPixelChannels(const Bitmap& bitmap, int x, int y)
{
    // A coordinate outside the image, or an image without data, reads as opaque black instead of
    // failing.
    std::array<float, 4> out{0, 0, 0, 1};
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height || !bitmap.data) return out;
    const std::uint8_t* p = bitmap.pixel(x, y);
    float s[4] = {0, 0, 0, 1};
    // Samples past the fourth are ignored, and those the image lacks keep their defaults of 0, or
    // 1 for alpha.
    const int n = std::min(bitmap.samplesPerPixel, 4);
    for (int i = 0; i < n; ++i) {
        if (bitmap.bitsPerSample == 8)
            s[i] = p[i] / 255.0f;
        else if (bitmap.bitsPerSample == 16)
            s[i] = reinterpret_cast<const std::uint16_t*>(p)[i] / 65535.0f;
        else if (bitmap.bitsPerSample == 32)
            s[i] = bitmap.isFloat ? reinterpret_cast<const float*>(p)[i]
                                  : float(reinterpret_cast<const std::uint32_t*>(p)[i] / 4294967295.0);
        // NaN and infinity become 0, because a single one would otherwise spread through every sum
        // its table entry enters.
        if (!std::isfinite(s[i])) s[i] = 0.0f;
    }
    switch (bitmap.samplesPerPixel) {
    case 1: out = {s[0], s[0], s[0], 1}; break;
    case 2: out = {s[0], s[0], s[0], s[1]}; break;
    case 3: out = {s[0], s[1], s[2], 1}; break;
    default: out = {s[0], s[1], s[2], s[3]}; break;
    }
    return out;
}

// The column runs fastest, then the row, the block and the channel. In a 100 x 100 x 100 table,
// channel 1, block 2, row 3, column 4 is entry 4 + 100 (3 + 100 (2 + 100)) = 1020304. Indices are
// not checked, so the caller keeps them in range.
double SHRMManagerBase::brdfEntry(int c, int d, int r, int k) const
{
    return myBrdf[std::size_t(k) +
                  std::size_t(m_nBrdfCols) * (std::size_t(r) + std::size_t(m_nBrdfRows) * (std::size_t(d) + std::size_t(m_nBrdfDepth) * std::size_t(c)))];
}

// Splits the image into m_nBrdfBlocks blocks stacked from top to bottom, so that member must hold
// the image's block count before the call. The table and its dimensions change only once the image
// has been accepted; a failed read leaves the former table in place.
bool SHRMManagerBase::readBrdfTable(const std::string& imagePath)
{
    std::unique_ptr<Bitmap> image = readFirstImage(imagePath);
    if (!image) return false;
    // Integer division: an image 800 high with 8 blocks has 100 rows a block, and lines left over
    // at the bottom are not read.
    const int blocks = std::max(m_nBrdfBlocks, 1), rows = image->height / blocks;
    if (rows <= 0) {
        std::fprintf(stderr, "cannot read input file\n");
        return false;
    }
    m_nBrdfDepth = blocks;
    m_nBrdfRows = rows;
    m_nBrdfCols = image->width;
    const std::size_t plane = std::size_t(blocks) * std::size_t(rows) * std::size_t(m_nBrdfCols);
    myBrdf.assign(3 * plane, 0.0);
    for (int d = 0; d < blocks; ++d)
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < m_nBrdfCols; ++k) {
                const std::array<float, 4> v = readPixelChannels(*image, k, d * rows + r);
                for (int c = 0; c < 3; ++c)
                    myBrdf[std::size_t(c) * plane + std::size_t(k) +
                           std::size_t(m_nBrdfCols) * (std::size_t(r) + std::size_t(rows) * std::size_t(d))] = v[std::size_t(c)];
            }
    return true;
}

// Builds a table twice as large in each dimension from a measured image, in two passes. The first
// unfolds the image into a grid over half-vector angles; the second looks up, for each cell of the
// reflection frame, the nearest cell of that grid. Like readBrdfTable it needs m_nBrdfBlocks set
// beforehand.
bool SHRMManagerBase::readMirroredBrdfTable(const std::string& imagePath)
{
    std::unique_ptr<Bitmap> image = readFirstImage(imagePath);
    if (!image) return false;
    const int B = std::max(m_nBrdfBlocks, 1), H = image->height / B, W = image->width;
    if (H <= 0) {
        std::fprintf(stderr, "cannot read input file\n");
        return false;
    }
    const int D = 2 * B, R = 2 * H, C = 2 * W;
    m_nBrdfDepth = D;
    m_nBrdfRows = R;
    m_nBrdfCols = C;
    const std::size_t plane = std::size_t(D) * std::size_t(R) * std::size_t(C);
    const auto at = [&](int c, int d, int r, int k) {
        return std::size_t(c) * plane + std::size_t(k) + std::size_t(C) * (std::size_t(r) + std::size_t(R) * std::size_t(d));
    };
    // Only blocks below B and rows below H are filled; the upper halves stay zero, so a lookup
    // whose angle lands there yields no reflection.
    std::vector<double> mirrored(3 * plane, 0.0);
    for (int d = 0; d < B; ++d)
        for (int r = 0; r < H; ++r)
            for (int k = 0; k < C; ++k) {
                // The second half of the columns repeats the first in reverse: with W = 180,
                // column 180 reads 179 and column 359 reads 0.
                const std::array<float, 4> v = readPixelChannels(*image, k < W ? k : C - 1 - k, d * H + r);
                for (int c = 0; c < 3; ++c) mirrored[at(c, d, r, k)] = v[std::size_t(c)];
            }
    // Into the reflection frame, about y.
    std::vector<double> converted(3 * plane, 0.0);
    const auto normalise = [](std::array<float, 3>& v) {
        const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A vector of almost no length is left as it is, which avoids dividing by zero when a
        // direction coincides with h and its projection vanishes.
        if (n > 1e-5f)
            for (float& e : v) e /= n;
    };
    const auto dot = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const float pi = float(kPi);
    for (int d = 0; d < D; ++d)
        for (int r = 0; r < R; ++r)
            for (int k = 0; k < C / 2; ++k) {
                // The directions below are turned about y by w and by -w, so their azimuths differ
                // by 2w. Column C / 4 gives w = pi / 4, which puts them 90 degrees apart, and the
                // columns below C / 2 cover differences from 0 up to pi.
                const float theta1 = pi * float(d) / float(D), v = pi * float(r) / float(R), w = pi * float(k) / float(C);
                float t1 = v / 2, t2 = v / 2, azimuth = 3.141492653589793f;
                // In block 0 the direction "in" is the y axis itself. The half vector then lies
                // midway between it and o, both angles are v / 2 and the projections point
                // opposite ways, so the values are set without the vector work.
                if (d != 0) {
                    const std::array<float, 3> o{std::sin(v) * std::cos(w), std::cos(v), -std::sin(v) * std::sin(w)};
                    const std::array<float, 3> in{std::sin(theta1) * std::cos(w), std::cos(theta1), std::sin(theta1) * std::sin(w)};
                    // The half vector between o and the y axis. As v stays below pi, o never
                    // points straight down and the sum does not vanish.
                    std::array<float, 3> h{o[0], o[1] + 1, o[2]};
                    normalise(h);
                    // Rounding can push a dot product of unit vectors slightly past 1, where acos
                    // returns NaN; the clamp prevents that.
                    t1 = std::acos(std::clamp(dot(in, h), -1.0f, 1.0f));
                    t2 = std::acos(std::clamp(dot(o, h), -1.0f, 1.0f));
                    if (t1 >= pi) t1 -= pi;
                    if (t2 >= pi) t2 -= pi;
                    // Removing the part along h leaves each direction's projection onto the plane
                    // perpendicular to h. The angle between the two projections is the azimuth of
                    // the lookup.
                    std::array<float, 3> pi_{in[0] - dot(in, h) * h[0], in[1] - dot(in, h) * h[1], in[2] - dot(in, h) * h[2]};
                    std::array<float, 3> po{o[0] - dot(o, h) * h[0], o[1] - dot(o, h) * h[1], o[2] - dot(o, h) * h[2]};
                    normalise(pi_);
                    normalise(po);
                    azimuth = std::acos(std::clamp(dot(pi_, po), -1.0f, 1.0f));
                    if (azimuth >= 2 * pi) azimuth -= 1e-5f;
                }
                // The polar angles spread pi over the blocks and rows, the azimuth 2 pi over the
                // columns. With D = 180, t1 = 0.8 gives 45.8 and so block 45. The clamp catches an
                // angle of exactly pi, which would index one past the end.
                const int sd = std::clamp(int(std::floor(t1 / pi * float(D))), 0, D - 1);
                const int sr = std::clamp(int(std::floor(t2 / pi * float(R))), 0, R - 1);
                const int sk = std::clamp(int(std::floor(azimuth / (2 * pi) * float(C))), 0, C - 1);
                for (int c = 0; c < 3; ++c) converted[at(c, d, r, k)] = mirrored[at(c, sd, sr, sk)];
            }
    // The azimuth is symmetric, so the second half of the columns is copied in reverse from the
    // half computed above.
    for (int c = 0; c < 3; ++c)
        for (int d = 0; d < D; ++d)
            for (int r = 0; r < R; ++r)
                for (int k = 0; k < C / 2; ++k) converted[at(c, d, r, C - 1 - k)] = converted[at(c, d, r, k)];
    myBrdf = std::move(converted);
    return true;
}

bool SHRMManagerBase::writeBrdfTable(const std::string& imagePath) const
{
    return writeReferenceTable(imagePath, myBrdf, m_nBrdfCols, m_nBrdfRows, m_nBrdfDepth);
}

void SHRMManagerBase::setBrdfProfile(const Bitmap* profile)
{
    // A null profile, or one without data, clears the stored one. The radial branch of
    // computeBrdfCoefficients then yields zeros unless m_bPhong is set.
    myProfile.reset();
    if (profile && profile->data) myProfile = std::make_unique<Bitmap>(*profile);
}

// The first file found decides, in the order cached reference, measured image, plain table,
// Lafortune file, parameter file. If it does not read, the call fails without trying the next.
// Since the cached reference comes first, changes to a BRDF's own files take effect only after
// that reference is removed.
bool SHRMManagerBase::obtainBrdfTable(const std::string& brdf)
{
    if (!isPlainName(brdf)) {
        std::fprintf(stderr, "No brdf files found for %s\n", brdf.c_str());
        return false;
    }
    const std::string cache = path("Cache"), reference = path("Cache/" + brdf + "_ref.RGB.tif");
    const std::string folder = path("BRDFs/" + brdf);
    const std::string measured = folder + "/" + brdf + ".RGB.tif", table = folder + "/" + brdf + ".tif";
    const std::string lafortune = folder + "/" + brdf + ".lafortune", params = folder + "/BRDF_params.txt";
    // A failed write is ignored: the table is already in memory, and without a reference the next
    // call builds it again.
    const auto saveReference = [&] {
        if (!fileExists(cache)) makeDirUtf8(cache.c_str());
        // The count stored is m_nBrdfDepth, not m_nBrdfBlocks: after a mirrored read of 8 blocks
        // the table has 16, and a later read must split the reference by 16.
        if (writeBrdfTable(reference)) (void)writeDepthFile(reference, m_nBrdfDepth);
    };
    // Copies the grid, because it is one table for the process and the next tabulation overwrites
    // it. The depth file is needed because a later read of the reference would otherwise assume 8
    // blocks instead of 100.
    const auto takeGrid = [&] {
        myBrdf = modelGrid();
        m_nBrdfDepth = m_nBrdfRows = m_nBrdfCols = kModelSamples;
        m_nBrdfBlocks = kModelSamples;
        (void)writeDepthFile(reference, kModelSamples);
    };
    if (fileExists(reference)) {
        m_nBrdfBlocks = readBrdfDepthFile(reference);
        return readBrdfTable(reference);
    }
    if (fileExists(measured)) {
        m_nBrdfBlocks = readBrdfDepthFile(measured);
        if (!readMirroredBrdfTable(measured)) return false;
        saveReference();
        return true;
    }
    if (fileExists(table)) {
        m_nBrdfBlocks = readBrdfDepthFile(table);
        if (!readBrdfTable(table)) return false;
        saveReference();
        return true;
    }
    // The folder has to exist before the model loaders below write their reference image into it.
    if (!fileExists(cache)) makeDirUtf8(cache.c_str());
    if (fileExists(lafortune)) {
        if (loadLafortuneFile(root(), brdf, lafortune) == 0) {
            std::fprintf(stderr, "Invalid lafortune file: %s\n", lafortune.c_str());
            return false;
        }
        takeGrid();
        return true;
    }
    if (fileExists(params)) {
        std::string text;
        if (!detail::readFileText(params, text, 65536) || selectBrdfModel(root(), text, brdf) == 0) {
            std::fprintf(stderr, "Wrong parameters in %s\n", params.c_str());
            return false;
        }
        takeGrid();
        return true;
    }
    // This form is looked for only to give a more precise message than the general one below.
    if (fileExists(folder + "/" + brdf + ".astm.txt")) {
        std::fprintf(stderr, "The ASTM form of %s is not supported\n", brdf.c_str());
        return false;
    }
    std::fprintf(stderr, "No brdf files found for %s\n", brdf.c_str());
    return false;
}

// Fills out with (L + 1)(P + 1)(P + 1) coefficients for one channel. The radial case integrates a
// lobe directly and does not touch the table. Otherwise three successive integrations reduce the
// table over azimuth, outgoing angle and incoming angle. The table is read as a single plane, so
// the caller passes the start of the channel's own plane.
void SHRMManagerBase::computeBrdfCoefficients(int channel, const double* table, double* out)
{
    const int L = sh.m_nLOrder, P = sh.m_nPOrder, nT = std::max(sh.m_nTableSamples, 1);
    const std::size_t plane = std::size_t(L + 1) * std::size_t(P + 1) * std::size_t(P + 1);
    // Cleared first because the loops below skip entries with p or l below q, and the radial case
    // writes only p = q = 0.
    std::fill(out, out + plane, 0.0);
    if (sh.m_bRadial) {
        const int N = m_nPhongExponent;
        // The profile's value at a sample, bilinear along its first row.
        const auto profileAt = [&](int t) {
            const Bitmap& b = *myProfile;
            // Samples 0 to nT / 2 span the whole width: with nT = 64 and 100 columns, t = 8 gives
            // 24.75, a quarter of column 24 and three quarters of column 25. With nT = 1 the
            // calling loop does not run, so nothing is divided by zero.
            const double x = double(t) / (nT / 2) * (b.width - 1);
            const int i0 = std::clamp(int(std::floor(x)), 0, b.width - 1), i1 = std::min(i0 + 1, b.width - 1);
            const double f = std::clamp(x - i0, 0.0, 1.0);
            return (1 - f) * readPixelChannels(b, i0, 0)[std::size_t(channel)] + f * readPixelChannels(b, i1, 0)[std::size_t(channel)];
        };
        for (int l = 0; l <= L; ++l) {
            double sum = 0.0;
            // Only half the samples are taken, since theta = pi t / nT reaches pi / 2 at nT / 2
            // and the lobe covers one hemisphere.
            for (int t = 0; t < nT / 2; ++t) {
                const double theta = kPi * t / nT, lobe = std::pow(std::cos(theta), N) * sh.legendreValue(l, 0, double(t) / nT);
                if (m_bPhong)
                    sum += lobe * std::sin(theta) * kPi / nT;
                else if (myProfile)
                    sum += lobe * profileAt(t) * kPi / nT;
            }
            // The integral of cos^N sin over the hemisphere is 1 / (N + 1), so the Phong factor
            // brings the lobe to unit weight: for N = 9 it is 0.1 times 10.
            out[std::size_t(l) * std::size_t(P + 1) * std::size_t(P + 1)] = m_bPhong ? (N + 1) * sum : sum;
        }
        return;
    }
    if (!table || m_nBrdfDepth <= 0 || m_nBrdfRows <= 0 || m_nBrdfCols <= 0) return;
    // The finest of the four resolutions sets the step count, so no table cell is stepped over;
    // coarser tables are read several times a cell.
    const int s = std::max({nT, m_nBrdfDepth, m_nBrdfRows, m_nBrdfCols});
    // The small offset counters rounding: 0.29 * 100 comes out just below 29 in doubles and would
    // floor to 28.
    const auto index = [](int count, double fraction) { return std::clamp(int(std::floor(count * (fraction + 1e-5))), 0, count - 1); };
    const auto entry = [&](int d, int r, int k) {
        return table[std::size_t(k) + std::size_t(m_nBrdfCols) * (std::size_t(r) + std::size_t(m_nBrdfRows) * std::size_t(d))];
    };
    std::vector<double> cosPhi(static_cast<std::size_t>(nT)), sinTheta(static_cast<std::size_t>(nT));
    for (int i = 0; i < nT; ++i) {
        cosPhi[std::size_t(i)] = std::cos(2 * kPi * i / nT);
        sinTheta[std::size_t(i)] = std::sin(kPi * i / nT);
    }
    // 1. The azimuthal moments A(x, y, q) on the nT x nT grid.
    std::vector<double> A(std::size_t(nT) * std::size_t(nT) * std::size_t(P + 1), 0.0);
    const auto aAt = [&](int gx, int gy, int q) { return (std::size_t(gx) * std::size_t(nT) + std::size_t(gy)) * std::size_t(P + 1) + std::size_t(q); };
    // One step for each u of the first stage and one for each q of the other two. The count must
    // follow any change to the reportStep calls.
    reportSteps(s + 2 * (P + 1));
    // This stage dominates the cost, with s * s * s * (P + 1) table reads: 11 million for s = 100
    // and P = 10.
    for (int u = 0; u < s; ++u) {
        const double x = double(u) / s;
        const int d = index(m_nBrdfDepth, x), gx = index(nT, x);
        for (int v = 0; v < s; ++v) {
            const double y = double(v) / s;
            const int r = index(m_nBrdfRows, y), gy = index(nT, y);
            for (int q = 0; q <= P; ++q) {
                double sum = 0.0;
                for (int w = 0; w < s; ++w) {
                    const double z = double(w) / s;
                    // The cosine of q times the angle comes from the table of single angles, which
                    // repeats after nT entries: with nT = 64, index 20 and q = 5 give 100, which
                    // wraps to 36. The product is formed in 64 bits so that it cannot overflow.
                    sum += cosPhi[std::size_t((std::int64_t(index(nT, z)) * q) % nT)] * entry(d, r, index(m_nBrdfCols, z));
                }
                // Assigned, not added: when s exceeds nT several samples share a cell, and the
                // next stage reads that cell once for each of them, so adding would count them
                // twice over.
                A[aAt(gx, gy, q)] = (2 * kPi / s) * sum * std::sqrt(kPi);
            }
        }
        reportStep();
    }
    // 2. B(x, p, q) over the outgoing angle.
    std::vector<double> Bv(std::size_t(nT) * std::size_t(P + 1) * std::size_t(P + 1), 0.0);
    const auto bAt = [&](int gx, int p, int q) { return (std::size_t(gx) * std::size_t(P + 1) + std::size_t(p)) * std::size_t(P + 1) + std::size_t(q); };
    for (int q = 0; q <= P; ++q) {
        // Associated Legendre functions vanish when the order exceeds the degree, so p starts at q
        // here, as p and l do in the last stage.
        for (int p = q; p <= P; ++p)
            for (int u = 0; u < s; ++u) {
                const double x = double(u) / s;
                double sum = 0.0;
                for (int v = 0; v < s; ++v) {
                    const double y = double(v) / s;
                    const int gy = index(nT, y);
                    sum += A[aAt(index(nT, x), gy, q)] * sinTheta[std::size_t(gy)] * sh.legendreValue(p, q, y);
                }
                Bv[bAt(index(nT, x), p, q)] = (kPi / s) * sum;
            }
        reportStep();
    }
    // 3. rho(l, p, q) over the incoming angle.
    for (int q = 0; q <= P; ++q) {
        for (int p = q; p <= P; ++p)
            for (int l = q; l <= L; ++l) {
                double sum = 0.0;
                for (int u = 0; u < s; ++u) {
                    const double x = double(u) / s;
                    const int gx = index(nT, x);
                    sum += Bv[bAt(gx, p, q)] * sinTheta[std::size_t(gx)] * sh.legendreValue(l, q, x);
                }
                // In out, q runs fastest, then p, then l: with P = 4, the entry l = 2, p = 3, q =
                // 1 is (5 * 2 + 3) * 5 + 1 = 66. The radial case uses the same layout with p = q =
                // 0.
                out[(std::size_t(P + 1) * std::size_t(l) + std::size_t(p)) * std::size_t(P + 1) + std::size_t(q)] =
                    (kPi / s) * (q == 0 ? std::sqrt(2.0) : 1.0) * sum;
            }
        reportStep();
    }
}

} // namespace orvane
