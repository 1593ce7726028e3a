#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "shell/ViewerPorts.h"

namespace orvane {

/// The queued viewer start and the teardown state of the viewer. Every field
/// is read and written under the record's lock; callers get copies.
struct PendingViewerStart {
    bool pendingStart = false;
    std::string serverUrl;
    int proofImageID = 0;
    std::string viewerXml;
    std::string permissionsXml;
    std::string versionsXml;
    std::string lastProofUpdate;
    bool destroyRequested = false;
    bool disconnectedReady = false;
    bool disconnectRequested = false;
    /// The viewer whose teardown has begun (its runs cancelled), until it is
    /// destroyed; compared only, never reached through.
    const ShellViewer* tearingDown = nullptr;
};
/// A copy of the record.
PendingViewerStart pendingViewerStart();

/// Records the start for the next tick and logs the proof image id.
void queueDesktopViewerStart(const char* serverUrl, int proofImageID, const char* viewerXml,
                             const char* permissionsXml, const char* versionsXml);
/// Copies the values into the record (replacing queued ones), marks the start
/// pending and makes sure the main loop runs the tick.
void storePendingStart(const std::string& serverUrl, int proofImageID, const std::string& viewerXml,
                       const std::string& permissionsXml, const std::string& versionsXml);
/// Starts the queued viewer unless a teardown is in progress.
void startPendingViewer();
/// The viewer thread's run loop has ended: ask for the teardown. Any thread.
void clearPendingStartBlocks();
/// One step of the teardown, which takes three passes or more: the
/// disconnect pass cancels the viewer's calibration runs as a Cancel does
/// and, once they have ended, closes the proof (viewer.cfg and the layout
/// saved); the next moves on; the destroy pass ends runs started since the
/// same way, then lets the viewer and the calibrator go. A pass never waits
/// for a run: while one has not ended the step is taken again on a later
/// pass (the page and the widgets go on meanwhile), and past the bound
/// (TeardownBounds) the run is left behind to end by itself, said in one
/// line on standard error. The main loop.
void disconnectViewersOnMainThread();
/// Whether the teardown of `viewer` has begun: from the pass that cancels
/// its runs until it has gone. No run starts for such a viewer. Any thread.
bool viewerTeardownBegun(const ShellViewer* viewer);

/// How long the teardown's steps may take. A close of the proof waits
/// `runs` for the runs it cancelled, and `viewerThread` for the viewer
/// thread to leave its loop (past it the thread asks for the teardown as it
/// leaves); a quit's passes, its wait for the viewer thread included, take
/// `quitPasses` from the quit's start in all, but `leastQuitPasses` at
/// least from the moment they begin (a quit whose loop was held past the
/// bound; never more than half the bound), of which the runs may take until
/// `quitRuns` after the start (in a late quit, the same share of that
/// least); its wait for a calibrator still in use ends `quitCalibrator`
/// after the start.
struct TeardownBounds {
    std::chrono::milliseconds runs{10000};
    std::chrono::milliseconds viewerThread{1000};
    std::chrono::milliseconds quitRuns{4000};
    std::chrono::milliseconds quitPasses{6000};
    std::chrono::milliseconds leastQuitPasses{1500};
    std::chrono::milliseconds quitCalibrator{7000};
};
TeardownBounds teardownBounds();
/// Tests shorten them; the defaults again with {}.
void setTeardownBounds(TeardownBounds bounds);

/// What every quit does before it waits for anything: the saves published
/// for the end run (foundation/EndSaves.h: viewer.cfg and the layout, from
/// what the viewer last published, whatever its thread is doing) and each
/// run's display gets back the video table the run found. Any thread; it
/// waits for no thread, run or device.
void saveForTheEnd();
/// Every quit's first step, after the main loop: saveForTheEnd, then each
/// viewer thread ends and is waited for, each viewer is taken down as the
/// page's close takes it down (its runs ended, its proof closed: viewer.cfg
/// and the layout saved again), then any run or calibrator left. Its waits
/// take at most the quit's bounds from `start` (the stop signal, or the end
/// of the loop), its passes at least leastQuitPasses, and they say so on
/// standard error when the bound is reached; the end goes on then. A viewer
/// thread still in its loop then (a step that sees no cancel) is named and
/// left to the process's end with its viewer. Main thread.
void endViewersForQuit(std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now());
/// Clears the last proof update and the teardown flags; the queued start stays.
void resetPendingStart();
/// The last Base64 proof update the page sent.
void setLastProofUpdate(const std::string& text);
std::string lastProofUpdate();

/// Every layer master's deferred actions, resp. pending redraws. A viewer's
/// layout is its thread's while that runs; what the thread leaves queued
/// runs here under its cancel (qvlViewerInstance::viewerThreadCancel).
void tickImageViews();
void tickLayerMasters();

/// The per-pass work of the main loop; always 0 (the loop goes on).
int mainThreadCallback();
/// The windows made on the main thread (the floating widgets') are pumped by
/// it: their layer installs the pump each pass runs last.
void setMainThreadWindowPump(std::function<void()> pump);

/// Asks the page for the proof list ("showProofList(1, 'text');").
void requestShowProofList(bool flag, const std::string& text);
/// Hands a finished download to the host; false without a download slot.
bool notifyDownloadToHost(ShellDownloadObject& download);

/// Back to the start values (tests).
void resetPendingViewerStartForTest();

} // namespace orvane
