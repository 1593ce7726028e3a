#pragma once

// Adapts the measured primaries of a display from its own white to the ICC
// D50 white (Bradford), so they compare with a profile's colorants. One
// object per use, on one thread.

#include <cstdint>

#include "calibration/engine/ProfileMath.h"

namespace orvane {

class matrix3x3 {
public:
    matrix3x3();
    ~matrix3x3();
    matrix3x3(const matrix3x3&) = delete;
    matrix3x3& operator=(const matrix3x3&) = delete;

    /// Scales the primaries to add up to `white`, then replaces them by the
    /// columns of the D50-adapted RGB-to-XYZ matrix (white Y = 1). 0; the
    /// decomposition's code (or -108) leaves them scaled but not adapted.
    /// The black is not used.
    std::int16_t adaptPrimaries(float red[3], float green[3], float blue[3], const float white[3],
                                const float black[3]);

    /// After adaptPrimaries: the inverse of the adapted matrix, and the matrix.
    Matrix* inverse = nullptr;
    Matrix* adapted = nullptr;
    float scale = 1.0f;
    float reserved[3] = {-1, -1, -1};
    float triples[6][3] = {};
};

} // namespace orvane
