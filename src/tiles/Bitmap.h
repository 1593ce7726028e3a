#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace orvane {

/// A copying operation could not get its pixel buffer.
class OutOfMemoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An operation was asked for a case it does not handle (copyFrom between sizes).
class NotImplementedException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// Colour models a bitmap may carry in `colorModel`.
enum BitmapColorModel : std::int32_t {
    kColorUnset = 0,
    kColorGrey = 1,
    kColorRGB = 2,
    kColorXYZ = 3,
    kColorRGBA = 4,
    kColorCMYK = 5,
    kColorNColor = 6,
    kColorMinIsWhite = 7,
    kColorSpectral = 8,
};

/// Rows allocated past the image: resamplers and the GPU upload read a little
/// beyond the last row, so every buffer we allocate carries them.
inline constexpr int kBitmapSpareRows = 6;

/// The pixel buffer of the engine: interleaved samples of 1 to 32 channels,
/// 8, 16 or 32 (float) bits each, rows from the top. No lock: whoever shares
/// one between threads guards it.
///
/// Sizes are 64-bit: a crafted header can ask for more than 4 GiB, and a
/// 32-bit product would wrap and under-allocate. Buffers we own come from
/// new[]; external data handed over with ownership must come from new[] too.
class Bitmap {
public:
    /// 1 x 1, 4 samples of 8 bits.
    Bitmap();
    Bitmap(int width, int height, int samplesPerPixel, int bitsPerSample);
    /// Own buffer with the source's pixels, or none when the source has none.
    /// Throws OutOfMemoryError.
    Bitmap(const Bitmap& source);
    Bitmap& operator=(const Bitmap&) = delete;
    virtual ~Bitmap();

    /// Sets the sample format and allocates. An owned buffer is released first.
    void init(int width, int height, int samplesPerPixel, int bitsPerSample, std::uint8_t* external = nullptr,
              bool ownsExternal = false);
    /// Sets the geometry with the current bytesPerPixel and gets the buffer.
    void allocate(int width, int height, int samplesPerPixel, int bitsPerSample, std::uint8_t* external = nullptr,
                  bool ownsExternal = false);
    /// Every header field and the pixel pointer; the copy does not own them
    /// and must not outlive the source.
    void shallowCopy(const Bitmap& source);
    /// Same size only (NotImplementedException otherwise); converts when the
    /// sample formats differ.
    void copyFrom(const Bitmap& source);
    /// Implemented with the pixel accessors.
    void convertFrom(const Bitmap& source, int firstChannel);
    int blit(int destX, int destY, const Bitmap& source, int sourceX, int sourceY, int width, int height);
    void copyChannel(const Bitmap& source, int sourceChannel, int destChannel);
    void extractChannel(Bitmap& destination, int channel) const;
    void removeChannel(Bitmap& destination, int channel, bool force) const;
    void firstFourChannels(Bitmap& destination) const;
    void fill(std::uint8_t value);
    void fillChannel(int channel, int value);
    void swapChannels(int a, int b);
    void flipVertical();
    void flipHorizontal();
    bool getColorAt(float u, float v, float& red, float& green, float& blue, float& alpha) const;

    /// Changes the samples per pixel of an existing buffer in place, as a
    /// decoder does that learns the format late; false when the buffer is too
    /// small for the new format.
    bool reshapeSamples(int samplesPerPixel);

    /// First byte of pixel (x, y).
    std::uint8_t* pixel(int x, int y) const { return data + y * rowBytes + std::int64_t(x) * bytesPerPixel; }
    /// Bytes of the buffer: byteCount plus the spare rows when we allocated it.
    std::uint64_t capacity() const { return myCapacity; }

    std::uint8_t* data = nullptr;
    bool ownsData = false;
    std::uint64_t byteCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t samplesPerPixel = 0;
    std::int32_t bitsPerSample = 0;
    std::uint32_t bytesPerPixel = 0;
    std::int32_t pixelsPerRow = 0;
    std::int64_t rowBytes = 0;
    bool isFloat = false;
    std::int32_t channels = 0;
    std::int32_t colorModel = kColorUnset;
    void* auxBegin = nullptr;
    void* auxEnd = nullptr;

private:
    void releaseBuffer();
    std::uint64_t myCapacity = 0; ///< bytes allocated by us (byteCount + spare rows)
};

/// Turns the bitmap by 90, 180 or 270 degrees clockwise in place; other angles do nothing.
void rotateBitmap(Bitmap& bitmap, int angle);

/// Bytes of a bitmap with spare rows, or 0 when the format is impossible or
/// the size exceeds the pixel buffer limit. Readers ask this before they
/// allocate for a size taken from a file.
std::uint64_t bitmapBytesFor(std::int64_t width, std::int64_t height, std::int64_t samplesPerPixel,
                             std::int64_t bitsPerSample);
/// The largest single pixel buffer (4 GiB unless set). Fuzzers lower it.
std::uint64_t bitmapByteLimit();
void setBitmapByteLimit(std::uint64_t bytes);

/// What happens when a pixel buffer cannot be had: shows the text, titled, to
/// the user. The process then ends. Default: the text on standard error. The
/// user-interface layer installs its message box here.
using MemoryAlertHandler = std::function<void(const std::string& text, const std::string& title)>;
void setMemoryAlertHandler(MemoryAlertHandler handler);

} // namespace orvane
