#pragma once

// The manual sensor's entry window answered as a user answers it: each
// field clicked and typed into through XTest, then OK or CANCEL clicked,
// while the caller plays the main thread; and the main thread's queue of
// posted tasks, which opens and closes the window. Include last: Xlib's
// macros break other headers (PatchClicks.h comes with it).

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "calibration/run/Calibrator.h"
#include "calibration/run/patch/ManualEntryWindow.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/SimInstrument.h"
#include "shell/PageChannel.h"
#include "ui/widgets/InputField.h"

#include "PatchClicks.h"
#include "support/HandedTasks.h"

#include <X11/Xutil.h>

namespace orvane::test {

/// The main thread's queue while it lives: the tasks posted to the main
/// thread wait here until the test, playing the main thread, runs them.
class MainThreadQueue : public HandedTasks {
public:
    MainThreadQueue()
    {
        setMainThreadPoster([this](std::function<void()> task) { hand(std::move(task)); });
    }
    ~MainThreadQueue() { setMainThreadPoster({}); }
};

/// The key of a keysym name pressed and released.
inline void pressKey(Display* display, const char* keysym)
{
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    ASSERT_NE(code, 0) << keysym;
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
}

/// A click into the field, its text taken away, then `text` typed: digits,
/// letters, ".", "," and "-".
inline void clickAndType(int x, int y, const std::string& text)
{
    clickAt(x, y);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    pressKey(display, "End");
    for (int i = 0; i < 40; ++i) pressKey(display, "BackSpace");
    for (const char c : text) {
        const std::string key = c == '.' ? "period" : c == ',' ? "comma" : c == '-' ? "minus" : std::string(1, c);
        pressKey(display, key.c_str());
    }
    XSync(display, False);
    XCloseDisplay(display);
}

/// FLTK's events, as the main loop's toolkit pass handles them, until
/// `done` holds; false after five seconds. Posted tasks do not run here:
/// one of them may delete the window the caller holds.
inline bool handleToolkitEventsUntil(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        waitForInputEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

/// Types the three texts into X, Y and Z and clicks OK; true once the
/// window took the reading or said why not.
inline bool typeReading(ManualEntryWindow& window, const std::array<std::string, 3>& texts)
{
    const char fields[3] = {'X', 'Y', 'Z'};
    for (int i = 0; i < 3; ++i) {
        int x = 0, y = 0;
        if (!window.controlCentre(fields[i], x, y)) return false;
        clickAndType(x, y, texts[std::size_t(i)]);
        if (!handleToolkitEventsUntil([&] { return window.fieldText(fields[i]) == texts[std::size_t(i)]; }))
            return false;
    }
    const std::string before = window.message();
    int x = 0, y = 0;
    if (!window.controlCentre('O', x, y)) return false;
    clickAt(x, y);
    // A repeated message would not change: OK's press is seen when FLTK has
    // no event left for the window.
    return handleToolkitEventsUntil([&] { return window.answered() || window.message() != before; }) ||
           !window.message().empty();
}

/// The top-level windows of FLTK's class that the X server shows, as a
/// connection of its own sees them: a window the toolkit deleted but whose
/// end never reached the server still counts.
inline int viewableToolkitWindows()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    int shown = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            XClassHint hint{};
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
            if (XGetClassHint(display, children[i], &hint)) {
                if (hint.res_class && std::string(hint.res_class) == "FLTK") ++shown;
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

/// What a reading is typed as: each value in the digits that give it back exactly.
inline std::array<std::string, 3> readingTexts(const float xyz[3])
{
    std::array<std::string, 3> texts;
    for (int i = 0; i < 3; ++i) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.9g", double(xyz[i]));
        texts[std::size_t(i)] = buffer;
    }
    return texts;
}

/// What a user does in a run with the manual sensor, a turn at a time on
/// the main thread: CONTINUE on the patch when the run waits for it, and
/// each reading read off the simulated display, at the patch colour on
/// show, and typed into the entry window.
class ManualSensorUser {
public:
    explicit ManualSensorUser(QVLCalibratorPrivate& calibrator) : myCalibrator(calibrator) {}

    /// The entry window while it waits for a reading, else null.
    ManualEntryWindow* waitingWindow() const
    {
        ManualEntryWindow* window = shownManualEntryWindow();
        return window && !window->answered() && myCalibrator.waitingForManualReading() ? window : nullptr;
    }
    /// CONTINUE when the run waits for it, at most every half second (a
    /// press takes a moment to reach the run).
    void pressContinueWhenAsked()
    {
        int x = 0, y = 0;
        const auto now = std::chrono::steady_clock::now();
        if (myCalibrator.waitingForContinue() && now - myLastPress > std::chrono::milliseconds(500) &&
            patchButtonCentre("continueButton", x, y)) {
            clickAt(x, y);
            ++presses;
            myLastPress = now;
        }
    }
    /// The simulated display's reading typed into the window; false when
    /// the window did not take it.
    bool typeReading(ManualEntryWindow& window)
    {
        const std::array<float, 3> shown = currentPatchColour();
        float xyz[3];
        readSimulatedDisplay(0, shown.data(), xyz);
        if (!test::typeReading(window, readingTexts(xyz)) || !window.answered()) return false;
        ++readings;
        return true;
    }
    /// Both; `failed` once a reading was not taken.
    void turn()
    {
        pressContinueWhenAsked();
        if (ManualEntryWindow* window = waitingWindow()) failed = failed || !typeReading(*window);
    }

    int presses = 0, readings = 0;
    bool failed = false;

private:
    QVLCalibratorPrivate& myCalibrator;
    std::chrono::steady_clock::time_point myLastPress{};
};

} // namespace orvane::test
