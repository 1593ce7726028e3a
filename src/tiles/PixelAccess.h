#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tiles/Bitmap.h"

namespace orvane {

/// Reads and writes the samples of a Bitmap whatever their size. Float
/// values: 8-bit samples as byte x 257, 16-bit as the word, 32-bit as stored.
/// Integer values the same, with 32-bit floats rounded. An accessor lives for
/// one operation and sees the channels from firstChannel on.
class PixelAccess {
public:
    PixelAccess(const Bitmap& bitmap, int firstChannel);
    virtual ~PixelAccess();
    PixelAccess(const PixelAccess&) = delete;
    PixelAccess& operator=(const PixelAccess&) = delete;

    /// Channels moved per pixel: min(count, limit), at most what the bitmap has.
    virtual void setChannelCount(int count, int limit = -1) = 0;
    virtual bool sample(float x, float y, float* values) = 0;
    virtual bool sampleInt(float x, float y, int* values) = 0;
    virtual bool getPixelFloat(int x, int y, float* values) = 0;
    virtual bool getPixelInt(int x, int y, int* values) = 0;
    virtual bool setPixelFloat(int x, int y, const float* values) = 0;
    virtual bool setPixelInt(int x, int y, const int* values) = 0;
    /// Sequential forms: the current pixel, then one pixel on. Unchecked:
    /// the caller stays inside the bitmap.
    virtual void readCurrentFloat(float* values) = 0;
    virtual void readCurrentInt(int* values) = 0;
    virtual void writeCurrentFloat(const float* values) = 0;
    virtual void writeCurrentInt(const int* values) = 0;

    int channelCount() const { return myChannelCount; }

protected:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < myWidth && y < myHeight; }
    std::uint8_t* at(int x, int y) const { return myRows[std::size_t(y)] + myColumns[std::size_t(x)]; }

    const Bitmap& myBitmap;
    int myWidth = 0;
    int myHeight = 0;
    std::vector<std::uint8_t*> myRows;
    std::vector<std::size_t> myColumns;
    std::uint8_t* myCurrent = nullptr;
    std::size_t myStride = 0;
    int myMaxChannels = 0;
    int myChannelCount = 0;
    bool myIs8 = false;
    bool myIs16 = false;
    bool myIs32 = false;
    bool myBoundsCheck = true;
};

/// Every operation but the samplers.
class PixelAccessNoninterpreted : public PixelAccess {
public:
    using PixelAccess::PixelAccess;

    void setChannelCount(int count, int limit = -1) override;
    bool getPixelFloat(int x, int y, float* values) override;
    bool getPixelInt(int x, int y, int* values) override;
    bool setPixelFloat(int x, int y, const float* values) override;
    bool setPixelInt(int x, int y, const int* values) override;
    void readCurrentFloat(float* values) override;
    void readCurrentInt(int* values) override;
    void writeCurrentFloat(const float* values) override;
    void writeCurrentInt(const int* values) override;

protected:
    void readFloat(const std::uint8_t* p, float* values) const;
    void readInt(const std::uint8_t* p, int* values) const;
    void writeFloat(std::uint8_t* p, const float* values) const;
    void writeInt(std::uint8_t* p, const int* values) const;
};

/// Samples the pixel nearest to the point.
class PixelAccessNearestNeighbor : public PixelAccessNoninterpreted {
public:
    using PixelAccessNoninterpreted::PixelAccessNoninterpreted;
    bool sample(float x, float y, float* values) override;
    bool sampleInt(float x, float y, int* values) override;
};

/// Interpolates between the four pixels around the point; at most four
/// channels, values arrays of four. Neighbours outside count as 0.
class PixelAccessBilinear : public PixelAccessNoninterpreted {
public:
    using PixelAccessNoninterpreted::PixelAccessNoninterpreted;
    bool sample(float x, float y, float* values) override;
    bool sampleInt(float x, float y, int* values) override;
};

/// The next pyramid level: half the size (rounded down), each pixel the mean
/// of a 2 x 2 block (integer samples rounded to nearest, halves up). Same
/// sample format. A large image is halved in row bands on the image
/// workers; the pixels are the same.
std::unique_ptr<Bitmap> halveBitmap(const Bitmap& bitmap);

/// Workers that decode and halve whole images (TIFF strips, pyramid levels):
/// the processor's cores unless set; 1 keeps the work on the caller's thread.
void setImageWorkerCount(int workers);
int imageWorkerCount();
/// Below this many bytes an image is decoded and halved on one thread: waking
/// workers costs more than it saves.
inline constexpr std::uint64_t kImageBandBytes = 1u << 20;

/// The levels of an image file without a pyramid of its own, made by halving
/// when first asked for and kept.
class Mipmap {
public:
    Mipmap(std::shared_ptr<Bitmap> level0, int tileSize);
    virtual ~Mipmap() = default;

    /// Makes the levels up to n and n current; false beyond the counted levels plus one.
    bool buildLevel(int n);

    int getNumLevels() const { return myNumLevels; }
    int getLevel() const { return myLevel; }
    int getWidth() const { return myWidth; }
    int getHeight() const { return myHeight; }
    /// The current level's bitmap.
    const Bitmap& levelBitmap() const { return *myLevels[std::size_t(myLevel)]; }

private:
    std::vector<std::shared_ptr<Bitmap>> myLevels;
    int myNumLevels = 1;
    int myLevel = 0;
    int myWidth = 0;
    int myHeight = 0;
};

/// Levels of a pyramid whose level 0 is size pixels across at the given tile
/// size: one, plus one per halving of the tile count down to one tile.
int countPyramidLevels(std::int64_t width, std::int64_t height, std::int64_t tileSize);

/// The scaled, tinted RGBA copy of a bitmap that image widgets draw. The
/// copy is rebuilt only when the size or a gain changes.
class ResampledBitmap {
public:
    void setSource(std::shared_ptr<const Bitmap> source);
    /// Width and height -1 mean the source's size.
    void resampleBitmap(int width, int height, float red, float green, float blue, float alpha);
    std::shared_ptr<Bitmap> output() const { return myOutput; }

private:
    std::shared_ptr<const Bitmap> mySource;
    std::shared_ptr<Bitmap> myOutput;
    float myGains[4] = {0, 0, 0, 0};
};

} // namespace orvane
