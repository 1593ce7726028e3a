#pragma once

// The spectral tint model of one spot colour: tone curves per wavelength
// through its tint series on paper, over a 50 % black and over solid black,
// and a background axis from paper to solid black for every tint level. The
// tile engine draws a spot from the spectra this produces. One caller at a
// time; the curves are built on the first producer call.

#include "colour/ToneCurve.h"
#include "spectral/CIEData.h"
#include "spectral/Spectrum.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

/// Tint levels of the background axis.
inline constexpr int kSpotBackgroundLevels = 32;

class SpectralSpotProcess {
public:
    SpectralSpotProcess();
    ~SpectralSpotProcess();
    SpectralSpotProcess(const SpectralSpotProcess&) = delete;
    SpectralSpotProcess& operator=(const SpectralSpotProcess&) = delete;

    /// Copies `count` tint rows (their tint percent in deltaE). 0; -108 when
    /// the copy can't be had; -1 for a negative range; -2 for more than 120
    /// values in the first row.
    std::int16_t load(const CIEPatch* rows, int count);

    /// Appends the solid on the substrate. Both spectra are resampled in
    /// place to the solid's grid; only the substrate enters the result.
    std::int16_t solidOnSubstrate(std::vector<SpectrumRecord>& out, SpectrumRecord* substrate,
                                  SpectrumRecord* second);
    /// Appends (3 + 32) x levels spectra: paper, grey and black series, then
    /// the background axis of every tint level. -2 without paper rows.
    std::int16_t tintSpectra(std::vector<SpectrumRecord>& out, int levels, SpectrumRecord* substrate,
                             SpectrumRecord* second);
    /// tintSpectra with tints below `minimumTint` raised to it.
    std::int16_t tintSpectraFrom(std::vector<SpectrumRecord>& out, int levels, SpectrumRecord* substrate,
                                 SpectrumRecord* second, float minimumTint);

    /// The per-wavelength tint curves; -2 without rows or paper rows.
    std::int16_t build();
    std::int16_t buildBackgroundCurves();

    std::int32_t wavelengthCount = 0;
    std::int32_t rowCount = 0;
    std::int32_t extraRowCount = 0;
    float blackReference = 0;
    std::unique_ptr<CIEPatch[]> rows;
    std::unique_ptr<CIEPatch[]> extraRows;
    CIEPatch templateRow{};
    std::unique_ptr<ToneCurve[]> paperCurves;
    std::unique_ptr<ToneCurve[]> blackCurves;
    std::unique_ptr<ToneCurve[]> greyCurves;
    std::unique_ptr<ToneCurve[]> backgroundCurves; ///< kSpotBackgroundLevels x kSpectrumCapacity
    bool built = false;

private:
    std::int16_t ensureBuilt();
    std::int16_t produce(std::vector<SpectrumRecord>& out, int levels, SpectrumRecord* substrate,
                         SpectrumRecord* second, float minimumTint, bool raiseTints);
};

/// A tint curve read at `percent`: the table entry nearest 2.55 x percent,
/// back on the percent scale.
float readTintCurve(const ToneCurve& curve, float percent);

} // namespace orvane
