#pragma once

// Spectra and their integration to XYZ. Free functions without state: they
// may be called from any thread at once. A SpectrumRecord is a plain value of
// about a kilobyte, passed by pointer and copied whole.
//
// Every integration brings its spectrum to 5 nm first (20 nm through the
// smooth halving, 10 nm through the linear one) and works on a copy: the
// caller's spectrum is never changed. The interval functions and
// resampleSpectrum change their record in place.

#include <cstdint>

namespace orvane {

/// The most samples a spectrum holds.
inline constexpr int kSpectrumCapacity = 120;

/// A spectrum from `start` to `end` nm every `interval` nm. Value i belongs to
/// start + i * interval; (end - start) / interval + 1 of them are in use and
/// the slots beyond carry no meaning.
struct SpectrumRecord {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t interval = 0;
    double values[kSpectrumCapacity] = {};
};

/// Number of values in use: 0 for a record without a valid range, never more
/// than kSpectrumCapacity, so a damaged record can't send a loop past the end.
int spectrumCount(const SpectrumRecord& spectrum);

/// A read-only illuminant table: relative powers, 100 near 560 nm.
struct BuiltinIlluminant {
    const char* name;
    std::int32_t start;
    std::int32_t end;
    std::int32_t interval;
    const float* values;
};

/// A read-only observer table of (x-bar, y-bar, z-bar) triples.
struct BuiltinObserver {
    const char* name;
    std::int32_t start;
    std::int32_t end;
    std::int32_t interval;
    const float (*values)[3];
};

/// Indices into builtinIlluminants().
enum BuiltinIlluminantIndex : int {
    kIlluminantSE = 0,
    kIlluminantA = 1,
    kIlluminantB = 2,
    kIlluminantC = 3,
    kIlluminantD50 = 4,
    kIlluminantD55 = 5,
    kIlluminantD65 = 6,
    kIlluminantD75 = 7,
    kIlluminantF2 = 8,
    kIlluminantUV = 9,
};
inline constexpr int kBuiltinIlluminantCount = 10;

/// Indices into builtinObservers().
enum BuiltinObserverIndex : int {
    kObserver2Degree = 0,
    kObserver10Degree = 1,
};
inline constexpr int kBuiltinObserverCount = 2;

/// The ten built-in illuminants "SE", "A", "B", "C", "D50", "D55", "D65",
/// "D75", "F2", "UV". Built on first use; safe from any thread.
const BuiltinIlluminant* builtinIlluminants();
/// The 2-degree (1931) and 10-degree (1964) observers, 360 to 780 nm at 5 nm.
const BuiltinObserver* builtinObservers();

/// Copies a table entry into a record, widening the values to double.
void copySpectrum(const BuiltinIlluminant& entry, SpectrumRecord* out);

/// A 10 nm spectrum becomes 5 nm by linear midpoints; others are left alone.
void interpolate10To5(SpectrumRecord* spectrum);
/// A 20 nm spectrum becomes 10 nm by linear midpoints; others are left alone.
void interpolate20To10Linear(SpectrumRecord* spectrum);
/// A 20 nm spectrum becomes 10 nm through a smooth curve; the midpoints are
/// limited to 0..200. Returns 0, or -108 when the curve can't be allocated
/// (the record is then unchanged).
std::int16_t interpolate20To10Smooth(SpectrumRecord* spectrum);

/// Picks the samples of a coarser grid; never refines (a finer interval
/// leaves the record as it is).
void resampleSpectrum(SpectrumRecord* spectrum, int newStart, int newEnd, int newInterval);
/// Widens the range, repeating the first and last values.
void extendSpectrumRange(SpectrumRecord* spectrum, int newStart, int newEnd);

/// XYZ under equal energy: a spectrum of all 1 gives (1, 1, 1).
void spectrumToXYZIndexed(const SpectrumRecord* spectrum, float* xyz, const BuiltinObserver* observers,
                          int observerIndex);
/// XYZ under `weighting`, scaled so that a spectrum of all 1 has Y = 1.
void spectrumToXYZWeighted(const SpectrumRecord* spectrum, float* xyz, const SpectrumRecord* weighting,
                           const BuiltinObserver* observers, int observerIndex);
/// XYZ and Lab under `illuminant`; the Lab is against the illuminant's white.
void spectrumToXYZ(const SpectrumRecord* spectrum, float* xyz, float* lab, const SpectrumRecord* illuminant,
                   const BuiltinObserver* observers, int observerIndex);
/// spectrumToXYZ under the built-in D50 and the 2-degree observer.
void spectrumToXYZ_D50(const SpectrumRecord* spectrum, float* xyz, float* lab);
/// XYZ under a built-in illuminant taken as value / 100, not normalised.
void spectrumToXYZWithIlluminant(const SpectrumRecord* spectrum, float* xyz, const BuiltinIlluminant* illuminants,
                                 int illuminantIndex, const BuiltinObserver* observers, int observerIndex);
/// spectrumToXYZWithIlluminant with D50 and the 2-degree observer.
void spectrumToXYZ_D50Builtin(const SpectrumRecord* spectrum, float* xyz);

/// Distance between two spectra after scaling the second to the first's mean.
/// Both records may be resampled in place, and the second is left scaled.
float spectrumDistance(SpectrumRecord* first, SpectrumRecord* second);

} // namespace orvane
