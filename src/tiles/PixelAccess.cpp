/*
 * Moves samples of 8, 16 or 32 bits in and out of bitmaps on one common scale, and builds on that
 * to convert, sample, halve and tint whole images. An accessor works out its row and column
 * offsets once, then serves checked calls by position or unchecked steps from a current pixel,
 * which both kinds of call move. The samplers go through the checked calls, so a point outside
 * gives false or zeros. Halving reads the rows directly, in bands over the image workers, and
 * makes each pyramid level from the one before. The tinted copy is kept until its source, size or
 * gains change.
 */
#include "tiles/PixelAccess.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "tiles/detail/RowWorkers.h"

namespace orvane {

namespace {

// Float to int without the undefined behaviour of an out-of-range cast.
int roundToInt(float v)
{
    // Half is added and the fraction cut off, so 2.4 gives 2 and 2.5 gives 3. The test is written
    // as a negated greater-than so that NaN, which fails every comparison, also ends at INT32_MIN.
    const float r = v + 0.5f;
    if (!(r > -2147483648.0f)) return INT32_MIN;
    // As a float this constant is 2147483648, the first value an int cannot hold, so whatever
    // passes both tests converts.
    if (r >= 2147483647.0f) return INT32_MAX;
    return static_cast<int>(r);
}

// The same limits as roundToInt, but cut toward zero: 2.9 gives 2 and -0.7 gives 0.
int truncToInt(float v)
{
    if (!(v > -2147483648.0f)) return INT32_MIN;
    if (v >= 2147483647.0f) return INT32_MAX;
    return static_cast<int>(v);
}

// Copied bytewise, since a sample pointer need not be aligned for its type. The word is in the
// machine's own byte order.
std::uint16_t loadWord(const std::uint8_t* p)
{
    std::uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

void storeWord(std::uint8_t* p, std::uint16_t w) { std::memcpy(p, &w, 2); }

float loadFloat(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

void storeFloat(std::uint8_t* p, float f) { std::memcpy(p, &f, 4); }

} // namespace

// Keeps a reference to the bitmap and raw pointers into its samples, so the bitmap must outlive
// the accessor and keep its buffer.
PixelAccess::PixelAccess(const Bitmap& bitmap, int firstChannel)
    : myBitmap(bitmap),
      myWidth(std::max(bitmap.width, 0)),
      myHeight(std::max(bitmap.height, 0)),
      myStride(bitmap.bytesPerPixel),
      myIs8(bitmap.bitsPerSample == 8),
      myIs16(bitmap.bitsPerSample == 16),
      myIs32(bitmap.bitsPerSample == 32)
{
    // A first channel past the end is clamped and leaves zero channels to move: with 4 samples, 6
    // becomes 4 and 4 - 4 is 0.
    firstChannel = std::clamp(firstChannel, 0, std::max(bitmap.samplesPerPixel, 0));
    myMaxChannels = std::max(bitmap.samplesPerPixel - firstChannel, 0);
    myChannelCount = myMaxChannels;
    // Without data the size becomes 0 x 0, so inside() refuses every point and the checked calls
    // return false instead of using a null row.
    if (!bitmap.data) myWidth = myHeight = 0;
    myRows.resize(std::size_t(myHeight));
    // Rows are taken as packed, width x bytesPerPixel apart. The sequential forms depend on this
    // too, as they step from the last pixel of a row straight to the next row.
    for (int y = 0; y < myHeight; ++y) myRows[std::size_t(y)] = bitmap.data + std::size_t(y) * myWidth * myStride;
    // Bytes from the start of a pixel to the first visible channel: channel 2 of 16-bit samples
    // gives 2 x 16 / 8 = 4. It is part of every column offset and of the starting pixel.
    const std::size_t offset = std::size_t(firstChannel) * std::max(bitmap.bitsPerSample, 0) / 8;
    myColumns.resize(std::size_t(myWidth));
    for (int x = 0; x < myWidth; ++x) myColumns[std::size_t(x)] = std::size_t(x) * myStride + offset;
    myCurrent = bitmap.data ? bitmap.data + offset : nullptr;
}

PixelAccess::~PixelAccess() = default;

// A limit of -1 means no limit. Asking for 6 with limit 4 on a bitmap with 3 visible channels
// gives 3, and a negative count gives 0.
void PixelAccessNoninterpreted::setChannelCount(int count, int limit)
{
    if (limit != -1) count = std::min(count, limit);
    myChannelCount = std::clamp(count, 0, myMaxChannels);
}

// Byte x 257 spreads 0..255 over 0..65535 exactly, 255 becoming 65535, so 8- and 16-bit images
// share one scale. A sample size other than 8, 16 or 32 leaves the values untouched.
void PixelAccessNoninterpreted::readFloat(const std::uint8_t* p, float* v) const
{
    if (myIs8)
        for (int c = 0; c < myChannelCount; ++c) v[c] = float(p[c] * 257);
    else if (myIs16)
        for (int c = 0; c < myChannelCount; ++c) v[c] = float(loadWord(p + 2 * c));
    else if (myIs32)
        for (int c = 0; c < myChannelCount; ++c) v[c] = loadFloat(p + 4 * c);
}

void PixelAccessNoninterpreted::readInt(const std::uint8_t* p, int* v) const
{
    if (myIs8)
        for (int c = 0; c < myChannelCount; ++c) v[c] = p[c] * 257;
    else if (myIs16)
        for (int c = 0; c < myChannelCount; ++c) v[c] = loadWord(p + 2 * c);
    else if (myIs32)
        for (int c = 0; c < myChannelCount; ++c) v[c] = roundToInt(loadFloat(p + 4 * c));
}

// Rounding comes before the shift: 51199.6 becomes 51200 and then byte 200, where cutting first
// would give 199. Integer targets keep the low bits and do not clamp, so the caller keeps values
// within 0..65535.
void PixelAccessNoninterpreted::writeFloat(std::uint8_t* p, const float* v) const
{
    if (myIs8)
        for (int c = 0; c < myChannelCount; ++c) p[c] = static_cast<std::uint8_t>(roundToInt(v[c]) >> 8);
    else if (myIs16)
        for (int c = 0; c < myChannelCount; ++c)
            storeWord(p + 2 * c, static_cast<std::uint16_t>(roundToInt(v[c]) & 0xFFFF));
    else if (myIs32)
        for (int c = 0; c < myChannelCount; ++c) storeFloat(p + 4 * c, v[c]);
}

// The shift undoes the x 257 of readInt: byte 200 is read as 51400, and 51400 >> 8 is 200 again.
void PixelAccessNoninterpreted::writeInt(std::uint8_t* p, const int* v) const
{
    if (myIs8)
        for (int c = 0; c < myChannelCount; ++c) p[c] = static_cast<std::uint8_t>(v[c] >> 8);
    else if (myIs16)
        for (int c = 0; c < myChannelCount; ++c) storeWord(p + 2 * c, static_cast<std::uint16_t>(v[c] & 0xFFFF));
    else if (myIs32)
        for (int c = 0; c < myChannelCount; ++c) storeFloat(p + 4 * c, float(v[c]));
}

// A successful call makes this the current pixel, so a sequential read after it starts with the
// same pixel again. A refused call changes neither the values nor the position. Since even reading
// moves the position, threads need an accessor each.
bool PixelAccessNoninterpreted::getPixelFloat(int x, int y, float* values)
{
    if (myBoundsCheck && !inside(x, y)) return false;
    myCurrent = at(x, y);
    readFloat(myCurrent, values);
    return true;
}

bool PixelAccessNoninterpreted::getPixelInt(int x, int y, int* values)
{
    if (myBoundsCheck && !inside(x, y)) return false;
    myCurrent = at(x, y);
    readInt(myCurrent, values);
    return true;
}

bool PixelAccessNoninterpreted::setPixelFloat(int x, int y, const float* values)
{
    if (myBoundsCheck && !inside(x, y)) return false;
    myCurrent = at(x, y);
    writeFloat(myCurrent, values);
    return true;
}

bool PixelAccessNoninterpreted::setPixelInt(int x, int y, const int* values)
{
    if (myBoundsCheck && !inside(x, y)) return false;
    myCurrent = at(x, y);
    writeInt(myCurrent, values);
    return true;
}

// Steps by the whole pixel size, not by the channels moved, so channels left out are skipped over.
void PixelAccessNoninterpreted::readCurrentFloat(float* values)
{
    readFloat(myCurrent, values);
    myCurrent += myStride;
}

void PixelAccessNoninterpreted::readCurrentInt(int* values)
{
    readInt(myCurrent, values);
    myCurrent += myStride;
}

void PixelAccessNoninterpreted::writeCurrentFloat(const float* values)
{
    writeFloat(myCurrent, values);
    myCurrent += myStride;
}

void PixelAccessNoninterpreted::writeCurrentInt(const int* values)
{
    writeInt(myCurrent, values);
    myCurrent += myStride;
}

// Pixel i sits at coordinate i here: 2.4 takes pixel 2 and 2.5 takes pixel 3. The bilinear sampler
// puts the centre of pixel 2 at 2.5 instead, so the two do not take the same coordinates.
bool PixelAccessNearestNeighbor::sample(float x, float y, float* values)
{
    return getPixelFloat(truncToInt(x + 0.5f), truncToInt(y + 0.5f), values);
}

bool PixelAccessNearestNeighbor::sampleInt(float x, float y, int* values)
{
    return getPixelInt(truncToInt(x + 0.5f), truncToInt(y + 0.5f), values);
}

namespace {

// Rounds down for negative fractions, where a plain cut would go up to 0: -0.25 gives -1. An exact
// -1.0 gives -2, and the fraction of 1 that follows puts all the weight on the next pixel, -1.
int floorIndex(float u) { return u >= 0.0f ? truncToInt(u) : truncToInt(u - 1.0f); }

} // namespace

bool PixelAccessBilinear::sample(float x, float y, float* out)
{
    const int saved = myChannelCount;
    // The neighbour arrays hold four values, so the channel count is lowered for the reads below
    // and put back before returning.
    myChannelCount = std::min(myChannelCount, 4);
    float p10[4] = {0, 0, 0, 0}, p01[4] = {0, 0, 0, 0}, p11[4] = {0, 0, 0, 0};
    // Cleared first because a refused read leaves the array as it is. That is how a missing
    // neighbour comes to count as 0.
    for (int c = 0; c < 4; ++c) out[c] = 0.0f;
    const float u = x - 0.5f, v = y - 0.5f;
    const int i = floorIndex(u), j = floorIndex(v);
    bool answer = true;
    // A point just outside still blends with the edge: x = 0.25 gives u = -0.25, i = -1 and fx =
    // 0.75, so the result is three quarters of pixel 0 and one quarter of nothing.
    if (!getPixelFloat(i, j, out) && (u < -1.0f || v < -1.0f || u > float(myWidth) || v > float(myHeight))) {
        answer = false;
    } else {
        const float fx = u - float(i), fy = v - float(j);
        // Exactly on a pixel centre the first read is already the answer and the other three are
        // spared.
        if (fx != 0.0f || fy != 0.0f) {
            getPixelFloat(i + 1, j, p10);
            getPixelFloat(i, j + 1, p01);
            getPixelFloat(i + 1, j + 1, p11);
            for (int c = 0; c < myChannelCount; ++c) {
                const float top = out[c] + (p10[c] - out[c]) * fx;
                const float lower = p01[c] + (p11[c] - p01[c]) * fx;
                out[c] = top + (lower - top) * fy;
            }
        }
    }
    myChannelCount = saved;
    return answer;
}

bool PixelAccessBilinear::sampleInt(float x, float y, int* out)
{
    const int saved = myChannelCount;
    myChannelCount = std::min(myChannelCount, 4);
    int p10[4] = {0, 0, 0, 0}, p01[4] = {0, 0, 0, 0}, p11[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c) out[c] = 0;
    const float u = x - 0.5f, v = y - 0.5f;
    const int i = floorIndex(u), j = floorIndex(v);
    bool answer = true;
    if (!getPixelInt(i, j, out) && (u < -1.0f || v < -1.0f)) {
        answer = false;
    } else {
        const float fx = u - float(i), fy = v - float(j);
        if (fx != 0.0f || fy != 0.0f) {
            getPixelInt(i + 1, j, p10);
            getPixelInt(i, j + 1, p01);
            getPixelInt(i + 1, j + 1, p11);
            for (int c = 0; c < myChannelCount; ++c) {
                // Each step is rounded to an integer, so the result can differ slightly from the
                // float form rounded once at the end.
                const int top = roundToInt(float(out[c]) + float(p10[c] - out[c]) * fx);
                const int lower = roundToInt(float(p01[c]) + float(p11[c] - p01[c]) * fx);
                out[c] = roundToInt(float(top) + float(lower - top) * fy);
            }
        }
    }
    myChannelCount = saved;
    return answer;
}

void Bitmap::convertFrom(const Bitmap& source, int firstChannel)
{
    // Both accessors are held to the smaller channel count, so neither bitmap is addressed beyond
    // its own samples.
    const int n = std::min(source.samplesPerPixel, samplesPerPixel);
    PixelAccessNearestNeighbor from(source, firstChannel);
    PixelAccessNearestNeighbor to(*this, 0);
    from.setChannelCount(n);
    to.setChannelCount(n);
    if (!data || !source.data) return;
    // The source may be smaller than this bitmap: walk no further than either.
    const std::uint64_t pixels = std::min(std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0)),
                                          std::uint64_t(std::max(source.width, 0)) *
                                              std::uint64_t(std::max(source.height, 0)));
    float f[32];
    int v[32];
    if (!isFloat && !source.isFloat) {
        // Pixels are paired in storage order, not by x and y; they keep their places when both
        // bitmaps have the same width.
        for (std::uint64_t k = 0; k < pixels; ++k) {
            from.readCurrentInt(v);
            to.writeCurrentInt(v);
        }
    } else if (isFloat && source.isFloat) {
        for (std::uint64_t k = 0; k < pixels; ++k) {
            from.readCurrentFloat(f);
            to.writeCurrentFloat(f);
        }
    } else {
        // Float images hold 1.0 where integer ones hold 65535. A float 0.5 becomes 32767.5 and is
        // stored as 32768 in 16 bits, and a byte 255, read as 65535, becomes 1.0.
        const float scale = source.isFloat ? 65535.0f : 1.0f / 65535.0f;
        const int count = from.channelCount();
        for (std::uint64_t k = 0; k < pixels; ++k) {
            from.readCurrentFloat(f);
            for (int c = 0; c < count; ++c) f[c] *= scale;
            to.writeCurrentFloat(f);
        }
    }
}

namespace {

std::atomic<int> theImageWorkers{0};

// Fills rows firstRow up to but not including endRow of the half. Row y reads rows 2y and 2y + 1,
// so an odd last row or column of the source is dropped.
void halveRows(const Bitmap& bitmap, Bitmap& out, int firstRow, int endRow)
{
    const int spp = bitmap.samplesPerPixel;
    const int w = out.width;
    for (int y = firstRow; y < endRow; ++y) {
        const std::uint8_t* r0 = bitmap.data + std::int64_t(2 * y) * bitmap.rowBytes;
        const std::uint8_t* r1 = r0 + bitmap.rowBytes;
        std::uint8_t* d = out.data + std::int64_t(y) * out.rowBytes;
        const std::size_t bpp = bitmap.bytesPerPixel;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* a = r0 + std::size_t(2 * x) * bpp;
            const std::uint8_t* b = r1 + std::size_t(2 * x) * bpp;
            // The mean rounded to nearest: a truncated one darkens every level.
            if (bitmap.bitsPerSample == 8) {
                for (int c = 0; c < spp; ++c)
                    *d++ = std::uint8_t((a[c] + a[c + bpp] + b[c] + b[c + bpp] + 2) >> 2);
            } else if (bitmap.bitsPerSample == 16) {
                for (int c = 0; c < spp; ++c, d += 2) {
                    const unsigned sum = loadWord(a + 2 * c) + loadWord(a + bpp + 2 * c) + loadWord(b + 2 * c) +
                                         loadWord(b + bpp + 2 * c);
                    storeWord(d, std::uint16_t((sum + 2) >> 2));
                }
            } else if (bitmap.bitsPerSample == 32) {
                for (int c = 0; c < spp; ++c, d += 4) {
                    const float sum = loadFloat(a + 4 * c) + loadFloat(a + bpp + 4 * c) + loadFloat(b + 4 * c) +
                                      loadFloat(b + bpp + 4 * c);
                    storeFloat(d, sum * 0.25f);
                }
            }
        }
    }
}

} // namespace

// Zero or less returns to the default, one worker per core.
void setImageWorkerCount(int workers) { theImageWorkers = std::max(0, workers); }

int imageWorkerCount()
{
    const int set = theImageWorkers.load();
    if (set > 0) return set;
    // The library may report 0 when it cannot tell the number of cores, hence the minimum of 1.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

std::unique_ptr<Bitmap> halveBitmap(const Bitmap& bitmap)
{
    const int w = std::max(bitmap.width, 0) / 2;
    const int h = std::max(bitmap.height, 0) / 2;
    auto out = std::make_unique<Bitmap>(w, h, bitmap.samplesPerPixel, bitmap.bitsPerSample);
    if (!bitmap.data) return out;
    // Each row of the half reads its own two rows: bands give the same pixels.
    const bool large = std::uint64_t(bitmap.rowBytes) * std::uint64_t(std::max(bitmap.height, 0)) >= kImageBandBytes;
    detail::runRowBands(h, large ? imageWorkerCount() : 1,
                        [&](int first, int end) { halveRows(bitmap, *out, first, end); });
    return out;
}

int countPyramidLevels(std::int64_t width, std::int64_t height, std::int64_t tileSize)
{
    if (tileSize <= 0) return 1;
    // Counts tiles along the longer side, rounding up. 1000 pixels at tile size 256 make 4 tiles,
    // then 2, then 1, which gives 3 levels.
    std::int64_t n = (std::max(width, height) + tileSize - 1) / tileSize;
    int levels = 1;
    while (n > 1) {
        ++levels;
        n = (n + 1) / 2;
    }
    return levels;
}

Mipmap::Mipmap(std::shared_ptr<Bitmap> level0, int tileSize)
    : myWidth(level0 ? level0->width : 0), myHeight(level0 ? level0->height : 0)
{
    // The size was read in the initialiser list, before this move empties the pointer. A null
    // level 0 gives size 0 and one level, and buildLevel then refuses.
    myLevels.push_back(std::move(level0));
    myNumLevels = countPyramidLevels(myWidth, myHeight, tileSize);
}

bool Mipmap::buildLevel(int n)
{
    if (n < 0 || n > myNumLevels || !myLevels[0]) return false;
    // Levels already made are kept, so going back to one costs no halving. The colour model is
    // copied by hand, as halveBitmap passes on just the sample format.
    while (int(myLevels.size()) <= n) {
        const Bitmap& previous = *myLevels.back();
        std::shared_ptr<Bitmap> next = halveBitmap(previous);
        next->colorModel = previous.colorModel;
        myLevels.push_back(std::move(next));
    }
    myLevel = n;
    myWidth = myLevels[std::size_t(n)]->width;
    myHeight = myLevels[std::size_t(n)]->height;
    return true;
}

void ResampledBitmap::setSource(std::shared_ptr<const Bitmap> source)
{
    mySource = std::move(source);
    // The cache test compares size and gains but not the source, so the old copy has to go here.
    myOutput.reset();
}

void ResampledBitmap::resampleBitmap(int width, int height, float red, float green, float blue, float alpha)
{
    if (!mySource) return;
    if (width == -1 && height == -1) {
        width = mySource->width;
        height = mySource->height;
    }
    // A refused request leaves the earlier output in place. This also catches a single -1, since
    // the source's size is taken when both are -1.
    if (width <= 0 || height <= 0) return;
    const float gains[4] = {red, green, blue, alpha};
    if (myOutput && myOutput->width == width && myOutput->height == height &&
        std::equal(gains, gains + 4, myGains))
        return;
    // A new bitmap each time, so whoever still holds the earlier output() keeps it unchanged.
    auto out = std::make_shared<Bitmap>(width, height, 4, 8);
    out->colorModel = kColorRGBA;
    const Bitmap& source = *mySource;
    // Gains act on 8-bit sources with four bytes per pixel; other sources are copied without them.
    const bool tint = source.bitsPerSample == 8 && source.bytesPerPixel == 4;
    const float scaleX = float(source.width) / float(width);
    const float scaleY = float(source.height) / float(height);
    PixelAccessNearestNeighbor from(source, 0);
    float v[32] = {};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* d = out->data + std::int64_t(y) * out->rowBytes;
        for (int x = 0; x < width; ++x, d += 4) {
            // Outside the source the previous pixel's values stay.
            from.getPixelFloat(truncToInt(float(x) * scaleX + 0.49f), truncToInt(float(y) * scaleY + 0.49f), v);
            if (tint) {
                float r = float(roundToInt(v[0]) >> 8) * red;
                float g = float(roundToInt(v[1]) >> 8) * green;
                float b = float(roundToInt(v[2]) >> 8) * blue;
                const float brightest = std::max({r, g, b});
                // Too bright a colour is scaled down as a whole, which keeps its hue: 510, 200,
                // 100 has k = 0.5 and becomes 255, 100, 50. Clamping each channel by itself would
                // shift the colour.
                if (brightest > 0.0f && 255.0f / brightest < 1.0f) {
                    const float k = 255.0f / brightest;
                    r *= k;
                    g *= k;
                    b *= k;
                }
                d[0] = std::uint8_t(truncToInt(r));
                d[1] = std::uint8_t(truncToInt(g));
                d[2] = std::uint8_t(truncToInt(b));
                d[3] = std::uint8_t(truncToInt(float(roundToInt(v[3]) >> 8) * alpha));
            } else {
                // Fewer than four source channels: the rest are 0, and alpha opaque.
                const int n = std::min(from.channelCount(), 4);
                for (int c = 0; c < 4; ++c) d[c] = c < n ? std::uint8_t(roundToInt(v[c]) >> 8) : 0;
                if (n < 4) d[3] = 255;
            }
        }
    }
    // The loop fills rows in the source's order, and the finished copy is then turned upside down
    // before it is handed over.
    out->flipVertical();
    myOutput = std::move(out);
    std::copy(gains, gains + 4, myGains);
}

} // namespace orvane
