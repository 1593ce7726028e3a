#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "colour/DisplayList.h"
#include "platform/NativeWindow.h"

namespace orvane {

/// The frame widths between a window's outer rectangle and its client area.
struct FrameInsets {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

/// A plain window of the window system with a drawing surface, optional
/// layering (window-wide alpha, a colour key, or per-pixel alpha painted by
/// the owner), z-order and show-state control, a title, an icon and a short
/// message pump. Owners that need messages give it their own procedure at
/// creation and find themselves again through the user data. One thread
/// (the one that pumps it) uses a window.
class qvlOSWindow {
public:
    virtual ~qvlOSWindow() = default;

    /// Makes the window (hidden, and fully transparent when layered). The
    /// owner sets topMost, child, decorated, opaque and appWindow first.
    virtual bool create(qvlOSWindow* parent, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, bool roundShape, float colorKeyRed, float colorKeyGreen,
                        float colorKeyBlue, bool mouseTransparent, platform::WindowProcedure windowProcedure,
                        void* userData) = 0;
    virtual int destroyWindow() { return 0; }
    virtual bool isCreated() = 0;
    virtual platform::WindowHandle getHandle() = 0;
    virtual void setHandle(platform::WindowHandle handle) = 0;
    virtual void setDecorated(bool on) = 0;
    /// 1 when a quit message for the window came, else 0.
    virtual int pumpMessages(std::uint32_t milliseconds) = 0;
    virtual void show(bool on) = 0;
    virtual void moveTo(std::int32_t x, std::int32_t y) = 0;
    virtual bool invalidate() = 0;
    virtual void redrawNow() = 0;
    virtual bool beginPaint(bool useWindowDC) = 0;
    virtual void endPaint() = 0;
    virtual void setAlpha(std::int32_t alpha) = 0;
    virtual void setFont(int kind, int escapement) = 0;
    virtual void deleteFont() = 0;
    virtual void drawText(const std::string& text, const DisplayRect& rect, float red, float green, float blue) = 0;
    virtual void fillRect(float top, float left, float bottom, float right, float red, float green, float blue,
                          bool ellipse) = 0;
    virtual void setPen(float red, float green, float blue, float width) = 0;
    virtual void deletePen() = 0;
    virtual void setBrush(float red, float green, float blue) = 0;
    virtual void deleteBrush() = 0;
    virtual void drawLine(float x1, float y1, float x2, float y2) = 0;
    virtual void drawEllipse(float top, float left, float bottom, float right) = 0;
    virtual void drawRect(float top, float left, float bottom, float right) = 0;
    virtual void setMouseTransparent(bool on) = 0;
    virtual FrameInsets getFrameInsets() = 0;
    virtual void getScreenPosition(std::int32_t& x, std::int32_t& y) = 0;
    virtual DisplayRect getRect(bool fromSystem);
    virtual void setPosition(std::int32_t x, std::int32_t y, bool apply);
    virtual std::int32_t getX() { return x; }
    virtual std::int32_t getY() { return y; }
    virtual void setSize(std::int32_t width, std::int32_t height, bool apply);
    virtual std::int32_t getWidth() { return width; }
    virtual std::int32_t getHeight() { return height; }
    virtual void getColorKey(float& red, float& green, float& blue);
    virtual void clearTopMost() { setTopMost(); }
    virtual void setTopMost() {}
    virtual void bringToTop() {}
    virtual void sendToBottom() {}
    /// Becomes the foreground window.
    virtual void setForeground() {}
    virtual void maximize() {}
    virtual void minimize() {}
    virtual void restore() {}
    virtual bool getExtraFlag() { return extraFlag; }
    virtual void setIcon(const std::string&) {}
    virtual void setTitle(const std::string&) {}
    virtual std::int32_t getDisplayIndex() { return 0; }
    virtual void setDisplayIndex(std::int32_t) {}

    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t alpha = 255;
    float colorKeyRed = 0, colorKeyGreen = 0, colorKeyBlue = 0;
    bool topMost = true;
    bool child = false;
    bool decorated = false;
    bool opaque = false;
    bool paintWithWindowDC = false;
    bool appWindow = false;
    bool extraFlag = false;
    bool mouseTransparent = false;
};

/// The window of our window layer behind qvlOSWindow.
class qvlOSWindowWin32 : public qvlOSWindow {
public:
    qvlOSWindowWin32() = default;
    ~qvlOSWindowWin32() override;
    qvlOSWindowWin32(const qvlOSWindowWin32&) = delete;
    qvlOSWindowWin32& operator=(const qvlOSWindowWin32&) = delete;

    bool create(qvlOSWindow* parent, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                bool roundShape, float colorKeyRed, float colorKeyGreen, float colorKeyBlue, bool mouseTransparent,
                platform::WindowProcedure windowProcedure, void* userData) override;
    int destroyWindow() override;
    bool isCreated() override { return hwnd != 0; }
    platform::WindowHandle getHandle() override { return hwnd; }
    void setHandle(platform::WindowHandle handle) override { hwnd = handle; }
    void setDecorated(bool on) override;
    int pumpMessages(std::uint32_t milliseconds) override;
    void show(bool on) override;
    void moveTo(std::int32_t x, std::int32_t y) override;
    bool invalidate() override;
    void redrawNow() override;
    bool beginPaint(bool useWindowDC) override;
    void endPaint() override;
    void setAlpha(std::int32_t alpha) override;
    void setFont(int kind, int escapement) override;
    void deleteFont() override;
    void drawText(const std::string& text, const DisplayRect& rect, float red, float green, float blue) override;
    void fillRect(float top, float left, float bottom, float right, float red, float green, float blue,
                  bool ellipse) override;
    void setPen(float red, float green, float blue, float width) override;
    void deletePen() override;
    void setBrush(float red, float green, float blue) override;
    void deleteBrush() override;
    void drawLine(float x1, float y1, float x2, float y2) override;
    void drawEllipse(float top, float left, float bottom, float right) override;
    void drawRect(float top, float left, float bottom, float right) override;
    void setMouseTransparent(bool on) override;
    FrameInsets getFrameInsets() override;
    void getScreenPosition(std::int32_t& x, std::int32_t& y) override;
    DisplayRect getRect(bool fromSystem) override;
    void clearTopMost() override;
    void setTopMost() override;
    void bringToTop() override;
    void sendToBottom() override;
    void setForeground() override;
    void maximize() override;
    void minimize() override;
    void restore() override;
    void setIcon(const std::string& path) override;
    void setTitle(const std::string& text) override;
    std::int32_t getDisplayIndex() override { return displayIndex; }
    void setDisplayIndex(std::int32_t index) override { displayIndex = index; }

    /// The style create gives a window with the current flags.
    platform::WindowStyle styleFor(bool decoratedNow) const;

    platform::WindowHandle hwnd = 0;
    /// The drawing surface between beginPaint and endPaint.
    std::unique_ptr<platform::Painter> dc;
    /// Current font kind (-1: none), pen and brush, applied to every dc.
    int fontKind = -1;
    int fontEscapement = 0;
    bool hasPen = false;
    platform::Colour penColour = 0;
    int penWidth = 1;
    bool hasBrush = false;
    platform::Colour brushColour = 0;
    bool perPixelAlpha = false;
    /// The OpenGL framebuffer the window is made with (views that draw into
    /// it with their own context); none for plain windows.
    platform::GLFormat glFormat = platform::GLFormat::none;
    std::int32_t displayIndex = 0;
};

/// The shadow window behind the calibrator's measurement patch.
class shadowWindow : public qvlOSWindowWin32 {};

/// A drawing colour from three 0-255 floats: each truncated, low 8 bits kept.
platform::Colour colourFromFloats(float red, float green, float blue);

} // namespace orvane
