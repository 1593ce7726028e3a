/*
 * Creates real native windows and checks them through the platform query functions, so what counts
 * is what the window system reports and not only what the wrapper remembers. The tests need an X
 * display. Style fields such as decorated, appWindow and opaque are set before create, while the
 * setters are tried on windows that already exist. Drawing happens between beginPaint and
 * endPaint, and the pixels are read back after endPaint.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "PictureFixtures.h"
#include "foundation/Logger.h"
#include "support/TempRoot.h"
#include "tiles/OSBitmap.h"
#include "tiles/OSWindow.h"

using namespace orvane;

namespace {

// Compares whole state names, so the caller passes the full atom name, as in _NET_WM_STATE_ABOVE.
bool hasState(platform::WindowHandle window, const std::string& name)
{
    auto states = platform::windowStateNames(window);
    return std::find(states.begin(), states.end(), name) != states.end();
}

} // namespace

TEST(NativeWindow, defaultFlagsGiveAHiddenTransparentTopMostToolPopUp)
{
    qvlOSWindowWin32 window;
    // The four numbers after the parent are x, y, width and height, and 1, 2, 3 are the colour key
    // that getColorKey returns further down.
    ASSERT_TRUE(window.create(nullptr, 100, 50, 300, 200, false, 1, 2, 3, false, nullptr, nullptr))
        << "no X display: is the test running under xvfb-run?";
    const auto handle = window.getHandle();
    EXPECT_FALSE(platform::isWindowShown(handle));
    EXPECT_EQ(platform::windowOpacity(handle), 0) << "invisible until setAlpha";
    EXPECT_EQ(platform::windowTypeName(handle), "_NET_WM_WINDOW_TYPE_UTILITY");
    EXPECT_TRUE(hasState(handle, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(platform::windowStyle(handle).thinBorder);
    EXPECT_FALSE(platform::isMouseTransparent(handle));
    // DisplayRect lists top, left, bottom, right: y 50 and x 100 come first, then 50 + 200 = 250
    // and 100 + 300 = 400.
    EXPECT_EQ(window.getRect(false), (DisplayRect{50, 100, 250, 400}));
    EXPECT_EQ(window.getRect(true), (DisplayRect{50, 100, 250, 400}));

    window.setAlpha(128);
    EXPECT_EQ(platform::windowOpacity(handle), 128);
    float r = 0, g = 0, b = 0;
    window.getColorKey(r, g, b);
    EXPECT_EQ(colourFromFloats(r, g, b), 0x010203u);
    // 300.7 becomes 300 = 0x12C and keeps 0x2C, -1 wraps to 0xFF, and 255.9 becomes 255 without
    // rounding up. Red lands in the highest of the three bytes.
    EXPECT_EQ(colourFromFloats(300.7f, -1, 255.9f), 0x2CFFFFu) << "truncated, low 8 bits";

    window.clearTopMost();
    EXPECT_FALSE(hasState(handle, "_NET_WM_STATE_ABOVE"));
    window.setTopMost();
    EXPECT_TRUE(hasState(handle, "_NET_WM_STATE_ABOVE"));
    // The result tells whether there was a window to destroy, so a second call is harmless and
    // answers 0.
    EXPECT_EQ(window.destroyWindow(), 1);
    EXPECT_FALSE(window.isCreated());
    EXPECT_EQ(window.destroyWindow(), 0);
}

TEST(NativeWindow, decorationFollowsTheApplicationFlag)
{
    qvlOSWindowWin32 app;
    app.decorated = true;
    app.appWindow = true;
    ASSERT_TRUE(app.create(nullptr, 0, 0, 100, 100, false, 0, 0, 0, false, nullptr, nullptr));
    EXPECT_EQ(platform::windowTypeName(app.getHandle()), "_NET_WM_WINDOW_TYPE_NORMAL");
    EXPECT_TRUE(platform::windowStyle(app.getHandle()).maximizeBox);

    qvlOSWindowWin32 tool;
    tool.decorated = true;
    // The argument of create wins over this value: the window comes up mouse-transparent and the
    // field reads true afterwards.
    tool.mouseTransparent = false;
    ASSERT_TRUE(tool.create(nullptr, 0, 0, 100, 100, false, 0, 0, 0, true, nullptr, nullptr));
    EXPECT_EQ(platform::windowTypeName(tool.getHandle()), "_NET_WM_WINDOW_TYPE_UTILITY");
    EXPECT_FALSE(platform::windowStyle(tool.getHandle()).maximizeBox);
    EXPECT_TRUE(platform::isMouseTransparent(tool.getHandle()));
    tool.setMouseTransparent(false);
    EXPECT_FALSE(platform::isMouseTransparent(tool.getHandle()));
    EXPECT_TRUE(tool.mouseTransparent) << "the field stays as created";

    // Removing the decoration turns even an application window into the utility type, but the
    // field keeps the value that create used.
    app.setDecorated(false);
    EXPECT_EQ(platform::windowTypeName(app.getHandle()), "_NET_WM_WINDOW_TYPE_UTILITY");
    EXPECT_TRUE(app.decorated);
}

TEST(NativeWindow, sameSizeDoesNotMoveAndPumpDispatches)
{
    qvlOSWindowWin32 window;
    // Static because the callback is a lambda without captures and could not reach an ordinary
    // local. It is reset separately so that a repeated run in the same process starts from zero.
    static int seen = 0;
    seen = 0;
    ASSERT_TRUE(window.create(nullptr, 10, 20, 64, 48, false, 0, 0, 0, false,
                              [](platform::WindowHandle, unsigned message, std::uintptr_t, std::intptr_t) {
                                  if (message == platform::kMessageMouseMove || message == platform::kMessagePaint)
                                      ++seen;
                                  return std::intptr_t(0);
                              },
                              &window));
    EXPECT_EQ(platform::windowUserData(window.getHandle()), &window);
    // With false the new position is only remembered. The window stays at x = 10 until a later
    // call applies it.
    window.setPosition(300, 300, false);
    window.setSize(64, 48, true);
    EXPECT_EQ(window.getRect(true).left, 10) << "the same size moves nothing, even with apply";
    // A size that really differs applies the pending position too: bottom is 300 + 48 = 348 and
    // right is 300 + 80 = 380.
    window.setSize(80, 48, true);
    EXPECT_EQ(window.getRect(true), (DisplayRect{300, 300, 348, 380}));

    platform::postWindowMessage(window.getHandle(), platform::kMessageMouseMove);
    platform::postWindowMessage(window.getHandle(), platform::kMessageMouseMove);
    // 0 means the pump ran without meeting a quit message; after postQuitMessage it answers 1.
    EXPECT_EQ(window.pumpMessages(0), 0);
    // Only a lower bound, because paint messages count as well and the test does not fix how many
    // of the moves arrive.
    EXPECT_GE(seen, 1);
    platform::postQuitMessage(window.getHandle());
    EXPECT_EQ(window.pumpMessages(100), 1);
    // A window that was never created must answer quietly: no quit reported and no paint cycle
    // started.
    qvlOSWindowWin32 none;
    EXPECT_EQ(none.pumpMessages(10), 0);
    EXPECT_FALSE(none.beginPaint(false));
}

TEST(NativeWindow, drawingAndACentredPictureDrawnTwice)
{
    qvlOSWindowWin32 window;
    window.opaque = true;
    ASSERT_TRUE(window.create(nullptr, 400, 300, 40, 20, false, 0, 0, 0, false, nullptr, nullptr));
    window.show(true);
    ASSERT_TRUE(window.beginPaint(false));
    // Rectangles go top, left, bottom, right, so 20 is the height and 40 the width. The outline
    // below runs from row 2 to row 17 and from column 2 to column 37.
    window.fillRect(0, 0, 20, 40, 0, 0, 0, false);
    window.setPen(255, 0, 0, 1);
    window.drawRect(2, 2, 17, 37);
    window.endPaint();
    auto pixels = platform::readPixels(window.getHandle(), 0, 0, 40, 20);
    ASSERT_EQ(pixels.size(), 800u);
    // Pixels come back row by row, 40 to a row, so this is row 2, column 10.
    EXPECT_EQ(pixels[2 * 40 + 10], 0xFFFF0000u) << "top edge of the outline";
    EXPECT_EQ(pixels[10 * 40 + 20], 0xFF000000u) << "inside stays filled";

    auto picture = std::make_shared<Bitmap>(10, 10, 4, 8);
    picture->colorModel = kColorRGB;
    // Red rises by 2 per pixel and ends at 198, so it never wraps and identifies the source pixel.
    // Green and blue stay at 0x64 and 0xC8.
    for (int i = 0; i < 100; ++i) {
        std::uint8_t* p = picture->data + 4 * i;
        p[0] = std::uint8_t(i * 2);
        p[1] = 100;
        p[2] = 200;
        p[3] = 255;
    }
    qvlOSBitmapWin32 bitmap;
    ASSERT_TRUE(bitmap.load(picture, true));
    ASSERT_TRUE(window.beginPaint(false));
    EXPECT_EQ(bitmap.draw(&window, false), 1);
    window.endPaint();
    auto once = platform::readPixels(window.getHandle(), 0, 0, 40, 20);
    ASSERT_TRUE(window.beginPaint(false));
    bitmap.draw(&window, false);
    window.endPaint();
    EXPECT_EQ(platform::readPixels(window.getHandle(), 0, 0, 40, 20), once) << "a copy, not an XOR";
    EXPECT_EQ(once[5 * 40 + 15], 0xFF0064C8u) << "picture pixel (0, 0) at the centred origin (15, 5)";
    EXPECT_EQ(once[6 * 40 + 17], 0xFF1864C8u) << "picture pixel (2, 1): red 2 x 12";
}

TEST(NativeWindow, iconFromAPicture)
{
    std::string debugText;
    std::mutex mutex;
    // The callback refers to two locals of this test, so it has to be taken out again before they
    // go away. The lock keeps each append whole if text arrives from more than one thread.
    setDebugOutput([&](std::string_view text) {
        std::lock_guard lock(mutex);
        debugText += text;
    });
    qvlOSWindowWin32 window;
    ASSERT_TRUE(window.create(nullptr, 0, 0, 32, 32, false, 0, 0, 0, false, nullptr, nullptr));
    auto dir = test::freshDir("icons");
    test::writeFile(dir / "empty.png", "");
    window.setIcon((dir / "empty.png").string());
    ASSERT_TRUE(test::writePng(dir / "icon.png", 4, 4, 3, test::rgbPattern(4, 4)));
    window.setIcon((dir / "icon.png").string());
    setDebugOutput({});
    EXPECT_NE(debugText.find("Could not load Icon Bitmap: " + (dir / "empty.png").string()), std::string::npos);
    // Silence is the sign of success here. The directory is called icons, which does not contain
    // the searched text, so its path cannot cause a false match.
    EXPECT_EQ(debugText.find("icon.png"), std::string::npos);
}
