/*
 * Asks the host for tiles, files and profiles and stores what comes back. A request first marks a
 * key in requestedPaths, so the same item is not asked for twice while it is on its way, then
 * queues a download object and tells the host. The delivery passes through fileArrived,
 * onDownloadComplete and deliver, which picks a handler by kind; the handler copies the file and
 * clears the mark. Both sides must build the same key, or the item stays marked and is not
 * requested again. requestLock guards the marks and tile targets, pendingLock the separate table
 * of pending actions.
 */
#include "documents/FileDownloader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "documents/DownloadQueue.h"
#include "documents/LayoutDownloads.h"
#include "foundation/ColourLibraries.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"

namespace orvane {

namespace {

// Bytes copied per read, 1 MiB.
constexpr std::size_t kCopyBlock = 1048576;

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string fileNameOf(const std::string& text) { return myPath(text).fileName(); }

// A lone "/" is kept, so the root does not turn into an empty name; "/c//" becomes "/c".
std::string withoutTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// True only for a whole path step: "a/../b" and "a/.." match, "a..b" does not. The loop runs while
// start equals the size so that an empty last step ends it cleanly.
bool hasParentStep(const std::string& relative)
{
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

void ensureFolder(const std::string& folder)
{
    if (fileAccessUtf8(folder.c_str(), 4) != 0) makeDirUtf8(folder.c_str());
}

} // namespace

// The pending methods all look up by this form, so a path finds its entry whether its spaces were
// escaped or not.
std::string normalizedPendingKey(const std::string& path)
{
    myPath p(path);
    p.escapeSpaces();
    return p.fullPath();
}

std::string deliveredTilePath(const qvlBrowserDownloadObject& request, const fileDownloader& receiver,
                              const std::string& path, int status)
{
    // Only a tile answered with 404 gets the placeholder, which is then cached like a real tile.
    // Other failures keep the empty path.
    if (request.kind == "tile" && path.empty() && status == 404) return receiver.missingTilePath();
    return path;
}

fileDownloader::fileDownloader() = default;
fileDownloader::~fileDownloader() = default;

ViewerInstancePtr fileDownloader::getLayoutMember() { return nullptr; }
std::shared_ptr<LayoutDownloads> fileDownloader::getLayout() { return nullptr; }
ShellLayerMasterRef fileDownloader::getLayerMaster() { return nullptr; }

bool fileDownloader::markRequested(const std::string& key)
{
    myMutexLock lock(requestLock);
    const bool inserted = requestedPaths.insert(key).second;
    // The counter changes under the same lock as the set and only on a real insertion, so it stays
    // equal to the set's size.
    if (inserted) myRequestedCount.fetch_add(1, std::memory_order_relaxed);
    return inserted;
}

void fileDownloader::clearMark(const std::string& key)
{
    myMutexLock lock(requestLock);
    if (requestedPaths.erase(key) != 0) myRequestedCount.fetch_sub(1, std::memory_order_relaxed);
}

bool fileDownloader::isRequested(const std::string& key)
{
    myMutexLock lock(requestLock);
    return requestedPaths.count(key) != 0;
}

std::string fileDownloader::tilePathBelowCache(const std::string& localTilePath) const
{
    const std::string folder = withoutTrailingSlash(cacheFolder);
    // The added slash keeps a sibling out: with cache folder "/c/img", "/c/img2/x.jpg" does not
    // match, while "/c/img/TileGroup0/x.jpg" gives "TileGroup0/x.jpg".
    if (folder.empty() || !startsWith(localTilePath, folder + "/")) return {};
    std::string relative = localTilePath.substr(folder.size() + 1);
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    if (relative.empty() || hasParentStep(relative)) return {};
    return relative;
}

// Each target is handed out once; a second delivery of the same URL finds none and falls back to
// the name in the URL.
std::string fileDownloader::takeTileTarget(const std::string& url)
{
    myMutexLock lock(requestLock);
    const auto it = myTileTargets.find(url);
    if (it == myTileTargets.end()) return {};
    std::string target = std::move(it->second);
    myTileTargets.erase(it);
    return target;
}

void fileDownloader::rememberTileTarget(const std::string& url, const std::string& localTilePath)
{
    myMutexLock lock(requestLock);
    myTileTargets[url] = localTilePath;
}

void fileDownloader::sendRequest(const std::string& kind, const std::string& url, const std::string& localPath)
{
    // shared_from_this needs this downloader to be held by a shared_ptr already.
    const std::shared_ptr<qvlBrowserDownloadObject> request =
        qvlBrowserDownloadObject::makeForDownloader(kind, shared_from_this(), url, localPath);
    // Set before the host is told, because the delivery is routed by it.
    request->ownerType = ownerType;
    (void)getLayoutMember(); // the host is told through the instance, which it does not use
    notifyDownloadToHost(*request);
}

void fileDownloader::requestTile(std::string localTilePath)
{
    if (!markRequested(localTilePath)) return;
    // The tile's place below the cache folder is its place below the
    // server's tile folder, whatever the pyramid's naming scheme: scheme-0
    // tiles lie in "TileGroup0", not in the tile folder.
    const std::string below = tilePathBelowCache(localTilePath);
    const std::string url = below.empty() ? tileServerFolder + getTileFolder() + "/" + fileNameOf(localTilePath)
                                          : withoutTrailingSlash(tileServerFolder) + "/" + below;
    // Remembered before sending, so that the delivery can store the tile under the exact path that
    // was marked.
    if (!below.empty()) rememberTileTarget(url, localTilePath);
    sendRequest("tile", url, {});
}

void fileDownloader::requestFile(std::string url)
{
    // The mark is the local target, not the URL, because fileDownloaded builds the same path to
    // clear it.
    const std::string target = localFolder + "/" + fileNameOf(url);
    if (markRequested(target)) sendRequest("file", url, {});
}

void fileDownloader::requestProfile(std::string url)
{
    // Profiles are marked by URL, and profileDownloaded clears that same URL.
    if (markRequested(url)) sendRequest("profile", url, {});
}

void fileDownloader::fileArrived(ShellDownloadObject& object, const std::string& url, const std::string& path,
                                 int status)
{
    auto* request = dynamic_cast<qvlBrowserDownloadObject*>(&object);
    if (!request) return;
    onDownloadComplete(request, url, deliveredTilePath(*request, *this, path, status));
}

void fileDownloader::onDownloadComplete(qvlBrowserDownloadObject* request, std::string url, std::string tempPath)
{
    if (request) deliver(*request, url, tempPath);
}

void fileDownloader::deliver(qvlBrowserDownloadObject& request, const std::string& url, const std::string& tempPath)
{
    if (request.kind == "tile") {
        tileDownloaded(url, tempPath, true, nullptr);
    } else if (request.kind == "profile") {
        profileDownloaded(url, tempPath, true);
    } else if (request.kind == "file") {
        if (tempPath.empty()) {
            // Nothing arrived: a copy of nothing would leave the waiting
            // image (a missing SpotDefinitions.CIE) waiting for ever.
            if (!request.localPath.empty()) clearMark(request.localPath);
            fileDownloadFailed(url);
        } else {
            fileDownloaded(url, tempPath, request.localPath, true);
        }
    }
}

bool fileDownloader::tileDownloaded(std::string url, std::string tempPath, bool store, std::string* outPath)
{
    bool valid = true;
    // The server may send an error page in place of a tile, so the content is tested. An empty or
    // absent path skips the test and counts as valid, so a failed download does not put the
    // placeholder into the cache.
    if (!tempPath.empty() && fileAccessUtf8(tempPath.c_str(), 0) == 0) valid = !isHttpErrorFile(tempPath.c_str());
    // Without store nothing is copied, and the delivered path itself is reported and unmarked.
    std::string key = tempPath;
    if (store) {
        ensureFolder(cacheFolder);
        const std::string folder = cacheFolder + getTileFolder();
        ensureFolder(folder);
        key = takeTileTarget(url);
        // No remembered target means the request used the fallback URL, so the tile goes into the
        // tile folder under its file name.
        if (key.empty()) key = folder + "/" + fileNameOf(url);
        else if (const std::size_t slash = key.rfind('/'); slash != std::string::npos)
            ensureFolder(key.substr(0, slash));
        if (valid)
            copyDownloadedFile(key, tempPath);
        else
            copyDownloadedFile(key, missingTilePath());
    }
    if (outPath) *outPath = key;
    // Cleared after the copy, so a request made meanwhile is still held back; clearing it after a
    // failure too lets the tile be asked for again.
    clearMark(key);
    return true;
}

bool fileDownloader::profileDownloaded(std::string url, std::string tempPath, bool store)
{
    bool result = true;
    if (store) {
        // Profiles go to a temporary folder named by the URL's host, not to this image's cache.
        // The file name is appended without a slash, so the folder text has to end in one.
        const std::string folder = getTempFolder(myPath(url).host(), false);
        makeDirUtf8(folder.c_str());
        const std::string local = folder + fileNameOf(url);
        if (tempPath.empty() || fileAccessUtf8(tempPath.c_str(), 0) != 0) {
            result = false;
        } else {
            result = !isHttpErrorFile(tempPath.c_str());
            if (result) copyDownloadedFile(local, tempPath);
        }
    }
    clearMark(url);
    return result;
}

bool fileDownloader::fileDownloaded(std::string url, std::string tempPath, std::string localPath, bool store)
{
    if (store) {
        ensureFolder(localFolder);
        // Rebuilds the path requestFile marked, since its requests carry no local path.
        if (localPath.empty()) localPath = localFolder + "/" + fileNameOf(url);
        copyDownloadedFile(localPath, tempPath);
    }
    if (localPath.empty()) localPath = tempPath;
    clearMark(localPath);
    return true;
}

void fileDownloader::fileDownloadFailed(std::string url)
{
    // Also drops the action waiting on this URL, since the file it waited for did not come.
    removePending(url);
    // requestFile marked the name as it stands; the escaped spelling is
    // cleared too, as callers that mark it that way expect.
    clearMark(localFolder + "/" + fileNameOf(url));
    myPath escaped(url);
    escaped.escapeSpaces();
    clearMark(localFolder + "/" + escaped.fileName());
}

void fileDownloader::clearRequested()
{
    myMutexLock lock(requestLock);
    requestedPaths.clear();
    // With the targets gone, a tile delivered late is stored by the name in its URL.
    myTileTargets.clear();
    myRequestedCount.store(0, std::memory_order_relaxed);
}

void fileDownloader::deleteCacheFolder()
{
    myMutexLock lock(requestLock);
    // An empty or relative cache folder would name "/TIF" at the root or a
    // folder below wherever the program happens to run.
    if (cacheFolder.empty() || cacheFolder.front() != '/' || hasParentStep(cacheFolder) ||
        withoutTrailingSlash(cacheFolder) == "/") {
        debugPrint(stderr, "deleteFolderAtPath refused for the cache folder \"%s\"\n", cacheFolder.c_str());
        return;
    }
    // Only the tile folder is handed on, not the cache folder around it.
    const std::string folder = cacheFolder + getTileFolder();
    debugPrint(stderr, "deleteFolderAtPath:%s\n", folder.c_str());
    shellFileOperation(folder);
}

std::string fileDownloader::getTileFolder() { return "/TIF"; }

void fileDownloader::addPending(std::string path, std::string action)
{
    const std::string key = normalizedPendingKey(path);
    // A path that already has an action keeps it; the later one is ignored.
    if (!getPending(key).empty()) return;
    myMutexLock lock(pendingLock);
    pendingActions[key] = action;
}

// An empty answer stands for no entry.
std::string fileDownloader::getPending(std::string path)
{
    const std::string key = normalizedPendingKey(path);
    myMutexLock lock(pendingLock);
    const auto it = pendingActions.find(key);
    return it == pendingActions.end() ? std::string() : it->second;
}

void fileDownloader::removePending(std::string path)
{
    const std::string key = normalizedPendingKey(path);
    myMutexLock lock(pendingLock);
    pendingActions.erase(key);
}

bool fileDownloader::completePending(std::string) { return true; }

bool fileDownloader::copyDownloadedFile(std::string destination, std::string source)
{
    // Source and target are one file, so there is nothing to copy.
    if (destination == source) return true;
    std::FILE* in = fileOpenUtf8(source.c_str(), "rb");
    if (!in) return false;
    // A temporary name beside the target, renamed over it when complete: a
    // reader of the cache never meets half a tile, and a failed copy leaves
    // what stood there.
    std::string temporary = fileSystemName(destination.c_str()) + ".part-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        std::fclose(in);
        return false;
    }
    std::FILE* out = ::fdopen(fd, "wb");
    // Once fdopen succeeds, fclose also closes the descriptor; only this failure path closes it by
    // hand.
    if (!out) {
        ::close(fd);
        std::remove(temporary.c_str());
        std::fclose(in);
        return false;
    }
    std::vector<char> block(kCopyBlock);
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), in);
        if (n > 0 && std::fwrite(block.data(), 1, n, out) != n) {
            ok = false;
            break;
        }
        // A short read means the end or an error, and ferror tells which. A file of exactly 1 MiB
        // gives one full block, then a read of 0 that ends the loop.
        if (n < block.size()) {
            ok = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    // Buffered bytes may be written only now, so a full disk can first show up here.
    if (std::fclose(out) != 0) ok = false;
    // mkstemp makes the file owner-only; a cache file follows the umask like any other.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary.c_str(), 0666 & ~mask);
    // rename replaces an existing target in one step; if it or the copy failed, the temporary file
    // is removed.
    if (ok && std::rename(temporary.c_str(), fileSystemName(destination.c_str()).c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

} // namespace orvane
