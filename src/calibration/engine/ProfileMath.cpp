/*
 * Matrix storage, least-squares algebra and colour mapping for display profiles, in three layers.
 * Matrix::reshape underlies the matrix operations; svdDecompose factors a matrix in place, and
 * DisplayModel::fit turns those factors into a pseudo-inverse. Coefficients reach the model
 * separately, through setCoefficients, and must be there before fillB2AWithHueSectors, which runs
 * Lab grid nodes through hueSectorAdjust, Lab2XYZ and modelInverse. Failures come back as status
 * codes, and the block allocator keeps its last status per thread.
 */
#include "calibration/engine/ProfileMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "calibration/engine/ProfileSpec.h"
#include "colour/Colorimetry.h"

namespace orvane {

namespace {

// One copy per thread, so a failed allocation on one thread does not show up in another thread's
// lastMemoryError.
thread_local std::int16_t memoryError = 0;

double signOf(double magnitude, double sign) { return sign >= 0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

// The hue, in degrees 0..360, as the sector mapping measures it.
float hueDegrees(float a, float b)
{
    // Handled first because the arctangent below divides by a. A neutral colour (a and b both 0)
    // gets hue 0.
    if (a == 0.0f) return b > 0 ? 90.0f : (b < 0 ? 270.0f : 0.0f);
    // The arctangent of the absolute ratio gives 0..90; the signs of a and b then pick the
    // quadrant. For a = -1, b = -1: 45, then 135, then -135, then 225.
    float h = std::atan(std::fabs(b / a)) * 57.295826f;
    if (a < 0) h = 180.0f - h;
    if (b < 0) h = -h;
    if (h < 0) h += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360 in single precision; folding it
    // to 0 keeps the result below 360.
    if (h >= 360.0f) h -= 360.0f;
    return h;
}

} // namespace

void* globalAllocZeroed(std::size_t bytes)
{
    memoryError = 0;
    // calloc may return null for zero bytes. Asking for at least one byte means that null here can
    // only be a failure.
    void* block = std::calloc(bytes ? bytes : 1, 1);
    if (!block) memoryError = -108;
    return block;
}

void globalFreeBlock(void* block) { std::free(block); }
std::int16_t lastMemoryError() { return memoryError; }
void beepOnError() {}

// --- matrices --------------------------------------------------------------

void Matrix::reshape(int newRows, int newColumns)
{
    // The shape is kept in 16 bits, which is why newMatrix refuses anything above 32767 before it
    // calls this.
    rows = std::int16_t(newRows);
    columns = std::int16_t(newColumns);
    storage.assign(std::size_t(newRows) * std::size_t(newColumns), 0.0);
    // The row pointers are rebuilt after the assign, since that may have moved the storage.
    // Pointers taken from operator[] before a reshape must not be used after it.
    row.resize(std::size_t(newRows));
    for (int i = 0; i < newRows; ++i) row[std::size_t(i)] = storage.data() + std::size_t(i) * std::size_t(newColumns);
}

Matrix& Matrix::operator=(const Matrix& other)
{
    // Without this test, reshape would zero the very storage that is about to be copied.
    if (this == &other) return *this;
    reshape(other.rows, other.columns);
    std::copy(other.storage.begin(), other.storage.end(), storage.begin());
    return *this;
}

Matrix* newMatrix(int rows, int columns, std::int16_t* error)
{
    *error = 0;
    if (rows < 0 || columns < 0 || rows > 32767 || columns > 32767) {
        *error = -108;
        return nullptr;
    }
    try {
        // The unique_ptr frees the object if reshape throws; release then hands it to the caller,
        // who gives it back through freeMatrix.
        auto matrix = std::make_unique<Matrix>();
        matrix->reshape(rows, columns);
        return matrix.release();
    } catch (const std::bad_alloc&) {
        *error = -108;
        return nullptr;
    }
}

void freeMatrix(Matrix* matrix) { delete matrix; }

void copyMatrix(const Matrix& source, Matrix& destination)
{
    destination = source;
}

void transposeMatrix(Matrix& destination, const Matrix& source)
{
    // Built aside, so that source and destination may be the same matrix; reshaping the
    // destination first would wipe the source.
    Matrix out;
    out.reshape(source.columns, source.rows);
    for (int i = 0; i < source.rows; ++i)
        for (int j = 0; j < source.columns; ++j) out[j][i] = source[i][j];
    copyMatrix(out, destination);
}

// The loops use n, c and r, not the factors' stored shapes, so a needs at least r x n elements and
// b at least n x c. The result is reshaped to r x c.
void multiplyMatrices(const Matrix& a, int n, const Matrix& b, int c, Matrix& result, int r)
{
    // The result may be one of the factors: work in a copy.
    Matrix out;
    out.reshape(r, c);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) {
            double sum = 0;
            for (int k = 0; k < n; ++k) sum += a[i][k] * b[k][j];
            out[i][j] = sum;
        }
    copyMatrix(out, result);
}

// --- singular value decomposition ------------------------------------------
//
// Golub and Reinsch: Householder reduction to bidiagonal form, accumulation
// of the right- and left-hand transformations, then shifted QR sweeps on the
// bidiagonal form until every superdiagonal element is negligible.

int svdDecompose(Matrix& a, int m, int n, std::vector<double>& w, Matrix& v, std::vector<double>& work)
{
    // Bad shapes and non-finite input are refused before anything is written, so on these returns
    // A is still intact. Later failures leave it partly transformed.
    if (m < 1 || n < 1 || m < n || a.rows < m || a.columns < n) return 1;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            if (!std::isfinite(a[i][j])) return 1;
    w.assign(std::size_t(n), 0.0);
    work.assign(std::size_t(n), 0.0);
    v.reshape(n, n);
    // An alias, not a copy: e[i] couples columns i - 1 and i, so e[0] has no meaning of its own
    // and stays 0.
    std::vector<double>& e = work; // superdiagonal

    double g = 0, scale = 0, norm = 0;
    for (int i = 0; i < n; ++i) {
        const int l = i + 1;
        // Here scale and g still hold the previous pass's row reflection, whose product is the
        // superdiagonal element. They may be cleared only after this line; on the first pass both
        // are 0.
        e[std::size_t(i)] = scale * g;
        g = scale = 0;
        double s = 0;
        // Dividing the column by the sum of its magnitudes keeps the squares below from
        // overflowing or underflowing. A sum of 0 means there is nothing to reflect.
        for (int k = i; k < m; ++k) scale += std::fabs(a[k][i]);
        if (scale != 0) {
            for (int k = i; k < m; ++k) {
                a[k][i] /= scale;
                s += a[k][i] * a[k][i];
            }
            const double f = a[i][i];
            // The sign is opposite to f, so f - g adds magnitudes and loses no digits. Column (3,
            // 4): scale 7, f = 3/7, g = -5/7, hence w = -5. Signs are put right once the value has
            // converged.
            g = -signOf(std::sqrt(s), f);
            const double h = f * g - s;
            a[i][i] = f - g;
            for (int j = l; j < n; ++j) {
                double sum = 0;
                for (int k = i; k < m; ++k) sum += a[k][i] * a[k][j];
                const double factor = sum / h;
                for (int k = i; k < m; ++k) a[k][j] += factor * a[k][i];
            }
            // The reflection vector stays in the column, back at its original scale, because the
            // left-hand pass builds U from it.
            for (int k = i; k < m; ++k) a[k][i] *= scale;
        }
        w[std::size_t(i)] = scale * g;
        g = scale = 0;
        s = 0;
        // The last column has nothing to its right, so there is no row to reflect.
        if (i < m && i != n - 1) {
            for (int k = l; k < n; ++k) scale += std::fabs(a[i][k]);
            if (scale != 0) {
                for (int k = l; k < n; ++k) {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                const double f = a[i][l];
                g = -signOf(std::sqrt(s), f);
                const double h = f * g - s;
                a[i][l] = f - g;
                // Borrows the part of e not yet computed as scratch space; the passes that follow
                // overwrite each of these slots with its real superdiagonal element.
                for (int k = l; k < n; ++k) e[std::size_t(k)] = a[i][k] / h;
                for (int j = l; j < m; ++j) {
                    double sum = 0;
                    for (int k = l; k < n; ++k) sum += a[j][k] * a[i][k];
                    for (int k = l; k < n; ++k) a[j][k] += sum * e[std::size_t(k)];
                }
                for (int k = l; k < n; ++k) a[i][k] *= scale;
            }
        }
        // The largest |w| + |e| sets the scale against which elements count as negligible later.
        norm = std::max(norm, std::fabs(w[std::size_t(i)]) + std::fabs(e[std::size_t(i)]));
    }

    // Right-hand transformations into V.
    for (int i = n - 1, l = n; i >= 0; l = i, --i) {
        if (i < n - 1) {
            // A zero superdiagonal element means no reflection took place, so V only gets its
            // identity row and column.
            if (g != 0) {
                // Divided twice to stay clear of underflow.
                for (int j = l; j < n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
                for (int j = l; j < n; ++j) {
                    double sum = 0;
                    for (int k = l; k < n; ++k) sum += a[i][k] * v[k][j];
                    for (int k = l; k < n; ++k) v[k][j] += sum * v[k][i];
                }
            }
            for (int j = l; j < n; ++j) v[i][j] = v[j][i] = 0;
        }
        v[i][i] = 1;
        g = e[std::size_t(i)];
    }

    // Left-hand transformations into A, which becomes U.
    for (int i = n - 1; i >= 0; --i) {
        const int l = i + 1;
        g = w[std::size_t(i)];
        // Clears the row reflection vector, which V has already absorbed, to make room for U.
        for (int j = l; j < n; ++j) a[i][j] = 0;
        if (g != 0) {
            g = 1 / g;
            for (int j = l; j < n; ++j) {
                double sum = 0;
                for (int k = l; k < m; ++k) sum += a[k][i] * a[k][j];
                const double f = (sum / a[i][i]) * g;
                for (int k = i; k < m; ++k) a[k][j] += f * a[k][i];
            }
            for (int j = i; j < m; ++j) a[j][i] *= g;
        } else {
            // With a zero w there is no column to normalise; together with the 1 added below, the
            // column becomes a unit vector.
            for (int j = i; j < m; ++j) a[j][i] = 0;
        }
        a[i][i] += 1;
    }

    // Diagonalisation of the bidiagonal form.
    const auto negligible = [norm](double x) { return std::fabs(x) + norm == norm; };
    // Singular values are settled from the last to the first. Each round looks upwards from k for
    // the start l of a block that can be treated on its own.
    for (int k = n - 1; k >= 0; --k) {
        for (int iteration = 1;; ++iteration) {
            bool split = true;
            int l = k;
            int nm = 0;
            for (; l >= 0; --l) {
                // e[0] is zero by construction, so the search always ends at l = 0.
                if (l == 0 || negligible(e[std::size_t(l)])) {
                    split = false;
                    break;
                }
                nm = l - 1;
                if (negligible(w[std::size_t(nm)])) break;
            }
            if (split) {
                // Cancel e[l] where w[l - 1] is negligible.
                double c = 0, s = 1;
                for (int i = l; i <= k; ++i) {
                    const double f = s * e[std::size_t(i)];
                    // c starts at 0, so the first turn clears e[l]; the following turns push the
                    // remainder f along the row until it is negligible.
                    e[std::size_t(i)] = c * e[std::size_t(i)];
                    if (negligible(f)) break;
                    g = w[std::size_t(i)];
                    double h = std::hypot(f, g);
                    w[std::size_t(i)] = h;
                    h = 1 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 0; j < m; ++j) {
                        const double y = a[j][nm], z = a[j][i];
                        a[j][nm] = y * c + z * s;
                        a[j][i] = z * c - y * s;
                    }
                }
            }
            double z = w[std::size_t(k)];
            // The block has shrunk to one element, so w[k] is final. A negative value is made
            // positive by negating its column of V, which leaves the product U diag(w) V^T
            // unchanged.
            if (l == k) {
                if (z < 0) {
                    w[std::size_t(k)] = -z;
                    for (int j = 0; j < n; ++j) v[j][k] = -v[j][k];
                }
                break;
            }
            // Tested after convergence, so a value gets at most 29 sweeps, and the thirtieth round
            // may only confirm the result.
            if (iteration >= 30) return 1;
            // Shift from the bottom 2 x 2 minor.
            double x = w[std::size_t(l)];
            nm = k - 1;
            double y = w[std::size_t(nm)];
            g = e[std::size_t(nm)];
            double h = e[std::size_t(k)];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
            g = std::hypot(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + signOf(g, f))) - h)) / x;
            double c = 1, s = 1;
            // Each turn applies two rotations: the first, from the right, goes into V and creates
            // an element below the diagonal; the second, from the left, goes into U and removes
            // it, pushing the disturbance one place further down.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = e[std::size_t(i)];
                y = w[std::size_t(i)];
                h = s * g;
                g = c * g;
                z = std::hypot(f, h);
                e[std::size_t(j)] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < n; ++jj) {
                    const double vx = v[jj][j], vz = v[jj][i];
                    v[jj][j] = vx * c + vz * s;
                    v[jj][i] = vz * c - vx * s;
                }
                z = std::hypot(f, h);
                w[std::size_t(j)] = z;
                // If z is 0, any rotation will do, so c and s keep the values of the rotation just
                // applied to V.
                if (z != 0) {
                    z = 1 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < m; ++jj) {
                    const double ay = a[jj][j], az = a[jj][i];
                    a[jj][j] = ay * c + az * s;
                    a[jj][i] = az * c - ay * s;
                }
            }
            // The sweep's first turn wrote its z into e[l], which lies outside the block; it has
            // to be 0 again for the next search.
            e[std::size_t(l)] = 0;
            e[std::size_t(k)] = f;
            w[std::size_t(k)] = x;
        }
    }
    // A shift sweep can produce NaN from degenerate data: that is no answer.
    for (double value : w)
        if (!std::isfinite(value)) return 1;
    return 0;
}

// --- the display model -----------------------------------------------------

int modelTermCount(int degree)
{
    int count = 0;
    // Adds the number of monomials of exact degree i in three variables: 3, 6, 10, 15, 21. Degree
    // 3 gives 3 + 6 + 10 = 19. The constant term is not counted.
    for (int i = 1; i <= degree; ++i) count += (i + 2) * (i + 1) / 2;
    return count;
}

// The order of the terms is the column order of the coefficient matrix, so it must not change
// between fitting and use. Each smaller model is a prefix of the larger ones, and without a
// constant term zero input gives zero output.
void polynomialTerms(double p, double q, double s, int count, double* t)
{
    int n = 0;
    t[n++] = p, t[n++] = q, t[n++] = s;
    if (count != 9 && count != 19 && count != 34 && count != 55) return;
    t[n++] = p * p, t[n++] = q * q, t[n++] = s * s, t[n++] = p * q, t[n++] = p * s, t[n++] = q * s;
    if (count == 9) return;
    t[n++] = p * p * p, t[n++] = q * q * q, t[n++] = s * s * s;
    t[n++] = p * p * q, t[n++] = p * q * q, t[n++] = q * q * s, t[n++] = q * s * s;
    t[n++] = p * p * s, t[n++] = p * s * s, t[n++] = p * q * s;
    if (count == 19) return;
    const double p2 = p * p, q2 = q * q, s2 = s * s;
    t[n++] = p2 * p2, t[n++] = q2 * q2, t[n++] = s2 * s2;
    t[n++] = p2 * p * q, t[n++] = p2 * p * s, t[n++] = p * q2 * q, t[n++] = q2 * q * s;
    t[n++] = p * s2 * s, t[n++] = q * s2 * s, t[n++] = p2 * q2, t[n++] = p2 * s2, t[n++] = q2 * s2;
    t[n++] = p2 * q * s, t[n++] = p * q2 * s, t[n++] = p * q * s2;
    if (count == 34) return;
    t[n++] = p2 * p2 * p, t[n++] = q2 * q2 * q, t[n++] = s2 * s2 * s;
    t[n++] = p2 * p2 * q, t[n++] = p2 * p2 * s, t[n++] = p * q2 * q2, t[n++] = q2 * q2 * s;
    t[n++] = p * s2 * s2, t[n++] = q * s2 * s2;
    t[n++] = p2 * p * q2, t[n++] = p2 * p * s2, t[n++] = p2 * q2 * q, t[n++] = q2 * q * s2;
    t[n++] = p2 * s2 * s, t[n++] = q2 * s2 * s;
    t[n++] = p2 * p * q * s, t[n++] = p2 * q2 * s, t[n++] = p2 * q * s2, t[n++] = p * q2 * q * s;
    t[n++] = p * q2 * s2, t[n++] = p * q * s2 * s;
}

namespace {
// Any count other than the five model sizes uses the three linear terms.
int usableTermCount(int count) { return count == 9 || count == 19 || count == 34 || count == 55 ? count : 3; }
} // namespace

void modelForward(const float rgb[3], float xyz[3], const double* const* rows, double* terms, const float powers[3],
                  int count)
{
    const float r = std::pow(rgb[0], powers[0]);
    const float g = std::pow(rgb[1], powers[1]);
    const float b = std::pow(rgb[2], powers[2]);
    // Keeps the sum below to terms that polynomialTerms really writes: a count of 7, say, is
    // treated as 3.
    count = usableTermCount(count);
    polynomialTerms(r, g, b, count, terms);
    for (int c = 0; c < 3; ++c) {
        float sum = 0;
        // Each product is formed in double and rounded to float before it is added; summing in
        // double would change the last digits.
        for (int k = 0; k < count; ++k) sum += float(rows[c][k] * terms[k]);
        xyz[c] = sum < 0 ? 0.0f : sum;
    }
}

void modelInverse(const float xyz[3], float rgb[3], const double* const* rows, double* terms, const float gains[3],
                  int count, int* outOfGamut)
{
    count = usableTermCount(count);
    polynomialTerms(xyz[0], xyz[1], xyz[2], count, terms);
    for (int c = 0; c < 3; ++c) {
        float sum = 0;
        for (int k = 0; k < count; ++k) sum += float(rows[c][k] * terms[k]);
        rgb[c] = sum;
    }
    *outOfGamut = 0;
    // Judged on the linear values, before the clamping or gain below can hide an excursion.
    // Exactly 0 and exactly 1 are still inside.
    for (int c = 0; c < 3; ++c)
        if (rgb[c] < 0 || rgb[c] > 1) *outOfGamut = 1;
    // The first gain alone chooses the encoding for all three channels.
    if (gains[0] <= 0) {
        for (int c = 0; c < 3; ++c) {
            const float v = std::clamp(rgb[c], 0.0f, 1.0f);
            // The CIE lightness curve, with its linear part near black. 0.18 has cube root 0.5646
            // and becomes (65.5 - 16) / 100, about 0.495; 0 gives 0 and 1 gives 1.
            const float f = v <= 0.008856f ? 7.787f * v + 0.13793103396892548f : std::cbrt(v);
            rgb[c] = (116.0f * f - 16.0f) / 100.0f;
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            const float v = rgb[c];
            // The power is taken of the magnitude because pow of a negative base with a fractional
            // exponent is NaN. Nothing is clamped in this branch, so callers must expect values
            // outside 0..1.
            const float magnitude = std::pow(std::fabs(v), gains[c]);
            rgb[c] = v < 0 ? -magnitude : magnitude;
        }
    }
}

void primariesToMatrix(const float primaries[3][2], float whiteX, float whiteY, float matrix[9], float white[3])
{
    // Chromaticity to XYZ at Y = 100: x = 0.3127, y = 0.3290 gives about 95.05, 100, 108.9.
    white[0] = 100.0f * whiteX / whiteY;
    white[1] = 100.0f;
    white[2] = 100.0f * (1.0f - whiteX - whiteY) / whiteY;
    float v[3][3]; // v[c] = (x/y, 1, z/y) of primary c
    for (int c = 0; c < 3; ++c) {
        const float x = primaries[c][0], y = primaries[c][1];
        v[c][0] = x / y;
        v[c][1] = 1.0f;
        v[c][2] = (1.0f - x - y) / y;
    }
    const float w[3] = {whiteX / whiteY, 1.0f, (1.0f - whiteX - whiteY) / whiteY};
    // Cramer's rule on the columns v[0], v[1], v[2].
    const auto det = [](const float a[3], const float b[3], const float c[3]) {
        return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) +
               c[0] * (a[1] * b[2] - a[2] * b[1]);
    };
    // Zero when the three primaries lie on one line, so they must span a triangle; whiteY and each
    // primary's y must also be nonzero.
    const float d = det(v[0], v[1], v[2]);
    // The luminance share of each primary that makes the three add up to the white; the shares sum
    // to 1 because the middle component of w is 1.
    const float lum[3] = {det(w, v[1], v[2]) / d, det(v[0], w, v[2]) / d, det(v[0], v[1], w) / d};
    // Stored primary by primary: the first three elements are the X, Y and Z of red.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) matrix[3 * c + k] = lum[c] * v[c][k];
}

// --- hue sectors -----------------------------------------------------------

void hueSectorAdjust(float lab[3], const HueSectorTable& table)
{
    float L = std::clamp(lab[0], 0.0f, 100.0f);
    const float C = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
    const float h = hueDegrees(lab[1], lab[2]);

    // Sectors 1..6 with a sector 0 (the sixth, one turn down) and a sector 7
    // (the first, one turn up) around them.
    HueSector s[8];
    for (int i = 0; i < 6; ++i) s[i + 1] = table.sectors[i];
    s[0] = table.sectors[5];
    s[0].hue -= 360.0f;
    s[0].targetHue -= 360.0f;
    s[7] = table.sectors[0];
    s[7].hue += 360.0f;
    s[7].targetHue += 360.0f;
    // Finds the neighbours with s[i].hue <= h < s[i + 1].hue. With sectors at 30 to 340, hue 10
    // falls between -20 and 30 (i = 0) and hue 350 between 340 and 390 (i = 6). The limit of 6
    // keeps i + 1 inside the array.
    int i = 0;
    while (i < 6 && !(s[i].hue <= h && h < s[i + 1].hue)) ++i;

    const float span = s[i + 1].hue - s[i].hue;
    // Adds the lower sector's hue shift, in full at that sector and fading to none at the upper
    // one; the next line does the reverse for the upper sector. From 30 (target 40) to 90 (target
    // 90), hue 50 keeps 2/3 of the 10 degrees and becomes 56.7.
    const float h1 = h + (1.0f - (h - s[i].hue) / span) * (s[i].targetHue - s[i].hue);
    const float hAdjusted = h1 + ((h1 - s[i].hue) / span) * (s[i + 1].targetHue - s[i + 1].hue);
    const float targetSpan = s[i + 1].targetHue - s[i].targetHue;
    // The position between the two target hues, used to blend the sector settings; coinciding
    // targets take the lower sector's.
    const float t = targetSpan != 0.0f ? (hAdjusted - s[i].targetHue) / targetSpan : 0.0f;
    const float factor = s[i].chromaFactor + t * (s[i + 1].chromaFactor - s[i].chromaFactor);
    const float knee = s[i].knee + t * (s[i + 1].knee - s[i].knee);
    const float shift = s[i].lightnessShift + t * (s[i + 1].lightnessShift - s[i].lightnessShift);
    // The lightness shift grows with chroma and reaches its full value at the knee, so neutrals
    // keep their lightness.
    if (knee != 0.0f) L += C * shift / knee;

    const float power = s[i + 1].power;
    float chroma;
    // Power 1 scales chroma evenly. Otherwise the scaling fades in up to the knee, which spares
    // colours near neutral: power 2, knee 100 and factor 0.6 take chroma 50 to 50 - 20 * 0.25 =
    // 45, and 100 to 60.
    if (power == 1.0f) chroma = C * factor;
    else chroma = C + (C * factor - C) * std::pow(knee != 0.0f ? std::min(1.0f, C / knee) : 1.0f, power);
    chroma = std::clamp(chroma, 0.0f, 181.0f);
    const float radians = hAdjusted * 0.0174532793f;
    lab[1] = std::clamp(chroma * std::cos(radians), -128.0f, 128.0f);
    lab[2] = std::clamp(chroma * std::sin(radians), -128.0f, 128.0f);
    lab[0] = std::clamp(L, 0.0f, 100.0f);
}

DisplayModel::DisplayModel(int degree, std::int16_t* error) : myDegree(degree), myTerms(modelTermCount(degree))
{
    *error = 0;
    // A degree below 1 yields no terms; the model then still gets the three linear ones.
    if (myTerms < 3) myTerms = 3;
    try {
        mySingularValues.assign(std::size_t(myTerms), 0.0);
        myWork.assign(std::size_t(myTerms), 0.0);
        myV.reshape(myTerms, myTerms);
        myUt.reshape(myTerms, myTerms);
        myWPlus.reshape(myTerms, myTerms);
        myVW.reshape(myTerms, myTerms);
        myCoefficients.reshape(myTerms, myTerms);
    } catch (const std::bad_alloc&) {
        *error = -108;
    }
}

std::int16_t DisplayModel::fit(Matrix& a)
{
    // Taken before the decomposition because a ends up with the transposed shape, n x m.
    const int m = a.rows, n = a.columns;
    // Input with more columns than rows, or with a non-finite element, ends in this same code.
    if (svdDecompose(a, m, n, mySingularValues, myV, myWork) != 0) return -32759;
    transposeMatrix(myUt, a); // n x m
    myWPlus.reshape(n, n);
    for (int i = 0; i < n; ++i) {
        const double value = mySingularValues[std::size_t(i)];
        // A zero singular value inverts to 0, not to infinity, which makes the result a
        // pseudo-inverse: (4, 0) becomes (0.25, 0).
        myWPlus[i][i] = value != 0 ? 1.0 / value : 0.0;
    }
    // V W+ U^T, multiplied from the left. a still holds U up to here, but its transpose is already
    // in myUt, so the second product may overwrite it.
    multiplyMatrices(myV, n, myWPlus, n, myVW, n);
    multiplyMatrices(myVW, n, myUt, m, a, n);
    return 0;
}

void DisplayModel::setCoefficients(const Matrix& m, const float gains[8])
{
    copyMatrix(m, myCoefficients);
    // Since 0 turns into 1, only a negative first gain can select the lightness encoding in
    // modelInverse.
    for (int i = 0; i < 8; ++i) myGains[i] = gains[i] != 0.0f ? gains[i] : 1.0f;
}

std::int16_t DisplayModel::fillB2AWithHueSectors(lutSpec& table, const float white[3], std::uint32_t,
                                                 std::uint32_t colourSpace)
{
    if (colourSpace != kSigRgbSpace) return std::int16_t(0x8003);
    // One grid point would make the step below divide by zero.
    if (table.gridPoints < 2) return -1;
    // Node spacing on a 0..256 scale: 33 grid points give a step of 8, and the loops below then
    // visit 0, 8, ... 256.
    const int step = 256 / (table.gridPoints - 1);

    // L 0..100 by 5 and hue 0..360 by 10: L*, hue, first out-of-gamut chroma,
    // the device RGB there and at chroma 128.
    constexpr int kRows = 21, kColumns = 37, kFields = 9;
    // Released by hand at the end, so a return added in between has to free it as well.
    auto* hueTable = static_cast<float*>(globalAllocZeroed(sizeof(float) * kRows * kColumns * kFields));
    if (!hueTable) return -108;

    std::vector<const double*> rows(std::size_t(myCoefficients.rows));
    for (int i = 0; i < myCoefficients.rows; ++i) rows[std::size_t(i)] = myCoefficients[i];
    // At least 55 entries, the most polynomialTerms ever writes.
    std::vector<double> terms(std::size_t(std::max(myTerms, 55)));
    const float sectorHues[6] = {30, 90, 140, 200, 290, 340};
    float boundary[6] = {};

    for (int li = 0; li < kRows; ++li)
        for (int hi = 0; hi < kColumns; ++hi) {
            float* entry = hueTable + (li * kColumns + hi) * kFields;
            const float L = float(li * 5), e = float(hi * 10);
            entry[0] = L;
            entry[1] = e;
            // Marks that no chroma has left the gamut yet; only the first one to do so is
            // recorded.
            entry[2] = -1;
            float rgb[3] = {};
            for (int c = 0; c <= 128; ++c) {
                float lab[3];
                polarToAB(float(c), e, &lab[1], &lab[2]);
                lab[0] = L;
                float xyz[3];
                Lab2XYZ(lab, xyz, white);
                // The model works with XYZ on a 0..1 scale.
                for (float& v : xyz) v /= 100.0f;
                int outside = 0;
                modelInverse(xyz, rgb, rows.data(), terms.data(), myGains, myTerms, &outside);
                if (outside && entry[2] < 0) {
                    entry[2] = float(c);
                    std::copy(rgb, rgb + 3, entry + 3);
                    // Keeps, per sector, the largest first out-of-gamut chroma over all lightness
                    // rows: 60 in one row and 45 in another leave 60. The exact comparison works
                    // because the sector hues are whole multiples of the 10 degree step.
                    for (int s = 0; s < 6; ++s)
                        if (sectorHues[s] == e && boundary[s] < float(c)) boundary[s] = float(c);
                }
            }
            std::copy(rgb, rgb + 3, entry + 6);
        }

    HueSectorTable sectors;
    // Target hue equals hue and the lightness shift is 0, so only chroma is compressed. A boundary
    // of 64 gives factor 0.5: at that hue chroma 128 drops to 64, while 32 only drops to 31.
    for (int s = 0; s < 6; ++s) sectors.sectors[s] = {sectorHues[s], 0.0f, boundary[s] / 128.0f, sectorHues[s], 2.0f, 128.0f};

    const int out = table.outputChannels;
    std::size_t at = 0;
    // L* varies slowest and b* fastest; the running index relies on this loop order.
    for (int i = 0; i <= 256; i += step)
        for (int j = 0; j <= 256; j += step)
            for (int k = 0; k <= 256; k += step) {
                float lab[3] = {float(i) / 2.56f, float(j - 128), float(k - 128)};
                hueSectorAdjust(lab, sectors);
                float xyz[3];
                Lab2XYZ(lab, xyz, white);
                for (float& v : xyz) v /= 100.0f;
                float rgb[3];
                int outside = 0;
                modelInverse(xyz, rgb, rows.data(), terms.data(), myGains, myTerms, &outside);
                for (int c = 0; c < out && c < 3; ++c) {
                    float v = 100.0f * rgb[c];
                    v = v > 0.0f ? std::min(v, 100.0f) : 0.0f; // NaN too
                    // The conversion to an integer truncates: 50 percent is stored as 127 or
                    // 32767, 100 percent as 255 or 65535.
                    const float scaled = table.eightBit() ? v * 255.0f / 100.0f : v * 65535.0f / 100.0f;
                    // The grid is not resized here, so the caller must have sized it; the index
                    // still advances when a value is dropped.
                    if (at < table.grid.size()) table.grid[at] = std::uint16_t(scaled);
                    ++at;
                }
            }
    globalFreeBlock(hueTable);
    return 0;
}

} // namespace orvane
