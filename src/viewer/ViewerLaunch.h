#pragma once

// The start of the desktop viewer: the queued start (the shell's
// startPendingViewer) becomes a session record, a viewer on the main thread
// with its desktop window and the proof open in it, and the viewer thread,
// which loads the managed displays' profiles (seconds for some monitors:
// the main loop's quit must not wait behind them), then pumps the window's
// messages until the window goes, a quit for it comes or the instance's busy
// flag is set, then asks the main thread to take the viewer down and tells
// the page. An instance has one viewer thread at
// most: a start while it runs is handed to it, and its pass opens the proof
// (a start it can no longer open goes back to the main loop's queue, for
// after the teardown).
//
// Threads: startViewerCommon on the thread that opens the proof; launchViewer
// and startViewerThread on the main loop; runViewerThread and runUIThreadPass
// on the viewer thread. The viewer thread is a task its instance adopts
// (adoptViewerThread) and joins: its end is waited for with the instance's
// waitForRenderIdle, which first requests the cancel the thread installs
// for its loop (qvlViewerInstance::viewerThreadCancel): its own device calls
// end then.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "shell/ViewerPorts.h"

namespace orvane {

class ViewerParameters;

/// While set, the viewer's zoom-mode update puts each image back into its
/// saved layout cell (opening a proof sets it, a split view clears it).
extern std::atomic<bool> restoreLayoutPositions;

/// The text from three places after the first ':' or '/' of the address
/// (host and path for "scheme://host/path"); an address with neither is
/// taken whole, one too short gives "".
std::string viewerServerAddress(const std::string& url);

/// The session record of a start: parsed from the session XML; on success
/// the request's address gives its server URL and cache folder and the
/// selected proof image id is kept. A record that cannot be read keeps its
/// defaults and the start goes on.
std::shared_ptr<ViewerParameters> startViewerCommon(const ViewerInstancePtr& instance, const std::string& url,
                                                    int proofImageID, const std::string& viewerXml,
                                                    const std::string& permissionsXml,
                                                    const std::string& versionsXml);
/// The instance's viewer (made when it has none) started on the record, on
/// the main loop while no viewer thread runs (the first start), its managed
/// displays' profiles loaded unless `loadProfiles` leaves them to the viewer
/// thread. Always true.
bool launchViewer(const std::shared_ptr<ViewerParameters>& record, bool loadProfiles = true);
/// With no viewer thread: startViewerCommon, launchViewer, then the viewer
/// thread. With one, the start is handed to it (qvlViewerInstance::
/// claimOrHandStart) and nothing here waits for it.
void startViewerThread(const ViewerInstancePtr& instance, const std::string& url, int proofImageID,
                       const std::string& viewerXml, const std::string& permissionsXml,
                       const std::string& versionsXml);
/// The viewer thread's body (run by startViewerThread on a detached thread),
/// which first loads the proof's managed displays' profiles when asked.
void runViewerThread(const std::shared_ptr<ViewerParameters>& record, bool loadProfilesFirst = false);
/// One pass of the viewer thread's UI work between its window messages: it
/// opens a proof handed to it, then becomes the UI thread of each master of
/// the instance it has drawn and runs their queued tasks and actions. True
/// when it did any of that: the pass may have changed the viewer's record.
bool runUIThreadPass(qvlViewerInstance& instance);

/// How the pump waits between passes: given the 3 ms the loop leaves at
/// least, it waits on until the window has a message or the thread's next
/// timer is due (platform::waitForMessages). Tests replace the wait.
void setViewerPumpSleep(std::function<void(int milliseconds)> sleep);

/// Puts the start and the splash operations into the shell's viewer
/// services. Done once at start-up; tests call it again.
void installViewerLaunch();

} // namespace orvane
