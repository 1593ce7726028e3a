/*
 * Reads TIFF images through libtiff into interleaved pixel buffers, whole or as bands of rows. A
 * reader is opened, set to a directory and given its header by readHeader; the fields read there
 * then steer readRegion to strips, tiles, separate planes or libtiff's RGBA conversion. readImage
 * runs that sequence in one call and closes the handle on the way out. Bands read downwards share
 * strips kept from one call to the next, and large compressed images decode on several workers
 * with handles of their own. Ink names and colours come from TIFF tags or Photoshop resources, the
 * latter helped by a process-wide table of CMYK equivalents.
 */
#include "tiles/TIFFInput.h"

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <locale>
#include <map>
#include <mutex>
#include <sstream>

#include "foundation/Path.h"
#include "tiles/PixelAccess.h"
#include "tiles/detail/RowWorkers.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

using detail::printDiagnostic;
using detail::tilesLog;

namespace {

// Both libtiff handlers end here. The text is formatted into a fixed buffer, so a message longer
// than 1023 characters is cut, not overrun; module may be null and then adds nothing to the line.
void routeTiffMessage(const char* prefix, const char* module, const char* format, va_list args)
{
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    try {
        tilesLog().warn(std::string(prefix) + (module ? module : "") + ": " + message + "\n");
    } catch (...) {
        // Called from C: nothing may escape into libtiff.
    }
}

// Errors are logged at the same level as warnings, and the prefix alone tells them apart. The
// failure itself reaches the readers through libtiff's return values, not through this handler.
void tiffError(const char* module, const char* format, va_list args)
{
    routeTiffMessage("Error reading TIFF image: ", module, format, args);
}

void tiffWarning(const char* module, const char* format, va_list args)
{
    routeTiffMessage("Warning reading TIFF image: ", module, format, args);
}

// The extender that was registered before ours, or null. extendTags calls it so that tags added by
// other users of libtiff in the process stay known.
TIFFExtendProc gParentExtender = nullptr;

// libtiff calls this while it prepares a directory, before the tags are read, so InkColors is
// already a known field by then. The last 1 in the entry asks for the count to be passed along:
// TIFFGetField then fills a 32-bit count and a pointer, which is the argument list readInkLists
// uses. Change the two together.
void extendTags(TIFF* tif)
{
    static const TIFFFieldInfo kInkColors[] = {
        {static_cast<ttag_t>(kInkColorsTag), TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_SHORT, FIELD_CUSTOM, 1, 1,
         const_cast<char*>("InkColors")},
    };
    TIFFMergeFieldInfo(tif, kInkColors, 1);
    if (gParentExtender) gParentExtender(tif);
}

// Photoshop resources are big-endian whatever the byte order of the TIFF around them, so the value
// is put together byte by byte and libtiff's swapping plays no part. The caller makes sure that
// four bytes are there.
std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t bigEndian16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }

// The CMYK equivalents table: one per process, kept once loaded.
std::mutex gEquivalentsMutex;
// Maps a colour name to its four values as text, such as "0.1,0.5,0,0", ready to be set between
// "cmyk(" and ")". Read and changed under gEquivalentsMutex.
std::map<std::string, std::string> gEquivalents;

// Fills gEquivalents; the caller holds the mutex. A file that does not open leaves the table
// empty, so the next look-up tries again.
void loadEquivalents(const std::string& supportFolder)
{
    const std::string file = supportFolder + "/CMYKEquivalents.csv";
    std::ifstream in(fileSystemName(file.c_str()));
    if (!in) {
        printDiagnostic("Error: cannot find/open %s\n", file.c_str());
        return;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Records are name and four percentages. Catalogue names hold blanks
        // ("PANTONE 185 C"), so the four numbers are taken from the end and
        // the rest is the name; comma-separated lines are read as fields.
        std::vector<std::string> fields;
        // Four commas make the five fields a record needs. With fewer, the line is split at
        // blanks: "Sky Blue 10 50 0 0" gives six fields, of which the last four are the numbers
        // and the first two are joined again as the name "Sky Blue".
        if (std::count(line.begin(), line.end(), ',') >= 4) {
            std::stringstream split(line);
            std::string field;
            while (std::getline(split, field, ',')) fields.push_back(field);
        } else {
            std::istringstream split(line);
            std::string field;
            while (split >> field) fields.push_back(field);
        }
        if (fields.size() < 5) continue;
        std::string name;
        for (std::size_t i = 0; i + 4 < fields.size(); ++i) name += (i ? " " : "") + fields[i];
        // Takes off blanks, tabs and quotes at both ends, and the carriage return that getline
        // leaves on lines with Windows endings. Text made of nothing else becomes empty, and an
        // empty name rejects the record.
        auto trim = [](std::string t) {
            const auto b = t.find_first_not_of(" \t\r\"");
            const auto e = t.find_last_not_of(" \t\r\"");
            return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
        };
        name = trim(name);
        std::string value;
        bool ok = !name.empty();
        for (std::size_t i = fields.size() - 4; i < fields.size() && ok; ++i) {
            std::istringstream number(trim(fields[i]));
            // The classic locale keeps the point as the decimal sign even where the process runs
            // under a locale that uses a comma.
            number.imbue(std::locale::classic());
            double v = 0;
            ok = bool(number >> v);
            if (!value.empty()) value += ',';
            // Percentages become fractions: 10, 50, 0, 0 is stored as "0.1,0.5,0,0".
            value += streamNumber(v / 100.0);
        }
        // A line whose last four fields are not numbers, such as a heading, is passed over. When a
        // name occurs twice, the later record wins.
        if (ok) gEquivalents[name] = value;
    }
}

} // namespace

// Numbers written here are joined with commas into colour strings, so a locale with a decimal
// comma or digit grouping would break them. The stream's default precision gives six significant
// digits: 1/3 becomes "0.333333" and 0.5 stays "0.5".
std::string streamNumber(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// The table is loaded on the first look-up, with the lock held, so other threads wait for one load
// and do not start their own. Once it has entries, supportFolder is ignored until
// clearCMYKEquivalents empties it. The value is returned as a copy, since the map may be cleared
// as soon as the lock is gone.
std::string lookUpCMYKEquivalent(const std::string& supportFolder, const std::string& name, bool& found)
{
    std::lock_guard lock(gEquivalentsMutex);
    if (gEquivalents.empty()) loadEquivalents(supportFolder);
    const auto it = gEquivalents.find(name);
    found = it != gEquivalents.end();
    return found ? it->second : std::string();
}

void clearCMYKEquivalents()
{
    std::lock_guard lock(gEquivalentsMutex);
    gEquivalents.clear();
}

void installTIFFHandlers()
{
    // Set at every open they were written while other threads' libtiff
    // calls read them.
    static std::once_flag once;
    // The handlers and the extender belong to the whole process, not to one TIFF handle. They have
    // to be in place before a file is opened, or its InkColors tag would be read as an unknown
    // one.
    std::call_once(once, [] {
        gParentExtender = TIFFSetTagExtender(extendTags);
        TIFFSetErrorHandler(tiffError);
        TIFFSetWarningHandler(tiffWarning);
    });
}

// The file is not touched here; a missing or broken one shows up in open.
TIFFInput::TIFFInput(std::string p) : path(std::move(p))
{
    if (path.empty()) throw TIFFInputException("TIFFInput needs a path");
}

TIFFInput::~TIFFInput()
{
    if (myTiff) TIFFClose(myTiff);
}

// Calling it on an open reader changes nothing and gives true. On false no handle is held, and
// open may be tried again.
bool TIFFInput::open()
{
    installTIFFHandlers();
    if (myTiff) return true;
    // Paths longer than the wide-character limit of the file layer do not open.
    if (toWideString(path).size() > 520) return false;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // libtiff's own buffers for one strip or tile stay under our pixel buffer limit.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(std::min<std::uint64_t>(
                                                     bitmapByteLimit(), std::uint64_t(INT64_MAX))));
    // The "c" in the mode turns off libtiff's strip chopping, which would present one big
    // uncompressed strip as many small ones. Strip numbers and sizes are therefore those of the
    // file.
    const std::string name = fileSystemName(path.c_str());
    myTiff = TIFFOpenExt(name.c_str(), "rc", options);
    if (!myTiff) myTiff = TIFFOpenExt(name.c_str(), "rc", options);
    TIFFOpenOptionsFree(options);
    return myTiff != nullptr;
}

// Ends the life of what the handle owned: iccData points into libtiff's memory and is cleared with
// it, and kept strips are dropped because another file state may follow. The other header fields
// keep their values, which readImage relies on when it asks for colorCode afterwards.
void TIFFInput::close()
{
    if (!myTiff) throw TIFFInputException("close: no TIFF open");
    TIFFClose(myTiff);
    myTiff = nullptr;
    iccData = nullptr;
    dropKeptStrip();
}

// Call it before readHeader, since that is when named spot colours are looked up in this folder.
// An unreadable folder is refused and the earlier one stays.
bool TIFFInput::setSupportFolder(const std::string& folder)
{
    if (!detail::isReadable(folder)) return false;
    supportFolder = folder;
    return true;
}

// Moves libtiff only: width, depth, iccData and the other fields still describe the earlier
// directory until readHeader runs again. Kept strips are dropped first, as their numbers mean
// other data in the new directory.
bool TIFFInput::setDirectory(int n)
{
    if (!myTiff) throw TIFFInputException("setDirectory: no TIFF open");
    if (n < 0 || n > 65535) return false;
    dropKeptStrip();
    return TIFFSetDirectory(myTiff, static_cast<tdir_t>(n)) == 1;
}

int TIFFInput::getNumberOfDirectories()
{
    if (!myTiff) throw TIFFInputException("getNumberOfDirectories: no TIFF open");
    return TIFFNumberOfDirectories(myTiff);
}

int TIFFInput::getCurrentDirectory()
{
    if (!myTiff) throw TIFFInputException("getCurrentDirectory: no TIFF open");
    return TIFFCurrentDirectory(myTiff);
}

// Reads the current directory's tags into the fields that the read methods, tileBytes and
// colorCode work from, so it must run after open or setDirectory and before any of them.
void TIFFInput::readHeader()
{
    if (!myTiff) throw TIFFInputException("readHeader: no TIFF open");
    TIFF* t = myTiff;
    width = height = tileWidth = tileHeight = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    tiled = TIFFIsTiled(t) != 0;
    if (tiled) {
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &tileHeight);
    }
    bitsPerSample = 1;
    samplesPerPixel = 1;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    std::uint16_t unit = 2;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    resolution = 0.0f;
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &resolution);
    // Resolution is held per inch: 118.11 pixels per centimetre becomes about 300.
    if (unit == RESUNIT_CENTIMETER) resolution *= 2.54f;
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    photometric = PHOTOMETRIC_RGB;
    TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planarConfig);
    // Without the tag the image counts as one strip. The value may also exceed the height, since
    // the standard's default is the largest 32-bit number, so the strip readers cap it or the last
    // row by height.
    rowsPerStrip = height;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0) rowsPerStrip = height;
    // JPEG-compressed YCbCr decodes to its raw subsampled planes unless libjpeg
    // converts it; served as RGB it reads like any RGB file.
    if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
        // Set before any strip or tile size is asked for, because it changes the sizes libtiff
        // reports for this handle. photometric is changed with it, so that colorCode and the ink
        // lists see RGB.
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }
    iccLength = 0;
    iccData = nullptr;
    void* icc = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc) {
        // The pointer is borrowed from libtiff and good until the handle is closed or moves to
        // another directory. getICCProfile copies the bytes when the profile must outlive the
        // handle.
        iccData = static_cast<const std::uint8_t*>(icc);
    } else {
        iccLength = 0;
    }
    readInkLists();
}

// Runs at the end of readHeader because it needs photometric and samplesPerPixel. Files that
// declare inks take names and colours from the ink tags; others start from the four process inks
// when separated, and the Photoshop block then appends its extra channels behind them, so the
// order of the lists follows the order of the samples.
void TIFFInput::readInkLists()
{
    channelNames.clear();
    channelColors.clear();
    std::uint16_t inkCount = 0;
    TIFFGetField(myTiff, TIFFTAG_NUMBEROFINKS, &inkCount);
    if (inkCount == 0) {
        if (photometric == PHOTOMETRIC_SEPARATED) {
            channelNames = {"Cyan", "Magenta", "Yellow", "Black"};
            channelColors = {"cmyk(100,0,0,0)", "cmyk(0,100,0,0)", "cmyk(0,0,100,0)", "cmyk(0,0,0,100)"};
        }
        std::uint32_t length = 0;
        void* block = nullptr;
        if (TIFFGetField(myTiff, TIFFTAG_PHOTOSHOP, &length, &block) && block)
            readPhotoshopResources(static_cast<const std::uint8_t*>(block), length);
        return;
    }
    // libtiff keeps NumberOfInks equal to the names InkNames holds, each NUL-terminated.
    const char* names = nullptr;
    if (TIFFGetField(myTiff, TIFFTAG_INKNAMES, &names) && names) {
        const char* p = names;
        // Names lie one behind the other, each closed by a zero byte. An empty name ends the list
        // early, so fewer names than inkCount are possible.
        for (int i = 0; i < inkCount && *p; ++i) {
            channelNames.emplace_back(p);
            p += std::strlen(p) + 1;
        }
    }
    std::uint32_t count = 0;
    const std::uint16_t* values = nullptr;
    if (!TIFFGetField(myTiff, kInkColorsTag, &count, &values) || count < 4) return;
    // Four values make one colour, and an incomplete last group is ignored: ten values give two
    // colours. A value of 51 is written as 0.2.
    for (std::uint32_t g = 0; g + 4 <= count; g += 4) {
        if (!values) {
            channelColors.emplace_back("cmyk(100,0,0,0)");
            continue;
        }
        channelColors.push_back("cmyk(" + streamNumber(values[g] / 255.0) + "," + streamNumber(values[g + 1] / 255.0) +
                                "," + streamNumber(values[g + 2] / 255.0) + "," +
                                streamNumber(values[g + 3] / 255.0) + ")");
    }
}

// Looks for the "8BIM" mark at each byte position instead of stepping from resource to resource,
// so padding between resources needs no handling. Found names and colours are appended, never
// replaced, which is why readInkLists clears the lists and puts in the process inks first.
void TIFFInput::readPhotoshopResources(const std::uint8_t* block, std::uint32_t length)
{
    if (length < 7) return;
    for (std::uint32_t pos = 0; pos + 7 <= length; ++pos) {
        // "8BIM", id (2), empty name (2), length (4), data.
        if (std::memcmp(block + pos, "8BIM", 4) != 0 || std::uint64_t(pos) + 12 > length) continue;
        const std::uint16_t id = bigEndian16(block + pos + 4);
        const std::uint32_t size = bigEndian32(block + pos + 8);
        const std::uint32_t start = pos + 12;
        // A resource is used only as far as it lies inside the block.
        const std::uint32_t end = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(start) + size, length));
        if (id == 1006) {
            // The names are stored as a length byte followed by that many characters: 3 a b c 2 d
            // e gives "abc" and "de". A zero length ends the list, and a name that runs past the
            // resource is cut at its end.
            std::uint32_t p = start;
            while (p < end) {
                const std::uint8_t n = block[p++];
                if (n == 0) break;
                const std::uint32_t stop = std::min(end, p + n);
                channelNames.emplace_back(reinterpret_cast<const char*>(block + p), stop - p);
                p = stop;
            }
        } else if (id == 1077 && samplesPerPixel > 4) {
            std::uint32_t p = start + 4;
            // Four bytes are skipped, then one record of 13 bytes is read for each sample beyond
            // the first four. A six-sample image thus takes two records, or fewer if the resource
            // ends earlier.
            for (int extra = 0; extra < samplesPerPixel - 4 && p + 13 <= end; ++extra, p += 13) {
                const std::uint16_t space = bigEndian16(block + p);
                if ((space & 0xFF) == 3) {
                    std::uint32_t q = p + 2;
                    while (q < end && block[q] == ' ') ++q;
                    std::uint32_t e = q;
                    while (e < end && block[e] != 0) ++e;
                    const std::string name(reinterpret_cast<const char*>(block + q), e - q);
                    bool found = false;
                    const std::string value = lookUpCMYKEquivalent(supportFolder, name, found);
                    if (found) {
                        channelColors.push_back("cmyk(" + value + ")");
                    } else {
                        printDiagnostic("Warning: Color missing in library: %s\n", name.c_str());
                        // A name without an entry still gets a colour, so that the colours after
                        // it stay lined up with their channels.
                        channelColors.emplace_back("cmyk(0,0,0,0)");
                    }
                } else {
                    // One byte of each two-byte component is used: 51 becomes 0.2 and 255 becomes
                    // 1.
                    channelColors.push_back("rgb(" + streamNumber(block[p + 2] / 255.0) + "," +
                                            streamNumber(block[p + 4] / 255.0) + "," +
                                            streamNumber(block[p + 6] / 255.0) + ")");
                }
            }
        }
    }
}

// Bytes of one full tile with all samples interleaved, also when the file stores them in separate
// planes. The product is formed in 64 bits: 256 x 256 pixels with four 16-bit samples give 524288.
// Zero means the image is not tiled.
std::uint64_t TIFFInput::tileBytes() const
{
    if (!tiled) return 0;
    return std::uint64_t(tileWidth) * tileHeight * samplesPerPixel * bitsPerSample / 8;
}

// Works from the header fields alone and needs no open handle. The sample count refines two cases:
// separated data is CMYK with exactly four samples and N-colour with any other number, and RGB
// with 31 samples or more counts as spectral.
int TIFFInput::colorCode() const
{
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE: return kColorMinIsWhite;
    case PHOTOMETRIC_MINISBLACK: return kColorGrey;
    case PHOTOMETRIC_RGB: return samplesPerPixel > 30 ? kColorSpectral : kColorRGB;
    case PHOTOMETRIC_SEPARATED: return samplesPerPixel == 4 ? kColorCMYK : kColorNColor;
    case PHOTOMETRIC_CIELAB: return kColorRGBA;
    case PHOTOMETRIC_ITULAB: return kColorXYZ;
    default: return kColorRGB;
    }
}

// Must agree with the branch of readRegion that leads to the contiguous strip readers. readImage
// skips clearing the new bitmap when this is true, so a path that leaves gaps must not be let in
// here.
bool TIFFInput::fillsEveryByte() const
{
    const bool plainDepth = bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 32;
    return plainDepth && orientation == ORIENTATION_TOPLEFT && !tiled && planarConfig == PLANARCONFIG_CONTIG;
}

// Zero for both firstRow and rowCount asks for the whole image; rowCount 0 with another firstRow
// reads to the last row. The difference matters for tiles: rows of a partial read are as wide as
// the whole tiles that cover them, even if the band spans the full height. Bands past the bottom
// are cut, so rows 90 to 110 of a 100-row image give ten rows; a band that starts below the image
// gives false.
bool TIFFInput::readRegion(std::uint8_t* buffer, std::size_t bufferSize, std::uint32_t firstRow,
                           std::uint32_t rowCount)
{
    const bool partial = firstRow != 0 || rowCount != 0;
    const std::uint64_t endRow64 = rowCount == 0 ? height : std::uint64_t(firstRow) + rowCount;
    const std::uint32_t endRow = std::uint32_t(std::min<std::uint64_t>(endRow64, height));
    // Separate planes, compressed or not, serve any band: each plane's strips
    // or tiles that cover it are decoded whole and the rows asked for copied.
    if (!myTiff) {
        printDiagnostic("tiff is null\n");
        throw TIFFInputException("readRegion: no TIFF open");
    }
    if (!buffer || firstRow >= endRow) return false;
    const bool plainDepth = bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 32;
    // Tiles of separate planes are interleaved tile by tile (readTileRaw).
    if (plainDepth && orientation == ORIENTATION_TOPLEFT && tiled)
        return readTilesInto(buffer, bufferSize, firstRow, endRow, !partial);
    if (plainDepth && orientation == ORIENTATION_TOPLEFT && planarConfig == PLANARCONFIG_CONTIG) {
        if (!partial) return readStripsWhole(buffer, bufferSize);
        return readStripsPartial(buffer, bufferSize, firstRow, endRow);
    }
    if (plainDepth && orientation == ORIENTATION_TOPLEFT && !tiled)
        return readPlanarStrips(buffer, bufferSize, firstRow, endRow);
    // The RGBA conversion decodes the whole image at once and cannot serve a band.
    if (partial) return false;
    return readThroughRGBA(buffer, bufferSize);
}

// Gives a second handle on the same file, set to the given directory, or null when either step
// fails. The caller closes it. It does not touch myTiff, so workers can call it side by side.
TIFF* TIFFInput::openAnotherHandle(int directory) const
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(std::min<std::uint64_t>(
                                                     bitmapByteLimit(), std::uint64_t(INT64_MAX))));
    TIFF* handle = TIFFOpenExt(fileSystemName(path.c_str()).c_str(), "rc", options);
    TIFFOpenOptionsFree(options);
    if (handle && TIFFSetDirectory(handle, static_cast<tdir_t>(directory)) != 1) {
        TIFFClose(handle);
        handle = nullptr;
    }
    return handle;
}

// Contiguous strips follow one another in the buffer exactly as in the image, so strip s starts at
// s times the strip size and strips can be decoded in any order. A strip that fails is logged and
// cleared, and the result is still true; false means that the buffer is too small or the strip
// size is unusable.
bool TIFFInput::readStripsWhole(std::uint8_t* buffer, std::size_t bufferSize)
{
    const std::uint64_t total = std::uint64_t(width) * height * pixelBytes();
    if (total > bufferSize) return false;
    const tmsize_t stripSize = TIFFStripSize(myTiff);
    const std::uint32_t strips = TIFFNumberOfStrips(myTiff);
    if (stripSize <= 0) return false;
    // Uncompressed bytes in the machine's own order already are the pixels, so they go straight
    // from the file into the buffer. Data in the other byte order takes the decoding path, where
    // libtiff swaps it.
    const bool raw = compression == COMPRESSION_NONE && !TIFFIsByteSwapped(myTiff);
    const auto readStrip = [&](TIFF* handle, std::uint32_t s) {
        const std::uint64_t offset = std::uint64_t(s) * std::uint64_t(stripSize);
        if (offset >= total) return;
        // Never more than the strip's share of the image: a crafted byte count
        // must not write past the caller's buffer.
        const auto size = static_cast<tmsize_t>(std::min<std::uint64_t>(std::uint64_t(stripSize), total - offset));
        const tmsize_t got = raw ? TIFFReadRawStrip(handle, s, buffer + offset, size)
                                 : TIFFReadEncodedStrip(handle, s, buffer + offset, size);
        if (got < 0) tilesLog().warn("strip " + std::to_string(s) + " of " + path + " could not be read");
        // What a short or broken strip left is cleared: the buffer is not.
        if (got < size) std::memset(buffer + offset + std::max<tmsize_t>(got, 0), 0, std::size_t(size - std::max<tmsize_t>(got, 0)));
    };
    // Rows no strip covers (a file with too few strips) are cleared too.
    const std::uint64_t covered = std::min<std::uint64_t>(total, std::uint64_t(strips) * std::uint64_t(stripSize));
    // With 100 rows but only two strips of 30, rows 60 to 99 are cleared here.
    if (covered < total) std::memset(buffer + covered, 0, std::size_t(total - covered));
    // Compressed strips of a large image decode on the image workers, each
    // with a handle of its own (libtiff keeps its decoder state in the
    // handle), taking the next strip as they finish one: a worker the
    // system holds back leaves its strips to the others.
    const int workers = raw || total < kImageBandBytes ? 1 : std::min<int>(imageWorkerCount(), int(strips));
    if (workers > 1) {
        const int directory = TIFFCurrentDirectory(myTiff);
        // Each fetch_add hands out a strip number once, so no two workers write the same part of
        // the buffer and the pixels need no lock.
        std::atomic<std::uint32_t> next{0};
        std::atomic<bool> unopened{false};
        detail::runRowBands(workers, workers, [&](int first, int) {
            // One worker goes on with the reader's own handle and the others open theirs, since
            // two threads must not decode through one handle.
            TIFF* own = first == 0 ? myTiff : openAnotherHandle(directory);
            if (!own) {
                unopened = true;
                return;
            }
            for (std::uint32_t s; (s = next.fetch_add(1)) < strips;) readStrip(own, s);
            if (own != myTiff) TIFFClose(own);
        });
        // A worker that could not open the file took no strip; the caller's
        // handle takes every strip that is left.
        if (unopened)
            for (std::uint32_t s; (s = next.fetch_add(1)) < strips;) readStrip(myTiff, s);
        return true;
    }
    for (std::uint32_t s = 0; s < strips; ++s) readStrip(myTiff, s);
    return true;
}

// Unlike the whole read, a strip that cannot be decoded as far as the band needs makes this return
// false, possibly after earlier rows were already copied.
bool TIFFInput::readStripsPartial(std::uint8_t* buffer, std::size_t bufferSize, std::uint32_t first,
                                  std::uint32_t end)
{
    // A compressed strip decodes from its start only (libtiff refuses a scanline
    // read that would go back or skip), so strips are decoded from their start
    // and the rows asked for copied.
    const tmsize_t line = TIFFScanlineSize(myTiff);
    const std::uint32_t perStrip = std::min(rowsPerStrip, height);
    if (line <= 0 || perStrip == 0 || std::uint64_t(line) * (end - first) > bufferSize) return false;
    const std::uint32_t strips = TIFFNumberOfStrips(myTiff);
    if (myStrips.empty()) myStrips.resize(1);
    std::vector<std::uint8_t> scratch;
    // Rows 40 to 70 with 30 rows a strip touch strips 1 and 2: rows 40 to 59 come from strip 1, 60
    // to 69 from strip 2. Strip 2 is kept, and a following band of 70 to 90 copies from it without
    // decoding, then releases it.
    for (std::uint32_t k = first / perStrip; std::uint64_t(k) * perStrip < end; ++k) {
        const std::uint64_t stripFirst = std::uint64_t(k) * perStrip;
        const std::uint64_t stripEnd = std::min<std::uint64_t>(stripFirst + perStrip, height);
        const std::uint64_t rowFrom = std::max<std::uint64_t>(stripFirst, first);
        const std::uint64_t rowTo = std::min<std::uint64_t>(stripEnd, end);
        if (k >= strips) return false;
        std::uint64_t decoded = 0;
        const std::uint8_t* rows = stripFromStart(myStrips[0], scratch, k, rowTo - stripFirst, stripEnd - stripFirst,
                                                  std::uint64_t(line), decoded);
        if (!rows || decoded < (rowTo - stripFirst) * std::uint64_t(line)) return false;
        std::memcpy(buffer + (rowFrom - first) * line, rows + (rowFrom - stripFirst) * line,
                    static_cast<std::size_t>((rowTo - rowFrom) * line));
        if (rowTo == stripEnd) releaseStrip(myStrips[0], k);
    }
    return true;
}

// Gives a strip's rows from its first one on, with decoded telling how many bytes are valid, or
// null on failure. The pointer leads into kept or scratch and holds only until that buffer is used
// again. rows counts from the strip's start to the last row wanted, and stripRows is the strip's
// full height within the image.
const std::uint8_t* TIFFInput::stripFromStart(KeptStrip& kept, std::vector<std::uint8_t>& scratch,
                                              std::uint32_t index, std::uint64_t rows, std::uint64_t stripRows,
                                              std::uint64_t line, std::uint64_t& decoded)
{
    const int directory = TIFFCurrentDirectory(myTiff);
    // The directory is part of the key because strip numbers start again at 0 in each one. Only
    // completely decoded strips are ever recorded, so a hit holds all the rows.
    if (kept.index == index && kept.directory == directory) {
        decoded = kept.bytes.size();
        return kept.bytes.data();
    }
    // A band that ends inside the strip leaves rows a later band will ask
    // for: the whole strip is kept, so bands read down a file of one big
    // strip decode it once, not once per band.
    const bool keep = rows < stripRows;
    const std::uint64_t need = (keep ? stripRows : rows) * line;
    const tmsize_t stripSize = TIFFStripSize(myTiff);
    if (stripSize <= 0 || need > std::uint64_t(stripSize)) return nullptr;
    std::vector<std::uint8_t>& into = keep ? kept.bytes : scratch;
    // The old contents are about to be overwritten, so the slot is marked empty first. If decoding
    // then fails or falls short, it stays empty and no later band takes half a strip for a full
    // one.
    if (keep) kept.index = kNoStrip;
    into.resize(static_cast<std::size_t>(need));
    const tmsize_t got = TIFFReadEncodedStrip(myTiff, index, into.data(), static_cast<tmsize_t>(need));
    if (got < 0) return nullptr;
    decoded = std::uint64_t(got);
    if (keep && decoded == need) {
        kept.index = index;
        kept.directory = directory;
    }
    return into.data();
}

void TIFFInput::releaseStrip(KeptStrip& kept, std::uint32_t index)
{
    if (kept.index != index) return;
    kept.index = kNoStrip;
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity of
    // a possibly very large strip.
    std::vector<std::uint8_t>().swap(kept.bytes);
}

void TIFFInput::dropKeptStrip() { std::vector<KeptStrip>().swap(myStrips); }

// x and y are pixel positions inside the wanted tile, not tile numbers. The buffer receives a full
// tile with interleaved samples, including the padding of tiles that reach over the right or
// bottom edge. After false its contents may be partly written.
bool TIFFInput::readTileRaw(std::uint32_t x, std::uint32_t y, std::uint8_t* buffer, std::size_t bufferSize)
{
    if (!myTiff) throw TIFFInputException("readTileRaw: no TIFF open");
    if (!tiled) throw TIFFInputException("readTileRaw: not a tiled TIFF");
    const std::uint64_t need = tileBytes();
    if (!buffer || need == 0 || need > bufferSize || x >= width || y >= height) return false;
    if (planarConfig != PLANARCONFIG_SEPARATE) {
        // libtiff writes as many bytes as it counts for a tile itself, so that size is checked
        // against the buffer as well as the one worked out from the header.
        const tmsize_t size = TIFFTileSize(myTiff);
        if (size <= 0 || std::uint64_t(size) > bufferSize) return false;
        return TIFFReadTile(myTiff, buffer, x, y, 0, 0) >= 0;
    }
    // Separate planes: one tile per sample, interleaved here.
    const tmsize_t planeSize = TIFFTileSize(myTiff);
    const std::size_t sampleBytes = bitsPerSample / 8;
    if (planeSize <= 0 || sampleBytes == 0) return false;
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(planeSize));
    const std::size_t pixels = std::size_t(tileWidth) * tileHeight;
    if (plane.size() < pixels * sampleBytes) return false;
    // Sample s of pixel i goes to position i * samplesPerPixel + s. With three 16-bit samples,
    // pixel 5 of plane 1 moves from byte 10 of the plane to byte 32 of the tile.
    for (std::uint16_t s = 0; s < samplesPerPixel; ++s) {
        if (TIFFReadTile(myTiff, plane.data(), x, y, 0, s) < 0) return false;
        for (std::size_t i = 0; i < pixels; ++i)
            std::memcpy(buffer + (i * samplesPerPixel + s) * sampleBytes, plane.data() + i * sampleBytes, sampleBytes);
    }
    return true;
}

// A tile that cannot be read becomes a block of zeros and the rest goes on, so true does not mean
// that each tile was decoded. The tile buffer is reused, and without the fill the previous tile's
// pixels would appear again.
bool TIFFInput::readTilesInto(std::uint8_t* buffer, std::size_t bufferSize, std::uint32_t first, std::uint32_t end,
                              bool whole)
{
    if (tileWidth == 0 || tileHeight == 0) return false;
    const std::size_t bpp = pixelBytes();
    // Whole images land in width-long rows; partial reads in rows rounded up to whole tiles.
    const std::uint64_t rowPixels = whole ? width : (std::uint64_t(width) + tileWidth - 1) / tileWidth * tileWidth;
    const std::uint64_t rowBytes = rowPixels * bpp;
    if (rowBytes * (end - first) > bufferSize) return false;
    const std::uint64_t tileSize = tileBytes();
    if (tileSize == 0 || tileSize > bitmapByteLimit()) return false;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileSize));
    // Rounds down to the tile row that holds the first wanted row: row 300 with tiles 256 high
    // starts at 256, and the copy below then skips the tile's first 44 rows.
    const std::uint32_t firstTileRow = first / tileHeight * tileHeight;
    for (std::uint32_t ty = firstTileRow; ty < end; ty += tileHeight) {
        for (std::uint32_t tx = 0; tx < width; tx += tileWidth) {
            if (!readTileRaw(tx, ty, tile.data(), tile.size())) {
                if (!whole) printDiagnostic("failed to read tile %d/%d\n", int(tx), int(ty));
                std::fill(tile.begin(), tile.end(), 0);
            }
            // A whole read cuts the last tile at the image edge, 232 columns in the example of
            // width 1000; a partial read copies its padding too.
            const std::uint32_t columns = whole ? std::min(tileWidth, width - tx) : tileWidth;
            const std::uint32_t rowFrom = std::max(ty, first);
            const std::uint32_t rowTo = std::min({ty + tileHeight, end, height});
            for (std::uint32_t row = rowFrom; row < rowTo; ++row)
                std::memcpy(buffer + (row - first) * rowBytes + std::uint64_t(tx) * bpp,
                            tile.data() + std::uint64_t(row - ty) * tileWidth * bpp, std::size_t(columns) * bpp);
        }
    }
    return true;
}

// Reads one plane after the other and spreads its samples over the interleaved pixels. The band is
// cleared first, so missing or broken strips show as zero in their own sample while the other
// planes stay intact.
bool TIFFInput::readPlanarStrips(std::uint8_t* buffer, std::size_t bufferSize, std::uint32_t first,
                                 std::uint32_t end)
{
    const std::size_t sampleBytes = bitsPerSample / 8;
    const std::size_t bpp = pixelBytes();
    const std::uint64_t rowBytes = std::uint64_t(width) * bpp;
    if (rowBytes * (end - first) > bufferSize || samplesPerPixel == 0) return false;
    std::memset(buffer, 0, rowBytes * (end - first));
    const std::uint32_t strips = TIFFNumberOfStrips(myTiff);
    const std::uint32_t perPlane = strips / samplesPerPixel;
    if (perPlane == 0 || rowsPerStrip == 0 || TIFFStripSize(myTiff) <= 0) return false;
    // Each plane's strips decode from their start, as contiguous ones do; a
    // strip a band ends inside is kept per plane for the next band.
    if (myStrips.size() < samplesPerPixel) myStrips.resize(samplesPerPixel);
    std::vector<std::uint8_t> scratch;
    const std::uint64_t planeRow = std::uint64_t(width) * sampleBytes;
    for (std::uint16_t s = 0; s < samplesPerPixel; ++s) {
        for (std::uint32_t k = first / rowsPerStrip; k < perPlane && std::uint64_t(k) * rowsPerStrip < end; ++k) {
            // Strips are numbered plane by plane: with 40 strips and four samples there are ten a
            // plane, and strip 3 of plane 2 is number 23.
            const std::uint32_t index = s * perPlane + k;
            const std::uint64_t stripFirst = std::uint64_t(k) * rowsPerStrip;
            const std::uint64_t stripEnd = std::min<std::uint64_t>(stripFirst + rowsPerStrip, height);
            const std::uint64_t rowFrom = std::max<std::uint64_t>(stripFirst, first);
            const std::uint64_t rowTo = std::min<std::uint64_t>(stripEnd, end);
            std::uint64_t decoded = 0;
            const std::uint8_t* strip = stripFromStart(myStrips[s], scratch, index, rowTo - stripFirst,
                                                       stripEnd - stripFirst, planeRow, decoded);
            // What a broken strip does not give stays cleared.
            if (!strip) continue;
            for (std::uint64_t row = rowFrom; row < rowTo; ++row) {
                const std::uint64_t from = (row - stripFirst) * planeRow;
                if (from + planeRow > decoded) break;
                const std::uint8_t* src = strip + from;
                // Starts at this plane's sample in the row's first pixel; the loop then steps by
                // one sample in the plane and by one whole pixel in the buffer.
                std::uint8_t* dst = buffer + (row - first) * rowBytes + s * sampleBytes;
                for (std::uint32_t x = 0; x < width; ++x, src += sampleBytes, dst += bpp)
                    std::memcpy(dst, src, sampleBytes);
            }
            if (rowTo == stripEnd) releaseStrip(myStrips[s], index);
        }
    }
    return true;
}

// The way for depths and orientations the direct readers do not take; libtiff converts the whole
// image to 8-bit RGBA first. Throws when that fails, which readImage passes on after closing.
bool TIFFInput::readThroughRGBA(std::uint8_t* buffer, std::size_t bufferSize)
{
    // Depths the bitmaps do not hold arrive as 8-bit samples.
    const int bits = (bitsPerSample == 16 || bitsPerSample == 32) ? bitsPerSample : 8;
    const std::uint64_t pixels = std::uint64_t(width) * height;
    const std::uint64_t outBytes = pixels * samplesPerPixel * (bits / 8);
    // Two limits apply: the result must fit the caller's buffer, and the temporary raster of four
    // bytes a pixel must stay under the bitmap limit even when the result is smaller.
    if (outBytes > bufferSize || pixels * 4 > bitmapByteLimit()) return false;
    std::memset(buffer, 0, outBytes);
    std::vector<std::uint32_t> raster(pixels);
    // Asked upright: rows arrive top first, as every other path delivers them.
    if (!TIFFReadRGBAImageOriented(myTiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
        throw TIFFInputException("RGBA read of " + path + " failed");
    const int spp = samplesPerPixel;
    for (std::uint64_t i = 0; i < pixels; ++i) {
        const std::uint32_t p = raster[i];
        const std::uint8_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = TIFFGetA(p);
        if (bits == 8 && spp == 1) {
            // The weights add up to 1, so grey stays within 0 to 255: red 100, green 200 and blue
            // 0 give 115.
            buffer[i] = std::uint8_t(0.15 * r + 0.5 * g + 0.35 * b);
        } else if (bits == 8 && (spp == 3 || spp == 4)) {
            std::uint8_t* d = buffer + i * spp;
            d[0] = r, d[1] = g, d[2] = b;
            if (spp == 4) d[3] = a;
        } else if (bits == 16 && (spp == 1 || spp == 3 || spp == 4)) {
            // Eight-bit values are moved into the upper byte, so full intensity arrives as 65280.
            const std::uint16_t v[4] = {std::uint16_t(r * 256), std::uint16_t(g * 256), std::uint16_t(b * 256),
                                        std::uint16_t(a * 256)};
            if (spp == 1) {
                const std::uint16_t grey = std::uint16_t((0.15 * r + 0.5 * g + 0.35 * b) * 256);
                std::memcpy(buffer + i * 2, &grey, 2);
            } else {
                std::memcpy(buffer + i * spp * 2, v, std::size_t(spp) * 2);
            }
        }
    }
    return true;
}

// Leaves the reader closed whichever way it ends, even if it was open before the call. Null stands
// for a file that does not open, a directory that is not there or a size or format the bitmap
// cannot hold; an exception from reading is passed on.
std::unique_ptr<Bitmap> TIFFInput::readImage(int directory)
{
    if (!open()) return nullptr;
    if (!setDirectory(directory)) {
        close();
        return nullptr;
    }
    readHeader();
    // Depths the bitmaps do not hold are delivered as 8 bits by the RGBA path.
    const int bits = (bitsPerSample == 16 || bitsPerSample == 32) ? bitsPerSample : 8;
    // Comes before the bitmap is made, because the sizes are whatever the file claims and are
    // narrowed to int just below.
    if (bitmapBytesFor(width, height, samplesPerPixel, bits) == 0) {
        tilesLog().warn("TIFF image too large or of an unsupported format: " + path);
        close();
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap>(int(width), int(height), int(samplesPerPixel), bits);
    // The strip path writes (or clears) every byte itself, on its workers;
    // the other paths may leave pixels they cannot decode.
    if (!fillsEveryByte()) bitmap->fill(0);
    try {
        readRegion(bitmap->data, bitmap->byteCount, 0, 0);
    } catch (...) {
        close();
        throw;
    }
    close();
    bitmap->colorModel = colorCode();
    return bitmap;
}

std::shared_ptr<Bitmap> TIFFInput::readImageShared(int directory) { return readImage(directory); }

// With an open handle this hands out what the last readHeader found, and the pointer ends with the
// handle or its directory. On a closed reader it opens the file, reads the first directory's
// header and closes again; the bytes are copied before close, and the pointer then holds until the
// next such call or the reader's end.
bool TIFFInput::getICCProfile(const std::uint8_t*& data, std::uint32_t& length)
{
    if (myTiff) {
        data = iccData;
        length = iccLength;
        return iccData && iccLength > 0;
    }
    data = nullptr;
    length = 0;
    if (!open()) return false;
    readHeader();
    iccCopy.assign(iccData, iccData + iccLength);
    close();
    data = iccCopy.empty() ? nullptr : iccCopy.data();
    length = std::uint32_t(iccCopy.size());
    return length > 0;
}

} // namespace orvane
