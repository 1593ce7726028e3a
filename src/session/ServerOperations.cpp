/*
 * Builds the client's web service calls, each with the page scripts to run on success and on
 * failure, and handles the answers that come back. The receive functions store an answer in the
 * session state and then start the next queued call, so a chain of calls advances one answer at a
 * time; the deliver functions pass an answer to a widget instead. Preference changes and the
 * widget request wait in one mutex-guarded record until their answers arrive. For a widget, the
 * request is stored first, then the page loads its description, and openPendingWidget finishes the
 * work.
 */
#include "session/ServerOperations.h"

#include <mutex>

#include "session/AsyncCalls.h"
#include "session/SessionState.h"
#include "session/WebServiceCall.h"

namespace orvane {
namespace {

// Two independent requests under one mutex: the preference changes, paired by position, and the
// widget to open. Each has a single slot, so a newer request replaces the older one.
struct PendingRequests {
    std::mutex mutex;
    std::vector<std::string> prefNames;
    std::vector<std::string> prefValues;
    std::string widgetKind;
    int widgetA = 0;
    int widgetB = 0;
};

// Created on first use, which the language makes thread-safe. The mutex guards only the fields, so
// callers lock it before touching them.
PendingRequests& pending()
{
    static PendingRequests value;
    return value;
}

// Shared by the calls whose only parameter is a ticket. The ticket's parameter name varies, since
// the admin checks use adminSecurityTicket.
void sendTicketOnly(const char* operation, const char* ticketName, const char* success, const char* failure)
{
    webServiceCall call(currentViewerInstance(), operation, success, failure, true);
    call.addTicketParam(ticketName);
    call.execute();
}

} // namespace

void callGetServerVersion()
{
    webServiceCall call(currentViewerInstance(), "version", "window.webservice_getServerVersion(res)",
                        "window.webservice_getServerVersion(0)", true);
    call.execute();
}

void callS_APIAuthenticateTicket()
{
    sendTicketOnly("S_APIAuthenticateTicket", "securityTicket", "window.webservice_setLoggedInUsername(text)",
                   "window.webservice_setLoggedInUsername(0)");
}

void callS_APIGetCompanyIdFromTicket()
{
    sendTicketOnly("S_APIGetCompanyIdFromTicket", "securityTicket", "window.webservice_setLoggedInUserCompany(res)",
                   "window.webservice_setLoggedInUserCompany(0)");
}

// The success script passes a literal true, so the outcome of the call is the answer and the
// reply's content is not passed on.
void callS_IsValidServerAdminTicket()
{
    sendTicketOnly("S_IsValidServerAdminTicket", "adminSecurityTicket",
                   "window.webservice_setServerAdministrator(true)", "window.webservice_setServerAdministrator(false)");
}

void callS_IsValidCompanyAdminTicket()
{
    sendTicketOnly("S_IsValidCompanyAdminTicket", "adminSecurityTicket",
                   "window.webservice_setCompanyAdministrator(true)", "window.webservice_setCompanyAdministrator(false)");
}

void callS_APIGetCompanies(const std::string& kind)
{
    // The kind travels inside the callback script and comes back with the answer, which tells
    // deliverCompanies where to send it. Quoting keeps it a single script string whatever
    // characters it holds.
    webServiceCall call(currentViewerInstance(), "S_APIGetCompanies",
                        "window.webservice_getCompaniesCallback(text," + quoteJavaScriptString(kind) + ")",
                        "alert('S_APIGetCompanies failed')", true);
    call.addTicketParam("securityTicket");
    call.execute();
}

void callS_APIGetColorLAB(const std::string& tag, const std::string& libraryPath, const std::string& colorName)
{
    webServiceCall call(currentViewerInstance(), "S_APIGetColorLAB",
                        "window.webservice_getColorLABValueCallback(res," + quoteJavaScriptString(tag) + ")",
                        "alert('S_APIGetColorLAB failed')", true);
    call.addParam("libraryPath", libraryPath, true);
    call.addParam("colorName", colorName, true);
    call.addTicketParam("securityTicket");
    call.execute();
}

void callS_APISendArbitraryEmailEx(const std::string& recipients, int proofID, int proofImageID,
                                   const std::string& subject, const std::string& contents)
{
    std::string body;
    body.reserve(contents.size());
    for (char c : contents) {
        if (c == '\n') body += "<br>";
        else body += c;
    }
    webServiceCall call(currentViewerInstance(), "S_APISendArbitraryEmailEx", "", "", true);
    // The list is split by the page: "a;b" becomes a script array of two entries. The parameter
    // below then names the variable users rather than carrying text, hence its false where the
    // subject and the contents pass true.
    call.addScript("var recipients='" + escapeJavaScriptString(recipients) + "';");
    call.addScript("var users = recipients.split(';');");
    call.addParam("recipients", "users", false);
    call.addIntParam("inProofID", proofID, false);
    call.addIntParam("inProofImageID", proofImageID, false);
    call.addParam("subject", subject, true);
    call.addParam("emailContents", body, true);
    call.addTicketParam("securityTicket");
    call.execute();
}

void callS_getServerPrefs(const std::vector<std::string>& names, const std::vector<std::string>& values)
{
    {
        // Stored before the call goes out, so the changes are in place when the answer arrives.
        // The lock ends with this block and is not held while the call is sent.
        std::lock_guard lock(pending().mutex);
        pending().prefNames = names;
        pending().prefValues = values;
    }
    webServiceCall call(currentViewerInstance(), "S_getServerPrefs", "window.webservice_serverPrefsReceived(res)",
                        "alert('Server prefs query has failed')", true);
    call.addTicketParam("adminSecurityTicket");
    call.execute();
}

void callS_updateServerPrefs(const std::string& prefsXml)
{
    std::string oneLine;
    oneLine.reserve(prefsXml.size());
    // The characters are dropped, not replaced by spaces, so text parted only by a line break is
    // joined.
    for (char c : prefsXml)
        if (c != '\t' && c != '\n' && c != '\r') oneLine += c;
    webServiceCall call(currentViewerInstance(), "S_updateServerPrefs", "", "", true);
    call.addParam("newPrefsXML", oneLine, true);
    call.addTicketParam("adminSecurityTicket");
    call.execute();
}

void getPendingServerPrefChanges(std::vector<std::string>& names, std::vector<std::string>& values)
{
    // Both lists are copied under one lock, so they come from the same request and their positions
    // match.
    std::lock_guard lock(pending().mutex);
    names = pending().prefNames;
    values = pending().prefValues;
}

// Takes the text between "(build " and the last ")": "5.0 (build 7B211)" gives "7B211". A text
// without the marker is returned whole, so a bare build code passes through unchanged.
std::string serverBuildFromVersion(const std::string& version)
{
    // The marker itself has 7 characters, so a shorter text cannot contain it.
    if (version.size() < 7) return version;
    static const std::string marker = "(build ";
    const std::size_t start = version.find(marker);
    if (start == std::string::npos) return version;
    const std::size_t close = version.rfind(')');
    if (close == std::string::npos) return "7A000";
    const std::size_t from = start + marker.size();
    // The last ")" stands before the build text, so the build is unclosed and runs to the end.
    // This test also keeps the length below from wrapping around.
    if (close < from) return version.substr(from);
    return version.substr(from, close - from);
}

namespace {

struct BuildParts {
    std::string lead, letters, trail;
    bool hasLead = false, hasTrail = false;
};

// Splits a code into digits, non-digits and digits: "7B211" gives "7", "B" and "211". Anything
// after the second number is ignored. The has flags record that digits were present, because "000"
// is reduced to an empty text just like a missing number.
BuildParts buildParts(const std::string& code)
{
    BuildParts parts;
    std::size_t at = 0;
    auto digits = [&](std::string& out) {
        const std::size_t from = at;
        while (at < code.size() && code[at] >= '0' && code[at] <= '9') ++at;
        out = code.substr(from, at - from);
        // By value: leading zeros say nothing.
        const std::size_t first = out.find_first_not_of('0');
        out = first == std::string::npos ? std::string() : out.substr(first);
        return at > from;
    };
    parts.hasLead = digits(parts.lead);
    const std::size_t from = at;
    while (at < code.size() && !(code[at] >= '0' && code[at] <= '9')) ++at;
    parts.letters = code.substr(from, at - from);
    parts.hasTrail = digits(parts.trail);
    return parts;
}

// Needs numbers without leading zeros, as buildParts leaves them: then the longer one is larger,
// and equal lengths compare as text. "7" is below "10", and no width can overflow.
int compareNumbers(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

} // namespace

// The first differing part decides: "7B211" is below "10A000" because 7 is below 10, whatever
// follows. With bPartsOnly, "7B211" against "7B" gives 0, since b has no trailing number. Only b's
// gaps are skipped, so swapping the arguments can change more than the sign.
int compareBuildCodes(const std::string& a, const std::string& b, bool bPartsOnly)
{
    const BuildParts x = buildParts(a), y = buildParts(b);
    if (!bPartsOnly || y.hasLead)
        if (const int c = compareNumbers(x.lead, y.lead)) return c;
    if (!bPartsOnly || !y.letters.empty())
        if (const int c = x.letters.compare(y.letters)) return c < 0 ? -1 : 1;
    if (!bPartsOnly || y.hasTrail)
        if (const int c = compareNumbers(x.trail, y.trail)) return c;
    return 0;
}

bool serverBuildAtLeast(const std::string& code)
{
    const std::string build = getServerBuildCode();
    // The length test also refuses the "0" that a failed version call leaves as the build code.
    return build.size() >= 3 && compareBuildCodes(build, code, true) >= 0;
}

void setServerBuildFromVersion(const std::string& version)
{
    const std::string code = serverBuildFromVersion(version);
    setServerBuildCode(code);
    setCurrentServerVersion(code);
}

void requestWSDLLoad()
{
    (void)runPageScript("loadWSDLFile(window.webservice_loadWSDLReturned)");
}

void setPendingWidgetRequest(const std::string& kind, int a, int b)
{
    std::lock_guard lock(pending().mutex);
    pending().widgetKind = kind;
    pending().widgetA = a;
    pending().widgetB = b;
}

std::string getPendingWidgetKind()
{
    std::lock_guard lock(pending().mutex);
    return pending().widgetKind;
}

PendingWidgetRequest getPendingWidgetRequest()
{
    std::lock_guard lock(pending().mutex);
    return {pending().widgetKind, pending().widgetA, pending().widgetB};
}

void openPendingWidget()
{
    std::string kind;
    int a = 0, b = 0;
    {
        // Copied out so that the lock is free during the calls below; std::mutex must not be
        // locked twice by one thread.
        std::lock_guard lock(pending().mutex);
        kind = pending().widgetKind;
        a = pending().widgetA;
        b = pending().widgetB;
    }
    // On failure the request stays pending, so a later call can try again.
    if (!createWidgetOfKind(currentViewerInstance(), kind, a, b)) return;
    // The widget is created under its original kind, but the companies are asked for, and later
    // delivered, under the plain name.
    if (kind == "papersOnly") kind = "papers";
    else if (kind == "colorsOnly") kind = "colors";
    callS_APIGetCompanies(kind);
    std::lock_guard lock(pending().mutex);
    pending().widgetKind.clear();
}

void receiveServerVersion(const std::string& version)
{
    // Stored before the next call starts, so that call already sees this build code.
    setServerBuildFromVersion(version);
    startNextAsyncCall();
}

// Finds the tag, the end of its opening bracket and the next "<": "<username>abc</username>" gives
// "abc". An empty element gives an empty name, which is different from nullopt.
std::optional<std::string> userNameFromAnswer(const std::string& answer)
{
    const std::size_t tag = answer.find("<username");
    if (tag == std::string::npos) return std::nullopt;
    const std::size_t open = answer.find('>', tag);
    if (open == std::string::npos) return std::nullopt;
    const std::size_t close = answer.find('<', open);
    if (close == std::string::npos) return std::nullopt;
    return answer.substr(open + 1, close - open - 1);
}

void receiveLoggedInUsername(const std::string& answer)
{
    // An answer without a name, such as the "0" of a failed call, leaves the stored name alone;
    // the chain goes on either way.
    if (const std::optional<std::string> name = userNameFromAnswer(answer)) setLoggedInUsername(*name);
    startNextAsyncCall();
}

void receiveLoggedInUserCompany(int companyId)
{
    setLoggedInUserCompany(companyId);
    startNextAsyncCall();
}

void receiveServerAdministrator(bool value)
{
    setIsServerAdministrator(value);
    startNextAsyncCall();
}

void receiveCompanyAdministrator(bool value)
{
    setIsCompanyAdministrator(value);
    startNextAsyncCall();
}

void receiveHostURL(const std::string& host)
{
    setPageHostURL(host);
    startNextAsyncCall();
}

void deliverCompanies(const std::string& text, const std::string& kind)
{
    // A reply action: the widget takes the text between its parentheses as it came.
    if (ViewerInstanceRef viewer = currentViewerInstance())
        viewer->sendToWidget("getAsyncCompaniesXmlReturn(" + text + ")", kind);
}

void deliverColorLabValue(const std::string& value, const std::string& tag)
{
    // The widgets take the value from between the quotes.
    if (ViewerInstanceRef viewer = currentViewerInstance())
        viewer->sendToWidget("getAsyncColorLABValueReturn('" + value + "')", tag);
}

} // namespace orvane
