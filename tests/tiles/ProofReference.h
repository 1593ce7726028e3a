#pragma once

// What a proof should look like, worked out by lcms2 alone, for the tests
// that hold the renderers' colours to it: press profiles Argyll's colprof
// makes from icc-profiles-free's data, display profiles, test tiles of
// photographs, ramps and random colours, and the reference colours.

#include <cstdint>
#include <string>
#include <vector>

#include "colour/ProfileManager.h"
#include "tiles/Bitmap.h"

namespace orvane::test {

/// A CMYK press profile colprof makes from a data set of icc-profiles-free
/// ("TR002", "FOGRA29L"), once a test program; empty without colprof or data.
std::string pressProfile(const std::string& dataSet);
/// lcms2's own sRGB profile written to a file.
std::string lcmsSRGBProfile();
inline const std::string kDebianAdobeRGB = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

/// Display id n reads profile n of the list while this lives.
class DisplayProfiles {
public:
    explicit DisplayProfiles(std::vector<std::string> paths);
    ~DisplayProfiles();
    DisplayProfiles(const DisplayProfiles&) = delete;
    DisplayProfiles& operator=(const DisplayProfiles&) = delete;

private:
    DisplayProfileServices mySaved;
};

/// 8-bit CMYK tiles, 256 x 256.
struct ProofTile {
    std::string name;
    Bitmap cmyk;
};
/// Two photographs (crops of Debian's wallpapers, separated through the press
/// profile), ramps (single inks, overprints, light tints) and random colours.
std::vector<ProofTile> proofTiles(const std::string& press);
/// A 256 x 256 crop of a photograph through the press profile; the photograph
/// is one of /usr/share/backgrounds, `left` and `top` in 0..1 of its free room.
Bitmap photographTile(const std::string& photo, const std::string& press, double left, double top);

/// lcms2 in floating point: the press profile to Lab D50 with the intent,
/// then the display profile's matrix and curves, no black-point compensation;
/// RGB rounded to 8 bits, three bytes a pixel.
std::vector<std::uint8_t> lcmsProof(const std::string& press, const std::string& display, const Bitmap& cmyk,
                                    int intent = 1);

/// Per-channel differences of an RGBA or RGB 8-bit bitmap from packed RGB.
struct Agreement {
    double mean[3] = {0, 0, 0};
    int p99[3] = {0, 0, 0};
    int largest[3] = {0, 0, 0};
    int worstPixel = 0; // where the largest difference is
    bool within(double meanLimit, int p99Limit) const;
    std::string text() const;
};
Agreement compareRGB(const Bitmap& rendered, const std::vector<std::uint8_t>& reference);
/// The same between two rendered bitmaps.
Agreement compareRGB(const Bitmap& a, const Bitmap& b);

} // namespace orvane::test
