/*
 * Turns a request for a typed reading into an FLTK window, and the typed text back into three
 * floats for the run. The installed entry posts opening and closing to the main thread, where a
 * single holder owns the current window; the constructor places it, builds the controls and shows
 * it. The button callbacks lead to okPressed and cancelPressed, which share one answered flag, so
 * a request gets at most one answer. OK passes the texts through checkManualReading first, and a
 * refused text leaves the flag clear for another try.
 */
#include "calibration/run/patch/ManualEntryWindow.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "foundation/ThreadOwner.h"
#include "platform/ForeignWindows.h"
#include "shell/PageChannel.h"
#include "ui/objects/UIScale.h"

namespace orvane {

namespace {

// The window's size and the gap it keeps from the patch, unscaled pixels.
constexpr int kWidth = 380;
constexpr int kHeight = 200;
constexpr int kGap = 16;
constexpr const char* kFieldNames[3] = {"X", "Y", "Z"};

int scaled(int value) { return ui::uiScaleInt(value); }

bool emptyRect(const DisplayRect& r) { return r.width() <= 0 || r.height() <= 0; }

// The user data is the ManualEntryWindow, not the Fl_Window it wraps, so this cast holds only for
// callbacks registered with `this`.
ManualEntryWindow* windowOf(void* data) { return static_cast<ManualEntryWindow*>(data); }
void okCallback(Fl_Widget*, void* data) { windowOf(data)->okPressed(); }
void cancelCallback(Fl_Widget*, void* data) { windowOf(data)->cancelPressed(); }

// A missing field reads as empty text, which the check then reports as a value still to be typed.
std::string valueOf(const Fl_Input* input) { return input && input->value() ? input->value() : ""; }

std::string patchLine(const ManualReadingRequest& request)
{
    const std::array<float, 3>& c = request.colour;
    // Without progress the line starts straight at "patch", with no stray colon in front.
    std::string line = request.progress.empty() ? std::string() : request.progress + ": ";
    line += "patch R " + floatToString(c[0], 2) + ", G " + floatToString(c[1], 2) + ", B " + floatToString(c[2], 2);
    return line;
}

// Rounds, then clamps: 254.6 gives 255, -3 gives 0 and 300 gives 255, so the cast to a byte cannot
// wrap.
unsigned char channelByte(float value) { return static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L)); }

// Main thread: the window on show.
std::unique_ptr<ManualEntryWindow>& theWindow()
{
    // The holder is allocated once and never deleted, so static destruction at exit does not
    // destroy a window that is still open.
    static auto* window = new std::unique_ptr<ManualEntryWindow>;
    return *window;
}

void postOrLog(std::function<void()> task)
{
    // Without a main loop no window can show; the patch's CANCEL still ends the wait.
    if (!postToMainThread(std::move(task))) myLogger().print("no main thread for the manual entry window\n");
}

} // namespace

// Stops at the first field that fails, in the order X, Y, Z. The fields before it may already be
// stored in xyz, so the numbers count only when valid is true.
ManualReadingCheck checkManualReading(const std::array<std::string, 3>& typed)
{
    ManualReadingCheck check;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& text = typed[i];
        const std::size_t first = text.find_first_not_of(" \t");
        const std::size_t last = text.find_last_not_of(" \t");
        const std::string name = kFieldNames[i];
        if (first == std::string::npos) {
            check.message = "Type a value for " + name + ".";
            return check;
        }
        // The range runs from the first to the last character that is not blank: " 12.5 " is
        // parsed as "12.5", while a blank inside, as in "1 2", stops the parse early and is
        // refused.
        const char* begin = text.data() + first;
        const char* end = text.data() + last + 1;
        // std::from_chars takes no leading plus, so one is skipped here. A lone "+" leaves an
        // empty range and is refused as not a number.
        if (*begin == '+') ++begin;
        double value = 0;
        const auto [stop, error] = std::from_chars(begin, end, value);
        // The parse must use up the whole text, so "1,5" fails at the comma. from_chars also
        // accepts "inf" and "nan", which isfinite turns away, and 1e39 fits a double but not the
        // float it is stored in.
        if (error != std::errc() || stop != end || !std::isfinite(value) ||
            std::fabs(value) > double(std::numeric_limits<float>::max())) {
            check.message = name + " is not a number.";
            return check;
        }
        if (value < 0) {
            check.message = name + " cannot be negative.";
            return check;
        }
        check.xyz[i] = float(value);
    }
    check.valid = true;
    return check;
}

// DisplayRect is filled as top, left, bottom, right. With a 380 by 200 window on a 1920 by 1080
// display, a patch spanning 100 to 500 both ways gives left 500 + 16 = 516 and top 100.
DisplayRect manualEntryPlace(const DisplayRect& patch, const DisplayRect& display, int width, int height)
{
    const double w = width, h = height;
    DisplayRect on = display;
    // An empty display falls back to the patch's rectangle, or to one of exactly the window's size
    // at the origin, so the clamps below have real bounds.
    if (emptyRect(on)) on = emptyRect(patch) ? DisplayRect{0, 0, h, w} : patch;
    double left = on.left + (on.width() - w) / 2, top = on.top + (on.height() - h) / 2;
    if (!emptyRect(patch)) {
        top = patch.top;
        if (patch.right + kGap + w <= on.right) {
            left = patch.right + kGap;
        } else if (patch.left - kGap - w >= on.left) {
            left = patch.left - kGap - w;
        } else {
            // A patch filling a 1920 by 1080 display ends here: top becomes 1096, and the clamp
            // pulls it back to 880, over the patch.
            left = patch.left;
            top = patch.bottom + kGap;
        }
    }
    // The inner max keeps the upper bound from falling below the lower one when the window is
    // larger than the display; std::clamp is undefined for such bounds.
    left = std::clamp(left, on.left, std::max(on.left, on.right - w));
    top = std::clamp(top, on.top, std::max(on.top, on.bottom - h));
    return DisplayRect{top, left, top + h, left + w};
}

ManualEntryWindow::ManualEntryWindow(ManualReadingRequest request)
    : myFl_Window(0, 0, scaled(kWidth), scaled(kHeight)), myRequest(std::move(request))
{
    checkOnMainLoop("FLTK");
    // Made in a task posted to the main loop, FLTK's thread.
    Fl_Window* w = makeWindow();
    // All control pointers stay null in this case, which is why the methods below test them.
    if (!w) return;
    const DisplayRect at = manualEntryPlace(myRequest.patchRect, myRequest.displayRect, width, height);
    x = int(at.left);
    y = int(at.top);
    w->position(x, y);
    w->begin();
    w->border(0);
    // FLTK hands Escape to the window's callback, whose default only hides
    // the window: the run would go on waiting with nowhere to type.
    w->callback(cancelCallback, this);
    w->color(fl_rgb_color(30, 30, 30));
    const auto text = [&](int top, int left, int boxWidth, int size, const char* label) {
        auto* box = new Fl_Box(scaled(left), scaled(top), scaled(boxWidth), scaled(20));
        box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        box->labelcolor(FL_WHITE);
        box->labelsize(scaled(size));
        // copy_label duplicates the text; the patch line is passed from a temporary string that is
        // gone after the call.
        box->copy_label(label);
        return box;
    };
    Fl_Box* title = text(10, 16, 300, 14, "Manual reading");
    title->labelfont(FL_HELVETICA_BOLD);
    auto* swatch = new Fl_Box(scaled(kWidth - 44), scaled(10), scaled(28), scaled(28));
    swatch->box(FL_BORDER_BOX);
    swatch->color(fl_rgb_color(channelByte(myRequest.colour[0]), channelByte(myRequest.colour[1]),
                               channelByte(myRequest.colour[2])));
    myPatchText = text(38, 16, kWidth - 32, 11, patchLine(myRequest).c_str());
    text(60, 16, kWidth - 32, 11, "Type the instrument's X, Y and Z for this patch.");
    for (int i = 0; i < 3; ++i) {
        // Before scaling, the fields start at 36, 152 and 268, and the last ends at 360 of 380.
        // The gaps hold the labels, which FLTK puts to the left of an input.
        auto* input = new Fl_Input(scaled(36 + i * 116), scaled(90), scaled(92), scaled(26), kFieldNames[i]);
        input->labelcolor(FL_WHITE);
        input->labelsize(scaled(12));
        input->textsize(scaled(12));
        // Enter in a field is OK.
        input->when(FL_WHEN_ENTER_KEY_ALWAYS);
        input->callback(okCallback, this);
        myFields[i] = input;
    }
    myMessage = text(124, 16, kWidth - 32, 11, "");
    myMessage->labelcolor(fl_rgb_color(255, 80, 80));
    const auto button = [&](int left, const char* label, Fl_Callback* callback) {
        auto* b = new Fl_Button(scaled(left), scaled(kHeight - 44), scaled(100), scaled(30), label);
        b->box(FL_FLAT_BOX);
        b->color(fl_rgb_color(40, 40, 40));
        b->labelcolor(FL_WHITE);
        b->labelsize(scaled(12));
        b->callback(callback, this);
        return b;
    };
    myCancel = button(kWidth - 232, "CANCEL", cancelCallback);
    myOk = button(kWidth - 116, "OK", okCallback);
    // Widgets made between begin and end become children of the window, which deletes them with
    // itself.
    w->end();

    myFields[0]->take_focus();
    w->show();
    // In front of the patch (a full-screen patch is topmost too), then the
    // keyboard: FLTK's connection is flushed first, since the server sees two clients.
    platform::syncForeignConnection(fl_display);
    // fl_xid has an id to give only once the window has been shown, so this follows show.
    const auto handle = platform::WindowHandle(fl_xid(w));
    platform::raiseForeignWindow(handle, true);
    platform::focusForeignWindow(handle);
}

ManualEntryWindow::~ManualEntryWindow() = default;

void ManualEntryWindow::okPressed()
{
    checkOnMainLoop("FLTK");
    // Once answered, a further OK or Enter does nothing, so the run cannot receive a second
    // reading.
    if (myAnswered) return;
    const ManualReadingCheck check =
        checkManualReading({valueOf(myFields[0]), valueOf(myFields[1]), valueOf(myFields[2])});
    if (myMessage) {
        // The box keeps its own copy of the text.
        myMessage->copy_label(check.message.c_str());
        myMessage->redraw();
    }
    if (!check.valid) return;
    // The flag is set and the window hidden before the run is told, so a press arriving during
    // that call finds the request already answered.
    myAnswered = true;
    hide();
    if (myRequest.enter) myRequest.enter(check.xyz[0], check.xyz[1], check.xyz[2]);
}

void ManualEntryWindow::cancelPressed()
{
    checkOnMainLoop("FLTK");
    if (myAnswered) return;
    myAnswered = true;
    hide();
    if (myRequest.cancel) myRequest.cancel();
}

Fl_Input* ManualEntryWindow::field(char which) const
{
    switch (which) {
    case 'X': return myFields[0];
    case 'Y': return myFields[1];
    case 'Z': return myFields[2];
    default: return nullptr;
    }
}

bool ManualEntryWindow::controlCentre(char which, int& cx, int& cy) const
{
    checkOnMainLoop("FLTK");
    Fl_Window* w = window();
    const Fl_Widget* control = which == 'O' ? static_cast<Fl_Widget*>(myOk)
                               : which == 'C' ? static_cast<Fl_Widget*>(myCancel)
                                              : field(which);
    if (!w || !control || !w->shown()) return false;
    int left = 0, top = 0, windowWidth = 0, windowHeight = 0;
    // Control positions are relative to the window, so its desktop origin is added. With the
    // window at 500 and a button at 264 that is 100 wide, the centre is 500 + 264 + 50 = 814.
    if (!platform::foreignWindowGeometry(platform::WindowHandle(fl_xid(w)), left, top, windowWidth, windowHeight))
        return false;
    cx = left + control->x() + control->w() / 2;
    cy = top + control->y() + control->h() / 2;
    return true;
}

platform::WindowHandle ManualEntryWindow::handle() const
{
    checkOnMainLoop("FLTK");
    Fl_Window* w = window();
    return w && w->shown() ? platform::WindowHandle(fl_xid(w)) : platform::WindowHandle(0);
}

std::string ManualEntryWindow::fieldText(char which) const
{
    checkOnMainLoop("FLTK");
    return valueOf(field(which));
}

std::string ManualEntryWindow::message() const
{
    checkOnMainLoop("FLTK");
    return myMessage && myMessage->label() ? myMessage->label() : "";
}

std::string ManualEntryWindow::patchText() const
{
    checkOnMainLoop("FLTK");
    return myPatchText && myPatchText->label() ? myPatchText->label() : "";
}

ManualEntryWindow* shownManualEntryWindow()
{
    checkOnMainLoop("FLTK");
    return theWindow().get();
}

void installManualEntryWindow()
{
    ManualEntry entry;
    entry.open = [](const ManualReadingRequest& request) {
        // The request is captured by value, since the task can run after the caller's reference
        // has ended.
        postOrLog([request] {
            // The old window goes first; assignment alone would build the new one while the old
            // was still on show.
            theWindow().reset();
            theWindow() = std::make_unique<ManualEntryWindow>(request);
        });
    };
    entry.close = [] { postOrLog([] { theWindow().reset(); }); };
    setManualEntry(std::move(entry));
}

} // namespace orvane
