#pragma once

// The BenQ display exports: a host that loads the client's library finds the
// BenQ display among the attached ones, reads its serial number and
// firmware, sets its calibration mode, its target primaries and white point,
// and the gamut a validation checks against. Thin adapters over the current
// BenQ monitor plug-in; without a calibrator or that plug-in they answer
// their empty value and change nothing.
//
// Threads: the host's. No lock; the plug-in serialises its display access.

#include <string>

#include "foundation/Export.h"

namespace orvane {

/// The primaries of a named gamut: red x, green x, blue x, red y, green y,
/// blue y (all zero: the panel's own). Exact names; any other is Adobe RGB.
struct BenQPrimaries {
    double redX, greenX, blueX, redY, greenY, blueY;
};
BenQPrimaries namedGamutPrimaries(const std::string& name);

} // namespace orvane

ORVANE_EXPORTS_BEGIN
ORVANE_EXPORT bool isBENQConnected();
ORVANE_EXPORT bool isMultiBenQDisplays();
/// The first "SW" display the BenQ plug-in answers for; -1 when none, 0
/// without a calibrator. The last display tried stays current.
ORVANE_EXPORT int getBestBenQDisplayIndex();
ORVANE_EXPORT std::string getBenQSerialNumber();
ORVANE_EXPORT std::string getFirmwareVersion();
ORVANE_EXPORT void benqSetCalibrationMode(int mode, bool apply);
/// Stores the reset flag word; always 0.
ORVANE_EXPORT int resetFlags(int flags);
/// One line of "BenQ.log".
ORVANE_EXPORT void logBenQ(const char* text);
/// The named gamut's primaries to the plug-in, then its validation targets.
ORVANE_EXPORT void sendPrimariesToSDK(const char* name);
ORVANE_EXPORT void setRGBPrimaries(double redX, double greenX, double blueX, double redY, double greenY, double blueY,
                                   bool recompute);
/// The plug-in's validation targets of the gamut, handed to the calibrator.
ORVANE_EXPORT void setGamutTargetType4Validation(const char* name);
/// "D50", "D65", "P3" or "xy:x,y" for the plug-in's matrix; 0.
ORVANE_EXPORT int setTemperature4MatrixCalculation(const char* whitePoint);
ORVANE_EXPORTS_END
