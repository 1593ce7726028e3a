#pragma once

#include <png.h>

namespace orvane::detail {

/// libpng reports errors by longjmp to the read structure's jump buffer.
/// Each call below sets it and makes the libpng calls of one step; they are
/// the only functions that setjmp, and no C++ object lives in their frames.
/// libpng keeps no process-wide state: a read structure and its sink are one
/// decode's, on the thread that decodes, so tile workers read at once.
png_structp pngCreateReader(png_voidp errorSink);
/// Reads the info chunks and sets the transformations; false on a libpng error.
bool pngReadInfo(png_structp png, png_infop info);
bool pngReadImage(png_structp png, png_bytepp rows);

} // namespace orvane::detail
