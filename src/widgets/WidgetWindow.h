#pragma once

// The native window of a floating widget: a desktop view that shows no
// image, only the widget's layers, which its layer master draws through the
// overlay hook. Its messages go to widgetWndProc, which finds the widget
// through the manager and turns them into widget and window operations.
//
// Threads: made, painted and pumped on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "documents/ColorReadout.h"
#include "foundation/Logger.h"
#include "platform/NativeWindow.h"
#include "viewer/DesktopView.h"

namespace orvane {

class qvlViewerInstance;

class widgetDesktopWindowLite : public QVLImageView_Desktop {
public:
    explicit widgetDesktopWindowLite(std::shared_ptr<qvlViewerInstance> owner);
    ~widgetDesktopWindowLite() override;

    /// Clears to the grey and lets the layer master draw, under the paint lock.
    void paint();
    bool drawFrame() override;
    /// Shows or hides the native window.
    void show(bool visible);
    /// Paints now, once the context is there.
    void updateGL() override;
    void setDisplayRect(double x, double y) override;
    void setBackgroundGrey(float grey) { backgroundGrey = grey; }
    float getBackgroundGrey() const { return backgroundGrey; }
    /// The view's window, never shown at once, with widgetWndProc as its procedure.
    bool createWindow(bool framed, bool opaque, bool topmost, bool show, int alpha, bool appWindow) override;
    void resizeWindow(int width, int height, bool move);
    /// The widget windows trigger nothing.
    void triggerUpdate() {}
    /// The client size from the OS window into the view's size.
    void updateSizeFromWindow();
    /// The native window is being destroyed: forget it, so that nothing
    /// destroys it a second time.
    void forgetNativeWindow();

    /// Screen read-out of the widget's colour patch: measured after each frame.
    qvlColorReadout readout;
    /// Called after a frame that read points back (under the paint lock:
    /// only queue work from it).
    std::function<void()> afterReadout;

private:
    float backgroundGrey = 1.0f;
    myLogger logger;
};

/// The procedure of every widget window.
std::intptr_t widgetWndProc(platform::WindowHandle handle, unsigned message, std::uintptr_t wParam,
                            std::intptr_t lParam);

/// Whether widgetWndProc hands a key-down to the widget: Tab, Return, Shift,
/// Control, Esc, space, the arrows, digits, letters and the codes 97 to 122
/// (the keypad and F1 to F11; F12 is 123).
bool isWidgetKey(unsigned code);

} // namespace orvane
