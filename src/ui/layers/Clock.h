#pragma once

#include <cstdint>

namespace orvane {

/// The toolkit's clock: the multimedia-timer milliseconds (wrapping at 32
/// bits) that hover, hold, linger and animation times compare. It reads the
/// calling thread's timer service, so a test that sets that service's clock
/// drives the toolkit's times and its timers together.
std::uint32_t toolkitMilliseconds();
/// The same in seconds.
double toolkitSeconds();

/// The key held down in a view: 16 Shift, 17 Control, a character, 0 none.
/// The views' window procedures keep it; list selection reads it. Any thread.
int heldKeyCode();
void setHeldKeyCode(int code);
/// The image views' rule: a key-down of Shift or Control holds its code,
/// every key-up clears it. Messages and codes as the window layer delivers
/// them (platform/NativeWindow.h).
void trackHeldKey(unsigned message, std::uintptr_t wParam);

} // namespace orvane
