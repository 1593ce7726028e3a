#pragma once

// The window in which the manual sensor's readings are typed: a small FLTK
// window beside the measurement patch with the run's progress, the patch
// colour (as numbers and as a swatch), X, Y and Z fields, a message line,
// CANCEL and OK. OK (or Enter in a field) with three numbers, none of them
// negative, ends the run's wait with that reading; anything else keeps the
// window and the wait and says what is wrong. CANCEL (or Escape) cancels the
// run as the patch's CANCEL does. The patch itself stays painted: the run pumps it
// while it waits, and the window keeps off it where the display has room.
//
// Ownership: one window at a time, held by the installed entry and deleted
// when the run's wait ends (or a new one opens).
//
// Threads: the run opens and closes it from the calibration thread; both
// are posted to the main thread, where FLTK's windows live, its callbacks
// run (the main loop's toolkit pass) and the accessors below may be called.

#include <array>
#include <string>

#include "calibration/run/ManualEntry.h"
#include "ui/widgets/InputField.h"

class Fl_Box;
class Fl_Button;
class Fl_Input;

namespace orvane {

/// What OK makes of the three typed texts: the reading, or why there is none.
struct ManualReadingCheck {
    bool valid = false;
    std::array<float, 3> xyz{};
    std::string message;
};
/// Blanks around a number are allowed; an empty field, text that is not a
/// number as a whole (in the "C" notation), and a negative value are not.
ManualReadingCheck checkManualReading(const std::array<std::string, 3>& typed);

/// The window's rectangle (top-down desktop pixels): to the right of the
/// patch, else to its left, else below it, kept on the display; centred on
/// the display without a patch.
DisplayRect manualEntryPlace(const DisplayRect& patch, const DisplayRect& display, int width, int height);

class ManualEntryWindow : public myFl_Window {
public:
    /// Builds the controls for the request at its place and shows the
    /// window in front, the X field with the keyboard focus. Nothing without FLTK.
    explicit ManualEntryWindow(ManualReadingRequest request);
    ~ManualEntryWindow() override;

    void okPressed();
    void cancelPressed();

    /// Where a control's centre is on the desktop: 'X', 'Y', 'Z', 'O' (OK)
    /// or 'C' (CANCEL); false without the window or the control.
    bool controlCentre(char which, int& x, int& y) const;
    /// The text of a field ('X', 'Y' or 'Z').
    std::string fieldText(char which) const;
    std::string message() const;
    /// The progress and colour line.
    std::string patchText() const;
    /// The window's X id (0 without a window).
    platform::WindowHandle handle() const;
    /// Whether OK took a reading (the window then waits to be closed).
    bool answered() const { return myAnswered; }

private:
    Fl_Input* field(char which) const;

    ManualReadingRequest myRequest;
    Fl_Box* myPatchText = nullptr;
    Fl_Box* myMessage = nullptr;
    Fl_Input* myFields[3] = {};
    Fl_Button* myOk = nullptr;
    Fl_Button* myCancel = nullptr;
    bool myAnswered = false;
};

/// The entry window on show, or null (main thread).
ManualEntryWindow* shownManualEntryWindow();

/// Makes this window the run's manual entry; the calibrator's entry points
/// install it at the program's start-up.
void installManualEntryWindow();

} // namespace orvane
