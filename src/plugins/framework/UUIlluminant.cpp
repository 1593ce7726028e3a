/*
 * Keeps one selected illuminant and observer and converts colours relative to their white point.
 * select() sets the pair and discards the cached white; whiteXYZ() integrates the illuminant's
 * spectrum on first use, and the xyY, XYZ and Lab conversions take their white from it. Without a
 * selected spectrum, the queries and conversions report kUUERR_nilPtr.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "colour/Colorimetry.h"
#include "colour/LabWords.h"
#include "plugins/framework/UUSound.h"

namespace orvane {

namespace {

// The ten illuminants of the spectral tables, then an empty entry.
constexpr std::int32_t kFilledEntries = 10;

} // namespace

UUIlluminant::UUIlluminant()
{
    init(1);
}

int UUIlluminant::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUBase::init(0) : 0;
    setClassName("UUIlluminant");
    currentIndex = currentObserver = -1;
    current = nullptr;
    whiteComputed = 0;
    select(kIlluminantD65, kObserver2Degree);
    return r;
}

int UUIlluminant::select(std::int32_t index, std::int32_t observer)
{
    // The test of current matters after a refused selection: the old index and observer are still
    // stored then, but the spectrum is gone, so choosing the old pair again must run through.
    if (index == currentIndex && observer == currentObserver && current) return 0;
    current = nullptr;
    whiteComputed = 0;
    std::fill(std::begin(white), std::end(white), 0.0f);
    if (index < 0 || index >= kEntries || observer < 0 || observer > 1) return reportError(kUUERR_invalid);
    currentIndex = index;
    currentObserver = observer;
    // An accepted index of 10 or more leaves current null and still returns 0; the missing
    // spectrum shows only when a later call needs it.
    if (index < kFilledEntries) current = &builtinIlluminants()[index];
    return 0;
}

int UUIlluminant::name(std::string& text)
{
    text.clear();
    if (!current) return reportError(kUUERR_nilPtr);
    text = current->name;
    return 0;
}

std::int32_t UUIlluminant::indexOf(const char* text)
{
    if (!text) return kNotFound;
    for (std::int32_t i = 0; i < kFilledEntries; ++i)
        if (std::strcmp(builtinIlluminants()[i].name, text) == 0) return i;
    return kNotFound;
}

int UUIlluminant::spectrum(SpectrumRecord* record, std::string* text)
{
    if (!current) return reportError(kUUERR_nilPtr);
    if (record) copySpectrum(*current, record);
    if (text) *text = current->name;
    return 0;
}

int UUIlluminant::whiteXYZ(float* X, float* Y, float* Z)
{
    if (!current) return reportError(kUUERR_nilPtr);
    if (!whiteComputed) {
        SpectrumRecord light;
        copySpectrum(*current, &light);
        float xyz[3];
        spectrumToXYZIndexed(&light, xyz, builtinObservers(), currentObserver);
        // Scales the white to Y = 100: a raw X of 1.9 with Y of 2 becomes 95. A zero, negative or
        // non-finite Y leaves the white at zero, and the flag below stops another attempt until
        // the next select().
        if (xyz[1] > 0.0f && std::isfinite(xyz[1])) {
            white[0] = xyz[0] * 100.0f / xyz[1];
            white[1] = 100.0f;
            white[2] = xyz[2] * 100.0f / xyz[1];
        }
        whiteComputed = 1;
    }
    if (X) *X = white[0];
    if (Y) *Y = white[1];
    if (Z) *Z = white[2];
    return 0;
}

int UUIlluminant::whiteXyY(float* x, float* y, float* Y)
{
    float w[3];
    if (!current) return reportError(kUUERR_nilPtr);
    whiteXYZ(&w[0], &w[1], &w[2]);
    float xx = 0, yy = 0, YY = 0;
    XYZ2xyY(w[0], w[1], w[2], &xx, &yy, &YY);
    if (x) *x = xx;
    if (y) *y = yy;
    if (Y) *Y = YY;
    return 0;
}

int UUIlluminant::toLab16(const float* xyz, const SpectrumRecord* sample, std::uint16_t* out)
{
    if (!out) return reportError(kUUERR_nilPtr);
    // Encoded as it stands when there is no illuminant, or neither a sample nor an XYZ value, so a
    // non-null out is filled even on the error return. A sample takes precedence over xyz.
    float lab[3] = {50.0f, 0.0f, 0.0f};
    if (current && sample) {
        SpectrumRecord light;
        copySpectrum(*current, &light);
        float measured[3];
        spectrumToXYZ(sample, measured, lab, &light, builtinObservers(), currentObserver);
    } else if (current && xyz) {
        xyzToLab(xyz, lab);
    }
    // As the engine's transforms, which the colour worlds are, read Lab.
    const std::array<std::uint16_t, 3> words = encodeLab16(lab, engineLabEncoding());
    std::copy(words.begin(), words.end(), out);
    return current ? 0 : reportError(kUUERR_nilPtr);
}

int UUIlluminant::labToXYZ(const float* lab, float* xyz)
{
    if (!current || !lab || !xyz) return reportError(kUUERR_nilPtr);
    float w[3];
    whiteXYZ(&w[0], &w[1], &w[2]);
    Lab2XYZ(lab, xyz, w);
    return 0;
}

int UUIlluminant::xyzToLab(const float* xyz, float* lab)
{
    if (!current || !xyz || !lab) return reportError(kUUERR_nilPtr);
    float w[3];
    whiteXYZ(&w[0], &w[1], &w[2]);
    XYZ2Lab(xyz, lab, w);
    return 0;
}

} // namespace orvane
