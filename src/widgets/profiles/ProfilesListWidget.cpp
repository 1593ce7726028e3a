/*
 * Holds the profile and company records and turns them into the widget's markup, rows, icons and
 * text colours. buildUI writes the markup, creates the group and selects the company, then
 * refreshList fills the rows through fillProfileList, which ends in updateDefaultMarks.
 * selectedCompanyId and serverAdminMode steer both the company combo and the filter on the rows.
 * Records are handed out as pointers into one vector, so changing that vector ends their use.
 * profilesUploadHelper reuses the same filling for a combo that belongs to another panel.
 */
#include "widgets/profiles/ProfilesListWidget.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "foundation/ApplicationServices.h"
#include "foundation/Dialogs.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/SessionServices.h"
#include "session/SessionState.h"
#include "session/WebServiceCall.h"
#include "shell/PageChannel.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"
#include "widgets/ListWidgetMarkup.h"
#include "widgets/WidgetWindow.h"

namespace orvane {

namespace {

// Guards theChooser, which is set and read through the two functions below.
std::mutex theChooserMutex;
ProfileFileChooser theChooser;

constexpr const char* kChooseRow = "[Choose Profile...]";

} // namespace

void setProfileFileChooser(ProfileFileChooser chooser)
{
    std::lock_guard lock(theChooserMutex);
    theChooser = std::move(chooser);
}

std::vector<std::string> chooseFiles(const std::string& title, const std::string& extensions, bool multiple,
                                     const std::string& initialFolder)
{
    ProfileFileChooser chooser;
    {
        // The chooser is copied under the lock and called after it is released. A dialog can stay
        // open for long, and a chooser that itself called setProfileFileChooser would otherwise
        // block on the mutex.
        std::lock_guard lock(theChooserMutex);
        chooser = theChooser;
    }
    // An installed chooser replaces the dialog completely, and its result is returned as it is.
    if (chooser) return chooser(title, extensions, multiple, initialFolder);
    std::vector<std::string> paths;
    const FileChoice choice = openFileDialog(nullptr, title, paths, extensions, initialFolder, multiple, false);
    // A chooser not shown chose nothing, as a cancel does, but the user is
    // told: in the page, since the box that would say so is FLTK's too.
    if (choice == FileChoice::notShown)
        (void)runPageScript("alert(" + quoteJavaScriptString(title + "\n" + kChooserNotShown) + ")");
    // Only files the user chose.
    if (choice != FileChoice::chosen) paths.clear();
    return paths;
}

// Shared means exactly one entry, and that entry is 0: {0} is shared, while {} and {0, 5} are not.
bool isSharedProfile(const ProofProfile& profile)
{
    return profile.companies.size() == 1 && profile.companies.front() == 0;
}

profilesListWidget::profilesListWidget(std::shared_ptr<qvlViewerInstance> viewerInstance)
    : floatingWidget(std::move(viewerInstance))
{
    logger.setName("profilesListWidget");
    minWidth = 350;
    minHeight = 300;
}

profilesListWidget::~profilesListWidget() = default;

// Does nothing without a window or a lock object. unlockPainting tests the same two, so a pair
// stays balanced as long as neither appears or goes away in between.
void profilesListWidget::lockPainting(const char* caller)
{
    if (window && paintLock) paintLock->lock(false, caller);
}

void profilesListWidget::unlockPainting(const char* caller)
{
    if (window && paintLock) paintLock->unlock(caller);
}

// Null until buildUI or the helper's constructor has set the id and a group exists, so callers
// have to test the result.
std::shared_ptr<qvlUIObjectListView> profilesListWidget::profileList()
{
    if (!rootGroup || profilesListId.empty()) return nullptr;
    return std::dynamic_pointer_cast<qvlUIObjectListView>(rootGroup->getObject(profilesListId));
}

// The pointer leads into the profiles vector and is valid until that vector is replaced, grown or
// shortened. Ids below 1 are refused, which covers rows whose data atoi turns into 0.
ProofProfile* profilesListWidget::findProfile(int id)
{
    if (id < 1) return nullptr;
    for (ProofProfile& profile : profiles)
        if (profile.ProfileID == id) return &profile;
    return nullptr;
}

// Replaces the whole vector, which ends earlier findProfile pointers. The default flags of the
// incoming records are overwritten from the current preferences.
void profilesListWidget::setProfiles(const std::vector<ProofProfile>& list)
{
    profiles = list;
    updateDefaultFlags();
}

void profilesListWidget::setCompanies(const std::vector<companyEntry>& entries) { companies = entries; }

// Defaults are recognised by fingerprint, not by id, so two records with the same fingerprint are
// both flagged here; updateDefaultMarks later reduces them to one.
void profilesListWidget::updateDefaultFlags()
{
    const ServerPrefs& prefs = serverPrefs;
    for (ProofProfile& profile : profiles) {
        profile.defaultCMYK = profile.Fingerprint == prefs.defaultProfileFingerprint;
        profile.defaultRGB = profile.Fingerprint == prefs.defaultRGBProfileFingerprint;
    }
}

// Fills two parallel lists for the company combo: labels[i] belongs to ids[i].
void profilesListWidget::companyItems(std::vector<std::string>& labels, std::vector<std::string>& ids) const
{
    labels.clear();
    ids.clear();
    if (serverAdminMode) {
        // The row for all profiles is left out when there is exactly one company. Companies 4 and
        // 9 give the ids 0, 4, 9; company 4 alone gives just 4.
        if (companies.size() != 1) {
            labels.push_back(translateString("All Profiles"));
            ids.push_back("0");
        }
        for (const companyEntry& company : companies) {
            labels.push_back(company.name);
            ids.push_back(std::to_string(company.id));
        }
        return;
    }
    // Outside server administrator mode the combo offers just the current company, and has no rows
    // if that company is not in the list.
    for (const companyEntry& company : companies)
        if (company.id == selectedCompanyId) {
            labels.push_back(company.name);
            ids.push_back(std::to_string(company.id));
            break;
        }
}

// Writes the widget's document from top to bottom: search row, list, company combo, bottom bar and
// buttons. profilesListId must be set beforehand, since it becomes the list's id and part of its
// action name. The builder has to be finished before its text is taken.
std::string profilesListWidget::widgetMarkup()
{
    uiBuilder builder;
    uiGroupParams group = widgetGroup("profilesWidget", "rgba(40%,40%,40%,100%)");
    builder.writeGroup(group);

    builder.addTextRect(listSearchRow("profileSearch", "10", "profileSearch(?*)"));
    builder.addListView(listRowsView(profilesListId, "40", "100%-140", profilesListId + ".changedTo"));
    uiComboBoxParams combo = listCombo("companiesCombo", "10", "changedCompanySelection");
    companyItems(combo.labels, combo.data);
    builder.addComboBox(combo);
    writeBottomBar(builder);

    const std::string closeLabel = params ? params->closeLabel : std::string();
    // The mode toggle needs a close label and a user who is administrator of both the server and
    // the company.
    if (!closeLabel.empty() && getIsServerAdministrator() && getIsCompanyAdministrator())
        writeServerAdminToggle(builder, kind(), serverAdminMode, "5", 11);
    if (!closeLabel.empty())
        builder.addTextButton(true, "upload2Server", "closeWidget(" + kind() + ")", false, true, "100%-200",
                              "100%-25", 80, 23, closeLabel, 0, 13, "white", false);
    builder.addTextButton(true, "cancelProfileUpload", "cancelProfileUpload()", false, true, "100%-105", "100%-25",
                          80, 23, translateString("CANCEL"), 0, 13, "white", false);
    builder.finish();
    return builder.documentText();
}

void profilesListWidget::buildUI()
{
    lockPainting("buildUI");
    {
        // Holds until the end of this block, before painting is unlocked. The variable's name
        // hides the method of the same name, which is why the call below goes through this.
        ForceNoTextureScope widgetMarkup;
        releaseUI();
        profilesListId = "sourceProfilesList";
        const std::string markup = this->widgetMarkup();
        if (params) setTitle(params->title);
        if (const std::shared_ptr<qvlUIObjectsLayer> layer = getUIRoot()) {
            // The group of an earlier build is taken out first, so the layer does not hold two
            // groups with this name.
            if (const std::shared_ptr<qvlUIGroup> old = layer->getGroup("profilesWidget")) layer->removeGroup(old);
            rootGroup = layer->CreateGroup(markup, true, nullptr, {});
        }
        // The combo shows the company the widget works for.
        if (const auto combo =
                rootGroup ? std::dynamic_pointer_cast<qvlUIObjectComboBox>(rootGroup->getObject("companiesCombo")) : nullptr) {
            const int index = combo->indexOfItem(std::to_string(selectedCompanyId));
            // If the company has no row, the first one is selected without further effect on the
            // stored id.
            combo->selectIndex(index >= 0 ? index : 0, false);
        }
        refreshList();
        // Matters when the combo has no row for 0. With company 4 as the single entry, the lookup
        // of "0" fails, row 0 is selected, and its data makes 4 the selected company.
        if (selectedCompanyId == 0) readSelectedCompany();
    }
    unlockPainting("buildUI");
}

// Fills the list without asking for a particular profile, so the first row ends up selected, and
// allows several rows to be selected again after the fill.
void profilesListWidget::refreshList()
{
    ForceNoTextureScope widgetMarkup;
    if (const std::shared_ptr<qvlUIObjectListView> list = profileList()) {
        fillProfileList(list, 0, 20, false, false);
        list->mMultiSelectionAllowed = true;
    }
}

// Rebuilds the rows of a list or combo from the records. names, ids, tags and rowIds run in
// parallel, so each row must be pushed to all four. After the profiles come a separator and the
// row that opens the file chooser, both with row id 0.
void profilesListWidget::fillProfileList(const std::shared_ptr<qvlUIObjectListView>& list, int selectId,
                                         int rowHeight, bool comboUse, bool withNone)
{
    if (!list) return;
    // The filter applies to a chosen company in the widget's own list. A combo, or a server
    // administrator in administrator mode, gets every record.
    const bool filtering = selectedCompanyId > 0 && !comboUse && !(serverAdminMode && getIsServerAdministrator());
    std::vector<std::string> names, ids, tags;
    std::vector<int> rowIds;
    if (withNone) {
        names.push_back("None");
        ids.push_back("None");
        tags.push_back("");
        rowIds.push_back(0);
    }
    for (const ProofProfile& profile : profiles) {
        // With the filter on, a profile stays if it is a default, is shared or lists the company.
        // For company 5, a plain profile with {5, 9} is kept and one with {9} is left out.
        if (filtering && !profile.defaultCMYK && !profile.defaultRGB && !isSharedProfile(profile) &&
            std::find(profile.companies.begin(), profile.companies.end(), selectedCompanyId) == profile.companies.end())
            continue;
        names.push_back(profile.Name);
        ids.push_back(std::to_string(profile.ProfileID));
        tags.push_back("colorTag:Grey");
        rowIds.push_back(profile.ProfileID);
    }
    names.push_back("");
    ids.push_back("");
    tags.push_back("listItemSeparation");
    rowIds.push_back(0);
    names.push_back(kChooseRow);
    ids.push_back(kChooseRow);
    tags.push_back("colorTag:Grey");
    rowIds.push_back(0);

    setCurrentLayerMaster(layerMaster);
    uiActions lists;
    lists.applyLocalSortOrder(list->mId, names, tags);
    // Profiles uploaded since the last file choice show the final row's tag.
    const std::string lastTag = tags.back();
    for (int uploaded : uploadedProfileIds)
        for (std::size_t i = 0; i < rowIds.size(); ++i)
            if (rowIds[i] == uploaded && uploaded > 0) tags[i] = lastTag;

    ForceNoTextureScope widgetMarkup;
    uiBuilder builder;
    const std::string rows =
        builder.listItemCollection(names, ids, tags, "100%", rowHeight, "dark grey", "dark grey", "white", 12);
    std::string shown;
    for (const std::string& name : names) shown += (shown.empty() ? "" : ", ") + name;
    logger.print("profile rows of %s: %s\n", list->mId.c_str(), shown.c_str());
    list->setText(rows);
    list->updateList();
    // The first row is the fallback; the wanted profile replaces it only if its id is 1 or more
    // and has a record.
    list->selectIndex(0, false);
    if (selectId >= 1 && findProfile(selectId)) list->selectItemById(std::to_string(selectId), false);
    // The rows are new and carry no icons yet. Passing -1 twice keeps the defaults stored in the
    // records and marks their rows.
    updateDefaultMarks(-1, -1);
}

// Sets or reads the two defaults, then gives the rows their icons. An id above 0 makes that
// profile the only default of its kind; -1 takes the first flagged record and clears the flag on
// later ones. If profiles 3 and 8 are both flagged for CMYK, 3 sets cmykId and 8 then fails the
// comparison.
void profilesListWidget::updateDefaultMarks(int cmykId, int rgbId)
{
    for (ProofProfile& profile : profiles) {
        if (cmykId > 0) profile.defaultCMYK = profile.ProfileID == cmykId;
        else if (profile.defaultCMYK) cmykId = profile.ProfileID;
        if (rgbId > 0) profile.defaultRGB = profile.ProfileID == rgbId;
        else if (profile.defaultRGB) rgbId = profile.ProfileID;
    }
    const std::shared_ptr<qvlUIObjectListView> list = profileList();
    if (!list) return;
    for (const auto& row : list->mRows) {
        if (!row || row->isSeparation()) continue;
        const std::string id = row->getData();
        if (id.empty() || id == "0") continue;
        const int n = std::atoi(id.c_str());
        const ProofProfile* record = findProfile(n);
        // Cleared first, so a row that is no longer a default does not keep its old icon.
        row->mIcon.reset();
        const char* icon = nullptr;
        int width = 0, offset = 0;
        // The order of the tests decides: a profile that is both defaults gets the combined icon,
        // and a shared profile shows the read-only icon only if it is no default. Each offset is
        // the icon's width plus 20, for example 126 and 146, which leaves the same gap at the
        // right edge.
        if (n > 0 && n == rgbId && n == cmykId) {
            icon = "toolbar/colors_cmyk_rgb.png";
            width = 126;
            offset = 146;
        } else if (n > 0 && n == rgbId) {
            icon = "toolbar/colors_rgb.png";
            width = 48;
            offset = 68;
        } else if (n > 0 && n == cmykId) {
            icon = "toolbar/colors_cmyk.png";
            width = 64;
            offset = 84;
        } else if (record && isSharedProfile(*record)) {
            icon = "toolbar/readonly.png";
            width = 16;
            offset = 36;
        }
        if (!icon) continue;
        row->setIcon(icon, ui::uiUnscaleInt(width), ui::uiUnscaleInt(16), "100%-" + std::to_string(ui::uiUnscaleInt(offset)),
                     std::to_string(ui::uiUnscaleInt(4)));
    }
}

// Stores the company and recolours the existing rows; none is added or removed. The row selection
// is cleared too, so the menu's operations need a new choice after a change of company.
void profilesListWidget::changedCompanySelection(int companyId)
{
    debugPrint(stderr, "in profilesListWidget::changedCompanySelection\n");
    lockPainting("changedCompanySelection");
    selectedCompanyId = companyId;
    if (getUIRoot() && rootGroup)
        if (const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(rootGroup->getObject("sourceProfilesList"))) {
            list->deselectAll();
            for (const auto& row : list->mRows) {
                if (!row || row->isSeparation() || !row->mTextField) continue;
                const int n = std::atoi(row->getData().c_str());
                const ProofProfile* record = n > 0 ? findProfile(n) : nullptr;
                const bool builtIn = record && (record->Fingerprint == kBuiltInCmykFingerprint ||
                                                record->Fingerprint == kBuiltInRgbFingerprint);
                float f = 1.0f;
                // Company 0 and the two built-in profiles keep full brightness. For company 5, a
                // record with {5, 9} or a shared one gets 1.0, and one with {9} is dimmed to 0.6.
                if (companyId != 0 && !builtIn) {
                    const bool available =
                        record && (isSharedProfile(*record) || std::find(record->companies.begin(), record->companies.end(),
                                                                         companyId) != record->companies.end());
                    f = available ? 1.0f : 0.6f;
                }
                row->mTextField->setTextColor(f, f, f, 1.0f);
            }
        }
    unlockPainting("changedCompanySelection");
    debugPrint(stderr, "out profilesListWidget::changedCompanySelection\n");
}

// Takes the company from the combo's selected row. Without a combo, a selected row or row data,
// the stored id stays as it was.
void profilesListWidget::readSelectedCompany()
{
    if (!rootGroup) return;
    const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(rootGroup->getObject("companiesCombo"));
    if (!combo) return;
    const auto item = combo->getSelectedItem();
    if (!item || item->getData().empty()) return;
    selectedCompanyId = std::atoi(item->getData().c_str());
}

// -- the profile combos' helper of the information panel ------------------------

profilesUploadHelper::profilesUploadHelper(std::shared_ptr<void> viewerObject, const std::shared_ptr<qvlLayerMaster>& master,
                                           std::shared_ptr<qvlUIGroup> group, const std::string& comboId)
    : profilesListWidget(master ? master->getViewerInstance() : nullptr), viewer(std::move(viewerObject))
{
    logger.setName("profilesUploadHelper");
    // The helper works in a group that belongs to someone else: it takes over the given master and
    // group, and the combo's id serves as its list id, so profileList looks that id up. A null
    // master is accepted and leaves the assets folder unset here.
    layerMaster = master;
    if (master) assetsFolder = master->resourcesFolder();
    rootGroup = std::move(group);
    profilesListId = comboId;
}

// The body runs before the members and the base class are torn down, so the viewer object is let
// go first.
profilesUploadHelper::~profilesUploadHelper() { viewer.reset(); }

void profilesUploadHelper::refreshList()
{
    // A hook takes the place of the refill and is called even while files are still queued, so it
    // has to test the queue itself. Without one, the list is filled again once the queue is empty.
    if (refreshHook) refreshHook(*this);
    else if (isUploadQueueEmpty()) refillList();
}

} // namespace orvane
