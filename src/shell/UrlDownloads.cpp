/*
 * Fetches a URL through an installed requester and passes the result to the facade as a temporary
 * file, which is deleted right after. A request is posted to the main thread, started there if a
 * browser exists, and collected in a request object that judges the answer when it completes.
 * Failures take the same route with an empty path instead of a file. The requester slot is shared
 * under a mutex and must be filled by the install function before downloads can start.
 */
#include "shell/UrlDownloads.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "shell/Facade.h"
#include "shell/PageChannel.h"
#include "shell/ServerAddress.h"
#include "shell/ViewerPorts.h"

namespace orvane {

namespace {

// Touched on the main thread only, like the requests themselves.
int theFileCounter = 1000;

std::mutex theRequesterMutex;
UrlRequester theRequester;

// Text here means no NUL byte among the first 512 bytes; a shorter body is searched whole.
bool looksLikeText(const std::string& body)
{
    const std::size_t head = std::min<std::size_t>(body.size(), 512);
    return std::find(body.begin(), body.begin() + std::ptrdiff_t(head), '\0') == body.begin() + std::ptrdiff_t(head);
}

} // namespace

bool isDeliverableDownload(int httpStatus, const std::string& body)
{
    // A 204 passes this range check but falls at the next one, as its body is empty.
    if (httpStatus < 200 || httpStatus > 299) return false;
    if (body.empty()) return false;
    // Some servers answer a missing file with an error page and a 200; a
    // binary file that merely holds those bytes still passes.
    return !(looksLikeText(body) && body.find("Error 404") != std::string::npos);
}

// Keeps the address up to the first '?' for reporting: "a/b.pdf?x=1" becomes "a/b.pdf", and one
// without '?' stays whole. The requester still gets the full URL.
ovDownloadRequest::ovDownloadRequest(std::string key, const std::string& url)
    : myKey(std::move(key)), myUrl(url.substr(0, url.find('?')))
{
}

void ovDownloadRequest::OnDownloadProgress(std::int64_t current, std::int64_t) { myReceived = current; }

void ovDownloadRequest::OnDownloadData(const char* data, std::size_t length)
{
    // Appends by length, so the data may come in several pieces and may hold NUL bytes.
    if (data && length) myBuffer.append(data, length);
}

// Ends the request with a single onFileReady call on each path. The reported status is the HTTP
// one whenever the transfer status is success, even if the body is then refused: a 404 arrives as
// 404 with an empty path. A failed transfer reports 0.
void ovDownloadRequest::OnRequestComplete(Status status, int errorCode, int httpStatus)
{
    const bool transferred = status == Status::success && errorCode == 0;
    myStatus = status == Status::success ? httpStatus : 0;
    if (transferred && isDeliverableDownload(httpStatus, myBuffer)) {
        // Raised before use, so the first file is 1001.bin; a failed write uses up its number too.
        ++theFileCounter;
        const std::string path = getTempFolder(std::to_string(theFileCounter) + ".bin", true);
        // The whole buffer: the last progress report may lag behind the data.
        if (ApplicationServices::writeBinaryFile(path, reinterpret_cast<const unsigned char*>(myBuffer.data()),
                                                 myBuffer.size())) {
            onFileReady(myKey, myUrl, path, false);
        } else {
            // A short file would pass for the download: hand over none.
            std::error_code ec;
            // std::filesystem::remove would also delete an empty directory, so a directory of that
            // name is left alone. The error code overloads keep both calls from throwing.
            if (!std::filesystem::is_directory(path, ec)) std::filesystem::remove(path, ec);
            std::fprintf(stderr, "OnRequestComplete: the download could not be written to %s\n", path.c_str());
            onFileReady(myKey, myUrl, "", true);
        }
    } else {
        if (transferred && httpStatus >= 200 && httpStatus <= 299 && !myBuffer.empty())
            std::fprintf(stderr,
                         "OnRequestComplete error 404:\n---------------------------------------\n%s\n"
                         "----------------------------------------\n",
                         myBuffer.c_str());
        // The network error goes first; only when it is 0 does the line show the HTTP status.
        std::fprintf(stderr,
                     "OnRequestComplete error:\n---------------------------------------\nCode:%d\n"
                     "----------------------------------------\n",
                     errorCode != 0 ? errorCode : httpStatus);
        onFileReady(myKey, myUrl, "", true);
    }
    myBuffer.clear();
    myReceived = 0;
}

void ovDownloadRequest::onFileReady(const std::string& key, const std::string& url, const std::string& path,
                                    bool failed)
{
    streamDownloadedFile(key, url, path, failed, myStatus);
}

void postDownloadRequest(const std::string& key, const std::string& url)
{
    if (url.empty()) return;
    // The download queue is fetched and passed along, as the download layer expects, but not used.
    (void)getDownloadQueue();
    // Key and URL are captured by value because the task runs after this call may have returned.
    postToMainThread([key, url] { downloadFileTask(key, url); });
}

void downloadFileTask(const std::string& key, const std::string& url)
{
    // Checked when the task runs rather than when it was posted, since the browser may have gone
    // in between.
    if (theFacade().browser()) startBrowserUrlDownload(key, url);
}

void startBrowserUrlDownload(const std::string& key, const std::string& url)
{
    UrlRequester requester;
    {
        std::lock_guard lock(theRequesterMutex);
        // Copied under the lock and called outside it, so a requester that answers at once or
        // takes long does not hold up setUrlRequester.
        requester = theRequester;
    }
    if (!requester) return;
    // The callback's shared pointer keeps the request alive until the requester drops the
    // callback.
    auto request = std::make_shared<ovDownloadRequest>(key, url);
    requester(url, [request](UrlResource answer) {
        // The data has to go in before the completion call, which judges and writes the buffer.
        request->OnDownloadData(answer.body.data(), answer.body.size());
        request->OnDownloadProgress(std::int64_t(answer.body.size()), std::int64_t(answer.body.size()));
        request->OnRequestComplete(answer.success ? ovDownloadRequest::Status::success
                                                  : ovDownloadRequest::Status::failed,
                                   answer.netError, answer.httpStatus);
    });
}

// The unnamed flag is not read: a failure is recognised by its empty path.
void streamDownloadedFile(const std::string& key, const std::string& url, const std::string& path, bool,
                          int status)
{
    if (!theFacade().browser()) return;
    streamAsFileAndDelete(key, url, path, status);
}

void streamAsFileAndDelete(const std::string& key, const std::string& url, const std::string& path, int status)
{
    // The file is removed as soon as this returns, so the facade must be done reading it by then.
    theFacade().streamAsFile(key, url, path, status);
    if (!path.empty()) std::remove(path.c_str());
}

void forwardUrlNotify(const std::string& key, const std::string& url, int code)
{
    theFacade().urlNotify(key, url, code);
}

void setUrlRequester(UrlRequester requester)
{
    std::lock_guard lock(theRequesterMutex);
    theRequester = std::move(requester);
}

void installUrlDownloads(BrowserHost& host)
{
    // `host` is held by reference and must live until uninstallUrlDownloads has run; its window is
    // looked up anew for each request.
    setUrlRequester([&host](const std::string& url, std::function<void(UrlResource)> done) {
        host.loadUrlResource(host.appWindow(), url, std::move(done));
    });
    setUrlDownloadStarter(startBrowserUrlDownload);
    setStreamAsFileReceiver([](const std::string& key, const std::string& url, const std::string& path, int code) {
        // A code other than 0 is only a notification and its path is ignored. With code 0 the
        // status is made up from the path: 200 with a file, 0 without.
        if (code != 0) {
            forwardUrlNotify(key, url, code);
            return;
        }
        std::fprintf(stderr, "ovRendererStreamAsFile\n");
        streamAsFileAndDelete(key, url, path, path.empty() ? 0 : 200);
    });
}

void uninstallUrlDownloads()
{
    // Later starts find no requester and do nothing; one already copied by a running start is
    // still called.
    setUrlRequester({});
    setUrlDownloadStarter({});
    setStreamAsFileReceiver({});
}

int lastTemporaryFileNumber() { return theFileCounter; }

} // namespace orvane
