/*
 * Serves registered pages to a browser from background threads. The constructor opens the listener
 * and starts an accept loop, which gives each connection to a worker that reads one request, looks
 * up its path and writes one response. The page map is shared with the test's thread under a
 * mutex, so pages can be added while the server runs. The accept and read loops check a stop flag
 * about every 50 ms, which lets the destructor join them.
 */
#pragma once

// A tiny HTTP/1.0 server on 127.0.0.1 for pages the browser tests load. It
// answers GET with the registered page and closes the connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {

class TestServer {
public:
    struct Page {
        std::string body;
        std::string contentType = "text/html; charset=utf-8";
        // Each line needs its own line end, since the blank line that closes the headers is
        // appended right after.
        std::string extraHeaders;   // "Name: value\r\n" lines
    };

    TestServer()
    {
        myListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, which getsockname then reports, so tests
        // running side by side do not collide.
        address.sin_port = 0;
        ::bind(myListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(myListener, 16);
        socklen_t length = sizeof address;
        ::getsockname(myListener, reinterpret_cast<sockaddr*>(&address), &length);
        myPort = ntohs(address.sin_port);
        // Started last, because serve() uses the listener at once.
        myThread = std::thread([this] { serve(); });
    }
    ~TestServer()
    {
        // Stop, join, then close: the accept loop must have ended before its descriptor goes away.
        myStop = true;
        myThread.join();
        ::close(myListener);
    }

    int port() const { return myPort; }
    /// "http://127.0.0.1:<port>" or with another host name that reaches us ("localhost").
    std::string origin(const std::string& host = "127.0.0.1") const
    {
        return "http://" + host + ":" + std::to_string(myPort);
    }
    void setPage(const std::string& path, Page page)
    {
        std::lock_guard lock(myMutex);
        // A second page for the same path replaces the first.
        myPages[path] = std::move(page);
    }
    void setPage(const std::string& path, const std::string& html)
    {
        Page page;
        page.body = html;
        setPage(path, std::move(page));
    }

private:
    void serve()
    {
        std::vector<std::thread> workers;
        while (!myStop) {
            pollfd p{myListener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(myListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) workers.emplace_back([this, client] { answer(client); });
        }
        // Workers use this object, so serve() does not return before they have ended.
        for (std::thread& worker : workers) worker.join();
    }

    // One connection each: chromium opens idle connections ahead of its
    // requests, and an answer before the request would land on the next one.
    void answer(int client)
    {
        std::string request;
        char buffer[4096];
        while (!myStop && request.find("\r\n\r\n") == std::string::npos) {
            pollfd c{client, POLLIN, 0};
            if (::poll(&c, 1, 50) == 0) continue;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            // 0 means the client closed its connection, as an idle one may do without ever sending
            // a request.
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t start = request.find(' ');
        if (request.find("\r\n\r\n") == std::string::npos || start == std::string::npos) {
            ::close(client);
            return;
        }
        // For "GET /a?b HTTP/1.0" the spaces are at 3 and 8, which gives "/a?b", and cutting at
        // the question mark leaves "/a".
        std::string path = request.substr(start + 1, request.find(' ', start + 1) - start - 1);
        path = path.substr(0, path.find('?'));
        std::string response;
        {
            // Held only while the response is built, so a slow client cannot block setPage.
            std::lock_guard lock(myMutex);
            const auto it = myPages.find(path);
            if (it == myPages.end()) {
                response = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                response = "HTTP/1.0 200 OK\r\nContent-Type: " + it->second.contentType
                    + "\r\nContent-Length: " + std::to_string(it->second.body.size())
                    + "\r\nCache-Control: no-store\r\nConnection: close\r\n" + it->second.extraHeaders + "\r\n"
                    + it->second.body;
            }
        }
        std::size_t sent = 0;
        while (sent < response.size()) {
            // MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE that would
            // end the test program. send may take only a part, hence the loop.
            const ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }

    int myListener = -1;
    int myPort = 0;
    std::atomic<bool> myStop{false};
    std::mutex myMutex;
    std::map<std::string, Page> myPages;
    std::thread myThread;
};

} // namespace orvane::test
