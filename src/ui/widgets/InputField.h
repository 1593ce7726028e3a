#pragma once

// The native editor of a text field being edited in place: a borderless
// FLTK window with one input, laid exactly over the field on the screen. It
// reads its set-up from the markup the field writes, turns FLTK's callbacks
// into the field's actions (posted to the master as action strings, the text
// in base64) and hands the typed text back to the field.
//
// One process-wide input manager owns every editor from the moment it is
// queued: editors wait in a creation queue, run with a live window, wait in a
// removal queue, and are deleted by the manager.
//
// Threads: FLTK is the main loop's thread's (it holds FLTK's lock and runs
// FLTK's events): the editors' windows and inputs (mWindow, mInput), FLTK's
// callbacks and the manager's idle pass (runInputFieldPass,
// waitForInputEvents), which creates, focuses and removes the windows, are
// that thread's alone. The edited field belongs to its view's UI thread (the
// drawing thread, for the viewer's views): it queues editors, sets their
// request flags and reads their shared values (under mWindowLock) there,
// and what an edit changes in the field (its text, its editing flag, its
// link to the editor) is handed to that thread with its master's
// runOnUIThread, in the order the editor made the changes. Editors handed
// over are named by their serial, never by a pointer that may be gone.
//
// Locks: the manager's lock comes before a field's mLock, which comes before
// an editor's mWindowLock; the manager's lock also before mWindowLock. FLTK's
// lock (held by the main loop's thread from its first pass on) comes before
// all of these: no FLTK call that takes it is made under a lock of ours. Secret or
// not, neither the editor nor the manager ever logs a text or an action.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "foundation/Mutex.h"
#include "markup/AttributeValues.h"
#include "platform/NativeWindow.h"
#include "ui/renders/UIRender.h"

class Fl_Window;
class Fl_Input_;
class Fl_Widget;

namespace orvane {

class qvlUITextField;

class qvlUIInputField : public qvlUIRender {
public:
    qvlUIInputField(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUITextField>& owner);
    ~qvlUIInputField() override;

    /// Reads the editor's markup (one root element); null reads nothing.
    void parseAttributes(xmlNodePtr element) override;

    /// Builds and shows the window and its input (FLTK's thread); false
    /// without a display.
    bool create();
    /// Raises the window (into the always-on-top layer when topmost) and
    /// gives it the keyboard focus; nothing without a window.
    void setFocus();
    /// Takes the typed text (committing or not) and hands it, with the
    /// return or change action, to the field's UI thread; a commit, or an
    /// editor that is no longer active, also ends the field's editing there.
    /// FLTK's thread.
    void finishEditing(bool commit);
    /// Number editors: drops a character typed before the cursor that is no
    /// digit, sign or point (clearing `unchanged`), else clamps the value.
    void validateNumber(bool& unchanged);
    /// What FLTK's callback does on every change, Enter and leaving.
    void handleInputEvent();
    /// A new text colour from the field: applied by the next idle pass.
    void restyle(const uiColor& text);
    /// The colours into FLTK's table and the input (FLTK's thread).
    void applyColours();

    /// The window's X id (0 without a window). FLTK's thread, as are the two below.
    platform::WindowHandle nativeWindow() const;
    Fl_Input_* nativeInput() const { return mInput; }
    Fl_Window* fltkWindow() const { return mWindow; }

    /// The field being edited (null once the editor is detached). Any thread.
    std::shared_ptr<qvlUITextField> textOwner() const;
    /// Names this editor to the other thread: serials are never reused.
    const std::uint64_t mSerial;
    /// Guards the values both threads touch: mCurrentText, mCursorPosition,
    /// mTextColour and the owner link.
    mutable myMutex mWindowLock;

    std::string mInitialText;
    std::string mCurrentText;
    int mCursorPosition = -1;
    std::string mEmptyValue;
    std::string mFontName = "helvetica";
    int mFontSize = 11;
    int mMaxCharacters = 1024;
    bool mNumber = false, mMultiline = false, mSecret = false, mTopmost = false, mNative = false;
    int mNumberMinValue = -200000, mNumberMaxValue = 200000;
    uiColor mBackgroundColour{1, 1, 1, 1};
    uiColor mTextColour{0, 0, 0, 1};
    uiColor mSelectionColour{0.5f, 0.5f, 0.5f, 1};
    std::string mOnReturn, mOnChanged, mOnTab;
    /// The window's place on the screen (root coordinates) and size.
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;

    bool mReturned = false, mChanged = false;
    std::atomic<bool> mActive{false};
    std::atomic<bool> mFocusRequested{false};
    std::atomic<bool> mCloseRequested{false};
    std::atomic<bool> mRestyleRequested{false};
    /// Show the window again (an opacity other than 0) or only redraw it.
    std::atomic<bool> mShowRequested{false};
    std::atomic<bool> mRedrawRequested{false};
    /// Put the input's caret at mCursorPosition (a press on the open field).
    std::atomic<bool> mCaretRequested{false};
    /// A field's stop asked on another thread: the idle pass ends the edit.
    enum class Stop { none, commit, cancel };
    std::atomic<Stop> mStopRequested{Stop::none};

private:
    // The action the pending return or change posts ("" for none), and
    // whether it was a return; clears both.
    std::string takeAction(bool& returned);
    // Hides and deletes the window (FLTK's thread); whether there was one.
    bool destroyWindow();
    // Takes the owner link out (the manager's removal).
    std::shared_ptr<qvlUITextField> takeOwner();

    std::shared_ptr<qvlUITextField> mTextOwner;
    Fl_Window* mWindow = nullptr;
    Fl_Input_* mInput = nullptr;
    bool mCommitting = false;

    friend class ovInputManager;
};

/// Runs the task on the master's UI thread (at once without a master).
void runOnUIThreadOf(const std::shared_ptr<qvlLayerMaster>& master, std::function<void()> task);

class ovInputManager {
public:
    ovInputManager();
    virtual ~ovInputManager();
    ovInputManager(const ovInputManager&) = delete;
    ovInputManager& operator=(const ovInputManager&) = delete;

    /// The process's manager.
    static ovInputManager& instance();

    /// Takes the editor (the manager deletes it from now on) into the
    /// creation queue, unless it is queued already.
    void queueCreation(qvlUIInputField* editor);
    /// Creates the oldest waiting editor's window; true when it did.
    bool manageCreations();
    /// Queues the editor for removal. One still waiting for its window
    /// leaves the creation queue: it never gets one.
    void scheduleRemoval(qvlUIInputField* editor);
    enum class Release { none, queued, stopPending };
    /// Takes the field's editor (only the one of serial `only`, when given)
    /// from its link and queues it for removal in one step under both locks,
    /// so that closeAll or a removal never sees it half handed over. With
    /// `keepStopping` an editor whose stop waits for the idle pass stays
    /// (stopPending).
    Release releaseEditorOf(qvlUITextField& field, std::uint64_t only = 0, bool keepStopping = false);
    /// Destroys the windows of queued editors and deletes them: the first
    /// one (true when there was one) or, with `all`, every one (false).
    /// A multi-line editor closed while its field still edits with it
    /// commits its text first. FLTK's thread; the windows go outside the
    /// manager's lock, and the fields' last references on their UI threads.
    bool removeFromRunningLoop(bool all);
    /// Waiting editors and running ones go to the removal queue.
    void closeAll();
    bool closeAllIfPending();
    void closeAllNow();
    /// Asks every running editor but this one to commit and close.
    void closeOthers(qvlUIInputField* editor);
    /// The idle pass: FLTK's events while an editor has the focus, the value
    /// windows to the front, focus and close requests, removals, one creation.
    bool focusField();

    std::size_t runningCount() const;
    std::size_t creationCount() const;
    std::size_t removalCount() const;
    /// A copy of the running list (the pointers stay the manager's).
    std::list<qvlUIInputField*> runningEditors() const;

    std::atomic<bool> closePending{false};
    std::atomic<bool> noFocusWait{false};
    /// Cleared when a side panel changes.
    std::atomic<bool> active{false};

private:
    // A multi-line editor hands its text over only when its edit ends: one
    // closed by closeAll (a press anywhere in the view) or removed while its
    // field still edits commits here, before its window goes.
    void commitClosedEditors();
    // Under myLock.
    void queueRemoval(qvlUIInputField* editor);

    mutable myMutex myLock;
    std::list<qvlUIInputField*> myCreationQueue;
    std::list<qvlUIInputField*> myRemovalQueue;
    std::list<qvlUIInputField*> myRunning;
};

/// A small FLTK window of another part's value editor, kept in front by the
/// input manager's pass a few times after it shows. Made with its place and
/// size on any thread; its FLTK window (makeWindow) and everything after it
/// belong to FLTK's thread, which also deletes it.
class myFl_Window {
public:
    myFl_Window(int x, int y, int width, int height);
    virtual ~myFl_Window();
    myFl_Window(const myFl_Window&) = delete;
    myFl_Window& operator=(const myFl_Window&) = delete;

    /// The FLTK window, made on the first call; null without a display.
    Fl_Window* makeWindow();
    void hide();
    void bringToFront();
    Fl_Window* window() const { return myWindow; }

    int x, y, width, height;
    int bringToFrontBudget = 4;

private:
    Fl_Window* myWindow = nullptr;
};

/// The curve editor's value window and the colour widgets' Lab entry window
/// (set and cleared on FLTK's thread, by their windows' owners there).
myFl_Window*& curveValueWindow();
myFl_Window*& labEntryWindow();

/// The main thread's idle pass, in this order.
bool runInputFieldPass();
/// Lets FLTK handle what has arrived, without waiting: on X11 a wait would
/// watch only FLTK's connection and stall the rest of the idle pass.
void waitForInputEvents();
/// Whether any FLTK window of ours is live (no FLTK call).
bool fltkWindowsOpen();
/// Makes the input manager and the FLTK pass the shell's toolkit services
/// (the ui area's start-up does).
void installToolkitServices();
/// Whether the caller runs the manager's idle pass, the one thread that
/// deletes editors (true while no pass has run).
bool onInputPassThread();

/// FLTK's callback of the editors' inputs.
void inputFieldCallback(Fl_Widget* widget, void* editor);

} // namespace orvane
