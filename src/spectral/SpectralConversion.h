#pragma once

// Per-band weights that turn 31-band spectral pixels (400 to 700 nm at
// 10 nm, 32-bit floats) into XYZ under a chosen light, the pixel conversion
// itself, and the reshapes of spectral images between 32 channels a pixel
// and panels of 4 channels.
//
// The tile engine owns its pixel buffers and depends on this area, so the
// pixels cross here as plain float images; the engine wraps its bitmaps.
// A conversion belongs to one caller at a time.

#include "spectral/Spectrum.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

/// An image of 32-bit float samples, interleaved, rows from the top without
/// padding.
struct FloatImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 0;
    std::vector<float> samples;

    FloatImage() = default;
    FloatImage(int w, int h, int c) : width(w), height(h), channels(c), samples(std::size_t(w) * h * c, 0.0f) {}
    float* pixel(int x, int y) { return samples.data() + (std::size_t(y) * width + x) * channels; }
    const float* pixel(int x, int y) const { return samples.data() + (std::size_t(y) * width + x) * channels; }
};

class SpectralConversion {
public:
    SpectralConversion();
    virtual ~SpectralConversion();
    SpectralConversion(const SpectralConversion&) = delete;
    SpectralConversion& operator=(const SpectralConversion&) = delete;

    /// Fills the gamma table: entry i = round(255 (i / 65536)^(1 / 2.2)).
    void fillGammaTable();
    /// White scale, band weights and norms for one built-in light and
    /// observer; does nothing when the light is absent.
    void setup(const BuiltinIlluminant* illuminants, int illuminantIndex, const BuiltinObserver* observers,
               int observerIndex);
    /// Every pixel to 4 bytes R, G, B, 255 through `matrix` (XYZ to linear
    /// RGB, row-major, nine floats) and the gamma table; without a matrix to
    /// four 16-bit values X, Y, Z, 65535. `output` holds pixelCount pixels.
    virtual void convert(void* output, const float* matrix);

    std::int32_t start = 400;
    std::int32_t end = 700;
    std::int32_t interval = 10;
    std::int32_t stride = 32;
    std::int32_t pixelCount = 0;
    const float* pixels = nullptr; ///< not owned
    std::unique_ptr<std::uint8_t[]> gammaTable;
    float gamma = 2.2f;
    float gain = 1.0f;
    float whiteScale[3] = {0, 0, 0};
    std::unique_ptr<float[]> weights; ///< bandCount x 4
    float norm[3] = {0, 0, 0};
    std::int32_t bandCount = 0;
    std::int32_t firstBand = 0;
    std::int32_t bandStep = 1;
};

/// What the tile renderers read the spectral lookup from.
struct SpectralWeightsRecord {
    std::int32_t bandCount = 0;
    /// (bandCount + 1) x 40 pixels of 4 floats; the first bandCount pixels
    /// of the first row hold the band weights.
    std::unique_ptr<FloatImage> weightImage;
    float norm[3] = {0, 0, 0};
    float whiteScale[3] = {0, 0, 0};
    std::int32_t bitmapWidth = 0;
};

/// Weights of `spectral` (samples per pixel = its channels) under a
/// built-in light with the 2-degree observer; the record's previous weight
/// image is replaced.
void prepareSpectralWeights(SpectralWeightsRecord& record, const FloatImage& spectral, int illuminantIndex);

/// A 32-channel image as an image 8 times as wide of 4 channels: pixel
/// (x + width k, y) holds channels 4k..4k+3 of pixel (x, y). The source is
/// released. Any other image gives null and stays as it is.
std::unique_ptr<FloatImage> spectralBitmapToPanels(std::unique_ptr<FloatImage>& source);
/// The image itself when it has 32 channels; otherwise a 32-channel copy
/// with the missing channels 0, and the source is released.
std::unique_ptr<FloatImage> padTo32Channels(std::unique_ptr<FloatImage>& source);

} // namespace orvane
