/*
 * Builds a small FLTK editor for a named Lab colour and reports the outcome to its owning widget
 * as queued action strings. Each edit first filters the field it happened in, then rechecks the
 * three numbers and the name to switch ADD on or off. ADD and CANCEL hide the window before their
 * action is queued, and the typed text stays in the controls for the getters to read later. The
 * append check writes straight to the owner instead. The controls exist only once build has
 * obtained a window, so the methods that use them test their pointers first.
 */
#include "widgets/libraries/LabEditWindow.h"

#include <algorithm>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "foundation/TextConv.h"
#include "foundation/ThreadOwner.h"
#include "platform/ForeignWindows.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

namespace orvane {

namespace {

// Exponents and decimal commas are not accepted: an "e" typed into a number field is taken out
// again.
bool numberCharacter(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-'; }

// Scales in double and cuts the fraction, so 185 at scale 1.25 (231.25) becomes 231.
int scaled(float scale, int value) { return truncToInt(double(value) * double(scale)); }

// A control that was never built reads as empty text, the same as an empty input.
std::string valueOf(const Fl_Input* input) { return input && input->value() ? input->value() : ""; }

// Packs the colour as 0xRRGGBB00, FLTK's own RGB layout, so the result compares directly with
// kLabAddEnabledColour. Indexed colours are resolved first: FL_BLACK gives 0.
unsigned rgbOf(Fl_Color colour)
{
    unsigned char r = 0, g = 0, b = 0;
    Fl::get_color(colour, r, g, b);
    return unsigned(r) << 24 | unsigned(g) << 16 | unsigned(b) << 8;
}

// The cast is valid because build registers `this` as a LabEditWindow pointer; callback data of
// another type, even a base pointer, would break it.
LabEditWindow* windowOf(void* data) { return static_cast<LabEditWindow*>(data); }

void lCallback(Fl_Widget*, void* data) { windowOf(data)->onLabLEdited(); }
void abCallback(Fl_Widget* input, void* data) { windowOf(data)->onLabAbEdited(static_cast<Fl_Input*>(input)); }
void nameCallback(Fl_Widget*, void* data) { windowOf(data)->onLabNameEdited(); }
void addCallback(Fl_Widget*, void* data) { windowOf(data)->onLabAdd(); }
void cancelCallback(Fl_Widget*, void* data) { windowOf(data)->onLabCancel(); }
void appendCallback(Fl_Widget*, void* data) { windowOf(data)->onLabAppendToggled(); }

} // namespace

// Does one correction per call, and a removed character ends the call before the bounds are looked
// at. With an upper bound of 100, "150x" with the cursor at the end first becomes "150"; a second
// call turns that into "100" and puts the cursor after it.
bool filterNumberText(std::string& text, int& cursor, float lower, float upper)
{
    if (text.empty()) return false;
    // The cursor indexes the text below, so a position outside it is pulled in first.
    cursor = std::clamp(cursor, 0, int(text.size()));
    if (cursor > 0 && !numberCharacter(text[std::size_t(cursor - 1)])) {
        text.erase(std::size_t(cursor - 1), 1);
        --cursor;
        return true;
    }
    // Leading blanks and control characters are skipped as the conversion does.
    const double number = leadingNumber(text, false);
    const double held = std::clamp(number, double(lower), double(upper));
    // Text is rewritten only when the number is out of bounds; otherwise it stays exactly as
    // typed, so "12.50" is not reformatted mid-edit.
    if (held != number) {
        text = defaultStreamFormat(held);
        cursor = int(text.size());
    }
    return true;
}

LabEditWindow::LabEditWindow(int x, int y, int width, int height) : myFl_Window(x, y, width, height) {}

LabEditWindow::~LabEditWindow() = default;

void LabEditWindow::build(const std::shared_ptr<colorsListWidget>& owner, bool colours, const float lab[3], bool append,
                          std::vector<std::string> takenNames, std::string addAction, std::string cancelAction,
                          float scale)
{
    checkOnMainLoop("FLTK");
    myOwner = owner;
    myTakenNames = std::move(takenNames);
    myAddAction = std::move(addAction);
    myCancelAction = std::move(cancelAction);
    // The widgets' windows are the main loop's, as FLTK is.
    Fl_Window* w = makeWindow();
    // Without a window the control pointers stay null and the remaining methods have nothing to
    // act on.
    if (!w) return;
    const float f = scale;
    // Widgets created between begin and end become children of this window, which then owns and
    // deletes them.
    w->begin();
    w->border(0);
    w->color(fl_rgb_color(0x1e, 0x1e, 0x1e));
    // FLTK keeps the label pointer without copying the text, so labels passed here must outlive
    // the button; string literals do.
    const auto button = [&](int x, const char* label, Fl_Callback* callback) {
        auto* b = new Fl_Button(scaled(f, x), scaled(f, 220), scaled(f, 130), scaled(f, 36), label);
        b->box(FL_FLAT_BOX);
        b->color(fl_rgb_color(0x28, 0x28, 0x28));
        b->labelcolor(FL_WHITE);
        b->labelsize(ui::uiScaleInt(12));
        b->callback(callback, this);
        return b;
    };
    myCancel = button(200, "CANCEL", cancelCallback);
    myAdd = button(340, "ADD", addCallback);
    myAppend = new Fl_Check_Button(scaled(f, 70), scaled(f, 185), scaled(f, 130), scaled(f, 20),
                                   " Append LAB values at the end of the name");
    myAppend->labelcolor(fl_rgb_color(0xaa, 0xaa, 0xaa));
    myAppend->labelsize(ui::uiScaleInt(10));
    myAppend->value(append ? 1 : 0);
    myAppend->callback(appendCallback, this);
    myTitle = new Fl_Box(scaled(f, 25), scaled(f, 12), scaled(f, 430), scaled(f, 44), colours ? "Spot Color Name" : "Paper Name");
    myTitle->labelcolor(FL_WHITE);
    myTitle->labelsize(ui::uiScaleInt(12));
    myName = new Fl_Input(scaled(f, 25), scaled(f, 72), scaled(f, 430), scaled(f, 44));
    myName->textsize(ui::uiScaleInt(12));
    myName->textcolor(FL_BLACK);
    // Runs the callback on each change instead of when the input loses focus, so ADD follows the
    // typing.
    myName->when(FL_WHEN_CHANGED);
    myName->callback(nameCallback, this);
    const auto field = [&](int x, const char* label, float value, Fl_Callback* callback) {
        auto* input = new Fl_Input(scaled(f, x), scaled(f, 130), scaled(f, 90), scaled(f, 42), label);
        input->labelcolor(FL_WHITE);
        input->labelsize(ui::uiScaleInt(12));
        input->textsize(ui::uiScaleInt(12));
        input->when(FL_WHEN_CHANGED);
        input->callback(callback, this);
        input->value(floatToString(value, 2).c_str());
        return input;
    };
    myL = field(70, "L ", lab[0], lCallback);
    myA = field(200, "A ", lab[1], abCallback);
    myB = field(330, "B ", lab[2], abCallback);
    // The name starts empty, so the ADD rule cannot hold yet; the first edit evaluates it.
    myAdd->deactivate();
    myAdd->color(fl_rgb_color(0x50, 0x50, 0x50));
    w->end();

    myName->take_focus();
    w->show();
    // In front without taking the activation, then the keyboard: FLTK's
    // connection is flushed first, since the server sees two clients.
    platform::syncForeignConnection(fl_display);
    // The X window id exists only after show, so this cannot move further up.
    const auto handle = platform::WindowHandle(fl_xid(w));
    platform::raiseForeignWindow(handle, true);
    platform::focusForeignWindow(handle);
}

// Trailing blanks and control characters are ignored in the comparison while leading ones and case
// count: with "Red" taken, "Red  " is refused but " Red" and "red" pass. The input keeps the text
// as typed.
bool LabEditWindow::validateName()
{
    checkOnMainLoop("FLTK");
    if (!myName) return false;
    const std::string typed = valueOf(myName);
    std::string name = typed;
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.pop_back();
    if (std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) > 32; })) {
        myName->textcolor(FL_BLACK);
        return false;
    }
    // Black is restored before the lookup, so a name that is no longer taken loses its red.
    myName->textcolor(FL_BLACK);
    if (std::find(myTakenNames.begin(), myTakenNames.end(), name) != myTakenNames.end()) {
        myName->textcolor(0xFF000000u);
        myName->value(typed.c_str());
        return false;
    }
    myName->value(typed.c_str());
    return true;
}

bool LabEditWindow::filterNumberField(Fl_Input* input, float lower, float upper)
{
    checkOnMainLoop("FLTK");
    if (!input) return false;
    std::string text = valueOf(input);
    int cursor = input->position();
    const std::string before = text;
    if (!filterNumberText(text, cursor, lower, upper)) return false;
    // Setting the value moves the cursor, so it is written back only after a real change and the
    // cursor is then put in place. Setting it from code does not run the input's callback, so
    // there is no recursion.
    if (text != before) {
        input->value(text.c_str());
        input->position(cursor, cursor);
    }
    return true;
}

void LabEditWindow::updateAdd()
{
    checkOnMainLoop("FLTK");
    if (!myAdd) return;
    // Evaluation stops at the first failure: an empty L leaves A, B and the name unchecked in this
    // pass.
    const bool valid = filterNumberField(myL, -100, 100) && filterNumberField(myA, -127, 128) &&
                       filterNumberField(myB, -127, 128) && validateName();
    if (valid) {
        myAdd->activate();
        myAdd->color(kLabAddEnabledColour);
    } else {
        myAdd->deactivate();
        myAdd->color(kLabAddDisabledColour);
    }
    // Changing a widget's colour does not repaint it in FLTK.
    myAdd->redraw();
}

void LabEditWindow::onLabLEdited()
{
    checkOnMainLoop("FLTK");
    // This pass can remove a bad character; the one inside updateAdd then checks the bounds of
    // what remains.
    filterNumberField(myL, -100, 100);
    updateAdd();
}

void LabEditWindow::onLabAbEdited(Fl_Input* input)
{
    checkOnMainLoop("FLTK");
    // Filtered here directly because updateAdd does not reach this field when an earlier one is
    // empty.
    filterNumberField(input, -127, 128);
    updateAdd();
}

void LabEditWindow::onLabNameEdited()
{
    checkOnMainLoop("FLTK");
    // Keeps the name's colour current even when an empty number field stops updateAdd before the
    // name.
    validateName();
    updateAdd();
}

// The window is only hidden, not destroyed, since this runs inside one of its button callbacks and
// its text is still needed. Without an owner or a layer master the action is dropped.
void LabEditWindow::post(const std::string& action)
{
    checkOnMainLoop("FLTK");
    hide();
    const std::shared_ptr<colorsListWidget> owner = myOwner.lock();
    if (const std::shared_ptr<qvlLayerMaster> master = owner ? owner->getLayerMaster() : nullptr)
        master->addDelayedAction(action);
}

void LabEditWindow::onLabAdd() { post(myAddAction); }
void LabEditWindow::onLabCancel() { post(myCancelAction); }

void LabEditWindow::onLabAppendToggled()
{
    checkOnMainLoop("FLTK");
    if (const std::shared_ptr<colorsListWidget> owner = myOwner.lock())
        owner->setAppendLabToName(myAppend && myAppend->value() != 0);
}

std::string LabEditWindow::nameText() const
{
    checkOnMainLoop("FLTK");
    std::string name = valueOf(myName);
    // One character replaces one, so the length stays: "Red&Blue" becomes "Red Blue".
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '%' || c == '&' || c == '~'; }, ' ');
    return name;
}
std::string LabEditWindow::lText() const
{
    checkOnMainLoop("FLTK");
    return valueOf(myL);
}
std::string LabEditWindow::aText() const
{
    checkOnMainLoop("FLTK");
    return valueOf(myA);
}
std::string LabEditWindow::bText() const
{
    checkOnMainLoop("FLTK");
    return valueOf(myB);
}
bool LabEditWindow::addActive() const
{
    checkOnMainLoop("FLTK");
    return myAdd && myAdd->active();
}
unsigned LabEditWindow::addColour() const
{
    checkOnMainLoop("FLTK");
    return myAdd ? rgbOf(myAdd->color()) : 0;
}
unsigned LabEditWindow::nameTextColour() const
{
    checkOnMainLoop("FLTK");
    return myName ? rgbOf(myName->textcolor()) : 0;
}
std::string LabEditWindow::titleText() const
{
    checkOnMainLoop("FLTK");
    return myTitle && myTitle->label() ? myTitle->label() : "";
}
bool LabEditWindow::appendChecked() const
{
    checkOnMainLoop("FLTK");
    return myAppend && myAppend->value() != 0;
}

// Setting a value from code does not trigger FLTK's callback, so it is run explicitly and the text
// passes the same filtering as typed input. Other letters do nothing.
void LabEditWindow::type(char which, const std::string& text)
{
    checkOnMainLoop("FLTK");
    Fl_Input* input = which == 'N' ? myName : which == 'L' ? myL : which == 'A' ? myA : which == 'B' ? myB : nullptr;
    if (!input) return;
    input->value(text.c_str());
    input->position(int(text.size()), int(text.size()));
    input->do_callback();
}

void LabEditWindow::toggleAppend()
{
    checkOnMainLoop("FLTK");
    if (!myAppend) return;
    myAppend->value(myAppend->value() ? 0 : 1);
    // The owner learns of the new state only through this callback.
    myAppend->do_callback();
}

} // namespace orvane
