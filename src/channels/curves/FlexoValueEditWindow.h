#pragma once

// The small native window in which a curve point's output value and input
// percent are typed: two fields checked on every keystroke against their
// ranges, a red message while one is out of range, OK (inactive then) and
// CANCEL. The buttons hide the window and post the curve editor's actions to
// its layer master; the editor reads what OK handed over with its action.
//
// Ownership: the curve editor's (mValueWindow) until it closes the popup,
// which hands it to FLTK's thread to be deleted; the owner is seen weakly.
// Threads: the curve editor makes, opens and closes the popup on its UI
// thread (the drawing thread's, for the viewer's view); the window, its
// widgets and FLTK's callbacks are the main loop's thread's (FLTK's), where
// open builds them and close takes them down. OK and CANCEL hand what was
// typed (the answer) and the action back to the UI thread with the master's
// runOnUIThread, the answer first.

#include <memory>
#include <string>

#include "ui/widgets/InputField.h"

class Fl_Box;
class Fl_Button;
class Fl_Input;
class Fl_Widget;

namespace orvane {

class qvlLayerMaster;
class qvlUIGroup;

/// One field's check: the text as it stays (a character typed before the
/// cursor that is not 0-9, "+", "-" or "." taken out), the cursor, whether
/// the number is in [minimum, maximum], and the message shown meanwhile
/// ("Must be between m And M", or "Can only be m" when both are one).
struct FlexoValueCheck {
    std::string text;
    int cursor = 0;
    bool valid = false;
    std::string message;
};
FlexoValueCheck checkFlexoValueText(std::string text, int cursor, float minimum, float maximum);
/// The range message of a field.
std::string flexoRangeMessage(float minimum, float maximum);

class FlexoValueEditWindow : public myFl_Window {
public:
    /// The place and size only: no FLTK call (any thread).
    FlexoValueEditWindow(int x, int y, int width, int height);
    /// FLTK's thread (close sends the popup there).
    ~FlexoValueEditWindow() override;

    /// The UI thread: keeps the ranges, actions and owner, and has FLTK's
    /// thread build the widgets into the window and show it in front, the
    /// Value field with the keyboard focus, as the curve value window.
    /// Nothing shows without an FLTK window.
    void open(float value, float percent, float valueMinimum, float valueMaximum, float percentMinimum,
              float percentMaximum, const std::string& doneAction, const std::string& cancelAction,
              const std::shared_ptr<qvlUIGroup>& owner);
    /// The UI thread: the popup leaves the curve value window, hides and is
    /// deleted, on FLTK's thread.
    static void close(std::unique_ptr<FlexoValueEditWindow> popup);

    /// The fields' texts as OK handed them over (`given` from then on).
    struct Answer {
        std::string value, percent;
        bool given = false;
    };
    /// The UI thread's copy: it has the answer before OK's action.
    const Answer& answer() const { return *myAnswer; }

    // -- FLTK's thread
    std::string valueText() const;
    std::string percentText() const;
    /// Sets a field's text and cursor as typing would, and runs its check.
    void typeValue(const std::string& text);
    void typePercent(const std::string& text);
    bool okActive() const;
    /// OK's colour as red, green, blue (0 to 255).
    unsigned okColour() const;
    std::string message() const;

    void okPressed();
    void cancelPressed();
    void valueChanged();
    void percentChanged();

    float valueMinimum = 0, valueMaximum = 100, percentMinimum = 0, percentMaximum = 100;
    bool valueValid = true, percentValid = true;
    std::string doneAction, cancelAction;
    std::weak_ptr<qvlUIGroup> owner;

private:
    // Builds the widgets and shows the window (FLTK's thread).
    void build(float value, float percent);
    /// The field's check, its valid flag, then OK's state.
    bool checkFlexoValueRange(Fl_Input* field, float minimum, float maximum);
    void updateOk();
    // Hides the window and hands the action (with OK the answer first) to
    // the UI thread.
    void post(const std::string& action, bool answered);

    std::weak_ptr<qvlLayerMaster> myMaster;
    // Written on the UI thread only: OK's hand-over runs there.
    const std::shared_ptr<Answer> myAnswer = std::make_shared<Answer>();

    Fl_Button* myOk = nullptr;
    Fl_Button* myCancel = nullptr;
    Fl_Box* myMessage = nullptr;
    Fl_Input* myValue = nullptr;
    Fl_Input* myPercent = nullptr;
};

} // namespace orvane
