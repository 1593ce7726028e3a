#pragma once

#include <memory>

namespace orvane::platform {

/// Keeps the screen saver and the display's power saving away while a
/// calibration measures the screen. One request at a time: on(true) starts
/// it, on(false) ends it.
class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    virtual void on(bool awake) = 0;
};

/// The X server's screen-saver suspension; does nothing without an X display.
std::unique_ptr<KeepAwake> makeX11KeepAwake();

/// The program's keep-awake, the X11 one until a test installs its own. The
/// one installed starts with no holder.
void setKeepAwake(std::shared_ptr<KeepAwake> keepAwake);
/// Adds (true) or takes back (false) one holder of the request: the
/// installed keep-awake is on while any holder is left. Two calibrators may
/// live at once (one left to end behind the next), and the first one's end
/// must not wake the screen saver under the second one's run. A false with
/// no holder left does nothing. Any thread.
void keepSystemAwake(bool awake);

} // namespace orvane::platform
