/*
 * Reads the time from the calling thread's timer service and keeps one held key for the whole
 * process in an atomic.
 */
#include "ui/layers/Clock.h"

#include <atomic>

#include "foundation/TimerService.h"
#include "platform/NativeWindow.h"

namespace orvane {

namespace {

std::atomic<int> theHeldKey{0};

} // namespace

std::uint32_t toolkitMilliseconds()
{
    return platform::tickMillisecondsAt(platform::TimerService::forThisThread().now());
}

double toolkitSeconds() { return double(toolkitMilliseconds()) / 1000.0; }

int heldKeyCode() { return theHeldKey.load(); }
void setHeldKeyCode(int code) { theHeldKey = code; }

void trackHeldKey(unsigned message, std::uintptr_t wParam)
{
    // Other key-downs match neither branch: Shift followed by A still reads 16.
    if (message == platform::kMessageKeyDown && (wParam == 16 || wParam == 17))
        theHeldKey = int(wParam);
    else if (message == platform::kMessageKeyUp)
        theHeldKey = 0;
}

} // namespace orvane
