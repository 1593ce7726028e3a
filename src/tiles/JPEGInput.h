#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tiles/ImageFileProvider.h"

namespace orvane {

namespace detail {
struct JpegDecoder;
}

/// A JPEG file through libjpeg, decoded row by row in one pass. Decoding
/// errors answer false; they never end the process.
class JPEGInput : public ImageFileReader {
public:
    explicit JPEGInput(std::string path);
    ~JPEGInput() override;

    /// Opens the file and attaches a decompressor to it.
    bool openFile() override;
    void readHeader() override { readHeader(false); }
    /// With exifResolution, a file without a JFIF density unit takes the
    /// resolution its EXIF block records (read in-process), else 72.
    void readHeader(bool exifResolution);
    /// Rows must be asked for in order: each call starts at the next row.
    bool readRows(std::uint8_t* buffer, std::size_t bufferSize, int firstRow, int rowCount, int samples) override;
    std::shared_ptr<Bitmap> readImage() override;
    /// Assembled from the APP2 "ICC_PROFILE" chunks; the bytes belong to the reader.
    bool getICCProfile(const std::uint8_t*& data, std::uint32_t& length) override;
    void close() override;

private:
    std::unique_ptr<detail::JpegDecoder> myDecoder;
    bool myHeaderRead = false;
    bool myBroken = false;
    int myNextRow = 0;
    std::vector<std::uint8_t> myProfile;
};

/// The ICC profile from APP2 chunks (marker data after the marker length),
/// empty when the chunks do not make a whole profile.
std::vector<std::uint8_t> assembleICCProfile(const std::vector<std::vector<std::uint8_t>>& app2Markers);

/// Horizontal resolution in dots per inch from an APP1 EXIF block, 0 when it has none.
float exifResolution(const std::uint8_t* data, std::size_t length);

class JPEGTilesProvider : public ImageFileProvider {
public:
    bool isCMYK() override { return reader && reader->colourCode == 4; }

protected:
    std::unique_ptr<ImageFileReader> makeReader(const std::string& path) override;
    void readHeaderAtOpen(ImageFileReader& r) override { static_cast<JPEGInput&>(r).readHeader(true); }
    bool decodesRows() const override { return true; }
};

} // namespace orvane
