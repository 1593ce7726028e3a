#pragma once

// A tone curve through up to 101 control points given in percent, sampled
// into a float table (the plain curve) and a 16-bit table (clamped to the
// output range and, for a non-zero type, decoded through a gamma or the sRGB
// transfer function). The curve owns both tables. One caller at a time.

#include <cstdint>
#include <memory>

namespace orvane {

/// Most control points a curve holds.
inline constexpr int kToneCurveMaxPoints = 101;

struct ToneCurve {
    float gamma = -1.0f;         ///< used when type != 0; 2.2219..2.2221 selects sRGB
    std::int16_t type = 0;       ///< 0 = plain curve
    float pointX[kToneCurveMaxPoints] = {0, 25, 50, 75, 100};
    float pointY[kToneCurveMaxPoints] = {0, 25, 50, 75, 100};
    std::int32_t tableSize = 0;  ///< entries N of both tables
    std::int16_t pointCount = 5; ///< points in use; build() never reads past 101
    float xMin = 0, xMax = 100;
    float yMin = 0, yMax = 100;
    float yLow = 0, yHigh = 100;
    float outMin = 0;
    float outMax = 0;
    std::unique_ptr<std::uint16_t[]> wordTable;
    std::int32_t stepFactor = 1;
    std::unique_ptr<float[]> floatTable;

    ToneCurve() = default;
    ToneCurve(const ToneCurve&) = delete;
    ToneCurve& operator=(const ToneCurve&) = delete;

    /// Stores the settings and allocates and builds both tables; `status`
    /// receives 0 or -108.
    void init(std::int16_t curveType, float curveGamma, std::int32_t size, std::int32_t maxOut,
              std::int16_t* status);
    /// A plain interpolating curve with outMax = size - 1.
    void initPlain(std::int32_t size, std::int16_t* status);
    /// Resets points and ranges to their defaults, allocates the tables and
    /// builds them when `build` is true. 0, or -108 when out of memory.
    std::int16_t allocate(bool buildNow);
    /// Fills both tables from the points.
    void build();
    /// The float table at a real position 0..N-1, linearly interpolated.
    float evaluate(float x) const;
    /// Copies settings, points and both tables into `other`.
    void copyTo(ToneCurve& other) const;
    /// Frees both tables.
    void free();

private:
    std::int32_t myCapacity = 0; // entries the tables were allocated with
};

/// Copies each of `count` curves, mirrors its points (x and y swapped) and
/// inverts its 16-bit table (outMax - v); the float table is a plain copy.
void copyToneCurves(const ToneCurve* source, ToneCurve* destination, int count);

} // namespace orvane
