/*
 * Turns spectral pixels into XYZ words or display bytes, and reshapes spectral images for the
 * renderers. setup multiplies an observer by a light, band by band, into weights and norms;
 * convert sums each pixel against them and needs pixels, stride and pixelCount set beforehand.
 * prepareSpectralWeights runs the same setup but hands the weights over as an image instead of
 * converting. The two reshaping functions stand apart from this and consume their source image
 * when they succeed.
 */
#include "spectral/SpectralConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane {

namespace {

constexpr int kGammaEntries = 65536;
constexpr int kWeightRows = 40;
// 1/X, 1, 1/Z of the D65 and D50 whites: the renderers scale XYZ by them.
constexpr float kWhiteScaleD65[3] = {1.0520778f, 1.0f, 0.9181893f};
constexpr float kWhiteScaleD50[3] = {1.0371293f, 1.0f, 1.2122682f};

} // namespace

SpectralConversion::SpectralConversion() = default;
SpectralConversion::~SpectralConversion() = default;

void SpectralConversion::fillGammaTable()
{
    gammaTable.reset(new std::uint8_t[kGammaEntries]);
    for (int i = 0; i < kGammaEntries; ++i) {
        // Entry 16384 stands for 0.25 and becomes 136; the last entry rounds to 255.
        const double v = std::round(255.0 * std::pow(double(i) / 65536.0, double(0.45454544f)));
        gammaTable[i] = std::uint8_t(std::min(v, 255.0));
    }
}

void SpectralConversion::setup(const BuiltinIlluminant* illuminants, int illuminantIndex,
                               const BuiltinObserver* observers, int observerIndex)
{
    // The early returns leave the previous weights, norms and band count as they were.
    if (!illuminants || illuminantIndex < 0 || illuminantIndex >= kBuiltinIlluminantCount) return;
    if (!observers || observerIndex < 0 || observerIndex >= kBuiltinObserverCount) return;
    const BuiltinIlluminant& light = illuminants[illuminantIndex];
    const BuiltinObserver& observer = observers[observerIndex];
    if (!light.values || !observer.values || light.interval <= 0 || observer.interval <= 0) return;
    SpectrumRecord illuminant;
    copySpectrum(light, &illuminant);

    // Every light other than D65 gets the D50 scale.
    std::copy_n(illuminantIndex == kIlluminantD65 ? kWhiteScaleD65 : kWhiteScaleD50, 3, whiteScale);

    // The bands are the part of 400..700 nm that both the observer and the light cover; without an
    // overlap bandCount is 0.
    const int first = std::max({400, observer.start, illuminant.start});
    const int last = std::min({700, observer.end, illuminant.end});
    bandCount = last >= first ? (last - first) / 10 + 1 : 0;
    firstBand = (first - 400) / 10;
    // Steps and rows translate 10 nm bands into table rows. An observer from 380 nm at 5 nm would
    // start at row 4 for 400 nm and advance 2 rows a band.
    const int observerStep = std::max(1, 10 / observer.interval);
    const int lightStep = std::max(1, 10 / illuminant.interval);
    const int observerRow = (first - observer.start) / observer.interval;
    const int lightRow = (first - illuminant.start) / illuminant.interval;
    const int observerRows = (observer.end - observer.start) / observer.interval + 1;
    const int lightRows = spectrumCount(illuminant);

    // At least one band is allocated, so weights is non-null even without bands, and convert takes
    // non-null as ready.
    weights.reset(new float[std::size_t(std::max(bandCount, 1)) * 4]);
    double sums[3] = {0, 0, 0};
    int used = 0;
    for (int k = 0; k < bandCount; ++k) {
        const int o = observerRow + k * observerStep;
        const int l = lightRow + k * lightStep;
        if (o >= observerRows || l >= lightRows) break;
        const double s = illuminant.values[l];
        for (int c = 0; c < 3; ++c) {
            weights[k * 4 + c] = float(observer.values[o][c] * s / 100.0);
            // The norm sums the observer alone, without the light. With a light of 100 in every
            // band, a pixel of 1.0 throughout therefore comes out as X = Y = Z = 1.
            sums[c] += observer.values[o][c];
        }
        weights[k * 4 + 3] = 0.0f;
        ++used;
    }
    // The loop may stop early at the end of either table, so the count shrinks to the bands that
    // were filled.
    bandCount = used;
    for (int c = 0; c < 3; ++c) norm[c] = sums[c] > 0 ? float(1.0 / sums[c]) : 0.0f;
}

void SpectralConversion::convert(void* output, const float* matrix)
{
    if (!output || !pixels || !weights) return;
    if (matrix && !gammaTable) fillGammaTable();
    // Both pointers address the same output: 4 bytes a pixel with a matrix, 8 bytes without one.
    // The caller sizes the buffer to match.
    auto* bytes = static_cast<std::uint8_t*>(output);
    auto* words = static_cast<std::uint16_t*>(output);
    for (int p = 0; p < pixelCount; ++p) {
        const float* pixel = pixels + std::size_t(p) * stride;
        float xyz[3] = {0, 0, 0};
        for (int k = 0; k < bandCount; ++k) {
            const int band = firstBand + k * bandStep;
            // Bands beyond the channels of a pixel are left out, so that the read stays inside it.
            if (band >= stride) break;
            for (int c = 0; c < 3; ++c) xyz[c] += pixel[band] * weights[k * 4 + c];
        }
        for (int c = 0; c < 3; ++c) xyz[c] = std::min(xyz[c] * norm[c], 1.0f);
        if (matrix) {
            const float* m = matrix;
            // XYZ is a row vector here: X multiplies m[0..2], Y m[3..5] and Z m[6..8]. A matrix
            // meant for column vectors has to be transposed first.
            const float rgb[3] = {xyz[0] * m[0] + xyz[1] * m[3] + xyz[2] * m[6],
                                  xyz[0] * m[1] + xyz[1] * m[4] + xyz[2] * m[7],
                                  xyz[0] * m[2] + xyz[1] * m[5] + xyz[2] * m[8]};
            for (int c = 0; c < 3; ++c) {
                // A NaN sample passes min and clamp unchanged; it reads as black.
                const float v = std::clamp(rgb[c] * 65535.0f, 0.0f, 65535.0f);
                bytes[p * 4 + c] = gammaTable[v > 0.0f ? int(v) : 0];
            }
            bytes[p * 4 + 3] = 255;
        } else {
            // Negative sums (negative samples) and NaN would not fit a word.
            for (int c = 0; c < 3; ++c) words[p * 4 + c] = xyz[c] > 0.0f ? std::uint16_t(xyz[c] * 65535.0f) : 0;
            words[p * 4 + 3] = 65535;
        }
    }
}

void prepareSpectralWeights(SpectralWeightsRecord& record, const FloatImage& spectral, int illuminantIndex)
{
    SpectralConversion conversion;
    conversion.stride = spectral.channels;
    conversion.pixelCount = spectral.width * spectral.height;
    conversion.pixels = spectral.samples.data();
    conversion.fillGammaTable();
    conversion.setup(builtinIlluminants(), illuminantIndex, builtinObservers(), kObserver2Degree);

    record.bandCount = conversion.bandCount;
    // The extra column keeps the image from being empty when there are no bands.
    auto image = std::make_unique<FloatImage>(conversion.bandCount + 1, kWeightRows, 4);
    if (conversion.weights)
        std::copy_n(conversion.weights.get(), std::size_t(conversion.bandCount) * 4, image->samples.data());
    record.weightImage = std::move(image);
    std::copy_n(conversion.norm, 3, record.norm);
    std::copy_n(conversion.whiteScale, 3, record.whiteScale);
    record.bitmapWidth = spectral.width;
}

std::unique_ptr<FloatImage> spectralBitmapToPanels(std::unique_ptr<FloatImage>& source)
{
    if (!source || source->channels != 32) return nullptr;
    const FloatImage& from = *source;
    auto panels = std::make_unique<FloatImage>(from.width * 8, from.height, 4);
    // In an image 100 wide, channels 8..11 of the pixel at x = 5 (k = 2) land at x = 205.
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x)
            for (int k = 0; k < 8; ++k) std::copy_n(from.pixel(x, y) + 4 * k, 4, panels->pixel(x + from.width * k, y));
    // from refers to the source, so the release has to follow the copy.
    source.reset();
    return panels;
}

std::unique_ptr<FloatImage> padTo32Channels(std::unique_ptr<FloatImage>& source)
{
    if (!source) return nullptr;
    // The move leaves the caller's pointer null, just as the release below does.
    if (source->channels == 32) return std::move(source);
    const FloatImage& from = *source;
    auto padded = std::make_unique<FloatImage>(from.width, from.height, 32);
    // Channels past the 32nd are dropped; missing ones keep the 0 the image was created with.
    const int keep = std::min(from.channels, 32);
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x) std::copy_n(from.pixel(x, y), keep, padded->pixel(x, y));
    source.reset();
    return padded;
}

} // namespace orvane
