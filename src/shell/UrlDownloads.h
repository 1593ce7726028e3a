#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "browser/Browser.h"

namespace orvane {

/// One download through the browser: collects the received bytes, judges the
/// answer when the request completes, writes a good one to a numbered file in
/// the temporary folder and hands it on. Main thread.
class ovDownloadRequest {
public:
    enum class Status { success, failed, canceled };

    /// `url` is kept up to its first "?".
    ovDownloadRequest(std::string key, const std::string& url);
    virtual ~ovDownloadRequest() = default;

    void OnRequestComplete(Status status, int errorCode, int httpStatus);
    void OnUploadProgress(std::int64_t, std::int64_t) {}
    void OnDownloadProgress(std::int64_t current, std::int64_t total);
    void OnDownloadData(const char* data, std::size_t length);
    /// No credentials are ever given.
    bool GetAuthCredentials() { return true; }
    virtual void onFileReady(const std::string& key, const std::string& url, const std::string& path, bool failed);

    const std::string& key() const { return myKey; }
    const std::string& url() const { return myUrl; }
    /// The HTTP status of the completed request, 0 when no answer came.
    int httpStatus() const { return myStatus; }

private:
    std::string myKey;
    int myStatus = 0;
    std::string myUrl;
    std::int64_t myReceived = 0;
    std::string myBuffer;
};

/// Whether an answer is a file worth handing on: a 2xx status, at least one
/// byte, and no text error page standing in for the file.
bool isDeliverableDownload(int httpStatus, const std::string& body);

/// The download host callback: any thread. Copies both texts and posts the
/// download to the main thread; nothing for an empty URL.
void postDownloadRequest(const std::string& key, const std::string& url);
/// The posted task: starts the download when there is a current browser.
void downloadFileTask(const std::string& key, const std::string& url);
/// Starts the request for the URL under the key.
void startBrowserUrlDownload(const std::string& key, const std::string& url);

/// Hands the file to the exports (with a current browser), then deletes it.
/// `status` is the answer's HTTP status (0: none came), so that a receiver
/// tells a file the server does not have from a failed transfer.
void streamDownloadedFile(const std::string& key, const std::string& url, const std::string& path, bool failed,
                          int status = 0);
void streamAsFileAndDelete(const std::string& key, const std::string& url, const std::string& path, int status = 0);
void forwardUrlNotify(const std::string& key, const std::string& url, int code);

/// How a request reaches the network: the browser's own URL requests (tests
/// install a fake). `done` runs on the main thread.
using UrlRequester = std::function<void(const std::string& url, std::function<void(UrlResource)> done)>;
void setUrlRequester(UrlRequester requester);

/// Wires the downloads into the shell: the requests go through `host`'s app
/// window, the download host slot and the "streamAsFile" results here.
void installUrlDownloads(BrowserHost& host);
void uninstallUrlDownloads();

/// The last temporary file number handed out (1000 before the first).
int lastTemporaryFileNumber();

} // namespace orvane
