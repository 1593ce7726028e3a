#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The client's own calls of the proof server's web service, each sent
// through the page's proxy as a webServiceCall, and what the client keeps of
// their answers.

namespace orvane {

// The widget start-up chain (sent from its task threads).
void callGetServerVersion();
void callS_APIAuthenticateTicket();
void callS_APIGetCompanyIdFromTicket();
void callS_IsValidServerAdminTicket();
void callS_IsValidCompanyAdminTicket();

/// Asks for the companies; the answer goes to the widget of `kind`.
void callS_APIGetCompanies(const std::string& kind);
/// Asks for a colour's Lab value; `tag` names the asker.
void callS_APIGetColorLAB(const std::string& tag, const std::string& libraryPath, const std::string& colorName);
/// Recipients separated by ";"; line feeds of the contents become "<br>".
void callS_APISendArbitraryEmailEx(const std::string& recipients, int proofID, int proofImageID,
                                   const std::string& subject, const std::string& contents);
/// Records the pending preference changes, then asks for the preferences.
void callS_getServerPrefs(const std::vector<std::string>& names, const std::vector<std::string>& values);
/// Sends the preference document as one line (tabs and line breaks removed).
void callS_updateServerPrefs(const std::string& prefsXml);

/// The pending preference changes, paired by position (a copy).
void getPendingServerPrefChanges(std::vector<std::string>& names, std::vector<std::string>& values);

/// The build code of a server version text; stores it as the server build
/// code and as the current server version.
void setServerBuildFromVersion(const std::string& version);
/// The build code rule alone.
std::string serverBuildFromVersion(const std::string& version);
/// Orders two build codes ("7B211", "10A000") by their leading number, then
/// their letters, then their trailing number (numbers by value, any width);
/// a part that `b` lacks is not compared when `bPartsOnly`. <0, 0 or >0.
int compareBuildCodes(const std::string& a, const std::string& b, bool bPartsOnly = false);
/// The server's build is at least `code` ("7B" asks only the number and the
/// letters); false for a build code shorter than 3 characters.
bool serverBuildAtLeast(const std::string& code);

/// Has the page load its web-service description; its answer opens the
/// pending widget.
void requestWSDLLoad();
/// Stores the widget request that the page's description answer opens.
void setPendingWidgetRequest(const std::string& kind, int a, int b);
std::string getPendingWidgetKind();
struct PendingWidgetRequest {
    std::string kind;
    int a = 0;
    int b = 0;
};
PendingWidgetRequest getPendingWidgetRequest();
/// Opens the pending widget and asks for the companies it lists.
void openPendingWidget();

// What the client does with the answers the page's bridge brings back: the
// browser side's dispatcher hands each answer here.
/// The version answer (or "0"); then the next queued call.
void receiveServerVersion(const std::string& version);
/// The user name between "<username...>" and the next "<"; nullopt when the
/// answer has none.
std::optional<std::string> userNameFromAnswer(const std::string& answer);
/// Keeps the user name of the answer, when it has one.
void receiveLoggedInUsername(const std::string& answer);
void receiveLoggedInUserCompany(int companyId);
void receiveServerAdministrator(bool value);
void receiveCompanyAdministrator(bool value);
/// The page's protocol and host; then the next queued call.
void receiveHostURL(const std::string& host);
/// The companies answer, as it came, to the widget of `kind`.
void deliverCompanies(const std::string& text, const std::string& kind);
/// A Lab value to the widget named by `tag` (the viewer's layout when empty).
void deliverColorLabValue(const std::string& value, const std::string& tag);

} // namespace orvane
