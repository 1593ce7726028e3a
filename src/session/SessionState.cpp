/*
 * Keeps one process-wide set of session values behind one mutex. The getters and setters pass a
 * small function to withState, which locks and runs it on the single State. Each call is atomic by
 * itself, but two calls are not: a username and a company read one after the other may straddle a
 * change.
 */
#include "session/SessionState.h"

#include <mutex>

namespace orvane {
namespace {

// The initialisers are both the start values and what resetSessionState restores.
struct State {
    std::string ticket;
    std::string serverVersion;
    std::string buildCode = "00000";
    bool serverAdministrator = false;
    bool companyAdministrator = false;
    std::string username;
    int companyId = 0;
    std::string hostURL;
};

std::mutex& stateMutex()
{
    static std::mutex mutex;
    return mutex;
}

State& state()
{
    static State value;
    return value;
}

// Returns by value, so a getter's string is copied before the lock is released. `f` must not call
// an accessor of this group, since the mutex is not recursive.
template <class F>
auto withState(F f)
{
    std::lock_guard lock(stateMutex());
    return f(state());
}

} // namespace

std::string getCurrentSecurityTicket() { return withState([](State& s) { return s.ticket; }); }
void setCurrentSecurityTicket(const std::string& ticket) { withState([&](State& s) { s.ticket = ticket; }); }
std::string getCurrentServerVersion() { return withState([](State& s) { return s.serverVersion; }); }
void setCurrentServerVersion(const std::string& version) { withState([&](State& s) { s.serverVersion = version; }); }
std::string getServerBuildCode() { return withState([](State& s) { return s.buildCode; }); }
void setServerBuildCode(const std::string& code) { withState([&](State& s) { s.buildCode = code; }); }
bool getIsServerAdministrator() { return withState([](State& s) { return s.serverAdministrator; }); }
void setIsServerAdministrator(bool value) { withState([&](State& s) { s.serverAdministrator = value; }); }
bool getIsCompanyAdministrator() { return withState([](State& s) { return s.companyAdministrator; }); }
void setIsCompanyAdministrator(bool value) { withState([&](State& s) { s.companyAdministrator = value; }); }
std::string getLoggedInUsername() { return withState([](State& s) { return s.username; }); }
void setLoggedInUsername(const std::string& name) { withState([&](State& s) { s.username = name; }); }
int getLoggedInUserCompany() { return withState([](State& s) { return s.companyId; }); }
void setLoggedInUserCompany(int companyId) { withState([&](State& s) { s.companyId = companyId; }); }
std::string getPageHostURL() { return withState([](State& s) { return s.hostURL; }); }
void setPageHostURL(const std::string& host) { withState([&](State& s) { s.hostURL = host; }); }

void resetSessionState()
{
    // Replaced as a whole under one lock, so no getter sees a half-reset state.
    withState([](State& s) { s = State{}; });
}

} // namespace orvane
