#pragma once

#include <string>

#include "browser/Browser.h"
#include "shell/ClientHandler.h"
#include "shell/ShellBrowser.h"

namespace orvane {

/// The values the page's web-service answers leave for the whole process, as
/// one copy. The session model holds all but the client version text (its
/// SessionState), so its calls and the dispatcher see the same values.
struct SessionSettings {
    std::string adminTicket;
    std::string widgetHostURL;
    std::string loggedInUserName;
    bool isServerAdministrator = false;
    bool isCompanyAdministrator = false;
    int loggedInCompanyId = 0;
    std::string clientVersionText;
};
SessionSettings sessionSettings();
void setAdminTicket(const std::string& ticket);
std::string adminTicket();
/// Back to the start values (tests).
void resetSessionSettings();

/// The entry as text, or when that is empty as an int; a text is read like
/// atoi (blanks, a sign, the leading digits; 0 without digits).
int readNumericArgument(const ProcessMessage& message, std::size_t index);

/// "startDesktopViewerDirectWithTicket(A,B,'T');"
std::string directWithTicketScript(int proof, int image, const std::string& ticket);

/// The browser side of the bridge: one row per known message name.
/// True when the name was one of them. Main thread.
bool indirectV8Handler_Execute(const ShellBrowserRef& browser, int sourceProcess, const ProcessMessage& message);

/// The dispatcher as the client handler calls it.
class SessionDispatcher : public BridgeDispatcher {
public:
    bool dispatch(const ShellBrowserRef& browser, const ProcessMessage& message) override
    {
        return indirectV8Handler_Execute(browser, 0, message);
    }
};

} // namespace orvane
