/*
 * Takes a server address to a loaded page, either at once or after a probe download. The probe's
 * result comes back through handleStreamAsFile, which stores the address as verified or drops it
 * and shows the error page; results under other keys go to the installed receiver. The folder, the
 * last probe URL and the installed functions share one mutex. Each installed function is copied
 * under it and called after its release, so it may call back into this code.
 */
#include "shell/ServerAddress.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

#include "foundation/ApplicationServices.h"
#include "shell/ClientStore.h"
#include "shell/PageChannel.h"
#include "shell/detail/ShellText.h"

namespace orvane {

namespace {

std::mutex theMutex;
std::string theApplicationFolder;
std::string theLastProbeUrl;
UrlDownloadStarter theDownloadStarter;
StreamAsFileReceiver theStreamReceiver;
std::function<void(const std::string&)> theOriginsListener;

const std::string kProbePath = "/ProofServer/images/Empty Folder.png";
// Sent with the probe and compared when a result arrives; another download must not use this key,
// or its result would be judged as a server check.
const std::string kCheckKey = "urlCheck";



} // namespace

void setApplicationFolder(const std::string& folder)
{
    std::lock_guard lock(theMutex);
    theApplicationFolder = folder;
}

std::string getApplicationFolder()
{
    std::lock_guard lock(theMutex);
    // The first call without a set folder keeps the working folder of that moment, so a later
    // change of directory has no effect. If getcwd fails, the value stays empty and the next call
    // tries again.
    if (theApplicationFolder.empty()) {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer)) theApplicationFolder = buffer;
    }
    return theApplicationFolder;
}

std::string loadSplashPage()
{
    const std::string url = "file://" + getApplicationFolder() + "/splash.htm";
    std::fprintf(stderr, "SPLASH=%s\n", url.c_str());
    return url;
}

std::string errorPageUrl() { return "file://" + getApplicationFolder() + "/error.htm"; }

std::string lastProbeUrl()
{
    std::lock_guard lock(theMutex);
    return theLastProbeUrl;
}

void setUrlDownloadStarter(UrlDownloadStarter starter)
{
    std::lock_guard lock(theMutex);
    theDownloadStarter = std::move(starter);
}

void setStreamAsFileReceiver(StreamAsFileReceiver receiver)
{
    std::lock_guard lock(theMutex);
    theStreamReceiver = std::move(receiver);
}

void checkAndLoadProofServerUrl(const std::string& url, const ShellBrowserRef& browser, bool check)
{
    std::string address = url;
    if (address.size() > 5 && lowerAscii(address.substr(address.size() - 4)) != "/spa") address += "/spa";
    if (!check) {
        std::fprintf(stderr, "already found to be valid url, go:%s\n", address.c_str());
        std::fprintf(stderr, "already found to be valid url\n");
        if (browser) {
            // Before the load, so that the address has been handed to the listener when its page
            // begins to run.
            allowBridgeForAddress(address);
            browser->loadUrl(address);
        }
        return;
    }
    const std::string probe = normalizeLocalhost(address) + kProbePath;
    {
        std::lock_guard lock(theMutex);
        theLastProbeUrl = probe;
    }
    postUrlCheckRequest(kCheckKey, probe);
}

void postUrlCheckRequest(const std::string& key, const std::string& url)
{
    // With a poster installed the download starts on the main thread; without one it starts right
    // here, on the calling thread.
    if (url.empty()) return;
    // The task owns copies of both texts.
    if (!postToMainThread([key, url] { startUrlDownload(key, url); })) startUrlDownload(key, url);
}

void startUrlDownload(const std::string& key, const std::string& url)
{
    UrlDownloadStarter starter;
    {
        std::lock_guard lock(theMutex);
        starter = theDownloadStarter;
    }
    if (starter) starter(key, url);
}

void handleUrlCheckFailure(const std::string& url, const ShellBrowserRef& browser)
{
    std::fprintf(stderr, "failed url=%s\n", url.c_str());
    // A failed https server is not retried over plain http: that would send
    // logins and tickets in clear without the user knowing.
    if (!url.empty()) {
        // Entries are compared as exact text and all duplicates go: a failed "a" turns the list a,
        // b, a into b. The file is written again even when nothing matched.
        std::vector<std::string> kept;
        for (std::string& entry : readStoredList("startup_verify.txt"))
            if (entry != url) kept.push_back(std::move(entry));
        writeClientFile("startup_verify.txt", joinStoredList(kept));
    }
    if (browser) browser->loadUrl(errorPageUrl());
}

void handleStreamAsFile(const std::string& key, const std::string& url, const std::string& path, int code,
                        const ShellBrowserRef& browser, bool inspectFile)
{
    if (key != kCheckKey) {
        StreamAsFileReceiver receiver;
        {
            std::lock_guard lock(theMutex);
            receiver = theStreamReceiver;
        }
        if (receiver) receiver(key, url, path, code);
        return;
    }
    std::fprintf(stderr, "urlCheck\n");
    // A failure code decides alone; the saved file is read only for a successful probe with
    // inspectFile set.
    if (code != 0) {
        handleUrlCheckFailure(url, browser);
        return;
    }
    if (!inspectFile) {
        storeVerifiedUrl(browser, url);
        return;
    }
    // The probe answers with an image; a page (HTML or XML), or a file that
    // cannot be read, means the server is not the one we look for.
    std::string answer;
    readTextFile(path, answer);
    // At most five characters are printed, since a good answer is binary image data. The test
    // below looks at the first byte only: a PNG begins with 0x89 and passes.
    std::fprintf(stderr, "testing:\n%.5s\n", answer.c_str());
    if (answer.empty() || answer.front() == '<')
        handleUrlCheckFailure(url, browser);
    else
        storeVerifiedUrl(browser, url);
}

void allowBridgeForAddress(const std::string& address)
{
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard lock(theMutex);
        listener = theOriginsListener;
    }
    // An empty address never reaches the listener.
    if (listener && !address.empty()) listener(address);
}

void setBridgeOriginsListener(std::function<void(const std::string& address)> listener)
{
    std::lock_guard lock(theMutex);
    theOriginsListener = std::move(listener);
}

} // namespace orvane
