#pragma once

// The base of every object that fetches files from the proof server through
// the host's download service: the image documents and the standalone
// downloaders of the tile engine (a substrate pyramid). It makes download
// requests, remembers which files are under way so that each is asked for
// once, copies delivered files into its cache folders and keeps actions to
// post once a file is there.
//
// Ownership: always held by a shared pointer; requests hold it weakly.
//
// Threads: requests are made on the viewer thread (image set-up, painting)
// and on the view's UI thread (panel actions); deliveries arrive on the main
// thread. requestLock guards the request marks and pendingLock the pending
// actions; each is held around one insert or erase (or the whole of
// clearRequested and deleteCacheFolder), never while a request is made or
// handed to the host, and the two are never held together. The folder
// texts are set by the owner before the first request and then only read.

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "foundation/Mutex.h"
#include "shell/ViewerPorts.h"
#include "tiles/SubstrateDownloader.h"

namespace orvane {

class LayoutDownloads;
class qvlBrowserDownloadObject;

class fileDownloader : public DownloadReceiver,
                       public SubstrateDownloader,
                       public std::enable_shared_from_this<fileDownloader> {
public:
    fileDownloader();
    ~fileDownloader() override;
    fileDownloader(const fileDownloader&) = delete;
    fileDownloader& operator=(const fileDownloader&) = delete;

    // ---- slots, in the order the derived documents fill them ----
    /// The viewer instance the host is told through (none here).
    virtual ViewerInstancePtr getLayoutMember();
    virtual std::shared_ptr<LayoutDownloads> getLayout();
    virtual ShellLayerMasterRef getLayerMaster();
    /// Asks for the tile file at this local path (a provider's missing tile).
    void requestTile(std::string localTilePath) override;
    void requestFile(std::string url) override;
    virtual void requestProfile(std::string url);
    virtual bool tileDownloaded(std::string url, std::string tempPath, bool store, std::string* outPath);
    virtual bool profileDownloaded(std::string url, std::string tempPath, bool store);
    virtual bool fileDownloaded(std::string url, std::string tempPath, std::string localPath, bool store);
    virtual void fileDownloadFailed(std::string url);
    /// A delivery for a request this downloader made ("" path: the fetch failed).
    virtual void onDownloadComplete(qvlBrowserDownloadObject* request, std::string url, std::string tempPath);
    virtual void clearRequested();
    /// Deletes cacheFolder + the tile folder; refuses an empty or relative cache folder.
    virtual void deleteCacheFolder();
    std::string getTileFolder() override;
    virtual void addPending(std::string path, std::string action);
    virtual std::string getPending(std::string path);
    virtual void removePending(std::string path);
    virtual bool completePending(std::string path);

    // ---- the rest ----
    /// Marks under way; read without the lock.
    int requestedCount() const override { return myRequestedCount.load(std::memory_order_relaxed); }
    std::string downloadFolder() const override { return localFolder; }
    bool isRequested(const std::string& key);
    /// Inserts the key; true when it was new.
    bool markRequested(const std::string& key);
    /// Copies source to destination through a temporary name beside it, so
    /// a reader never meets half a file; true at once for equal names.
    static bool copyDownloadedFile(std::string destination, std::string source);
    /// The delivery by the request's kind, on this downloader: what
    /// onDownloadComplete does here and the layout route does for an image.
    void deliver(qvlBrowserDownloadObject& request, const std::string& url, const std::string& tempPath);
    /// The file that stands for a tile the server does not have.
    std::string missingTilePath() const { return missingTileFolder + "/missing_tile.tif"; }

    // DownloadReceiver: the standalone route.
    void fileArrived(ShellDownloadObject& object, const std::string& url, const std::string& path,
                     int status) override;

    std::string localFolder;
    std::string cacheFolder;
    std::string serverFolder;
    std::string tileServerFolder;
    std::string missingTileFolder;
    std::string ownerType = "layout";

protected:
    void clearMark(const std::string& key);
    /// The tile's path below the cache folder ("TIF/<name>", "TileGroup0/<name>"),
    /// or "" when the path is not under it.
    std::string tilePathBelowCache(const std::string& localTilePath) const;
    /// Where a requested tile URL is stored (recorded by requestTile), or "".
    std::string takeTileTarget(const std::string& url);
    /// Records where the tile of a URL is to be stored.
    void rememberTileTarget(const std::string& url, const std::string& localTilePath);
    /// Makes the request of this kind through the route of this downloader
    /// and tells the host.
    void sendRequest(const std::string& kind, const std::string& url, const std::string& localPath);

    myMutex requestLock;
    std::set<std::string> requestedPaths;
    myMutex pendingLock;
    std::map<std::string, std::string> pendingActions;

private:
    std::atomic<int> myRequestedCount{0};
    /// Requested tile URL -> its local file (under requestLock).
    std::map<std::string, std::string> myTileTargets;
};

/// The key of pending actions: the path with every blank of its base name
/// written "%20", without its query.
std::string normalizedPendingKey(const std::string& path);

/// The stand-in a delivery of `status` gets for a tile: the placeholder tile
/// when the server answered 404 for it, so it is not asked for every frame.
std::string deliveredTilePath(const qvlBrowserDownloadObject& request, const fileDownloader& receiver,
                              const std::string& path, int status);

} // namespace orvane
