#pragma once

// The real patch window's buttons pressed as a user presses them: through
// XTest at their desktop centres, while the caller plays the main thread.
// Include last: Xlib's macros break other headers.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "calibration/run/Calibrator.h"
#include "calibration/run/patch/ColorPatchGL.h"
#include "calibration/run/patch/PatchWindow.h"
#include "platform/NativeWindow.h"
#include "shell/MainThreadTick.h"
#include "ui/objects/UIObjectRect.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace orvane::test {

/// A press and release of the left button at a desktop point.
inline void clickAt(int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    XCloseDisplay(display);
}

/// The desktop centre of a button of the patch; false while there is none on show.
inline bool patchButtonCentre(const char* id, int& x, int& y)
{
    const auto patch = currentColorPatch();
    const auto window = patch ? patch->window() : nullptr;
    const auto button = window ? window->overlay().findOverlayElement(id) : nullptr;
    if (!button || !platform::isWindowShown(window->getHandle())) return false;
    int left = 0, top = 0, width = 0, height = 0;
    if (!platform::windowRect(window->getHandle(), left, top, width, height)) return false;
    const qvlRect r = button->getBounds();
    if (r.width() <= 0) return false;
    x = left + int(r.left + r.width() / 2);
    y = top + int(r.top + r.height() / 2);
    return true;
}

/// Plays the main thread until the calibrator's run ends, pressing `button`
/// whenever its task waits for continue; `presses` counts them. False on time-out.
inline bool playRunPressing(QVLCalibratorPrivate& calibrator, const char* button, int seconds, int& presses)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto lastPress = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        tickImageViews();
        tickLayerMasters();
        // A cancelled run ends without finishing: its task goes.
        if ((calibrator.runFinished() || presses > 0) && !calibrator.hasTask()) return true;
        int x = 0, y = 0;
        const auto now = std::chrono::steady_clock::now();
        if (calibrator.waitingForContinue() && now - lastPress > std::chrono::milliseconds(500) &&
            patchButtonCentre(button, x, y)) {
            clickAt(x, y);
            ++presses;
            lastPress = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace orvane::test
