/*
 * Walks each table's grid in nested loops, computes one colour per node and stores it through put,
 * whose running index makes the loop order the storage order. Colours stay floating point, as 0..1
 * or percent, until the encode functions clamp and truncate them to table integers. Filling the
 * PCS-to-device table also fills its output curves, while the other two fills touch the grid
 * alone. Nothing is kept between calls. The grid must have its size beforehand, but the output
 * curves are sized here.
 */
#include "calibration/engine/ProfileTables.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "colour/Colorimetry.h"
#include "plugins/framework/EngineTypes.h"

namespace orvane {

namespace {

// Keeps NaN out of the integer conversions: it reads as the low end.
double clampTo(double v, double lo, double hi) { return v > lo ? std::min(v, hi) : lo; }

// Collects pointers to the matrix rows, the form the model functions take. No values are copied
// here, so the matrix must outlive the result and keep its storage.
std::vector<const double*> rowsOf(const Matrix& m)
{
    std::vector<const double*> rows(std::size_t(m.rows));
    for (int i = 0; i < m.rows; ++i) rows[std::size_t(i)] = m[i];
    return rows;
}

// The grid spacing in units of 1/256: 17 points give 16 and 33 give 8, so the walk 0, 16, ... 256
// meets both ends. A single point would divide by zero and takes 256 instead.
int stepOf(const lutSpec& table) { return table.gridPoints > 1 ? 256 / (table.gridPoints - 1) : 256; }

void put(lutSpec& table, std::size_t& at, std::uint16_t value)
{
    // A value past the allocated grid is dropped while the index still advances, so an empty or
    // short grid is never overrun.
    if (at < table.grid.size()) table.grid[at] = value;
    ++at;
}

// Lightness encoding; the device curves take the cube root in single precision.
float lightnessOf(float v, bool floatThird)
{
    // Near black the cube root is too steep, so a straight line takes over at or below 0.008856.
    // The line's offset makes 0 encode to L* 0, and 1 encodes to 100.
    const float f = v > 0.008856f ? (floatThird ? std::pow(v, 0.3333333432674408f) : std::cbrt(v))
                                  : 7.787f * v + 0.13793103396892548f;
    return 116.0f * f - 16.0f;
}

} // namespace

float lightnessEncode(float v) { return lightnessOf(v, false); }

float lightnessDecode(float u)
{
    const float f = (100.0f * u + 16.0f) / 116.0f;
    // The two branches meet at L* 8, where f is about 0.2069. For u = 0.5, f is 66 / 116 = 0.569
    // and the cube gives 0.184.
    return f >= 0.20689656f ? f * f * f : (f - 0.13793103f) * 0.12841855f;
}

float srgbEncode(float v)
{
    // Negative input also takes the linear branch, so the power never sees a negative base.
    if (v <= 0.0031308f) return 12.92f * v;
    return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

float srgbDecode(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

std::uint16_t encodeDeviceValue(float percent, bool eightBit)
{
    const double v = clampTo(percent, 0.0, 100.0);
    // The cast truncates: 50 percent is 127.5 and is stored as 127, or 32767 in 16 bits.
    return std::uint16_t(eightBit ? v * 255.0 / 100.0 : v * 65535.0 / 100.0);
}

std::uint16_t encodeXYZComponent(float percentOfWhite, bool eightBit)
{
    // Full scale is 200 percent, which leaves room above white: 100 percent is stored as 127 or
    // 32767.
    const double v = clampTo(percentOfWhite, 0.0, 200.0);
    return std::uint16_t(eightBit ? v * 255.0 / 200.0 : v * 65535.0 / 200.0);
}

std::uint16_t encodeLightness(float L, bool eightBit)
{
    const double v = clampTo(L, 0.0, 100.0);
    return std::uint16_t(eightBit ? v * 255.0 / 100.0 : v * 65535.0 / 100.0);
}

std::uint16_t encodeAB(float ab, bool eightBit)
{
    // The upper limit is 32767 / 256, so the 16-bit result ends exactly at 65535 instead of
    // wrapping to 0. Both signs run at 256 codes per unit: -128 gives 0, 0 gives 32768 and 10
    // gives 35328.
    const double a = clampTo(ab, -128.0, 127.99609375);
    if (eightBit) return std::uint16_t(clampTo(a + 128.0, 0.0, 255.0));
    if (a < 0) return std::uint16_t(32768.0 - 256.0 * std::fabs(a));
    return std::uint16_t(a * 32767.0 / 127.99609375 + 32768.0);
}

void fillDeviceToPCSTable(lutSpec& table, float gamma, const Matrix& p, const float white[3], bool d50,
                          bool lightness, std::uint32_t pcs)
{
    const int step = stepOf(table);
    const bool srgb = isSrgbGamma(gamma);
    // The sRGB curve is applied here; a 2.222 power would miss its linear toe.
    const float powers[3] = {srgb ? 1.0f : gamma, srgb ? 1.0f : gamma, srgb ? 1.0f : gamma};
    const std::vector<const double*> rows = rowsOf(p);
    double terms[55];
    std::size_t at = 0;
    for (int c1 = 0; c1 <= 256; c1 += step)
        for (int c2 = 0; c2 <= 256; c2 += step)
            for (int c3 = 0; c3 <= 256; c3 += step) {
                float rgb[3] = {float(c1) / 256.0f, float(c2) / 256.0f, float(c3) / 256.0f};
                for (float& v : rgb) {
                    // Lightness mode takes precedence over the sRGB curve, so a channel is never
                    // decoded by both.
                    if (lightness) v = lightnessDecode(v);
                    else if (srgb) v = srgbDecode(v);
                }
                float xyz[3];
                modelForward(rgb, xyz, rows.data(), terms, powers, 3);
                // The model works with white at Y = 1, while the Lab conversions and encoders
                // expect 100.
                for (float& v : xyz) v = float(clampTo(v * 100.0f, 0.0, 200.0));
                if (pcs == kSigXyzSpace) {
                    for (float v : xyz) put(table, at, encodeXYZComponent(v, table.eightBit()));
                } else {
                    float lab[3];
                    if (d50) XYZ2Lab_D50(xyz, lab);
                    else XYZ2Lab(xyz, lab, white);
                    put(table, at, encodeLightness(lab[0], table.eightBit()));
                    put(table, at, encodeAB(lab[1], table.eightBit()));
                    put(table, at, encodeAB(lab[2], table.eightBit()));
                }
            }
}

void fillPCSToDeviceTable(lutSpec& table, float gamma, const Matrix& pInverse, bool gamutCheck, bool lightness)
{
    fillShaperCurves(table, gamma, lightness);
    const int step = stepOf(table);
    const std::vector<const double*> rows = rowsOf(pInverse);
    // A gamma of 0 would divide by zero, so the gains become 1.
    const float inverse = gamma != 0.0f ? 1.0f / gamma : 1.0f;
    const float gains[3] = {inverse, inverse, inverse};
    double terms[55];
    std::size_t at = 0;
    for (int c1 = 0; c1 <= 256; c1 += step)
        for (int c2 = 0; c2 <= 256; c2 += step)
            for (int c3 = 0; c3 <= 256; c3 += step) {
                float v[3] = {float(c1) / 256.0f, float(c2) / 256.0f, float(c3) / 256.0f};
                if (gamutCheck) {
                    float rgb[3];
                    int outside = 0;
                    modelInverse(v, rgb, rows.data(), terms, gains, 3, &outside);
                    // The inverse model serves here just for its outside flag. The computed rgb is
                    // discarded, and a colour inside the gamut keeps its grid coordinates.
                    if (outside) v[0] = 0, v[1] = 1, v[2] = 0;
                }
                for (float value : v) put(table, at, encodeDeviceValue(100.0f * value, table.eightBit()));
            }
}

void fillGamutTable(lutSpec& table, const Matrix& p, const Matrix& pInverse, const float white[3], bool d50,
                    bool lightness)
{
    const int step = stepOf(table);
    const std::vector<const double*> forward = rowsOf(p), inverse = rowsOf(pInverse);
    const float ones[3] = {1, 1, 1};
    const std::uint16_t outMark = std::uint16_t(table.maximum());
    double terms[55];
    std::size_t at = 0;
    for (int i = 0; i <= 256; i += step)
        for (int j = 0; j <= 256; j += step) {
            bool inside = false;
            for (int k = 0; k <= 256; k += step) {
                // The grid indices become Lab: i = 128 is L* 50, and j or k = 128 is a* or b* 0.
                const float lab[3] = {float(i) / 2.56f, float(j - 128), float(k - 128)};
                float xyz[3];
                if (d50) Lab2XYZ_D50(lab, xyz);
                else Lab2XYZ(lab, xyz, white);
                for (float& v : xyz) v /= 100.0f;
                float device[3];
                modelForward(xyz, device, inverse.data(), terms, ones, 3);
                for (float& v : device) {
                    // Clamping is what exposes a colour out of gamut: a device value of 1.2
                    // becomes 1.0, so the trip back through P lands on another Lab and the
                    // difference grows.
                    v = float(clampTo(v, 0.0, 1.0));
                    if (lightness) v = lightnessDecode(lightnessEncode(v) / 100.0f);
                }
                float back[3];
                modelForward(device, back, forward.data(), terms, ones, 3);
                for (float& v : back) v = float(clampTo(v * 100.0f, 0.0, 200.0));
                float lab2[3];
                if (d50) XYZ2Lab_D50(back, lab2);
                else XYZ2Lab(back, lab2, white);
                float difference = deltaE2000(lab[0], lab[1], lab[2], lab2[0], lab2[1], lab2[2]);
                if (i == 0 || i == 256) difference = (j == 128 && k == 128) ? 0.0f : 999.0f;
                const float b = lab[2];
                // Each line of b* holds at most one run of zeros. It opens at a match with
                // negative b* and closes at a mismatch with positive b*, so a mismatch at or below
                // b* 0 inside the run does not break it.
                if (!inside) {
                    if (difference < 2.0f && b < 0) {
                        inside = true;
                        put(table, at, 0);
                    } else {
                        put(table, at, outMark);
                    }
                } else if (difference >= 2.0f && b > 0) {
                    inside = false;
                    put(table, at, outMark);
                } else {
                    put(table, at, 0);
                }
            }
        }
}

void fillShaperCurves(lutSpec& table, float gamma, bool lightness)
{
    const int n = table.outputEntries();
    // Fewer than two entries would make the division by n - 1 below meaningless.
    if (n < 2) return;
    const bool srgb = isSrgbGamma(gamma);
    const double maximum = table.maximum();
    for (int c = 0; c < table.outputChannels && c < 3; ++c) {
        std::vector<std::uint16_t>& out = table.outputTables[std::size_t(c)];
        out.resize(std::size_t(n));
        for (int j = 0; j < n; ++j) {
            const float t = float(j) / float(n - 1);
            double value;
            // L* 0..100 is stretched to the full range of the entry: 100 * 2.55 is 255 and 100 *
            // 655.35 is 65535.
            if (lightness) value = lightnessOf(t, true) * (table.eightBit() ? 2.55 : 655.35);
            else if (srgb) value = srgbEncode(t) * maximum;
            else value = std::pow(t, 1.0f / gamma) * maximum;
            out[std::size_t(j)] = std::uint16_t(clampTo(value, 0.0, maximum));
        }
    }
}

} // namespace orvane
