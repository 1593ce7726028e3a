/*
 * Builds, inverts and applies the 3x3 matrices that take display RGB to XYZ, and rounds or blends
 * four-channel integer pixels. rgbToXYZMatrix runs through computeRGBToXYZMatrix, which calls
 * invertMatrix3 to solve for the strength of each primary. Callers of invertMatrix3 in this code
 * preload the output with the identity and don't test the result, so a singular input leaves that
 * identity in place. The pixel helpers share roundEven and with it one rule for ties, NaN and
 * overflow.
 */
#include "spectral/Matrix3.h"

#include <cmath>
#include <limits>

namespace orvane {

namespace {

const Matrix3 kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

Matrix3 multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

// Halves to even, as lrint does in the default rounding mode; values beyond
// int32 saturate instead of being undefined.
std::int32_t roundEven(float value)
{
    if (std::isnan(value)) return 0;
    const float r = std::nearbyint(value);
    // 2147483647 has no exact float and becomes 2^31, so this test catches the values the cast
    // can't hold; the next float below, 2147483520, still fits.
    if (r >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(r);
}

} // namespace

void rgbToXYZMatrix(Matrix3* out, Chromaticity red, Chromaticity green, Chromaticity blue, Chromaticity white)
{
    *out = kIdentity;
    computeRGBToXYZMatrix(out, red, green, blue, white);
}

void computeRGBToXYZMatrix(Matrix3* matrix, Chromaticity red, Chromaticity green, Chromaticity blue,
                           Chromaticity white)
{
    // The columns are the primaries as (x, y, z). Solving P s = w gives a factor for each column,
    // so that the scaled columns add up to the white. white.y is a divisor and must not be 0.
    const Matrix3 p = {{{red.x, green.x, blue.x},
                        {red.y, green.y, blue.y},
                        {1 - red.x - red.y, 1 - green.x - green.y, 1 - blue.x - blue.y}}};
    const float w[3] = {white.x / white.y, 1.0f, (1 - white.x - white.y) / white.y};
    Matrix3 inverse = kIdentity;
    invertMatrix3(&inverse, &p);
    float s[3];
    for (int i = 0; i < 3; ++i) s[i] = inverse.m[i][0] * w[0] + inverse.m[i][1] * w[1] + inverse.m[i][2] * w[2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) matrix->m[i][j] = p.m[i][j] * s[j];
}

bool invertMatrix3(Matrix3* out, const Matrix3* in)
{
    const auto& m = in->m;
    // Cofactors of the first row; the determinant expands along it.
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (det > -1e-6f && det < 1e-6f) return false;
    const float k = 1.0f / det;
    // Built aside and copied at the end, because out may be the matrix that m still refers to.
    Matrix3 r;
    r.m[0][0] = c00 * k;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    r.m[1][0] = c01 * k;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    r.m[2][0] = c02 * k;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    *out = r;
    return true;
}

void multiplyMatrix3Vector(float* out, const Matrix3* matrix, float a, float b, float c)
{
    const auto& m = matrix->m;
    const float r0 = m[0][0] * a + m[0][1] * b + m[0][2] * c;
    const float r1 = m[1][0] * a + m[1][1] * b + m[1][2] * c;
    const float r2 = m[2][0] * a + m[2][1] * b + m[2][2] * c;
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
}

void invertMatrix3Values(Matrix3* out, Matrix3 p, Matrix3 q)
{
    // p and q are copies, so out may be either of the caller's matrices.
    Matrix3 inverse = kIdentity;
    invertMatrix3(&inverse, &p);
    *out = multiply(inverse, q);
}

void setMatrix3Row(int row, Matrix3* matrix, float a, float b, float c)
{
    if (row < 0 || row > 2) return;
    matrix->m[row][0] = a;
    matrix->m[row][1] = b;
    matrix->m[row][2] = c;
}

void roundFloat4(Int4* out, float a, float b, float c, float d)
{
    out->v[0] = roundEven(a);
    out->v[1] = roundEven(b);
    out->v[2] = roundEven(c);
    out->v[3] = roundEven(d);
}

void lerpRoundInt4(Int4* inOut, const Int4* toward, float t)
{
    for (int i = 0; i < 4; ++i) {
        const float a = float(inOut->v[i]);
        const float b = float(toward->v[i]);
        // t isn't clamped, so values outside 0..1 extrapolate. From 10 toward 15 at t = 0.5 the
        // sum is 12.5, which rounds to 12.
        inOut->v[i] = roundEven(a + t * (b - a));
    }
}

} // namespace orvane
