#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tiles/ImageProvider.h"
#include "tiles/PixelAccess.h"
#include "tiles/TIFFInput.h"

namespace orvane {

/// One TIFF file as a pyramid: a tiled file in its own tiles with one level
/// per directory; a striped file whole, or from a mipmap of 256-pixel tiles
/// when it is larger than the caller's limits.
class TIFFTilesProvider : public QVLImageProvider {
public:
    bool open(const std::string& path, int maxUntiledWidth, int maxUntiledHeight) override;
    std::string getLastError() override { return lastError; }
    const char* getImageDescription() override { return nullptr; }
    bool isTiled() override;
    int getWidth() override;
    int getHeight() override;
    int getTileWidth() override;
    int getTileHeight() override;
    int getNumLevels() override;
    int getLevel() override;
    bool setLevel(int level) override;
    bool readTile(int x, int y, Bitmap& bitmap, bool flag) override;
    bool readTileAt(int x, int y, Bitmap& bitmap) override { return readTile(x, y, bitmap, true); }
    bool readLevel(Bitmap& bitmap, int firstRow, int rowCount) override;
    bool readWholeLevel(Bitmap& bitmap) override;
    int getBitsPerSample() override { return reader ? reader->bitsPerSample : 0; }
    int getSamplesPerPixel() override { return reader ? reader->samplesPerPixel : 0; }
    bool hasAlpha() override;
    bool isNColor() override { return false; }
    bool isCMYK() override;
    float getResolution() override { return reader ? reader->resolution : 0.0f; }
    float getMaxSampleValue() override { return reader ? maxSampleValueFor(reader->bitsPerSample) : 0.0f; }
    bool getICCProfile(const std::uint8_t*& data, std::uint32_t& length) override;
    const std::vector<std::string>* getChannelNames() override;
    const std::vector<std::string>* getChannelColors() override;

private:
    std::unique_ptr<TIFFInput> reader;
    std::string lastError;
    std::string description;
    std::unique_ptr<Mipmap> mipmap;
};

/// The shared copy out of a mipmap level: the 256-pixel tile at (x, y) into
/// the bitmap's origin, clipped.
bool copyMipmapTile(const Mipmap& mipmap, int x, int y, Bitmap& bitmap);
/// The current mipmap level into a bitmap at least that large.
bool copyMipmapLevel(const Mipmap& mipmap, Bitmap& bitmap);

} // namespace orvane
