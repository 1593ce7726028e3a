#pragma once

#include <string>
#include <vector>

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

/// Which thread runs a row's body. The messages arrive on the main loop; a
/// row that changes the viewer's UI or record (LayerMaster.h: its UI
/// thread's) is handed to that thread whole, through runOnViewerUIThread
/// (ViewerExports.h), so its body cannot reach the viewer from the main loop.
enum class RowThread { mainLoop, viewerUI };
const char* rowThreadName(RowThread thread);

struct DispatcherRow {
    std::string name;
    RowThread thread;
};
/// Every row of the table in its order, with the thread that runs its body.
std::vector<DispatcherRow> dispatcherRows();

/// The browser side of the bridge: one row per known message name, run on
/// the row's thread (at once on the main loop, or handed to the viewer's UI
/// thread). True when the name was one of them. Main thread.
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
