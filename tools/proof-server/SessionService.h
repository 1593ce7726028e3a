#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace httplib {
class Server;
}

// The demo server's side of the proof-session calls: the web-service
// operations the page's proxy forwards and the page functions for notes,
// sign-offs and image fields, answered from a sample session kept in memory,
// so that what a client sends is kept and returned in later answers.

/// Adds the /session/ routes. `web` holds session-proxy.js and
/// sample-session.json; `log` receives one JSON line per call.
bool addSessionRoutes(httplib::Server& server, const std::filesystem::path& web,
                      std::function<void(const std::string&)> log);
