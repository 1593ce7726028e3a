#pragma once

// Making the standard printer profile: a copy of a printer profile (our
// set-up builds one with Argyll's colprof from the FOGRA39 characterisation
// data that Debian ships) that carries, in its 'targ' tag, a spectral
// characterisation target on a regular grid. The target's colours come from
// the source profile and its spectra are reconstructed from those colours,
// so the spectral model reproduces the profile's printing condition.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct StandardProfileGrid {
    std::vector<float> levels = {0, 10, 20, 40, 70, 100}; ///< percent along C, M, Y (or R, G, B)
    std::vector<float> blacks = {0, 40, 70, 100};         ///< percent, CMYK only
    /// Store the spectra as 'CIED' and the device values as 'DevD' (the older
    /// layout some printer profiles use) instead of one 'targ'.
    bool separateDeviceValues = false;
};

/// 0; -1 when the source can't be read, is no RGB or CMYK profile, or the
/// result can't be written.
std::int16_t makeStandardPrinterProfile(const std::string& sourceProfile, const std::string& outputProfile,
                                        const StandardProfileGrid& grid = {});

} // namespace orvane
