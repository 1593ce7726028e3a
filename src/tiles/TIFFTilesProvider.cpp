/*
 * Serves one TIFF file as levels and tiles through one of two sources that open() selects. With a
 * mipmap set, sizes, levels and pixels come from it; otherwise they come from the reader's current
 * directory. The reader is kept in both cases because sample format, resolution, ICC profile and
 * channel lists are taken from it. setLevel() alters the state that the size getters and read
 * methods use, so callers size their bitmaps after it.
 */
#include "tiles/TIFFTilesProvider.h"

#include <algorithm>

#include "tiles/detail/TilesLog.h"

namespace orvane {

bool copyMipmapTile(const Mipmap& mipmap, int x, int y, Bitmap& bitmap)
{
    // 256 is the tile size the mipmap is built with in open(); both must change together, along
    // with getTileWidth() and getTileHeight().
    bitmap.blit(0, 0, mipmap.levelBitmap(), x, y, 256, 256);
    return true;
}

bool copyMipmapLevel(const Mipmap& mipmap, Bitmap& bitmap)
{
    const Bitmap& level = mipmap.levelBitmap();
    // Both dimensions have to match exactly; a larger bitmap is refused here and handled by
    // readWholeLevel().
    if (bitmap.width != level.width || bitmap.height != level.height) return false;
    bitmap.copyFrom(level);
    return true;
}

bool TIFFTilesProvider::open(const std::string& path, int maxUntiledWidth, int maxUntiledHeight)
{
    if (!detail::isReadable(path)) {
        lastError = "File not found: " + path;
        return false;
    }
    // Past this point a failure leaves the provider empty, with sizes of 0; an unreadable path
    // above keeps the former file.
    mipmap.reset();
    reader.reset();
    auto input = std::make_unique<TIFFInput>(path);
    if (!input->open()) {
        lastError = "File could not be opened: " + path;
        return false;
    }
    input->setSupportFolder(myFolder);
    if (!input->setDirectory(0)) {
        lastError = "File could not be opened: " + path;
        return false;
    }
    input->readHeader();
    if (input->tiled) {
        // The caller makes a bitmap per tile from these sizes: refuse tiles no bitmap can hold.
        if (bitmapBytesFor(input->tileWidth, input->tileHeight, input->samplesPerPixel, input->bitsPerSample) == 0) {
            lastError = "File could not be opened: " + path;
            detail::tilesLog().warn("TIFF tiles of an unsupported size or format: " + path);
            return false;
        }
        reader = std::move(input);
        return true;
    }
    // Both sides must fit: with limits of 4096 by 4096 a 5000 by 3000 image gets a mipmap. The
    // 64-bit comparison keeps a very large unsigned size from turning negative.
    if (int64_t(input->width) <= maxUntiledWidth && int64_t(input->height) <= maxUntiledHeight) {
        reader = std::move(input);
        return true;
    }
    TIFFInput whole(path);
    whole.setSupportFolder(myFolder);
    std::shared_ptr<Bitmap> image = whole.readImageShared(0);
    if (!image) return false;
    mipmap = std::make_unique<Mipmap>(std::move(image), 256);
    reader = std::move(input);
    return true;
}

bool TIFFTilesProvider::isTiled() { return mipmap || (reader && reader->tiled); }

int TIFFTilesProvider::getWidth()
{
    if (mipmap) return mipmap->getWidth();
    return reader ? int(reader->width) : 0;
}

int TIFFTilesProvider::getHeight()
{
    if (mipmap) return mipmap->getHeight();
    return reader ? int(reader->height) : 0;
}

int TIFFTilesProvider::getTileWidth()
{
    if (mipmap) return 256;
    if (!reader) return 0;
    return int(reader->tiled ? reader->tileWidth : reader->width);
}

int TIFFTilesProvider::getTileHeight()
{
    if (mipmap) return 256;
    if (!reader) return 0;
    return int(reader->tiled ? reader->tileHeight : reader->height);
}

int TIFFTilesProvider::getNumLevels()
{
    if (mipmap) return mipmap->getNumLevels();
    return reader ? reader->getNumberOfDirectories() : 0;
}

int TIFFTilesProvider::getLevel()
{
    if (mipmap) return mipmap->getLevel();
    return reader ? reader->getCurrentDirectory() : 0;
}

bool TIFFTilesProvider::setLevel(int level)
{
    if (mipmap) return mipmap->buildLevel(level);
    if (!reader) return false;
    try {
        if (!reader->setDirectory(level)) return false;
        // Refreshes size and format for the new directory; without it the getters would describe
        // the former level.
        reader->readHeader();
        return true;
    } catch (const std::exception& e) {
        detail::tilesLog().warn(std::string("setLevel: ") + e.what());
        return false;
    }
}

bool TIFFTilesProvider::readTile(int x, int y, Bitmap& bitmap, bool)
{
    if (mipmap) return copyMipmapTile(*mipmap, x, y, bitmap);
    if (!reader || x < 0 || y < 0) return false;
    if (reader->tiled) {
        if (bitmap.width != int(reader->tileWidth) || bitmap.height != int(reader->tileHeight)) return false;
        return reader->readTileRaw(std::uint32_t(x), std::uint32_t(y), bitmap.data, bitmap.byteCount);
    }
    // An untiled image is a single tile, so x and y play no part beyond the sign check and the
    // bitmap must have the image's exact size.
    if (bitmap.width != int(reader->width) || bitmap.height != int(reader->height) ||
        bitmap.samplesPerPixel != reader->samplesPerPixel)
        return false;
    return reader->readRegion(bitmap.data, bitmap.byteCount, 0, 0);
}

bool TIFFTilesProvider::readLevel(Bitmap& bitmap, int firstRow, int rowCount)
{
    // The mipmap path copies the whole level and ignores the row range.
    if (mipmap) return copyMipmapLevel(*mipmap, bitmap);
    if (!reader || firstRow < 0 || rowCount < 0) return false;
    return reader->readRegion(bitmap.data, bitmap.byteCount, std::uint32_t(firstRow), std::uint32_t(rowCount));
}

bool TIFFTilesProvider::readWholeLevel(Bitmap& bitmap)
{
    const int width = getWidth(), height = getHeight();
    if (bitmap.width < width || bitmap.height < height || bitmap.samplesPerPixel != getSamplesPerPixel() ||
        bitmap.bitsPerSample != getBitsPerSample() || width <= 0 || height <= 0)
        return false;
    // An exact fit needs no intermediate bitmap.
    if (bitmap.width == width && bitmap.height == height) return readLevel(bitmap, 0, height);
    // A wider bitmap (rows rounded up) takes the level's rows one by one.
    Bitmap level(width, height, bitmap.samplesPerPixel, bitmap.bitsPerSample);
    if (!readLevel(level, 0, height)) return false;
    bitmap.blit(0, 0, level, 0, 0, width, height);
    return true;
}

bool TIFFTilesProvider::isCMYK() { return reader && reader->photometric == 5; }

bool TIFFTilesProvider::hasAlpha()
{
    if (!reader) return false;
    const int spp = reader->samplesPerPixel;
    const bool cmyk = isCMYK();
    // One sample more than the colour model needs means alpha: 2 for grey, 4 for RGB, 5 for CMYK.
    return (spp == 4 && !cmyk && !isNColor()) || (spp == 5 && cmyk) || spp == 2;
}

bool TIFFTilesProvider::getICCProfile(const std::uint8_t*& data, std::uint32_t& length)
{
    if (!reader) return QVLImageProvider::getICCProfile(data, length);
    return reader->getICCProfile(data, length);
}

const std::vector<std::string>* TIFFTilesProvider::getChannelNames()
{
    // Null means no open file, while an empty list means a file without channel names. The pointer
    // dies with the reader at the next open().
    return reader ? &reader->channelNames : nullptr;
}

const std::vector<std::string>* TIFFTilesProvider::getChannelColors()
{
    return reader ? &reader->channelColors : nullptr;
}

} // namespace orvane
