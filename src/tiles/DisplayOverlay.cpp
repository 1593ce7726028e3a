/*
 * Shows one picture or a numbered run of pictures in a floating window whose overall opacity
 * follows the pointer. showImage loads the bitmaps first, then creates a window sized from the
 * first picture and points `current` at the bitmap to draw. The window's callback leads back into
 * handle, which paints or changes the alpha. paint scales the drawn pixels by that alpha and hands
 * them to the window's device context. The bitmaps own the pixels and `current` only points at one
 * of them, so both are dropped together.
 */
#include "tiles/DisplayOverlay.h"

#include <algorithm>
#include <cstdio>

#include "foundation/Logger.h"
#include "foundation/Path.h"

namespace orvane {
namespace {

std::unique_ptr<qvlOSBitmapWin32> stretchedBitmap()
{
    auto bitmap = std::make_unique<qvlOSBitmapWin32>();
    bitmap->stretchToWindow = true;
    return bitmap;
}

/// The pixel scaled by a constant alpha, premultiplied, as a compositor
/// blends a per-pixel-alpha window.
std::uint32_t blend(std::uint32_t pixel, unsigned alpha)
{
    // Integer division rounds down. A half-transparent white pixel 0x80FFFFFF with alpha 200 gives
    // a = 128 * 200 / 255 = 100, and each colour becomes 255 * 100 / 255 = 100. The result is
    // 0x64646464, so no colour exceeds its alpha, as premultiplied pixels require.
    const unsigned a = (pixel >> 24) * alpha / 255;
    auto channel = [&](int shift) { return ((pixel >> shift) & 0xFF) * a / 255; };
    return (std::uint32_t(a) << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

} // namespace

qvlDisplayID::qvlDisplayID(std::int32_t number)
    : window(std::make_unique<qvlOSWindowWin32>()), displayNumber(number), single(stretchedBitmap())
{
    current = single.get();
}

qvlDisplayID::~qvlDisplayID()
{
    // The window's callback holds `this`, so the window goes while the bitmaps still exist.
    window.reset();
    release();
}

void qvlDisplayID::release()
{
    // `current` points into one of these owners; once it is null, paint returns early instead of
    // following a freed bitmap.
    frames.clear();
    single.reset();
    current = nullptr;
}

bool qvlDisplayID::showImage(const std::string& path, float centreX, float centreY)
{
    char line[128];
    std::snprintf(line, sizeof line, "DISPLAYID CENTER: %f %f\n", double(centreX), double(centreY));
    debugOutput(line);

    myPath parsed(path);
    const std::string base = parsed.baseName();
    std::vector<std::shared_ptr<Bitmap>> pictures;
    const bool sequence = !base.empty() && base.back() == '#';
    if (sequence) {
        const std::string stem = base.substr(0, base.size() - 1);
        release();
        // Counting starts at 0 and ends at the first number that does not load: with 0, 1 and 3 on
        // disk, two pictures are shown.
        for (int i = 0;; ++i) {
            parsed.setBaseName(stem + std::to_string(i));
            std::shared_ptr<Bitmap> picture = loadBitmapFile(parsed.fullPath());
            if (!picture) break;
            pictures.push_back(std::move(picture));
        }
        if (pictures.empty()) return false;
        sequencePosition = 0;
    } else {
        std::shared_ptr<Bitmap> picture = loadBitmapFile(path);
        if (!picture) return false;
        pictures.push_back(std::move(picture));
    }

    const int width = pictures.front()->width, height = pictures.front()->height;
    // A second showImage makes a new window: the first one goes.
    window = std::make_unique<qvlOSWindowWin32>();
    window->perPixelAlpha = true;
    // The first picture sets the window size for the whole sequence. The halves are integer
    // divisions: a width of 301 around centre 500 puts the left edge at 350.
    if (!window->create(nullptr, std::int32_t(centreX - float(width / 2)), std::int32_t(centreY - float(height / 2)),
                        width, height, false, 1, 2, 3, true,
                        [this](platform::WindowHandle, unsigned message, std::uintptr_t, std::intptr_t) {
                            return handle(message);
                        },
                        this))
        return false;

    release();
    if (!sequence) {
        single = stretchedBitmap();
        single->load(pictures.front(), true);
        current = single.get();
    } else {
        for (auto& picture : pictures) {
            auto frame = stretchedBitmap();
            frame->load(picture, true);
            frames.push_back(std::move(frame));
        }
        current = frames.front().get();
    }
    setAlpha(200);
    return true;
}

std::intptr_t qvlDisplayID::handle(unsigned message)
{
    switch (message) {
    case platform::kMessagePaint:
    case platform::kMessageEraseBackground:
        paint();
        break;
    case platform::kMessageMouseMove:
        setAlpha(255);
        break;
    case platform::kMessageMouseLeave:
        setAlpha(10);
        break;
    default:
        break;
    }
    return 0;
}

void qvlDisplayID::close()
{
    window.reset();
    release();
}

int qvlDisplayID::pumpMessages(std::uint32_t milliseconds)
{
    return window ? window->pumpMessages(milliseconds) : 0;
}

void qvlDisplayID::setVisible(bool on)
{
    if (window) window->show(on);
}

void qvlDisplayID::setAlpha(std::int32_t alpha)
{
    if (window) window->setAlpha(alpha);
}

bool qvlDisplayID::redraw()
{
    paint();
    return true;
}

void qvlDisplayID::paint()
{
    if (!enabled || !window || !window->isCreated() || !current) return;
    if (window->perPixelAlpha) {
        if (!current->draw(window.get(), true) || !current->windowBitmap) return;
        const DeviceBitmap& source = *current->windowBitmap;
        // The scaled pixels go into a separate buffer so the bitmap keeps its own values. Scaling
        // in place would compound: 200 applied twice leaves an opaque pixel at 156.
        std::vector<std::uint32_t> pixels(source.pixels.size());
        // Beyond 255 the products in blend could spill into the neighbouring channel's bits.
        const unsigned alpha = unsigned(std::clamp(window->alpha, 0, 255));
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = blend(source.pixels[i], alpha);
        if (window->beginPaint(true)) {
            window->dc->putPixels(0, 0, source.width, source.height, pixels.data(), source.width);
            window->endPaint();
        }
        return;
    }
    if (window->beginPaint(false)) {
        current->draw(window.get(), false);
        window->endPaint();
    }
}

bool qvlDisplayID::refresh()
{
    return redraw();
}

} // namespace orvane
