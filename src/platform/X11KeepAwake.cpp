#include "platform/KeepAwake.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <mutex>

#include "platform/detail/X11Connection.h"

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
            detail::endProcessOnLostConnection();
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

// The installed keep-awake and its holders, under gKeepAwakeLock; the
// request is made under it too, so that two holders' changes reach it in
// their order.
std::mutex gKeepAwakeLock;
std::shared_ptr<KeepAwake>& installed()
{
    static std::shared_ptr<KeepAwake> keepAwake;
    return keepAwake;
}
int gHolders = 0;

} // namespace

std::unique_ptr<KeepAwake> makeX11KeepAwake() { return std::make_unique<X11KeepAwake>(); }

void setKeepAwake(std::shared_ptr<KeepAwake> keepAwake)
{
    std::lock_guard hold(gKeepAwakeLock);
    installed() = std::move(keepAwake);
    gHolders = 0;
}

void keepSystemAwake(bool awake)
{
    std::lock_guard hold(gKeepAwakeLock);
    if (!awake && gHolders == 0) return;
    gHolders += awake ? 1 : -1;
    // Only the first holder's start and the last one's end reach the system.
    if (gHolders != (awake ? 1 : 0)) return;
    if (!installed()) installed() = makeX11KeepAwake();
    installed()->on(awake);
}

} // namespace orvane::platform
