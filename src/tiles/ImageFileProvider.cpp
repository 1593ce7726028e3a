/*
 * Serves the pixels of single image files through a reader, which owns the open file and the
 * header values, and a provider on top of it. Opening reads the header and, when the image exceeds
 * the caller's limits, decodes it whole into a mipmap of 256-pixel tiles. The size and read
 * methods ask the mipmap first, then the reader, and give zero or false when neither exists, so a
 * successful open has to come first.
 */
#include "tiles/ImageFileProvider.h"

#include "foundation/Path.h"
#include "tiles/TIFFTilesProvider.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

ImageFileReader::ImageFileReader(std::string p) : path(std::move(p)) {}

ImageFileReader::~ImageFileReader()
{
    if (file) std::fclose(file);
}

bool ImageFileReader::openFile()
{
    if (!file) file = fileOpenUtf8(path.c_str(), "rb");
    return file != nullptr;
}

void ImageFileReader::close()
{
    if (file) std::fclose(file);
    // The null keeps the destructor from closing the file twice and lets openFile open it again.
    file = nullptr;
}

bool ImageFileReader::getICCProfile(const std::uint8_t*& data, std::uint32_t& length)
{
    data = nullptr;
    length = 0;
    return false;
}

std::shared_ptr<Bitmap> ImageFileReader::makeImageBitmap(int samples) const
{
    // A size of 0 means that no such bitmap can be held, so this is checked before anything is
    // allocated.
    if (bitmapBytesFor(width, height, samples, bitsPerSample) == 0) {
        detail::tilesLog().warn("image too large or of an unsupported format: " + path);
        return nullptr;
    }
    auto bitmap = std::make_shared<Bitmap>(width, height, samples, bitsPerSample);
    bitmap->fill(0);
    return bitmap;
}

bool ImageFileProvider::open(const std::string& path, int maxUntiledWidth, int maxUntiledHeight)
{
    if (!detail::isReadable(path)) {
        lastError = "File not found: " + path;
        return false;
    }
    // An unreadable path returns before this, leaving the earlier image in place; later failures
    // leave the provider empty.
    mipmap.reset();
    reader.reset();
    std::unique_ptr<ImageFileReader> r = makeReader(path);
    if (!r->openFile()) {
        lastError = "File could not be opened: " + path;
        return false;
    }
    readHeaderAtOpen(*r);
    // One side over its limit is enough: 5000 x 100 against 4096 x 4096 gets a mipmap.
    if (r->width > maxUntiledWidth || r->height > maxUntiledHeight) {
        std::shared_ptr<Bitmap> image = decodeForMipmap(*r);
        if (!image) return false;
        mipmap = std::make_unique<Mipmap>(std::move(image), 256);
    }
    reader = std::move(r);
    nameChannels();
    return true;
}

void ImageFileProvider::nameChannels()
{
    // Asked before the sample counts. Four samples that are not CMYK get no names, and
    // getChannelNames then returns null.
    if (isCMYK())
        channelNames = {"Cyan", "Magenta", "Yellow", "Black"};
    else if (reader->samplesPerPixel == 3)
        channelNames = {"Red", "Green", "Blue"};
    else if (reader->samplesPerPixel == 1)
        channelNames = {"Gray"};
    else
        channelNames.clear();
}

int ImageFileProvider::getWidth()
{
    if (mipmap) return mipmap->getWidth();
    return reader ? reader->width : 0;
}

int ImageFileProvider::getHeight()
{
    if (mipmap) return mipmap->getHeight();
    return reader ? reader->height : 0;
}

int ImageFileProvider::getTileWidth() { return mipmap ? 256 : getWidth(); }
int ImageFileProvider::getTileHeight() { return mipmap ? 256 : getHeight(); }

int ImageFileProvider::getNumLevels()
{
    if (mipmap) return mipmap->getNumLevels();
    return reader ? 1 : 0;
}

bool ImageFileProvider::readTile(int x, int y, Bitmap& bitmap, bool)
{
    if (mipmap) return copyMipmapTile(*mipmap, x, y, bitmap);
    // Without a mipmap the whole image is the one tile, so x and y play no part.
    if (!reader || bitmap.width != getTileWidth() || bitmap.height != getTileHeight() ||
        bitmap.samplesPerPixel != getSamplesPerPixel())
        return false;
    return reader->readRows(bitmap.data, bitmap.byteCount, 0, 0, getSamplesPerPixel());
}

bool ImageFileProvider::readLevel(Bitmap& bitmap, int firstRow, int rowCount)
{
    if (mipmap) return copyMipmapLevel(*mipmap, bitmap);
    if (!reader) return false;
    // A row count of 0 asks the reader for every row.
    if (!decodesRows()) {
        firstRow = 0;
        rowCount = 0;
    }
    return reader->readRows(bitmap.data, bitmap.byteCount, firstRow, rowCount, getSamplesPerPixel());
}

bool ImageFileProvider::getICCProfile(const std::uint8_t*& data, std::uint32_t& length)
{
    if (!reader) return QVLImageProvider::getICCProfile(data, length);
    return reader->getICCProfile(data, length);
}

} // namespace orvane
