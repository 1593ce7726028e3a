/*
 * Turns an environment's light coefficients and a BRDF into a reflection map on disk, and draws
 * such maps into images. One build passes its data through member buffers in a fixed order: BRDF
 * table, BRDF coefficients, convolved coefficients, map, warped map, files. A stage frees its
 * input once it has used it, so the stages can't be reordered or run twice without refilling. The
 * orders in `sh` and the sizes set at the start of a build fix the layout of these buffers and
 * must hold still until the files are written. The Phong and 1-D entry points run builds on a
 * private builder and then render the result through its map list.
 */
#include "view3d/SHRMManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "foundation/Path.h"
#include "view3d/BrdfModels.h"
#include "view3d/detail/BuiltAside.h"
#include "view3d/detail/TextScan.h"

namespace orvane {

namespace {

const double kPi = std::acos(-1.0);


/// Two numbers of a small parameter file, each keeping its default where the
/// file has no finite one.
void readTwoNumbers(const std::string& path, double& first, double& second)
{
    std::string text;
    if (!detail::readFileText(path, text, 4096)) return;
    std::string_view rest = text;
    double v = 0;
    if (!detail::scanNumber(rest, v)) return;
    if (std::isfinite(v)) first = v;
    // A first number that does not scan leaves both defaults. One that scans but is not finite
    // keeps its own default and still lets the second be read.
    if (detail::scanNumber(rest, v) && std::isfinite(v)) second = v;
}

/// The identity view looks along +z: theta 0, phi 0.
bool renderIdentity(qvlMap& map)
{
    // A map of another type gives null here and so false, not a call on the wrong class.
    auto* shrm = dynamic_cast<SHRMMapBase*>(&map);
    return shrm && shrm->renderFaces(0.0, 0.0);
}

} // namespace

// `root` has been moved from by the time the body runs, so the body reads the string back from
// `sh` to hand it to the map lists.
SHRMManagerBase::SHRMManagerBase(std::string root) : sh(std::move(root)), shrmMaps(this)
{
    setRoot(sh.root());
}

// A virtual call in a destructor runs this class's version, so a derived class must free what its
// own override covers.
SHRMManagerBase::~SHRMManagerBase() { releaseBuffers(); }

// The constructor passes sh.root() itself, so `root` may refer to the very string being replaced.
// That works because SHLighting::setRoot takes its argument by value: the reference still reads
// the same text in the loop.
void SHRMManagerBase::setRoot(const std::string& root)
{
    sh.setRoot(root);
    for (qvlMapList* list : std::initializer_list<qvlMapList*>{&shrmMaps, &bumpMaps, &modMaps, &texMaps, &tex1DMaps})
        list->setRootFolder(root);
}

void SHRMManagerBase::clearMaps()
{
    shrmMaps.clear();
    bumpMaps.clear();
    modMaps.clear();
    texMaps.clear();
    tex1DMaps.clear();
}

void SHRMManagerBase::releaseBuffers()
{
    sh.releaseBuffers();
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    for (auto* buffer : {&myBrdf, &myBrdfCoeffs, &myConvolved, &myMap, &myWarped}) std::vector<double>().swap(*buffer);
    // The 1-D profile goes with the buffers, and buildSHRM ends by calling this, so a profile has
    // to be set again before each build that needs it.
    myProfile.reset();
}

// The report methods test their hook first because calling an empty std::function throws.
void SHRMManagerBase::reportStatus(const std::string& text) const
{
    if (progress.status) progress.status(text);
}
void SHRMManagerBase::reportPercentage(int value) const
{
    if (progress.percentage) progress.percentage(value);
}
void SHRMManagerBase::reportRange(int from, int to) const
{
    if (progress.range) progress.range(from, to);
}
void SHRMManagerBase::reportSteps(int count) const
{
    if (progress.steps) progress.steps(count);
}
void SHRMManagerBase::reportStep() const
{
    if (progress.step) progress.step();
}

// An existing file returns at once and leaves the settings alone. Only a calculation overwrites
// the light order, exposure and gain in `sh`, and it does not put the caller's values back.
bool SHRMManagerBase::ensureLightFile(const std::string& environment)
{
    if (fileAccessUtf8((sh.environmentFolder(environment) + "/AngularMap.lsh").c_str(), 4) == 0) return true;
    sh.m_nLOrder = 100;
    sh.m_dExposure = sh.m_dGain = 1.0;
    reportPercentage(0);
    reportStatus("Calculating Light Coefficients...");
    const bool made = sh.computeLightCoefficients(environment);
    if (made) {
        reportPercentage(100);
        reportStatus("Done.");
    }
    return made;
}

// ---------------------------------------------------------------------------
// One build

bool SHRMManagerBase::buildSHRM(const std::string& environmentName, const std::string& brdf, const std::string& shrmName,
                                bool cube)
{
    // The BRDF model grid is one table of the process, and an environment's
    // lighting is built off the viewer thread (LightingBuild.h). Never
    // destroyed: a build left to the process's exit may still take it.
    static auto* builds = new std::mutex;
    // Held until the function returns, so a second builder waits here before it changes a setting
    // or reports progress.
    std::lock_guard lock(*builds);
    // Rows step theta by pi / 100 and columns step phi by 2 pi / 100, whatever the caller had set.
    // createReflectionMap takes column j as azimuth sample j of the table, so the column count has
    // to equal the table's sample count.
    sh.m_nMapRows = sh.m_nMapCols = 100;
    reportPercentage(0);
    reportStatus("Building SHRM...");
    const std::string light = sh.environmentFolder(environmentName) + "/AngularMap.lsh";
    if (!fileExists(light)) {
        std::fprintf(stderr, "No light files found for %s\n", light.c_str());
        return false;
    }
    // A radially symmetric lobe needs just the p = q = 0 term, so it takes no table and `brdf`
    // goes unread.
    if (sh.m_bRadial)
        sh.m_nPOrder = 0;
    else if (!obtainBrdfTable(brdf))
        return false;
    // This has to precede the reading of L and P below: it can lower the view order to that of the
    // light file, and the buffer sizes follow from it.
    if (!sh.checkShOrder(light)) {
        releaseBuffers();
        return false;
    }

    reportPercentage(10);
    reportStatus("Make BRDF coefficients...");
    const int L = sh.m_nLOrder, P = sh.m_nPOrder;
    // With L = 10 and P = 5 a plane holds 11 * 6 * 6 = 396 coefficients, and the three channels
    // 1188.
    const std::size_t plane = std::size_t(L + 1) * std::size_t(P + 1) * std::size_t(P + 1);
    const std::size_t tablePlane = std::size_t(m_nBrdfDepth) * std::size_t(m_nBrdfRows) * std::size_t(m_nBrdfCols);
    myBrdfCoeffs.assign(3 * plane, 0.0);
    const int ranges[3][2] = {{10, 40}, {40, 70}, {70, 100}};
    for (int c = 0; c < 3; ++c) {
        reportRange(ranges[c][0], ranges[c][1]);
        // Without a table the coefficients get a null pointer; indexing an empty vector for its
        // address would be undefined.
        const double* table = myBrdf.empty() ? nullptr : &myBrdf[std::size_t(c) * tablePlane];
        computeBrdfCoefficients(c, table, &myBrdfCoeffs[std::size_t(c) * plane]);
    }

    // Each step gives up at a stop and leaves its buffers for the release below.
    const auto stopped = [this] {
        if (!sh.stopped()) return false;
        releaseBuffers();
        return true;
    };
    if (stopped()) return false;
    reportStatus("Convolve Light and BRDF...");
    reportPercentage(0);
    // The coefficients now stand in for the table, so its memory goes before the larger buffers
    // are made.
    std::vector<double>().swap(myBrdf);
    convolve();
    if (stopped()) return false;

    reportStatus("Creating reflection map...");
    reportRange(0, 100);
    // The general rotation table limits the bands that can be summed. The cap must follow
    // convolve(), which resets m_nLOrderMax to m_nLOrder; bands above the cap stay in myConvolved
    // and are skipped.
    if (!sh.m_bRadial) sh.m_nLOrderMax = std::min(sh.m_nLOrderMax, sh.m_nRotOrder);
    createReflectionMap();
    if (stopped()) return false;

    reportStatus("Warping reflection map...");
    warpReflectionMap();
    if (stopped()) return false;

    reportStatus("Writing SHRM...");
    if (!fileExists(path("SHRMs"))) makeDirUtf8(path("SHRMs").c_str());
    // Files are written under folder.path(), and commit() gives the folder its final name. Other
    // code takes a folder of that name as a finished map, so nothing may be written there
    // directly.
    detail::BuiltAside folder(path("SHRMs/" + shrmName));
    bool written = makeDirUtf8(folder.path().c_str()) == 0;
    if (written) written = cube ? writeCubeFaces(folder.path() + "/map") : writeLatLong(folder.path() + "/map.shrm");
    // The stop is asked once more just before the commit, since a lat-long write does not watch
    // it. The order of the && terms keeps a failed or stopped build from being committed.
    written = written && !sh.stopped() && folder.commit();
    releaseBuffers();
    if (!written) return false;
    reportPercentage(100);
    reportStatus("Done.");
    return true;
}

// Multiplies light and BRDF band by band into one coefficient for each l, m, p, q and channel.
// Entries outside |m| <= l and |q| <= min(p, l) keep the zero they were assigned.
void SHRMManagerBase::convolve()
{
    const int P = sh.m_nPOrder;
    m_nPOrderMax = P;
    sh.m_nLOrderMax = sh.m_nLOrder;
    const int L = sh.m_nLOrderMax;
    // One scale taken from the largest constant term serves the three channels, so their ratios,
    // and with them the colours, are kept. Terms 0.5, 2 and 1 give 255 / 2 = 127.5.
    const double l00 = std::max({sh.lightCoefficient(0, 0, 0), sh.lightCoefficient(1, 0, 0), sh.lightCoefficient(2, 0, 0)});
    // A black environment has nothing to scale: zero maps, not infinities.
    m_dMapScale = l00 > 0 ? 255.0 / l00 : 0.0;
    reportRange(0, 100);
    // One step is reported for each pair of l and p: 66 for L = 10 and P = 5.
    reportSteps((P + 1) * (L + 1));
    const std::size_t plane = std::size_t(L + 1) * std::size_t(P + 1) * std::size_t(P + 1);
    myConvolved.assign(std::size_t(2 * L + 1) * std::size_t(L + 1) * std::size_t(P + 1) * std::size_t(2 * P + 1) * 3, 0.0);
    const double root2 = std::sqrt(2.0), rootPi = std::sqrt(kPi);
    for (int l = 0; l <= L && !sh.stopped(); ++l)
        for (int p = 0; p <= P; ++p) {
            for (int m = -l; m <= l; ++m)
                for (int q = 0; q <= std::min(p, l); ++q)
                    for (int c = 0; c < 3; ++c) {
                        const double rho = myBrdfCoeffs[std::size_t(c) * plane + std::size_t(((P + 1) * l + p) * (P + 1) + q)];
                        const double v = rho * sh.lightCoefficient(c, l, m) * rootPi * (q == 0 ? root2 : 1.0);
                        // The value is the same for q and -q. For q = 0 the loop hits one slot
                        // twice, which is harmless only because the value is assigned and not
                        // added.
                        for (const int sq : {q, -q}) {
                            // The slot runs by l, m, p, q, channel, with m and q shifted to start
                            // at 0. For L = 10, P = 5, l = 2, m = -1, p = 1, q = 1, c = 0: (51 * 6
                            // + 1) * 11 + 6 = 3383, times 3 is 10149. createReflectionMap repeats
                            // this formula, so both must change together.
                            const std::size_t at =
                                ((std::size_t(l * (2 * L + 1) + L + m) * std::size_t(P + 1) + std::size_t(p)) * std::size_t(2 * P + 1) +
                                 std::size_t(P + sq)) * 3 + std::size_t(c);
                            myConvolved[at] = v;
                        }
                    }
            reportStep();
        }
    std::vector<double>().swap(myBrdfCoeffs);
}

// Works in two passes to keep the sum over l out of the pixel loop. The first folds the bands into
// cosine sums A and sine sums B for each row and |m|; the second combines them with cos and sin of
// the column's angle.
void SHRMManagerBase::createReflectionMap()
{
    const int rows = sh.m_nMapRows, columns = sh.m_nMapCols, P = sh.m_nPOrder, L = sh.m_nLOrder;
    // At least 1, since n is a divisor and a modulus below.
    const int Lmax = sh.m_nLOrderMax, n = std::max(sh.m_nTableSamples, 1);
    const std::size_t block = std::size_t(P + 1) * std::size_t(2 * P + 1);
    // A and B by row, |m|, p, q and channel.
    const auto sumAt = [&](int i, int am, int p, int q) {
        return (((std::size_t(i) * std::size_t(Lmax + 1) + std::size_t(am)) * std::size_t(P + 1) + std::size_t(p)) *
                    std::size_t(2 * P + 1) + std::size_t(P + q)) * 3;
    };
    std::vector<double> A(std::size_t(rows) * std::size_t(Lmax + 1) * block * 3, 0.0), B(A.size(), 0.0);
    reportSteps(rows);
    for (int i = 0; i < rows; ++i) {
        if (sh.stopped()) return;
        // x stays below 1, the range rotationElement accepts, so theta = pi itself has no row.
        const double x = double(i) / rows;
        for (int l = 0; l <= Lmax; ++l)
            for (int m = -l; m <= l; ++m)
                for (int p = 0; p <= P; ++p)
                    for (int q = -std::min(p, l); q <= std::min(p, l); ++q) {
                        // q stops at min(p, l) because band l has no element with |q| > l; the
                        // convolved entries there are zero.
                        const double r = sh.rotationElement(l, m, q, x), rn = sh.rotationElement(l, -m, q, x);
                        const double s = m < 0 ? 1.0 : -1.0;
                        const std::size_t conv =
                            ((std::size_t(l * (2 * L + 1) + L + m) * std::size_t(P + 1) + std::size_t(p)) * std::size_t(2 * P + 1) +
                             std::size_t(P + q)) * 3;
                        // m and -m add to the same slot, so each slot gathers both signs. For m =
                        // 0 the B term is multiplied by sin 0 later and adds nothing.
                        const std::size_t at = sumAt(i, std::abs(m), p, q);
                        for (int c = 0; c < 3; ++c) {
                            A[at + std::size_t(c)] += r * myConvolved[conv + std::size_t(c)];
                            B[at + std::size_t(c)] += s * rn * myConvolved[conv + std::size_t(c)];
                        }
                    }
        reportStep();
    }
    std::vector<double>().swap(myConvolved);
    myMap.assign(std::size_t(rows) * std::size_t(columns) * block * 3, 0.0);
    // A stop leaves the remaining rows zero; buildSHRM checks for it right after and drops the
    // buffers.
    for (int i = 0; i < rows && !sh.stopped(); ++i)
        for (int j = 0; j < columns; ++j) {
            double* pixel = &myMap[(std::size_t(i) * std::size_t(columns) + std::size_t(j)) * block * 3];
            for (int k = 0; k <= Lmax; ++k) {
                // The angle repeats every n samples, so the product is reduced first. For k = 30,
                // j = 7, n = 100: 210 % 100 = 10, an angle of 36 degrees.
                const double angle = 2 * kPi * double((k * j) % n) / n;
                const double co = std::cos(angle), si = std::sin(angle);
                for (int p = 0; p <= P; ++p)
                    for (int q = -p; q <= p; ++q) {
                        // Slots with |q| > k were still filled when a higher band reached them;
                        // the rest are zero, so the full range of q can be summed.
                        const std::size_t at = sumAt(i, k, p, q);
                        double* out = pixel + (std::size_t(p) * std::size_t(2 * P + 1) + std::size_t(P + q)) * 3;
                        for (int c = 0; c < 3; ++c)
                            out[c] += m_dMapScale * (A[at + std::size_t(c)] * co + B[at + std::size_t(c)] * si);
                    }
            }
        }
}

// Turns each pixel's coefficients by the pixel's own theta and phi, mixing the terms of one p
// among themselves and never across different p.
void SHRMManagerBase::warpReflectionMap()
{
    // With P = 0 a pixel has one coefficient a channel, which no rotation changes.
    if (sh.m_bRadial) {
        myWarped = myMap;
        std::vector<double>().swap(myMap);
        return;
    }
    const int rows = sh.m_nMapRows, columns = sh.m_nMapCols, P = sh.m_nPOrder, n = std::max(sh.m_nTableSamples, 1);
    const std::size_t block = std::size_t(P + 1) * std::size_t(2 * P + 1);
    // The loop adds to two slots for each qp, so the target has to start at zero.
    myWarped.assign(myMap.size(), 0.0);
    const auto sign = [](int k) { return k % 2 == 0 ? 1.0 : -1.0; };
    for (int i = 0; i < rows && !sh.stopped(); ++i) {
        const double x = double(i) / rows;
        for (int j = 0; j < columns; ++j) {
            const std::size_t pixel = (std::size_t(i) * std::size_t(columns) + std::size_t(j)) * block * 3;
            for (int p = 0; p <= P; ++p)
                for (int qp = -p; qp <= p; ++qp) {
                    // The column's phi times |qp|, as a sample of n. For n = 100, 100 columns, qp
                    // = 2 and j = 30 this is 60, or 216 degrees.
                    const int k = int((std::int64_t(n) * std::abs(qp) * j / columns) % n);
                    const double co = std::cos(2 * kPi * k / n), si = std::sin(2 * kPi * k / n) * (qp < 0 ? -1.0 : 1.0);
                    double* plus = &myWarped[pixel + (std::size_t(p) * std::size_t(2 * P + 1) + std::size_t(P + qp)) * 3];
                    // Slot qp collects a cosine part from qp and a sine part from -qp. For qp = 0
                    // both pointers name one slot, and the sine is 0, so nothing is counted twice.
                    double* minus = &myWarped[pixel + (std::size_t(p) * std::size_t(2 * P + 1) + std::size_t(P - qp)) * 3];
                    for (int q = -p; q <= p; ++q) {
                        // The two signs together are (-1)^(q + qp); x is the same row angle that
                        // createReflectionMap used.
                        const double r = sign(std::abs(q)) * sign(std::abs(qp)) * sh.rotationElement(p, q, qp, x);
                        const double* in = &myMap[pixel + (std::size_t(p) * std::size_t(2 * P + 1) + std::size_t(P + q)) * 3];
                        for (int c = 0; c < 3; ++c) {
                            plus[c] += r * in[c] * co;
                            minus[c] += r * in[c] * si;
                        }
                    }
                }
        }
    }
    std::vector<double>().swap(myMap);
}

// Finds the direction's place on the theta, phi grid and blends the four surrounding pixels. `out`
// must have room for a whole block of (P+1)(2P+1)3 values. The direction (0, 1, 0) has theta = phi
// = pi / 2 and lands on row 50, column 25 of a 100 x 100 grid.
void SHRMManagerBase::sampleWarped(double x, double y, double z, double* out) const
{
    const int rows = sh.m_nMapRows, columns = sh.m_nMapCols, P = sh.m_nPOrder;
    const std::size_t block = std::size_t(P + 1) * std::size_t(2 * P + 1) * 3;
    double d = std::sqrt(x * x + y * y + z * z);
    // Avoids dividing by zero: a zero vector then reads as theta = pi / 2, phi = 0.
    if (d < 1e-6) d = 1.0;
    // Rounding can carry z / d just past 1, where acos would give NaN.
    const double theta = std::acos(std::clamp(z / d, -1.0, 1.0));
    double phi = std::atan2(y / d, x / d);
    if (phi < 0) phi += 2 * kPi;
    double t = theta / kPi * rows, s = phi / (2 * kPi) * columns;
    if (t >= rows) t -= rows;
    // Adding 2 pi to a tiny negative phi can round to a full turn, which is column 0 again.
    if (s >= columns) s -= columns;
    const int i = std::clamp(int(std::floor(t)), 0, rows - 1), j = std::clamp(int(std::floor(s)), 0, columns - 1);
    const int i1 = i + 1 >= rows ? i : i + 1, j1 = j + 1 >= columns ? j : j + 1;
    const double ft = t - i, fs = s - j;
    const auto at = [&](int r, int c) { return &myWarped[(std::size_t(r) * std::size_t(columns) + std::size_t(c)) * block]; };
    const double *a = at(i, j), *b = at(i, j1), *c = at(i1, j), *e = at(i1, j1);
    // The weights add up to 1. With ft = 0.25 and fs = 0.5, the upper two pixels get 0.375 each
    // and the lower two 0.125 each.
    for (std::size_t k = 0; k < block; ++k)
        out[k] = (1 - fs) * ft * c[k] + ft * fs * e[k] + (1 - ft) * fs * b[k] + (1 - ft) * (1 - fs) * a[k];
}

// Repacks each pixel from p, q, channel order into one run of coefficients a channel, leaving out
// the unused slots with |q| > p. `written` may not exceed P, or the reads would leave the block;
// convolve() sets them equal.
bool SHRMManagerBase::writeFile(const std::string& file, const std::vector<double>& pixels, int res) const
{
    const int P = sh.m_nPOrder, written = m_nPOrderMax;
    const std::size_t block = std::size_t(P + 1) * std::size_t(2 * P + 1) * 3;
    const std::size_t K = std::size_t(written + 1) * std::size_t(written + 1);
    const std::size_t count = std::size_t(res) * std::size_t(res);
    std::vector<double> values(count * 3 * K, 0.0);
    for (std::size_t pixel = 0; pixel < count; ++pixel)
        for (int c = 0; c < 3; ++c) {
            std::size_t k = 0;
            // k comes out as p * p + p + q, so p = 2, q = -1 is entry 5. For P = 5 the 66 slots of
            // a channel shrink to 36.
            for (int p = 0; p <= written; ++p)
                for (int q = -p; q <= p; ++q)
                    values[(pixel * 3 + std::size_t(c)) * K + k++] =
                        pixels[pixel * block + (std::size_t(p) * std::size_t(2 * P + 1) + std::size_t(P + q)) * 3 + std::size_t(c)];
        }
    return writeShrmFile(file, values, res, written, m_fValueScale);
}

bool SHRMManagerBase::writeCubeFaces(const std::string& base) const
{
    // The order of the suffixes must match the cases of the switch below, which turns the same
    // face index into a direction.
    const char* const suffixes[6] = {"_nx.shrm", "_px.shrm", "_ny.shrm", "_py.shrm", "_nz.shrm", "_pz.shrm"};
    const int N = std::max(m_nFaceSize, 1), P = sh.m_nPOrder;
    const std::size_t block = std::size_t(P + 1) * std::size_t(2 * P + 1) * 3;
    const double h = N / 2.0;
    std::vector<double> pixels(std::size_t(N) * std::size_t(N) * block);
    reportSteps(6);
    for (int face = 0; face < 6; ++face) {
        if (sh.stopped()) return false;
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c) {
                // Pixel centres are mapped into (-1, 1), with w pointing up as rows run down. For
                // N = 64 the first pixel has u = -0.984375 and w = 0.984375.
                const double u = (c + 0.5 - h) / h, w = (h - (r + 0.5)) / h;
                double d[3] = {0, 0, 0};
                switch (face) {
                case 0: d[0] = -1; d[1] = w; d[2] = u; break;
                case 1: d[0] = 1; d[1] = w; d[2] = -u; break;
                case 2: d[0] = u; d[1] = -1; d[2] = w; break;
                case 3: d[0] = u; d[1] = 1; d[2] = -w; break;
                case 4: d[0] = -u; d[1] = w; d[2] = -1; break;
                default: d[0] = u; d[1] = w; d[2] = 1; break;
                }
                // The direction is not of unit length; sampleWarped divides by its length.
                sampleWarped(d[0], d[1], d[2], &pixels[(std::size_t(r) * std::size_t(N) + std::size_t(c)) * block]);
            }
        if (!writeFile(base + suffixes[face], pixels, N)) return false;
        reportStep();
    }
    return true;
}

bool SHRMManagerBase::writeLatLong(const std::string& file) const
{
    // m_nMapRows x m_nMapRows pixels: rows sample beta, columns alpha.
    const int rows = sh.m_nMapRows, columns = sh.m_nMapCols, P = sh.m_nPOrder;
    const std::size_t block = std::size_t(P + 1) * std::size_t(2 * P + 1) * 3;
    // The file takes one size for both sides, so the image is square. Were there fewer columns
    // than rows, the remaining pixels would stay zero.
    std::vector<double> pixels(std::size_t(rows) * std::size_t(rows) * block, 0.0);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < std::min(rows, columns); ++j)
            std::copy_n(&myWarped[(std::size_t(i) * std::size_t(columns) + std::size_t(j)) * block], block,
                        &pixels[(std::size_t(i) * std::size_t(rows) + std::size_t(j)) * block]);
    return writeFile(file, pixels, rows);
}

// ---------------------------------------------------------------------------
// The two renderings

bool SHRMManagerBase::renderInto(const std::string& name, Bitmap& output, int x, int y, bool latLong, float intensity,
                                 double gamma)
{
    // Set before the map is acquired: the static_casts below depend on the list having made the
    // kind of map that latLong names.
    shrmMaps.latLong = latLong;
    qvlMap* map = shrmMaps.acquire(name);
    if (!map) return false;
    map->displayOrder = 0;
    map->intensity = intensity;
    map->gamma = float(gamma);
    // The image is all that is wanted here: rendered on the CPU, not uploaded.
    bool drawn = renderIdentity(*map);
    if (drawn) {
        std::unique_ptr<Bitmap> image = latLong ? static_cast<SHRMLongLatMap*>(map)->copyBitmap()
                                                : static_cast<SHRMCubeMap*>(map)->makeCrossBitmap();
        drawn = image != nullptr;
        if (drawn) output.blit(x, y, *image, 0, 0, image->width, image->height);
    }
    // Reached whether or not the drawing worked, so each successful acquire is paired with a
    // release.
    shrmMaps.release(name);
    return drawn;
}

bool SHRMManagerBase::buildPhongShrm(const std::vector<int>& exponents, const std::string& environmentName, int faceSize,
                                     const std::string& outputPath, bool latLong, float intensity)
{
    if (exponents.empty() || faceSize <= 0) return false;
    // A separate builder keeps this object's settings, buffers and map lists as they are. It
    // shares only what is copied over next: the environments folder, the stop and the progress
    // hooks.
    SHRMManagerBase builder(root());
    builder.sh.setEnvironmentsFolder(sh.environmentsFolder());
    builder.sh.stop = sh.stop;
    builder.progress = progress;
    const int count = int(exponents.size());
    // A cross is 3 faces wide and 4 high, a lat-long map 100 x 100. Three exponents with a face
    // size of 64 give 576 x 256 as crosses or 100 x 300 as lat-long maps.
    Bitmap output(latLong ? 100 : 3 * faceSize * count, latLong ? 100 * count : 4 * faceSize, 4, 8);
    output.colorModel = kColorRGB;
    output.fill(0);
    int x = 0, y = 0;
    for (const int exponent : exponents) {
        const std::string name = "Phong" + std::to_string(exponent) + "_" + environmentName;
        // A folder already there is reused without a build, which relies on buildSHRM naming a
        // folder only once it is complete.
        if (fileAccessUtf8(builder.path("SHRMs/" + name).c_str(), 4) != 0) {
            if (!builder.ensureLightFile(environmentName)) return false;
            builder.sh.m_bRadial = true;
            builder.m_bPhong = true;
            builder.m_nPhongExponent = exponent;
            builder.m_nFaceSize = faceSize;
            if (!builder.buildSHRM(environmentName, "", name, !latLong)) {
                if (!sh.stopped()) std::printf("Cannot create SHRM for Phong BRDF and %s\n", environmentName.c_str());
                return false;
            }
        }
        if (sh.stopped()) return false;
        // Declared inside the loop, so each exponent starts from the same defaults before the
        // environment's file may replace them.
        double gain = 5.0, gamma = 0.45454543828964233;
        readTwoNumbers(builder.sh.environmentFolder(environmentName) + "/crossparams.txt", gain, gamma);
        if (!builder.renderInto(name, output, x, y, latLong, float(gain * intensity), gamma)) {
            if (!sh.stopped()) std::fprintf(stderr, "The reflection map %s does not load\n", name.c_str());
            return false;
        }
        (latLong ? y : x) += latLong ? 100 : 3 * faceSize;
    }
    // The last stop check comes before the write, so a stopped run leaves no image.
    return !sh.stopped() && writePlainTiff(output, outputPath);
}

bool SHRMManagerBase::build1DBrdfShrm(const Bitmap& profile, const std::string& environmentName, int faceSize,
                                      const std::string& outputPath, bool latLong, float cosineExponent, float intensity)
{
    if (faceSize <= 0) return false;
    SHRMManagerBase builder(root());
    builder.sh.setEnvironmentsFolder(sh.environmentsFolder());
    builder.sh.stop = sh.stop;
    builder.progress = progress;
    Bitmap output(latLong ? 100 : 3 * faceSize, latLong ? 100 : 4 * faceSize, 4, 8);
    output.colorModel = kColorRGB;
    output.fill(0);
    if (!builder.ensureLightFile(environmentName)) {
        std::printf("Need an AngularMap.lsh for the environment %s in order to make 1-D BRDF. Aborting.\n",
                    environmentName.c_str());
        return false;
    }
    // Set after the light file is ready and just before the build, whose release of buffers clears
    // it again.
    builder.setBrdfProfile(&profile);
    builder.sh.m_bRadial = true;
    builder.m_bPhong = false;
    // The fraction is cut off: an exponent of 32.9 becomes 32.
    builder.m_nPhongExponent = int(cosineExponent);
    builder.m_nFaceSize = faceSize;
    // Built anew on each call, with no look for an existing folder, since the name "tmp" says
    // nothing of the profile or environment it came from.
    if (!builder.buildSHRM(environmentName, "", "tmp", !latLong)) {
        std::printf("Cannot create SHRM for 1-D BRDF and %s\n", environmentName.c_str());
        return false;
    }
    double gain = 1.0, unused = 1.0;
    // Only the gain is taken from this file. A second number is read and dropped, and the gamma
    // passed below is fixed.
    readTwoNumbers(builder.sh.environmentFolder(environmentName) + "/1D_BRDF_params.txt", gain, unused);
    if (!builder.renderInto("tmp", output, 0, 0, latLong, float(gain * intensity), 0.45454543828964233)) {
        std::fprintf(stderr, "The reflection map tmp does not load\n");
        return false;
    }
    return writePlainTiff(output, outputPath);
}

} // namespace orvane
