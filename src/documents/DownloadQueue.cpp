/*
 * Numbers download requests, keeps them in a list and finds them again when the host delivers. The
 * factories build a request, store weak pointers to its receivers and insert it before returning
 * it, so it can be found by the time the host is told. A delivery looks it up by id, locks the
 * receiver its owner type calls for, and has the request taken out of the list. While the queue is
 * suspended, inserting, finding and removing do nothing.
 */
#include "documents/DownloadQueue.h"

#include <algorithm>

#include "documents/FileDownloader.h"
#include "documents/LayoutDownloads.h"
#include "shell/PageChannel.h"

namespace orvane {

namespace {

// Two threads make requests: an unguarded counter could give two of them
// one id and route a file to the wrong image.
std::atomic<std::int32_t> theNextId{-1};

// fetch_add returns the value before the step, so the ids run "-1", "0", "1" and so on.
std::string takeId()
{
    // Wraps as the 32-bit counter would, without overflowing a signed int.
    return std::to_string(theNextId.fetch_add(1, std::memory_order_relaxed));
}

} // namespace

void DownloadingWidget::fileArrived(ShellDownloadObject& object, const std::string& url, const std::string& path, int)
{
    // An object of another class is ignored. The status is dropped, so a widget learns of a
    // failure from the empty path alone.
    if (auto* request = dynamic_cast<qvlBrowserDownloadObject*>(&object)) downloadListItem(*request, url, path);
}

qvlBrowserDownloadObject::qvlBrowserDownloadObject(std::string kindText, std::string url, std::string local)
    : requestId(takeId()), kind(std::move(kindText)), urlText(std::move(url)), localPath(std::move(local))
{
}

qvlBrowserDownloadObject::~qvlBrowserDownloadObject() = default;

std::shared_ptr<qvlBrowserDownloadObject> qvlBrowserDownloadObject::queued(
    std::shared_ptr<qvlBrowserDownloadObject> request)
{
    // A suspended queue keeps nothing, yet the caller still gets its request back; a delivery
    // could then not find it by id.
    theDownloadQueue().insertObject(request);
    return request;
}

std::shared_ptr<qvlBrowserDownloadObject> qvlBrowserDownloadObject::made(std::string kind, std::string url,
                                                                         std::string localPath)
{
    // The constructor is private, which std::make_shared could not call, hence the plain new.
    return std::shared_ptr<qvlBrowserDownloadObject>(
        new qvlBrowserDownloadObject(std::move(kind), std::move(url), std::move(localPath)));
}

std::shared_ptr<qvlBrowserDownloadObject> qvlBrowserDownloadObject::makeForDownloader(
    std::string kind, const std::shared_ptr<fileDownloader>& owner, std::string url, std::string localPath)
{
    auto request = made(std::move(kind), std::move(url), std::move(localPath));
    // The downloader is both receiver and image on this route; deliveries reach it through
    // rendererOwner, which lockDocument reads.
    request->rendererOwner = owner;
    request->imageOwner = owner;
    return queued(std::move(request));
}

std::shared_ptr<qvlBrowserDownloadObject> qvlBrowserDownloadObject::makeForLayout(
    std::string kind, const std::shared_ptr<fileDownloader>& image, const std::shared_ptr<LayoutDownloads>& layout,
    std::string url, std::string localPath)
{
    auto request = made(std::move(kind), std::move(url), std::move(localPath));
    request->imageOwner = image;
    request->layoutOwner = layout;
    return queued(std::move(request));
}

std::shared_ptr<qvlBrowserDownloadObject> qvlBrowserDownloadObject::makeForWidget(
    std::string kind, const std::shared_ptr<DownloadingWidget>& widget, std::string url, std::string localPath)
{
    auto request = made(std::move(kind), std::move(url), std::move(localPath));
    request->widgetOwner = widget;
    request->ownerType = "widget";
    return queued(std::move(request));
}

// Each lock gives null when its receiver is gone or was never set for this route.
std::shared_ptr<DownloadReceiver> qvlBrowserDownloadObject::lockDocument() { return rendererOwner.lock(); }
std::shared_ptr<DownloadReceiver> qvlBrowserDownloadObject::lockWidget() { return widgetOwner.lock(); }
std::shared_ptr<DownloadReceiver> qvlBrowserDownloadObject::lockDownloader() { return layoutOwner.lock(); }

void downloadQueue::insertObject(const std::shared_ptr<qvlBrowserDownloadObject>& request)
{
    if (mySuspended) {
        debugPrint(stderr, "downloader suspended...insertObject()\n");
        return;
    }
    if (!request) return;
    std::lock_guard lock(myMutex);
    myObjects.push_front(request);
}

std::shared_ptr<qvlBrowserDownloadObject> downloadQueue::findRequest(const std::string& id)
{
    if (mySuspended) {
        debugPrint(stderr, "downloader suspended...findObjectById()\n");
        return nullptr;
    }
    std::lock_guard lock(myMutex);
    const auto it = std::find_if(myObjects.begin(), myObjects.end(),
                                 [&id](const auto& request) { return request->requestId == id; });
    return it == myObjects.end() ? nullptr : *it;
}

// Matches by address, not by id, so another request with the same id stays queued.
void downloadQueue::removeObject(const qvlBrowserDownloadObject* request)
{
    if (mySuspended) {
        debugPrint(stderr, "downloader suspended...findObjectId()\n");
        return;
    }
    std::shared_ptr<qvlBrowserDownloadObject> taken;
    {
        std::lock_guard lock(myMutex);
        const auto it = std::find_if(myObjects.begin(), myObjects.end(),
                                     [request](const auto& queued) { return queued.get() == request; });
        if (it == myObjects.end()) return;
        taken = std::move(*it);
        myObjects.erase(it);
    }
    // `taken` goes here, outside the lock.
}

void downloadQueue::findObjectId(const ShellDownloadObjectRef& object)
{
    // A null or foreign object becomes a null pointer here, which matches no entry because
    // insertObject refuses null.
    removeObject(dynamic_cast<const qvlBrowserDownloadObject*>(object.get()));
}

// Works while suspended too, unlike the calls above. The swap leaves the requests to be released
// after the lock is given up.
void downloadQueue::clear()
{
    std::list<std::shared_ptr<qvlBrowserDownloadObject>> taken;
    {
        std::lock_guard lock(myMutex);
        taken.swap(myObjects);
    }
}

std::size_t downloadQueue::size() const
{
    std::lock_guard lock(myMutex);
    return myObjects.size();
}

std::list<std::string> downloadQueue::ids() const
{
    std::lock_guard lock(myMutex);
    std::list<std::string> out;
    for (const auto& request : myObjects) out.push_back(request->requestId);
    return out;
}

downloadQueue& theDownloadQueue()
{
    // Never destroyed: deliveries may still arrive while the process ends.
    static downloadQueue* const queue = [] {
        auto* made = new downloadQueue;
        setDownloadQueue(made);
        return made;
    }();
    return *queue;
}

void installDownloadQueue() { setDownloadQueue(&theDownloadQueue()); }

// Requests still queued keep their ids, so a new one may repeat an id; findRequest then returns
// the newer, which lies nearer the front.
void resetDownloadRequestIds() { theNextId = -1; }

} // namespace orvane
