#pragma once

#include <stdexcept>
#include <string>

#include "tiles/ImageFileProvider.h"

namespace orvane {

/// A PNG file is malformed or not open.
class PNGInputException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A PNG file through libpng, decoded whole. Palette images arrive as RGB
/// (RGBA with transparency), grey below 8 bits as 8 bits, 16-bit samples in
/// machine order.
class PNGInput : public ImageFileReader {
public:
    /// Throws PNGInputException for an empty path.
    explicit PNGInput(std::string path);
    ~PNGInput() override;

    void readHeader() override;
    bool readRows(std::uint8_t* buffer, std::size_t bufferSize, int firstRow, int rowCount, int samples) override;
    std::shared_ptr<Bitmap> readImage() override;
    void close() override;

private:
    void release();

    void* myPng = nullptr;  ///< png_structp
    void* myInfo = nullptr; ///< png_infop
    bool myHeaderRead = false;
    bool myDecoded = false;
    std::size_t myRowBytes = 0;
};

class PNGTilesProvider : public ImageFileProvider {
public:
    bool isCMYK() override { return false; }

protected:
    std::unique_ptr<ImageFileReader> makeReader(const std::string& path) override;
};

} // namespace orvane
