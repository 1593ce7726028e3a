#pragma once

// The layout's side of downloads: files for an image document come back
// through the layout that holds the image, so that a file for an image that
// has left the layout is dropped, and the layout fetches files into given
// paths for the images and its panels (downloadToPath). The images layout
// and the image document fill these bases in.
//
// Threads: deliveries run on the main thread and take the layout's
// positionsLock, which the layout also takes while it changes its images;
// downloadToPath runs on the viewer thread or the main thread.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "documents/FileDownloader.h"
#include "foundation/Mutex.h"
#include "shell/ViewerPorts.h"

namespace orvane {

class LayoutDownloads;

/// An image document as its layout routes files to it.
class LayoutImage : public fileDownloader {
public:
    /// The layout that owns the image; none once it has gone.
    virtual std::shared_ptr<LayoutDownloads> owningLayout() = 0;
    /// A description file that is now in the cache.
    virtual void imagePropertiesDownloaded(std::string localPath) = 0;
    virtual void spotDefinitionsDownloaded(std::string localPath) = 0;
};

class LayoutDownloads : public DownloadReceiver, public std::enable_shared_from_this<LayoutDownloads> {
public:
    ~LayoutDownloads() override;

    /// Whether the image is one of the layout's (its list or its further image).
    virtual bool holdsImage(const fileDownloader& image) = 0;
    /// The viewer instance that owns the layout.
    virtual ViewerInstancePtr getViewerInstance() = 0;
    /// The image being drawn, and the selected one (layoutDownloadCallback).
    virtual std::shared_ptr<LayoutImage> drawingImage() { return nullptr; }
    virtual std::shared_ptr<LayoutImage> selectedImage() { return nullptr; }

    /// Hands a delivered file to the request's image while the layout holds it.
    void deliverStreamedFile(qvlBrowserDownloadObject& request, const std::string& url, const std::string& tempPath,
                             int status = 0);
    /// Disposes of a notified request ("file": after fileDownloadFailed when reason is not 0).
    void deliverURLNotify(qvlBrowserDownloadObject& request, const std::string& url, int reason);
    /// Fetches url into localPath for the image, then runs the action; true
    /// when the file was there already and has been handed on.
    bool downloadToPath(const std::shared_ptr<LayoutImage>& image, std::string url, std::string localPath,
                        std::string action, bool force);

    // DownloadReceiver: the layout route.
    void fileArrived(ShellDownloadObject& object, const std::string& url, const std::string& path,
                     int status) override;
    void urlNotified(ShellDownloadObject& object, const std::string& url) override;

    myMutex positionsLock;

    /// Holds positionsLock for a scope. A thread that holds it already goes
    /// on without locking again: a delivery calls an image, the image calls
    /// its layout, and the layout's own operations call each other.
    class PositionsGuard {
    public:
        explicit PositionsGuard(LayoutDownloads& layout);
        ~PositionsGuard();
        PositionsGuard(const PositionsGuard&) = delete;
        PositionsGuard& operator=(const PositionsGuard&) = delete;

    private:
        LayoutDownloads& myLayout;
        bool myOwns = false;
    };

private:
    std::atomic<std::thread::id> myPositionsHolder{};
};

/// The layer master's download callback of a layout: folder + the URL's file
/// name, fetched for the drawn (else the selected) image; answers the path at
/// once, the file may come later.
std::string layoutDownloadCallback(const std::shared_ptr<LayoutDownloads>& layout, const std::string& url,
                                   const std::string& folder);

/// "?cacheDefeat=" and lower-case hexadecimal digits: a per-run seed plus a
/// counter, so neither two requests of a run nor two runs share one.
std::string cacheDefeatSuffix();

} // namespace orvane
