#pragma once

// 3x3 matrices for display colorimetry and two small four-channel helpers
// of the pixel samplers. Free functions without state.

#include <cstdint>

namespace orvane {

/// Row-major; applied to a column vector: XYZ = M (R, G, B).
struct Matrix3 {
    float m[3][3];
};

/// A chromaticity; z is 1 - x - y.
struct Chromaticity {
    float x;
    float y;
};

/// Four signed channels of a pixel.
struct Int4 {
    std::int32_t v[4];
};

/// The identity, then computeRGBToXYZMatrix.
void rgbToXYZMatrix(Matrix3* out, Chromaticity red, Chromaticity green, Chromaticity blue, Chromaticity white);
/// The matrix that maps RGB (1, 1, 1) to the white with Y = 1. When the
/// primaries are collinear the identity stands in for their inverse.
void computeRGBToXYZMatrix(Matrix3* matrix, Chromaticity red, Chromaticity green, Chromaticity blue,
                           Chromaticity white);
/// The inverse; false, with `out` untouched, when |det| < 1e-6. `out` may be `in`.
bool invertMatrix3(Matrix3* out, const Matrix3* in);
/// out = M (a, b, c).
void multiplyMatrix3Vector(float* out, const Matrix3* matrix, float a, float b, float c);
/// out = P^-1 Q; the identity stands in for P^-1 when P has no inverse.
void invertMatrix3Values(Matrix3* out, Matrix3 p, Matrix3 q);
/// Sets row `row` (0..2; others are ignored).
void setMatrix3Row(int row, Matrix3* matrix, float a, float b, float c);
/// Each float rounded to the nearest integer, halves to even.
void roundFloat4(Int4* out, float a, float b, float c, float d);
/// Each component a becomes a + t (b - a), rounded, halves to even.
void lerpRoundInt4(Int4* inOut, const Int4* toward, float t);

} // namespace orvane
