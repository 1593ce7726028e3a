/*
 * Projects an environment image onto spherical harmonics and serves the tables used to evaluate
 * and rotate the result. computeLightCoefficients takes a TIFF through an angular map to
 * coefficients per colour channel and saves them as a text light file; checkShOrder reads such a
 * file back, then loads the rotation tables and builds the Legendre and azimuth ones. The lookups
 * take angles as fractions of pi or of a full turn and answer 0 while their tables are empty. Long
 * loops poll stopped(), so buffers can be partly filled after a stop and callers test it before
 * using them.
 */
#include "view3d/SHLighting.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "foundation/Path.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFInput.h"
#include "view3d/detail/BuiltAside.h"

namespace orvane {

namespace {

const double kPi = std::acos(-1.0);

// These fix the layout of the cached table files as well as the lookups: rotationElement has the
// 100 samples written into its index arithmetic, so a new sample count means changing that too and
// regenerating both files.
constexpr int kRotOrder = 20, kRotSamples = 100, kZonalOrder = 100, kZonalSamples = 100;
/// No light file, table or header holds more lines than this.
constexpr int kMostOrder = 9999;

// The rotation tables are kept as their files hold them: band by band, each
// band's samples in turn, each sample's (2l + 1)^2 values (general, m then
// m') or l + 1 values (zonal, m >= 0). These are where band l starts.
std::size_t generalBandStart(int l) { return std::size_t(kRotSamples) * std::size_t(l * (4 * l * l - 1) / 3); }
// Bands below l hold 1 + 2 + ... + l values per sample; for l = 2 that is 3, so the band starts at
// 300.
std::size_t zonalBandStart(int l) { return std::size_t(kZonalSamples) * std::size_t(l * (l + 1) / 2); }

// The result of fclose is dropped here, so code that writes a file must call fflush and test it
// before the handle goes.
struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::string& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }


/// n! and sqrt(n!) for n <= 300, computed once.
struct Factorials {
    // root multiplies square roots instead of taking the root of plain, since sqrt(300!) still
    // fits a double while 300! does not.
    std::array<double, 301> plain{}, root{};
    Factorials()
    {
        plain[0] = plain[1] = root[0] = root[1] = 1.0;
        for (int n = 2; n <= 300; ++n) {
            plain[std::size_t(n)] = plain[std::size_t(n) - 1] * n;
            root[std::size_t(n)] = root[std::size_t(n) - 1] * std::sqrt(double(n));
        }
    }
};

const Factorials& factorials()
{
    static const Factorials table;
    return table;
}

// Only evenness is tested, so negative n works as well: -1 gives -1 and -2 gives 1.
double minusOnePower(int n) { return (n % 2 == 0) ? 1.0 : -1.0; }

// Wraps an index at or past the end to 0, which suits an angle that has come full circle. Negative
// indices pass through, so callers that can produce them clamp afterwards.
int clampIndex(int i, int count) { return i >= count ? 0 : i; }

} // namespace

// ---------------------------------------------------------------------------
// Wigner d and the real rotation

double wignerFiniteSum(int l, int m, int mp, double beta)
{
    // Elements outside the band are 0. The limit of 150 keeps the largest index, l + |m|, within
    // the 300 entries of the factorial tables.
    if (l < 0 || std::abs(m) > l || std::abs(mp) > l || l > 150) return 0.0;
    // Swapping the two indices costs only a sign. Below this point m >= mp holds, so F(m - mp) has
    // a valid index; the call recurses at most once.
    if (m < mp) return wignerFiniteSum(l, mp, m, beta) * minusOnePower(m - mp);
    const Factorials& f = factorials();
    const auto F = [&](int n) { return f.plain[std::size_t(n)]; };
    const auto R = [&](int n) { return f.root[std::size_t(n)]; };
    const double s = std::pow(std::sin(beta / 2), 2), c2 = 1.0 - s;
    // Starting here keeps m + mp + k from going negative. The upper end l - m does the same for l
    // - m - k, and for l - mp - k because mp <= m.
    const int k0 = std::max(0, -(m + mp));
    double sum = 0.0;
    for (int k = k0; k <= l - m; ++k)
        sum += std::pow(-s, l - m - k) * std::pow(c2, k) * F(m - mp) * F(l + mp) * F(l - m) /
               (F(k) * F(l - m - k) * F(l - mp - k) * F(m + mp + k));
    return minusOnePower(m - mp) * R(l + m) * R(l - mp) / (R(l - m) * F(m - mp) * R(l + mp)) *
           std::pow(s, (m - mp) / 2.0) * std::pow(c2, (m + mp) / 2.0) * sum;
}

double wignerRecursion(int l, int m, int mp, double beta)
{
    if (l < 0 || std::abs(m) > l || std::abs(mp) > l) return 0.0;
    // Swaps the indices so that |m| is the larger one. The recursion in j can then start at j0 =
    // |m|, the lowest band in which the element exists.
    if (std::abs(mp) > std::abs(m)) return minusOnePower(m - mp) * wignerRecursion(l, mp, m, beta);
    const int j0 = std::abs(m);
    // The closed form at j0 = m: sqrt((2j)! / ((j+m')! (j-m')!)) cos^(j+m') (-sin)^(j-m') of beta/2;
    // at m = -j0 by d(j, -j, m') = (-1)^(j+m') d(j, j, -m').
    const int q = m >= 0 ? mp : -mp;
    const double c = std::cos(beta / 2), s = -std::sin(beta / 2);
    // Log-gamma keeps the factorial ratio in range for high orders, where the factorials
    // themselves would overflow.
    const double logRatio = std::lgamma(2.0 * j0 + 1) - std::lgamma(j0 + q + 1.0) - std::lgamma(j0 - q + 1.0);
    double start = std::exp(0.5 * logRatio) * std::pow(c, j0 + q) * std::pow(s, j0 - q);
    if (m < 0) start *= minusOnePower(j0 + mp);
    if (l == j0) return start;
    const double cb = std::cos(beta);
    double before = 0.0, current = start;
    // Three-term recursion that climbs one band at a time with m and mp fixed. For m = mp = 0 it
    // starts at 1, and the step to j = 1 has lead 1 and middle cos(beta), giving cos(beta), the
    // Legendre polynomial of degree 1.
    for (int j = j0 + 1; j <= l; ++j) {
        const double mm = double(m) * mp;
        // j is greater than both |m| and |mp| here, so the root is of a positive number and the
        // division is defined.
        const double lead = j * (2.0 * j - 1) / std::sqrt((double(j) * j - m * m) * (double(j) * j - mp * mp));
        // j = 1 is reached only from j0 = 0, where m * mp is 0; the test avoids dividing by j - 1
        // = 0.
        const double middle = cb - (j > 1 ? mm / (double(j) * (j - 1)) : 0.0);
        // At the first step j - 1 equals |m|, so this factor is 0 and the starting value of before
        // has no effect.
        const double back =
            j > 1 ? std::sqrt((double(j - 1) * (j - 1) - m * m) * (double(j - 1) * (j - 1) - mp * mp)) / ((j - 1.0) * (2.0 * j - 1))
                  : 0.0;
        const double next = lead * (middle * current - back * before);
        before = current;
        current = next;
    }
    return current;
}

namespace {

double realRotationWith(double (*d)(int, int, int, double), int l, int m, int mp, double beta)
{
    // Combines two complex-basis elements into one of the real basis. g serves the cosine
    // functions (positive indices) and h the sine functions (negative ones); for mixed signs the
    // factors F and G are zero up to rounding. With l = 1 and m = mp = 1, c = (1 + cos beta)/2 and
    // e = -(1 - cos beta)/2, so the result is 2g = cos beta; with m = mp = -1 it is 2h = 1, the
    // axis that the rotation leaves alone.
    const double c = d(l, std::abs(mp), std::abs(m), beta);
    const double e = minusOnePower(m) * d(l, std::abs(m), -std::abs(mp), beta);
    const double g = (c + e) / 2, h = (c - e) / 2;
    const auto F = [](int k) { return k == 0 ? 1.0 : k > 0 ? std::sqrt(2.0) * std::cos(k * kPi) : std::sqrt(2.0) * std::sin(k * kPi); };
    const auto G = [](int k) { return k == 0 ? 1.0 : k > 0 ? std::sqrt(2.0) * std::sin(-k * kPi) : std::sqrt(2.0) * std::cos(-k * kPi); };
    const double first = g == 0 ? 0.0 : F(m) * F(mp) * (mp < 0 ? -g : g);
    const double second = h == 0 ? 0.0 : G(m) * G(mp) * (m < 0 ? -h : h);
    return first - second;
}

} // namespace

double realRotationElement(int l, int m, int mp, double beta)
{
    // The finite sum needs more terms and larger factorials as l grows and gives 0 above band 150,
    // so bands past the tabulated ones use the recursion. Both follow the same sign convention.
    return realRotationWith(l <= kRotOrder ? wignerFiniteSum : wignerRecursion, l, m, mp, beta);
}

bool writeZonalRotationTable(const std::string& path, int order, int samples)
{
    File out = openFile(path, "w");
    if (!out) return false;
    // One line per band and sample: l, k, then the m' = 0 column for m = 0 to l.
    // loadRotationMatrices expects this layout with order 100 and 100 samples, and takes values by
    // position.
    for (int l = 0; l <= order; ++l)
        for (int k = 0; k < samples; ++k) {
            std::fprintf(out.get(), "%d %d ", l, k);
            const double beta = k * kPi / samples;
            for (int m = 0; m <= l; ++m)
                std::fprintf(out.get(), "%9.6f ", realRotationWith(wignerRecursion, l, m, 0, beta));
            std::fputc('\n', out.get());
        }
    return std::fflush(out.get()) == 0;
}

// ---------------------------------------------------------------------------
// Tables

void SHLighting::buildLegendreTables(int order, int samples)
{
    // Out-of-range arguments are raised to the smallest usable table, so n is never 0 in the
    // divisions below. The recorded order and sample count are what the lookups index by, so they
    // must change together with the vectors.
    order = std::max(order, 0);
    samples = std::max(samples, 1);
    m_nTableOrder = order;
    m_nTableSamples = samples;
    const std::size_t n = std::size_t(samples), N = std::size_t(order);
    mySinTheta.assign(n, 0.0);
    mySinPhi.assign(n, 0.0);
    myCosPhi.assign(n, 0.0);
    // Ordered by sample, then m from -order to order, then cosine and sine.
    myAzimuth.assign((2 * N + 1) * n * 2, 0.0);
    // Ordered by l, then m, then sample, so that one (l, m) curve is contiguous for interpolation.
    // Slots with m > l exist but stay 0. Order 100 with 100 samples takes 101 * 101 * 100 =
    // 1,020,100 values.
    myLegendre.assign((N + 1) * (N + 1) * n, 0.0);
    for (std::size_t i = 0; i < n && !stopped(); ++i) {
        // theta covers half a turn and phi a full one, both without their end point: the last
        // theta is pi - pi / samples.
        const double theta = double(i) * kPi / samples, phi = 2 * kPi * double(i) / samples;
        mySinTheta[i] = std::sin(theta);
        mySinPhi[i] = std::sin(phi);
        myCosPhi[i] = std::cos(phi);
        for (int m = -order; m <= order; ++m) {
            double* pair = &myAzimuth[(i * (2 * N + 1) + std::size_t(m + order)) * 2];
            pair[0] = std::cos(m * phi);
            pair[1] = std::sin(m * phi);
        }
        const double ct = std::cos(theta), st = mySinTheta[i];
        const auto at = [&](int l, int m) -> double& { return myLegendre[(std::size_t(l) * (N + 1) + std::size_t(m)) * n + i]; };
        for (int m = 0; m <= order; ++m) {
            double f = std::sqrt((2 * m + 1) / (4 * kPi));
            // Builds the normalisation of P(m, m) as a product of small ratios, so no factorial
            // can overflow. For m = 1 the result is -sqrt(3 / (8 pi)) sin(theta).
            for (int u = 1; u <= 2 * m - 1; u += 2) f *= -std::sqrt(double(u) / (u + 1));
            at(m, m) = f * std::pow(st, m);
            if (m < order) at(m + 1, m) = std::sqrt(2.0 * m + 3) * ct * at(m, m);
            // Each value needs the two bands below it at the same m, so the diagonal and the entry
            // above it must be filled first.
            for (int l = m + 2; l <= order; ++l) {
                const double a = std::sqrt((2.0 * l - 1) * (2.0 * l + 1) * (l - m) / double(l + m));
                const double b = std::sqrt((2.0 * l + 1) / (2.0 * l - 3) * (l - m) / double(l + m) * (l - m - 1.0) * (l + m - 1.0));
                at(l, m) = (a * ct * at(l - 1, m) - b * at(l - 2, m)) / (l - m);
            }
        }
    }
}

double SHLighting::legendreValue(int l, int m, double x) const
{
    // Only m >= 0 is stored; the sign of m is left to azimuthValue. The sqrt(2) below turns the
    // complex normalisation into the real one for m other than 0.
    const int am = std::abs(m);
    if (l < 0 || am > l || l > m_nTableOrder || m_nTableSamples <= 0) return 0.0;
    const int n = m_nTableSamples, N = m_nTableOrder;
    const double* row = &myLegendre[(std::size_t(l) * std::size_t(N + 1) + std::size_t(am)) * std::size_t(n)];
    const double scale = m != 0 ? std::sqrt(2.0) : 1.0;
    const double position = n * x;
    // x is theta / pi. The nudge stops rounding from dropping a sample: with 100 samples, 0.29 *
    // 100 comes out just under 29, yet index 29 is chosen. frac is then minutely negative, and the
    // test below returns that sample as it is.
    const int index = std::clamp(int(std::floor(position + 1e-5)), 0, n - 1);
    const double frac = position - index;
    // There is no sample at theta = pi, so positions past the last one hold its value instead of
    // reading into the next curve.
    if (std::fabs(frac) < 1e-4 || index + 1 >= n) return scale * row[index];
    return scale * ((1 - frac) * row[index] + frac * row[index + 1]);
}

double SHLighting::azimuthValue(int m, double y) const
{
    if (std::abs(m) > m_nTableOrder || m_nTableSamples <= 0) return 0.0;
    const int n = m_nTableSamples, N = m_nTableOrder;
    const auto value = [&](int i) {
        // Always reads the pair for |m| and picks the cosine for m >= 0 or sin(|m| phi) for m < 0.
        const double* pair = &myAzimuth[(std::size_t(i) * std::size_t(2 * N + 1) + std::size_t(std::abs(m) + N)) * 2];
        return m >= 0 ? pair[0] : pair[1];
    };
    const double position = n * y;
    const int index = std::clamp(int(std::floor(position + 1e-5)), 0, n - 1);
    const double frac = position - index;
    if (std::fabs(frac) < 1e-4) return value(index);
    // Unlike theta, phi is periodic, so the last interval blends back into sample 0.
    return (1 - frac) * value(index) + frac * value(index + 1 == n ? 0 : index + 1);
}

double SHLighting::shBasisValue(int l, int m, double x, double y) const { return legendreValue(l, m, x) * azimuthValue(m, y); }

// ---------------------------------------------------------------------------
// Rotation tables

double SHLighting::rotationElement(int l, int m, int mp, double x) const
{
    if (l < 0 || l > kZonalOrder || std::abs(m) > l || std::abs(mp) > l) return 0.0;
    // x is the angle as a fraction of pi. The sample at or below it is taken without
    // interpolation, so 0.295 reads sample 29.
    const int k = std::clamp(int(std::floor((x + 1e-5) * 100)), 0, 99);
    if (m_bRadial) {
        // The zonal table has a single column per band, so mp plays no part in this mode and only
        // m >= 0 is answered.
        if (m < 0 || myZonal.empty()) return 0.0;
        return myZonal[zonalBandStart(l) + std::size_t(k) * std::size_t(l + 1) + std::size_t(m)];
    }
    if (l <= kRotOrder) {
        if (myRotation.empty()) return 0.0;
        const std::size_t side = std::size_t(2 * l + 1);
        return myRotation[generalBandStart(l) + (std::size_t(k) * side + std::size_t(m + l)) * side + std::size_t(mp + l)];
    }
    return realRotationElement(l, m, mp, -kPi * x);
}

bool SHLighting::writeRotationMatrixCache(int order, int samples) const
{
    // Read back as it is once there: a table cut short would fail every build after.
    detail::BuiltAside table(path("Cache/dmat.out"));
    // Declared after table, so on an early return the stream is closed before table is destroyed.
    // Those paths never reach commit().
    File out = openFile(table.path(), "w");
    if (!out) return false;
    for (int l = 0; l <= order; ++l)
        for (int k = 0; k < samples; ++k) {
            std::fprintf(out.get(), "%d   %d ", l, k);
            const double beta = k * kPi / samples;
            // A line of band 20 is 1681 finite sums: too long to wait for whole.
            for (int m = -l; m <= l; ++m) {
                if (stopped()) return false;
                for (int mp = -l; mp <= l; ++mp) std::fprintf(out.get(), "%9.6f ", realRotationElement(l, m, mp, beta));
            }
            std::fputc('\n', out.get());
        }
    const bool written = std::fflush(out.get()) == 0;
    // Closes the stream before commit() takes over the finished file.
    out.reset();
    return written && table.commit();
}

bool SHLighting::loadRotationMatrices()
{
    m_nRotOrder = kRotOrder;
    m_nRotSamples = kRotSamples;
    // Each table grows as its file is read: a short or broken file costs
    // only what it holds.
    myRotation.clear();
    const std::string general = path("Cache/dmat.out");
    File in = openFile(general, "r");
    if (!in) {
        // A general table that cannot be opened is computed and written, then read back from disk,
        // so the first run uses the same six-decimal values as later ones.
        if (!writeRotationMatrixCache(kRotOrder, kRotSamples) || !(in = openFile(general, "r"))) {
            if (!stopped()) std::fprintf(stderr, "Cannot write the rotation table %s\n", general.c_str());
            myRotation.clear();
            return false;
        }
    }
    for (int l = 0; l <= kRotOrder; ++l)
        for (int k = 0; k < kRotSamples; ++k) {
            int fileL = 0, fileK = 0;
            // The l and k that open each line are read to step past them but not compared; the
            // order of the lines alone places the values. A complete table holds 1,234,100 of
            // them.
            bool read = std::fscanf(in.get(), "%d %d", &fileL, &fileK) == 2;
            for (int n = 0; read && n < (2 * l + 1) * (2 * l + 1); ++n) {
                if (stopped()) {
                    myRotation.clear();
                    return false;
                }
                double value = 0.0;
                read = std::fscanf(in.get(), "%lf ", &value) == 1 && std::isfinite(value);
                myRotation.push_back(value);
            }
            if (!read) {
                std::fprintf(stderr, "The rotation table %s ends early\n", general.c_str());
                myRotation.clear();
                return false;
            }
        }
    in.reset();

    m_nPhongRotOrder = kZonalOrder;
    m_nPhongRotSamples = kZonalSamples;
    // Unlike the general table, this one is not generated on demand: if it is absent the load
    // fails, in non-radial mode too.
    myZonal.clear();
    const std::string zonal = path("Cache/dphongmat.out");
    in = openFile(zonal, "r");
    bool read = bool(in);
    for (int l = 0; read && l <= kZonalOrder; ++l)
        for (int k = 0; read && k < kZonalSamples && !stopped(); ++k) {
            int fileL = 0, fileK = 0;
            read = std::fscanf(in.get(), "%d %d", &fileL, &fileK) == 2;
            for (int m = 0; read && m <= l; ++m) {
                double value = 0.0;
                read = std::fscanf(in.get(), "%lf ", &value) == 1 && std::isfinite(value);
                myZonal.push_back(value);
            }
        }
    if (!read || stopped()) {
        if (!stopped()) std::fprintf(stderr, "The zonal rotation table %s is missing or ends early\n", zonal.c_str());
        myZonal.clear();
        return false;
    }
    return true;
}

bool SHLighting::prepareRotationTables(bool loadRotation)
{
    if (loadRotation && !loadRotationMatrices()) return false;
    // Replaces whatever tables were there, including the 200-sample ones left by
    // computeLightCoefficients. The lookups read the sample count from the members, so either
    // resolution works.
    buildLegendreTables(std::max(100, m_nLOrder), 100);
    return !stopped();
}

// ---------------------------------------------------------------------------
// The light

bool SHLighting::loadEnvironment(const std::string& environment)
{
    const std::string folder = environmentFolder(environment);
    if (!fileExists(folder)) {
        std::fprintf(stderr, "No environment folder found for %s\n", environment.c_str());
        return false;
    }
    std::unique_ptr<Bitmap> image;
    try {
        TIFFInput reader(folder + "/Environment.tiff");
        image = reader.readImage(0);
    } catch (const TIFFInputException&) {
        image.reset();
    }
    // Samples beyond the first three of a pixel are ignored, but fewer than three would make the
    // channel loop read past the pixel.
    if (!image || image->width <= 0 || image->height <= 0 || image->samplesPerPixel < 3 ||
        (image->bitsPerSample != 8 && image->bitsPerSample != 16 && image->bitsPerSample != 32)) {
        std::fprintf(stderr, "cannot read input file\n");
        return false;
    }
    m_nMapCols = image->width;
    m_nMapRows = image->height;
    const std::size_t count = std::size_t(m_nMapCols) * std::size_t(m_nMapRows);
    for (auto& plane : myEnvironment) plane.assign(count, 0.0);
    const bool scaled = m_dExposure != 1.0 || m_dGain != 1.0;
    for (int row = 0; row < m_nMapRows; ++row) {
        if (stopped()) return false;
        for (int column = 0; column < m_nMapCols; ++column) {
            const std::uint8_t* p = image->pixel(column, row);
            for (int c = 0; c < 3; ++c) {
                float v = 0.0f;
                if (image->bitsPerSample == 8)
                    v = float(p[c] / 255.0);
                else if (image->bitsPerSample == 16)
                    v = float(reinterpret_cast<const std::uint16_t*>(p)[c] / 65535.0);
                else if (image->isFloat)
                    v = reinterpret_cast<const float*>(p)[c];
                else
                    v = float(reinterpret_cast<const std::uint32_t*>(p)[c] / 4294967295.0);
                // One NaN or infinity would spread through the sums into every coefficient of its
                // channel, so such samples count as black. Integer formats are scaled to 0..1,
                // while float samples keep their range.
                if (!std::isfinite(v)) v = 0.0f;
                if (scaled) v = float(v * float(m_dExposure) * float(m_dGain));
                myEnvironment[c][std::size_t(row) * std::size_t(m_nMapCols) + std::size_t(column)] = v;
            }
        }
    }
    return true;
}

void SHLighting::makeAngularMap()
{
    const int n = m_nMapRows, rows = m_nMapRows, columns = m_nMapCols;
    const std::size_t size = std::size_t(n) * std::size_t(n);
    for (int c = 0; c < 3; ++c) {
        std::vector<double>& map = myAngular[c];
        map.assign(size, 0.0);
        const std::vector<double>& image = myEnvironment[c];
        // A square image is taken to be an angular map already and is only turned by 180 degrees:
        // the first pixel receives the last.
        if (rows == columns) {
            for (int r = 0; r < n && !stopped(); ++r)
                for (int col = 0; col < n; ++col)
                    map[std::size_t(r) * std::size_t(n) + std::size_t(col)] =
                        image[std::size_t(n - 1 - r) * std::size_t(n) + std::size_t(n - 1 - col)];
            continue;
        }
        const double half = n / 2.0;
        for (int i = 0; i < n && !stopped(); ++i)
            for (int j = 0; j < n; ++j) {
                // Pixels map to a unit disc whose radius is theta / pi: the centre looks along +z
                // and the rim along -z. Corners outside the disc stay 0. projectLightChannel reads
                // the map with the same formulas, so the two must change together.
                const double x = (j - half) / half, y = (half - i) / half, r = std::sqrt(x * x + y * y);
                if (r > 1) continue;
                const double theta = kPi * r, phi = std::atan2(y, x) + kPi;
                const double dx = std::cos(phi) * std::sin(theta), dy = std::sin(phi) * std::sin(theta), dz = std::cos(theta);
                const double latitude = std::atan(dy / std::sqrt(dz * dz + dx * dx));
                double longitude = 0.0;
                // atan covers only half a circle, so directions with negative dz are moved by pi,
                // with the sign chosen from dx. Longitude then spans -pi to pi, and column 0 lies
                // at +pi.
                if (dz >= 0)
                    longitude = -std::atan(dx / dz);
                else if (dx < 0)
                    longitude = kPi - std::atan(dx / dz);
                else
                    longitude = -kPi - std::atan(dx / dz);
                int row = int(std::floor((kPi / 2 - latitude) * rows / kPi));
                int column = int(std::floor((kPi - longitude) * columns / (2 * kPi)));
                row = std::clamp(clampIndex(row, rows), 0, rows - 1);
                column = std::clamp(clampIndex(column, columns), 0, columns - 1);
                map[std::size_t(i) * std::size_t(n) + std::size_t(j)] = image[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
            }
    }
}

void SHLighting::projectLightChannel(const std::vector<double>& map, double* coefficients) const
{
    const int n = m_nMapRows, w = m_nMapCols, L = m_nLOrder;
    const int s = std::max(1, m_nThetaSupersample), t = std::max(1, m_nPixelSupersample);
    // Angular width of one map pixel: n pixels span 2 pi radians, about 0.063 for n = 100. The
    // solid angle needs its square; one factor goes into az here and the other into the final sum.
    const double dA = 2 * kPi / n;
    const int phiBins = s * w, thetaBins = s * n, width = 2 * L + 1;
    std::vector<double> az(std::size_t(phiBins) * std::size_t(width));
    for (int k = 0; k < phiBins; ++k)
        for (int m = -L; m <= L; ++m) az[std::size_t(k) * std::size_t(width) + std::size_t(m + L)] = azimuthValue(m, double(k) / phiBins) * dA;
    // The sum is split in two: pixels are first gathered by theta bin and m, then each bin is
    // multiplied by the Legendre values. A pixel thus costs 2L + 1 additions, not one for each (l,
    // m) pair.
    std::vector<double> acc(std::size_t(thetaBins) * std::size_t(width), 0.0);
    const int sub = t * n;
    // Each pixel is cut into t * t sub-samples that share its value; with t = 2 each one carries a
    // quarter.
    const double half = sub / 2.0, weight = 1.0 / (double(t) * t);
    for (int i = 0; i < sub && !stopped(); ++i)
        for (int j = 0; j < sub; ++j) {
            const double x = (j - half) / half, y = (half - i) / half, r = std::sqrt(x * x + y * y);
            if (r > 1) continue;
            const int b = clampIndex(int(std::floor(r * n * s)), thetaBins);
            // atan2 can return exactly pi, which lands on phiBins; the wrap sends it to bin 0, the
            // same direction.
            const int k = std::clamp(clampIndex(int(std::floor((std::atan2(y, x) + kPi) * w * s / (2 * kPi))), phiBins), 0, phiBins - 1);
            const double v = map[std::size_t(i / t) * std::size_t(n) + std::size_t(j / t)] * weight;
            if (v == 0.0) continue;
            double* row = &acc[std::size_t(b) * std::size_t(width)];
            const double* a = &az[std::size_t(k) * std::size_t(width)];
            for (int m = 0; m < width; ++m) row[m] += v * a[m];
        }
    for (int b = 0; b < thetaBins && !stopped(); ++b) {
        const float theta = float(b * kPi / thetaBins);
        // sin(theta) / theta is the area factor of an angular map, whose pixels cover less solid
        // angle towards the rim. Its limit at theta = 0 is 1, which also avoids 0 / 0 in the first
        // bin.
        const double q = std::fabs(theta) < 1e-4f ? 1.0 : std::sin(double(theta)) / double(theta);
        const double* row = &acc[std::size_t(b) * std::size_t(width)];
        const double x = double(b) / thetaBins;
        for (int l = 0; l <= L; ++l)
            for (int m = -l; m <= l; ++m)
                coefficients[l * width + L + m] += legendreValue(l, m, x) * row[m + L] * q * dA;
    }
}

bool SHLighting::computeLightCoefficients(const std::string& environment)
{
    if (!loadEnvironment(environment)) return false;
    makeAngularMap();
    // Square maps use rows for both sides; a lat-long image's angular map is rows x rows.
    buildLegendreTables(m_nLOrder, 200);
    const int L = m_nLOrder;
    // Each band gets a full row of 2L + 1 slots with m = 0 in the middle, so the unused corners
    // stay 0. For L = 2 that is 15 slots for 9 coefficients.
    const std::size_t plane = std::size_t(L + 1) * std::size_t(2 * L + 1);
    myLight.assign(3 * plane, 0.0);
    for (int c = 0; c < 3; ++c) projectLightChannel(myAngular[c], &myLight[std::size_t(c) * plane]);
    if (stopped()) return false;
    myAngularRed = std::move(myAngular[0]);
    for (auto& map : myAngular) map.clear();
    // lightCoefficient derives its layout from this member, so it has to be set before the file is
    // written below.
    m_nLOrderMax = m_nLOrder;

    const std::string folder = environmentFolder(environment);
    if (!fileExists(folder)) makeDirUtf8(folder.c_str());
    if (!fileExists(folder)) return false;
    // A light file is taken as it is once there: one cut short would fail every build after.
    detail::BuiltAside light(folder + "/AngularMap.lsh");
    File out = openFile(light.path(), "w");
    if (!out) return false;
    std::fprintf(out.get(), "%d\n", L);
    for (int l = 0; l <= L; ++l)
        for (int m = -l; m <= l; ++m)
            std::fprintf(out.get(), "%d %d  %9.6f %9.6f %9.6f\n", l, m, lightCoefficient(0, l, m), lightCoefficient(1, l, m),
                         lightCoefficient(2, l, m));
    const bool written = std::fflush(out.get()) == 0;
    out.reset();
    for (auto& planeOf : myEnvironment) planeOf.clear();
    return written && light.commit();
}

bool SHLighting::readLightFile(const std::string& lightFilePath)
{
    File in = openFile(lightFilePath, "r");
    int order = -1;
    // The upper bound also keeps the int index arithmetic below in range: at order 9999 a plane
    // has just under 200 million slots.
    if (!in || std::fscanf(in.get(), "%d", &order) != 1 || order < 0 || order > kMostOrder) {
        std::fprintf(stderr, "Cannot read the light file %s\n", lightFilePath.c_str());
        return false;
    }
    const int L = order;
    // The lines first: the order alone may promise far more than the file
    // holds, so nothing is laid out for them until they have been read.
    std::vector<std::array<double, 3>> lines;
    // By position: the l and m of each line are read and not checked.
    for (int l = 0; l <= L; ++l)
        for (int m = -l; m <= l; ++m) {
            int fileL = 0, fileM = 0;
            std::array<double, 3> v{0, 0, 0};
            if (std::fscanf(in.get(), "%d %d %lf %lf %lf", &fileL, &fileM, &v[0], &v[1], &v[2]) != 5 || !std::isfinite(v[0]) ||
                !std::isfinite(v[1]) || !std::isfinite(v[2])) {
                std::fprintf(stderr, "The light file %s ends early\n", lightFilePath.c_str());
                return false;
            }
            lines.push_back(v);
        }
    const std::size_t plane = std::size_t(L + 1) * std::size_t(2 * L + 1);
    std::vector<double> light(3 * plane, 0.0);
    std::size_t line = 0;
    for (int l = 0; l <= L; ++l)
        for (int m = -l; m <= l; ++m, ++line)
            for (int c = 0; c < 3; ++c)
                light[std::size_t(c) * plane + std::size_t(l * (2 * L + 1) + L + m)] = lines[line][std::size_t(c)];
    // The members change only after the whole file has been read, so a failed read leaves the
    // previous light in place.
    m_nLOrder = m_nLOrderMax = L;
    myLight = std::move(light);
    return true;
}

bool SHLighting::checkShOrder(const std::string& lightFilePath)
{
    // The whole file first: a short one fails before the tables are read.
    if (!readLightFile(lightFilePath) || !prepareRotationTables(true)) return false;
    if (m_nLOrder < m_nPOrder) {
        std::fprintf(stderr, "The P SH has been clamped to the Light SH order....\n");
        m_nPOrder = m_nLOrder;
    }
    return true;
}

double SHLighting::lightCoefficient(int c, int l, int m) const
{
    const int L = m_nLOrderMax;
    if (c < 0 || c > 2 || l < 0 || l > L || std::abs(m) > l) return 0.0;
    const std::size_t plane = std::size_t(L + 1) * std::size_t(2 * L + 1);
    const std::size_t at = std::size_t(c) * plane + std::size_t(l * (2 * L + 1) + L + m);
    // The size test covers a light that has not been computed or read yet, or was built for a
    // smaller order.
    return at < myLight.size() ? myLight[at] : 0.0;
}

void SHLighting::releaseBuffers()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do. myLight is
    // not in the list, so lightCoefficient keeps answering afterwards.
    for (auto* table : {&mySinTheta, &mySinPhi, &myCosPhi, &myAzimuth, &myLegendre, &myRotation, &myZonal})
        std::vector<double>().swap(*table);
    for (auto& plane : myEnvironment) std::vector<double>().swap(plane);
    for (auto& plane : myAngular) std::vector<double>().swap(plane);
    // Without tables the lookups answer 0 and the next user builds them.
    m_nTableOrder = -1;
    m_nTableSamples = 0;
}

} // namespace orvane
