#pragma once

// A plausible reflectance spectrum (400 to 700 nm at 10 nm, percent) for a
// colour known only as XYZ: the standard printer profile's spectral model
// when it is available, otherwise a coarse search over three wavelength
// bands steered by CIEDE2000. Always returns 0 with a spectrum.
//
// The model object is created on the first call and kept for the life of
// the process; the calls are meant for one thread at a time.

#include "spectral/Spectrum.h"

#include <atomic>
#include <cstdint>

namespace orvane {

/// On by default; XYZ2SpectralUsingModel changes it for one call.
extern std::atomic<bool> useSpectralModel;

/// `xyz` on the 0..100 scale under `illuminant` and the observer.
std::int16_t XYZ2Spectral(const float* xyz, SpectrumRecord* out, const SpectrumRecord* illuminant,
                          const BuiltinObserver* observers, int observerIndex);
/// XYZ2Spectral with useSpectralModel set to `withModel` for the call.
std::int16_t XYZ2SpectralUsingModel(const float* xyz, SpectrumRecord* out, const SpectrumRecord* illuminant,
                                    const BuiltinObserver* observers, int observerIndex, bool withModel);

} // namespace orvane
