/*
 * Points an image document at its source, asks the owning layout for tiles, files and profiles,
 * and takes in what arrives. setSource has to succeed first, because the request addresses are
 * built from the folders it sets. Each request is marked once and sent through the layout; its
 * delivery returns through onDownloadComplete, which passes it on only while the layout still
 * holds the image. The delivery handlers work under a Guard and queue their calls to the layout
 * with callOutside, so these run after the lock is released. Failed profiles and descriptions wait
 * in a retry table before they are asked for again.
 */
#include "documents/ImageDocument.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <strings.h>

#include "colour/ProfileManager.h"
#include "documents/DownloadQueue.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

// A failed profile or description is asked for again after 2 s, then after
// twice as long each time, at most every minute: asking on every frame
// would send one request a frame for as long as the server lacks it.
constexpr std::int64_t kFirstRetryDelay = 2000;
constexpr std::int64_t kLongestRetryDelay = 60000;

std::int64_t steadyMilliseconds()
{
    using namespace std::chrono;
    // A steady clock, so a change of the system time neither shortens nor stretches a retry pause.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::mutex theClockMutex;
std::function<std::int64_t()> theClock = steadyMilliseconds;

std::int64_t retryClock()
{
    // The clock runs with the mutex held, so a replacement clock must not call setRetryClock.
    std::lock_guard lock(theClockMutex);
    return theClock();
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string withoutTrailingSlashes(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// "..": two dots between separators ("/" or "\") of the URL's path.
bool hasParentStep(const std::string& url)
{
    // The query is cut off first. Only whole components count: "a/../b" is refused, "a/..b" and
    // "a/b?x=.." are not.
    const std::string path = url.substr(0, url.find('?'));
    std::size_t start = 0;
    // start may equal the size after a trailing separator; the empty last component then moves it
    // past the end and the loop stops.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (end - start == 2 && path.compare(start, 2, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

bool liesUnder(const std::string& path, const std::string& folder)
{
    // Compares whole components after resolving "." and "..", so "/tmp/ab" does not lie under
    // "/tmp/a" although the text begins alike. The comparison is purely textual and does not
    // follow symbolic links.
    const std::filesystem::path p = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path f = std::filesystem::path(folder).lexically_normal();
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue; // the trailing "/" of a folder
        if (pi == p.end() || *pi != *fi) return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction, the lock and the calls made outside it

qvlImg::qvlImg(const std::shared_ptr<qvlImagesLayout>& layout) : owner(layout)
{
    paperColor.parse("16777215");
}

qvlImg::~qvlImg()
{
    // shared_from_this no longer works at this point, so nothing that detach runs may call self().
    detach();
    if (rgbTransform) profileManager().deleteTransform(rgbTransform);
}

std::shared_ptr<qvlImg> makeSharedImg(const std::shared_ptr<qvlImagesLayout>& owner)
{
    return std::make_shared<qvlImg>(owner);
}

qvlImg::Guard::Guard(qvlImg& document) : myDocument(document)
{
    // The turn is taken before the document's lock and given back after it. Every Guard must keep
    // this order, or two threads could each hold one and wait for the other.
    myTurn.emplace();
    myDocument.myLock.lock();
    ++myDocument.myLockDepth;
}

qvlImg::Guard::~Guard()
{
    std::vector<std::function<void()>> calls;
    // Only the outermost Guard takes the queue; inner ones leave their calls to it. The calls run
    // in the order they were queued, with lock and turn released, so they may take a Guard again.
    // They must not throw, since an exception leaving a destructor ends the program.
    if (--myDocument.myLockDepth == 0) calls.swap(myDocument.myOutside);
    myDocument.myLock.unlock();
    myTurn.reset();
    for (auto& call : calls) call();
}

void qvlImg::callOutside(std::function<void()> call)
{
    {
        // The thread that holds a Guard can take this lock again while others wait, so a depth
        // above zero seen here belongs to the calling thread. Without a Guard the call runs at
        // once, after this lock is released.
        std::lock_guard lock(myLock);
        if (myLockDepth > 0) {
            myOutside.push_back(std::move(call));
            return;
        }
    }
    call();
}

std::shared_ptr<qvlImg> qvlImg::self()
{
    // Needs a shared pointer that owns the document; in the constructor or destructor it throws
    // std::bad_weak_ptr.
    return std::static_pointer_cast<qvlImg>(shared_from_this());
}

void qvlImg::setRetryClock(std::function<std::int64_t()> clock)
{
    std::lock_guard lock(theClockMutex);
    // An empty function puts the steady clock back.
    theClock = clock ? std::move(clock) : std::function<std::int64_t()>(steadyMilliseconds);
}

bool qvlImg::mayAskAgain(const std::string& key)
{
    const auto it = myRetries.find(key);
    // True for a key that has not failed, one already asked for again, or one whose pause is over.
    // In the last case retryDue ends the pause, so the question itself uses up the permission and
    // the caller should then send the request.
    return it == myRetries.end() || !it->second.waiting || retryDue(key);
}

bool qvlImg::retryDue(const std::string& key)
{
    const auto it = myRetries.find(key);
    // Unlike mayAskAgain, this is false for a key without a failure. It is true once for each
    // pause.
    if (it == myRetries.end() || !it->second.waiting || retryClock() < it->second.notBefore) return false;
    // Asked again now; the next failure doubles the pause.
    it->second.waiting = false;
    return true;
}

void qvlImg::noteFailure(const std::string& key)
{
    Retry& retry = myRetries[key];
    // Repeated failures wait 2, 4, 8, 16 and 32 s, then 60 s each time, as 64 is cut to the limit.
    retry.delay = retry.delay == 0 ? kFirstRetryDelay : std::min(retry.delay * 2, kLongestRetryDelay);
    retry.notBefore = retryClock() + retry.delay;
    retry.waiting = true;
}

// Erasing the entry also forgets the length of the pause, so a later failure starts at 2 s again.
void qvlImg::noteArrival(const std::string& key) { myRetries.erase(key); }

void qvlImg::redrawOwner()
{
    if (const auto layout = owner.lock()) callOutside([layout] { layout->setNeedsDisplay(); });
}

bool qvlImg::isSelectedImage(const std::shared_ptr<qvlImagesLayout>& layout)
{
    return layout && layout->selectedImage().get() == this;
}

// ---------------------------------------------------------------------------
// Downloader slots

ViewerInstancePtr qvlImg::getLayoutMember()
{
    const auto layout = owner.lock();
    return layout ? layout->getViewerInstance() : nullptr;
}

std::shared_ptr<LayoutDownloads> qvlImg::getLayout() { return owner.lock(); }

ShellLayerMasterRef qvlImg::getLayerMaster() { return layerMaster.lock(); }

std::shared_ptr<LayoutDownloads> qvlImg::owningLayout() { return owner.lock(); }

std::string qvlImg::getTileFolder()
{
    Guard guard(*this);
    return tileFolder;
}

void qvlImg::sendThroughLayout(const std::string& kind, const std::string& url, bool withOwnerType)
{
    const auto layout = owner.lock();
    if (!layout) return;
    const auto request = qvlBrowserDownloadObject::makeForLayout(kind, self(), layout, url, {});
    if (withOwnerType) request->ownerType = ownerType;
    (void)layout->getViewerInstance(); // the host is told through the instance, which it does not use
    notifyDownloadToHost(*request);
}

void qvlImg::requestTile(std::string localTilePath)
{
    // The owner is tested before the mark is set: a mark without a request behind it would keep
    // the tile from being asked for later.
    if (!owner.lock() || !markRequested(localTilePath)) return;
    // The server keeps one tile set, in "TIF": an image that stores its
    // CMYK conversion in "TIF_cmyk" still fetches from there. Other folders
    // of a pyramid (a scheme-0 "TileGroup0") are the server's as they are.
    std::string below = tilePathBelowCache(localTilePath);
    std::string url;
    if (below.empty()) {
        url = tileServerFolder + "/TIF/" + myPath(localTilePath).fileName();
    } else {
        // Drops the leading separator, so tileFolder must not be empty. With "/TIF_cmyk", the
        // local "TIF_cmyk/a.tif" is fetched as "TIF/a.tif".
        const std::string folder = getTileFolder().substr(1) + "/";
        if (below.rfind(folder, 0) == 0) below = "TIF/" + below.substr(folder.size());
        url = withoutTrailingSlashes(tileServerFolder) + "/" + below;
        // The address may no longer name the local folder, so the target is recorded before the
        // request goes out; the delivery finds there where to store the tile.
        rememberTileTarget(url, localTilePath);
    }
    sendThroughLayout("tile", url, false);
}

void qvlImg::requestFile(std::string url)
{
    if (!owner.lock()) return;
    // The mark is the local path, so two addresses with the same file name count as one request.
    // Profiles are marked by their full address instead.
    if (markRequested(localFolder + "/" + myPath(url).fileName())) sendThroughLayout("file", url, true);
}

void qvlImg::requestProfile(std::string url)
{
    if (!owner.lock()) return;
    if (markRequested(url)) sendThroughLayout("profile", url, true);
}

void qvlImg::onDownloadComplete(qvlBrowserDownloadObject* request, std::string url, std::string tempPath)
{
    if (!request) return;
    // The request holds both weakly, so a delivery for a closed image or layout ends here. The
    // shared pointers then keep them alive until the delivery is done. An image can still be alive
    // after the layout has dropped it, hence the look-up below.
    const std::shared_ptr<fileDownloader> image = request->imageOwner.lock();
    const std::shared_ptr<LayoutDownloads> layout = request->layoutOwner.lock();
    if (!image || !layout) return;
    // Only the look-up holds the positions: a frame holds the frame turn and
    // this document's lock while it asks the layout, and the delivery takes both.
    bool held = false;
    {
        LayoutDownloads::PositionsGuard lock(*layout);
        held = layout->holdsImage(*this);
    }
    if (held) deliver(*request, url, tempPath);
}

bool qvlImg::tileDownloaded(std::string url, std::string tempPath, bool store, std::string* outPath)
{
    Guard guard(*this);
    std::string stored;
    // The local string stands in when the caller wants no path back, because the conversion below
    // needs the stored file's name either way.
    const bool result = fileDownloader::tileDownloaded(url, tempPath, store, outPath ? outPath : &stored);
    if (customColorClass == 2 && (sourceColorClass == 4 || sourceColorClass == 5))
        convertRGBTile(outPath ? *outPath : stored);
    redrawOwner();
    return result;
}

bool qvlImg::profileDownloaded(std::string url, std::string tempPath, bool store)
{
    Guard guard(*this);
    const bool ok = fileDownloader::profileDownloaded(url, tempPath, store);
    // Addresses that differ only in their query share one retry pause.
    const std::string key = url.substr(0, url.find('?'));
    if (ok) {
        noteArrival(key);
    } else {
        noteFailure(key);
        const auto layout = owner.lock();
        // One alert is enough while failures repeat; detach clears the flag. Without a layout the
        // flag stays unset, so a later failure can still be shown.
        if (!missingProfileAlerted && layout) {
            const std::string message = "Source profile " + myPath(url).fileName() +
                                        " is missing on the server.\nClear your cache or contact your "
                                        "administrator if the problem persists.";
            callOutside([layout, message] { layout->showAlertDialog(message, "Orvane", 280, 140, -1, -1, "OK", {}); });
            missingProfileAlerted = true;
        }
    }
    // Set after a failure too, so the set-up is not left waiting; the pause noted above holds back
    // the next request.
    sourceProfileMissing = false;
    substrateRestartFlag = true;
    restartRequested = false;
    // A set-up that waits for the profile takes its next step at once.
    redrawOwner();
    return ok;
}

bool qvlImg::fileDownloaded(std::string url, std::string tempPath, std::string localPath, bool store)
{
    Guard guard(*this);
    const bool result = fileDownloader::fileDownloaded(url, tempPath, localPath, store);
    const std::string name = myPath(url).fileName();
    // Names are compared without regard to case. Only a file that is neither of these two is
    // looked up among the pending actions.
    if (::strcasecmp(name.c_str(), "ImageProperties.xml") == 0)
        imagePropertiesDownloaded(localPath);
    else if (::strcasecmp(name.c_str(), "SpotDefinitions.CIE") == 0)
        spotDefinitionsDownloaded(localPath);
    else if (completePending(url))
        return result; // its action asks for the frame
    // A set-up that waits for the file takes its next step at once.
    redrawOwner();
    return result;
}

void qvlImg::fileDownloadFailed(std::string url)
{
    Guard guard(*this);
    fileDownloader::fileDownloadFailed(url);
    myPath normalised(url);
    normalised.escapeSpaces();
    const std::string name = normalised.fileName();
    // A failed spot file merely ends the wait for it, while a failed description is noted for
    // another try.
    if (::strcasecmp(name.c_str(), "SpotDefinitions.CIE") == 0) filesDownloading = false;
    // The set-up waits for the description; it asks again after a pause.
    if (::strcasecmp(name.c_str(), "ImageProperties.xml") == 0) noteFailure("ImageProperties.xml");
    redrawOwner();
}

bool qvlImg::completePending(std::string path)
{
    // Uses the key form under which actions are kept: "a b.tif?x=1" becomes "a%20b.tif". The entry
    // is removed whether or not a layer master was there to take the action, so a second delivery
    // does not run it again.
    const std::string key = normalizedPendingKey(path);
    const std::string action = getPending(key);
    if (action.empty()) return false;
    const auto layout = owner.lock();
    if (layout && layout->hasLayerMaster()) callOutside([layout, action] { layout->addDelayedAction(action); });
    removePending(key);
    return true;
}

// ---------------------------------------------------------------------------
// The document

bool qvlImg::setSource(const std::string& url, const std::string& resources, const std::string& profileName,
                       int intent, bool clone)
{
    Guard guard(*this);
    resourcesFolder = resources;
    defaultProfileName = profileName;
    rendererIntent = intent;
    // Both refusals come before the folders are changed, so a refused source leaves the previous
    // folders in force. Resources, profile name and intent are already replaced by then.
    if (url.empty() || hasParentStep(url)) return false;

    std::string cache, local;
    const std::string server = clone ? url + "/clone/" : url;
    if (startsWith(server, "http")) {
        logToFile("viewer2.log", "***************remote URL=%s\n", url.c_str());
        std::string folder = withoutTrailingSlashes(myPath(url).folder);
        const std::size_t slash = folder.find_first_of("/\\");
        folder = slash == std::string::npos ? std::string() : folder.substr(std::min(folder.size(), slash + 2));
        cache = getTempFolder(folder, false) + myPath(url).fileName();
        // The folder comes from the server's address: it must stay in the
        // temporary folder whatever the address holds.
        if (!liesUnder(cache, getTempFolder())) return false;
        local = clone ? cache + "/clone/" : cache;
    } else if (startsWith(server, "file://")) {
        cache = url.substr(7);
        local = server.substr(7);
    } else {
        cache = url;
        local = server;
    }
    // A clone takes its tiles from the original image's address and cache; only its other files
    // live under "/clone/".
    tileServerFolder = url;
    serverFolder = server;
    profileChannelNames.clear();
    sourceProfilePath.clear();
    secondProfilePath.clear();
    cacheFolder = cache;
    localFolder = local;
    if (clone) myPath(localFolder).createFolders();
    readProofImageProfiles();
    restartSetup();
    return true;
}

void qvlImg::detach()
{
    Guard guard(*this);
    // First, because it needs the view that releaseViews lets go. The destructor calls detach
    // again after an explicit call, so each step here has to bear being repeated.
    disableOverdraw();
    flushTileCaches();
    missingProfileAlerted = false;
    releaseViews();
    provider.reset();
}

void qvlImg::setProofImageId(std::int32_t id)
{
    Guard guard(*this);
    proofImageId = id;
    idText = std::to_string(id);
}

TileRenderer* qvlImg::getTileRenderer()
{
    // Null as long as there is no view, image or renderer, so callers must test the result.
    QVLImage* image = imageView ? imageView->getImage() : nullptr;
    return image ? image->getRenderer() : nullptr;
}

std::shared_ptr<ObjectDocumentView> qvlImg::getObjectView() { return objectView; }

bool qvlImg::isSetupBusy()
{
    Guard guard(*this);
    return setupState != 14;
}

qvlViewportRect* qvlImg::getViewportRect()
{
    const auto master = layerMaster.lock();
    // The master's rectangle is used only while its view is alive, otherwise the document's own.
    // The pointer belongs to one of the two and should not be kept across a change of binding.
    if (master && master->view.lock()) return master->getViewportRect();
    return &viewport;
}

qvlRect qvlImg::getCurrentStatusRect() { return imageRect; }

} // namespace orvane
