#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tiles/ImageFileProvider.h"

namespace orvane {

/// A PSD file is malformed, of a kind we do not read, or not open.
class PSDInputException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The flattened composite image of a PSD file (version 1, 8 bits per
/// channel, raw or run-length rows) and the names of its extra channels.
/// Layers are not read.
class PSDInput : public ImageFileReader {
public:
    /// Throws PSDInputException for an empty path.
    explicit PSDInput(std::string path);

    void readHeader() override;
    bool readRows(std::uint8_t* buffer, std::size_t bufferSize, int firstRow, int rowCount, int samples) override;
    std::shared_ptr<Bitmap> readImage() override;
    void close() override;

    /// Names of resource 1045, in file order.
    const std::vector<std::string>& extraChannelNames() const { return myExtraNames; }

    /// A channel table holds this many channels; files with more are refused.
    static constexpr int kMaxChannels = 32;

private:
    struct Row {
        std::uint32_t count = 0;
        std::uint64_t offset = 0;
    };
    std::uint32_t read32();
    std::uint16_t read16();
    void readBytes(void* out, std::size_t n);
    void seek(std::uint64_t offset);
    bool findResource(std::uint16_t id, std::vector<std::uint8_t>& data);
    void decodeRow(int channel, int row);

    std::uint64_t myFileSize = 0;
    std::uint64_t myResourceOffset = 0;
    std::uint32_t myResourceLength = 0;
    bool myCompressed = false;
    bool myHeaderRead = false;
    int myMode = 0;
    std::vector<std::vector<Row>> myRows; ///< per channel, per row
    std::vector<std::uint8_t> myPacked;
    std::vector<std::vector<std::uint8_t>> myDecoded; ///< one row per channel
    std::vector<std::string> myExtraNames;
};

/// A PSD file as a provider: RGB and Lab served with three samples, CMYK and
/// Multichannel with all their channels.
class PSDTilesProvider : public ImageFileProvider {
public:
    int getSamplesPerPixel() override;
    bool isCMYK() override;
    float getResolution() override { return reader ? 300.0f : 0.0f; }
    bool getICCProfile(const std::uint8_t*& data, std::uint32_t& length) override
    {
        return QVLImageProvider::getICCProfile(data, length);
    }

protected:
    std::unique_ptr<ImageFileReader> makeReader(const std::string& path) override;
    std::shared_ptr<Bitmap> decodeForMipmap(ImageFileReader& r) override;
    void nameChannels() override;
};

} // namespace orvane
