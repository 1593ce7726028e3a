#pragma once

// The library layers' backends that reach real instruments through argyll's
// spotread. Each turns its library's calls into a session's arguments,
// readings and calibrations, and spotread's failures into its own codes:
//
//   failure            i1d3   I1_/I1PRO3_   DCX_/DC_ (detailed)   i1Studio
//   wrong position     54 *   54            0x10004               7
//   needs calibration  13     13            0x10004               6
//   no instrument      12     12            0x10012               2
//   communication      52     52            0x10004               3
//   time-out           131    52            0x10006               3
//
// (* the i1Display Pro's diffuser check reads position 1 instead.)

#include <memory>

#include "devices/vendor/I1StudioLibrary.h"
#include "devices/vendor/I1d3Library.h"
#include "devices/vendor/SpyderLibraries.h"
#include "devices/vendor/XriteLibraries.h"
#include "devices/vendor/spotread/SpotreadSession.h"

namespace orvane {

std::shared_ptr<I1d3Backend> makeSpotreadI1d3(const spotread::SpotreadSettings& settings);
/// The SpyderX (`x` true) or a Spyder3, 4 or 5.
std::shared_ptr<SpyderBackend> makeSpotreadSpyder(const spotread::SpotreadSettings& settings, bool x);
std::shared_ptr<XriteBackend> makeSpotreadXrite(const spotread::SpotreadSettings& settings, XriteLibrary library);
std::shared_ptr<I1StudioBackend> makeSpotreadI1Studio(const spotread::SpotreadSettings& settings);

} // namespace orvane
