/*
 * Runs a small FLTK popup in which a curve point's value and percent are typed and checked against
 * their ranges. open stores the ranges, actions and owner on the caller's thread and queues build
 * on the main thread, where the widget callbacks then run the checks, set the two valid flags and
 * update OK. Both buttons end in post, which hides the window and queues the action on the layer
 * master's UI thread. close has to follow open, because its queued task ends the popup's life.
 */
#include "channels/curves/FlexoValueEditWindow.h"

#include <algorithm>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "foundation/MainThreadCalls.h"
#include "foundation/TextConv.h"
#include "foundation/ThreadOwner.h"
#include "markup/UIGroup.h"
#include "platform/ForeignWindows.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"

namespace orvane {

namespace {

// Exponent letters and the decimal comma are not accepted, so typing "1e2" one character at a time
// leaves "12".
bool numberCharacter(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

int sc(float scale, int v) { return truncToInt(double(v) * double(scale)); }

void okCallback(Fl_Widget*, void* data) { static_cast<FlexoValueEditWindow*>(data)->okPressed(); }
void cancelCallback(Fl_Widget*, void* data) { static_cast<FlexoValueEditWindow*>(data)->cancelPressed(); }
void valueCallback(Fl_Widget*, void* data) { static_cast<FlexoValueEditWindow*>(data)->valueChanged(); }
void percentCallback(Fl_Widget*, void* data) { static_cast<FlexoValueEditWindow*>(data)->percentChanged(); }

} // namespace

std::string flexoRangeMessage(float minimum, float maximum)
{
    // Equal bounds occur for the last point of a curve, whose percent the curve editor limits to
    // 100 on both sides.
    if (minimum == maximum) return "Can only be " + floatToString(minimum, 1);
    return "Must be between " + floatToString(minimum, 1) + " And " + floatToString(maximum, 1);
}

// Removes unusable characters directly before the cursor, then tests the number. For "12a" with
// the cursor at 3, the "a" goes, the cursor moves to 2 and 12 is tested. Characters after the
// cursor are left as they are.
FlexoValueCheck checkFlexoValueText(std::string text, int cursor, float minimum, float maximum)
{
    FlexoValueCheck check;
    const std::string message = flexoRangeMessage(minimum, maximum);
    // The clamp keeps the index cursor - 1 inside the text in the loop below.
    cursor = std::clamp(cursor, 0, int(text.size()));
    while (true) {
        // Tested on each pass, because an erase may have removed the last character. Empty text is
        // invalid and shows the range message.
        if (text.empty()) {
            check.message = message;
            break;
        }
        // A character typed before the cursor that cannot be part of a number goes.
        if (cursor > 0 && !numberCharacter(text[std::size_t(cursor - 1)])) {
            text.erase(std::size_t(cursor - 1), 1);
            --cursor;
            continue;
        }
        const float number = toFloat(text);
        // Both bounds are permitted values: with a range of 0 to 100, 100 itself is valid.
        if (number < minimum || number > maximum) {
            check.message = message;
        } else {
            check.valid = true;
        }
        break;
    }
    check.text = text;
    check.cursor = cursor;
    return check;
}

FlexoValueEditWindow::FlexoValueEditWindow(int x, int y, int width, int height) : myFl_Window(x, y, width, height)
{
}

FlexoValueEditWindow::~FlexoValueEditWindow() = default;

void FlexoValueEditWindow::open(float value, float percent, float valueMin, float valueMax, float percentMin,
                                float percentMax, const std::string& done, const std::string& cancel,
                                const std::shared_ptr<qvlUIGroup>& ownerGroup)
{
    doneAction = done;
    cancelAction = cancel;
    valueMinimum = valueMin;
    valueMaximum = valueMax;
    percentMinimum = percentMin;
    percentMaximum = percentMax;
    owner = ownerGroup;
    // Without an owner group there is no master, and OK or CANCEL then just hides the window.
    if (ownerGroup) myMaster = ownerGroup->getLayerMaster();
    // Deleted by close, whose task comes after this one: `this` outlives it.
    runOnMainThread([this, value, percent] { build(value, percent); });
}

void FlexoValueEditWindow::close(std::unique_ptr<FlexoValueEditWindow> popup)
{
    if (!popup) return;
    // The task holds the last reference: the popup ends on FLTK's thread.
    runOnMainThread([held = std::shared_ptr<FlexoValueEditWindow>(std::move(popup))] {
        held->hide();
        // Cleared only while it still names this popup, so a newer popup that has registered
        // itself keeps its place.
        if (curveValueWindow() == held.get()) curveValueWindow() = nullptr;
    });
}

void FlexoValueEditWindow::build(float value, float percent)
{
    checkOnMainLoop("FLTK");
    Fl_Window* w = makeWindow();
    // Without a window the widget pointers stay null, which the accessors and checks below test
    // for.
    if (!w) return;

    const float s = ui::uiScaleFloat(1.0f);
    const int W = width, H = height;
    // Widgets created between begin() and end() become children of the window, which deletes them;
    // the raw pointers kept here own nothing.
    w->begin();
    w->border(0);
    w->color(fl_rgb_color(30, 30, 30));
    // x is the distance of the button's left side from the window's right edge: at scale 1, CANCEL
    // spans W-190 to W-110 and OK spans W-100 to W-20.
    const auto button = [&](int x, const char* label, Fl_Callback* callback) {
        auto* b = new Fl_Button(W - sc(s, x), H - sc(s, 30), sc(s, 80), sc(s, 22), label);
        b->box(FL_FLAT_BOX);
        b->color(fl_rgb_color(40, 40, 40));
        b->labelcolor(FL_WHITE);
        b->labelfont(FL_HELVETICA);
        b->labelsize(ui::uiScaleInt(12));
        b->callback(callback, this);
        return b;
    };
    myCancel = button(190, "CANCEL", cancelCallback);
    myOk = button(100, "OK", okCallback);
    myMessage = new Fl_Box(sc(s, 25), sc(s, 12), W - sc(s, 50), sc(s, 30));
    myMessage->labelcolor(fl_rgb_color(255, 0, 0));
    myMessage->labelfont(FL_HELVETICA_BOLD);
    myMessage->labelsize(ui::uiScaleInt(14));
    const auto field = [&](int y, const char* label, Fl_Callback* callback, float number) {
        auto* input = new Fl_Input(W / 2 - sc(s, 30), sc(s, y), sc(s, 90), sc(s, 22), label);
        input->labelsize(ui::uiScaleInt(12));
        input->textsize(ui::uiScaleInt(12));
        input->labelcolor(FL_WHITE);
        // The callback has to run on each edit and not just on Enter, since OK's state follows the
        // text while it is typed.
        input->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED | FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
        input->callback(callback, this);
        input->value(floatToString(number, 1).c_str());
        return input;
    };
    myValue = field(60, "Value:", valueCallback, value);
    myPercent = field(90, "Percent:", percentCallback, percent);
    // Setting an input's text from code runs no callback, so the flags are set by hand and the
    // starting numbers count as valid until the first edit.
    valueValid = percentValid = true;
    myOk->activate();
    myOk->color(fl_rgb_color(40, 40, 40));
    w->end();

    myValue->take_focus();
    w->redraw();
    w->show();
    // In front without taking the activation, then the keyboard: FLTK's
    // connection is flushed first, since the server sees two clients.
    platform::syncForeignConnection(fl_display);
    // fl_xid() gives a usable handle only once the window has been shown, so show() has to come
    // before this.
    const auto handle = platform::WindowHandle(fl_xid(w));
    platform::raiseForeignWindow(handle, true);
    platform::focusForeignWindow(handle);
    curveValueWindow() = this;
}

std::string FlexoValueEditWindow::valueText() const
{
    checkOnMainLoop("FLTK");
    return myValue && myValue->value() ? myValue->value() : "";
}
std::string FlexoValueEditWindow::percentText() const
{
    checkOnMainLoop("FLTK");
    return myPercent && myPercent->value() ? myPercent->value() : "";
}

bool FlexoValueEditWindow::okActive() const
{
    checkOnMainLoop("FLTK");
    return myOk && myOk->active();
}

unsigned FlexoValueEditWindow::okColour() const
{
    checkOnMainLoop("FLTK");
    if (!myOk) return 0;
    unsigned char r = 0, g = 0, b = 0;
    Fl::get_color(myOk->color(), r, g, b);
    // Red ends up in the highest byte: 80, 80, 80 becomes 0x505050.
    return unsigned(r) << 16 | unsigned(g) << 8 | b;
}

std::string FlexoValueEditWindow::message() const
{
    checkOnMainLoop("FLTK");
    return myMessage && myMessage->label() ? myMessage->label() : "";
}

void FlexoValueEditWindow::typeValue(const std::string& text)
{
    checkOnMainLoop("FLTK");
    if (!myValue) return;
    myValue->value(text.c_str());
    // The cursor goes to the end, as after typing, because the check looks at the character just
    // before it.
    myValue->position(int(text.size()));
    valueChanged();
}

void FlexoValueEditWindow::typePercent(const std::string& text)
{
    checkOnMainLoop("FLTK");
    if (!myPercent) return;
    myPercent->value(text.c_str());
    myPercent->position(int(text.size()));
    percentChanged();
}

bool FlexoValueEditWindow::checkFlexoValueRange(Fl_Input* field, float minimum, float maximum)
{
    checkOnMainLoop("FLTK");
    if (!field) return false;
    const FlexoValueCheck check = checkFlexoValueText(field->value() ? field->value() : "", field->position(),
                                                      minimum, maximum);
    // The field is written only if a character was removed. Setting the text moves the cursor, so
    // the checked position is restored afterwards.
    if (check.text != (field->value() ? field->value() : "")) {
        field->value(check.text.c_str());
        field->position(check.cursor);
    }
    // The box keeps its own copy of the text.
    if (myMessage) {
        myMessage->copy_label(check.valid ? "" : check.message.c_str());
        myMessage->redraw();
    }
    return check.valid;
}

void FlexoValueEditWindow::updateOk()
{
    checkOnMainLoop("FLTK");
    if (!myOk) return;
    // One valid field is not enough: OK stays inactive until the other field is within its range
    // as well.
    if (valueValid && percentValid) {
        myOk->activate();
        myOk->color(fl_rgb_color(40, 40, 40));
    } else {
        myOk->deactivate();
        myOk->color(fl_rgb_color(80, 80, 80));
    }
    myOk->redraw();
}

void FlexoValueEditWindow::valueChanged()
{
    valueValid = checkFlexoValueRange(myValue, valueMinimum, valueMaximum);
    updateOk();
}

void FlexoValueEditWindow::percentChanged()
{
    percentValid = checkFlexoValueRange(myPercent, percentMinimum, percentMaximum);
    updateOk();
}

void FlexoValueEditWindow::post(const std::string& action, bool answered)
{
    checkOnMainLoop("FLTK");
    hide();
    const std::shared_ptr<qvlLayerMaster> master = myMaster.lock();
    if (!master) return;
    // The texts are read here because the widgets belong to FLTK's thread; the UI thread receives
    // copies.
    Answer typed{valueText(), percentText(), answered};
    // The task captures the master and the shared answer instead of `this`, so it can still run
    // after the popup has been deleted.
    master->runOnUIThread([master, action, answer = myAnswer, typed = std::move(typed)] {
        // With CANCEL the stored answer is left alone. With OK it is written before the action is
        // queued, so the action's handler finds it.
        if (typed.given) *answer = typed;
        master->addDelayedAction(action);
    });
}

void FlexoValueEditWindow::okPressed() { post(doneAction, true); }
void FlexoValueEditWindow::cancelPressed() { post(cancelAction, false); }

} // namespace orvane
