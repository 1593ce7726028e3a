#pragma once

// The computations that turn measurements into what the BenQ plug-in writes
// into a display: the native grey ramp in linear RGB, the de-gamma table
// that becomes the post-gamma table, the calibration matrix from native and
// target primaries, the target white from its text form, the XYZ matrix of
// primaries and Lab of the validation targets, and the black-offset factor
// of the pre-gamma curve. Free functions without state.

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/monitors/MonitorCallbacks.h"
#include "spectral/Matrix3.h"

namespace orvane {

/// One grey of the native ramp: the calibrator's drive level (0-255) and linear RGB.
struct BenQGrey {
    float level = 0;
    float red = 0, green = 0, blue = 0;
};

/// The ramp's readings in linear Adobe RGB (1998): the first always, later
/// ones unless X, Y and Z are all exactly 0.
std::vector<BenQGrey> nativeGreysFromRamp(const std::vector<MonitorReading>& ramp);

/// The de-gamma table: per channel (red, green, blue) `tableSize` entries up
/// to `maximum`, the inverse of the native response, smoothed, scaled by the
/// channel's end value (of 65535). Empty when there are no greys, a table
/// below 4 entries, or greys without a level or a value above 0.
std::vector<std::uint16_t> createDeGammaLUT(const std::vector<BenQGrey>& greys, std::uint16_t redEnd,
                                            std::uint16_t greenEnd, std::uint16_t blueEnd, int tableSize,
                                            int maximum);
/// The working size of createDeGammaLUT for a table size.
int deGammaWorkingSize(int tableSize);

/// The RGB-to-XYZ matrix of primaries and a white (white normalised to Y = 1).
Matrix3 primariesToXYZMatrix(float whiteX, float whiteY, float redX, float redY, float greenX, float greenY,
                             float blueX, float blueY);
/// CIE 1976 L*a*b* of XYZ against a white, unclamped.
void xyzToLab(float X, float Y, float Z, float whiteX, float whiteY, float whiteZ, float lab[3]);

/// The target white of a text: "D50", "D65", "P3", "xy:x,y", "K:kelvin",
/// "<kelvin>K"; anything else D50. False, with x and y untouched, for an
/// "xy:" form without a comma.
bool targetWhiteFromText(const std::string& text, float& x, float& y);

/// The black-offset factor of a model's pre-gamma curve at a target contrast.
float contrastFactorFor(const std::string& displayName, float contrast);

} // namespace orvane
