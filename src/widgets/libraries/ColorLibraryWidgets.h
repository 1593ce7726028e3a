#pragma once

// The colour-library widgets the page opens by kind: the spot-colour
// libraries and their colours ("colors"), the paper libraries or a
// company's substrate images ("papers") and the white point of a server
// profile ("whitePoint"). They hold the server's libraries, write their
// markup, menus and editor overlays, dispatch their actions, send new
// libraries and Lab colours to the server and carry colour-file and
// substrate uploads from one file to the next. A widget asks the server
// through the page for its data and preferences when it is made, and builds
// and shows its markup once they are back (each kind's answers come through
// its own callbacks); later answers refill its lists. The papers widget
// shows the chosen substrate's icon once its download is here.
//
// Threads: the main thread, as every widget. The Lab editor window's FLTK
// callbacks only queue actions on the widget's master or set
// appendLabToName.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "session/ServerReplies.h"
#include "session/ViewerParameters.h"
#include "widgets/FloatingWidget.h"
#include "widgets/WhitePointWheel.h"

namespace orvane {

class uiBuilder;
class LabEditWindow;
class qvlUIObjectComboBox;
class qvlUIObjectListView;
class qvlUIObjectRect;

/// One substrate of the server.
struct substrateEntry {
    std::u16string name;
    std::u16string url;
    bool shared = false;
};

/// A library name without its suffix "__colorLib" or "__paperLib".
std::string stripLibrarySuffix(const std::string& name);
/// The swatch tag of a colour 0xRRGGBB: "swatchTag:rgb(R%,G%,B%)", each byte
/// divided by 2.55 and cut to a whole number.
std::string swatchTagOfColor(std::uint32_t rgb);
/// An int as markup values write it: decimal, "-" for negatives, nothing else.
std::string formatIntForMarkup(int value);
/// A library's colours (name, 0xRRGGBB) from its Base64 "list" document;
/// none for anything else.
std::vector<std::pair<std::string, std::uint32_t>> readLibraryColours(const std::string& base64Data);
/// The named libraries of a Base64 libraries reply (name and Base64 "list"
/// document), in order.
std::vector<std::pair<std::string, std::string>> readSpotLibrariesReply(const std::string& base64Reply);
/// The named substrates of a Base64 substrates reply, in order.
std::vector<substrateEntry> readSubstratesReply(const std::string& base64Reply);
/// A name a profile file may take: no "/", "\\", "..", leading "." or control characters.
bool isSafeProfileName(const std::string& name);
/// "<host>/Substrates/<company>/<folder>/icon.jpg", the folder one encoded segment.
std::string substrateIconUrl(const std::string& host, int companyId, const std::string& folder);
/// The source's path with the name as its base name; ".icc" once.
std::string profileCopyPath(const std::string& sourcePath, const std::string& name);
/// Writes the white point and the description into the profile file and
/// reads them back; false unless both read back as written.
bool writeUpdatedProfile(const std::string& path, const std::array<float, 3>& lab, const std::string& name);
/// A typed name as the server's parameters take it: "&" becomes "_and_",
/// "?" "_why_", apostrophes go.
std::string escapeNameForServer(const std::string& text);
/// A Lab colour's definition: name[L,a,b], the numbers in six significant digits.
std::string colorDefinition(const std::string& name, float L, float a, float b);
/// The first three "|" parts of a Lab reply; false (lab untouched) with fewer.
bool readLabReply(const std::string& reply, std::array<float, 3>& lab);

class colorsListWidget : public floatingWidget {
public:
    explicit colorsListWidget(std::shared_ptr<qvlViewerInstance> viewerInstance);
    ~colorsListWidget() override;

    /// Libraries (shared, then the company's), substrates or profiles, by
    /// kind and state; each kind's reply comes back through its own callback.
    void requestAsyncData(int kind) override;
    void onAsyncData(const std::string& reply) override;
    /// Hides an open Lab editor window first.
    void close() override;
    void buildUI() override;
    bool handleAction(const std::string& name, const std::vector<std::string>& arguments) override;
    /// The base's, then the wheel's display.
    int updateDisplayIndex() override;
    bool isMaximized() override { return getMaximized(); }
    void setSize(int width, int height) override;
    void buildContextMenu(int x, int y) override;
    void closeContextMenu() override { removeContextMenu(); }

    // -- the widgets' own virtual operations
    /// The combos and the list from the loaded data.
    virtual void refreshLists();
    virtual bool isUploadQueueEmpty() { return colorFileQueue.empty(); }
    virtual void setUploadProgress(int percent, const std::string& text);
    virtual bool isSubstrateMode() { return false; }
    virtual void populateList();
    virtual void setUploadCancelEnabled(bool) {}
    virtual void setCompanies(const std::vector<companyEntry>& entries) { companies = entries; }
    virtual void setProfileUploadProgress(int percent, const std::string& text);

    // -- this part's operations
    /// The markup buildUI writes, with the current records and globals.
    std::string widgetMarkup();
    void selectCompany(int companyId, int refreshKind);
    void selectLibrary(const std::string& name);
    companyEntry companyAt(std::size_t index) const;
    /// The name's key on the server: its suffix replaced by this widget's.
    std::string libraryKey(const std::string& name) const;
    void cancelColor();
    void cancelWhitePoint();
    void cancelWhitePointAndBack();
    void writePaperWheel(uiBuilder& builder);
    void writeColorWheel(uiBuilder& builder);
    /// The companies combo's items, texts and ids in order.
    void companyItems(std::vector<std::string>& labels, std::vector<std::string>& ids) const;
    void readSelectedCompany();
    void readSelectedLibrary();

    // -- menus and server calls
    /// The menu a right press at (x, y) (window pixels) opens: its id and
    /// entries (labels before translation); no id when none opens and
    /// `redraw` says whether the window is still drawn again.
    struct MenuEntry {
        std::string label;
        std::string action;
    };
    struct LibraryMenu {
        std::string id;
        std::vector<MenuEntry> entries;
        bool redraw = false;
    };
    LibraryMenu contextMenuAt(int x, int y);
    LibraryMenu substratesContextMenu(int x, int y);
    void createColorLibrary();
    void addLabColorToLibrary();
    /// The typed name (escaped, the values appended when asked) and its
    /// definition to the selected library.
    void sendLabColor(const std::string& typedName, float L, float a, float b);
    /// "<company>/<library>" for a company above 0, else the library alone.
    std::string libraryPathForServer() const;
    bool isCompanyLibrary(const std::string& name) const;
    bool isSharedLibrary(const std::string& name) const;
    void setCreateButtonEnabled(bool enabled);
    void setUploadProfileButtonEnabled(bool enabled);
    /// The combo's library, the list's colour and, on servers before "7C",
    /// the colour's Lab from its swatch (100, 0, 0 otherwise).
    void readSelectedColor(std::string& library, std::string& colour, std::array<float, 3>& lab);
    void onColorLabValue(const std::string& reply);
    void onCompaniesXml(const std::string& reply);
    /// Whether the library selected in the combo may be changed.
    bool isSelectedLibraryEditable();
    /// The page's script that reloads this widget after a library change.
    std::string libraryUpdatedScript() const;

    // -- editors
    void validateNewLibraryName();
    void validateProfileName();
    void startAddColorAsLab();
    void startAddPaperAsLab();
    std::vector<std::string> chooseColorFiles(bool singleFile);
    void addLibraryToCompany();
    bool addUploadedProfile(const std::string& filePath, int profileId, const std::string& fingerprint);
    static void onColorFileUploadProgress(const std::shared_ptr<void>& owner, int percent);
    static void onColorFileUploaded(const std::shared_ptr<void>& owner, const std::string& filePath);
    void uploadNextColorFile();

    // -- state switches
    void showNewLibraryEditor(bool show);
    void showProfileNameEditor(bool show);
    void startProfileNameEditor();
    void showSelectPaperFromProfile(bool show);
    void selectPaperFromProfile();
    void toggleWheelUI();
    /// The wheel over the view less the bottom bar; nothing for a view without height.
    void fitWheelToWindow(double viewHeight);
    /// false: hides and forgets the open Lab editor window; true: opens a new one.
    void openLabEditWindow(bool open);
    LabEditWindow* getLabEditWindow() const { return labEditWindow.get(); }
    /// Destroys Lab editor windows that were let go (the idle pass; never
    /// inside their own callbacks).
    static void dropClosedLabWindows();

    // -- operations built by the colour-library widgets' later parts
    /// The colour edit mode: the wheel with colorLab and its two buttons.
    void showAddColorState(bool show);
    /// The paper or white-point edit mode: the wheel with paperLab; the
    /// profile update button only for a profile's white point.
    void showWhitePointEditState(bool show, bool forProfile);
    void showProfileChoice(bool show);
    /// true: "substrateThumb" shows the chosen substrate's downloaded icon,
    /// read again from its file; false: hidden, and the choice forgotten, so
    /// a late icon is not shown.
    void showSubstrateThumb(bool show);
    /// The removals of the selected colour, library or substrate; nothing
    /// without a selection.
    void removeColorFromLibrary();
    void removeLibrary();
    void removeSubstrateFromCompany();
    /// The server profile of that decimal id, whose white point is then edited.
    void requestProfileDownload(const std::string& id);
    void requestSubstrateIcon(const std::string& folder);
    /// A copy of the downloaded profile with paperLab as its white point and
    /// the typed name, uploaded once it reads back as written.
    void uploadProfile2Server();
    bool downloadListItem(const widgetDownloadItem* item, const std::string& url, const std::string& file) override;
    static void onProfileUploadProgress(const std::shared_ptr<void>& owner, int percent);
    static void onProfileUploaded(const std::shared_ptr<void>& owner, const std::string& filePath, int profileId,
                                  const std::string& fingerprint);
    const std::string& getSourceProfilePath() const { return sourceProfilePath; }
    void setSourceProfilePath(const std::string& path) { sourceProfilePath = path; }
    void measureColor() { measurePatchColor(); }
    /// Shows the read-out's first value on the colour patch, then asks the
    /// window for the next reading under the patch.
    void measurePatchColor();
    /// Paints "colorPatch" with the Lab value, puts the read-out text into
    /// "LabText" and queues one read-back point under the patch.
    void showMeasuredPatchColor(float L, float a, float b);
    /// Empties the window's pending read-back points and queues the one
    /// under "colorPatch"; nothing without the patch.
    void queuePatchReadback();
    /// Fills "colorPatch" with the display colour of the Lab value (black
    /// while the display cannot show it), border black; the patch or none.
    std::shared_ptr<qvlUIObjectRect> fillPatch(float L, float a, float b);
    /// The patch, its read-out text and its MEASURE button: shown in the list state.
    void showPatchControls(bool show);
    void onServerPrefsData(const std::string& reply);
    void onProfilesData(const std::string& reply);
    void requestServerPrefs();
    void setProfiles(std::vector<ProofProfile> list) { profiles = std::move(list); }
    void downloadSubstrateIcon(const std::string& folder) { requestSubstrateIcon(folder); }
    /// The loaded libraries with content (the company's only, unless company
    /// 0), then "[New Library...]" where one may be made.
    void fillLibrariesCombo(qvlUIObjectComboBox& combo);
    void fillProfilesList(qvlUIObjectListView& list);

    const std::string& widgetGroupId() const;
    int getSelectedCompanyId() const { return selectedCompanyId; }
    void setSelectedCompanyId(int id) { selectedCompanyId = id; }
    const std::string& getSelectedLibraryName() const { return selectedLibraryName; }
    void setServerAdminMode(bool on) { serverAdminMode = on; }
    const std::array<float, 3>& getPaperLab() const { return paperLab; }
    const std::array<float, 3>& getColorLab() const { return colorLab; }
    void setColorLab(std::array<float, 3> lab) { colorLab = lab; }
    void setPaperLab(std::array<float, 3> lab) { paperLab = lab; }
    bool getAppendLabToName() const { return appendLabToName; }
    void setAppendLabToName(bool on) { appendLabToName = on; }
    bool getServerAdminMode() const { return serverAdminMode; }
    bool getWheelOption() const { return wheelOption; }
    bool getProfileChoiceMode() const { return profileChoiceMode; }
    int getRefreshCount() const { return refreshCount; }
    int getLastRefreshKind() const { return lastRefreshKind; }
    void setLibraryNames(std::vector<std::string> shared, std::vector<std::string> company)
    {
        sharedLibraryNames = std::move(shared);
        companyLibraryNames = std::move(company);
    }
    std::vector<std::string>& getColorFileQueue() { return colorFileQueue; }
    void setLibraryData(std::map<std::string, std::string> data) { libraryData = std::move(data); }
    const std::vector<ProofProfile>& getProfiles() const { return profiles; }
    const std::vector<companyEntry>& getCompanies() const { return companies; }
    const std::string& getSourceProfileDescription() const { return sourceProfileDescription; }
    void setSourceProfileDescription(const std::string& text) { sourceProfileDescription = text; }
    const std::string& getUploadingColorFileName() const { return uploadingColorFileName; }
    void refresh(int kind) override;

protected:
    std::shared_ptr<qvlUIObjectComboBox> findCombo(const std::string& id) const;
    std::shared_ptr<qvlUIObjectListView> findList(const std::string& id) const;
    /// The wheel "WPWheel" pointed at the Lab it edits, written into the markup.
    void writeWheel(uiBuilder& builder, std::array<float, 3>& lab, int variant);
    void writeNewLibraryEditor(uiBuilder& builder);
    void writeLabOverlay(uiBuilder& builder);
    void writeProfileNameEditor(uiBuilder& builder);
    /// "window.<kind>Widget_<reply>(res)": the asking kind's own callback.
    std::string replyCallback(const char* reply) const;
    /// The second pass, the preferences or the fill after a library reply.
    void afterLibraryReply();
    /// Replaces the list's rows and selects the first without posting.
    void writeRows(qvlUIObjectListView& list, const std::vector<std::string>& labels,
                   const std::vector<std::string>& ids, const std::vector<std::string>& tags);
    void checkEditorName(const char* editor, const char* button, const std::function<bool(const std::string&)>& taken);
    /// The list rows' texts (the names a new Lab colour may not take).
    std::vector<std::string> listRowTexts();
    /// Queues the browser download unless the url waits already; the local
    /// file the url goes to in `localPath`.
    bool requestDownload(const char* kindOfFile, const std::string& url, std::string& localPath);
    void showListProgress(const std::string& listId, int percent, const std::string& text);

    std::string librariesComboId;
    std::string colorsListId;
    std::string profilesListId;
    std::vector<companyEntry> companies;
    std::int32_t selectedCompanyId = -1;
    std::string selectedLibraryName;
    std::vector<std::string> colorFileQueue;
    std::vector<std::string> substrateFileQueue;
    std::int32_t uploadedFileCount = 0;
    std::string uploadingColorFileName;
    std::string uploadingSubstrateFileName;
    std::map<std::string, std::string> libraryData;
    std::vector<std::string> companyLibraryNames;
    std::vector<std::string> sharedLibraryNames;
    bool requestingSharedLibraries = false;
    bool sharedLibrariesLoaded = false;
    bool isPaper = false;
    bool reselectLibrary = false;
    bool isColorsKind = true, isPapersKind = false, isWhitePointKind = false;
    std::array<float, 3> paperLab{100, 0, 0};
    std::array<float, 3> colorLab{100, 0, 0};
    bool wheelOption = true;
    wheelLabOwner wheelLabs; ///< after the records: the wheels stop writing before they go
    bool profileChoiceMode = false;
    std::string uploadingProfileName;
    std::vector<ProofProfile> profiles;
    std::string sourceProfileDescription;
    std::string newProfileName;
    std::string sourceProfilePath;
    std::string substrateIconPath;
    std::string chosenIconUrl; ///< the icon of the substrate chosen, which the thumbnail shows
    std::shared_ptr<LabEditWindow> labEditWindow;
    std::shared_ptr<class DownloadingWidget> downloads;
    bool appendLabToName = true;
    // A measure found no reading yet: the window's next reading posts the
    // measure again, once.
    bool patchReadingAsked = false;
    int refreshCount = 0;
    int lastRefreshKind = -1;
};

class papersListWidget : public colorsListWidget {
public:
    explicit papersListWidget(std::shared_ptr<qvlViewerInstance> viewerInstance);
    ~papersListWidget() override;

    bool isSubstrateMode() override { return substrateMode; }
    bool isUploadQueueEmpty() override { return substrateMode ? substrateFileQueue.empty() : colorFileQueue.empty(); }
    bool handleAction(const std::string& name, const std::vector<std::string>& arguments) override;
    void refresh(int kind) override;
    void onAsyncData(const std::string& reply) override;
    void populateList() override;
    const std::vector<substrateEntry>& getSharedSubstrates() const { return sharedSubstrates; }
    const std::vector<substrateEntry>& getCompanySubstrates() const { return companySubstrates; }

    std::vector<std::string> chooseSubstrateFiles(bool singleFile);
    void uploadNextSubstrateFile();
    static void onSubstrateFileUploadProgress(const std::shared_ptr<void>& owner, int percent);
    static void onSubstrateFileUploaded(const std::shared_ptr<void>& owner, const std::string& filePath);
    /// "Substrates" or "White Points" from the radio.
    void paperOptionChanged(const std::string& option);
    void setSubstrateMode(bool on) { substrateMode = on; }
    std::vector<std::string>& getSubstrateFileQueue() { return substrateFileQueue; }

protected:
    std::vector<substrateEntry> sharedSubstrates;
    std::vector<substrateEntry> companySubstrates;
    bool substrateMode = false;
};

class whitePointWidget : public papersListWidget {
public:
    explicit whitePointWidget(std::shared_ptr<qvlViewerInstance> viewerInstance);
    ~whitePointWidget() override;
    void buildUI() override;
    bool handleAction(const std::string& name, const std::vector<std::string>& arguments) override;
};

} // namespace orvane
