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
/// sample-session.json; `log` receives one JSON line per call. `proof` is
/// the sample proof's folder: its profiles' digests become the session's
/// fingerprints.
bool addSessionRoutes(httplib::Server& server, const std::filesystem::path& web, const std::filesystem::path& proof,
                      std::function<void(const std::string&)> log);

/// The server's own address ("http://127.0.0.1:<port>/ProofServer"), known
/// once it listens: the session's addresses are written with it.
void setSessionServerAddress(const std::string& address);

/// Adds the routes of the sample proof's files below "/ProofServer/" and at the origin:
/// "Images/..." and "Profiles/..." from the folder, 404 for anything else.
void addProofFileRoutes(httplib::Server& server, const std::filesystem::path& proof);
