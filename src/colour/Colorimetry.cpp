/*
 * Converts colours between XYZ, Lab, xyY and percent RGB, measures the difference of two Lab
 * colours by two formulas, and relates colour temperature to chromaticity in both directions. The
 * public functions are thin: they combine the helpers of the unnamed namespace and write their
 * results through pointers. XYZ becomes Lab by dividing by the white, companding each ratio with
 * labF and combining the three in labFromF, with clamps that differ between the variants; Lab2XYZ
 * walks the same path backwards. Nothing is kept between calls, and the white's components must
 * not be zero.
 */
#include "colour/Colorimetry.h"

#include <cmath>

namespace orvane {

// The daylight locus with the 9300 K monitor white between 9000 and 9500 K;
// the calibrator matches white targets against these exact rows.
const LocusRow kDaylightLocus[18] = {
    {0.4413, 0.4002, 3000},  {0.4147, 0.3964, 3500},  {0.3823, 0.3838, 4000}, {0.3621, 0.3709, 4500},
    {0.3457, 0.3587, 5000},  {0.3325, 0.3476, 5500},  {0.3217, 0.3378, 6000}, {0.3128, 0.3292, 6500},
    {0.3054, 0.3216, 7000},  {0.2991, 0.3150, 7500},  {0.2938, 0.3092, 8000}, {0.2892, 0.3041, 8500},
    {0.2853, 0.2996, 9000},  {0.2848, 0.2932, 9300},  {0.2818, 0.2956, 9500}, {0.2788, 0.2920, 10000},
    {0.2737, 0.2858, 11000}, {0.2697, 0.2808, 12000},
};

namespace {

// Has to equal the length of kDaylightLocus: the searches stop by it and the last row is found
// from it.
constexpr int kLocusRows = 18;

// Hues and polar a*, b* use pi = 3.14159, so that they agree with the values
// stored in measurement files and reports made by earlier versions.
constexpr float kDegreesPerRadian = 57.295826f;
constexpr float kRadiansPerDegree = 0.01745328f;
// CIEDE2000 alone uses the exact pi: with 3.14159 its hue terms drift by up to
// 6e-5 and the published test pairs no longer come out.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadianD = 180.0 / kPi;
constexpr double kRadiansPerDegreeD = kPi / 180.0;

// CIE Lab companding: 0.008856 = (6/29)^3, 7.787 = (29/6)^2 / 3, 0.13793103 = 4/29.
float labF(float t)
{
    // Small and negative ratios take the straight line, as a fractional power of a negative number
    // would be NaN. A ratio of 0 gives 4/29, which labFromF turns into L = 116 * 4/29 - 16 = 0.
    if (t > 0.008856f) return std::pow(t, 1.0f / 3.0f);
    return 7.787f * t + 0.13793103f;
}

// 0.20689656 = 6/29, 0.12841855 = 3 (6/29)^2.
float labFInverse(float t)
{
    // Undoes labF branch by branch, so the two thresholds belong together: 0.20689656 cubed is
    // 0.008856. Below 4/29 the result is negative, which clampXYZ later raises to 0.
    if (t >= 0.20689656f) return t * t * t;
    return (t - 0.13793103f) * 0.12841855f;
}

float clampLightness(float L)
{
    if (L <= 0.0f) return 0.0f;
    if (L >= 100.0f) return 100.0f;
    return L;
}

float clampAB(float v)
{
    if (v > 127.996f) v = 127.996f;
    if (v < -128.0f) v = -128.0f;
    return v;
}

float clampXYZ(float v)
{
    if (v <= 0.0f) return 0.0f;
    if (v >= 200.0f) return 200.0f;
    return v;
}

// Lab from the three companded ratios.
void labFromF(float fx, float fy, float fz, float* lab)
{
    // Equal ratios cancel in a and b, so the white itself, with all three at 1, gives exactly 100,
    // 0, 0.
    lab[0] = 116.0f * fy - 16.0f;
    lab[1] = 500.0f * (fx - fy);
    lab[2] = 200.0f * (fy - fz);
}

// Hue in degrees, 0 <= h < 360, by quadrant of |b/a| so that the axes come out
// exact (0, 90, 180, 270).
float hueDegrees(float a, float b)
{
    // Handled first because b / a below would divide by zero.
    if (a == 0.0f) {
        if (b == 0.0f) return 0.0f;
        return b > 0.0f ? 90.0f : 270.0f;
    }
    // For a = -1, b = -1 the angle is 45, mirrored to 135 for the negative a, negated to -135 for
    // the negative b, and raised by 360 to 225.
    float h = std::atan(std::fabs(b / a)) * kDegreesPerRadian;
    if (a < 0.0f) h = 180.0f - h;
    if (b < 0.0f) h = -h;
    if (h < 0.0f) h += 360.0f;
    // A tiny negative angle plus 360 rounds to 360 in float, which would break the upper bound; it
    // becomes 0.
    if (h >= 360.0f) h -= 360.0f;
    return h;
}

// A hue in degrees kept as a quadrant base (0, 90, 180, 270 or 360) and an
// offset. Two hues exactly half a turn apart then differ by exactly 180, so
// the branch of the hue difference and of the mean hue never hangs on a
// rounding step (the published pairs test that boundary).
struct SplitHue {
    double base = 0;
    double offset = 0;
    double value() const { return base + offset; }
};

SplitHue splitHue(double a, double b)
{
    if (a == 0.0) {
        if (b == 0.0) return {0, 0};
        return {b > 0.0 ? 90.0 : 270.0, 0};
    }
    // Opposite colours share the same t with bases 180 apart: (1, 1) is 0 + 45 and (-1, -1) is 180
    // + 45, (-1, 1) is 180 - 45 and (1, -1) is 360 - 45.
    const double t = std::atan(std::fabs(b / a)) * kDegreesPerRadianD;
    SplitHue h;
    if (a > 0.0)
        h = b < 0.0 ? SplitHue{360, -t} : SplitHue{0, t};
    else
        h = b < 0.0 ? SplitHue{180, t} : SplitHue{180, -t};
    if (h.value() >= 360.0) h = {0, 0}; // b a hair below 0 against a large a
    return h;
}

// The formula asks for the seventh powers through logarithms; 0 stays 0
// (log10(0) is -inf and 10^-inf is 0).
double seventhPower(double v)
{
    return std::pow(10.0, 7.0 * std::log10(v));
}

template <class T>
void locusAt(T kelvin, T* x, T* y)
{
    // Finds the first row at or above the temperature; it and the row before it bracket the value.
    int i = 0;
    while (i < kLocusRows && !(kDaylightLocus[i].kelvin >= kelvin)) ++i;
    if (i == kLocusRows) i = kLocusRows - 1; // beyond 12000 K (or NaN): the last point
    const LocusRow& hi = kDaylightLocus[i];
    // At 3000 K and below there is no row before, so the first point is the answer.
    if (i == 0) {
        *x = T(hi.x);
        *y = T(hi.y);
        return;
    }
    const LocusRow& lo = kDaylightLocus[i - 1];
    // Equal temperatures would divide by zero below, and one beyond the table must not be
    // extrapolated.
    if (lo.kelvin == hi.kelvin || kelvin > T(hi.kelvin)) {
        *x = T(hi.x);
        *y = T(hi.y);
        return;
    }
    // 5250 K lies halfway between the 5000 and 5500 rows: f = 0.5 gives x = 0.3391 and y =
    // 0.35315.
    const T f = (kelvin - T(lo.kelvin)) / (T(hi.kelvin) - T(lo.kelvin));
    *x = T(lo.x) + f * (T(hi.x) - T(lo.x));
    *y = T(lo.y) + f * (T(hi.y) - T(lo.y));
}

template <class T>
T mcCamy(T x, T y)
{
    // McCamy's cubic in the inverse slope of the line from (x, y) to the point (0.332, 0.1858).
    // For x = 0.3127, y = 0.329, n is about 0.1348 and the result about 6505 K. On the height of
    // that point the slope has no inverse, and 0 is returned.
    const T denominator = T(0.1858) - y;
    if (denominator == T(0)) return T(0);
    const T n = (x - T(0.332)) / denominator;
    return T(449) * n * n * n + T(3525) * n * n + T(6823.3) * n + T(5520.33);
}

// Rows of the two fixed matrices; the first maps RGB (1, 1, 1) to the D50 white / 100.
constexpr float kRgbToXyz[3][3] = {
    {0.66629f, 0.17101f, 0.1269f},
    {0.29337f, 0.72959f, -0.02296f},
    {-0.05023f, 0.02907f, 0.84607f},
};
// The inverse of kRgbToXyz to about five digits; a change to one matrix needs the other
// recomputed, or a round trip no longer closes.
constexpr float kXyzToRgb[3][3] = {
    {1.6469f, -0.37577f, -0.25722f},
    {-0.65843f, 1.51938f, 0.13999f},
    {0.1204f, -0.07451f, 1.16186f},
};

// Percent in and percent out. RGB 100, 100, 100 gives 96.42, 100, 82.491. Nothing is clamped: RGB
// 0, 0, 100 gives a Y of -2.296.
void applyPercentMatrix(const float (&m)[3][3], float p, float q, float r, float* o0, float* o1, float* o2)
{
    const float in[3] = {float(p * 0.01), float(q * 0.01), float(r * 0.01)};
    float* out[3] = {o0, o1, o2};
    for (int row = 0; row < 3; ++row)
        *out[row] = (m[row][0] * in[0] + m[row][1] * in[1] + m[row][2] * in[2]) * 100.0f;
}

} // namespace

// Limits all three results: lightness inside XYZ2LabRelative, a and b here.
void XYZ2Lab(const float* xyz, float* lab, const float* white)
{
    XYZ2LabRelative(xyz, lab, white);
    lab[1] = clampAB(lab[1]);
    lab[2] = clampAB(lab[2]);
}

void XYZ2Lab_D50(const float* xyz, float* lab)
{
    XYZ2Lab(xyz, lab, kD50White);
}

// Applies no clamp at all, unlike XYZ2Lab_D50: a sample with every component 1.1 times the white's
// gives an L of about 103.7 rather than 100.
void XYZValues2Lab_D50(float X, float Y, float Z, float* L, float* a, float* b)
{
    float lab[3];
    labFromF(labF(X / kD50White[0]), labF(Y / kD50White[1]), labF(Z / kD50White[2]), lab);
    *L = lab[0];
    *a = lab[1];
    *b = lab[2];
}

// Clamps lightness alone, so strongly coloured samples keep a and b beyond the range of clampAB.
void XYZ2LabRelative(const float* xyz, float* lab, const float* white)
{
    labFromF(labF(xyz[0] / white[0]), labF(xyz[1] / white[1]), labF(xyz[2] / white[2]), lab);
    lab[0] = clampLightness(lab[0]);
}

void XYZ2LabWithBlack(const float* xyz, float* lab, const float* white, const float* blackY)
{
    // Each ratio t becomes t * (1 - c) + c, which keeps the white at 1 and raises zero to c. With
    // a black Y of 1 and a white Y of 100, zero XYZ comes out at L of about 9. A null blackY makes
    // c 0 and the result that of XYZ2Lab.
    const float c = blackY ? *blackY / white[1] : 0.0f;
    const float lift = 1.0f - c;
    labFromF(labF(xyz[0] / white[0] * lift + c), labF(xyz[1] / white[1] * lift + c),
             labF(xyz[2] / white[2] * lift + c), lab);
    lab[0] = clampLightness(lab[0]);
    lab[1] = clampAB(lab[1]);
    lab[2] = clampAB(lab[2]);
}

void Lab2XYZ(const float* lab, float* xyz, const float* white)
{
    // All of lab is read before xyz is written, so both may be the same array. L = 50 with a = b =
    // 0 gives 66 / 116 cubed, about 18.4 % of the white.
    const float fy = (lab[0] + 16.0f) / 116.0f;
    const float fx = fy + lab[1] / 500.0f;
    const float fz = fy - lab[2] / 200.0f;
    xyz[0] = clampXYZ(white[0] * labFInverse(fx));
    xyz[1] = clampXYZ(white[1] * labFInverse(fy));
    xyz[2] = clampXYZ(white[2] * labFInverse(fz));
}

void Lab2XYZ_D50(const float* lab, float* xyz)
{
    Lab2XYZ(lab, xyz, kD50White);
}

void scaleLightness(float L, float* out, float whiteY, float blackY)
{
    // Takes L back to a luminance ratio, places it between black and white, and compands it again.
    // With whiteY 100 and blackY 1, L = 0 becomes about 9 and L = 100 stays 100. whiteY must not
    // be 0.
    const float y0 = labFInverse((L + 16.0f) / 116.0f);
    const float lifted = ((whiteY - blackY) * y0 + blackY) / whiteY;
    out[0] = clampLightness(116.0f * labF(lifted) - 16.0f);
}

void XYZ2xyY(float X, float Y, float Z, float* x, float* y, float* Yout)
{
    const float sum = X + Y + Z;
    *Yout = Y;
    // Black has no chromaticity; 0, 0 stands for it, and xyY2XYZ turns that y back into X = Z = 0.
    if (sum == 0.0f) {
        *x = 0.0f;
        *y = 0.0f;
        return;
    }
    *y = Y / sum;
    // x = y X / Y keeps the stored rounding; with Y = 0 that would be 0/0.
    *x = Y != 0.0f ? *y * X / Y : X / sum;
}

void xyY2XYZ(float x, float y, float Y, float* X, float* Yout, float* Z)
{
    *Yout = Y;
    if (y == 0.0f) {
        *X = 0.0f;
        *Z = 0.0f;
        return;
    }
    // X + Y + Z equals Y / y, so Z is what remains of that sum. For 0.3457, 0.3585 and Y = 100 the
    // sum is 278.94, X 96.43 and Z 82.51. An x + y above 1 would make Z negative, hence the clamp.
    float outX = x * Y / y;
    if (outX < 0.0f) outX = 0.0f;
    float outZ = Y / y - outX - Y;
    if (outZ < 0.0f) outZ = 0.0f;
    *X = outX;
    *Z = outZ;
}

// The hue comes out on a scale of 0 to 100 for the full circle, so 90 degrees is 25. polarToAB
// expects degrees: multiply by 3.6 before passing this hue on.
void ab2ChromaHue(float a, float b, float* chroma, float* hue)
{
    *chroma = std::sqrt(a * a + b * b);
    *hue = hueDegrees(a, b) * 0.27777777f;
}

void polarToAB(float chroma, float hueDegrees, float* a, float* b)
{
    const float h = hueDegrees * kRadiansPerDegree;
    *a = chroma * std::cos(h);
    *b = chroma * std::sin(h);
}

float deltaE76(float L1, float a1, float b1, float L2, float a2, float b2, DeltaE76Parts* parts)
{
    const float dL = L1 - L2;
    const float da = a1 - a2;
    const float db = b1 - b2;
    // The parts are optional and do not influence the returned distance; the factor 3.6 below
    // takes the hues back to degrees.
    if (parts) {
        float c1, h1, c2, h2;
        ab2ChromaHue(a1, b1, &c1, &h1);
        ab2ChromaHue(a2, b2, &c2, &h2);
        parts->dL = dL;
        parts->dC = c1 - c2;
        parts->dH = h1 * 3.6f - h2 * 3.6f;
    }
    return std::sqrt(dL * dL + da * da + db * db);
}

float deltaE2000(float L1f, float a1f, float b1f, float L2f, float a2f, float b2f, float* parts)
{
    const double L1 = L1f, a1 = a1f, b1 = b1f, L2 = L2f, a2 = a2f, b2 = b2f;
    const double pow25 = seventhPower(25.0);

    const double c1 = std::sqrt(a1 * a1 + b1 * b1);
    const double c2 = std::sqrt(a2 * a2 + b2 * b2);
    const double cMean7 = seventhPower((c1 + c2) / 2.0);
    // g runs from 0.5 for greys down to nearly 0 for strong chroma, so a is stretched by up to
    // half near the neutral axis. Two greys give 0 / (0 + pow25), which is still defined.
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + pow25)));

    const double a1p = a1 * (1.0 + g);
    const double a2p = a2 * (1.0 + g);
    const double c1p = std::sqrt(a1p * a1p + b1 * b1);
    const double c2p = std::sqrt(a2p * a2p + b2 * b2);
    const SplitHue h1p = splitHue(a1p, b1);
    const SplitHue h2p = splitHue(a2p, b2);

    // Bases and offsets are subtracted separately so that opposite hues give exactly 180. For hues
    // 350 and 10 the raw difference 340 becomes dh = -20, the short way round.
    const double rawDh = (h1p.base - h2p.base) + (h1p.offset - h2p.offset);
    const double hueSum = (h1p.base + h2p.base) + (h1p.offset + h2p.offset);
    double dh = rawDh;
    if (dh > 180.0)
        dh -= 360.0;
    else if (dh < -180.0)
        dh += 360.0;
    const double dL = L1 - L2;
    const double dC = c1p - c2p;
    // A grey has no real hue, but its chroma of 0 makes dH 0. The mean hue below then has no
    // effect, since it acts only through terms multiplied by dH.
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(dh * kRadiansPerDegreeD / 2.0);

    const double lMean = (L1 + L2) / 2.0;
    const double cMeanP = (c1p + c2p) / 2.0;
    double hMean;
    // Tests the raw difference, not the wrapped one, to see whether the short arc crosses 0. Hues
    // 10 and 200 differ by 190 and sum to 210, so the mean is (210 + 360) / 2 = 285, the middle of
    // the arc from 200 to 370.
    if (std::fabs(rawDh) <= 180.0)
        hMean = hueSum / 2.0;
    else if (hueSum < 360.0)
        hMean = (hueSum + 360.0) / 2.0;
    else
        hMean = (hueSum - 360.0) / 2.0;

    const double t = 1.0 - 0.17 * std::cos((hMean - 30.0) * kRadiansPerDegreeD) +
                     0.24 * std::cos(2.0 * hMean * kRadiansPerDegreeD) +
                     0.32 * std::cos((3.0 * hMean + 6.0) * kRadiansPerDegreeD) -
                     0.2 * std::cos((4.0 * hMean - 63.0) * kRadiansPerDegreeD);

    const double l50 = (lMean - 50.0) * (lMean - 50.0);
    const double sL = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sC = 1.0 + 0.045 * cMeanP;
    const double sH = 1.0 + 0.015 * cMeanP * t;

    // A bell around hue 275 that couples chroma and hue differences in the blues; far from it the
    // angle, and with it rT, fades to 0.
    const double rotation = 30.0 * std::exp(-((hMean - 275.0) / 25.0) * ((hMean - 275.0) / 25.0));
    const double cMeanP7 = seventhPower(cMeanP);
    const double rC = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + pow25));
    const double rT = -std::sin(2.0 * rotation * kRadiansPerDegreeD) * rC;

    const double wL = dL / sL;
    const double wC = dC / sC;
    const double wH = dH / sH;
    // The cross term can push a zero difference a rounding step below 0.
    const double squared = wL * wL + wC * wC + wH * wH + rT * wC * wH;
    // When given, parts must hold three floats: the weighted lightness, chroma and hue terms,
    // positive where the first colour has the larger value. The rotation term is in none of them.
    if (parts) {
        parts[0] = float(std::copysign(std::fabs(wL), dL));
        parts[1] = float(std::copysign(std::fabs(wC), dC));
        parts[2] = float(std::copysign(std::fabs(wH), dh));
    }
    return float(std::sqrt(squared > 0.0 ? squared : 0.0));
}

void cctToXY(double kelvin, double* x, double* y)
{
    locusAt(kelvin, x, y);
}

void cctToXYf(float kelvin, float* x, float* y)
{
    locusAt(kelvin, x, y);
}

void interpolateLocusByX(float xf, const float* /*y*/, float* kelvin)
{
    const double x = xf;
    // Linear between two rows: x = 0.3391 is halfway from 0.3457 to 0.3325 and gives 5250 K.
    const auto along = [x](const LocusRow& a, const LocusRow& b) {
        return a.kelvin + (x - a.x) / (b.x - a.x) * (b.kelvin - a.kelvin);
    };
    // An x above the 3000 K point, or NaN, gives 3000; the negated comparison catches both.
    if (!(x <= kDaylightLocus[0].x)) {
        *kelvin = float(kDaylightLocus[0].kelvin);
        return;
    }
    // Past the other end the last segment is extended instead of held: x = 0.2657 gives 13000 K,
    // whereas locusAt stops at the 12000 K point.
    if (x <= kDaylightLocus[kLocusRows - 1].x) {
        *kelvin = float(along(kDaylightLocus[kLocusRows - 2], kDaylightLocus[kLocusRows - 1]));
        return;
    }
    for (int n = 0; n + 1 < kLocusRows; ++n) {
        // Relies on x falling from row to row, which makes these half-open intervals cover the
        // remaining range without gap or overlap.
        if (kDaylightLocus[n + 1].x < x && x <= kDaylightLocus[n].x) {
            *kelvin = float(along(kDaylightLocus[n], kDaylightLocus[n + 1]));
            return;
        }
    }
}

void xyToCCT(double x, double y, double* kelvin)
{
    *kelvin = mcCamy(x, y);
}

void xyToCCTf(float x, float y, float* kelvin)
{
    *kelvin = mcCamy(x, y);
}

void rgbPercentToXYZ(float R, float G, float B, float* X, float* Y, float* Z)
{
    applyPercentMatrix(kRgbToXyz, R, G, B, X, Y, Z);
}

// The opposite direction of rgbPercentToXYZ, also unclamped: colours outside the RGB range give
// negative values or values above 100.
void convertPercentTriple2(float X, float Y, float Z, float* R, float* G, float* B)
{
    applyPercentMatrix(kXyzToRgb, X, Y, Z, R, G, B);
}

} // namespace orvane
