#pragma once

// The root of what the UI toolkit draws into one OpenGL view: its layers,
// the geometry of the last frame that view points and layer items convert
// with, the deferred-action queue through which every control's action
// reaches the application, redraw and texture requests, UI-wide properties,
// mouse dispatch to the layers, the watermark and the display-identification
// windows.
//
// Ownership: the viewer instance keeps its masters (made by
// makeSharedLayerMaster, always in a shared_ptr). The master owns its layers,
// its watermark widget and its id windows; layers, items and callback owners
// are referred to weakly in the other direction, so nothing keeps itself
// alive.
//
// Threads: one rule for the whole UI toolkit. A view's UI (its layers,
// groups, objects, text fields and their caches, the images layout's
// notifications and tile caches) belongs to one thread at a time, the UI
// thread: the thread that draws the view and delivers its mouse events. The
// viewer thread takes that role for the masters it draws as its loop starts
// (takeUIThread; its start hands it the layout's master before it runs) and
// gives it back as the loop ends; until then, and for the
// floating widgets' masters, the main loop's thread has it (and, for the
// checks only, the thread that built a master off the main loop: the viewer
// thread makes its images' masters in a frame). Everything that
// changes the UI runs there, between frames: the queued actions and tasks
// (runDelayedActions), and whatever any other thread hands over with
// addDelayedAction or runOnUIThread. No lock is held for a frame, and none is
// needed for the UI's own fields; what another thread must read (a flag, a
// value) is an atomic or is copied under a short lock of its own, and a
// header says so beside it.
//
// Who owns what, for the whole program; each owner is checked as the code
// runs (foundation/ThreadOwner.h: a wrong thread aborts every build but
// Release, which logs it once):
// - A view's UI: its master's UI thread (uiOwner(), checked by the mutators
//   of objects, groups, lists, layers and text fields, and by the master's
//   own UI-thread members; each object keeps a copy of the record from when
//   it was made, ui/layers/UIThreadCheck.h). Drawing and mouse delivery are
//   the drawing thread's and not checked: a view's first frame may come
//   before its thread takes it.
// - The viewer's record (its parameters, server preferences, print processes
//   and lists): the viewer's UI thread, the viewer thread while its loop runs
//   (qvlViewerInstance::recordOwner(): the thread that takes the images
//   layout's master takes the record with it, and gives it back with its
//   masters). Every way in checks it: the viewer's accessors
//   (proofParameters, sharedParameters, setParameters, getServerPrefs), the
//   instance's, and the mutators of the record, its server preferences and
//   their print processes, whose checks follow the instance's owner from the
//   record's making on (session/RecordCheck.h), so a start parsed on the
//   main loop, or on the running viewer thread, is its owner's there. From the
//   viewer thread's start, before its loop takes the layout's master, the
//   main loop no longer runs that master's queue (tickImageViews), so no
//   proof update the layout queued rewrites the record beside it. A
//   page row, a widget's action or a download that concerns the viewer
//   reaches it only through onViewerUIThread or onViewer; the dispatcher's
//   table says for each row which thread runs it (dispatcherRows()), and runs
//   the viewer's rows there. An instance has one viewer thread: a proof the
//   page opens while it runs is handed to it
//   (qvlViewerInstance::claimOrHandStart) and set up in its pass; the main
//   loop waits for none of it. A floating widget keeps its own copy of
//   the server's preferences (the main loop's, as are the default
//   preferences that stand in while no viewer has a record); a change to
//   the viewer's preferences from another thread goes through
//   changeServerPrefs (ServerPrefs.h), and the print processes are rebuilt
//   in place, so a PrintProcess* the curve editor holds stays valid. An
//   upload's callbacks, which the page's answers run on the main loop, hand
//   their change to the owner's master.
// - FLTK (dialogs, native editors, value windows) and the floating widgets'
//   masters and windows: the main loop (checkOnMainLoop). Another thread asks
//   it with runOnMainThread or callOnMainThread and waits as long as the main
//   loop lives; a question it cannot show is "not shown", never an answer.
//   No thread waits for the main loop, or for the end of a thread that takes
//   them, while it holds the frame turn, a master's paint or event lock or a
//   floating widget's paint lock, which the main loop takes too: the checks
//   report such a wait as it begins (foundation/HeldLocks.h), and memory
//   that runs out inside the turn asks its box once the turn is let go.
//   The viewer thread's questions are its instance's (enterViewerThread), and the
//   instance's teardown on the main loop drops them (waitForRenderIdle)
//   before it waits for that thread.
// - Services several threads use by design each keep their own short lock:
//   the profile manager's generic profiles, display transform slots (made and
//   freed with the colour contexts' count, under the contexts' lock), profile
//   folder and display profile paths, the viewing booth and its commands, the
//   calibrator's settings, the timer records, the upload and proof-fetch
//   records, the toolkit's switches and the viewer's pauses (with the abort
//   flag) and the instance's viewer-thread record (its busy flag, the start
//   handed over). Others are per thread: the profile manager's device,
//   profile-to-profile, proofing and open-profile transform slots (a thread builds,
//   applies and frees its own) and the markup writer's no-texture flag. A
//   colour read-out keeps a transform of its own under its record's lock, so
//   no read-out applies another's profile or depends on the thread that asks.
//   The booth's lock is held for a whole lamp change (holdViewBooth); the
//   viewer's booth commands run on the booth's own thread (BoothWork.h), so
//   its serial waits never hold a frame. The calibrator's settings serialise
//   their writers (the page, the viewer's UI thread) and a run reads the copy
//   it took as it started (QVLCalibratorPrivate::takeRunSettings).
// - Timers: a timer fires on the thread that started it, from that thread's
//   pump; its callback is that thread's work (a viewer timer's runs on the
//   viewer's UI thread, a widget's on the main loop). Only the record list
//   they share is locked.
// - The list actions' current master: each thread's own (CurrentMaster.h),
//   the viewer's router's for its dispatch, the layout's for the whole of the
//   viewer thread's loop, a widget's on the main loop; a list action acts on
//   the master whose list it is, never on another thread's.
// - The measurement patch: its window and frame are the thread's that pumps
//   it (the run's); its master's UI is the main loop's, which runs its
//   actions, and the patch's paint lock's (guardUIBy): the run's thread, its
//   LED and progress tasks and the pump change it only under that lock, which
//   the checks test. It keeps its own viewport and writes nothing of the
//   viewer's.
// - The calibrator: the entry points' slot owns it; other threads hold it
//   for one call (currentCalibratorEntry); its own threads (the task, the
//   connection check, the reloads) reach it by pointer and are joined by its
//   stopRuns, which waits within a bound, and its destructor. It is
//   destroyed on the main loop only: QVLDestroyCalibrator waits there a
//   second at most, for the holds (a quarter of it) and its threads, with
//   no lock held; one still in use is left behind, out of the slot, and
//   destroyed on the main loop once its last hold has gone (the hold hands
//   it over, and that pass waits a second at most) and its threads have
//   ended (the loop's later passes look, without waiting). The quit's end
//   (QVLDestroyCalibratorForQuit) waits within its bound and leaves one still
//   in use to the process's exit, named on standard error. Two may live at
//   once; the process-wide slots are the latest one's.
// - GL: a context made current outside a window's frame holds the frame turn
//   (platform::GLFrameTurn) for as long as it stays current: a GLCurrentScope
//   (a view's currentContextFor) takes the turn and puts back what was current
//   before; a context made current without the turn is reported
//   (makeGLCurrent). An image document's lock comes after the turn, as in a
//   frame.
//
// Lifetimes, for the whole program: every thread the client starts has an
// owner that ends it and waits for its end before anything the thread uses
// goes, and no thread of ours is left detached past its owner
// (foundation/ThreadedTask.h: a task's thread is joined by its owner, or, for
// a task that frees itself, by the process's list; ThreadCensus.h counts
// each thread of ours while it runs). What a thread reaches by pointer lives
// until that thread has ended, or the thread holds it (a shared_ptr taken
// under a short lock). The owners:
// - The viewer thread: its instance (adoptViewerThread), which waits for it
//   in waitForRenderIdle, before the teardown goes on. The thread carries a
//   cancel of its own for its loop, which the wait requests first: its own
//   device calls (the measurement panel's readings) end within a second,
//   quietly, and a run step they cut short queues nothing. The thread's end
//   requests it too, and what the thread leaves queued on the layout runs
//   on the main loop under it (shell/MainThreadTick.h tickImageViews), so
//   no turn of the main loop waits for an instrument. A managed
//   display's profile load is the exception: it sees no cancel, since a
//   monitor whose table is cut short keeps it half written, and it runs on
//   the viewer thread alone (the first start's too). So the wait has
//   a bound: the page's close waits a second, and a thread still in its
//   loop then asks for the teardown itself as it leaves; a quit waits
//   within its passes' bound, then names the thread and leaves it, with
//   its viewer, to the process's end. Neither costs the save (below).
// - A calibration run (the viewer's, the displays widget's): the process's
//   list of runs. The viewer's teardown asks each run of the viewer to end
//   as a Cancel ends it (ovViewerCalibrationThread::cancelRuns) and goes on,
//   over later passes of the main loop, once each has ended, before the
//   calibrator, its patch and the viewer go; no pass waits for a run. A run
//   still under way 10 s after its cancel is left behind with its
//   calibrator, said in one line on standard error (leaveRuns), and hands
//   the viewer to the main loop as it ends: the viewer is let go on the main
//   loop, never on a run's thread. No run starts for a viewer whose teardown
//   has begun (shell/MainThreadTick.h viewerTeardownBegun).
// - A device wait (spotread's session and its pty, serial and FTDI reads,
//   the simulated devices' and the engine clock's pauses) watches the
//   calling thread's cancel (foundation/Cancellation.h: the run's, the
//   viewer thread's), looking every tenth of a second, and returns well
//   within a second of it, ending what it started (a spotread child is
//   killed and reaped). A stop signal reads as the cancel of every run
//   there, the set-up steps the page's calls run on the main loop included,
//   and of the main loop's own device calls (runMainLoop's cancel); a thread
//   with no cancel, or one installed uncut, sees no stop.
// - A patch task: its patch, which joins it as the patch closes, at the next
//   task's start or at the program's end (endPatchTasks). A patch is closed
//   on its owner's thread whichever hold goes last: a task's last hold hands
//   it to the main loop (calibration/run/patch/ColorPatchGL.h).
// - A row worker: the tiles' pool, ended and joined at the program's end
//   (tiles/RowWorkerPool.h endRowWorkers).
// - A 3D view's lighting build: its build (view3d/LightingBuild.h). The last
//   view's release stops it and waits 50 ms at most; a thread slower to stop
//   is joined by the process's list of tasks. A map is written aside and
//   renamed whole, so a stopped build leaves nothing that reads as built.
// - The program's end runs each owner's end step (foundation/ProcessEnds.h:
//   the tasks that freed themselves, the patch tasks, the row workers), then
//   the census names any thread of ours still running, within what is left
//   of the quit's 10 s.
// - Every quit (the last window, the browser gone, the page's quit,
//   SIGTERM or SIGINT) saves first, before it waits for any thread, run or
//   device, once and whatever bound has passed (shell/MainThreadTick.h
//   saveForTheEnd): the saves kept for the end run (foundation/EndSaves.h:
//   viewer.cfg and the layout, from the copy the viewer publishes after each
//   pass of its UI thread that changed something, never on an idle one),
//   and each calibration run's display gets back the video table the run
//   found (calibration/run/KeptVideoTables.h). Then it ends the viewer and
//   the runs, as the page's close of the proof does (viewer.cfg and the
//   layout saved again, the end's copy withdrawn), its passes within 6 s of
//   the quit's start but 1.5 s at least from their own (a quit whose loop
//   was held past the bound), the runs' wait within 4 s of the start, then
//   puts back the tables of the runs it left, takes the after-loop steps
//   (shell/ClientMain.h endClient), the program's end steps and the census.
//   The quit's watch covers all of that, up to the process's end: the
//   process ends within 10 s of the quit's start whatever a device does, a
//   thread of ours still running then named on standard error and left to
//   the process's exit, which is then _Exit's (shell/program's
//   orvaneRunClient): no static destructor runs under it, and the locks
//   such a thread may still take live to the process's end. A last hold of
//   what the main loop owns that a worker lets go once the loop takes no
//   more work (the browser's shutdown removed its poster) is kept to the
//   process's end, never destroyed on the worker
//   (foundation/MainThreadCalls.h letGoOnMainThread). A stop signal closes a box or chooser that is up,
//   unanswered (foundation/Dialogs.h), and ends the displays widget's wait
//   for a self-calibration; a second one ends the process at once
//   (foundation/StopSignal.h).
// - The X server gone (a desktop session's end): Xlib calls the I/O error
//   handler on the thread whose call found the connection broken, maybe on
//   several at once. Ours is installed where platform opens its connections
//   and where FLTK opens its display, in every program: it runs the saves
//   kept for the end, makes no X call, says so in one line on standard
//   error and ends the process with _exit(1) within a second, running no
//   static destructor under our threads (foundation/LostDisplay.h); a quit
//   under way at that moment has its saves run once between them.
//
// Outside libraries, each under its own thread rules (and a comment where
// it is called):
// - FTGL and FreeType: a face is one thread's at a time. Every FTGL call
//   goes through a font cache record, under that face's lock, held for the
//   one call and taken last (ui/text/Fonts.h); fonts are made and freed
//   under the cache's lock, as FTGL's faces share one FT_Library and list.
// - libxml2: xmlInitParser before any other thread uses it: the start-up's
//   first step (initXmlLibrary, in installUiArea); a document is its owner's.
// - lcms2: a context per thread (threadContext); a transform two threads
//   apply is made with cmsFLAGS_NOCACHE (the display slots, the framework's
//   colour-world cache, the spectral models'); any other is one thread's or
//   applied under its owner's lock.
// - libtiff: a TIFF* is its reader's, one thread at a time (a provider, a
//   TIFFInput); the process-wide handlers and tag extender are set once, by
//   the start-up's first step (installTIFFHandlers).
// - libpng and libjpeg: their structures and error frames are one decode's
//   (tiles/detail/); neither keeps process-wide state.
// - Xlib: XInitThreads before the first connection (runClient's first step,
//   initWindowSystemThreads; Debian's libX11 1.8 also calls it as it loads);
//   every thread then shares the one connection under Xlib's own lock.
// - GLX: a context is current on one thread at a time (makeGLCurrent refuses
//   one another thread holds, which Mesa would allow); GLEW is set up once,
//   under the contexts' lock; Mesa's llvmpipe wants the frame turn (above).
// - FLTK: the main loop's alone (checkOnMainLoop); its lock is taken once
//   there (fltkReady) and by no other thread.
// - fontconfig: never called by us; FLTK's Xft uses it on the main loop.
//
// addDelayedAction, runOnUIThread, clearDelayedActions, the texture requests,
// setNeedsDisplay, setNeedsDisplayLater, drawingThread, the UI-thread
// hand-over and the action and event slots' setters may be called from any
// thread; flushDisplayRequest and sendRedraw belong to the main loop's pass;
// everything else to the UI thread. The shell's fields (name, option,
// viewWindow, view) are set before the instance lists the master and only
// read after.

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Mutex.h"
#include "foundation/ThreadOwner.h"
#include "markup/AttributeValues.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"
#include "shell/ViewportRect.h"
#include "ui/layers/UIThreadCheck.h"
#include "ui/layers/ViewPoint.h"

namespace orvane {

class qvlLayer;
class qvlLayerItem;
class qvlUIObjectsLayer;
class qvlAnnotationsLayer;
class qvlLayerWidget;
class qvlDisplayID;
class qvlUIRender;

class qvlLayerMaster : public ShellLayerMaster, public std::enable_shared_from_this<qvlLayerMaster> {
public:
    /// Receives a delivered action: the owner, the action and two zeros.
    using ActionFunction = std::function<void(const std::shared_ptr<void>& owner, const char* action, int, int)>;
    /// Receives a redraw request.
    using EventFunction = std::function<void(const std::shared_ptr<void>& owner)>;
    /// (owner, image path, cache folder, 1) -> the path of a local copy.
    using ImageFetchFunction =
        std::function<std::string(const std::shared_ptr<void>& owner, const std::string& path,
                                  const std::string& cacheFolder, int)>;
    /// (owner, path, 100, 100, 0, 1) -> the path of a TIFF of the view.
    using PreviewFunction = std::function<std::string(const std::shared_ptr<void>& owner, const std::string& path,
                                                      int, int, int, int)>;
    /// (owner) -> the visible part of the image (six numbers, or none).
    using VisibleAreaFunction = std::function<std::vector<double>(const std::shared_ptr<void>& owner)>;
    /// (owner, x, y, width, height as fractions of the image, from its left
    /// and top) -> the view scrolls to show that part.
    using ShowAreaFunction =
        std::function<void(const std::shared_ptr<void>& owner, double x, double y, double width, double height)>;

    /// A callback and the owner it is for, held weakly.
    template <class F>
    struct Slot {
        std::weak_ptr<void> owner;
        F function;
    };

    qvlLayerMaster(const std::shared_ptr<qvlViewerInstance>& instance, const std::shared_ptr<ShellView>& view);
    ~qvlLayerMaster() override;
    qvlLayerMaster(const qvlLayerMaster&) = delete;
    qvlLayerMaster& operator=(const qvlLayerMaster&) = delete;

    // -- layers ---------------------------------------------------------------
    /// Makes the layer (replacing an earlier one), appends it and returns it.
    /// Throws std::bad_weak_ptr when the master is not held by a shared_ptr.
    std::shared_ptr<qvlAnnotationsLayer> createAnnotationsLayer(int useViewRect);
    std::shared_ptr<qvlUIObjectsLayer> createUIObjectsLayer(int useViewRect);
    std::shared_ptr<qvlAnnotationsLayer> getAnnotationsLayer() const { return mAnnotationsLayer; }
    std::shared_ptr<qvlUIObjectsLayer> getUIObjectsLayer() const { return mUIObjectsLayer; }
    /// Appends unless the same layer is in the list already.
    void addLayer(const std::shared_ptr<qvlLayer>& layer);
    const std::vector<std::shared_ptr<qvlLayer>>& layers() const { return mLayers; }
    /// Releases every layer in order, empties the list, then the owned objects.
    void removeAllLayers() override;
    /// Drops callbacks, providers, the watermark, the layers and the owned
    /// objects. A second call finds nothing left.
    virtual void release();
    /// Destroys the display-identification windows.
    virtual void deleteOwnedObjects();
    const std::vector<std::unique_ptr<qvlDisplayID>>& ownedObjects() const { return mOwnedObjects; }

    // -- the view --------------------------------------------------------------
    ShellViewerRef getViewer() const;
    std::shared_ptr<qvlViewerInstance> getViewerInstance() const { return mViewerInstance.lock(); }
    /// The live viewer instance's viewport record, else (or for a widget
    /// window) the master's own.
    qvlViewportRect* getViewportRect();
    /// The per-frame draw callback of a view: finds the view's master through
    /// its viewer instance, stores the frame's geometry and draws the layers.
    /// x, y, width, height in window pixels; `matrix` 16 floats (column-major).
    static void renderLayersForView(const std::shared_ptr<ShellView>& view, bool offscreen, int x, int y, int width,
                                    int height, bool drawWatermark, float offsetX, float offsetY, float originX,
                                    float originY, float zoom, float dpi, const float* matrix);
    /// Draws every layer in list order, resetting the viewport after each.
    void drawLayers();

    // -- geometry of the last frame (view points, items and layers read it) --
    const qvlRect& viewRect() const { return mViewRect; }
    const qvlRect& layerRect() const { return mLayerRect; }
    void setLayerRect(const qvlRect& rect)
    {
        checkUIThread();
        mLayerRect = rect;
    }
    bool flipped() const { return mFlipped; }
    float displayScale() const { return mDisplayScale; }
    float zoom() const { return mZoom; }
    const std::array<float, 2>& imageOrigin() const { return mImageOrigin; }
    const std::array<float, 2>& viewOffset() const { return mViewOffset; }
    const float* viewMatrix() const { return mViewMatrix.data(); }
    const float* inverseViewMatrix() const { return mInverseViewMatrix.data(); }
    bool hasInverseViewMatrix() const { return mHasInverse; }
    /// Sets the frame geometry as renderLayersForView does (tests and the
    /// image views' own conversions).
    void setFrameGeometry(const qvlRect& viewRect, float zoom, std::array<float, 2> imageOrigin,
                          std::array<float, 2> viewOffset, const float* matrix, float displayScale);
    void setViewMatrix(const float* matrix);

    /// Set when the view's GL window is destroyed or a floating widget takes
    /// over its drawing: textures made for it are gone with the context, and
    /// releasing widgets must not delete their names. Any thread.
    bool glContextGone() const { return mGLContextGone; }
    void setGLContextGone(bool gone) { mGLContextGone = gone; }
    /// The master of a window of its own (a floating widget's, the
    /// measurement patch's): it keeps its own viewport record, since the
    /// instance's belongs to the viewer's view, which another thread draws.
    /// Set by the thread that makes the window, before its first frame.
    bool isWidgetWindow() const { return mWidgetWindow; }
    void setWidgetWindow(bool on)
    {
        checkUIThread();
        mWidgetWindow = on;
    }

    const std::string& resourcesFolder() const { return mResourcesFolder; }
    void setResourcesFolder(const std::string& folder)
    {
        checkUIThread();
        mResourcesFolder = folder;
    }
    platform::WindowHandle viewWindowHandle() const { return viewWindow; }
    std::shared_ptr<ShellView> getImageView() const { return mImageView.lock(); }
    void setImageView(const std::shared_ptr<ShellView>& view)
    {
        checkUIThread();
        mImageView = view;
    }

    // -- the UI thread, deferred actions, redraws, texture requests, properties
    void addDelayedAction(const std::string& action) override;
    /// On the UI thread the task runs at once; from any other thread it is
    /// queued for the UI thread's next pass (before the queued actions), and
    /// the loops wake.
    void runOnUIThread(std::function<void()> task) override;
    void clearDelayedActions() override;
    /// Runs the queued tasks, then the actions. Does nothing on a thread that
    /// is not the UI thread: the actions wait for the one that is. True when
    /// it ran a task or delivered an action.
    bool runDelayedActions() override;
    /// Whether the calling thread is the UI thread: the one that took it, or
    /// while none has, the main loop's.
    bool onUIThread() const { return mUIOwner->calledOnOwner(); }
    /// Reports a call from a thread other than the UI thread (ThreadOwner.h);
    /// while no thread has taken it, the thread that built the master passes
    /// too (UIThreadCheck.h).
    void checkUIThread(orvane::CallPlace where = orvane::CallPlace::current()) const
    {
        mUICheck(where);
    }
    /// The UI thread's owner record: objects of this master keep a copy and
    /// check it, also once the master has gone.
    std::shared_ptr<const ThreadOwner> uiOwner() const { return mUIOwner; }
    /// Besides its UI thread, whoever holds `lock` may change the master's UI
    /// from now on (a measurement patch's: its run and its tasks change it
    /// under the patch's paint lock, the main loop runs its actions). Once,
    /// as the master is set up. The main loop takes that lock as it runs the
    /// actions, so it is marked as one no question is asked under.
    void guardUIBy(std::shared_ptr<myMutex> lock)
    {
        if (lock) lock->markTakenByMainLoop("a master's paint lock");
        mUIOwner->guardBy(std::move(lock));
    }
    /// What the master's objects check: uiOwner and the master's builder.
    const qvlUIThreadCheck& uiThreadCheck() const { return mUICheck; }
    std::thread::id drawingThread() const override { return mDrawingThread.load(); }
    void takeUIThread() override;
    /// Gives the UI (and, for the viewer's images layout, the viewer's
    /// record) to `thread` from now on: a thread about to start, whose first
    /// frame nothing else may change beside it.
    void handUIThreadTo(std::thread::id thread);
    void giveUIThreadBack() override;
    /// "~head~rest": returns the head and leaves the rest in `action`;
    /// anything else returns "" and leaves it.
    static std::string splitInternalAction(std::string& action);
    /// The queued actions, oldest first (tests and diagnostics).
    std::vector<std::string> delayedActions();

    /// Both wake the main loop, whose pass sends the request.
    void setNeedsDisplay();
    void setNeedsDisplayLater();
    bool needsDisplay() const { return mNeedsDisplay; }
    void flushDisplayRequest() override;
    void sendRedraw();

    void addTextureRequest(qvlUIRender* render);
    void removeTextureRequest(qvlUIRender* render, bool takeLock);
    void clearTextureRequests();
    bool processTextureRequests();
    myMutex& textureLock() { return mTextureLock; }

    std::string getGlobalProperty(const std::string& name, const std::string& defaultValue) const;
    void setGlobalProperty(const std::string& name, const std::string& value);

    /// Whether an action callback is set (its owner may have gone): controls
    /// post nothing without one. Any thread.
    bool hasActionReceiver() const { return mHasActionReceiver; }
    void setActionCallback(std::shared_ptr<void> owner, ActionFunction function);
    void setSharedActionCallback(std::shared_ptr<void> owner, ActionFunction function);
    /// The event slots: any thread, while the main loop's pass sends redraws
    /// through them. Hold eventLock() around a change that must not overlap
    /// a call in progress.
    void setMainThreadEventCallback(std::shared_ptr<void> owner, EventFunction function);
    void setSharedMainThreadEventCallback(std::shared_ptr<void> owner, EventFunction function);
    void setImageFetchProvider(std::shared_ptr<void> owner, ImageFetchFunction function);
    void setPreviewProvider(std::shared_ptr<void> owner, PreviewFunction function);
    void setVisibleAreaProvider(std::shared_ptr<void> owner, VisibleAreaFunction function);
    void setVisibleAreaSetter(std::shared_ptr<void> owner, ShowAreaFunction function);
    void setFourthViewCallback(std::shared_ptr<void> owner, EventFunction function);
    const Slot<ImageFetchFunction>& imageFetchProvider() const { return mImageFetch; }
    const Slot<PreviewFunction>& previewProvider() const { return mPreview; }
    const Slot<VisibleAreaFunction>& visibleAreaProvider() const { return mVisibleArea; }
    const Slot<ShowAreaFunction>& visibleAreaSetter() const { return mShowArea; }
    const Slot<EventFunction>& fourthViewCallback() const { return mFourthCallback; }

    // -- mouse, annotations, overlays ---------------------------------------------
    /// Types 0 left press, 1 left release or leave, 2 move, 4 right press
    /// (others count as 1), window pixels. Presses outside the view are
    /// refused; the UI-objects layer is asked first, then the annotations layer.
    bool handleMouseEvent(int type, int x, int y);
    /// Where the last event that reached this master's layers was, in view
    /// coordinates: UI objects test the pointer against it. The drawing thread's.
    const qvlViewPoint& lastMousePoint() const { return mLastMousePoint; }
    void startAnnotation(const std::string& markupId, const std::string& kind, const uiColor& colour);
    void finishCurrentAnnotation();
    void deleteSelectedAnnotation(bool doIt);
    /// Shows, or with show false removes, the identification picture of a display.
    virtual void drawIdImage(int displayIndex, bool show);
    void drawWatermark();
    bool createWatermarkWidget();
    void resetWatermark();
    /// The tooltip item the view shows now (a list's, a text's); dropTooltip
    /// releases and forgets it.
    void setTooltipItem(std::shared_ptr<qvlLayerItem> tooltip)
    {
        checkUIThread();
        mTooltip = std::move(tooltip);
    }
    const std::shared_ptr<qvlLayerItem>& tooltipItem() const { return mTooltip; }
    void dropTooltip() override;

    myLogger& logger() { return mLog; }
    /// Held while the main-thread event callback is called or changed.
    myMutex& eventLock() { return mRedrawLock; }
    /// Held while a view's layouts take their masters down.
    myMutex& renderLock() { return mRenderLock; }

private:
    void deliver(std::string& action, const Slot<ActionFunction>& receiver);

    std::weak_ptr<qvlViewerInstance> mViewerInstance;
    std::weak_ptr<ShellView> mImageView;
    qvlViewportRect mOwnViewport;
    std::shared_ptr<qvlLayerWidget> mWatermark;
    std::shared_ptr<qvlLayerItem> mTooltip;
    std::shared_ptr<qvlAnnotationsLayer> mAnnotationsLayer;
    std::shared_ptr<qvlUIObjectsLayer> mUIObjectsLayer;
    std::vector<std::shared_ptr<qvlLayer>> mLayers;
    qvlRect mLayerRect;
    qvlRect mViewRect;
    bool mFlipped = false;
    float mDisplayScale = 1.0f;
    std::vector<std::unique_ptr<qvlDisplayID>> mOwnedObjects;
    std::map<std::string, std::string> mGlobalProperties;
    std::string mResourcesFolder;
    float mZoom = 1.0f;
    std::array<float, 2> mImageOrigin{0, 0};
    std::array<float, 2> mViewOffset{0, 0};
    std::array<float, 16> mViewMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 16> mInverseViewMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool mHasInverse = true;
    std::atomic<bool> mGLContextGone{false};
    bool mWidgetWindow = false;
    qvlViewPoint mLastMousePoint;

    std::vector<std::string> mDelayedActions;
    std::vector<std::function<void()>> mUITasks;
    myMutex mQueueLock;
    // Shared with the master's objects, which check it in their mutators.
    std::shared_ptr<ThreadOwner> mUIOwner = std::make_shared<ThreadOwner>("a view's UI");
    qvlUIThreadCheck mUICheck;
    std::atomic<std::thread::id> mDrawingThread{};
    // Whether an action callback of either kind is installed: posting
    // threads read it while the thread that builds the view installs and
    // clears them.
    std::atomic<bool> mHasActionReceiver{false};
    // The slots are set by whichever thread builds or binds the view (the
    // viewer thread, a calibration run's, the main loop) and read by the UI
    // thread (actions) and the main loop's pass (events, sendRedraw): swapped
    // and copied under mQueueLock, and called outside it.
    Slot<ActionFunction> mAction;
    Slot<ActionFunction> mSharedAction;
    Slot<EventFunction> mMainThreadEvent;
    Slot<EventFunction> mSharedMainThreadEvent;
    // The main loop's pass takes it to send a redraw.
    myMutex mRedrawLock{{}, "a master's event lock"};
    myMutex mRenderLock;
    // Written by any thread, read by the idle pass.
    std::atomic<bool> mNeedsDisplay{false};
    std::atomic<bool> mNeedsDisplayLater{false};
    std::vector<qvlUIRender*> mTextureRequests;
    myMutex mTextureLock;

    Slot<ImageFetchFunction> mImageFetch;
    Slot<PreviewFunction> mPreview;
    Slot<VisibleAreaFunction> mVisibleArea;
    Slot<ShowAreaFunction> mShowArea;
    Slot<EventFunction> mFourthCallback;
    myLogger mLog;
};

/// make_shared of a master for the instance's view: what the viewer
/// instance's makeSharedLayerMaster service makes.
std::shared_ptr<qvlLayerMaster> makeSharedLayerMaster(const std::shared_ptr<qvlViewerInstance>& instance,
                                                      const std::shared_ptr<ShellView>& view);
/// Makes makeSharedLayerMaster the viewer services' master maker (the ui
/// area's start-up does).
void installLayerMasterFactory();

} // namespace orvane
