#include "ui/widgets/InputField.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <cstring>
#include <thread>

#include "foundation/Base64.h"
#include "foundation/Dialogs.h"
#include "foundation/Logger.h"
#include "foundation/LoopWake.h"
#include "foundation/TextConv.h"
#include "foundation/ThreadOwner.h"
#include "markup/AttributeValues.h"
#include "platform/ForeignWindows.h"
#include "shell/ViewerPorts.h"
#include "ui/layers/LayerMaster.h"
#include "ui/text/TextField.h"
#include "ui/text/detail/TextLog.h"

namespace orvane {

namespace {

const myLogger& managerLog()
{
    static const myLogger* log = new myLogger(myLoggerSettings{"FLTKManager-->", {}, true, {}, 0});
    return *log;
}

// FLTK windows of ours that are live: the idle pass makes no FLTK call
// without one.
std::atomic<int> theLiveWindows{0};
// Set when the manager's step let FLTK handle its events in this pass.
std::atomic<bool> theEventsHandled{false};

std::atomic<std::thread::id> theFltkThread{};
std::atomic<std::thread::id> thePassThread{};

// Names editors across threads.
std::atomic<std::uint64_t> theNextSerial{1};

// FLTK needs its display, and its lock taken once before Fl::awake works;
// the thread that asks first is FLTK's (the main loop's idle pass). Asked
// under no lock of ours: FLTK's lock comes before all of them.
bool fltkReady()
{
    static const bool ready = [] {
        if (!fltkDisplayReady()) return false;
        Fl::lock();
        theFltkThread = std::this_thread::get_id();
        return true;
    }();
    return ready;
}

bool onFltkThread() { return theFltkThread.load() == std::this_thread::get_id(); }

unsigned char byteOf(float channel) { return static_cast<unsigned char>(truncToInt(double(std::clamp(channel, 0.0f, 1.0f)) * 255.0)); }

Fl_Color fltkColour(const uiColor& c) { return fl_rgb_color(byteOf(c.red), byteOf(c.green), byteOf(c.blue)); }

bool numberCharacter(char c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// The start of the UTF-8 character that ends at `end`.
std::size_t characterStart(const std::string& text, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

} // namespace

// --- the editor ---------------------------------------------------------------

void runOnUIThreadOf(const std::shared_ptr<qvlLayerMaster>& master, std::function<void()> task)
{
    if (master)
        master->runOnUIThread(std::move(task));
    else if (task)
        task();
}

qvlUIInputField::qvlUIInputField(const std::shared_ptr<qvlLayerMaster>& master,
                                 const std::shared_ptr<qvlUITextField>& owner)
    : qvlUIRender(master, nullptr), mSerial(theNextSerial++), mTextOwner(owner)
{
    // An editor is made on its field's UI thread and lives on FLTK's: the
    // view's check does not apply to it; its FLTK side checks the main loop.
    checkUIThread = qvlUIThreadCheck();
}

// FLTK's thread (the manager's removal), which has taken the window down already.
qvlUIInputField::~qvlUIInputField() { (void)destroyWindow(); }

bool qvlUIInputField::destroyWindow()
{
    // First, so that the unfocus the hide reports finds no input to act on;
    // the input belongs to the window's child list.
    mInput = nullptr;
    if (!mWindow) return false;
    checkOnMainLoop("FLTK");
    mWindow->hide();
    delete mWindow;
    mWindow = nullptr;
    --theLiveWindows;
    return true;
}

std::shared_ptr<qvlUITextField> qvlUIInputField::textOwner() const
{
    myMutexLock lock(mWindowLock);
    return mTextOwner;
}

std::shared_ptr<qvlUITextField> qvlUIInputField::takeOwner()
{
    std::shared_ptr<qvlUITextField> owner;
    myMutexLock lock(mWindowLock);
    owner.swap(mTextOwner);
    return owner;
}

void qvlUIInputField::parseAttributes(xmlNodePtr element)
{
    if (!element) return;
    mId = readTextAttribute(element, "id", "");
    mInitialText = base64Decode(readTextAttribute(element, "text", ""));
    mEmptyValue = readTextAttribute(element, "emptyValue", "");
    mNumber = readBoolAttribute(element, "number", false);
    mNumberMinValue = readIntAttribute(element, "numberMinValue", -200000, 1);
    mNumberMaxValue = readIntAttribute(element, "numberMaxValue", 200000, 1);
    mFontName = readTextAttribute(element, "font", "helvetica");
    // The field writes its own size, already in device pixels: FLTK 1.3
    // does not scale, so the size is used as it stands.
    mFontSize = std::clamp(readIntAttribute(element, "fontSize", 11, 1), 1, 256);
    // The multi-line input takes four times as many bytes: kept within an int.
    mMaxCharacters = std::clamp(readIntAttribute(element, "maxCharacters", 1024, 1), 0, 1 << 28);
    mMultiline = readBoolAttribute(element, "multiline", false);
    mNative = readBoolAttribute(element, "native", false) || mMultiline;
    mTopmost = readBoolAttribute(element, "topmost", false);
    mSecret = readBoolAttribute(element, "secret", false);
    // A secret is never shown: a secret field is a masked single line.
    if (mSecret) mMultiline = false;
    mBackgroundColour = readColorAttribute(element, "backgroundColor", {1, 1, 1, 1});
    mTextColour = readColorAttribute(element, "textColor", {0, 0, 0, 1});
    mSelectionColour = readColorAttribute(element, "selectionColor", {0.5f, 0.5f, 0.5f, 1});
    mOnReturn = readTextAttribute(element, "onReturn", "");
    mOnChanged = readTextAttribute(element, "onChanged", mOnReturn);
    mOnTab = readTextAttribute(element, "onTab", "");
    mCursorPosition = readIntAttribute(element, "cursorPosition", -1, 1);
    // The place is the field's box on the screen, written by the field;
    // X keeps window positions in 16 bits.
    mX = std::clamp(readIntAttribute(element, "x", 0, 1), -(1 << 15), (1 << 15) - 1);
    mY = std::clamp(readIntAttribute(element, "y", 0, 1), -(1 << 15), (1 << 15) - 1);
    mWidth = std::clamp(readIntAttribute(element, "width", 0, 1), 0, 1 << 14);
    mHeight = std::clamp(readIntAttribute(element, "height", 0, 1), 0, 1 << 14);
    mGeometry.absoluteRect = {double(mY), double(mX), double(mY + mHeight), double(mX + mWidth)};
}

platform::WindowHandle qvlUIInputField::nativeWindow() const
{
    return mWindow && mWindow->shown() ? platform::WindowHandle(fl_xid(mWindow)) : 0;
}

bool qvlUIInputField::create()
{
    checkOnMainLoop("FLTK");
    uiTextLog().print("qvlUIInputField::create()\n");
    if (!fltkReady()) return false;
    int cursor = -1;
    {
        // The field may move the caret meanwhile; the rest of the set-up
        // was written before the editor was queued and stays as it is.
        myMutexLock lock(mWindowLock);
        cursor = mCursorPosition;
    }
    Fl::get_system_colors();
    // X refuses windows without an area.
    const int width = std::max(1, mWidth), height = std::max(1, mHeight);
    mWindow = new Fl_Window(mX, mY, width, height);
    ++theLiveWindows;
    mWindow->border(0);
    if (mMultiline) {
        auto* input = new Fl_Multiline_Input(0, 0, width, height);
        input->wrap(1);
        mInput = input;
    } else if (mSecret) {
        mInput = new Fl_Secret_Input(-1, -1, width + 1, height + 1);
    } else {
        mInput = new Fl_Input(-1, -1, width + 1, height + 1);
    }
    mInput->box(FL_FLAT_BOX);
    Fl::set_color(FL_BACKGROUND2_COLOR, byteOf(mBackgroundColour.red), byteOf(mBackgroundColour.green),
                  byteOf(mBackgroundColour.blue));
    Fl::set_color(FL_SELECTION_COLOR, byteOf(mSelectionColour.red), byteOf(mSelectionColour.green),
                  byteOf(mSelectionColour.blue));
    mInput->textfont(mFontName == "helvetica_bold" ? FL_HELVETICA_BOLD : FL_HELVETICA);
    mInput->maximum_size(mMultiline ? mMaxCharacters * 4 : mMaxCharacters);
    mInput->textsize(mFontSize);
    mInput->value(mInitialText.c_str());
    {
        myMutexLock lock(mWindowLock);
        mCurrentText = mInput->value() ? mInput->value() : "";
    }
    int when = FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED | FL_WHEN_RELEASE;
    if (!mMultiline) when |= FL_WHEN_ENTER_KEY;
    mInput->when(Fl_When(when));
    if (cursor >= 0) {
        const int at = std::min(cursor, mInput->size());
        mInput->position(at, at);
    }
    mInput->callback(inputFieldCallback, this);
    applyColours();
    mWindow->end();
    mWindow->show();
    mInput->take_focus();
    setFocus();
    uiTextLog().print("qvlUIInputField::createDONE()\n");
    return true;
}

void qvlUIInputField::setFocus()
{
    checkOnMainLoop("FLTK");
    if (!mWindow || !mWindow->shown()) return;
    uiTextLog().print("qvlUIInputField::setFocus()\n");
    if (mInput) mInput->take_focus();
    // The server sees FLTK's connection and ours apart: what FLTK asked
    // (map, raise) must have reached it before ours asks for the focus.
    platform::syncForeignConnection(fl_display);
    const platform::WindowHandle window = nativeWindow();
    platform::raiseForeignWindow(window, mTopmost);
    platform::focusForeignWindow(window);
}

void qvlUIInputField::handleInputEvent()
{
    checkOnMainLoop("FLTK");
    if (!mActive || !mInput) return;
    const char* value = mInput->value();
    std::string typed = value ? value : "";
    // Written on this thread only: read here without the lock.
    bool unchanged = mCurrentText == typed;
    // Multi-line editors end through their field or the manager.
    if (mMultiline) {
        myMutexLock lock(mWindowLock);
        mCurrentText = std::move(typed);
        return;
    }
    validateNumber(unchanged);
    finishEditing(unchanged);
}

void qvlUIInputField::restyle(const uiColor& text)
{
    myMutexLock lock(mWindowLock);
    if (text.red == mTextColour.red && text.green == mTextColour.green && text.blue == mTextColour.blue &&
        text.alpha == mTextColour.alpha)
        return;
    mTextColour = text;
    mRestyleRequested = true;
}

void qvlUIInputField::applyColours()
{
    checkOnMainLoop("FLTK");
    if (!mInput) return;
    uiColor text;
    {
        myMutexLock lock(mWindowLock);
        text = mTextColour;
    }
    Fl::set_color(FL_FOREGROUND_COLOR, byteOf(text.red), byteOf(text.green), byteOf(text.blue));
    mInput->color(fltkColour(mBackgroundColour));
    mInput->textcolor(fltkColour(text));
    mInput->selection_color(fltkColour(text));
    mInput->redraw();
}

void inputFieldCallback(Fl_Widget*, void* editor)
{
    if (editor) static_cast<qvlUIInputField*>(editor)->handleInputEvent();
}

void qvlUIInputField::validateNumber(bool& unchanged)
{
    if (!mNumber || !mInput || mInput->size() == 0) return;
    std::string text = mInput->value();
    const std::size_t cursor = std::size_t(std::clamp(mInput->position(), 0, int(text.size())));
    if (cursor > 0 && !numberCharacter(text[cursor - 1])) {
        const std::size_t start = characterStart(text, cursor);
        text.erase(start, cursor - start);
        mInput->value(text.c_str());
        mInput->position(int(start), int(start));
        unchanged = false;
        return;
    }
    const float value = toFloat(text);
    float clamped = value;
    if (value < float(mNumberMinValue))
        clamped = float(mNumberMinValue);
    else if (value > float(mNumberMaxValue))
        clamped = float(mNumberMaxValue);
    if (clamped != value) mInput->value(floatToString(clamped, -1).c_str());
}

void qvlUIInputField::finishEditing(bool commit)
{
    if (mCommitting || !mInput) return;
    // The input is read on FLTK's thread only; a pass's thread that is not
    // FLTK's takes the text as the last event left it.
    if (onFltkThread()) {
        const char* value = mInput->value();
        std::string typed = value ? value : "";
        const int cursor = mInput->position();
        myMutexLock lock(mWindowLock);
        mCurrentText = std::move(typed);
        mCursorPosition = cursor;
    }
    mCommitting = commit;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (master) master->setNeedsDisplay();
    if (commit)
        mReturned = true;
    else
        mChanged = true;
    bool returned = false;
    std::string action = takeAction(returned);
    if (returned) mActive = false;
    const bool ends = commit || !mActive;
    std::string text = mCurrentText;
    if (ends && text.empty()) text = mEmptyValue;
    // The field is its UI thread's: the action and what it changes in the
    // field go there together, the action first, as one step after those
    // of the earlier keys.
    runOnUIThreadOf(master, [master, owner = textOwner(), serial = mSerial, action = std::move(action), ends,
                             text = std::move(text)] {
        if (master && !action.empty()) master->addDelayedAction(action);
        if (owner) owner->takeEditorText(serial, ends, text);
    });
    mCommitting = false;
}

std::string qvlUIInputField::takeAction(bool& returned)
{
    returned = mReturned;
    std::string action;
    if (!mReturned && !mChanged) return action;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (master && master->hasActionReceiver() && master->getViewerInstance()) {
        action = returned ? mOnReturn : mOnChanged;
        if (const std::size_t at = action.find("?*)"); at != std::string::npos) {
            const bool alone = action.find("(?*)") != std::string::npos;
            action.erase(at);
            if (!alone) action += ",";
            action += base64Encode(mCurrentText) + ")";
        }
    }
    mReturned = false;
    mChanged = false;
    return action;
}

// --- the manager --------------------------------------------------------------

ovInputManager::ovInputManager() = default;

ovInputManager::~ovInputManager()
{
    closeAll();
    removeFromRunningLoop(true);
}

ovInputManager& ovInputManager::instance()
{
    // Never destroyed: FLTK's windows must not outlive its display at exit.
    static ovInputManager* manager = new ovInputManager;
    return *manager;
}

void ovInputManager::queueCreation(qvlUIInputField* editor)
{
    if (!editor) return;
    myMutexLock lock(myLock);
    if (std::find(myRemovalQueue.begin(), myRemovalQueue.end(), editor) != myRemovalQueue.end()) return;
    if (std::find(myCreationQueue.begin(), myCreationQueue.end(), editor) != myCreationQueue.end()) return;
    myCreationQueue.push_back(editor);
    wakeLoops();
}

bool ovInputManager::manageCreations()
{
    qvlUIInputField* editor = nullptr;
    {
        myMutexLock lock(myLock);
        if (myCreationQueue.empty()) return false;
        managerLog().print("manageCreations start, count=%d\n", int(myCreationQueue.size()));
        editor = myCreationQueue.front();
        myCreationQueue.pop_front();
        if (std::find(myRunning.begin(), myRunning.end(), editor) == myRunning.end()) myRunning.push_back(editor);
    }
    uiTextLog().print("addToRunningLoop\n");
    // Under no lock: FLTK's calls (its lock, the first time) come first.
    // Only this thread deletes the editor.
    editor->create();
    editor->mActive = true;
    managerLog().print("manageCreations end\n");
    return true;
}

void ovInputManager::scheduleRemoval(qvlUIInputField* editor)
{
    if (!editor) return;
    myMutexLock lock(myLock);
    queueRemoval(editor);
}

void ovInputManager::queueRemoval(qvlUIInputField* editor)
{
    // One still waiting gets no window: it goes straight to removal. Each
    // keeps its owner to the end, also beside an earlier editor of the same
    // field: the removal clears the field's link through it.
    myCreationQueue.remove(editor);
    if (std::find(myRemovalQueue.begin(), myRemovalQueue.end(), editor) != myRemovalQueue.end()) return;
    myRemovalQueue.push_back(editor);
    wakeLoops();
}

ovInputManager::Release ovInputManager::releaseEditorOf(qvlUITextField& field, std::uint64_t only,
                                                        bool keepStopping)
{
    // Our lock before the field's, as the removal takes them.
    myMutexLock lock(myLock);
    myMutexLock fieldLock(field.mLock);
    // A linked editor is live: the removal clears the link before it deletes.
    qvlUIInputField* editor = field.mEditor;
    if (!editor || (only != 0 && editor->mSerial != only)) return Release::none;
    if (keepStopping && editor->mStopRequested != qvlUIInputField::Stop::none) return Release::stopPending;
    field.mEditor = nullptr;
    queueRemoval(editor);
    return Release::queued;
}

void ovInputManager::commitClosedEditors()
{
    // Only FLTK's thread reads an input, and only a window made there is live.
    if (!onFltkThread()) return;
    std::list<qvlUIInputField*> closing;
    {
        myMutexLock lock(myLock);
        for (qvlUIInputField* editor : myRemovalQueue)
            if (editor->mActive && editor->mMultiline && editor->textOwner()) closing.push_back(editor);
    }
    // Deleted by this thread only: the pointers outlive the lock.
    for (qvlUIInputField* editor : closing) {
        const std::shared_ptr<qvlUITextField> owner = editor->textOwner();
        if (!owner || owner->liveEditor() != editor) continue;
        const qvlUIInputField::Stop stop = editor->mStopRequested.exchange(qvlUIInputField::Stop::none);
        if (stop == qvlUIInputField::Stop::commit || (stop == qvlUIInputField::Stop::none && owner->isEditing()))
            editor->finishEditing(true);
    }
}

bool ovInputManager::removeFromRunningLoop(bool all)
{
    commitClosedEditors();
    std::list<qvlUIInputField*> removed;
    bool one = false;
    {
        myMutexLock lock(myLock);
        while (!myRemovalQueue.empty()) {
            qvlUIInputField* editor = myRemovalQueue.front();
            managerLog().print("removeFromRunningLoop %s\n", editor->mId.c_str());
            uiTextLog().print("removeFromRunningLoop\n");
            myRunning.remove(editor);
            myCreationQueue.remove(editor);
            if (const std::shared_ptr<qvlUITextField> owner = editor->textOwner()) {
                myMutexLock ownerLock(owner->mLock);
                if (owner->mEditor == editor) owner->mEditor = nullptr;
            }
            myRemovalQueue.pop_front();
            removed.push_back(editor);
            if (!all) {
                one = true;
                break;
            }
        }
    }
    // Out of every list and link: the windows go outside the lock.
    bool destroyed = false;
    for (qvlUIInputField* editor : removed) destroyed = editor->destroyWindow() || destroyed;
    // The destroy waits in FLTK's connection until it is flushed; with no
    // window left no later pass flushes it, and the window would stay on the
    // screen. A round trip, not a flush: other connections (the view's, a
    // test's) ask the server next, and may be answered first.
    if (destroyed && fl_display) XSync(fl_display, False);
    // Deleted after the lock: a field being destroyed asks the manager again.
    // Its last reference may go with its editor: on its own thread.
    for (qvlUIInputField* editor : removed) {
        std::shared_ptr<qvlUITextField> owner = editor->takeOwner();
        const std::shared_ptr<qvlLayerMaster> master = editor->getLayerMaster();
        delete editor;
        if (owner && master) master->runOnUIThread([owner = std::move(owner)] {});
        managerLog().print("DONE removeFromRunningLoop\n");
    }
    return one;
}

void ovInputManager::closeAll()
{
    // In one hold of the lock: a running editor the pass removes meanwhile
    // would otherwise be queued again once deleted.
    myMutexLock lock(myLock);
    // Waiting editors never get a window; the removal deletes them.
    for (qvlUIInputField* editor : myCreationQueue)
        if (std::find(myRemovalQueue.begin(), myRemovalQueue.end(), editor) == myRemovalQueue.end())
            myRemovalQueue.push_back(editor);
    myCreationQueue.clear();
    for (qvlUIInputField* editor : myRunning) queueRemoval(editor);
    wakeLoops();
}

bool ovInputManager::closeAllIfPending()
{
    if (!closePending.exchange(false)) return false;
    closeAll();
    return true;
}

void ovInputManager::closeAllNow()
{
    closeAll();
    removeFromRunningLoop(true);
}

void ovInputManager::closeOthers(qvlUIInputField* editor)
{
    myMutexLock lock(myLock);
    for (qvlUIInputField* running : myRunning)
        if (running != editor) running->mCloseRequested = true;
}

bool ovInputManager::focusField()
{
    checkOnMainLoop("FLTK");
    std::thread::id none{};
    thePassThread.compare_exchange_strong(none, std::this_thread::get_id());
    // FLTK's lock is taken here first, under no lock of ours, so that no
    // window asks for it for the first time while holding one of ours.
    (void)fltkReady();
    if (!noFocusWait && theLiveWindows > 0) {
        bool focused = false;
        for (qvlUIInputField* editor : runningEditors())
            if (editor->mInput && Fl::focus() == editor->mInput) focused = true;
        if (focused) {
            Fl::check();
            theEventsHandled = true;
        }
    }
    if (myFl_Window* window = curveValueWindow()) window->bringToFront();
    if (myFl_Window* window = labEntryWindow()) window->bringToFront();

    bool handled = false;
    for (qvlUIInputField* editor : runningEditors()) {
        // The window and input are this thread's; the shared values are
        // copied under the editor's lock, and FLTK called after it.
        if (editor->mRestyleRequested.exchange(false)) editor->applyColours();
        const bool show = editor->mShowRequested.exchange(false);
        if (editor->mRedrawRequested.exchange(false) || show) {
            if (show && editor->mWindow && !editor->mWindow->shown()) editor->mWindow->show();
            if (editor->mInput) editor->mInput->redraw();
        }
        if (editor->mCaretRequested.exchange(false) && editor->mInput) {
            int cursor = 0;
            {
                myMutexLock lock(editor->mWindowLock);
                cursor = editor->mCursorPosition;
            }
            const int at = std::clamp(cursor, 0, editor->mInput->size());
            editor->mInput->position(at, at);
        }
        if (editor->mFocusRequested.exchange(false)) {
            editor->setFocus();
            handled = true;
        }
        if (const auto stop = editor->mStopRequested.exchange(qvlUIInputField::Stop::none);
            stop != qvlUIInputField::Stop::none) {
            if (const std::shared_ptr<qvlUITextField> owner = editor->textOwner())
                owner->endEditor(editor, stop == qvlUIInputField::Stop::cancel);
            handled = true;
        }
        if (editor->mCloseRequested.exchange(false)) {
            const std::shared_ptr<qvlUITextField> owner = editor->textOwner();
            if (owner && owner->isEditing()) {
                // Committed here; the field closes the edit on its own thread, after the commit.
                qvlUIInputField* current = owner->liveEditor();
                const std::uint64_t closed = current ? current->mSerial : editor->mSerial;
                if (current) current->finishEditing(true);
                runOnUIThreadOf(editor->getLayerMaster(), [owner, closed] { owner->closeEditor(closed); });
            }
            handled = true;
        }
    }
    removeFromRunningLoop(true);
    const bool created = manageCreations();
    // While an editor runs, its requests and FLTK's own events are looked
    // for on every pass, as they always were: the main loop keeps going.
    if (theLiveWindows > 0 || runningCount() > 0 || creationCount() > 0 || removalCount() > 0) passAgain();
    return created || handled;
}

std::size_t ovInputManager::runningCount() const
{
    myMutexLock lock(myLock);
    return myRunning.size();
}

std::size_t ovInputManager::creationCount() const
{
    myMutexLock lock(myLock);
    return myCreationQueue.size();
}

std::size_t ovInputManager::removalCount() const
{
    myMutexLock lock(myLock);
    return myRemovalQueue.size();
}

std::list<qvlUIInputField*> ovInputManager::runningEditors() const
{
    myMutexLock lock(myLock);
    return myRunning;
}

// --- value windows ------------------------------------------------------------

myFl_Window::myFl_Window(int x_, int y_, int width_, int height_) : x(x_), y(y_), width(width_), height(height_) {}

Fl_Window* myFl_Window::makeWindow()
{
    checkOnMainLoop("FLTK");
    if (myWindow || !fltkReady()) return myWindow;
    myWindow = new Fl_Window(x, y, std::max(1, width), std::max(1, height), "");
    ++theLiveWindows;
    return myWindow;
}

myFl_Window::~myFl_Window()
{
    if (!myWindow) return;
    checkOnMainLoop("FLTK");
    delete myWindow;
    myWindow = nullptr;
    --theLiveWindows;
    // As for an editor's window: the destroy must reach the server now, since
    // with no window left no later pass flushes FLTK's connection.
    if (fl_display) XSync(fl_display, False);
}

void myFl_Window::hide()
{
    checkOnMainLoop("FLTK");
    if (myWindow) myWindow->hide();
}

void myFl_Window::bringToFront()
{
    checkOnMainLoop("FLTK");
    if (!myWindow || !myWindow->visible() || bringToFrontBudget <= 0) return;
    myWindow->show();
    --bringToFrontBudget;
}

myFl_Window*& curveValueWindow()
{
    checkOnMainLoop("FLTK");
    static myFl_Window* window = nullptr;
    return window;
}

myFl_Window*& labEntryWindow()
{
    checkOnMainLoop("FLTK");
    static myFl_Window* window = nullptr;
    return window;
}

// --- the idle pass ------------------------------------------------------------

bool runInputFieldPass() { return ovInputManager::instance().focusField(); }

void waitForInputEvents()
{
    checkOnMainLoop("FLTK");
    // Once a pass is enough: the manager's step may have just done it.
    if (!theEventsHandled.exchange(false) && theLiveWindows > 0) Fl::check();
}

bool fltkWindowsOpen() { return theLiveWindows > 0; }

bool onInputPassThread()
{
    const std::thread::id pass = thePassThread.load();
    return pass == std::thread::id{} || pass == std::this_thread::get_id();
}

// The shell's idle pass reaches the manager through its services.
void installToolkitServices()
{
    ToolkitServices services;
    services.inputWindowsOpen = [] { return ovInputManager::instance().runningCount() > 0; };
    services.closeAllInputIfPending = [] { return ovInputManager::instance().closeAllIfPending(); };
    services.inputManagerStep = [] { (void)runInputFieldPass(); };
    services.toolkitEventsStep = [] { waitForInputEvents(); };
    services.closeAllInputWindows = [] { ovInputManager::instance().closeAll(); };
    // A layout that stops drawing takes one editor out itself. Only the
    // pass's thread deletes editors (it walks them outside the lock); on any
    // other the next pass removes them all.
    services.removeFromRunningLoop = [] {
        if (onInputPassThread()) (void)ovInputManager::instance().removeFromRunningLoop(false);
    };
    setToolkitServices(std::move(services));
}

} // namespace orvane
