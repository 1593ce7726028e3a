#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tiles/Bitmap.h"

struct tiff;

namespace orvane {

/// A TIFF reader operation that needs an open file found none, or the file is unusable.
class TIFFInputException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Private tag of ours: per ink four uint16 c, m, y, k, each percent x 255.
inline constexpr std::uint32_t kInkColorsTag = 34032;

/// Sends libtiff's errors and warnings to the "tiles" log instead of
/// standard error, and registers our private tag: libtiff's process-wide
/// handlers and tag extender, which every thread's libtiff calls read
/// unlocked. Set once, by the first call (the program's start-up, on the
/// main thread before any other thread starts); later calls, as every open
/// makes, change nothing. Any thread.
void installTIFFHandlers();

/// The program's reader of TIFF files over libtiff: one per file, not copyable.
class TIFFInput {
public:
    /// No file access. Throws TIFFInputException for an empty path.
    explicit TIFFInput(std::string path);
    ~TIFFInput();
    TIFFInput(const TIFFInput&) = delete;
    TIFFInput& operator=(const TIFFInput&) = delete;

    bool open();
    void close();
    /// Folder of "CMYKEquivalents.csv"; false (former value kept) when not readable.
    bool setSupportFolder(const std::string& folder);
    bool setDirectory(int n);
    int getNumberOfDirectories();
    int getCurrentDirectory();
    void readHeader();
    /// Decodes rows of the current directory into buffer (bufferSize bytes:
    /// nothing is written past it). rowCount 0: up to the last row.
    bool readRegion(std::uint8_t* buffer, std::size_t bufferSize, std::uint32_t firstRow, std::uint32_t rowCount);
    /// Decodes the native tile holding pixel (x, y), samples interleaved.
    bool readTileRaw(std::uint32_t x, std::uint32_t y, std::uint8_t* buffer, std::size_t bufferSize);
    /// Whole directory in a new bitmap with its colour code; none when the
    /// file or directory does not open or the image is too large to hold.
    std::unique_ptr<Bitmap> readImage(int directory);
    std::shared_ptr<Bitmap> readImageShared(int directory);
    /// The embedded profile; the bytes belong to the reader.
    bool getICCProfile(const std::uint8_t*& data, std::uint32_t& length);

    /// Bytes of one decoded native tile (all samples), 0 when not tiled.
    std::uint64_t tileBytes() const;
    /// Bitmap colour code for this directory's photometric interpretation.
    int colorCode() const;

    const std::string& getPath() const { return path; }
    const std::vector<std::string>& getChannelNames() const { return channelNames; }
    const std::vector<std::string>& getChannelColors() const { return channelColors; }

    std::string path;
    std::string supportFolder;
    bool tiled = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t samplesPerPixel = 0;
    std::uint16_t sampleFormat = 1;
    std::uint16_t photometric = 0;
    std::uint16_t planarConfig = 1;
    std::uint32_t rowsPerStrip = 0; ///< 32 bits: the field is, and its default is 2^32 - 1
    std::uint16_t compression = 1;
    std::uint16_t orientation = 1;
    float resolution = 0.0f;
    std::uint32_t iccLength = 0;
    const std::uint8_t* iccData = nullptr;
    std::vector<std::uint8_t> iccCopy;
    std::vector<std::string> channelNames;
    std::vector<std::string> channelColors;

private:
    void readInkLists();
    void readPhotoshopResources(const std::uint8_t* block, std::uint32_t length);
    bool readStripsWhole(std::uint8_t* buffer, std::size_t bufferSize);
    /// Whether a whole read writes every byte of the image (contiguous strips).
    bool fillsEveryByte() const;
    /// A second handle on the file at that directory, for a strip worker; null when it will not open.
    struct tiff* openAnotherHandle(int directory) const;
    bool readStripsPartial(std::uint8_t* buffer, std::size_t bufferSize, std::uint32_t first, std::uint32_t end);
    bool readTilesInto(std::uint8_t* buffer, std::size_t bufferSize, std::uint32_t first, std::uint32_t end,
                       bool whole);
    bool readPlanarStrips(std::uint8_t* buffer, std::size_t bufferSize, std::uint32_t first, std::uint32_t end);
    bool readThroughRGBA(std::uint8_t* buffer, std::size_t bufferSize);
    std::size_t pixelBytes() const { return std::size_t(samplesPerPixel) * bitsPerSample / 8; }
    void dropKeptStrip();

    static constexpr std::uint32_t kNoStrip = 0xFFFFFFFF;
    /// The decoded strip a partial read ended inside, for the next band.
    struct KeptStrip {
        std::vector<std::uint8_t> bytes;
        std::uint32_t index = kNoStrip;
        int directory = -1;
    };
    /// The first `rows` rows (of `line` bytes) of strip `index`, which holds
    /// `stripRows`, decoded from the strip's start: from `kept` when it holds
    /// the strip, else decoded, the whole strip into `kept` when the band
    /// ends inside it, else into `scratch`. Null when the strip does not
    /// decode; `decoded` is how many bytes it gave.
    const std::uint8_t* stripFromStart(KeptStrip& kept, std::vector<std::uint8_t>& scratch, std::uint32_t index,
                                       std::uint64_t rows, std::uint64_t stripRows, std::uint64_t line,
                                       std::uint64_t& decoded);
    /// A band that reached the strip's last row is done with it.
    static void releaseStrip(KeptStrip& kept, std::uint32_t index);

    struct tiff* myTiff = nullptr;
    /// One for contiguous samples, one per plane for separate planes.
    std::vector<KeptStrip> myStrips;
};

/// Name to "c,m,y,k" fractions, loaded from folder + "/CMYKEquivalents.csv"
/// on first need (and again while it stays empty). Exposed for tests.
std::string lookUpCMYKEquivalent(const std::string& supportFolder, const std::string& name, bool& found);
void clearCMYKEquivalents();

/// A number as a default-formatted stream prints it (six significant digits).
std::string streamNumber(double value);

} // namespace orvane
