// The profiles widget's server requests and replies, its action handler,
// its context menu and the assign, unassign, remove and default operations.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/ServerOperations.h"
#include "session/SessionState.h"
#include "session/WebServiceCall.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"
#include "ui/objects/Buttons.h"
#include "ui/text/TextField.h"
#include "widgets/ListWidgetMarkup.h"
#include "widgets/profiles/ProfilesListWidget.h"

namespace orvane {

namespace {

// Linear search. Company 0 is compared like any other number, so a shared profile, whose single
// entry is 0, matches for 0 alone.
bool hasCompany(const ProofProfile& profile, int company)
{
    return std::find(profile.companies.begin(), profile.companies.end(), company) != profile.companies.end();
}

// Ids enter the page's script as decimal integers only.
std::string joinIds(const std::vector<std::string>& ids)
{
    std::string out;
    for (const std::string& id : ids) {
        if (!out.empty()) out += ",";
        // atoi stops at the first character that is not a digit and gives 0 for text without a
        // number, so {"12", "7x"} becomes "12,7". An empty list gives an empty string, which the
        // callers test before they send a request.
        out += std::to_string(std::atoi(id.c_str()));
    }
    return out;
}

// Sends one operation for a comma-separated list of profile ids. The success text is script that
// leads back to handleAction under a name ending in "Return"; the failure text alerts with the
// operation's name. With withCompany false the companyId argument is ignored and the request
// carries no such parameter.
void sendIdListCall(const ViewerInstanceRef& owner, const char* operation, const char* success, bool withCompany,
                    int companyId, const std::string& idList)
{
    webServiceCall call(owner, operation, success, std::string("alert('") + operation + " has failed')", true);
    if (withCompany) call.addIntParam("companyId", companyId, false);
    call.addParam("profilesId", idList, true);
    call.addTicketParam("adminSecurityTicket");
    call.execute();
}

} // namespace

// Starts the loading chain. The reply comes back through handleAction to onAsyncData, which reads
// requestKind: zero refills the rows, any other value goes on to the server preferences and builds
// the whole UI again.
void profilesListWidget::requestAsyncData(int kindOfRequest)
{
    // A negative id means that no company has been picked yet; 0 is a real choice, the one for all
    // profiles, and is kept.
    if (selectedCompanyId < 0) selectedCompanyId = getLoggedInUserCompany();
    // A company administrator keeps the present mode, because the toggle in the widget sets it.
    // For other users the mode follows from their rights on each request.
    if (!getIsCompanyAdministrator()) serverAdminMode = getIsServerAdministrator();
    // Stored in eight bits, so kinds have to stay within 0 to 255: 256 would be kept as 0 and read
    // as a plain refill.
    requestKind = std::uint8_t(kindOfRequest);
    webServiceCall call(viewerInstance, "S_APIGetFavoriteProfilesXML",
                        "window.profilesListWidget_getAsyncDataReturn(res)",
                        "alert('Server profiles list query has failed')", true);
    call.addTicketParam("securityTicket");
    call.execute();
}

void profilesListWidget::onAsyncData(const std::string& reply)
{
    // The records are stored before the branch, since both ways need them: the refill below at
    // once, the UI build after the preferences arrive.
    setProfiles(readProfilesReply(reply));
    if (requestKind) {
        requestServerPrefs();
        return;
    }
    lockPainting("onAsyncData");
    refreshList();
    unlockPainting("onAsyncData");
}

void profilesListWidget::requestServerPrefs()
{
    webServiceCall call(viewerInstance, "S_getServerPrefs", "window.profilesListWidget_getAsyncServerPrefsDataReturn(res)",
                        "alert('Server data query has failed')", true);
    call.addTicketParam("adminSecurityTicket");
    call.execute();
}

// Last step of a full load. The profiles arrived before these preferences, so their default flags
// were worked out from the earlier ones and are computed again before buildUI draws the icons. The
// window is sized or centred after its content exists and shown last; without params it keeps its
// size and place.
void profilesListWidget::onServerPrefsData(const std::string& text)
{
    takeServerPrefs(serverPrefsPart(text));
    updateDefaultFlags();
    buildUI();
    if (params && params->placeOnDisplay) centreOnDisplay();
    else if (params) setSize(params->width, params->height);
    showWindow(true);
}

// Only the stored list changes here. The company combo takes its rows from that list when
// widgetMarkup next runs.
void profilesListWidget::onCompaniesData(const std::string& text) { setCompanies(readCompaniesReply(text)); }

// Entry point for user actions and for the scripts of finished requests. The general list actions
// are tried first, so a name they accept does not reach the tests below; what nothing here accepts
// goes to floatingWidget. True means the action was dealt with.
bool profilesListWidget::handleAction(const std::string& name, const std::vector<std::string>& arguments)
{
    setCurrentLayerMaster(layerMaster);
    uiActions lists;
    if (lists.performAction(name, arguments)) return true;
    const std::string first = arguments.empty() ? std::string() : arguments.front();

    // The argument names the widget kind, so a toggle meant for another kind of widget falls
    // through. Switching the mode on selects company 0, the view of all profiles; switching it off
    // returns to the user's own company before the data is loaded again.
    if (name == "toggleWidgetServerAdminMode" && !arguments.empty() && first == kind()) {
        serverAdminMode = serverAdminToggleOn(rootGroup);
        selectedCompanyId = serverAdminMode ? 0 : getLoggedInUserCompany();
        refresh(1);
        return true;
    }
    if (name == "getAsyncDataReturn") {
        if (missingActionArguments(arguments)) return false;
        onAsyncData(first);
        return true;
    }
    if (name == "getAsyncServerPrefsDataReturn") {
        if (missingActionArguments(arguments)) return false;
        onServerPrefsData(first);
        return true;
    }
    if (name == "getAsyncCompaniesXmlReturn") {
        if (missingActionArguments(arguments)) return false;
        onCompaniesData(first);
        return true;
    }
    // The records were already changed when the request was sent, so the answer needs no data:
    // running the selection again with the same company recolours the rows and clears the row
    // selection.
    if (name == "assignSelectedProfilesToCompanyReturn" || name == "unAssignSelectedProfilesFromCompanyReturn") {
        changedCompanySelection(selectedCompanyId);
        return true;
    }
    if (name == "removeSelectedProfilesFromServerReturn") {
        onProfilesRemoved();
        return true;
    }
    if (name == "profileSearch") {
        if (!arguments.empty() && rootGroup)
            applyListSearch(rootGroup, "profileSearch", "profileSearchText", profileList(), first);
        return true;
    }
    if (name == "sourceProfilesList.changedTo" && !arguments.empty()) {
        // Only the row that opens the file chooser does anything here; choosing an ordinary
        // profile is accepted without effect. The widget's window is hidden while files are chosen
        // and is back before the first upload starts.
        if (first == "[Choose Profile...]") {
            showWindow(false);
            std::vector<std::string> chosen;
            chooseProfileFiles(chosen, false);
            showWindow(true);
            invalidateWindow();
            uploadNextProfile();
        }
        return true;
    }
    if (name == "uploadNextProfile") {
        uploadNextProfile();
        return true;
    }
    if (name == "cancelProfileUpload") {
        // Drops the files still waiting. Nothing here stops a request that has already been sent.
        uploadQueue.clear();
        setUploadCancelEnabled(false);
        return true;
    }
    if (name == "changedCompanySelection") {
        if (missingActionArguments(arguments)) return false;
        // The argument is the data of the chosen combo row; "0" stands for all profiles, and text
        // without a number reads as 0 too.
        changedCompanySelection(std::atoi(first.c_str()));
        return true;
    }
    // The menu's entries, each an operation without arguments.
    using Operation = void (profilesListWidget::*)();
    // The names have to equal the action texts in contextMenuEntries without their "()". An entry
    // present there and absent here would show in the menu but go on to the base class when
    // picked.
    static const std::pair<const char*, Operation> menuActions[] = {
        {"assignSelectedProfilesToCompany", &profilesListWidget::assignSelectedProfilesToCompany},
        {"unAssignSelectedProfilesFromCompany", &profilesListWidget::unAssignSelectedProfilesFromCompany},
        {"removeSelectedProfilesFromServer", &profilesListWidget::removeSelectedProfilesFromServer},
        {"setDefaultCMYKProfile", &profilesListWidget::setDefaultCMYKProfile},
        {"setDefaultRGBProfile", &profilesListWidget::setDefaultRGBProfile},
    };
    if (runNamedOperation(*this, menuActions, name)) return true;
    return floatingWidget::handleAction(name, arguments);
}

// Returns the data of the selected rows as text, in the order the list gives them, or nothing
// while there is no group or list. The result may hold rows that are no profile: the separator has
// empty data and the chooser row has its label, so callers must filter. That label turns into 0
// through atoi, and findProfile refuses ids below 1.
std::vector<std::string> profilesListWidget::selectedRowIds(bool report)
{
    std::vector<std::string> ids;
    if (!rootGroup) return ids;
    const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(rootGroup->getObject("sourceProfilesList"));
    if (!list) return ids;
    for (const auto& row : list->getSelectedItems()) {
        if (!row) continue;
        const std::string id = row->getData();
        if (report) std::fprintf(stderr, "selected profile id:%s\n", id.c_str());
        ids.push_back(id);
    }
    return ids;
}

// Adds the selected company to the chosen records, then tells the server. Company 0 is no company
// to assign to, and shared profiles are left out. The records change before the server answers, so
// the later return action has just the row colours to update.
void profilesListWidget::assignSelectedProfilesToCompany()
{
    if (selectedCompanyId == 0) return;
    std::vector<std::string> ids;
    for (const std::string& id : selectedRowIds(true)) {
        if (id.empty() || id == "0") continue;
        ProofProfile* record = findProfile(std::atoi(id.c_str()));
        if (!record || isSharedProfile(*record)) continue;
        // The id is sent even when the record already lists the company.
        // assignSelectedProfilesToAllCompanies fills the records first and then calls this method,
        // so skipping such ids would leave it nothing to send.
        ids.push_back(id);
        if (!hasCompany(*record, selectedCompanyId)) record->companies.push_back(selectedCompanyId);
    }
    callS_APIAssignProfiles2Company(joinIds(ids));
}

void profilesListWidget::callS_APIAssignProfiles2Company(const std::string& idList)
{
    if (idList.empty()) return;
    sendIdListCall(viewerInstance, "S_APIAssignProfiles2Company",
                   "window.profilesListWidget_assignSelectedProfilesToCompanyReturn()", true, selectedCompanyId, idList);
}

void profilesListWidget::assignSelectedProfilesToAllCompanies()
{
    std::vector<int> all;
    for (const companyEntry& company : companies) all.push_back(company.id);
    for (const std::string& id : selectedRowIds(false)) {
        if (id.empty() || id == "0") continue;
        if (ProofProfile* record = findProfile(std::atoi(id.c_str()))) record->companies = all;
    }
    assignSelectedProfilesToCompany();
}

// The reverse of assignSelectedProfilesToCompany, with the same filters. A record whose list was
// {5} ends with an empty list when company 5 is taken away; an empty list does not count as
// shared, which needs the single entry 0.
void profilesListWidget::unAssignSelectedProfilesFromCompany()
{
    if (selectedCompanyId == 0) return;
    std::vector<std::string> ids;
    for (const std::string& id : selectedRowIds(true)) {
        if (id.empty() || id == "0") continue;
        ProofProfile* record = findProfile(std::atoi(id.c_str()));
        if (!record || isSharedProfile(*record)) continue;
        ids.push_back(id);
        const auto at = std::find(record->companies.begin(), record->companies.end(), selectedCompanyId);
        if (at != record->companies.end()) record->companies.erase(at);
    }
    const std::string idList = joinIds(ids);
    if (idList.empty()) return;
    sendIdListCall(viewerInstance, "S_APIUnAssignProfilesFromCompany",
                   "window.profilesListWidget_unAssignSelectedProfilesFromCompanyReturn()", true, selectedCompanyId,
                   idList);
}

void profilesListWidget::removeSelectedProfilesFromServer()
{
    std::vector<std::string> ids;
    // The ids are copied out of the list beforehand, so erasing records during the loop does not
    // disturb it. The rows themselves stay on screen until the server's answer runs
    // onProfilesRemoved.
    for (const std::string& id : selectedRowIds(true)) {
        const int n = std::atoi(id.c_str());
        const ProofProfile* record = findProfile(n);
        if (n < 1 || !record || isSharedProfile(*record)) continue;
        ids.push_back(id);
        // Erasing moves the later records, so the pointer from findProfile must not be used after
        // this call.
        removeProfile(n);
    }
    const std::string idList = joinIds(ids);
    if (idList.empty()) return;
    sendIdListCall(viewerInstance, "S_APIRemoveSelectedProfilesFromServer",
                   "window.profilesListWidget_removeSelectedProfilesFromServerReturn()", false, 0, idList);
}

void profilesListWidget::removeProfile(int id)
{
    const auto at = std::find_if(profiles.begin(), profiles.end(), [id](const ProofProfile& p) { return p.ProfileID == id; });
    if (at != profiles.end()) profiles.erase(at);
}

void profilesListWidget::onProfilesRemoved()
{
    lockPainting("onProfilesRemoved");
    // The removed records have already left the vector, so filling the rows again from it is
    // enough.
    refreshList();
    unlockPainting("onProfilesRemoved");
}

// Makes the first selected profile the default for CMYK or RGB: its records are opened to the
// companies, the marks in the list change, and the server call gets the new preference. Rows
// without a known profile end the method early.
void profilesListWidget::setDefaultProfile(bool cmyk)
{
    if (!rootGroup) return;
    const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(rootGroup->getObject("sourceProfilesList"));
    if (!list) return;
    const auto selected = list->getSelectedItems();
    if (selected.empty() || !selected.front()) return;
    const std::string id = selected.front()->getData();
    if (id.empty() || id == "0") return;
    const int n = std::atoi(id.c_str());
    const ProofProfile* record = findProfile(n);
    if (!record) return;
    const std::vector<std::string> names = cmyk ? std::vector<std::string>{"defaultProfileName", "defaultProfileFingerprint"}
                                                : std::vector<std::string>{"defaultRGBProfileName",
                                                                           "defaultRGBProfileFingerprint"};
    // Paired with the names by position: the record's name first, its fingerprint second. The
    // fingerprint is the value updateDefaultFlags compares when preferences are read back.
    const std::vector<std::string> values = {record->Name, record->Fingerprint};
    const int index = list->indexOfItem(id);
    if (index >= 0) list->selectIndex(index, true);
    assignSelectedProfilesToAllCompanies();
    // A value of -1 leaves the other colour space's default as the records have it.
    if (cmyk) updateDefaultMarks(n, -1);
    else updateDefaultMarks(-1, n);
    callS_getServerPrefs(names, values);
}

// Works out which operations fit the selection at this point. The result is empty when the point
// lies on the open company combo or outside the list.
std::vector<profilesListWidget::MenuEntry> profilesListWidget::contextMenuEntries(int x, int y)
{
    std::vector<MenuEntry> entries;
    if (rootGroup) {
        if (const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(rootGroup->getObject("companiesCombo"))) {
            const qvlRect box = combo->getBounds(true);
            // The right and bottom edges are outside: for a box from 10 to 110, x = 10 hits and x
            // = 110 does not.
            if (combo->isOpen() && box.left <= x && x < box.right && box.top <= y && y < box.bottom) return entries;
        }
    }
    bool oneSelected = false;
    if (const auto list = profileList()) {
        const qvlRect box = list->getBounds(true);
        if (!(box.left <= x && x < box.right && box.top <= y && y < box.bottom)) return entries;
        oneSelected = list->getSelectedItems().size() == 1;
    }
    bool assign = false, remove = false;
    // In server administrator mode a chosen company allows assigning, and removal from the server
    // if its build is recent enough. With company 0 there is nothing to assign to, so just removal
    // remains.
    if (serverAdminMode && selectedCompanyId != 0) {
        assign = true;
        remove = serverBuildAtLeast("7B211");
    } else if (serverAdminMode) {
        remove = true;
    }
    // setDefaultProfile takes the first selected row, so the entries are offered for a selection
    // of exactly one.
    const bool setDefault = serverAdminMode && oneSelected;

    const std::vector<std::string> ids = selectedRowIds(true);
    // Each count starts at the size of the selection and loses one for every profile its operation
    // cannot use. With company 5 and three profiles, one shared, one in company 5 and one outside
    // it, a goes 3, 2, 1, u goes 3, 2, 1 and r goes 3, 2. An entry appears while its count is
    // above zero.
    int a = assign ? int(ids.size()) : 0, u = int(ids.size()), r = remove ? int(ids.size()) : 0;
    auto lower = [](int& count) { count = std::max(0, count - 1); };
    for (const std::string& id : ids) {
        const ProofProfile* record = findProfile(std::atoi(id.c_str()));
        if (!record) continue;
        if (isSharedProfile(*record)) {
            lower(a);
            lower(u);
            lower(r);
        } else {
            if (hasCompany(*record, selectedCompanyId)) lower(a);
            else lower(u);
        }
    }
    if (assign && a > 0) entries.push_back({"Assign to Company", "assignSelectedProfilesToCompany()"});
    if (u > 0) entries.push_back({"Remove from Company", "unAssignSelectedProfilesFromCompany()"});
    if (remove && r > 0) entries.push_back({"Remove From Server", "removeSelectedProfilesFromServer()"});
    if (setDefault) {
        entries.push_back({"Set As Default CMYK", "setDefaultCMYKProfile()"});
        entries.push_back({"Set As Default RGB", "setDefaultRGBProfile()"});
    }
    return entries;
}

// Shows the entries for this point, translating the labels here; the action texts stay as they are
// because handleAction matches them. With no entries the window is merely redrawn.
void profilesListWidget::buildContextMenu(int x, int y)
{
    const std::vector<MenuEntry> entries = contextMenuEntries(x, y);
    if (entries.empty()) {
        invalidateWindow();
        return;
    }
    std::vector<contextMenuItem> items;
    for (const MenuEntry& entry : entries) items.emplace_back("", translateString(entry.label), entry.action, true, false);
    showContextMenu("profilesContextMenu", items, x, y);
}

void profilesListWidget::closeContextMenu() { removeContextMenu(); }

} // namespace orvane
