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

/// The program's keep-awake, the X11 one until a test installs its own.
void setKeepAwake(std::shared_ptr<KeepAwake> keepAwake);
/// Starts or ends the request through the installed keep-awake.
void keepSystemAwake(bool awake);

} // namespace orvane::platform
