#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/ShellBrowser.h"

namespace orvane {

void setApplicationFolder(const std::string& folder);
/// The executable's folder; the working folder when none was set.
std::string getApplicationFolder();

/// Completes the address with "/spa" and loads it, or (with `check`) starts
/// the probe of the server's "Empty Folder.png" first.
void checkAndLoadProofServerUrl(const std::string& url, const ShellBrowserRef& browser, bool check);
/// Starts the probe download; nothing for an empty address.
void postUrlCheckRequest(const std::string& key, const std::string& url);
/// A failed check: drops the address from "startup_verify.txt" and shows the
/// error page. It never retries over plain http on its own.
void handleUrlCheckFailure(const std::string& url, const ShellBrowserRef& browser);
/// The result of a probe or download ("streamAsFile"): key, URL, the file the
/// answer was saved to, and a failure code (0 = success). With `inspectFile`
/// (the page side's handler) a probe passes only when the saved answer is no page.
void handleStreamAsFile(const std::string& key, const std::string& url, const std::string& path, int code,
                        const ShellBrowserRef& browser, bool inspectFile);
/// The most recent probe URL.
std::string lastProbeUrl();
/// "file://<application folder>/splash.htm".
std::string loadSplashPage();
/// "file://<application folder>/error.htm".
std::string errorPageUrl();

/// Starts a download of the URL under the key (the URL download code installs
/// it); the probe and "downloadFile" messages use it.
using UrlDownloadStarter = std::function<void(const std::string& key, const std::string& url)>;
void setUrlDownloadStarter(UrlDownloadStarter starter);
/// Nothing happens while no starter is installed.
void startUrlDownload(const std::string& key, const std::string& url);
/// Receives results under other keys than the check key (the URL download code).
using StreamAsFileReceiver =
    std::function<void(const std::string& key, const std::string& url, const std::string& path, int code)>;
void setStreamAsFileReceiver(StreamAsFileReceiver receiver);

/// Lets the main frame of that address's origin use the bridge (saved,
/// verified or launched servers): hands it to the listener, the browser's
/// list of allowed origins.
void allowBridgeForAddress(const std::string& address);
void setBridgeOriginsListener(std::function<void(const std::string& address)> listener);

} // namespace orvane
