#include "viewer/ViewerLaunch.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "colour/DisplayList.h"
#include "documents/DownloadQueue.h"
#include "documents/ImageDocument.h"
#include "documents/LayoutViewDesktop.h"
#include "foundation/Cancellation.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/MainThreadCalls.h"
#include "foundation/Path.h"
#include "platform/GLContext.h"
#include "platform/NativeWindow.h"
#include "session/ViewerParameters.h"
#include "session/ViewerParmsReader.h"
#include "shell/ClientMain.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"
#include "viewer/ActionRouter.h"
#include "viewer/DocumentImageView.h"
#include "viewer/ImageViewCallbacks.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatures.h"

namespace orvane {

std::atomic<bool> restoreLayoutPositions{false};

namespace {

myLogger channel(const char* name)
{
    myLoggerSettings settings;
    settings.name = name;
    return myLogger(settings);
}

// Never destroyed: a viewer thread may still pump while the program exits
// (a quit waits for it, the end of a test program need not).
std::mutex& theSleepMutex = *new std::mutex;
std::function<void(int)>& theSleep = *new std::function<void(int)>;

void pumpSleep(int milliseconds)
{
    std::function<void(int)> sleep;
    {
        std::lock_guard lock(theSleepMutex);
        sleep = theSleep;
    }
    if (sleep)
        sleep(milliseconds);
    else
        platform::waitForMessages(std::chrono::milliseconds(milliseconds));
}

std::shared_ptr<qvlViewerInstance> instanceOf(const ViewerParameters& record)
{
    return std::dynamic_pointer_cast<qvlViewerInstance>(record.owner.lock());
}

using ViewerStart = qvlViewerInstance::ViewerStart;

// Outside the turn: loading the managed displays' profiles changes the
// calibrator's settings, whose writers wait for the sensor, and a measuring
// step holds the sensor while its patch takes the turn.
void loadTheProofsProfiles(qvlViewer& viewer)
{
    if (viewer.proofParameters()) viewer.featuresPort->loadManagedDisplayProfiles(false, true);
}

// The profiles load here, or on the viewer thread that follows (the first
// start: the load may take seconds, which the main loop's quit must not wait for).
void openProofIn(qvlViewer& viewer, const std::shared_ptr<ViewerParameters>& record, bool loadProfiles = true)
{
    // The proof's views make their contexts and let the last proof's images
    // go, whose frames take the documents' locks inside the frame turn: the
    // turn comes first here too.
    {
        const platform::GLCurrentScope gl;
        viewer.initFromParams(record);
        dbLog("done initFromParams\n");
        viewer.deleteSomeCachedFilesAtStartup();
    }
    // Before the profiles load, which sees no cancel and may hold this
    // thread for seconds: an end meanwhile saves the proof's settings.
    viewer.publishEndSave();
    if (loadProfiles) loadTheProofsProfiles(viewer);
}

// A start handed to the viewer thread while it was on its way out: its
// viewer goes, so the start waits in the main loop's queue for the teardown
// to end, as a start the page asks for meanwhile does.
void giveStartBack(ViewerStart start)
{
    runOnMainThread([start = std::move(start)] {
        // One queued since is newer: it replaces this one, as queued starts
        // replace each other.
        if (pendingViewerStart().pendingStart) return;
        storePendingStart(start.url, start.proofImageID, start.viewerXml, start.permissionsXml, start.versionsXml);
    });
}

// The viewer thread's pass opens a proof the main loop handed it: the
// viewer's record and views are this thread's while its loop runs.
void openHandedStart(qvlViewerInstance& instance, const ViewerStart& start)
{
    dbLog("the running viewer opens another proof\n");
    const std::shared_ptr<ViewerParameters> record = startViewerCommon(
        instance.shared_from_this(), start.url, start.proofImageID, start.viewerXml, start.permissionsXml,
        start.versionsXml);
    if (const auto viewer = std::dynamic_pointer_cast<qvlViewer>(instance.getViewer())) openProofIn(*viewer, record);
}

} // namespace

void setViewerPumpSleep(std::function<void(int milliseconds)> sleep)
{
    std::lock_guard lock(theSleepMutex);
    theSleep = std::move(sleep);
}

std::string viewerServerAddress(const std::string& url)
{
    const std::size_t mark = url.find_first_of(":/");
    if (mark == std::string::npos) return url;
    return mark + 3 < url.size() ? url.substr(mark + 3) : std::string();
}

std::shared_ptr<ViewerParameters> startViewerCommon(const ViewerInstancePtr& instance, const std::string& url,
                                                    int proofImageID, const std::string& viewerXml,
                                                    const std::string& permissionsXml, const std::string& versionsXml)
{
    dbLog("startViewerCommon\n");
    if (instance) instance->suspendViewerInteraction();
    const SessionModelServices session = sessionModelServices();
    std::shared_ptr<ViewerParameters> record =
        session.makeViewerParameters ? session.makeViewerParameters(instance) : nullptr;
    if (!record) record = std::make_shared<ViewerParameters>();
    record->setOwner(instance);
    const bool parsed = session.parseViewerParms
                            ? session.parseViewerParms(*record, viewerXml, permissionsXml, versionsXml)
                            : parseViewerParms(*record, viewerXml, permissionsXml.empty() ? nullptr : &permissionsXml,
                                               versionsXml.empty() ? nullptr : &versionsXml);
    if (parsed) {
        // The cache folder comes from the host and port alone: no path of the
        // address reaches the file system.
        record->setServerAddress(url);
        // No server address, no cache folder: the bare temporary folder is
        // not this proof's to clear.
        if (record->serverHost.empty()) record->tempFolder.clear();
        record->startProofImageID = proofImageID;
    }
    return record;
}

bool launchViewer(const std::shared_ptr<ViewerParameters>& record, bool loadProfiles)
{
    dbLog("launchViewer\n");
    const std::shared_ptr<qvlViewerInstance> instance = record ? instanceOf(*record) : nullptr;
    if (!instance) return true;
    ShellViewerRef shellViewer = instance->getViewer();
    if (!shellViewer) shellViewer = instance->createViewer();
    const std::shared_ptr<qvlViewer> viewer = std::dynamic_pointer_cast<qvlViewer>(shellViewer);
    setMainLoopCallback(mainThreadCallback);
    if (!viewer) return true;
    // The documents the proof opens draw through the desktop image view.
    if (!imageViewFactory()) installDesktopImageViews();
    installImageViewCallbacks();
    openProofIn(*viewer, record, loadProfiles);
    return true;
}

void startViewerThread(const ViewerInstancePtr& instance, const std::string& url, int proofImageID,
                       const std::string& viewerXml, const std::string& permissionsXml,
                       const std::string& versionsXml)
{
    if (!instance) return;
    // A running viewer opens the proof on its own thread, between its
    // frames: the main loop never waits for it, and it stays the only one.
    if (!instance->claimOrHandStart({url, proofImageID, viewerXml, permissionsXml, versionsXml})) return;
    std::shared_ptr<ViewerParameters> record =
        startViewerCommon(instance, url, proofImageID, viewerXml, permissionsXml, versionsXml);
    dbLog("ready to run\n");
    // The profiles load on the new thread, before its first frame.
    (void)launchViewer(record, false);
    // The layout's master and the viewer's record are the new thread's before
    // it runs: the page row the main loop runs next is queued for it, never
    // run here beside its first frame. It waits for that hand-over, so an
    // early end gives back what it was handed. The instance owns the thread
    // and waits for its end before its teardown goes on.
    auto named = std::make_shared<std::promise<std::thread::id>>();
    auto handed = std::make_shared<std::promise<void>>();
    std::future<std::thread::id> id = named->get_future();
    const auto thread = std::make_shared<ovFunctionTask>(
        "viewer", [record = std::move(record), named, start = handed->get_future().share()]() mutable {
            named->set_value(std::this_thread::get_id());
            start.wait();
            runViewerThread(record, true);
        });
    if (!thread->start()) {
        instance->viewerThreadNotStarted();
        dbLog("the viewer thread could not start\n");
        return;
    }
    const std::thread::id viewerThread = id.get();
    if (const auto viewer = std::dynamic_pointer_cast<qvlViewer>(instance->getViewer()))
        if (const std::shared_ptr<qvlLayerMaster> master = viewer->sharedLayerMaster())
            master->handUIThreadTo(viewerThread);
    handed->set_value();
    instance->adoptViewerThread(thread);
}

bool runUIThreadPass(qvlViewerInstance& instance)
{
    bool acted = false;
    if (std::optional<ViewerStart> start = instance.takeHandedStart()) {
        openHandedStart(instance, *start);
        acted = true;
    }
    // The masters this thread draws are its own: their actions and tasks run
    // here, between frames, never beside a frame on another thread.
    const std::thread::id self = std::this_thread::get_id();
    for (const ShellLayerMasterRef& master : instance.layerMasters()) {
        if (master->drawingThread() != self) continue;
        master->takeUIThread();
        if (master->runDelayedActions()) acted = true;
    }
    return acted;
}

void runViewerThread(const std::shared_ptr<ViewerParameters>& record, bool loadProfilesFirst)
{
    const myLogger log = channel("RUNLOOP");
    dbLog("runViewerThread\n");
    const std::shared_ptr<qvlViewerInstance> instance = record ? instanceOf(*record) : nullptr;
    if (!instance) return;
    if (!instance->enterViewerThread()) {
        log.printYellow("another thread runs this viewer: this one does not\n");
        return;
    }
    // The device calls this thread makes (the measurement panel's readings)
    // end at the viewer's end, which waits for this thread (waitForRenderIdle).
    const CancelScope cancel(instance->viewerThreadCancel());
    dbLog("start runloop\n");
    if (instance->isBusy()) {
        // A terminate that came before the loop began ends the viewer all the same.
        log.printYellow("terminated before the loop began\n");
    } else if (const auto viewer = std::dynamic_pointer_cast<qvlViewer>(instance->getViewer())) {
        // The layout's master is this thread's before its first frame: an
        // action the main loop ran beside that frame would change what it draws.
        const std::shared_ptr<qvlLayerMaster> master = viewer->sharedLayerMaster();
        if (master) master->takeUIThread();
        // Lists are built outside the router's dispatch too (a set-up step, a
        // panel's refresh): they act on the thread's current master.
        const CurrentLayerMasterScope current(master);
        // What a pass that did something changed is published for the end
        // as the pass ends; an idle pass composes nothing.
        bool changed = false;
        const auto publish = [&] {
            if (std::exchange(changed, false)) viewer->publishEndSave();
        };
        // The end save was published before: a quit meanwhile leaves this
        // thread to its load and saves without it.
        if (loadProfilesFirst) {
            loadTheProofsProfiles(*viewer);
            changed = true;
        }
        log.printYellow("start loop\n");
        for (platform::WindowHandle window; (window = viewer->desktopWindowHandle()) != 0;) {
            platform::QueuedMessage message;
            const int taken = platform::peekWindowMessage(window, message);
            if (taken < 0) break;
            if (taken > 0) {
                if (message.message == platform::kMessageQuit) break;
                (void)platform::dispatchWindowMessage(window, message);
                changed = true;
                if (instance->isBusy()) break;
            }
            if (runUIThreadPass(*instance)) changed = true;
            publish();
            if (instance->isBusy()) break;
            pumpSleep(3);
            if (instance->isBusy()) {
                dbLog("terminating runloop\n");
                break;
            }
        }
        publish();
    }
    dbLog("leaving runloop\n");
    // The teardown and whatever is still queued run on the main loop now.
    for (const ShellLayerMasterRef& master : instance->layerMasters()) master->giveUIThreadBack();
    log.printYellow("OUT of loop\n");
    // Only a viewer there is to take down asks for the teardown: a request
    // nobody answers would hold back every later start.
    if (instance->getViewer()) {
        log.printYellow("schedule destroy\n");
        clearPendingStartBlocks();
    }
    dbLog("exit viewer pthread, notify browser if this is a session\n");
    (void)callJavaScriptV6("window.quitBrowserAppIfSession()");
    log.printYellow("quit\n");
    // Last: a start may make the next viewer thread from here on.
    if (std::optional<ViewerStart> unopened = instance->endViewerThread()) giveStartBack(std::move(*unopened));
}

// ---- the viewer's start ---------------------------------------------------------

platform::WindowHandle qvlViewer::desktopWindowHandle()
{
    platform::WindowHandle window = 0;
    {
        myMutexLock lock(layoutLock);
        if (desktopView) window = desktopView->getWindowHandle();
    }
    return window && platform::isWindow(window) ? window : 0;
}

void qvlViewer::initFromParams(const std::shared_ptr<ViewerParameters>& record)
{
    const bool hadView = bool(desktopView);
    const auto showAgain = [this] {
        if (!desktopView) return;
        desktopView->showWindow(true);
        desktopView->setWindowAlpha(255);
        updateViewport();
    };
    if (hadView) showAgain();
    setParameters(record);
    baseURL = record ? record->serverURL : std::string();
    loadProofConfig();
    if (resourcesFolder.empty()) resourcesFolder = viewerResourcesFolder();
    if (!desktopView) {
        if (config.displays.empty()) config.displays.push_back(0);
        const int index = config.displays.front();
        currentDisplayIndex = index;
        if (getDisplayIndexFromID(getDisplayIDFromIndex(index)) != index) {
            dbLog("Display Index not valid at startup:%d reset to 0\n", index);
            currentDisplayIndex = 0;
            config.displays.front() = 0;
        }
        const int display = config.displays.size() > 1 ? -1 : config.displays.front();
        ui::setUIScaleForDisplay(getDisplayIDFromIndex(display));
        createDesktopView(display, !config.isFloating());
        if (desktopView) {
            desktopView->showWindow(true);
            // X reports no size for a window mapped at the size it was made
            // with: the layout takes it from the window.
            int x = 0, y = 0, width = 0, height = 0;
            if (platform::windowRect(desktopView->getWindowHandle(), x, y, width, height))
                desktopView->resize(width, height);
        }
    }
    buildLayoutContainer();
    registerActionCallback([](const std::shared_ptr<void>& owner, const char* action, int x, int y) {
        if (owner && action) viewerActionRouter(std::static_pointer_cast<qvlViewer>(owner), action, x, y);
    });
    enableEverything();
    featuresPort->createFloatingBar("");
    (void)openProof();
    if (desktopView) desktopView->raiseWindow();
    if (!hadView) showAgain();
}

void qvlViewer::loadProofConfig()
{
    const myLogger log = channel("qvlViewerRun");
    log.print("loadProofConfig\n");
    const ViewerParameters* proof = proofParameters();
    if (!proof) return;
    serverAddress = viewerServerAddress(proof->serverURL);
    config.layoutServerKey = serverAddress;
    config.layoutProofId = proof->proofID;
    config.load(false, true);
    auto& positions = config.imagePositions;
    log.print("%d images position\n", int(positions.size()));
    for (std::size_t i = 0; i < positions.size();) {
        imagePositionEntry& entry = *positions[i];
        log.print("checking if proof image id exists %d\n", entry.proofImageID);
        int found = -1;
        for (std::size_t k = 0; k < proof->images.size(); ++k)
            if (proof->images[k] && proof->images[k]->proofImageID == entry.proofImageID) {
                found = int(k);
                break;
            }
        if (found >= 0) {
            log.print("Yes, it exists, index=%d was %d\n", found, entry.indexInList);
            entry.indexInList = found;
            ++i;
        } else {
            log.print("No, it does not exists\n");
            positions.erase(positions.begin() + std::ptrdiff_t(i));
        }
    }
}

int qvlViewer::findProofImageIndex(int proofImageId)
{
    const ViewerParameters* proof = proofParameters();
    if (!proof) return 0;
    for (std::size_t k = 0; k < proof->images.size(); ++k)
        if (proof->images[k] && proof->images[k]->proofImageID == proofImageId) return int(k);
    return 0;
}

bool qvlViewer::openProof()
{
    const myLogger log = channel("qvlViewerRun");
    log.printBlue("opening proof\n");
    const ViewerParameters* proof = proofParameters();
    if (!proof) return false;
    featuresPort->createThumbnailBar("thumbnails", 0, 135, 0);
    buildToolbar();
    createTopLevelPanel();
    if (auto* queue = dynamic_cast<downloadQueue*>(getDownloadQueue())) queue->setSuspended(false);
    // The managed displays' profiles load once the proof is open (openProofIn).
    scrollThumbnailsToSelection = true;
    restoreLayoutPositions = true;

    const int selected = proof->startProofImageID;
    if (selected >= 0) {
        config.imagePositions.clear();
        const int index = findProofImageIndex(selected);
        log.print("jump to the selected proofImageID: %d at index: %d\n", selected, index);
        openImagesAt(nullptr, index, 1, 1);
    } else {
        log.print("open last selected images\n");
        bool opened = false;
        // A copy: opening images may store positions.
        std::vector<imagePositionEntry> saved;
        for (const auto& entry : config.imagePositions)
            if (entry) saved.push_back(*entry);
        for (const imagePositionEntry& entry : saved) {
            if (entry.indexInLayout < 0) continue;
            std::string url = entry.url;
            if (const std::size_t clone = url.find("/clone/"); clone != std::string::npos) url.resize(clone);
            const std::shared_ptr<qvlImg> image = openImage(entry.indexInLayout, entry.indexInList, url);
            log.print("index=%d, in layout=%d, row=%d, column=%d\n", entry.indexInLayout, entry.indexInList, entry.row,
                      entry.column);
            if (!opened && image) static_cast<qvlImagesLayout&>(*this).selectImage(image);
            opened = opened || image;
        }
        if (!opened) {
            log.print("default to first image\n");
            openImagesAt(nullptr, 0, 1, 1);
        }
    }
    // The panel the settings had open, while a part builds it.
    const std::string panel = config.getText("viewerState:panelSelected", config.panelSelected);
    if (panels().buildsPanel(panel)) {
        togglePanel(panel, true);
        // As a restart leaves it: an unlocked panel waits at its edge.
        hideActivePopup();
    }
    dbLog("proof opened\n");
    return true;
}

void qvlViewer::openImagesAt(const std::string* /*name*/, int start, int count, int step)
{
    const ViewerParameters* proof = proofParameters();
    if (!proof || count <= 0) return;
    if (step <= 0) step = 1;
    std::shared_ptr<qvlImg> first;
    int cell = 0;
    for (int i = 0, index = start; i < count; ++i, index += step) {
        if (index < 0 || std::size_t(index) >= proof->images.size() || !proof->images[std::size_t(index)])
            break;
        const std::shared_ptr<qvlImg> image =
            openImage(cell++, index, proof->images[std::size_t(index)]->imageLocation);
        if (!first) first = image;
    }
    if (first) static_cast<qvlImagesLayout&>(*this).selectImage(first);
    resetMeasureButton();
}

// ---- installing ---------------------------------------------------------------

void installViewerLaunch()
{
    ViewerServices services = viewerServices();
    services.startViewerThread = [](const ViewerInstancePtr& instance, const std::string& url, int proofImageID,
                                    const std::string& viewerXml, const std::string& permissionsXml,
                                    const std::string& versionsXml, void*, bool) {
        startViewerThread(instance, url, proofImageID, viewerXml, permissionsXml, versionsXml);
    };
    services.splashShow = [](const std::string& path, int displayId) { splashShow(path, displayId); };
    services.splashSet = [](int alpha) { splashSetAlpha(alpha); };
    services.splashHide = [] { splashHide(); };
    setViewerServices(std::move(services));
}

} // namespace orvane
