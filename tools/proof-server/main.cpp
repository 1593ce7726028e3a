// A small local proof server for the demo and the end-to-end tests: it serves
// the demo web application and the probe image on 127.0.0.1 only, and writes
// every bridge call the page reports into the call log.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include <httplib.h>

#include "SessionService.h"

namespace {

httplib::Server* theServer = nullptr;

void onSignal(int)
{
    // stop() only flags the listening loop; safe enough from a handler here.
    if (theServer) theServer->stop();
}

bool readFile(const std::filesystem::path& file, std::string& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

std::string utcStamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

class CallLog {
public:
    explicit CallLog(std::filesystem::path file) : myFile(std::move(file)) {}

    void write(const std::string& line)
    {
        if (myFile.empty()) return;
        std::lock_guard lock(myMutex);
        std::ofstream out(myFile, std::ios::app | std::ios::binary);
        out << utcStamp() << ' ' << line << '\n';
    }

private:
    std::filesystem::path myFile;
    std::mutex myMutex;
};

// A text the demo's runner posts and the page reads back.
class TextCue {
public:
    void addRoutes(httplib::Server& server, const std::string& path)
    {
        server.Post(path, [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(myMutex);
            myText = req.body;
            res.status = 204;
        });
        server.Get(path, [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(myMutex);
            res.set_header("Cache-Control", "no-store");
            res.set_content(myText, "text/plain");
        });
    }

private:
    std::mutex myMutex;
    std::string myText;
};

// A cue the demo's runner sets (a POST) and the page reads ("1" once set).
class FlagCue {
public:
    void addRoutes(httplib::Server& server, const std::string& path)
    {
        server.Post(path, [this](const httplib::Request&, httplib::Response& res) {
            mySet = true;
            res.status = 204;
        });
        server.Get(path, [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "no-store");
            res.set_content(mySet ? "1" : "0", "text/plain");
        });
    }

private:
    std::atomic<bool> mySet{false};
};

void usage()
{
    std::cerr << "usage: orvane-proof-server [--port N] [--log FILE] [--web DIR] [--proof DIR]\n"
                 "  --port N    port on 127.0.0.1 (default 0: any free port)\n"
                 "  --log FILE  append every bridge call the page reports to FILE\n"
                 "  --web DIR   folder of the demo web application\n"
                 "  --proof DIR folder of the sample proof's images and profiles\n"
                 "  --tour      the page logs in and opens a proof by itself\n";
}

} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    std::filesystem::path logFile;
    std::filesystem::path webFolder = ORVANE_PROOF_SERVER_WEB;
    std::filesystem::path proofFolder = ORVANE_SAMPLE_PROOF;
    bool tour = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tour") {
            tour = true;
            continue;
        }
        if ((arg == "--port" || arg == "--log" || arg == "--web" || arg == "--proof") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--port") {
                try { port = std::stoi(value); } catch (...) { usage(); return 2; }
            } else if (arg == "--log") {
                logFile = value;
            } else if (arg == "--proof") {
                proofFolder = value;
            } else {
                webFolder = value;
            }
        } else {
            usage();
            return arg == "--help" ? 0 : 2;
        }
    }

    std::string appPage, probeImage;
    if (!readFile(webFolder / "spa.html", appPage) || !readFile(webFolder / "Empty Folder.png", probeImage)) {
        std::cerr << "orvane-proof-server: cannot read the web application in " << webFolder << '\n';
        return 1;
    }

    if (tour) {
        const std::string off = "const tour = false;";
        if (const std::size_t at = appPage.find(off); at != std::string::npos)
            appPage.replace(at, off.size(), "const tour = true;");
    }

    CallLog callLog(logFile);
    httplib::Server server;
    theServer = &server;

    server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/spa"); });
    auto serveApp = [&appPage](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        // As a server's own policy might: the client's bridge works under it.
        res.set_header("Content-Security-Policy", "connect-src 'self'");
        res.set_content(appPage, "text/html; charset=utf-8");
    };
    server.Get("/spa", serveApp);
    server.Get("/spa/", serveApp);
    server.Get("/ProofServer/images/Empty Folder.png", [&probeImage](const httplib::Request&, httplib::Response& res) {
        res.set_content(probeImage, "image/png");
    });
    server.Post("/bridge-log", [&callLog](const httplib::Request& req, httplib::Response& res) {
        // The page sends one JSON object per call; keep it on one line.
        std::string line = req.body;
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        callLog.write(line);
        res.status = 204;
    });

    // The tour's cues for the page to calibrate the display and the viewing
    // booth: set by whoever runs the demo, read by the page.
    FlagCue calibrateCue, calibrateBoothCue;
    calibrateCue.addRoutes(server, "/tour/calibrate");
    calibrateBoothCue.addRoutes(server, "/tour/calibrate-booth");

    // The tour's cues for the page to open a floating widget (its kind) and
    // another proof (its id): the text the runner posts, read by the page
    // ("" until one is posted).
    TextCue widgetCue, proofCue;
    widgetCue.addRoutes(server, "/tour/widget");
    proofCue.addRoutes(server, "/tour/proof");

    addProofFileRoutes(server, proofFolder);
    if (!addSessionRoutes(server, webFolder, proofFolder, [&callLog](const std::string& line) { callLog.write(line); }))
        std::cerr << "orvane-proof-server: no proof-session calls (session files missing in " << webFolder << ")\n";

    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        std::cerr << "orvane-proof-server: cannot bind to 127.0.0.1\n";
        return 1;
    }

    setSessionServerAddress("http://127.0.0.1:" + std::to_string(port) + "/ProofServer");
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    callLog.write("{\"server\":\"started\",\"port\":" + std::to_string(port) + "}");
    std::cout << "http://127.0.0.1:" << port << std::endl;
    server.listen_after_bind();
    callLog.write("{\"server\":\"stopped\"}");
    return 0;
}
