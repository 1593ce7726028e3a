#pragma once

// Colorimetric arithmetic shared by the spectral code, the measurement files,
// the calibrator and the widgets. Free functions without state: they never
// fail, never allocate and may be called from any thread at once.
//
// Conventions: XYZ on the scale where the white has Y = 100; Lab as L*, a*, b*;
// triples are passed as pointers to three floats. Hues from ab2ChromaHue are in
// hundredths of a turn (0 to 100); polarToAB and the colour differences use
// degrees.

#include <cstddef>

namespace orvane {

/// The built-in D50 white: X = 96.42, Y = 100, Z = 82.49.
inline constexpr float kD50White[3] = {96.42f, 100.0f, 82.49f};

/// One row of the daylight-locus table used by the colour-temperature functions.
struct LocusRow {
    double x;
    double y;
    double kelvin;
};
/// The 18 rows, 3000 K to 12000 K, x falling from the first row to the last.
extern const LocusRow kDaylightLocus[18];

/// Lab of `xyz` against `white`; L* clamped to 0..100, a* and b* to -128..127.996.
void XYZ2Lab(const float* xyz, float* lab, const float* white);
/// XYZ2Lab against the D50 white.
void XYZ2Lab_D50(const float* xyz, float* lab);
/// Lab against D50 from three separate values, without clamping.
void XYZValues2Lab_D50(float X, float Y, float Z, float* L, float* a, float* b);
/// Lab against `white`; L* clamped to 0..100, a* and b* left as they come.
void XYZ2LabRelative(const float* xyz, float* lab, const float* white);
/// Lab with the black lifted to the Y that `blackY` points to (a null pointer
/// means no black level), so zero XYZ gets the black's lightness and the white
/// keeps L* = 100. Clamped as XYZ2Lab.
void XYZ2LabWithBlack(const float* xyz, float* lab, const float* white, const float* blackY);

/// XYZ of `lab` against `white`, each component clamped to 0..200.
void Lab2XYZ(const float* lab, float* xyz, const float* white);
/// Lab2XYZ against the D50 white.
void Lab2XYZ_D50(const float* lab, float* xyz);

/// The L* a colour of lightness `L` has once the black is lifted from 0 to
/// `blackY` (against `whiteY`), clamped to 0..100. Only out[0] is written.
void scaleLightness(float L, float* out, float whiteY, float blackY);

/// Chromaticity and luminance. A black (X + Y + Z = 0) gives x = y = 0.
void XYZ2xyY(float X, float Y, float Z, float* x, float* y, float* Yout);
/// XYZ from chromaticity and luminance; X and Z never come out negative.
/// y = 0 gives X = Z = 0.
void xyY2XYZ(float x, float y, float Y, float* X, float* Yout, float* Z);

/// Chroma and hue of (a*, b*); the hue in hundredths of a turn, 25 on +b*.
void ab2ChromaHue(float a, float b, float* chroma, float* hue);
/// a* = C cos h, b* = C sin h with the hue in degrees.
void polarToAB(float chroma, float hueDegrees, float* a, float* b);

/// The parts of a CIE76 difference, each first minus second; dH is the hue
/// difference in degrees, -360..360, not wrapped.
struct DeltaE76Parts {
    float dL = 0;
    float dC = 0;
    float dH = 0;
};
/// Euclidean Lab difference; fills `parts` when given.
float deltaE76(float L1, float a1, float b1, float L2, float a2, float b2, DeltaE76Parts* parts = nullptr);

/// CIEDE2000 with kL = kC = kH = 1, computed in double precision. When `parts`
/// is given it receives dL/SL, dC/SC and dH/SH with the signs of L1 - L2,
/// C1' - C2' and the wrapped hue difference.
float deltaE2000(float L1, float a1, float b1, float L2, float a2, float b2, float* parts = nullptr);

/// Chromaticity on the daylight locus for a temperature in kelvin. At or
/// below 3000 K the 3000 K point; above 12000 K the 12000 K point.
void cctToXY(double kelvin, double* x, double* y);
/// cctToXY in single precision.
void cctToXYf(float kelvin, float* x, float* y);
/// Temperature on the daylight locus from x alone (`y` is not read). Below the
/// 12000 K point it extrapolates along the last segment; above the 3000 K
/// point it gives 3000 K.
void interpolateLocusByX(float x, const float* y, float* kelvin);
/// McCamy's correlated colour temperature. y = 0.1858 (no answer) gives 0.
void xyToCCT(double x, double y, double* kelvin);
/// xyToCCT in single precision.
void xyToCCTf(float x, float y, float* kelvin);

/// XYZ (0..100) of an RGB given in percent; RGB 100/100/100 is the D50 white.
void rgbPercentToXYZ(float R, float G, float B, float* X, float* Y, float* Z);
/// RGB in percent of an XYZ in percent: the inverse of rgbPercentToXYZ.
void convertPercentTriple2(float X, float Y, float Z, float* R, float* G, float* B);

} // namespace orvane
