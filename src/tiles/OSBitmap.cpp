#include "tiles/OSBitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "foundation/Path.h"
#include "tiles/JPEGInput.h"
#include "tiles/OSWindow.h"
#include "tiles/PNGInput.h"
#include "tiles/PixelAccess.h"
#include "tiles/TIFFInput.h"

namespace orvane {
namespace {

template <class Reader>
std::shared_ptr<Bitmap> readWith(const std::string& path)
{
    // The readers throw on malformed files; a picture that cannot be read is
    // simply no picture here.
    try {
        Reader reader(path);
        if (!reader.openFile()) return nullptr;
        std::shared_ptr<Bitmap> picture = reader.readImage();
        reader.close();
        return picture;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<Bitmap> readTiff(const std::string& path)
{
    try {
        TIFFInput reader(path);
        return reader.readImageShared(0);
    } catch (const std::exception&) {
        return nullptr;
    }
}

/// The high byte of a sample, whatever its size.
std::uint8_t sample8(const std::uint8_t* pixel, int index, int bytesPerSample)
{
    if (bytesPerSample == 1) return pixel[index];
    std::uint16_t value;
    std::memcpy(&value, pixel + index * bytesPerSample, 2); // 16-bit samples are in machine order
    return std::uint8_t(value >> 8);
}

std::uint32_t packBgra(unsigned b, unsigned g, unsigned r, unsigned a)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

/// Nearest-pixel copy of a source rectangle onto a destination rectangle.
void stretchCopy(const DeviceBitmap& source, int sx, int sy, int sw, int sh, std::uint32_t* target, int targetWidth,
                 int targetHeight, int dx, int dy, int dw, int dh)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    for (int row = 0; row < dh; ++row) {
        const int ty = dy + row;
        if (ty < 0 || ty >= targetHeight) continue;
        const int fy = std::clamp(sy + int(std::int64_t(row) * sh / dh), 0, source.height - 1);
        for (int col = 0; col < dw; ++col) {
            const int tx = dx + col;
            if (tx < 0 || tx >= targetWidth) continue;
            const int fx = std::clamp(sx + int(std::int64_t(col) * sw / dw), 0, source.width - 1);
            target[std::size_t(ty) * std::size_t(targetWidth) + std::size_t(tx)] =
                source.pixels[std::size_t(fy) * std::size_t(source.width) + std::size_t(fx)];
        }
    }
}

} // namespace

std::shared_ptr<Bitmap> makeSharedBitmap()
{
    return std::make_shared<Bitmap>();
}

std::shared_ptr<Bitmap> loadBitmapFile(const std::string& path)
{
    installTIFFHandlers();
    myPath parsed(path);
    if (!parsed.isFile()) return nullptr;
    std::FILE* file = fileOpenUtf8(parsed.fullPath().c_str(), "rb");
    if (!file) return nullptr;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    if (size <= 0) return nullptr;

    const std::string extension = parsed.extension();
    std::shared_ptr<Bitmap> picture;
    if (extension == ".png")
        picture = readWith<PNGInput>(parsed.fullPath());
    else if (extension == ".jpg")
        picture = readWith<JPEGInput>(parsed.fullPath());
    else
        picture = readTiff(parsed.fullPath());
    if (!picture) return nullptr;
    if (picture->bitsPerSample != 8 || picture->bytesPerPixel != 3) return picture;

    auto wide = makeSharedBitmap();
    wide->init(picture->width, picture->height, 4, 8);
    wide->colorModel = picture->colorModel; // still RGB: the added channel is alpha
    PixelAccessNearestNeighbor reader(*picture, 0);
    reader.setChannelCount(3);
    PixelAccessNearestNeighbor writer(*wide, 0);
    writer.setChannelCount(4);
    int values[4] = {0, 0, 0, 65535};
    for (int row = 0; row < picture->height; ++row)
        for (int col = 0; col < picture->width; ++col) {
            reader.sampleInt(float(col), float(row), values);
            values[3] = 65535;
            writer.setPixelInt(col, row, values);
        }
    return wide;
}

TransferSpan centredSpan(int size, int windowSize, float scale)
{
    TransferSpan span;
    const float scaled = scale * float(size);
    if (scaled > float(windowSize)) {
        const float crop = (scaled - float(windowSize)) / 2.0f;
        const float start = crop / scale, end = (crop + float(windowSize)) / scale;
        span.destination = 0;
        span.destinationLength = windowSize;
        span.source = int(start);
        span.sourceLength = int(end - start);
    } else {
        const float offset = (float(windowSize) - scaled) / 2.0f;
        span.destination = int(offset);
        span.destinationLength = int(offset + scaled) - int(offset);
        span.source = 0;
        span.sourceLength = size;
    }
    return span;
}

bool qvlOSBitmapWin32::load(std::shared_ptr<Bitmap> source, bool makeDeviceBitmap)
{
    releaseDeviceBitmaps();
    bitmap = std::move(source);
    if (!bitmap) return false;
    if (hotspotX == 0 && hotspotY == 0) {
        hotspotX = float(bitmap->width / 2);
        hotspotY = float(bitmap->height / 2);
    }
    if (!makeDeviceBitmap) return true;

    const Bitmap& b = *bitmap;
    const int bytesPerSample = b.bitsPerSample == 16 ? 2 : b.bitsPerSample == 8 ? 1 : 0;
    if (!b.data || b.width <= 0 || b.height <= 0 || bytesPerSample == 0 || b.samplesPerPixel < 1) return false;
    // Every layout is converted on its own terms: a grey or two-sample
    // picture has fewer than the four bytes a pixel of the device bitmap takes.
    auto device = std::make_unique<DeviceBitmap>();
    device->width = b.width;
    device->height = b.height;
    device->pixels.resize(std::size_t(b.width) * std::size_t(b.height));
    const int spp = b.samplesPerPixel;
    for (int row = 0; row < b.height; ++row)
        for (int col = 0; col < b.width; ++col) {
            const std::uint8_t* p = b.pixel(col, row);
            auto s = [&](int i) { return unsigned(sample8(p, i, bytesPerSample)); };
            std::uint32_t out = 0;
            if (b.colorModel == kColorCMYK && spp >= 4) {
                const unsigned c = s(0), m = s(1), y = s(2), k = s(3);
                const unsigned u = std::min({k / 2, 255 - c, 255 - m, 255 - y});
                out = packBgra(255 - y - u, 255 - m - u, 255 - c - u, 255);
            } else if (spp <= 2) {
                const unsigned v = s(0), a = spp == 2 ? s(1) : 255;
                out = packBgra(v, v, v, a);
            } else {
                const bool rgb = b.colorModel == kColorRGB || b.colorModel == kColorRGBA;
                unsigned r = s(0), g = s(1), bl = s(2), a = spp >= 4 ? s(3) : 255;
                if (rgb && premultiplyAlpha) {
                    r = r * a / 255;
                    g = g * a / 255;
                    bl = bl * a / 255;
                }
                // Other models pass through as they lie: first byte blue.
                out = rgb ? packBgra(bl, g, r, a) : packBgra(r, g, bl, a);
            }
            device->pixels[std::size_t(row) * std::size_t(b.width) + std::size_t(col)] = out;
        }
    deviceBitmap = std::move(device);
    return true;
}

void qvlOSBitmapWin32::releaseDeviceBitmaps()
{
    deviceBitmap.reset();
    windowBitmap.reset();
}

int qvlOSBitmapWin32::draw(qvlOSWindow* window, bool offScreen)
{
    if (!window || !deviceBitmap) return 0;
    const int W = window->getWidth(), H = window->getHeight();
    if (W <= 0 || H <= 0) return 0;
    const DeviceBitmap& source = *deviceBitmap;

    int dx = 0, dy = 0, dw = W, dh = H, sx = 0, sy = 0, sw = source.width, sh = source.height;
    if (!stretchToWindow) {
        const TransferSpan xs = centredSpan(source.width, W, scale), ys = centredSpan(source.height, H, scale);
        dx = xs.destination;
        dw = xs.destinationLength;
        sx = xs.source;
        sw = xs.sourceLength;
        dy = ys.destination;
        dh = ys.destinationLength;
        sy = ys.source;
        sh = ys.sourceLength;
    }
    if (offScreen) {
        windowBitmap = std::make_unique<DeviceBitmap>();
        windowBitmap->width = W;
        windowBitmap->height = H;
        windowBitmap->pixels.assign(std::size_t(W) * std::size_t(H), 0);
        stretchCopy(source, sx, sy, sw, sh, windowBitmap->pixels.data(), W, H, dx, dy, dw, dh);
        return 1;
    }
    auto* native = dynamic_cast<qvlOSWindowWin32*>(window);
    if (!native || !native->dc || dw <= 0 || dh <= 0) return 0;
    // A plain copy of the covered rectangle: drawing again over what the
    // window holds gives the same picture.
    std::vector<std::uint32_t> area(std::size_t(dw) * std::size_t(dh));
    stretchCopy(source, sx, sy, sw, sh, area.data(), dw, dh, 0, 0, dw, dh);
    native->dc->putPixels(dx, dy, dw, dh, area.data(), dw);
    return 1;
}

} // namespace orvane
