#pragma once

// What tests that drive the real chromium share: a web server on a free local
// port and a pump that waits for a condition instead of sleeping.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <httplib.h>

#include "browser/Browser.h"

namespace orvane::test {

/// Routes go on `server` before start(); stops when destroyed.
class LocalWebServer {
public:
    httplib::Server server;

    ~LocalWebServer() { stop(); }
    void start()
    {
        myPort = server.bind_to_any_port("127.0.0.1");
        myThread = std::thread([this] { server.listen_after_bind(); });
    }
    void stop()
    {
        if (!myThread.joinable()) return;
        server.stop();
        myThread.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(myPort); }

private:
    int myPort = 0;
    std::thread myThread;
};

/// Runs the browser's message loop until `done` holds; false after `limit`.
inline bool pumpUntil(BrowserHost& host, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        host.doMessageLoopWork();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace orvane::test
