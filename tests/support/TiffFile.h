/*
 * Makes small TIFF pictures from a packed byte vector with libtiff. writeSolidTiff fills one
 * colour through solidPixels and passes it to writeTiff, which sets the tags first and then writes
 * the rows in order.
 */
#pragma once

// TIFF files tests write themselves with libtiff.

#include <tiffio.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace orvane::test {

/// An uncompressed TIFF of 8-bit samples (3: RGB, 4: RGBA with unassociated
/// alpha), rows top first.
inline bool writeTiff(const std::filesystem::path& path, int width, int height, int samples,
                      const std::vector<std::uint8_t>& pixels)
{
    std::filesystem::create_directories(path.parent_path());
    TIFF* tiff = TIFFOpen(path.string().c_str(), "w");
    if (!tiff) return false;
    // TIFFSetField is variadic, so the compiler converts nothing to the tag's type; the casts give
    // libtiff the widths it reads.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(samples));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, std::uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, std::uint16_t(COMPRESSION_NONE));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
    // RGB accounts for three samples; the fourth has to be declared as an extra one, here as alpha
    // not multiplied into the colours.
    if (samples == 4) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
    }
    bool ok = true;
    const std::size_t row = std::size_t(width) * std::size_t(samples);
    // A failed row ends the loop, yet the file is still closed below. With 6 RGBA pixels a row,
    // row 2 starts at byte 48.
    for (int y = 0; y < height && ok; ++y)
        ok = TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(pixels.data() + std::size_t(y) * row), std::uint32_t(y)) == 1;
    TIFFClose(tiff);
    return ok;
}

/// A width x height RGBA picture of one colour.
inline std::vector<std::uint8_t> solidPixels(int width, int height, std::array<std::uint8_t, 4> colour)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    // Steps a pixel at a time: 2 x 2 gives 16 bytes, with pixels at 0, 4, 8 and 12.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        for (std::size_t c = 0; c < 4; ++c) pixels[i + c] = colour[c];
    return pixels;
}

/// A solid RGBA TIFF.
inline bool writeSolidTiff(const std::filesystem::path& path, int width, int height, std::array<std::uint8_t, 4> colour)
{
    return writeTiff(path, width, height, 4, solidPixels(width, height, colour));
}

} // namespace orvane::test
