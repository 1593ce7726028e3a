/*
 * Builds lookup tables from a few control points and reads or copies them. init() sets the
 * parameters, allocate() restores the default points and ranges and makes the tables, and build()
 * draws a smooth curve through the points. The float table holds that curve as drawn; the 16-bit
 * table holds it clamped, gamma-decoded when the type is not 0, and rounded. Changed points or
 * ranges take effect only at the next build().
 */
#include "colour/ToneCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace orvane {

namespace {

constexpr std::int16_t kOutOfMemory = -108;
constexpr float kUnwritten = -999999.0f;
const float kDefaultPoints[5] = {0, 25, 50, 75, 100};

// Table positions come from caller-set ranges: a zero-width axis gives an
// infinite or NaN position, which must not reach an int conversion.
int truncatedIndex(float position, int limit)
{
    // Written as a negation so that NaN is caught too. Positions between -1 and 0 truncate to 0.
    if (!(position > -1.0f)) return -1;
    if (position >= float(limit)) return limit;
    return int(position);
}

struct Point {
    float x;
    float y;
};

} // namespace

void ToneCurve::init(std::int16_t curveType, float curveGamma, std::int32_t size, std::int32_t maxOut,
                     std::int16_t* status)
{
    type = curveType;
    gamma = curveGamma;
    tableSize = size;
    outMax = float(maxOut);
    stepFactor = 1;
    // Runs last, because it builds the tables at once from the type, gamma, outMax and stepFactor
    // set above.
    std::int16_t result = allocate(true);
    if (status) *status = result;
}

void ToneCurve::initPlain(std::int32_t size, std::int16_t* status)
{
    // The output range equals the index range, so 256 entries run from 0 to 255, without gamma
    // decoding.
    init(0, -1.0f, size, size - 1, status);
}

std::int16_t ToneCurve::allocate(bool buildNow)
{
    // Points and ranges are reset on every call, so custom ones must be set afterwards and
    // followed by build(). outMax is left alone.
    std::fill(std::begin(pointX), std::end(pointX), 0.0f);
    std::fill(std::begin(pointY), std::end(pointY), 0.0f);
    std::copy(std::begin(kDefaultPoints), std::end(kDefaultPoints), pointX);
    std::copy(std::begin(kDefaultPoints), std::end(kDefaultPoints), pointY);
    pointCount = 5;
    xMin = 0;
    xMax = 100;
    yMin = 0;
    yMax = 100;
    yLow = 0;
    yHigh = 100;
    outMin = 0;
    free();
    if (tableSize < 1) return kOutOfMemory;
    floatTable.reset(new (std::nothrow) float[std::size_t(tableSize)]);
    if (!floatTable) return kOutOfMemory;
    wordTable.reset(new (std::nothrow) std::uint16_t[std::size_t(tableSize)]);
    if (!wordTable) return kOutOfMemory;
    myCapacity = tableSize;
    if (buildNow) build();
    return 0;
}

void ToneCurve::build()
{
    if (!floatTable || !wordTable) return;
    // tableSize can differ from what was allocated; the smaller of the two bounds every access.
    const int n = std::min(tableSize, myCapacity);
    if (n < 1) return;
    if (type == 0) gamma = -1.0f;

    // Larger tables need finer sampling so that each entry is reached: 256 entries use 0.001, 4096
    // use 0.0001, and more use 0.00001, each multiplied by stepFactor.
    float step = 0.0001f;
    if (n <= 256) step = 0.001f;
    else if (n > 4096) step = 0.00001f;
    step *= float(stepFactor);

    const int count = std::clamp<int>(pointCount, 0, kToneCurveMaxPoints);
    // Turns x units into table positions. With 256 entries and a range of 0 to 100 the factor is
    // 2.55, so a point at 50 lands at 127.5.
    const float positionScale = float(n - 1) / (xMax - xMin);
    const float valueScale = (outMax - outMin) / (yMax - yMin);
    Point points[kToneCurveMaxPoints];
    for (int k = 0; k < count; ++k) {
        // pointY is a percentage of the span from yLow to yHigh: with 10 and 90, a value of 25
        // gives 30.
        const float y = yLow + (yHigh - yLow) * pointY[k] / 100.0f;
        points[k] = {pointX[k] * positionScale, (yMin + y) * valueScale + outMin};
    }

    float* table = floatTable.get();
    std::fill(table, table + n, kUnwritten);
    // With no points every entry stays unwritten and maps to outMin.
    int cursor = 0;
    if (count > 0) {
        // The flat start takes the first point's value with the fraction of
        // its mapped y dropped.
        const float y = yLow + (yHigh - yLow) * pointY[0] / 100.0f;
        const float flat = std::trunc(yMin + y) * valueScale + outMin;
        cursor = truncatedIndex(points[0].x, n - 1);
        for (int j = 0; j <= cursor && j < n; ++j)
            if (j >= 0) table[j] = flat;
    }

    // The parameter runs to about 1.01, slightly past the segment's end. A stepFactor of 0 or less
    // gives no samples, leaving only the flat ends.
    const long sampleCount = step > 0 ? long(std::floor(1.01f / step)) + 1 : 0;
    for (int k = 0; k + 1 < count; ++k) {
        const Point p0 = points[k];
        const Point p3 = points[k + 1];
        // Each pair of points is joined by a cubic Bezier whose inner points sit at a quarter and
        // three quarters of the way in x. Their heights follow the slope between the neighbouring
        // points, which makes the joins smooth; a zero x distance keeps them level instead.
        Point p1{p0.x + (p3.x - p0.x) / 4.0f, p0.y};
        Point p2{p0.x + 3.0f * (p3.x - p0.x) / 4.0f, p3.y};
        const Point before = k > 0 ? points[k - 1] : p0;
        const Point after = k + 2 < count ? points[k + 2] : p3;
        if (p3.x - before.x != 0.0f) p1.y = p0.y + (p3.y - before.y) / (p3.x - before.x) * (p1.x - p0.x);
        if (after.x - p0.x != 0.0f) p2.y = p3.y - (after.y - p0.y) / (after.x - p0.x) * (p3.x - p2.x);

        double sum = 0;
        int samples = 0;
        for (long i = 0; i < sampleCount; ++i) {
            const float t = float(i) * step;
            const float u = 1.0f - t;
            const float w0 = u * u * u, w1 = 3.0f * t * u * u, w2 = 3.0f * t * t * u, w3 = t * t * t;
            const float x = w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x;
            const float y = w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y;
            // Samples are averaged into the current entry until x passes the midpoint to the next:
            // entry 10 is written once x exceeds 10.5. The cursor carries over between segments.
            if (x > float(cursor) + 0.5f) {
                const float written = samples > 0 ? float(sum / samples) : y;
                if (cursor >= 0 && cursor < n) table[cursor] = written;
                ++cursor;
                // The entry just written starts the next average; the sample
                // that crossed the boundary is not counted.
                sum = written;
                samples = 1;
            } else {
                sum += y;
                ++samples;
            }
        }
    }

    if (count > 0) {
        const Point last = points[count - 1];
        for (int j = std::max(0, truncatedIndex(last.x, n - 1)); j < n; ++j) table[j] = last.y;
    }

    const bool decode = type != 0;
    // A gamma of 2.222 selects the piecewise sRGB curve instead of a plain power. With outMax 255,
    // a value of 127.5 is 0.5, which decodes to about 0.214 and is stored as 55.
    const bool srgb = gamma >= 2.2219f && gamma < 2.2221f;
    for (int j = 0; j < n; ++j) {
        float v = std::min(table[j], outMax);
        v = std::max(v, outMin);
        if (decode && outMax != 0.0f) {
            float r = v / outMax;
            if (srgb) r = r <= 0.04045f ? r / 12.92f : std::pow((r + 0.055f) / 1.055f, 2.4f);
            else r = std::pow(r, gamma);
            v = outMax * r;
        }
        // The 16-bit table can't hold more than its own range, whatever outMax says.
        if (!(v > 0.0f)) v = 0.0f;
        wordTable[j] = std::uint16_t(std::min(std::round(v), 65535.0f));
    }
}

float ToneCurve::evaluate(float x) const
{
    if (!floatTable || tableSize < 1) return 0.0f;
    const int n = std::min(tableSize, myCapacity);
    const int i = std::clamp(truncatedIndex(x, n - 1), 0, n - 1);
    // Interpolates between neighbours: 10.25 takes 0.75 of entry 10 and 0.25 of entry 11. Past the
    // end both neighbours are the last entry, so its value is returned. The result has no gamma
    // decoding.
    const float f = x - float(i);
    return floatTable[i] * (1.0f - f) + f * floatTable[std::min(i + 1, n - 1)];
}

void ToneCurve::copyTo(ToneCurve& other) const
{
    if (&other == this) return;
    const int n = std::min(tableSize, myCapacity);
    // Large enough destination tables are reused. If new ones cannot be allocated, the destination
    // is left without tables and its other fields stay unchanged.
    if (other.myCapacity < n || !other.floatTable || !other.wordTable) {
        // A destination too small for our tables gets tables of its own size
        // rather than a write past its end.
        other.free();
        if (n > 0) {
            other.floatTable.reset(new (std::nothrow) float[std::size_t(n)]);
            other.wordTable.reset(new (std::nothrow) std::uint16_t[std::size_t(n)]);
            if (!other.floatTable || !other.wordTable) {
                other.free();
                return;
            }
            other.myCapacity = n;
        }
    }
    other.gamma = gamma;
    other.type = type;
    other.tableSize = n;
    other.pointCount = pointCount;
    other.xMin = xMin;
    other.xMax = xMax;
    other.yMin = yMin;
    other.yMax = yMax;
    other.yLow = yLow;
    other.yHigh = yHigh;
    other.outMin = outMin;
    const int points = std::clamp<int>(pointCount, 0, kToneCurveMaxPoints);
    std::copy(pointX, pointX + points, other.pointX);
    std::copy(pointY, pointY + points, other.pointY);
    if (n > 0 && floatTable && wordTable) {
        std::copy(floatTable.get(), floatTable.get() + n, other.floatTable.get());
        std::copy(wordTable.get(), wordTable.get() + n, other.wordTable.get());
    }
}

void ToneCurve::free()
{
    floatTable.reset();
    wordTable.reset();
    // Capacity goes to 0 together with the tables, so that copyTo() does not take the destination
    // for usable.
    myCapacity = 0;
}

void copyToneCurves(const ToneCurve* source, ToneCurve* destination, int count)
{
    for (int c = 0; c < count; ++c) {
        const ToneCurve& from = source[c];
        ToneCurve& to = destination[c];
        from.copyTo(to);
        const int points = std::clamp<int>(to.pointCount, 0, kToneCurveMaxPoints);
        // The tables are not rebuilt after the swap; they still describe the curve of the source's
        // points.
        for (int k = 0; k < points; ++k) std::swap(to.pointX[k], to.pointY[k]);
        if (!to.wordTable) continue;
        for (int j = 0; j < to.tableSize; ++j) {
            const float inverted = to.outMax - float(to.wordTable[j]);
            to.wordTable[j] = inverted > 0.0f ? std::uint16_t(std::min(inverted, 65535.0f)) : 0;
        }
    }
}

} // namespace orvane
