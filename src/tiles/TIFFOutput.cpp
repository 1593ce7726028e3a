/*
 * Writes a bitmap as a one-strip TIFF, with ink names, ink colours and an embedded ICC profile
 * when these are set. The write path sets the tags first, then hands the pixels to libtiff, either
 * raw or through its encoder. All output goes to a ".progress" file beside the target, which takes
 * the target's name only after the data has been flushed and the file closed. Writing uses its own
 * local libtiff handle; the member handle is touched only by close() and the destructor.
 */
#include "tiles/TIFFOutput.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>

#include "foundation/Path.h"
#include "tiles/TIFFInput.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

namespace {

// "cmyk(c,m,y,k)" in percent; other texts give zeros.
void parseInkColor(const std::string& text, std::uint16_t out[4])
{
    // Zeroing first means a text that breaks off keeps the values read so far: "cmyk(10,20" gives
    // 2550, 5100, 0, 0.
    std::fill(out, out + 4, std::uint16_t(0));
    if (text.rfind("cmyk(", 0) != 0) return;
    std::istringstream in(text.substr(5));
    // A global locale that groups digits with commas could read "0,50" as one number; the classic
    // locale stops at the comma and takes a point as the decimal mark.
    in.imbue(std::locale::classic());
    for (int i = 0; i < 4; ++i) {
        double v = 0;
        char separator = 0;
        if (!(in >> v)) return;
        // 50 percent becomes 12750 and 100 percent 25500. The clamp keeps the cast within 16 bits;
        // it takes effect above 257 percent.
        v = std::clamp(v * 255.0, 0.0, 65535.0);
        out[i] = static_cast<std::uint16_t>(v);
        in >> separator;
    }
}

std::vector<std::uint8_t> readWholeFile(const std::string& file)
{
    // An unreadable file and an empty one both give an empty vector, which the caller treats as no
    // profile.
    std::ifstream in(fileSystemName(file.c_str()), std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int photometricForColorCode(int colorCode)
{
    switch (colorCode) {
    case kColorGrey: return PHOTOMETRIC_MINISBLACK;
    case kColorXYZ: return PHOTOMETRIC_ITULAB;
    case kColorRGBA: return PHOTOMETRIC_CIELAB;
    case kColorCMYK:
    case kColorNColor: return PHOTOMETRIC_SEPARATED;
    case kColorMinIsWhite: return PHOTOMETRIC_MINISWHITE;
    default: return PHOTOMETRIC_RGB;
    }
}

TIFFOutput::~TIFFOutput()
{
    if (handle) TIFFClose(handle);
}

void TIFFOutput::close()
{
    if (!handle) throw TIFFOutputException("close: no TIFF open for writing");
    TIFFClose(handle);
    // Cleared so that the destructor does not close the same handle again.
    handle = nullptr;
}

bool TIFFOutput::write(const Bitmap& bitmap, int compression, float resolution, bool append)
{
    // Must come before TIFFOpen: libtiff runs the tag extender while opening, and without it
    // kInkColorsTag would be unknown to this handle.
    installTIFFHandlers();
    if (!bitmap.data || bitmap.width <= 0 || bitmap.height <= 0 || path.empty()) return false;
    const std::string temporary = path + ".progress";
    TIFF* t = TIFFOpen(fileSystemName(temporary.c_str()).c_str(), append ? "a" : "w");
    if (!t) return false;
    const int photometric = photometricForColorCode(bitmap.colorModel);
    // TIFFSetField is variadic, so the casts here matter: libtiff reads each argument as the type
    // the tag expects.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(bitmap.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(bitmap.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, std::uint16_t(bitmap.bitsPerSample));
    if (bitmap.bitsPerSample == 32) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, std::uint16_t(SAMPLEFORMAT_IEEEFP));
    TIFFSetField(t, TIFFTAG_COMPRESSION, std::uint16_t(compression));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, std::uint16_t(photometric));
    // The whole image is one strip, which is what lets the uncompressed branch write everything as
    // strip 0.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(bitmap.height));
    TIFFSetField(t, TIFFTAG_XRESOLUTION, resolution);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, resolution);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, std::uint16_t(RESUNIT_INCH));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(bitmap.samplesPerPixel));
    if (photometric == PHOTOMETRIC_RGB && bitmap.samplesPerPixel == 4) {
        const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
    }
    TIFFSetField(t, TIFFTAG_ORIENTATION, std::uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(t, TIFFTAG_SOFTWARE, "QVL TIFF tiler");
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
    if (inkNames && !inkNames->empty()) {
        std::string block;
        // c_str() cuts a name at an embedded NUL, so each name adds exactly one terminator and the
        // ink count matches the block: "Cyan" and "Red" give 9 bytes.
        for (const std::string& name : *inkNames) block.append(name.c_str()).push_back('\0');
        TIFFSetField(t, TIFFTAG_NUMBEROFINKS, std::uint16_t(inkNames->size()));
        TIFFSetField(t, TIFFTAG_INKNAMES, int(block.size()), block.data());
    }
    if (inkColors && !inkColors->empty()) {
        std::vector<std::uint16_t> values(inkColors->size() * 4);
        // Four values per ink in list order, so the second ink starts at index 4.
        for (std::size_t i = 0; i < inkColors->size(); ++i) parseInkColor((*inkColors)[i], &values[i * 4]);
        TIFFSetField(t, kInkColorsTag, std::uint32_t(values.size()), values.data());
    }
    if (!iccProfilePath.empty()) {
        const std::vector<std::uint8_t> profile = readWholeFile(iccProfilePath);
        if (!profile.empty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, std::uint32_t(profile.size()), profile.data());
    }
    // A strip that fails to write (a full disk) must not end as a reported success.
    bool ok = true;
    auto* pixels = bitmap.data;
    if (compression == COMPRESSION_NONE) {
        ok = TIFFWriteRawStrip(t, 0, pixels, tmsize_t(bitmap.byteCount)) >= 0;
    } else {
        // Derived from the size, sample and strip tags, so it can only be asked once those are
        // set.
        const tmsize_t stripSize = TIFFStripSize(t);
        const std::uint32_t strips = TIFFNumberOfStrips(t);
        for (std::uint32_t s = 0; s < strips && ok && stripSize > 0; ++s) {
            const std::uint64_t offset = std::uint64_t(s) * std::uint64_t(stripSize);
            if (offset >= bitmap.byteCount) break;
            // Never reads past the bitmap's bytes when the strip is larger than what remains.
            const auto size = tmsize_t(std::min<std::uint64_t>(std::uint64_t(stripSize), bitmap.byteCount - offset));
            ok = TIFFWriteEncodedStrip(t, s, pixels + offset, size) >= 0;
        }
    }
    // TIFFClose returns nothing, so flushing first is the way to learn that the last data or the
    // directory failed to write.
    ok = ok && TIFFFlush(t) == 1;
    TIFFClose(t);
    const std::string temporaryName = fileSystemName(temporary.c_str());
    if (!ok) {
        std::remove(temporaryName.c_str());
        detail::tilesLog().warn("TIFF could not be written: " + path);
        return false;
    }
    // rename replaces the target in one step: a reader sees the old file or the new one.
    if (std::rename(temporaryName.c_str(), fileSystemName(path.c_str()).c_str()) != 0) {
        // The target keeps its former content; only the temporary file goes.
        std::remove(temporaryName.c_str());
        return false;
    }
    return true;
}

} // namespace orvane
