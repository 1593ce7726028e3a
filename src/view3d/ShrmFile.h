#pragma once

// One spherical-harmonic reflection-map file (".shrm"): three text header
// lines (red, green, blue) of the largest absolute value of each
// coefficient, then res x res pixels of 3 x K big-endian 16-bit codes, the
// coefficient divided by its maximum. Neither the order nor the size is
// stored: K comes from the header's count, res from the body's length.

#include <string>
#include <vector>

namespace orvane {

struct ShrmFace {
    int res = 0;
    int order = 0;
    /// res x res pixels of 3 channels of K = (order + 1)^2 coefficients.
    std::vector<float> data;
    /// Per channel, K scales (empty for the "None" face).
    std::vector<float> scales[3];
    int target = 0;

    int coefficients() const { return (order + 1) * (order + 1); }
    float at(int row, int column, int channel, int k) const
    {
        const int K = coefficients();
        return data[((std::size_t(row) * std::size_t(res) + std::size_t(column)) * 3 + std::size_t(channel)) * std::size_t(K) + std::size_t(k)];
    }
};

/// Writes `values` (res x res pixels, 3 channels, K = (order + 1)^2 each)
/// with `valueScale` applied to the header's maxima; false when the file
/// cannot be written whole.
bool writeShrmFile(const std::string& path, const std::vector<double>& values, int res, int order, float valueScale);

/// Reads a file into `face` ("None": a black 32 x 32 face of order 0).
/// A missing file, a header of unequal or unfinished rows, or a body
/// shorter than its header implies fails with "Error loading shrm file %s\n".
bool loadShrmFile(ShrmFace& face, const std::string& path, int target);

} // namespace orvane
