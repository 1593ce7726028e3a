#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tiles/Bitmap.h"

struct tiff;

namespace orvane {

/// The writer has no handle to close.
class TIFFOutputException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Writes one bitmap as a single-strip TIFF with its ink names and their
/// CMYK equivalents, under path + ".progress" until the file is complete.
struct TIFFOutput {
    TIFFOutput() = default;
    ~TIFFOutput();
    TIFFOutput(const TIFFOutput&) = delete;
    TIFFOutput& operator=(const TIFFOutput&) = delete;

    /// Compression: 1 none, 5 LZW, 32946 Deflate. Resolution in dots per
    /// inch. False when the file cannot be written whole; the target then
    /// stays as it was.
    bool write(const Bitmap& bitmap, int compression, float resolution, bool append = false);
    void close();

    std::string path;
    std::string iccProfilePath;
    struct tiff* handle = nullptr;
    const std::vector<std::string>* inkNames = nullptr;
    const std::vector<std::string>* inkColors = nullptr; ///< "cmyk(c,m,y,k)" in percent
};

/// Photometric interpretation written for a bitmap colour code.
int photometricForColorCode(int colorCode);

/// A baseline JPEG of an 8-bit grey, RGB or CMYK bitmap; quality 0 to 100.
bool writeJPEGFile(const std::string& path, const Bitmap& bitmap, int quality, float resolution);

} // namespace orvane
