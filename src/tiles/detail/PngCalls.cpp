#include "tiles/detail/PngCalls.h"

#include <string>

#include "tiles/detail/TilesLog.h"

namespace orvane::detail {

namespace {

[[noreturn]] void pngError(png_structp png, png_const_charp message)
{
    try {
        tilesLog().warn(std::string("PNG: ") + message);
    } catch (...) {
        // Called from C: nothing may escape into libpng.
    }
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp message)
{
    try {
        tilesLog().warn(std::string("PNG warning: ") + message);
    } catch (...) {
    }
}

} // namespace

png_structp pngCreateReader(png_voidp errorSink)
{
    return png_create_read_struct(PNG_LIBPNG_VER_STRING, errorSink, pngError, pngWarning);
}

bool pngReadInfo(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // Bitmaps hold 8, 16 or 32 bits in machine order: expand what libpng
    // would hand over packed, as palette indices or big-endian.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (type == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool pngReadImage(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

} // namespace orvane::detail
