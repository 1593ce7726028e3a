#pragma once

// How the user types the manual sensor's readings. While the run waits for
// one it asks the installed entry window to open by the measurement patch,
// and to close again when the wait is over (a reading entered, the run
// cancelled). The program's start-up installs the patch window's entry
// window (patch/ManualEntryWindow.h); with none installed, only a cancel
// ends the wait.
//
// Threads: the run opens and closes from its calibration thread; an entry
// window hands both on to the thread its toolkit runs on. A request's
// answers may be called from any thread, also after its wait is over: they
// then do nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "colour/DisplayList.h"

namespace orvane {

/// What the entry window shows, and how it answers.
struct ManualReadingRequest {
    /// The run's progress text, as the patch shows it ("Measuring 3 of 54").
    std::string progress;
    /// The patch colour being measured: red, green and blue, 0-255.
    std::array<float, 3> colour{};
    /// Where the patch shows on the desktop (pixels, top-down); empty
    /// without a patch window.
    DisplayRect patchRect;
    /// The display the patch is on.
    DisplayRect displayRect;
    /// Ends the wait with a reading: X, Y and Z as the instrument gives them.
    std::function<void(float X, float Y, float Z)> enter;
    /// Cancels the run as the patch's CANCEL does.
    std::function<void()> cancel;
};

/// The entry window as the run sees it; either may be empty.
struct ManualEntry {
    std::function<void(const ManualReadingRequest&)> open;
    std::function<void()> close;
};
void setManualEntry(ManualEntry entry);
ManualEntry manualEntry();

} // namespace orvane
