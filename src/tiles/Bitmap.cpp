/*
 * Holds an image as interleaved samples in a buffer it owns or borrows, and copies, splits, fills,
 * flips, rotates and samples it. Every buffer allocated through tryAllocate is subject to a shared
 * byte limit and gets spare rows beyond the image height. Failure has two outcomes: allocate ends
 * the process after an alert, while bitmap copies, channel copies and rotation throw
 * OutOfMemoryError. Pixel loops step by rowBytes and bytesPerPixel, so those fields must match the
 * buffer whenever the layout changes. Several channel methods hand back a borrowed view instead of
 * a copy when they can't apply, so the source must then outlive the result.
 */
#include "tiles/Bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "foundation/Logger.h"

namespace orvane {

namespace {

// 4 GiB at the start. It is atomic because allocations read it without taking a lock.
std::atomic<std::uint64_t> gByteLimit{std::uint64_t(1) << 32};

// Guards gAlertHandler, which is copied or replaced only while this is held.
std::mutex gAlertMutex;
MemoryAlertHandler gAlertHandler;

const myLogger& bitmapLog()
{
    // Made on first use, so a bitmap built during static initialisation can log as well.
    static const myLogger log(myLoggerSettings{"Bitmap", {}, true, {}, 0});
    return log;
}

// Allocation of a pixel buffer failed: the program cannot go on drawing.
// Ends with a failure code, so a supervisor does not take it for a clean quit.
[[noreturn]] void outOfMemory(std::uint64_t bytes, int width, int height, std::uint32_t bytesPerPixel,
                              int pixelsPerRow)
{
    bitmapLog().print("Out of Memory for alloc of %llx from w=%d h=%d bpp=%d pixelsPerRow=%d\n",
                      static_cast<unsigned long long>(bytes), width, height, static_cast<int>(bytesPerPixel),
                      pixelsPerRow);
    MemoryAlertHandler handler;
    {
        // The handler is copied under the lock and called outside it; a handler that itself sets a
        // new handler would otherwise deadlock.
        std::lock_guard lock(gAlertMutex);
        handler = gAlertHandler;
    }
    const std::string text = "Very Low on Memory.\nThe application will Quit";
    if (handler)
        handler(text, "Memory Error");
    else
        std::fprintf(stderr, "Memory Error: %s\n", text.c_str());
    // Leaves at once, without running destructors or atexit handlers, which might need memory
    // themselves.
    std::_Exit(EXIT_FAILURE);
}

// Sizes past the limit count as failed allocations: a request that large
// comes from a corrupt size, and asking the allocator would only stall.
std::uint8_t* tryAllocate(std::uint64_t bytes)
{
    if (bytes > gByteLimit.load()) return nullptr;
    // A request for 0 bytes still gets one byte, so null always means failure. The contents are
    // not initialised.
    return new (std::nothrow) std::uint8_t[bytes == 0 ? 1 : bytes];
}

// Size of a buffer with its spare rows. A negative size or an overflow gives the largest 64-bit
// value, which tryAllocate then turns down like any other oversized request.
std::uint64_t bufferBytes(std::int64_t rowBytes, std::int64_t height)
{
    if (rowBytes < 0 || height < 0) return ~std::uint64_t(0);
    const auto rows = std::uint64_t(height) + kBitmapSpareRows;
    const auto row = std::uint64_t(rowBytes);
    // Tested by division, since the product itself would already have wrapped.
    if (row != 0 && rows > ~std::uint64_t(0) / row) return ~std::uint64_t(0);
    return row * rows;
}

} // namespace

std::uint64_t bitmapByteLimit() { return gByteLimit.load(); }
void setBitmapByteLimit(std::uint64_t bytes) { gByteLimit.store(bytes); }

void setMemoryAlertHandler(MemoryAlertHandler handler)
{
    std::lock_guard lock(gAlertMutex);
    gAlertHandler = std::move(handler);
}

// Tells in advance whether an image would fit, without allocating. 0 means a bad size, an
// unsupported depth or a total above the limit; the total includes the spare rows.
std::uint64_t bitmapBytesFor(std::int64_t width, std::int64_t height, std::int64_t samplesPerPixel,
                             std::int64_t bitsPerSample)
{
    if (width <= 0 || height <= 0 || samplesPerPixel < 1 || samplesPerPixel > 32) return 0;
    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 32) return 0;
    // At most 2^31 x 128 per row: no overflow before the limit test.
    if (width > INT32_MAX || height > INT32_MAX) return 0;
    const std::uint64_t bytes = bufferBytes(width * samplesPerPixel * (bitsPerSample / 8), height);
    return bytes <= gByteLimit.load() ? bytes : 0;
}

Bitmap::Bitmap() { init(1, 1, 4, 8); }

Bitmap::Bitmap(int width, int height, int samplesPerPixel, int bitsPerSample)
{
    init(width, height, samplesPerPixel, bitsPerSample);
}

// Makes a deep copy with packed rows: pixelsPerRow comes from the source's width, not from its
// stride. The aux pointers are copied as they are, so both bitmaps refer to the same data.
Bitmap::Bitmap(const Bitmap& source)
    : byteCount(0),
      width(source.width),
      height(source.height),
      samplesPerPixel(source.samplesPerPixel),
      bitsPerSample(source.bitsPerSample),
      bytesPerPixel(source.bytesPerPixel),
      pixelsPerRow(source.width),
      rowBytes(std::int64_t(source.width) * source.bytesPerPixel),
      isFloat(source.isFloat),
      channels(source.channels),
      colorModel(source.colorModel),
      auxBegin(source.auxBegin),
      auxEnd(source.auxEnd)
{
    byteCount = std::uint64_t(rowBytes) * std::uint64_t(std::max(height, 0));
    // A source without pixels gives a copy without pixels but with the same dimensions.
    if (!source.data) return;
    const std::uint64_t bytes = bufferBytes(rowBytes, height);
    data = tryAllocate(bytes);
    if (!data) throw OutOfMemoryError("no buffer for a bitmap copy");
    ownsData = true;
    myCapacity = bytes;
    // The formats are equal here, so copyFrom copies bytes and never converts. It goes row by row
    // if the source has padding.
    copyFrom(source);
}

Bitmap::~Bitmap() { releaseBuffer(); }

void Bitmap::releaseBuffer()
{
    // An owned buffer must come from new[] of bytes, including one handed in from outside with
    // ownership. A borrowed one is just forgotten.
    if (ownsData) delete[] data;
    data = nullptr;
    ownsData = false;
    myCapacity = 0;
}

void Bitmap::init(int w, int h, int spp, int bps, std::uint8_t* external, bool ownsExternal)
{
    samplesPerPixel = spp;
    bitsPerSample = bps;
    // Must be set before allocate runs, because allocate derives rowBytes from this member and not
    // from its own arguments. Four samples of 16 bits give 8 bytes.
    bytesPerPixel = static_cast<std::uint32_t>(std::max(spp, 0) * std::max(bps, 0) / 8);
    channels = spp;
    auxBegin = nullptr;
    auxEnd = nullptr;
    allocate(w, h, spp, bps, external, ownsExternal);
}

void Bitmap::allocate(int w, int h, int spp, int bps, std::uint8_t* external, bool ownsExternal)
{
    width = w;
    height = h;
    pixelsPerRow = w;
    rowBytes = std::int64_t(w) * bytesPerPixel;
    // Counts the image rows only; the spare rows appear in myCapacity when the buffer is allocated
    // here.
    byteCount = (w > 0 && h > 0) ? std::uint64_t(rowBytes) * std::uint64_t(h) : 0;
    // The old buffer goes first, so old and new need not fit in memory together. An external
    // pointer must therefore not be the buffer this bitmap already owns.
    releaseBuffer();
    if (external) {
        data = external;
        ownsData = ownsExternal;
        myCapacity = byteCount;
    } else {
        const std::uint64_t bytes = bufferBytes(rowBytes, std::max(h, 0));
        data = tryAllocate(bytes);
        // Does not return, so data is never null past this point.
        if (!data) outOfMemory(bytes, w, h, bytesPerPixel, pixelsPerRow);
        ownsData = true;
        myCapacity = bytes;
    }
    isFloat = (bps == 32);
    // Reset on each allocation, so callers that want to keep another model must set it afterwards,
    // as rotateBitmap does.
    colorModel = spp >= 5 ? kColorNColor : kColorUnset;
}

// Gives the existing bytes a new sample count without moving them; the new layout must fit in
// byteCount. At 8 bits, a 10 by 10 image with 4 samples (400 bytes) can become one with 3 (300
// bytes). False leaves the bitmap unchanged.
bool Bitmap::reshapeSamples(int spp)
{
    const std::uint64_t bpp = std::uint64_t(std::max(spp, 0)) * std::max(bitsPerSample, 0) / 8;
    const std::uint64_t need = bpp * std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0));
    if (spp < 1 || spp > 32 || !data || need > byteCount) return false;
    samplesPerPixel = spp;
    channels = spp;
    bytesPerPixel = static_cast<std::uint32_t>(bpp);
    rowBytes = std::int64_t(width) * bytesPerPixel;
    pixelsPerRow = width;
    byteCount = need;
    return true;
}

// Makes this bitmap a view of the source's pixels. It never frees them, so the source must keep
// its buffer for as long as the view is used.
void Bitmap::shallowCopy(const Bitmap& source)
{
    // Without this test, releasing the buffer would destroy the very pixels to be shared.
    if (&source == this) return;
    releaseBuffer();
    data = source.data;
    ownsData = false;
    byteCount = source.byteCount;
    width = source.width;
    height = source.height;
    samplesPerPixel = source.samplesPerPixel;
    bitsPerSample = source.bitsPerSample;
    bytesPerPixel = source.bytesPerPixel;
    pixelsPerRow = source.pixelsPerRow;
    rowBytes = source.rowBytes;
    isFloat = source.isFloat;
    channels = source.channels;
    colorModel = source.colorModel;
    auxBegin = source.auxBegin;
    auxEnd = source.auxEnd;
}

void Bitmap::copyFrom(const Bitmap& source)
{
    if (source.width != width || source.height != height)
        throw NotImplementedException("copyFrom between bitmaps of different size");
    // Different sample layouts go through convertFrom, and the lines below are then skipped.
    if (source.samplesPerPixel != samplesPerPixel || source.bitsPerSample != bitsPerSample) {
        convertFrom(source, 0);
        return;
    }
    // Two bitmaps sharing one buffer already have equal pixels, and memcpy must not be given
    // overlapping ranges.
    if (data && source.data && data != source.data) {
        // With no padding on either side the image is one continuous block; otherwise each row is
        // copied at its own stride.
        if (width == pixelsPerRow && width == source.pixelsPerRow) {
            std::memcpy(data, source.data, std::min(byteCount, source.byteCount));
        } else {
            const std::size_t row = std::size_t(width) * bytesPerPixel;
            for (int y = 0; y < height; ++y)
                std::memcpy(data + y * rowBytes, source.data + y * source.rowBytes, row);
        }
    }
    isFloat = source.isFloat;
    colorModel = source.colorModel;
}

// Copies a rectangle clipped to both bitmaps and returns the number of pixels copied, 0 when
// nothing is left.
int Bitmap::blit(int destX, int destY, const Bitmap& source, int sourceX, int sourceY, int w, int h)
{
    if (sourceX >= source.width) return 0;
    // Negative positions are the caller's error; clip them rather than write before the buffer.
    if (destX < 0 || destY < 0 || sourceX < 0 || sourceY < 0 || !data || !source.data) return 0;
    // For example, a width of 50 from sourceX 80 in a source 100 wide shrinks to 20.
    w = std::min({w, source.width - sourceX, width - destX});
    h = std::min({h, source.height - sourceY, height - destY});
    if (w <= 0 || h <= 0) return 0;
    if (bytesPerPixel == source.bytesPerPixel) {
        const std::size_t row = std::size_t(w) * bytesPerPixel;
        // memmove, because source and destination may be the same bitmap, where a sideways shift
        // makes the row overlap itself.
        for (int y = 0; y < h; ++y) std::memmove(pixel(destX, destY + y), source.pixel(sourceX, sourceY + y), row);
    } else {
        // Pixel sizes differ, so the leading bytes they share are copied without conversion. Going
        // from 3 to 4 bytes leaves each fourth destination byte as it was.
        const std::size_t n = std::min(bytesPerPixel, source.bytesPerPixel);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* d = pixel(destX, destY + y);
            const std::uint8_t* s = source.pixel(sourceX, sourceY + y);
            for (int x = 0; x < w; ++x, d += bytesPerPixel, s += source.bytesPerPixel) std::memcpy(d, s, n);
        }
    }
    return w * h;
}

// Copies one channel into another, with channel numbers used as byte offsets in the pixel, so a
// sample is one byte. Pixels outside the smaller of the two bitmaps keep their value.
void Bitmap::copyChannel(const Bitmap& source, int s, int d)
{
    if (s < 0 || d < 0 || s >= source.samplesPerPixel || d >= samplesPerPixel || !data || !source.data) return;
    // The source may be smaller; never read past it.
    const int w = std::min(width, source.width);
    const int h = std::min(height, source.height);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* dp = data + y * rowBytes + d;
        const std::uint8_t* sp = source.data + y * source.rowBytes + s;
        for (int x = 0; x < w; ++x, dp += bytesPerPixel, sp += source.bytesPerPixel) *dp = *sp;
    }
}

namespace {

// A new 8-bit destination of the given samples with the source's size, its
// own buffer (none when the source has none), or OutOfMemoryError.
void makeCopyTarget(Bitmap& destination, const Bitmap& from, int samples)
{
    if (!from.data) {
        // Takes over the size and description, then drops the pointer and rewrites the layout
        // fields for the new sample count.
        destination.shallowCopy(from);
        destination.data = nullptr;
        destination.samplesPerPixel = samples;
        destination.channels = samples;
        destination.bitsPerSample = 8;
        destination.bytesPerPixel = static_cast<std::uint32_t>(samples);
        destination.pixelsPerRow = from.width;
        destination.rowBytes = std::int64_t(from.width) * samples;
        destination.byteCount = std::uint64_t(destination.rowBytes) * std::uint64_t(std::max(from.height, 0));
        destination.auxBegin = destination.auxEnd = nullptr;
        return;
    }
    // Allocated before the destination is touched, so a throw leaves the destination as it was.
    std::uint8_t* buffer = tryAllocate(bufferBytes(std::int64_t(from.width) * samples, std::max(from.height, 0)));
    if (!buffer) throw OutOfMemoryError("no buffer for a channel copy");
    destination.init(from.width, from.height, samples, 8, buffer, true);
    destination.isFloat = from.isFloat;
}

} // namespace

// Puts one 8-bit channel into a grey bitmap of its own. A channel out of range or another depth
// gives a view of the whole source.
void Bitmap::extractChannel(Bitmap& destination, int c) const
{
    if (c < 0 || c >= samplesPerPixel || bitsPerSample != 8) {
        destination.shallowCopy(*this);
        return;
    }
    makeCopyTarget(destination, *this, 1);
    // Must follow makeCopyTarget, whose init resets the model.
    destination.colorModel = kColorGrey;
    if (!data) return;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = data + y * rowBytes + c;
        std::uint8_t* d = destination.data + y * destination.rowBytes;
        for (int x = 0; x < width; ++x, s += bytesPerPixel) d[x] = *s;
    }
}

// Copies all channels but one. Unless forced, it works only on the N-colour model; otherwise the
// destination becomes a view of this bitmap.
void Bitmap::removeChannel(Bitmap& destination, int c, bool force) const
{
    if (c < 0 || c >= samplesPerPixel || (colorModel != kColorNColor && !force) || bitsPerSample != 8 ||
        samplesPerPixel < 2) {
        destination.shallowCopy(*this);
        return;
    }
    const int remaining = samplesPerPixel - 1;
    makeCopyTarget(destination, *this, remaining);
    destination.channels = channels - 1;
    // Going from 6 to 5 samples stays N-colour, from 5 to 4 becomes CMYK.
    destination.colorModel = remaining > 4 ? kColorNColor : kColorCMYK;
    if (!data) return;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = data + y * rowBytes;
        std::uint8_t* d = destination.data + y * destination.rowBytes;
        // The source moves on by a full pixel, the destination only by the bytes kept: with 5
        // samples and c = 1, bytes 0, 2, 3 and 4 are written.
        for (int x = 0; x < width; ++x, s += bytesPerPixel)
            for (int k = 0; k < samplesPerPixel; ++k)
                if (k != c) *d++ = s[k];
    }
}

void Bitmap::firstFourChannels(Bitmap& destination) const
{
    // A bitmap that isn't N-colour is passed on as a view, with all its channels.
    if (colorModel != kColorNColor || bitsPerSample != 8 || samplesPerPixel < 4) {
        destination.shallowCopy(*this);
        return;
    }
    makeCopyTarget(destination, *this, 4);
    destination.colorModel = kColorCMYK;
    if (!data) return;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = data + y * rowBytes;
        std::uint8_t* d = destination.data + y * destination.rowBytes;
        for (int x = 0; x < width; ++x, s += bytesPerPixel, d += 4) std::memcpy(d, s, 4);
    }
}

void Bitmap::fill(std::uint8_t value)
{
    if (!data) return;
    // Packed rows are set in one call over byteCount, which leaves the spare rows alone. Otherwise
    // the padding after each row is left untouched.
    if (width == pixelsPerRow) {
        std::memset(data, value, byteCount);
        return;
    }
    for (int y = 0; y < height; ++y) std::memset(data + y * rowBytes, value, std::size_t(width) * bytesPerPixel);
}

void Bitmap::fillChannel(int k, int value)
{
    // k is a byte position in the pixel, so it is checked against bytesPerPixel.
    if (!data || k < 0 || std::uint32_t(k) >= bytesPerPixel) return;
    // Keeps the low 8 bits: 256 becomes 0 and -1 becomes 255.
    const auto v = static_cast<std::uint8_t>(value & 0xFF);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = data + y * rowBytes + k;
        for (int x = 0; x < width; ++x, p += bytesPerPixel) *p = v;
    }
}

void Bitmap::swapChannels(int a, int b)
{
    if (!data || a < 0 || b < 0 || a >= samplesPerPixel || b >= samplesPerPixel) return;
    // With samples smaller than a byte, a valid sample number can lie beyond the pixel's bytes, so
    // the offsets are checked too.
    if (std::uint32_t(a) >= bytesPerPixel || std::uint32_t(b) >= bytesPerPixel) return;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = data + y * rowBytes;
        for (int x = 0; x < width; ++x, p += bytesPerPixel) std::swap(p[a], p[b]);
    }
}

void Bitmap::flipVertical()
{
    if (!data || height < 2) return;
    const std::size_t row = std::size_t(width) * bytesPerPixel;
    std::vector<std::uint8_t> line(row);
    // Stops at the middle: of 5 rows, 0 swaps with 4 and 1 with 3, while row 2 stays.
    for (int i = 0; i < height / 2; ++i) {
        std::uint8_t* top = data + i * rowBytes;
        std::uint8_t* bottom = data + (height - 1 - i) * rowBytes;
        std::memcpy(line.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, line.data(), row);
    }
}

void Bitmap::flipHorizontal()
{
    if (!data || width < 2) return;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = data + y * rowBytes;
        // Whole pixels are exchanged, so the order of samples inside each one is kept.
        for (int i = 0; i < width / 2; ++i)
            std::swap_ranges(row + std::size_t(i) * bytesPerPixel, row + std::size_t(i + 1) * bytesPerPixel,
                             row + std::size_t(width - 1 - i) * bytesPerPixel);
    }
}

bool Bitmap::getColorAt(float u, float v, float& red, float& green, float& blue, float& alpha) const
{
    // Written as a negated range test so that NaN fails it as well.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) return false;
    // True here means only that the position was valid. The four outputs keep their values, as
    // they do for other depths and for more than four samples.
    if (!data || width <= 0 || height <= 0) return true;
    // Scaling by width - 1 makes u = 1 hit the last column. Fractions are dropped: with 5 columns,
    // u = 0.6 gives 2.4 and so column 2.
    const int x = static_cast<int>(float(width - 1) * u);
    const int y = static_cast<int>(float(height - 1) * v);
    const std::uint8_t* p = pixel(x, y);
    float s[4] = {0, 0, 0, 0};
    const int n = std::min(samplesPerPixel, 4);
    if (bitsPerSample == 8) {
        for (int i = 0; i < n; ++i) s[i] = p[i] / 255.0f;
    } else if (bitsPerSample == 16) {
        for (int i = 0; i < n; ++i) {
            std::uint16_t w;
            // Copied bytewise, since the address need not be aligned for 16-bit access.
            std::memcpy(&w, p + 2 * i, 2);
            s[i] = w / 65535.0f;
        }
    } else if (bitsPerSample == 32) {
        // Float samples are passed on unscaled, so they may lie outside 0..1.
        std::memcpy(s, p, sizeof(float) * n);
    } else {
        return true;
    }
    switch (samplesPerPixel) {
    case 1: red = green = blue = s[0]; alpha = 1.0f; break;
    case 2: red = green = blue = s[0]; alpha = s[1]; break;
    case 3: red = s[0]; green = s[1]; blue = s[2]; alpha = 1.0f; break;
    case 4: red = s[0]; green = s[1]; blue = s[2]; alpha = s[3]; break;
    default: break;
    }
    return true;
}

// Turns the image clockwise in place of the old one; other angles and empty bitmaps are left
// alone. In a 3 by 2 image, pixel (0, 0) goes to (1, 0) at 90, (2, 1) at 180 and (0, 2) at 270.
void rotateBitmap(Bitmap& bitmap, int angle)
{
    if (angle != 90 && angle != 180 && angle != 270) return;
    if (!bitmap.data || bitmap.width <= 0 || bitmap.height <= 0) return;
    const int w = bitmap.width;
    const int h = bitmap.height;
    const std::size_t bpp = bitmap.bytesPerPixel;
    const std::uint64_t bytes = bitmap.byteCount + kBitmapSpareRows * std::uint64_t(bitmap.rowBytes);
    // A second buffer is needed because pixels change places across rows. The bitmap is still
    // unchanged if this fails.
    std::uint8_t* out = new (std::nothrow) std::uint8_t[bytes];
    if (!out) throw OutOfMemoryError("no buffer to rotate a bitmap");
    const bool quarter = angle != 180;
    const int outW = quarter ? h : w;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = bitmap.data + std::size_t(y) * w * bpp;
        for (int x = 0; x < w; ++x, s += bpp) {
            int ox = 0, oy = 0;
            if (angle == 90) {
                ox = h - 1 - y;
                oy = x;
            } else if (angle == 180) {
                ox = w - 1 - x;
                oy = h - 1 - y;
            } else {
                ox = y;
                oy = w - 1 - x;
            }
            std::memcpy(out + (std::size_t(oy) * outW + ox) * bpp, s, bpp);
        }
    }
    const int spp = bitmap.samplesPerPixel;
    const int bps = bitmap.bitsPerSample;
    const int channels = bitmap.channels;
    const int model = bitmap.colorModel;
    void* auxBegin = bitmap.auxBegin;
    void* auxEnd = bitmap.auxEnd;
    // Frees the old pixels and takes ownership of the new buffer. bytesPerPixel stays as it was,
    // so only width, height and row size change places.
    bitmap.allocate(outW, quarter ? w : h, spp, bps, out, true);
    bitmap.channels = channels;
    bitmap.colorModel = model;
    bitmap.auxBegin = auxBegin;
    bitmap.auxEnd = auxEnd;
}

} // namespace orvane
