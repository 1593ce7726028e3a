#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Mutex.h"
#include "foundation/ThreadOwner.h"
#include "foundation/ThreadedTask.h"
#include "session/SessionServices.h"
#include "shell/ViewerPorts.h"
#include "shell/ViewportRect.h"

namespace orvane {

/// One desktop viewer and the layer masters of its views. Made only through
/// makeSharedViewerInstance. The list, the masters and the viewer slot belong
/// to the main thread; the viewer thread uses getViewer, setBusy, isBusy and
/// the viewer thread's record (one viewer thread per instance), whose
/// methods may be called at once from any threads. The viewer's record
/// (viewerParameters, getServerPrefs) is the viewer's UI thread's:
/// recordOwner says which.
class qvlViewerInstance : public std::enable_shared_from_this<qvlViewerInstance>, public SessionViewerInstance {
public:
    explicit qvlViewerInstance(std::string name);
    ~qvlViewerInstance() override;
    qvlViewerInstance(const qvlViewerInstance&) = delete;
    qvlViewerInstance& operator=(const qvlViewerInstance&) = delete;

    const std::string& name() const { return myName; }
    int instanceNumber() const { return myInstanceNumber; }

    /// Makes the viewer (a previous one is released) and returns it; empty
    /// when no viewer controller is installed.
    ShellViewerRef createViewer();
    /// Any thread.
    ShellViewerRef getViewer() const;
    /// Empties the viewer slot (the viewer goes when its last holder does).
    void releaseViewer();

    /// Replaces the masters of `view` with a new one named `name`.
    ShellLayerMasterRef addImageView(const ShellViewRef& view, const std::string& name, int option);
    /// Removes the masters of `view`; with an empty view, those whose view has gone.
    void removeImageView(const ShellViewRef& view);
    /// The first master that is not closed, of `view` (any view when empty).
    ShellLayerMasterRef getLayerMaster(const ShellViewRef& view) const;
    /// A copy: the main thread walks it while the viewer's, a widget's or a
    /// calibration's thread adds and removes views.
    std::vector<ShellLayerMasterRef> layerMasters() const;
    /// Hands the action to the viewer (empty target, with a layout master:
    /// looked at on the viewer's UI thread) or to the first master of that
    /// name; one receiver at most. Any thread.
    void sendToWidget(const std::string& action, const std::string& targetName) override;

    /// Runs the task with the viewer on the viewer's UI thread (LayerMaster.h):
    /// at once when called there, else queued for that thread's next pass,
    /// which keeps the viewer alive only if something else does. Nothing
    /// without a viewer. Any thread: the page's answers arrive on the main
    /// loop while the viewer thread draws.
    void onViewerUIThread(std::function<void(ShellViewer&)> task);

    // SessionViewerInstance: the viewer's parameters; the notes and sign-offs
    // panels that take new items come with the viewer's panels.
    /// Checks the caller against recordOwner.
    ViewerParameters* viewerParameters(orvane::CallPlace where = orvane::CallPlace::current()) override;
    void addNoteItem(qvlProofNote& note, int id) override;
    void addSignoffItem(qvlProofSignoff& signoff, int id) override;

    /// Busy: a terminate asked the viewer thread to leave its loop.
    void setBusy(bool value);
    bool isBusy();
    /// Makes a running viewer thread leave its loop and waits until it has
    /// ended, its thread joined (on the viewer thread itself: only the
    /// first); the questions that thread waits on, or asks before it leaves,
    /// are "not shown", and its cancel (viewerThreadCancel) is requested
    /// first, so an instrument call it is in returns within a second. The
    /// teardown that follows takes the viewer the thread uses, which it may
    /// do only once the thread has let go.
    void waitForRenderIdle();
    /// The same, waiting `bound` at most for the thread to leave its loop:
    /// false when it has not (a managed display's profile load, which sees
    /// no cancel, holds it), and the thread then leaves its loop by itself,
    /// asking for the teardown as it goes. True once it has ended, or on the
    /// viewer thread itself.
    bool waitForRenderIdle(std::chrono::milliseconds bound);

    // -- the viewer thread: one per instance ----------------------------------
    /// A start of the viewer as the page asks for it.
    struct ViewerStart {
        std::string url;
        int proofImageID = 0;
        std::string viewerXml, permissionsXml, versionsXml;
    };
    /// Main loop. With no viewer thread, claims it for the caller, who then
    /// starts it (or calls viewerThreadNotStarted): true. With one, the start
    /// is handed to it, replacing one it has not taken yet: false. Its next
    /// pass opens the proof; when it is on its way out, its end gives the
    /// start back (endViewerThread).
    bool claimOrHandStart(ViewerStart start);
    void viewerThreadNotStarted();
    /// The viewer thread as it begins: false when another thread is the
    /// instance's viewer thread already (then this one must not run). A
    /// thread that enters gets a cancel of its own (viewerThreadCancel).
    bool enterViewerThread();
    /// The cancel of the viewer thread that entered last
    /// (foundation/Cancellation.h): that thread installs it for its loop, so
    /// every device wait of its own (the measurement panel's readings) sees
    /// the viewer's end, and so does what it leaves queued for the main loop
    /// as it ends (shell/MainThreadTick.h tickImageViews). Any thread.
    std::stop_token viewerThreadCancel() const;
    /// The viewer thread's pass: the start handed to it, unless a terminate
    /// is under way.
    std::optional<ViewerStart> takeHandedStart();
    /// The viewer thread's end, after it has asked for its teardown: its
    /// cancel is requested, and there is no viewer thread from now on
    /// (waitForRenderIdle returns); the start handed to it and not taken, if
    /// any.
    std::optional<ViewerStart> endViewerThread();
    /// Whether a viewer thread runs, or is about to.
    bool viewerThreadRunning() const;
    /// The viewer thread the caller started for this instance, kept until it
    /// has ended: waitForRenderIdle waits for its end, a later start waits
    /// for the end of the one before, and so does the instance's end. Main loop.
    void adoptViewerThread(std::shared_ptr<ovThreadedTask> thread);
    /// GL objects of the viewer's context let go on a thread that cannot
    /// make it current (the viewer thread keeps it between frames): kept
    /// until the drawing thread frees them, its context current.
    void releaseOnDrawingThread(std::shared_ptr<void> holder);
    /// The drawing thread, with the viewer's context current.
    void releasePendingGL();

    /// Checks the caller against recordOwner.
    ServerPrefs* getServerPrefs(orvane::CallPlace where = orvane::CallPlace::current());
    /// Who owns the viewer's record (its parameters, server preferences and
    /// lists): the viewer thread while its loop runs (the thread that takes
    /// the images layout's master binds it, and releases it as it gives the
    /// master back), else the main loop. Any thread.
    ThreadOwner& recordOwner() { return *myRecordOwner; }
    /// The same, for records that check against it (ViewerParameters::setOwner).
    std::shared_ptr<const ThreadOwner> sharedRecordOwner() const override { return myRecordOwner; }
    bool makeViewerContextCurrent();
    bool closePendingTextInput();
    /// Any thread (the calibration thread calls it).
    void setViewerCalibrationOption(bool value);

    /// The view rectangle of the instance; layer masters read it, and write
    /// both rectangles while they draw off-screen. The drawing thread's.
    qvlViewportRect viewport;
    /// The screen position of the instance's view window, set by the shell.
    int screenX = 0, screenY = 0;
    /// The frame widths around the view window's client area: the desktop
    /// view writes them when it makes or places its window, the window
    /// procedure reads them when the window moves. The viewer thread's.
    struct FrameInsets {
        int left = 0, top = 0, right = 0, bottom = 0;
    } frameInsets;

    /// Bracket blocking work that texture work of the UI must not disturb:
    /// a calibration run calls them from its own thread, the viewer's start
    /// and a busy view's probe from the viewer thread or the main loop. Any
    /// thread; each moves the toolkit switches in one step under their lock.
    void suspendViewerInteraction();
    void resumeViewerInteraction();

    /// Proof updates from the page (Base64 proof XML; decoded notes XML).
    void buildThumbnails(const std::string& text);
    void reloadViewerParameters(const std::string& text);
    void reloadImageNotes(const std::string& xml);

private:
    std::string myName;
    mutable std::mutex myViewerMutex;
    ShellViewerRef myViewer;
    mutable std::mutex myLayerMastersMutex;
    std::vector<ShellLayerMasterRef> myLayerMasters;
    // The viewer thread's record, under myThreadMutex; myThreadEnded tells
    // the waiters of waitForRenderIdle.
    enum class ViewerThreadState { none, starting, running };
    mutable std::mutex myThreadMutex;
    std::condition_variable myThreadEnded;
    ViewerThreadState myThreadState = ViewerThreadState::none;
    std::optional<ViewerStart> myHandedStart;
    std::shared_ptr<ovThreadedTask> myViewerThread;
    // Made afresh by each viewer thread's entry: a cancel is one thread's.
    std::stop_source myViewerCancel;
    bool myBusy = false;
    std::atomic<std::thread::id> myRenderThread{};
    std::mutex myPendingGLMutex;
    std::vector<std::shared_ptr<void>> myPendingGL;
    int myInstanceNumber = 0;
    bool endViewerThreadWithin(std::optional<std::chrono::milliseconds> bound);
    // Shared: a record made for the instance checks against it, and may
    // outlive the instance (a run or a proof image handle keeps it).
    const std::shared_ptr<ThreadOwner> myRecordOwner = std::make_shared<ThreadOwner>("the viewer's record");
};

/// make_shared of an instance with its name.
ViewerInstancePtr makeSharedViewerInstance(const std::string& name);

/// The next instance number (1 until the first instance is made).
int viewerInstanceCounter();

// The instance list, in creation order. Main thread.
ViewerInstancePtr createViewerInstance(const std::string& name);
void removeViewerInstanceByName(const std::string& name);
/// Looks the instance up (it closes nothing); empty when none has that name.
ViewerInstancePtr closeViewerInstanceByName(const std::string& name);
void destroyViewerInstance(const ViewerInstancePtr& instance);
void removeViewerInstance(const ViewerInstancePtr& instance);
std::vector<ViewerInstancePtr> snapshotViewerInstances();

/// The instance the exported functions act on, and the one through which
/// the proof-server calls reach the page. Any thread.
ViewerInstancePtr getCurrentViewerInstance();
void setCurrentViewerInstance(ViewerInstancePtr instance);
ViewerInstancePtr getWebServiceViewerInstance();
void setWebServiceViewerInstance(ViewerInstancePtr instance);

/// Process-wide switches set around viewer starts; read by other layers.
struct ViewerModeSwitches {
    bool viewerModeFlag = false;
    // Whether profiles go to the managed folder is the profile manager's
    // useLocalProfileFolder: one flag for the viewer and the calibrator.
    bool updateProfileRecord = false;
    bool calibratorStartedByClient = false;
};
ViewerModeSwitches& viewerModeSwitches();

/// The four viewer-wide pauses. The page's actions set them on the viewer
/// thread, a floating widget's opening on the main loop, a proof update
/// wherever it arrives; the drawing reads them. Read them here on any thread;
/// change them only through the calls below (any thread), which change them,
/// and with stopEverything and enableEverything the abort flag
/// (ViewerAbort.h), in one step under the pauses' own lock.
struct ViewerPauses {
    std::atomic<bool> renderingPaused{false};
    std::atomic<bool> downloadingPaused{false};
    std::atomic<bool> measuringCancelled{false};
    std::atomic<bool> editingCancelled{false};
};
ViewerPauses& viewerPauses();
void pauseRendering();
void resumeRendering();
void pauseDownloading();
void resumeDownloading();
void cancelEditing();
void enableEditing();
void enableMeasuring();
/// Every pause set and the abort flag raised: a calibration run under way
/// ends at its next wait.
void stopEverything();
/// Every pause lifted and the abort flag cleared.
void enableEverything();
/// What a floating widget's opening does: enableEverything, unless a stop is
/// in force (the abort flag is raised). Such a stop belongs to the page and
/// to the calibration run waiting on it, and only they or a rebuilt proof
/// lift it; a widget opened meanwhile leaves it alone.
void enableEverythingForNewWidget();
bool isRenderToTextureEnabled();
void setSpecialRenderFlags4Termination();

/// Runs the script in the page through the JavaScript call-out; true and
/// nothing done for no script, false when the call-out slot is empty.
bool callJavaScriptV6(const char* script);
/// Hands the command to the calibrator command handler when one is in its
/// slot. Always true.
bool sendCalibratorCommand(const std::string& command);

/// Every viewer or widget start runs this first: the "Viewer" instance, the
/// instance pointers, the calibrator, and on the first start of the process
/// the host callbacks and fresh log files. Always true.
bool prepareViewerInstance(void (*initCallback)());
/// The process's calibrator as a viewer start makes it: when there is none,
/// a fresh "Calibrator" instance with the resources folder and the
/// calibrator on it; then, when one exists, the profile folder's flag and the
/// calibrator's start-up switches. True when a calibrator exists.
bool startClientCalibrator(const std::string& resources);

/// Back to the start of a process: no instances, no pointers, counter 1,
/// switches and pauses cleared (tests).
void resetViewerInstancesForTest();

} // namespace orvane
