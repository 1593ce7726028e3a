/*
 * Turns reflectance spectra into XYZ and Lab, and holds the built-in lights and observers along
 * with the resampling that makes their grids fit. The XYZ calls work on a copy of the spectrum,
 * which is brought to 5 nm where its interval allows and then walked in step with the observer
 * and, if there is one, the light. That walk divides by the observer's sum alone, so callers scale
 * the light beforehand. Grids that don't fit give zeros and no error code. The resampling
 * functions and the distance, in contrast, change the records they are given.
 */
#include "spectral/Spectrum.h"

#include "colour/Colorimetry.h"
#include "colour/ToneCurve.h"
#include "spectral/detail/CieTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace orvane {

namespace {

constexpr int kFullRangeCount = 107; // 300..830 nm at 5 nm

double twoDecimals(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Illuminant A as Planck's law at 2848 K with c2 = 1.435e7 nm K, the
// definition that gives the tabulated values (the same curve as 2856 K with
// today's c2), normalised to 100 at 560 nm.
void fillIlluminantA(float* out)
{
    constexpr double c2 = 1.435e7;
    constexpr double kelvin = 2848.0;
    // Index 52 is 560 nm, where the power and the exponentials cancel and the table reads exactly
    // 100.
    const double at560 = std::exp(c2 / (kelvin * 560.0)) - 1.0;
    for (int i = 0; i < kFullRangeCount; ++i) {
        const double nm = 300.0 + 5.0 * i;
        out[i] = float(twoDecimals(100.0 * std::pow(560.0 / nm, 5.0) * at560 / (std::exp(c2 / (kelvin * nm)) - 1.0)));
    }
}

// A CIE daylight illuminant from the S0, S1, S2 basis: the nominal
// temperature is moved to today's c2 (x 1.4388 / 1.4380), M1 and M2 are
// rounded to three decimals, as the published D50, D55, D65 and D75 tables
// were made.
void fillDaylight(double nominalKelvin, float* out)
{
    // A nominal 5000 becomes about 5002.8 K, and 6500 about 6503.6 K.
    const double t = nominalKelvin * 1.4388 / 1.4380;
    double x;
    // The daylight locus has one polynomial up to 7000 K and another above. D50, D55 and D65 take
    // the first; D75, at about 7504 K, takes the second.
    if (t <= 7000.0) x = -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063;
    else x = -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
    const double y = -3.000 * x * x + 2.870 * x - 0.275;
    const double m = 0.0241 + 0.2562 * x - 0.7341 * y;
    const double m1 = std::round((-1.3515 - 1.7703 * x + 5.9114 * y) / m * 1000.0) / 1000.0;
    const double m2 = std::round((0.0300 - 31.4424 * x + 30.0717 * y) / m * 1000.0) / 1000.0;
    for (int i = 0; i < kFullRangeCount; ++i)
        out[i] = float(twoDecimals(detail::kDaylightS0[i] + m1 * detail::kDaylightS1[i] + m2 * detail::kDaylightS2[i]));
}

// The entries point into arrays of the same object, so a copy would still refer to the original's
// memory. builtinIlluminants therefore keeps a single instance in place.
struct IlluminantStore {
    float equalEnergy[kFullRangeCount];
    float a[kFullRangeCount];
    float c[kFullRangeCount];
    float d50[kFullRangeCount];
    float d55[kFullRangeCount];
    float d65[kFullRangeCount];
    float d75[kFullRangeCount];
    BuiltinIlluminant entries[kBuiltinIlluminantCount];

    IlluminantStore()
    {
        std::fill(std::begin(equalEnergy), std::end(equalEnergy), 1.0f);
        fillIlluminantA(a);
        // C is tabulated up to 780 nm; the rest of its range never meets an
        // observer and repeats the last value.
        std::copy(detail::kIlluminantCTable, detail::kIlluminantCTable + detail::kIlluminantCCount, c);
        std::fill(c + detail::kIlluminantCCount, c + kFullRangeCount, detail::kIlluminantCTable[detail::kIlluminantCCount - 1]);
        fillDaylight(5000.0, d50);
        fillDaylight(5500.0, d55);
        fillDaylight(6500.0, d65);
        // Filled from 300 nm like the others; the D75 entry below starts four samples in, at 300 +
        // 4 * 5 = 320 nm.
        fillDaylight(7500.0, d75);
        entries[kIlluminantSE] = {"SE", 300, 830, 5, equalEnergy};
        entries[kIlluminantA] = {"A", 300, 830, 5, a};
        entries[kIlluminantB] = {"B", 340, 770, 5, detail::kIlluminantBTable};
        entries[kIlluminantC] = {"C", 300, 830, 5, c};
        entries[kIlluminantD50] = {"D50", 300, 830, 5, d50};
        entries[kIlluminantD55] = {"D55", 300, 830, 5, d55};
        entries[kIlluminantD65] = {"D65", 300, 830, 5, d65};
        // D75 is offered over 320..780 nm like the other daylight tables'
        // defined part.
        entries[kIlluminantD75] = {"D75", 320, 780, 5, d75 + 4};
        entries[kIlluminantF2] = {"F2", 380, 780, 5, detail::kIlluminantF2Table};
        entries[kIlluminantUV] = {"UV", 380, 750, 5, detail::kIlluminantUVTable};
    }
};

// Both tables hold 85 samples. pickObserver recognises this array by its address and can then
// check the index.
const BuiltinObserver kObservers[kBuiltinObserverCount] = {
    {"2", 360, 780, 5, detail::kObserver2Table},
    {"10", 360, 780, 5, detail::kObserver10Table},
};

// A record's wavelength count without the clamp, in 64 bits so that a
// damaged range can't overflow.
std::int64_t rawCount(std::int64_t start, std::int64_t end, std::int64_t interval)
{
    // Both ends count, so 400 to 700 at 10 gives 31. A reversed range or an interval of 0 or less
    // gives 0, which the callers treat as an empty table.
    if (interval <= 0 || end < start) return 0;
    return (end - start) / interval + 1;
}

// Keeps the samples and puts the mean of two neighbours between them: 31 values at 10 nm become 61
// at 5 nm, and 40 and 50 get a 45 in between. Another interval than the one named by from is left
// alone, so a second call changes nothing. The value of to must be half of from.
void halveInterval(SpectrumRecord* spectrum, int from, int to)
{
    if (spectrum->interval != from) return;
    const int n = spectrumCount(*spectrum);
    if (n == 0) return;
    // A spectrum whose halving would not fit the record stays as it is; the
    // integrations then refuse its interval instead of reading past the end.
    if (rawCount(spectrum->start, spectrum->end, to) > kSpectrumCapacity) return;
    double halved[kSpectrumCapacity] = {};
    for (int i = 0; i < n; ++i) {
        halved[2 * i] = spectrum->values[i];
        if (i + 1 < n) halved[2 * i + 1] = (spectrum->values[i] + spectrum->values[i + 1]) / 2.0;
    }
    std::copy(std::begin(halved), std::end(halved), spectrum->values);
    spectrum->interval = to;
}

// A 20 nm spectrum takes two steps, curved to 10 nm and then linear to 5. The status can be
// dropped: after a failure the spectrum is still at 20 nm, the second step skips it, and integrate
// rejects that interval against a 5 nm observer, leaving zeros.
void toFiveNanometres(SpectrumRecord* spectrum)
{
    (void)interpolate20To10Smooth(spectrum);
    interpolate10To5(spectrum);
}

// One table of the integration walk.
struct Walked {
    std::int64_t start;
    std::int64_t end;
    std::int64_t interval;
    int count;
    // Index of the sample to read next; it starts to move once the walk has reached start.
    int position = 0;
    // Samples to move per step of the walk: 2 for a table twice as fine as the coarsest one.
    int advance = 1;
};

// The common integration walk. `weights` is null for equal energy.
// `observerMayBeFiner` allows an observer at half the spectrum's interval.
void integrate(const SpectrumRecord& spectrum, const BuiltinObserver& observer, const SpectrumRecord* weights,
               bool observerMayBeFiner, float* xyz)
{
    // Cleared first, so the early returns below leave zeros.
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    const int n = spectrumCount(spectrum);
    const int observerCount = int(std::min<std::int64_t>(rawCount(observer.start, observer.end, observer.interval), 1000));
    if (n == 0 || observerCount == 0 || !observer.values) return;
    const int weightCount = weights ? spectrumCount(*weights) : 0;
    if (weights && weightCount == 0) return;

    const std::int64_t oi = observer.interval, si = spectrum.interval;
    // A 5 nm observer takes a 5 nm spectrum, and a 10 nm one when observerMayBeFiner is set.
    const bool intervalsFit = oi == si || oi == 2 * si || (observerMayBeFiner && 2 * oi == si);
    if (!intervalsFit) return;

    Walked tables[3] = {{observer.start, observer.end, oi, observerCount},
                        {spectrum.start, spectrum.end, si, n},
                        {0, 0, 1, 0}};
    const int tableCount = weights ? 3 : 2;
    if (weights) tables[2] = {weights->start, weights->end, weights->interval, weightCount};

    std::int64_t step = 0, first = tables[0].start, last = tables[0].end;
    for (int t = 0; t < tableCount; ++t) {
        step = std::max(step, tables[t].interval);
        first = std::min(first, tables[t].start);
        last = std::max(last, tables[t].end);
    }
    // Each table moves by one or two samples a step; anything else would
    // pair values of different wavelengths.
    for (int t = 0; t < tableCount; ++t) {
        if (step % tables[t].interval != 0) return;
        tables[t].advance = int(step / tables[t].interval);
        if (tables[t].advance > 2) return;
    }

    double sum[3] = {}, plain[3] = {};
    // A wavelength counts where the tables overlap; elsewhere neither sum grows. A spectrum from
    // 400 to 700 nm is thus averaged over that range and not darkened by the observer's outer
    // parts. Positions count steps and not nanometres, so the tables' starts should lie a whole
    // number of steps apart.
    for (std::int64_t w = first; w <= last; w += step) {
        bool inside = true;
        for (int t = 0; t < tableCount; ++t)
            inside = inside && w >= tables[t].start && w <= tables[t].end && tables[t].position < tables[t].count;
        if (inside) {
            const float* bar = observer.values[tables[0].position];
            const double r = spectrum.values[tables[1].position];
            const double e = weights ? weights->values[tables[2].position] : 1.0;
            for (int k = 0; k < 3; ++k) {
                sum[k] += double(bar[k]) * e * r;
                plain[k] += bar[k];
            }
        }
        for (int t = 0; t < tableCount; ++t)
            if (w >= tables[t].start) tables[t].position += tables[t].advance;
    }
    // Dividing by the observer's own sum gives 1 in each channel for an all-ones spectrum under
    // equal energy. The level of the light is not divided out here.
    for (int k = 0; k < 3; ++k) xyz[k] = plain[k] != 0.0 ? float(sum[k] / plain[k]) : 0.0f;
}

// The weighting spectrum scaled so that a spectrum of all ones has Y = 1,
// at 5 nm. False when it has no luminance to scale by.
bool normalisedWeights(const SpectrumRecord& weighting, const BuiltinObserver* observers, int observerIndex,
                       SpectrumRecord* out, float* ownXYZ)
{
    *out = weighting;
    interpolate10To5(out);
    // Integrating the light as if it were a spectrum gives the Y that all ones would have under
    // it, so dividing by that Y makes it 1. The unscaled XYZ also goes back to the caller, and
    // spectrumToXYZ derives the white from it.
    spectrumToXYZIndexed(&weighting, ownXYZ, observers, observerIndex);
    // A NaN is not equal to 0, hence the second test.
    if (ownXYZ[1] == 0.0f || !std::isfinite(ownXYZ[1])) return false;
    const int n = spectrumCount(*out);
    for (int i = 0; i < n; ++i) out->values[i] /= ownXYZ[1];
    return true;
}

const BuiltinObserver* pickObserver(const BuiltinObserver* observers, int index)
{
    if (!observers || index < 0) return nullptr;
    // The built-in array is known; a caller's own array is trusted with its index.
    if (observers == kObservers && index >= kBuiltinObserverCount) return nullptr;
    return &observers[index];
}

} // namespace

// Limited to the record's capacity, so it can bound loops over the values even when the range is
// damaged. 0 means an empty or invalid grid.
int spectrumCount(const SpectrumRecord& spectrum)
{
    return int(std::min<std::int64_t>(rawCount(spectrum.start, spectrum.end, spectrum.interval), kSpectrumCapacity));
}

const BuiltinIlluminant* builtinIlluminants()
{
    // Built on the first call and kept at one address, which spectrumToXYZWithIlluminant compares
    // against to know the array's length.
    static const IlluminantStore store;
    return store.entries;
}

const BuiltinObserver* builtinObservers()
{
    return kObservers;
}

void copySpectrum(const BuiltinIlluminant& entry, SpectrumRecord* out)
{
    *out = SpectrumRecord{};
    out->start = entry.start;
    out->end = entry.end;
    out->interval = entry.interval;
    const int n = spectrumCount(*out);
    for (int i = 0; i < n && entry.values; ++i) out->values[i] = entry.values[i];
}

void interpolate10To5(SpectrumRecord* spectrum)
{
    halveInterval(spectrum, 10, 5);
}

void interpolate20To10Linear(SpectrumRecord* spectrum)
{
    halveInterval(spectrum, 20, 10);
}

// Fits a tone curve through the samples and reads it halfway between them; the given samples are
// carried over unchanged. If the curve can't be set up, its code is returned and the spectrum
// stays at 20 nm.
std::int16_t interpolate20To10Smooth(SpectrumRecord* spectrum)
{
    if (spectrum->interval != 20) return 0;
    const int n = spectrumCount(*spectrum);
    // The curve holds at most 101 points and the result must fit the record.
    if (n == 0 || n > kToneCurveMaxPoints || rawCount(spectrum->start, spectrum->end, 10) > kSpectrumCapacity)
        return 0;
    // A single sample has no neighbour, and the positions below divide by n - 1, so changing the
    // interval is enough.
    if (n == 1) {
        spectrum->interval = 10;
        return 0;
    }
    ToneCurve curve;
    std::int16_t status = 0;
    curve.initPlain(65536, &status);
    if (status != 0) return status;
    curve.pointCount = std::int16_t(n);
    for (int i = 0; i < n; ++i) {
        curve.pointX[i] = 100.0f * float(i) / float(n - 1);
        // Halved here and doubled on reading, so that values up to 200 fit the curve's 0 to 100
        // scale.
        curve.pointY[i] = float(spectrum->values[i] / 2.0);
    }
    curve.build();
    double smooth[kSpectrumCapacity] = {};
    for (int i = 0; i < n; ++i) {
        smooth[2 * i] = spectrum->values[i];
        if (i + 1 == n) break;
        // Midway between the table positions of samples i and i + 1. For 400 to 700 nm n is 16 and
        // sample 1 sits at 65535 / 15 = 4369, so the value at 410 nm comes from entry (0 + 4369) /
        // 2 = 2184.
        const int k = (int(65535.0 * (i + 1) / (n - 1)) + int(65535.0 * i / (n - 1))) / 2;
        smooth[2 * i + 1] = curve.wordTable[k] / 655.35 * 2.0;
    }
    std::copy(std::begin(smooth), std::end(smooth), spectrum->values);
    spectrum->interval = 10;
    return 0;
}

// Picks samples without averaging: from 5 to 10 nm it takes every second value. A finer target
// interval leaves the record untouched. The new interval should be a multiple of the old one,
// because the index moves by a whole-number factor.
void resampleSpectrum(SpectrumRecord* spectrum, int newStart, int newEnd, int newInterval)
{
    if (spectrum->interval <= 0 || newInterval <= 0) return;
    const int factor = newInterval / spectrum->interval;
    if (factor < 1) return;
    const SpectrumRecord old = *spectrum;
    const int oldCount = spectrumCount(old);
    *spectrum = SpectrumRecord{};
    spectrum->start = newStart;
    spectrum->end = newEnd;
    spectrum->interval = newInterval;
    const std::int64_t first = std::min(newStart, old.start), last = std::max(newEnd, old.end);
    std::int64_t i = 0, j = 0;
    // Each index starts moving at its own grid's start. With old 380 to 730 and new 400 to 700,
    // both at 10 nm, i has reached 2 when w is 400, so new value 0 is old value 2. New wavelengths
    // outside the old range keep what a fresh record holds.
    for (std::int64_t w = first; w <= last; w += newInterval) {
        const bool inNew = w >= newStart && w <= newEnd, inOld = w >= old.start && w <= old.end;
        if (inNew && inOld && j < kSpectrumCapacity && i < oldCount) spectrum->values[j] = old.values[i];
        if (w >= newStart) ++j;
        if (w >= old.start) i += factor;
        // Stops once the new record is full and the old one used up, instead of walking a very
        // long range to its end.
        if (j >= kSpectrumCapacity && i >= oldCount) break;
    }
}

// Widens to the union of both ranges and repeats the edge values. Stretching 400 to 700 nm at 10
// nm to 360 to 780 gives 43 values, the first four being copies of the one at 400. A result too
// long for the record leaves it unchanged.
void extendSpectrumRange(SpectrumRecord* spectrum, int newStart, int newEnd)
{
    const int n = spectrumCount(*spectrum);
    if (n == 0) return;
    const std::int64_t interval = spectrum->interval;
    const std::int64_t first = std::min(newStart, spectrum->start), last = std::max(newEnd, spectrum->end);
    const std::int64_t count = rawCount(first, last, interval);
    if (count > kSpectrumCapacity) return;
    const SpectrumRecord old = *spectrum;
    for (std::int64_t k = 0; k < kSpectrumCapacity; ++k) {
        double v = 0.0;
        if (k < count) {
            const std::int64_t w = first + k * interval;
            if (w < old.start) v = old.values[0];
            else if (w > old.end) v = old.values[n - 1];
            else v = old.values[std::min<std::int64_t>((w - old.start) / interval, n - 1)];
        }
        spectrum->values[k] = v;
    }
    spectrum->start = std::int32_t(first);
    spectrum->end = std::int32_t(last);
}

// The equal-energy case, where a spectrum of all ones gives 1 in each channel. normalisedWeights
// uses it to measure a light.
void spectrumToXYZIndexed(const SpectrumRecord* spectrum, float* xyz, const BuiltinObserver* observers,
                          int observerIndex)
{
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    const BuiltinObserver* observer = pickObserver(observers, observerIndex);
    if (!observer) return;
    SpectrumRecord copy = *spectrum;
    toFiveNanometres(&copy);
    integrate(copy, *observer, nullptr, true, xyz);
}

// The light is scaled first, so a flat spectrum of 100 has Y = 100. The spectrum is not extended,
// and wavelengths it lacks drop out of the average.
void spectrumToXYZWeighted(const SpectrumRecord* spectrum, float* xyz, const SpectrumRecord* weighting,
                           const BuiltinObserver* observers, int observerIndex)
{
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    const BuiltinObserver* observer = pickObserver(observers, observerIndex);
    if (!observer) return;
    SpectrumRecord weights;
    float ownXYZ[3];
    if (!normalisedWeights(*weighting, observers, observerIndex, &weights, ownXYZ)) return;
    SpectrumRecord copy = *spectrum;
    toFiveNanometres(&copy);
    integrate(copy, *observer, &weights, true, xyz);
}

void spectrumToXYZ(const SpectrumRecord* spectrum, float* xyz, float* lab, const SpectrumRecord* illuminant,
                   const BuiltinObserver* observers, int observerIndex)
{
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    lab[0] = lab[1] = lab[2] = 0.0f;
    const BuiltinObserver* observer = pickObserver(observers, observerIndex);
    if (!observer) return;
    SpectrumRecord copy = *spectrum;
    // Without this, a spectrum starting at 400 nm would be averaged over its own range alone. A
    // late start triggers it, and both ends are then filled out to the observer's range.
    if (copy.start > observer->start) extendSpectrumRange(&copy, observer->start, observer->end);
    SpectrumRecord weights;
    float own[3];
    if (!normalisedWeights(*illuminant, observers, observerIndex, &weights, own)) return;
    toFiveNanometres(&copy);
    integrate(copy, *observer, &weights, true, xyz);
    // The light's own XYZ brought to Y = 100: 48, 50, 41 gives a white of 96, 100, 82. The divisor
    // can't be 0, since normalisedWeights has returned true.
    const float white[3] = {own[0] * 100.0f / own[1], 100.0f, own[2] * 100.0f / own[1]};
    XYZ2Lab(xyz, lab, white);
}

void spectrumToXYZ_D50(const SpectrumRecord* spectrum, float* xyz, float* lab)
{
    SpectrumRecord d50;
    copySpectrum(builtinIlluminants()[kIlluminantD50], &d50);
    spectrumToXYZ(spectrum, xyz, lab, &d50, kObservers, kObserver2Degree);
}

void spectrumToXYZWithIlluminant(const SpectrumRecord* spectrum, float* xyz, const BuiltinIlluminant* illuminants,
                                 int illuminantIndex, const BuiltinObserver* observers, int observerIndex)
{
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    const BuiltinObserver* observer = pickObserver(observers, observerIndex);
    if (!observer || !illuminants || illuminantIndex < 0) return;
    if (illuminants == builtinIlluminants() && illuminantIndex >= kBuiltinIlluminantCount) return;
    SpectrumRecord light;
    copySpectrum(illuminants[illuminantIndex], &light);
    const int n = spectrumCount(light);
    // A fixed 100 and not the light's own Y, so the Y of an all-ones spectrum follows the level of
    // the light.
    for (int i = 0; i < n; ++i) light.values[i] /= 100.0;
    SpectrumRecord copy = *spectrum;
    toFiveNanometres(&copy);
    // With false, a spectrum still at 10 nm gives zeros against a 5 nm observer, where the other
    // XYZ calls accept it.
    integrate(copy, *observer, &light, false, xyz);
}

void spectrumToXYZ_D50Builtin(const SpectrumRecord* spectrum, float* xyz)
{
    spectrumToXYZWithIlluminant(spectrum, xyz, builtinIlluminants(), kIlluminantD50, kObservers, kObserver2Degree);
}

// Compares shape and not level, and writes to both arguments: they may be resampled, and the
// second is scaled to the mean of the first. The result is the root of the summed squares, so it
// grows with the number of samples. An empty spectrum also gives 0.
float spectrumDistance(SpectrumRecord* first, SpectrumRecord* second)
{
    // Equal counts are compared index by index, so such spectra need to share a grid already.
    // Otherwise both move to the common range at the coarser interval: 380 to 730 at 10 nm against
    // 400 to 700 at 20 nm leaves 16 values each.
    if (spectrumCount(*first) != spectrumCount(*second)) {
        const int start = std::max(first->start, second->start);
        const int end = std::min(first->end, second->end);
        const int interval = std::max(first->interval, second->interval);
        resampleSpectrum(first, start, end, interval);
        resampleSpectrum(second, start, end, interval);
    }
    const int n = spectrumCount(*first);
    const int m = spectrumCount(*second);
    if (n == 0 || m == 0) return 0.0f;
    double sumFirst = 0, sumSecond = 0;
    for (int i = 0; i < n; ++i) {
        sumFirst += first->values[i];
        sumSecond += second->values[i];
    }
    // A second spectrum without any power can't be scaled; it is compared as it is.
    const double h = sumSecond != 0.0 ? (sumFirst / n) / (sumSecond / m) : 1.0;
    // With means of 40 and 20, h is 2 and the second spectrum is doubled.
    for (int i = 0; i < m; ++i) second->values[i] *= h;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const double d = first->values[i] - second->values[i];
        squares += d * d;
    }
    return float(std::sqrt(squares));
}

} // namespace orvane
