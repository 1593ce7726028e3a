#pragma once

#include <string>

// Process-wide values of the proof session that several threads share: the
// viewer-parameter reader and the page callbacks write them, the web-service
// calls and the widgets read them. Each is guarded; readers get a copy.

namespace orvane {

/// The ticket of the logged-in user; empty at start.
std::string getCurrentSecurityTicket();
void setCurrentSecurityTicket(const std::string& ticket);

/// The server version text the information panel shows.
std::string getCurrentServerVersion();
void setCurrentServerVersion(const std::string& version);

/// The server's build code, "00000" at start.
std::string getServerBuildCode();
void setServerBuildCode(const std::string& code);

bool getIsServerAdministrator();
void setIsServerAdministrator(bool value);
bool getIsCompanyAdministrator();
void setIsCompanyAdministrator(bool value);

/// Kept from the answers of the widget start-up chain.
std::string getLoggedInUsername();
void setLoggedInUsername(const std::string& name);
int getLoggedInUserCompany();
void setLoggedInUserCompany(int companyId);
/// The page's protocol and host ("https://host:port").
std::string getPageHostURL();
void setPageHostURL(const std::string& host);

/// Back to the start values (tests).
void resetSessionState();

} // namespace orvane
