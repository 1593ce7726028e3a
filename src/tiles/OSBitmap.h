#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/NativeWindow.h"
#include "tiles/Bitmap.h"

namespace orvane {

class qvlOSWindow;

/// Reads a PNG (".png"), JPEG (".jpg") or, for any other extension, TIFF
/// picture; 8-bit RGB comes back widened to RGBA with alpha 255. Empty for a
/// missing, empty or unreadable file or a path without an extension.
std::shared_ptr<Bitmap> loadBitmapFile(const std::string& path);
/// A new default bitmap (1 x 1, 4 samples of 8 bits), held shared.
std::shared_ptr<Bitmap> makeSharedBitmap();

/// Pixels ready for a window: 0xAARRGGBB, rows from the top.
struct DeviceBitmap {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

/// One axis of a centred transfer: destination start and length in window
/// pixels, source start and length in bitmap pixels (all truncated).
struct TransferSpan {
    int destination = 0, destinationLength = 0, source = 0, sourceLength = 0;
};
/// A bitmap axis of `size` pixels at `scale` centred in a window axis of
/// `windowSize`: cropped evenly when it is larger.
TransferSpan centredSpan(int size, int windowSize, float scale);

/// A picture turned into window pixels and drawn into a qvlOSWindow,
/// stretched over the whole window or centred at a scale.
class qvlOSBitmap {
public:
    virtual ~qvlOSBitmap() = default;
    virtual bool load(std::shared_ptr<Bitmap> source, bool makeDeviceBitmap) = 0;
    virtual void releaseDeviceBitmaps() {}
    virtual int draw(qvlOSWindow* window, bool offScreen) = 0;

    bool stretchToWindow = false;
    float hotspotX = 0, hotspotY = 0;
    float tintRed = 1, tintGreen = 1, tintBlue = 1;
    float scale = 1;
    std::shared_ptr<Bitmap> bitmap;
};

class qvlOSBitmapWin32 : public qvlOSBitmap {
public:
    /// Keeps the picture; with makeDeviceBitmap converts it to window pixels
    /// (CMYK to RGB, RGB channel order, optional premultiplication). A hot
    /// spot of (0, 0) moves to the picture's centre. False when the picture
    /// cannot be converted.
    bool load(std::shared_ptr<Bitmap> source, bool makeDeviceBitmap) override;
    void releaseDeviceBitmaps() override;
    /// Draws into the window's current paint cycle, or with offScreen into
    /// windowBitmap, a window-sized bitmap that stays for the owner. The
    /// transfer replaces what lies under it. 1 when drawn, 0 without a
    /// device bitmap or window.
    int draw(qvlOSWindow* window, bool offScreen) override;

    std::unique_ptr<DeviceBitmap> deviceBitmap;
    std::unique_ptr<DeviceBitmap> windowBitmap;
    bool premultiplyAlpha = false;
    platform::WindowHandle referenceWindow = 0;
};

} // namespace orvane
