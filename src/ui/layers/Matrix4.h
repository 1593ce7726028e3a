#pragma once

namespace orvane {

/// The inverse of a 4 x 4 matrix in column-major order (the OpenGL layout),
/// computed in double precision. False, and `out` untouched, for a singular
/// matrix.
bool invertMatrix4x4(const float m[16], float out[16]);

} // namespace orvane
