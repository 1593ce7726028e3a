#pragma once

// Download requests and the one process-wide queue they wait in. Every file
// the viewer side needs from the proof server (an image's description,
// tiles and profiles, a substrate pyramid, a floating widget's list entry)
// is described by a request; the request's id and URL go to the host (the
// shell's download service), and the host's delivery finds the request
// again by its id (the exported streamAsFile and urlNotify) and routes the
// file by the request's owner type:
//   "renderer"  to the downloader that asked (rendererOwner),
//   "widget"    to the floating widget that asked (widgetOwner),
//   anything else through the image's layout (layoutOwner), which hands it
//               to the image (imageOwner) while the layout still holds it.
//
// Ownership: a request is shared: the queue holds it from its making until
// a delivery takes it out, and the delivery's caller for as long as the
// delivery runs. Receivers are held weakly; a delivery for one that has gone
// only disposes of the request.
//
// Threads: requests are made on the viewer thread and on the main thread,
// deliveries run on the main thread. Every queue operation takes the
// queue's lock for itself alone; the id counter is atomic.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "shell/ViewerPorts.h"

namespace orvane {

class fileDownloader;
class LayoutDownloads;
class qvlBrowserDownloadObject;

/// A floating widget's side of a download: the widgets fill it in.
class DownloadingWidget : public DownloadReceiver {
public:
    /// The widget's handling of a file delivered for one of its requests;
    /// `tempPath` is "" when the download failed.
    virtual void downloadListItem(qvlBrowserDownloadObject& request, const std::string& url,
                                  const std::string& tempPath) = 0;
    void fileArrived(ShellDownloadObject& object, const std::string& url, const std::string& path,
                     int status) override;
};

/// One download request. Made through the factories below, which number it
/// and queue it at once; the maker then sets ownerType and hands it to the
/// host with notifyDownloadToHost.
class qvlBrowserDownloadObject : public ShellDownloadObject {
public:
    ~qvlBrowserDownloadObject() override;

    /// Standalone route: the downloader receives the file itself.
    static std::shared_ptr<qvlBrowserDownloadObject> makeForDownloader(std::string kind,
                                                                       const std::shared_ptr<fileDownloader>& owner,
                                                                       std::string url, std::string localPath);
    /// Layout route: the layout hands the file to the image.
    static std::shared_ptr<qvlBrowserDownloadObject> makeForLayout(std::string kind,
                                                                   const std::shared_ptr<fileDownloader>& image,
                                                                   const std::shared_ptr<LayoutDownloads>& layout,
                                                                   std::string url, std::string localPath);
    /// Widget route; ownerType is "widget".
    static std::shared_ptr<qvlBrowserDownloadObject> makeForWidget(std::string kind,
                                                                   const std::shared_ptr<DownloadingWidget>& widget,
                                                                   std::string url, std::string localPath);

    // ShellDownloadObject: what the exported deliveries see.
    std::string key() const override { return requestId; }
    std::string url() const override { return urlText; }
    std::string requesterKind() const override { return ownerType; }
    std::shared_ptr<DownloadReceiver> lockDocument() override;
    std::shared_ptr<DownloadReceiver> lockWidget() override;
    std::shared_ptr<DownloadReceiver> lockDownloader() override;
    void stamp(unsigned milliseconds) override { stampMilliseconds = milliseconds; }

    /// The decimal text of the process-wide counter, which starts at -1.
    const std::string requestId;
    /// "tile", "profile", "file", or a widget's own kind.
    std::string kind;
    /// Chooses the route (see the file comment); "" after making.
    std::string ownerType;
    /// The URL handed to the host, query included.
    std::string urlText;
    /// Where the file is to go, "" when the receiver chooses.
    std::string localPath;
    std::weak_ptr<fileDownloader> rendererOwner;
    std::weak_ptr<DownloadingWidget> widgetOwner;
    std::weak_ptr<LayoutDownloads> layoutOwner;
    std::weak_ptr<fileDownloader> imageOwner;
    /// When the host was told, in milliseconds of the multimedia timer.
    unsigned stampMilliseconds = 0;

private:
    qvlBrowserDownloadObject(std::string kind, std::string url, std::string localPath);
    static std::shared_ptr<qvlBrowserDownloadObject> made(std::string kind, std::string url, std::string localPath);
    static std::shared_ptr<qvlBrowserDownloadObject> queued(std::shared_ptr<qvlBrowserDownloadObject> request);
};

/// The global list of requests waiting for the host, newest first. It
/// answers the shell's exported deliveries (installed with setDownloadQueue).
class downloadQueue : public ShellDownloadQueue {
public:
    /// Puts the request first; while suspended only says so and keeps nothing.
    void insertObject(const std::shared_ptr<qvlBrowserDownloadObject>& request);
    /// The first request whose id is `id` exactly; none while suspended.
    std::shared_ptr<qvlBrowserDownloadObject> findRequest(const std::string& id);
    /// Takes the first entry that is this request out of the list (the
    /// request goes when its last holder lets go); nothing while suspended.
    void removeObject(const qvlBrowserDownloadObject* request);
    /// Empties the list (the viewer, when it releases its user interface).
    void clear();
    /// Set by the viewer while no proof is open, cleared by it and by the
    /// widgets before they ask.
    void setSuspended(bool suspend) { mySuspended = suspend; }
    std::size_t size() const;
    /// The ids, newest first.
    std::list<std::string> ids() const;

    // ShellDownloadQueue
    bool suspended() const override { return mySuspended; }
    ShellDownloadObjectRef findObjectById(const std::string& key) override { return findRequest(key); }
    void findObjectId(const ShellDownloadObjectRef& object) override;

private:
    mutable std::mutex myMutex;
    std::list<std::shared_ptr<qvlBrowserDownloadObject>> myObjects;
    std::atomic<bool> mySuspended{false};
};

/// The process's one queue; the first call installs it in the shell.
downloadQueue& theDownloadQueue();
/// Installs the queue in the shell again (after a test replaced it).
void installDownloadQueue();
/// Starts the request ids at -1 again, as at program start. Tests only.
void resetDownloadRequestIds();

} // namespace orvane
