#include "platform/KeepAwake.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <mutex>

namespace orvane::platform {
namespace {

/// The suspension lasts as long as the connection that asked for it, so the
/// connection stays open until the request ends.
class X11KeepAwake : public KeepAwake {
public:
    ~X11KeepAwake() override { on(false); }

    void on(bool awake) override
    {
        std::lock_guard hold(myLock);
        if (awake == (myDisplay != nullptr)) return;
        if (awake) {
            myDisplay = XOpenDisplay(nullptr);
            int event = 0, error = 0;
            if (myDisplay && !XScreenSaverQueryExtension(myDisplay, &event, &error)) {
                XCloseDisplay(myDisplay);
                myDisplay = nullptr;
            }
            if (!myDisplay) return;
            XScreenSaverSuspend(myDisplay, True);
            XFlush(myDisplay);
            return;
        }
        XScreenSaverSuspend(myDisplay, False);
        XCloseDisplay(myDisplay);
        myDisplay = nullptr;
    }

private:
    std::mutex myLock;
    Display* myDisplay = nullptr;
};

std::mutex gKeepAwakeLock;
std::shared_ptr<KeepAwake>& installed()
{
    static std::shared_ptr<KeepAwake> keepAwake;
    return keepAwake;
}

} // namespace

std::unique_ptr<KeepAwake> makeX11KeepAwake() { return std::make_unique<X11KeepAwake>(); }

void setKeepAwake(std::shared_ptr<KeepAwake> keepAwake)
{
    std::lock_guard hold(gKeepAwakeLock);
    installed() = std::move(keepAwake);
}

void keepSystemAwake(bool awake)
{
    std::shared_ptr<KeepAwake> keepAwake;
    {
        std::lock_guard hold(gKeepAwakeLock);
        if (!installed()) installed() = makeX11KeepAwake();
        keepAwake = installed();
    }
    keepAwake->on(awake);
}

} // namespace orvane::platform
