#pragma once

// Making the standard printer profile: a copy of a printer profile (our
// set-up builds one with Argyll's colprof from the FOGRA39 characterisation
// data that Debian ships) that carries, in its 'targ' tag, a spectral
// characterisation target on a regular grid. The target's colours come from
// the source profile and each spectrum is the smoothest reflectance with
// exactly that colour, so the spectral model reproduces the profile's
// printing condition, its saturated solids included.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// The default levels are those of the usual printed CMYK charts: the model
// blends spectra almost linearly between nodes, and printed reflectance is
// far from linear in ink, so gaps of 30 % there cost several units of chroma.
struct StandardProfileGrid {
    std::vector<float> levels = {0, 10, 20, 30, 40, 55, 70, 85, 100}; ///< percent along C, M, Y (or R, G, B)
    std::vector<float> blacks = {0, 20, 40, 60, 80, 100};             ///< percent, CMYK only
    /// Store the spectra as 'CIED' and the device values as 'DevD' (the older
    /// layout some printer profiles use) instead of one 'targ'.
    bool separateDeviceValues = false;
};

/// 0; -1 when the source can't be read, is no RGB or CMYK profile, or the
/// result can't be written.
std::int16_t makeStandardPrinterProfile(const std::string& sourceProfile, const std::string& outputProfile,
                                        const StandardProfileGrid& grid = {});

} // namespace orvane
