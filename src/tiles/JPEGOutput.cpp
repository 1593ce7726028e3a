#include <algorithm>
#include <cstdio>

#include "foundation/Path.h"
#include "tiles/TIFFOutput.h"
#include "tiles/detail/JpegCalls.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

bool writeJPEGFile(const std::string& path, const Bitmap& bitmap, int quality, float resolution)
{
    J_COLOR_SPACE space = JCS_UNKNOWN;
    switch (bitmap.samplesPerPixel) {
    case 1: space = JCS_GRAYSCALE; break;
    case 3: space = JCS_RGB; break;
    case 4: space = JCS_CMYK; break;
    default: return false;
    }
    // Rows are handed over as bytes: wider samples would be written as garbage.
    if (bitmap.bitsPerSample != 8 || !bitmap.data || bitmap.width <= 0 || bitmap.height <= 0) return false;
    std::FILE* file = fileOpenUtf8(path.c_str(), "wb");
    if (!file) return false;
    detail::JpegErrorSink sink;
    detail::jpegInitErrors(&sink);
    const float density = std::clamp(resolution, 0.0f, 65535.0f);
    const detail::JpegImage image{bitmap.data, std::size_t(bitmap.rowBytes), bitmap.width, bitmap.height,
                                  bitmap.samplesPerPixel, space, std::clamp(quality, 0, 100), int(density)};
    const bool written = detail::jpegWriteImage(file, &image, &sink);
    const bool closed = std::fclose(file) == 0;
    if (!written) detail::tilesLog().warn("JPEG could not be written: " + path + ": " + sink.message);
    return written && closed;
}

} // namespace orvane
