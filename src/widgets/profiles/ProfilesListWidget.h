#pragma once

// The profiles widget (kind "profiles"): the proof server's ICC profiles in
// a list with their default and shared marks, narrowed by a search text and
// by company. An administrator assigns profiles to companies, takes them
// away, removes them from the server, makes one the default CMYK or RGB
// profile and uploads new ones, one file after the other.
//
// profilesUploadHelper lends the same rows and the upload queue to a profile
// combo of the viewer's information panel; it has no window of its own.
//
// Threads: its master's UI thread: the main loop for the widget, the
// viewer's UI thread for the helper, whose master is the viewer's. Server
// answers come back as actions queued on the master (handleAction); the
// session's upload callbacks, which the page's answers run on the main loop,
// hand their changes to that thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/Uploads.h"
#include "session/ViewerParameters.h"
#include "widgets/FloatingWidget.h"
#include "session/ServerReplies.h"

namespace orvane {

class qvlUIObjectListView;

/// The open-file dialog the widgets ask: title, extensions ("icc,icm"),
/// several files allowed, the folder it opens in (empty: the dialog's
/// choice); the chosen paths (none when cancelled). Tests replace it.
using ProfileFileChooser =
    std::function<std::vector<std::string>(const std::string& title, const std::string& extensions,
                                           bool multiple, const std::string& initialFolder)>;
void setProfileFileChooser(ProfileFileChooser chooser);
/// The chooser in use: the installed one, else foundation's openFileDialog.
/// A dialog that is not shown chooses nothing, and the page alerts the user
/// with its title and kChooserNotShown; every caller then stops as at a cancel.
std::vector<std::string> chooseFiles(const std::string& title, const std::string& extensions, bool multiple,
                                     const std::string& initialFolder = {});
inline constexpr const char* kChooserNotShown = "Nothing was chosen: the file chooser could not be shown.";

/// The fingerprints of the factory default CMYK and RGB profiles.
inline constexpr const char* kBuiltInCmykFingerprint = ServerPrefs::kDefaultCmykFingerprint;
inline constexpr const char* kBuiltInRgbFingerprint = ServerPrefs::kDefaultRgbFingerprint;

/// A profile every company sees: its companies are exactly [0].
bool isSharedProfile(const ProofProfile& profile);

class profilesListWidget : public floatingWidget {
public:
    explicit profilesListWidget(std::shared_ptr<qvlViewerInstance> viewerInstance);
    ~profilesListWidget() override;

    // -- the base's operations this widget has its own of
    void requestAsyncData(int kind) override;
    void onAsyncData(const std::string& reply) override;
    void buildUI() override;
    bool handleAction(const std::string& name, const std::vector<std::string>& arguments) override;
    void buildContextMenu(int x, int y) override;
    /// The menu's entries at (x, y) in window pixels: labels before translation.
    struct MenuEntry {
        std::string label;
        std::string action;
    };
    std::vector<MenuEntry> contextMenuEntries(int x, int y);
    void closeContextMenu() override;

    // -- its own virtual operations, in their order
    virtual void setProfiles(const std::vector<ProofProfile>& list);
    virtual void setCompanies(const std::vector<companyEntry>& entries);
    virtual void setUploadProgress(int percent, const std::string& text);
    virtual void setUploadCancelEnabled(bool enabled);
    virtual void refreshList();
    virtual bool isUploadQueueEmpty() { return uploadQueue.empty(); }

    // -- list and marks
    void fillProfileList(const std::shared_ptr<qvlUIObjectListView>& list, int selectId, int rowHeight, bool comboUse,
                         bool withNone);
    void fillProfileCombo(const std::shared_ptr<qvlUIObjectListView>& list, int selectId, int rowHeight, bool withNone)
    {
        fillProfileList(list, selectId, rowHeight, true, withNone);
    }
    void updateDefaultFlags();
    void updateDefaultMarks(int cmykId, int rgbId);
    void changedCompanySelection(int companyId);
    void readSelectedCompany();
    ProofProfile* findProfile(int id);
    /// The markup buildUI writes (with the current records and globals).
    std::string widgetMarkup();
    /// The companies combo's items, texts and ids in order.
    void companyItems(std::vector<std::string>& labels, std::vector<std::string>& ids) const;

    // -- server operations
    void requestServerPrefs();
    void onServerPrefsData(const std::string& text);
    void onCompaniesData(const std::string& text);
    void assignSelectedProfilesToCompany();
    void callS_APIAssignProfiles2Company(const std::string& idList);
    void assignSelectedProfilesToAllCompanies();
    void unAssignSelectedProfilesFromCompany();
    void removeSelectedProfilesFromServer();
    void onProfilesRemoved();
    void setDefaultCMYKProfile() { setDefaultProfile(true); }
    void setDefaultRGBProfile() { setDefaultProfile(false); }
    void removeProfile(int id);

    // -- uploads
    void chooseProfileFiles(std::vector<std::string>& out, bool singleFile);
    void uploadNextProfile();
    /// The upload's callbacks (main loop): each hands its change to the
    /// widget's master's UI thread.
    static void onProfileUploadProgress(const UploadOwner& widget, int percent);
    static void onProfileUploaded(const UploadOwner& widget, const std::string& path, int profileId,
                                  const std::string& fingerprint);
    /// The uploaded file's record and list row; the next file, or the
    /// company's assignment after the last. The master's UI thread.
    void uploadEnded(const std::string& path, int profileId, const std::string& fingerprint);
    bool addUploadedProfile(const std::string& path, int profileId, const std::string& fingerprint);
    void assignUploadedProfilesToCompany();

    // -- state (tests and the information panel read it)
    const std::vector<ProofProfile>& getProfiles() const { return profiles; }
    const std::vector<companyEntry>& getCompanies() const { return companies; }
    int getSelectedCompanyId() const { return selectedCompanyId; }
    void setSelectedCompanyId(int id) { selectedCompanyId = id; }
    bool getServerAdminMode() const { return serverAdminMode; }
    void setServerAdminMode(bool on) { serverAdminMode = on; }
    const std::string& getProfilesListId() const { return profilesListId; }
    const std::vector<std::string>& getUploadQueue() const { return uploadQueue; }
    const std::string& getUploadLabel() const { return uploadLabel; }
    const std::vector<int>& getUploadedProfileIds() const { return uploadedProfileIds; }
    int getCurrentUploadId() const { return currentUploadId; }
    const std::string& getCurrentUploadPath() const { return currentUploadPath; }
    std::shared_ptr<qvlUIObjectListView> profileList();

protected:
    /// The paint lock of the window, when there is one.
    void lockPainting(const char* caller);
    void unlockPainting(const char* caller);
    /// The selected rows of "sourceProfilesList" as id texts, in order.
    std::vector<std::string> selectedRowIds(bool report);
    void setDefaultProfile(bool cmyk);

    std::string profilesListId;
    std::vector<std::string> uploadQueue;
    std::int32_t uploadCount = 0;
    std::int32_t uploadTotal = 0;
    std::string uploadLabel;
    std::string currentUploadPath;
    std::int32_t currentUploadId = 0;
    std::vector<ProofProfile> profiles;
    std::vector<int> uploadedProfileIds;
    std::vector<companyEntry> companies;
    std::int32_t selectedCompanyId = -1;
};

/// The profile combos' helper of the viewer's information panel: a profiles
/// widget without a window, serving the combo `comboId` of `group` with the
/// viewer's own master. The panel supplies what refreshList does.
class profilesUploadHelper : public profilesListWidget {
public:
    using RefreshHook = std::function<void(profilesUploadHelper& helper)>;
    profilesUploadHelper(std::shared_ptr<void> viewer, const std::shared_ptr<qvlLayerMaster>& master,
                         std::shared_ptr<qvlUIGroup> group, const std::string& comboId);
    ~profilesUploadHelper() override;

    /// The panel's refresh: nothing while files remain queued; then it tells
    /// the viewer of the new profile and refills the combo.
    void refreshList() override;
    void setRefreshHook(RefreshHook hook) { refreshHook = std::move(hook); }
    /// The widget's own refill of the combo.
    void refillList() { profilesListWidget::refreshList(); }
    std::shared_ptr<void> getViewer() const { return viewer; }

private:
    std::shared_ptr<void> viewer;
    RefreshHook refreshHook;
};

} // namespace orvane
