#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tiles/OSBitmap.h"
#include "tiles/OSWindow.h"

namespace orvane {

/// A picture, or a numbered sequence of pictures ("name#.png" is name0.png,
/// name1.png, ...), in a borderless, click-through, per-pixel-alpha window
/// centred on a desktop point: the identification picture of a display, or a
/// splash picture. Opaque while the pointer is over it (when the window gets
/// pointer messages), nearly transparent once it leaves. One thread.
class qvlDisplayID {
public:
    explicit qvlDisplayID(std::int32_t displayNumber);
    virtual ~qvlDisplayID();
    qvlDisplayID(const qvlDisplayID&) = delete;
    qvlDisplayID& operator=(const qvlDisplayID&) = delete;

    /// Loads the picture or sequence and creates the hidden window around the
    /// centre (constant alpha 200); false, and no window, when no picture loads.
    virtual bool showImage(const std::string& path, float centreX, float centreY);
    virtual void close();
    virtual int pumpMessages(std::uint32_t milliseconds);
    virtual void setVisible(bool on);
    virtual void setAlpha(std::int32_t alpha);
    virtual bool redraw();
    virtual void paint();
    virtual bool refresh();

    std::unique_ptr<qvlOSWindowWin32> window;
    std::int32_t displayNumber;
    /// The bitmap paint draws: `single`, or one of `frames`; null after close.
    qvlOSBitmapWin32* current = nullptr;
    /// The bitmap of a single picture.
    std::unique_ptr<qvlOSBitmapWin32> single;
    /// The bitmaps of a picture sequence, in order.
    std::vector<std::unique_ptr<qvlOSBitmapWin32>> frames;
    std::string text;
    bool enabled = true;
    float sequencePosition = 0;

private:
    void release();
    std::intptr_t handle(unsigned message);
};

} // namespace orvane
