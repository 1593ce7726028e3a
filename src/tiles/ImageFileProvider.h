#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tiles/ImageProvider.h"
#include "tiles/PixelAccess.h"

namespace orvane {

/// What the PNG, PSD and JPEG readers share, and what the shared provider
/// code reads from them.
class ImageFileReader {
public:
    explicit ImageFileReader(std::string path);
    virtual ~ImageFileReader();
    ImageFileReader(const ImageFileReader&) = delete;
    ImageFileReader& operator=(const ImageFileReader&) = delete;

    /// Opens the file for binary reading; an open file is kept.
    virtual bool openFile();
    virtual void readHeader() = 0;
    /// Decodes rows into buffer (bufferSize bytes, never written past), each
    /// pixel with `samples` samples. rowCount 0: every row. Readers that
    /// decode whole images only ignore the range.
    virtual bool readRows(std::uint8_t* buffer, std::size_t bufferSize, int firstRow, int rowCount, int samples) = 0;
    /// The whole image in a new bitmap with its colour code; none when it
    /// has no size or is too large to hold.
    virtual std::shared_ptr<Bitmap> readImage() = 0;
    virtual bool getICCProfile(const std::uint8_t*& data, std::uint32_t& length);
    virtual void close();

    std::string path;
    std::FILE* file = nullptr;
    int colourCode = 0;
    int width = 0;
    int height = 0;
    int bitsPerSample = 0;
    int samplesPerPixel = 0;
    float resolution = 0.0f;

protected:
    /// A bitmap of the header's size and format, or none when it cannot be held.
    std::shared_ptr<Bitmap> makeImageBitmap(int samples) const;
};

/// The provider behaviour the PNG, PSD and JPEG providers share: a decoded
/// image larger than the caller's limits is served from a mipmap of
/// 256-pixel tiles, a smaller one whole as one tile.
class ImageFileProvider : public QVLImageProvider {
public:
    bool open(const std::string& path, int maxUntiledWidth, int maxUntiledHeight) override;
    std::string getLastError() override { return lastError; }
    bool isTiled() override { return mipmap != nullptr; }
    int getWidth() override;
    int getHeight() override;
    int getTileWidth() override;
    int getTileHeight() override;
    int getNumLevels() override;
    int getLevel() override { return mipmap ? mipmap->getLevel() : 0; }
    bool setLevel(int level) override { return mipmap ? mipmap->buildLevel(level) : false; }
    bool readTile(int x, int y, Bitmap& bitmap, bool flag) override;
    bool readTileAt(int x, int y, Bitmap& bitmap) override { return readTile(x, y, bitmap, true); }
    bool readLevel(Bitmap& bitmap, int firstRow, int rowCount) override;
    int getBitsPerSample() override { return reader ? reader->bitsPerSample : 0; }
    int getSamplesPerPixel() override { return reader ? reader->samplesPerPixel : 0; }
    bool hasAlpha() override { return samplesHaveAlpha(getSamplesPerPixel(), isCMYK()); }
    bool isNColor() override { return false; }
    float getResolution() override { return reader ? reader->resolution : 0.0f; }
    float getMaxSampleValue() override { return reader ? maxSampleValueFor(reader->bitsPerSample) : 0.0f; }
    bool getICCProfile(const std::uint8_t*& data, std::uint32_t& length) override;
    const std::vector<std::string>* getChannelNames() override
    {
        return reader && !channelNames.empty() ? &channelNames : nullptr;
    }

protected:
    virtual std::unique_ptr<ImageFileReader> makeReader(const std::string& path) = 0;
    /// Reads the header right after the file opened.
    virtual void readHeaderAtOpen(ImageFileReader& r) { r.readHeader(); }
    /// The decoded image the mipmap is built from.
    virtual std::shared_ptr<Bitmap> decodeForMipmap(ImageFileReader& r) { return r.readImage(); }
    virtual void nameChannels();
    /// Whether a range of rows can be decoded, or only the whole image.
    virtual bool decodesRows() const { return false; }

    std::unique_ptr<ImageFileReader> reader;
    std::string lastError;
    std::vector<std::string> channelNames;
    std::unique_ptr<Mipmap> mipmap;
};

} // namespace orvane
