#pragma once

// What the shell needs of the layers that own the desktop viewer, its image
// documents and layer masters, the download queue, the calibrator, the UI
// toolkit and the proof-session model. Those layers install their parts here
// at start-up; until one does, the shell finds nothing there and every caller
// takes its "nothing there" path. Tests install recording fakes.
//
// Threads: the setters and getters may run on any thread (each slot set is
// copied under a lock); what a slot does runs on the caller's thread, which
// is the main thread unless a member says otherwise.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CallPlace.h"
#include "platform/NativeWindow.h"

namespace orvane {

class qvlViewerInstance;
using ViewerInstancePtr = std::shared_ptr<qvlViewerInstance>;

/// The proof-session record and the server preferences of the session model:
/// the shell only passes them along.
class ViewerParameters;
class qvlProofNote;
class ServerPrefs;
using ViewerParametersRef = std::shared_ptr<ViewerParameters>;

/// A view (window) that image documents and widgets draw into.
class ShellView {
public:
    virtual ~ShellView() = default;
    /// The view's native window; 0 until it has one.
    platform::WindowHandle window = 0;
    /// The viewer instance the view belongs to.
    std::weak_ptr<qvlViewerInstance> instance;
};
using ShellViewRef = std::shared_ptr<ShellView>;

/// A layer master of one view, as the viewer instance keeps it. The fields
/// belong to the main thread; the action queue has its own lock.
///
/// The view's UI belongs to the thread that runs its queue (the UI thread,
/// see LayerMaster.h): the viewer thread takes the queues of the masters it
/// draws for as long as its loop runs; until then, and after, the main loop
/// runs them.
class ShellLayerMaster {
public:
    virtual ~ShellLayerMaster() = default;
    /// Queues an action string (under the queue's lock; any thread).
    virtual void addDelayedAction(const std::string& action) = 0;
    /// Queues a task for the UI thread, or runs it at once on that thread.
    /// Any thread.
    virtual void runOnUIThread(std::function<void()> task) = 0;
    /// Takes the whole queue and runs its tasks and actions; on a thread
    /// other than the UI thread it does nothing. True when it ran any.
    virtual bool runDelayedActions() = 0;
    /// The thread that last drew the master's layers (none before a frame).
    virtual std::thread::id drawingThread() const = 0;
    /// The calling thread becomes the UI thread, resp. gives it back to the
    /// main loop if it is.
    virtual void takeUIThread() = 0;
    virtual void giveUIThreadBack() = 0;
    /// Sends a pending redraw request.
    virtual void flushDisplayRequest() = 0;
    /// Empties the queue.
    virtual void clearDelayedActions() = 0;
    /// Tells every layer to release itself, then cleans up.
    virtual void removeAllLayers() = 0;
    /// Releases the tooltip item the master holds.
    virtual void dropTooltip() = 0;

    // Written before the viewer instance lists the master (addImageView, the
    // master's constructor) and never after: any thread reads them.
    std::string name;
    int option = 0;
    bool closed = false;
    std::weak_ptr<ShellView> view;
    /// The view's native window, given by the instance when it adds the view.
    platform::WindowHandle viewWindow = 0;
};
using ShellLayerMasterRef = std::shared_ptr<ShellLayerMaster>;

class ShellDownloadObject;

/// Whoever waits for a file the browser downloads: an image document's tile,
/// a widget's list entry or a downloader's file.
class DownloadReceiver {
public:
    virtual ~DownloadReceiver() = default;
    /// The file is at `path` until this returns ("" when the download failed).
    /// `status` is the HTTP status of the answer, 0 when none came: a 404
    /// says the file is not on the server, anything else may pass.
    virtual void fileArrived(ShellDownloadObject& object, const std::string& url, const std::string& path,
                             int status) = 0;
    /// A URL notification (downloaders only); the object stays queued.
    virtual void urlNotified(ShellDownloadObject&, const std::string& /*url*/) {}
};

/// One queued browser download.
class ShellDownloadObject {
public:
    virtual ~ShellDownloadObject() = default;
    virtual std::string key() const = 0;
    virtual std::string url() const = 0;
    /// "renderer" (an image document's tile), "widget", or a downloader's kind.
    virtual std::string requesterKind() const = 0;
    /// The requester by its kind, or none when it has gone.
    virtual std::shared_ptr<DownloadReceiver> lockDocument() = 0;
    virtual std::shared_ptr<DownloadReceiver> lockWidget() = 0;
    virtual std::shared_ptr<DownloadReceiver> lockDownloader() = 0;
    /// Stamps the object with the multimedia-timer time in milliseconds.
    virtual void stamp(unsigned milliseconds) = 0;
};
using ShellDownloadObjectRef = std::shared_ptr<ShellDownloadObject>;

/// The process-wide queue of browser downloads.
class ShellDownloadQueue {
public:
    virtual ~ShellDownloadQueue() = default;
    virtual bool suspended() const = 0;
    /// The first object whose key equals `key` exactly, or none.
    virtual ShellDownloadObjectRef findObjectById(const std::string& key) = 0;
    /// Removes the object from the queue and deletes it.
    virtual void findObjectId(const ShellDownloadObjectRef& object) = 0;
};

/// The viewer's current proof image.
class ShellProofImage {
public:
    virtual ~ShellProofImage() = default;
    virtual void setImageLocked(bool locked) = 0;
    virtual void onNewNoteAdded(int noteId) = 0;
};

/// One open image document of the viewer.
class ShellImageDocument {
public:
    virtual ~ShellImageDocument() = default;
    virtual int proofImageId() const = 0;
    /// The text the viewer's toggleFX takes.
    virtual std::string identifyingText() const = 0;
    /// The two layout position values a replacement document receives.
    virtual std::array<double, 2> layoutPosition() const = 0;
};
using ShellImageDocumentRef = std::shared_ptr<ShellImageDocument>;

/// The desktop viewer (qvlViewer) as the shell drives it, on its view's UI
/// thread (LayerMaster.h): the page's answers reach it through the
/// instance's onViewerUIThread.
class ShellViewer {
public:
    virtual ~ShellViewer() = default;

    // -- the page's answers
    virtual void onSignoffCalculated(std::vector<std::string> list) = 0;
    virtual void onLoginStatus(const std::string& status) = 0;
    virtual void onNotifyCloseProof() = 0;
    virtual void onSpotsUpdated() = 0;
    virtual void addAdaptedColorToLibrary() = 0;
    virtual void download4PrintURLReady(const std::string& url) = 0;
    /// Empty while no proof is open.
    virtual std::shared_ptr<ShellProofImage> currentImage() = 0;

    // -- the instance's accessors
    /// The record's (qvlViewerInstance::recordOwner): a call from another
    /// thread is reported at `where`. So is proofParameters.
    virtual ServerPrefs* getServerPrefs(orvane::CallPlace where = orvane::CallPlace::current()) = 0;
    virtual bool makeCurrentContextGL() = 0;
    virtual bool closeTextInput() = 0;
    virtual void setCalibrationOption(bool value) = 0;
    /// The images layout's layer master, or none. Any thread: the instance
    /// asks it to find the viewer's UI thread.
    virtual ShellLayerMasterRef layoutLayerMaster() = 0;
    /// Hands an action to the images layout's own queue.
    virtual void addLayoutDelayedAction(const std::string& action) = 0;

    // -- teardown
    virtual void closeProof() = 0;
    virtual void releaseUI() = 0;
    virtual void destroyView() = 0;

    // -- proof updates
    virtual ViewerParameters* proofParameters(orvane::CallPlace where = orvane::CallPlace::current()) = 0;
    /// The record's proof images were just replaced by an update's; the old
    /// ones live until the update ends. Whatever points at one finds its
    /// successor now.
    virtual void proofImagesReplaced() {}
    /// Clears and deletes the read-only record (when there is one) and keeps `fresh`.
    virtual void replaceReadOnlyParameters(ViewerParametersRef fresh) = 0;
    virtual std::vector<ShellImageDocumentRef> openDocuments() = 0;
    virtual void toggleFX(const std::string& text) = 0;
    /// Sets the thumbnail-bar member to 0.
    virtual void resetThumbnailBar() = 0;
    virtual void createThumbnailBar(const std::string& group, int a, int b, int c) = 0;
    virtual void buildToolbar() = 0;
    virtual void updateCalibrateButtonForCurrentDisplay(int value) = 0;
    virtual void updateThumbnails() = 0;
    virtual void setRestoreViewFlag(bool value) = 0;
    /// A replacement document for the image address, placed as the old one was.
    virtual ShellImageDocumentRef replaceImage(const std::string& address, std::array<double, 2> position) = 0;
    virtual void selectImage(const ShellImageDocumentRef& document) = 0;
    virtual std::string currentPanelName() = 0;
    virtual void togglePanel(const std::string& name, bool open) = 0;
    virtual void hideActivePopup() = 0;
    virtual int toolbarLock() = 0;
    virtual void setToolbarLock(int value) = 0;
    virtual bool noteEditFlag() = 0;
    virtual void queryCurrentImageAnnotations() = 0;
    virtual void createNotesPanel() = 0;
    /// The page stored the note under that id: its item in the notes panel.
    virtual void addNoteItem(qvlProofNote& /*note*/, int /*id*/) {}
    /// Loads the current image's notes into its annotations layer.
    virtual void loadCurrentImageNotes() {}

    // -- the calibrator's answers for the calibration dialog and the booth
    virtual void setDisplayPlugins(const std::vector<std::string>&) {}
    virtual void setSensorPlugins(const std::vector<std::string>&) {}
    virtual void setCalibratorVersionText(const std::string&) {}
    /// The result of a booth selection: the viewer updates its booth state and offset.
    virtual void onViewboothSelected(bool) {}
};
using ShellViewerRef = std::shared_ptr<ShellViewer>;

/// The viewer controller's services.
struct ViewerServices {
    /// A viewer for the instance; it keeps a back reference.
    std::function<ShellViewerRef(const ViewerInstancePtr& instance)> makeSharedViewer;
    /// A layer master for the instance and the view.
    std::function<ShellLayerMasterRef(const ViewerInstancePtr& instance, const ShellViewRef& view)> makeSharedLayerMaster;
    /// Builds the viewer parameters, launches the viewer and starts its thread.
    std::function<void(const ViewerInstancePtr& instance, const std::string& serverUrl, int proofImageID,
                       const std::string& viewerXml, const std::string& permissionsXml,
                       const std::string& versionsXml, void* pointer, bool flag)>
        startViewerThread;
    /// The splash window: shown centred on a display, faded, removed.
    std::function<void(const std::string& path, int displayIndex)> splashShow;
    std::function<void(int alpha)> splashSet;
    std::function<void()> splashHide;
};
void setViewerServices(ViewerServices services);
ViewerServices viewerServices();

/// The calibrator's life (one per process) and the settings the exports pass on.
struct CalibratorServices {
    /// Creates the calibrator for the instance; true when it exists afterwards.
    std::function<bool(const ViewerInstancePtr& instance, const std::string& resourcesFolder, const std::string& text)>
        create;
    std::function<void()> destroy;
    /// The quit's destroy: as destroy, then waits up to the time given for
    /// the calibrators still in use and destroys each once it is free; one
    /// still held then is left to the process's exit. True when none was
    /// left. The main loop's thread, after its loop.
    std::function<bool(std::chrono::milliseconds)> destroyForQuit;
    std::function<bool()> exists;
    /// The calibration runs of `viewer` (all of them: null), which a
    /// viewer's teardown and a quit end, on the main loop, before the
    /// calibrator or the viewer goes. None of these waits: the teardown's
    /// passes look again until the runs have ended, or leave them.
    /// cancelRuns asks each to end as a Cancel does (the video table goes
    /// back, the patch closes); runsUnderWay names those still in their body
    /// (those left aside); leaveRuns leaves those to end by themselves, what
    /// they hold of the viewer let go on the main loop, and names them.
    std::function<void(const ShellViewer* viewer)> cancelRuns;
    std::function<std::vector<std::string>(const ShellViewer* viewer)> runsUnderWay;
    std::function<std::vector<std::string>(const ShellViewer* viewer)> leaveRuns;
    /// Puts back on each display the video table a run under way found
    /// there, from the copy the run kept as it began, without waiting for
    /// the run: the quit's first step, and again once it has left the runs
    /// that did not end. Any thread.
    std::function<void()> restoreVideoTables;
    /// The calibrator's two boolean switch operations.
    std::function<void(bool first, bool second)> setSwitches;
    std::function<void(std::intptr_t callback, std::intptr_t context)> setAlertCallback;
    std::function<void(bool flag)> setBoldFontAsNormal;
    /// The measurement patch test window for the calibrator's viewer instance.
    std::function<void()> createWindowTest;
    /// Selects again the sensor plug-in chosen last, when one is stored.
    std::function<void()> reselectSensorPlugin;
    /// The names of the calibrator's displays, in its order.
    std::function<std::vector<std::string>()> displays;
};
void setCalibratorServices(CalibratorServices services);
CalibratorServices calibratorServices();

/// The UI toolkit's text-input manager and event processing.
struct ToolkitServices {
    std::function<bool()> inputWindowsOpen;
    /// Sets the close-pending flag and closes every input window; true when it did.
    std::function<bool()> closeAllInputIfPending;
    /// The input manager's per-pass step.
    std::function<void()> inputManagerStep;
    /// The input toolkit's per-pass call (when it reports pending events).
    std::function<void()> toolkitEventsStep;
    /// Closes every native text-input window (a click on a panel does).
    std::function<void()> closeAllInputWindows;
    /// Destroys the window of the first editor waiting for removal and
    /// deletes it (a layout that stops drawing calls it).
    std::function<void()> removeFromRunningLoop;
};
void setToolkitServices(ToolkitServices services);
ToolkitServices toolkitServices();

/// Process-wide switches of the toolkit and the tile engine that the viewer
/// instance moves around blocking work; the shell keeps the one record. Read
/// by the threads that draw, hence atomic. The changes of several switches
/// (suspendInteraction, resumeInteraction, reset) come from several threads
/// (a calibration run's thread, the viewer thread, the main loop) and each is
/// one step under the record's own lock; a single switch may be set without
/// it. Any thread.
struct ToolkitSwitches {
    std::atomic<bool> textTextureDeferral{false};
    std::atomic<bool> layerWidgetDefault{true};
    /// Set while pages render for printing: annotations draw at full
    /// opacity without highlight (the toolkit's isPrintRendering).
    std::atomic<bool> annotationDraw{false};
    std::atomic<bool> renderDraw{false};
    std::atomic<bool> renderToTexture{false};
    std::atomic<bool> widgetTextureDraw{false};
    std::atomic<bool> forceHybrid{false};
    std::atomic<bool> forceHybridSaved{false};

    /// Around blocking work: texture work deferred, widgets drawn by
    /// texture, the saved hybrid choice back in force.
    void suspendInteraction();
    /// After it: the deferral lifted, the hybrid choice saved and forced on.
    void resumeInteraction();
    /// Back to the values at start.
    void reset();

private:
    std::mutex myChangeLock;
};
ToolkitSwitches& toolkitSwitches();

enum class UploadKind { profile, colourFile, substrateFile };

/// One of the three process-wide upload records of the session model.
struct UploadRecord {
    bool active = false;
    int context = 0;
    std::shared_ptr<void> owner;
    std::string fileName;
    int chunk = 0;
    int chunkTotal = 0;
    std::function<int(int context, std::shared_ptr<void> owner, int percent)> progress;
    std::function<int(int context, std::shared_ptr<void> owner, const std::string& fileName)> completion;
};

/// The proof-session model and the proof-server calls.
struct SessionModelServices {
    std::function<ViewerParametersRef(const ViewerInstancePtr& owner)> makeViewerParameters;
    std::function<bool(ViewerParameters& record, const std::string& viewerXml, const std::string& permissionsXml,
                       const std::string& versionsXml)>
        parseViewerParms;
    /// Ids of the proof images whose description changed.
    std::function<std::vector<int>(ViewerParameters& current, ViewerParameters& fresh)> updateFrom;
    std::function<bool(ViewerParameters& record, const std::string& xml)> parseImageNotes;
    std::function<void(ShellViewer& viewer)> loadImageNotes;
    /// The path text of the proof image with that id, or none.
    std::function<std::optional<std::string>(ViewerParameters& record, int proofImageId)> proofImagePath;
    std::function<std::string(ViewerParameters& record)> serverUrl;
    /// Forgets the lazily made default server preferences.
    std::function<void()> forgetDefaultServerPrefs;
    std::function<void(const std::string& text, bool send)> sendServerPrefsUpdate;
    /// On the preferences getServerPrefs gives.
    std::function<void(const std::string& text)> receiveCompanyPrintProcesses;
    std::function<void()> openPendingWidget;
    std::function<void()> requestWSDLLoad;
    std::function<void(const std::string& text)> startGetProof;
    /// The record of a kind (none while the session model has none).
    std::function<UploadRecord*(UploadKind kind)> uploadRecord;
    std::function<void(int profileId)> reportProfileUploadFailure;
    std::function<void(int profileId)> callS_APIAddProfileRecordV6;
    std::function<void()> continueProfileUpload;
    std::function<void()> callS_APIImportColorLibrary;
    std::function<void()> callS_APIImportSubstrate;
};
void setSessionModelServices(SessionModelServices services);
SessionModelServices sessionModelServices();

/// The download layer's process-wide queue (none until that layer installs it).
void setDownloadQueue(ShellDownloadQueue* queue);
ShellDownloadQueue* getDownloadQueue();

} // namespace orvane
