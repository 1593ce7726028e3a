#pragma once

// The small native window in which a curve point's output value and input
// percent are typed: two fields checked on every keystroke against their
// ranges, a red message while one is out of range, OK (inactive then) and
// CANCEL. The buttons hide the window and post the curve editor's actions to
// its layer master; the editor reads the fields back.
//
// Ownership: the curve editor's (mValueWindow); the owner is seen weakly.
// Threads: FLTK's callbacks run on the main thread's input pass; they only
// post actions and hide the window.

#include <memory>
#include <string>

#include "ui/widgets/InputField.h"

class Fl_Box;
class Fl_Button;
class Fl_Input;
class Fl_Widget;

namespace orvane {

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
    FlexoValueEditWindow(int x, int y, int width, int height);
    ~FlexoValueEditWindow() override;

    /// Builds the widgets into the window and shows it in front, the Value
    /// field with the keyboard focus. Nothing without an FLTK window.
    void open(float value, float percent, float valueMinimum, float valueMaximum, float percentMinimum,
              float percentMaximum, const std::string& doneAction, const std::string& cancelAction,
              const std::shared_ptr<qvlUIGroup>& owner);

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
    /// The field's check, its valid flag, then OK's state.
    bool checkFlexoValueRange(Fl_Input* field, float minimum, float maximum);
    void updateOk();
    void post(const std::string& action);

    Fl_Button* myOk = nullptr;
    Fl_Button* myCancel = nullptr;
    Fl_Box* myMessage = nullptr;
    Fl_Input* myValue = nullptr;
    Fl_Input* myPercent = nullptr;
};

} // namespace orvane
