/*
 * Writes and reads back small 8-bit PNG pictures through a tightly packed byte vector, with no
 * padding between rows. Writing goes through libpng's row interface, whose errors jump back into
 * the function. Reading uses its simplified interface, which reports failure by return value and
 * converts to RGB whatever the file holds.
 */
#pragma once

// PNG files tests write themselves with libpng.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace orvane::test {

/// A PNG of 8-bit samples (3: RGB, 4: RGBA), rows top first.
inline bool writePng(const std::filesystem::path& path, int width, int height, int samples,
                     const std::vector<std::uint8_t>& pixels)
{
    std::filesystem::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, a libpng error in the calls below jumps back to this point,
    // which frees the struct and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 samples == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < height; ++row)
        png_write_row(png, pixels.data() + std::size_t(row) * std::size_t(width) * std::size_t(samples));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

/// RGB rows top first; false when the file does not read.
inline bool readPngRgb(const std::filesystem::path& path, int& width, int& height, std::vector<std::uint8_t>& rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    // The size macro depends on the format set above: 201 x 101 in RGB takes 201 * 3 * 101 = 60903
    // bytes.
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    return true;
}

} // namespace orvane::test
