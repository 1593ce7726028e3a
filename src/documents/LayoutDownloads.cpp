#include "documents/LayoutDownloads.h"

#include <atomic>
#include <charconv>
#include <random>
#include <strings.h>

#include "documents/DownloadQueue.h"
#include "foundation/Path.h"
#include "shell/MainThreadTick.h"

namespace orvane {

namespace {

bool sameNameIgnoringCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

/// Taken once a run: the browser's cache may still hold what the last run's
/// requests fetched, so the suffixes must not repeat from run to run.
std::uint64_t runSeed()
{
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (std::uint64_t(device()) << 32) ^ device();
    }();
    return seed;
}

std::atomic<std::uint64_t> theDefeatCounter{0};

} // namespace

std::string cacheDefeatSuffix()
{
    const std::uint64_t value = runSeed() + theDefeatCounter.fetch_add(1, std::memory_order_relaxed);
    char digits[17];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return "?cacheDefeat=" + std::string(digits, end);
}

LayoutDownloads::~LayoutDownloads() = default;

LayoutDownloads::PositionsGuard::PositionsGuard(LayoutDownloads& layout) : myLayout(layout)
{
    // Only this thread can have stored its own id, so the test needs no lock.
    if (myLayout.myPositionsHolder.load() == std::this_thread::get_id()) return;
    myLayout.positionsLock.lock();
    myLayout.myPositionsHolder.store(std::this_thread::get_id());
    myOwns = true;
}

LayoutDownloads::PositionsGuard::~PositionsGuard()
{
    if (!myOwns) return;
    myLayout.myPositionsHolder.store(std::thread::id());
    myLayout.positionsLock.unlock();
}

namespace {

// Only the look-up holds the positions: the image takes its delivery under
// its own lock, which a frame holds while it asks the layout for its
// selection, so holding both here would wait on that frame forever.
bool stillHeld(LayoutDownloads& layout, const fileDownloader& image)
{
    LayoutDownloads::PositionsGuard lock(layout);
    return layout.holdsImage(image);
}

} // namespace

void LayoutDownloads::fileArrived(ShellDownloadObject& object, const std::string& url, const std::string& path,
                                  int status)
{
    if (auto* request = dynamic_cast<qvlBrowserDownloadObject*>(&object))
        deliverStreamedFile(*request, url, path, status);
}

void LayoutDownloads::urlNotified(ShellDownloadObject& object, const std::string& url)
{
    if (auto* request = dynamic_cast<qvlBrowserDownloadObject*>(&object)) deliverURLNotify(*request, url, 0);
}

void LayoutDownloads::deliverStreamedFile(qvlBrowserDownloadObject& request, const std::string& url,
                                          const std::string& tempPath, int status)
{
    const std::shared_ptr<fileDownloader> image = request.imageOwner.lock();
    // A file for an image that has left the layout is dropped.
    if (!image || !stillHeld(*this, *image)) return;
    image->deliver(request, url, deliveredTilePath(request, *image, tempPath, status));
}

void LayoutDownloads::deliverURLNotify(qvlBrowserDownloadObject& request, const std::string& url, int reason)
{
    const std::shared_ptr<fileDownloader> image = request.imageOwner.lock();
    if (image && !stillHeld(*this, *image)) return;
    if (request.kind == "tile" || request.kind == "profile") {
        theDownloadQueue().removeObject(&request);
    } else if (request.kind == "file" && image) {
        if (reason != 0) image->fileDownloadFailed(url);
        theDownloadQueue().removeObject(&request);
    }
}

bool LayoutDownloads::downloadToPath(const std::shared_ptr<LayoutImage>& image, std::string url, std::string localPath,
                                     std::string action, bool force)
{
    if (!image) return false;
    const std::shared_ptr<LayoutDownloads> layout = image->owningLayout();
    if (!layout) return false;
    const std::string requestURL = url + cacheDefeatSuffix();
    if (!action.empty()) image->addPending(url, action);
    if (fileAccessUtf8(localPath.c_str(), 0) != 0 || force) {
        if (const std::size_t slash = localPath.rfind('/'); slash != std::string::npos && slash > 0)
            createFolder(localPath.substr(0, slash));
        // The download is made even when the path was marked already.
        image->markRequested(localPath);
        const std::shared_ptr<qvlBrowserDownloadObject> request =
            qvlBrowserDownloadObject::makeForLayout("file", image, layout, requestURL, localPath);
        (void)layout->getViewerInstance(); // the host is told through the instance, which it does not use
        notifyDownloadToHost(*request);
        return false;
    }
    const std::string name = myPath(url).fileName();
    if (sameNameIgnoringCase(name, "ImageProperties.xml"))
        image->imagePropertiesDownloaded(localPath);
    else if (sameNameIgnoringCase(name, "SpotDefinitions.CIE"))
        image->spotDefinitionsDownloaded(localPath);
    else
        image->completePending(url);
    return true;
}

std::string layoutDownloadCallback(const std::shared_ptr<LayoutDownloads>& layout, const std::string& url,
                                   const std::string& folder)
{
    const std::string result = folder + myPath(url).fileName();
    if (!layout) return result;
    std::shared_ptr<LayoutImage> image = layout->drawingImage();
    if (!image) image = layout->selectedImage();
    if (image) layout->downloadToPath(image, url, result, {}, false);
    return result;
}

} // namespace orvane
