#include "tiles/OSWindow.h"

#include <cstdio>

#include "foundation/Logger.h"
#include "foundation/NamedLogger.h"
#include "tiles/OSBitmap.h"

namespace orvane {
namespace {

const myLogger& windowLog()
{
    static const myLogger channel = detail::namedLogger("Window");
    return channel;
}

void debugPrintf(const char* format, unsigned long long value)
{
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    debugOutput(text);
}

} // namespace

platform::Colour colourFromFloats(float red, float green, float blue)
{
    auto channel = [](float v) { return std::uint32_t(std::int64_t(v)) & 0xFF; };
    return (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

DisplayRect qvlOSWindow::getRect(bool)
{
    return DisplayRect{double(y), double(x), double(y + height), double(x + width)};
}

void qvlOSWindow::setPosition(std::int32_t newX, std::int32_t newY, bool apply)
{
    x = newX;
    y = newY;
    if (apply) moveTo(x, y);
}

void qvlOSWindow::setSize(std::int32_t newWidth, std::int32_t newHeight, bool apply)
{
    if (newWidth == width && newHeight == height) return;
    width = newWidth;
    height = newHeight;
    if (apply) moveTo(x, y);
}

void qvlOSWindow::getColorKey(float& red, float& green, float& blue)
{
    red = colorKeyRed;
    green = colorKeyGreen;
    blue = colorKeyBlue;
}

qvlOSWindowWin32::~qvlOSWindowWin32()
{
    qvlOSWindowWin32::destroyWindow();
}

platform::WindowStyle qvlOSWindowWin32::styleFor(bool decoratedNow) const
{
    platform::WindowStyle style;
    style.child = child;
    style.toolWindow = !appWindow;
    style.layered = !child && !opaque;
    style.topMost = !child && topMost;
    style.mouseTransparent = mouseTransparent;
    style.caption = decoratedNow;
    style.minimizeBox = decoratedNow;
    style.maximizeBox = decoratedNow && appWindow;
    style.thinBorder = !decoratedNow && !mouseTransparent;
    style.doubleClicks = decorated;
    style.perPixelAlpha = perPixelAlpha;
    style.glFormat = glFormat;
    return style;
}

bool qvlOSWindowWin32::create(qvlOSWindow* parent, std::int32_t newX, std::int32_t newY, std::int32_t newWidth,
                              std::int32_t newHeight, bool roundShape, float keyRed, float keyGreen, float keyBlue,
                              bool transparent, platform::WindowProcedure windowProcedure, void* userData)
{
    windowLog().print("Create Window\n");
    mouseTransparent = transparent;
    hwnd = platform::createWindow(styleFor(decorated), parent ? parent->getHandle() : 0, newX, newY, newWidth,
                                  newHeight);
    windowLog().print("Create Window hWnd=%llx\n", static_cast<unsigned long long>(hwnd));
    if (!hwnd) return false;
    if (userData) platform::setWindowUserData(hwnd, userData);
    if (roundShape) platform::setRoundShape(hwnd, newWidth, newHeight);
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
    colorKeyRed = keyRed;
    colorKeyGreen = keyGreen;
    colorKeyBlue = keyBlue;
    if (windowProcedure) {
        debugPrintf("*******************SETTING UP MESSAGE HANDLER for %llx(specific3)\n", hwnd);
        platform::setWindowProcedure(hwnd, std::move(windowProcedure));
    }
    setAlpha(0);
    displayIndex = getDisplayIndexAtPoint(x, y);
    return true;
}

int qvlOSWindowWin32::destroyWindow()
{
    deleteFont();
    deletePen();
    dc.reset();
    if (!hwnd) return 0;
    bool destroyed = platform::destroyWindow(hwnd);
    hwnd = 0;
    return destroyed ? 1 : 0;
}

void qvlOSWindowWin32::setDecorated(bool on)
{
    if (!hwnd) return;
    platform::WindowStyle style = styleFor(on);
    // Without decoration the window is a tool window whatever appWindow says.
    if (!on) style.toolWindow = true;
    platform::setWindowStyle(hwnd, style);
}

int qvlOSWindowWin32::pumpMessages(std::uint32_t milliseconds)
{
    return hwnd ? platform::pumpMessages(hwnd, milliseconds) : 0;
}

void qvlOSWindowWin32::show(bool on)
{
    if (hwnd) platform::showWindow(hwnd, on);
}

void qvlOSWindowWin32::moveTo(std::int32_t newX, std::int32_t newY)
{
    x = newX;
    y = newY;
    if (!hwnd) return;
    platform::moveWindow(hwnd, x, y, width, height);
    platform::invalidateWindow(hwnd);
}

bool qvlOSWindowWin32::invalidate()
{
    if (hwnd) platform::invalidateWindow(hwnd);
    return true;
}

void qvlOSWindowWin32::redrawNow()
{
    if (hwnd) platform::redrawWindow(hwnd);
}

bool qvlOSWindowWin32::beginPaint(bool useWindowDC)
{
    paintWithWindowDC = useWindowDC;
    if (!hwnd) return false;
    dc = platform::beginPaint(hwnd);
    if (!dc) return false;
    if (fontKind >= 0) dc->setFont(fontKind, fontEscapement);
    if (hasPen) dc->setPen(penColour, penWidth);
    if (hasBrush) dc->setBrush(brushColour);
    return true;
}

void qvlOSWindowWin32::endPaint()
{
    dc.reset();
}

void qvlOSWindowWin32::setAlpha(std::int32_t newAlpha)
{
    alpha = newAlpha;
    if (perPixelAlpha) {
        invalidate();
        return;
    }
    if (!hwnd) return;
    const platform::Colour key = colourFromFloats(colorKeyRed, colorKeyGreen, colorKeyBlue);
    platform::setWindowColorKey(hwnd, int(key >> 16), int((key >> 8) & 0xFF), int(key & 0xFF), true);
    platform::setWindowOpacity(hwnd, alpha);
}

void qvlOSWindowWin32::setFont(int kind, int escapement)
{
    deleteFont();
    fontKind = kind == 1 ? 1 : 0;
    fontEscapement = escapement;
    if (dc) dc->setFont(fontKind, escapement);
}

void qvlOSWindowWin32::deleteFont()
{
    fontKind = -1;
}

void qvlOSWindowWin32::drawText(const std::string& text, const DisplayRect& rect, float red, float green, float blue)
{
    if (dc)
        dc->drawText(text, int(rect.left), int(rect.top), int(rect.right), int(rect.bottom),
                     colourFromFloats(red, green, blue));
}

void qvlOSWindowWin32::fillRect(float top, float left, float bottom, float right, float red, float green, float blue,
                                bool ellipse)
{
    if (dc) dc->fillRect(int(left), int(top), int(right), int(bottom), colourFromFloats(red, green, blue), ellipse);
}

void qvlOSWindowWin32::setPen(float red, float green, float blue, float width)
{
    deletePen();
    hasPen = true;
    penColour = colourFromFloats(red, green, blue);
    penWidth = int(width);
    if (dc) dc->setPen(penColour, penWidth);
}

void qvlOSWindowWin32::deletePen()
{
    hasPen = false;
}

void qvlOSWindowWin32::setBrush(float red, float green, float blue)
{
    deleteBrush();
    hasBrush = true;
    brushColour = colourFromFloats(red, green, blue);
    if (dc) dc->setBrush(brushColour);
}

void qvlOSWindowWin32::deleteBrush()
{
    hasBrush = false;
}

void qvlOSWindowWin32::drawLine(float x1, float y1, float x2, float y2)
{
    if (dc) dc->drawLine(int(x1), int(y1), int(x2), int(y2));
}

void qvlOSWindowWin32::drawEllipse(float top, float left, float bottom, float right)
{
    if (dc) dc->drawEllipse(int(left), int(top), int(right), int(bottom));
}

void qvlOSWindowWin32::drawRect(float top, float left, float bottom, float right)
{
    const int t = int(top), l = int(left), b = int(bottom), r = int(right);
    if (dc) dc->drawPolyline({{l, t}, {l, b}, {r, b}, {r, t}, {l, t}});
}

void qvlOSWindowWin32::setMouseTransparent(bool on)
{
    if (hwnd) platform::setMouseTransparent(hwnd, on);
}

FrameInsets qvlOSWindowWin32::getFrameInsets()
{
    FrameInsets insets;
    if (hwnd) platform::frameInsets(hwnd, insets.left, insets.top, insets.right, insets.bottom);
    return insets;
}

void qvlOSWindowWin32::getScreenPosition(std::int32_t& outX, std::int32_t& outY)
{
    int w = 0, h = 0;
    if (hwnd) platform::windowRect(hwnd, outX, outY, w, h);
}

DisplayRect qvlOSWindowWin32::getRect(bool fromSystem)
{
    int sx = 0, sy = 0, w = 0, h = 0;
    if (fromSystem && hwnd && platform::windowRect(hwnd, sx, sy, w, h))
        return DisplayRect{double(sy), double(sx), double(sy + h), double(sx + w)};
    return qvlOSWindow::getRect(false);
}

void qvlOSWindowWin32::clearTopMost()
{
    if (hwnd) platform::setWindowZOrder(hwnd, platform::ZOrder::notTopMost);
}

void qvlOSWindowWin32::setTopMost()
{
    if (hwnd) platform::setWindowZOrder(hwnd, platform::ZOrder::topMost);
}

void qvlOSWindowWin32::bringToTop()
{
    if (hwnd) platform::setWindowZOrder(hwnd, platform::ZOrder::top);
}

void qvlOSWindowWin32::sendToBottom()
{
    if (hwnd) platform::setWindowZOrder(hwnd, platform::ZOrder::bottom);
}

void qvlOSWindowWin32::setForeground()
{
    if (hwnd) platform::activateWindow(hwnd);
}

void qvlOSWindowWin32::maximize()
{
    if (hwnd) platform::setShowState(hwnd, platform::ShowState::maximized);
}

void qvlOSWindowWin32::minimize()
{
    if (hwnd) platform::setShowState(hwnd, platform::ShowState::minimized);
}

void qvlOSWindowWin32::restore()
{
    if (hwnd) platform::setShowState(hwnd, platform::ShowState::restored);
}

void qvlOSWindowWin32::setIcon(const std::string& path)
{
    std::shared_ptr<Bitmap> picture = loadBitmapFile(path);
    if (!picture) {
        char text[600];
        std::snprintf(text, sizeof text, "Could not load Icon Bitmap: %s\n", path.c_str());
        debugOutput(text);
        return;
    }
    qvlOSBitmapWin32 icon;
    if (!icon.load(picture, true) || !icon.deviceBitmap || !hwnd) return;
    platform::setWindowIcon(hwnd, icon.deviceBitmap->width, icon.deviceBitmap->height, icon.deviceBitmap->pixels);
}

void qvlOSWindowWin32::setTitle(const std::string& text)
{
    if (hwnd) platform::setWindowTitle(hwnd, text);
}

} // namespace orvane
