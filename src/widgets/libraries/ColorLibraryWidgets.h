#pragma once

// The colour-library widgets the page opens by kind: the spot-colour
// libraries and their colours ("colors"), the paper libraries or a
// company's substrate images ("papers") and the white point of a server
// profile ("whitePoint"). This part holds their records and the markup
// buildUI writes; the server exchange, the list fills, the state switches,
// the Lab editor and the wheel are members whose calls are kept until they
// are built, and the base's data request answers at once, so a widget shows
// its markup as soon as it is made.
//
// Threads: the main thread, as every widget.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "session/ServerReplies.h"
#include "session/ViewerParameters.h"
#include "widgets/FloatingWidget.h"

namespace orvane {

class uiBuilder;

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

class colorsListWidget : public floatingWidget {
public:
    explicit colorsListWidget(std::shared_ptr<qvlViewerInstance> viewerInstance);
    ~colorsListWidget() override;

    /// The company and mode of the request; the server exchange is the
    /// base's answer until it is built.
    void requestAsyncData(int kind) override;
    void buildUI() override;
    /// The companies reply; then the base's actions.
    bool handleAction(const std::string& name, const std::vector<std::string>& arguments) override;
    bool isMaximized() override { return getMaximized(); }

    // -- the widgets' own virtual operations (kept calls until they are built)
    virtual void refreshLists() { record("refreshLists"); }
    virtual bool isUploadQueueEmpty() { return colorFileQueue.empty(); }
    virtual void setUploadProgress(int percent, const std::string&) { record("setUploadProgress", percent); }
    virtual bool isSubstrateMode() { return false; }
    virtual void populateList() { record("populateList"); }
    virtual void setUploadCancelEnabled(bool) {}
    virtual void setCompanies(const std::vector<companyEntry>& entries) { companies = entries; }
    virtual void setProfileUploadProgress(int percent, const std::string&) { record("setProfileUploadProgress", percent); }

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

    // -- operations built by the colour-library widgets' later parts
    void showAddColorState(bool show) { record("showAddColorState", show); }
    void showWhitePointEditState(bool show, bool forProfile) { record("showWhitePointEditState", show, forProfile); }
    void showProfileChoice(bool show) { record("showProfileChoice", show); }
    void showSubstrateThumb(bool show) { record("showSubstrateThumb", show); }
    void openLabEditWindow(bool open) { record("openLabEditWindow", open); }
    void writeWhitePointWheel(bool paperVariant) { record("writeWhitePointWheel", paperVariant); }
    /// The calls kept, "name(arguments)" in order.
    const std::vector<std::string>& callsKept() const { return calls; }

    const std::string& widgetGroupId() const;
    int getSelectedCompanyId() const { return selectedCompanyId; }
    void setSelectedCompanyId(int id) { selectedCompanyId = id; }
    const std::string& getSelectedLibraryName() const { return selectedLibraryName; }
    void setServerAdminMode(bool on) { serverAdminMode = on; }
    const std::array<float, 3>& getPaperLab() const { return paperLab; }
    const std::array<float, 3>& getColorLab() const { return colorLab; }
    void setColorLab(std::array<float, 3> lab) { colorLab = lab; }
    void setPaperLab(std::array<float, 3> lab) { paperLab = lab; }

protected:
    void record(const std::string& name, int a = -1, int b = -1);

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
    bool profileChoiceMode = false;
    std::string uploadingProfileName;
    std::vector<ProofProfile> profiles;
    std::string sourceProfileDescription;
    std::string newProfileName;
    std::string sourceProfilePath;
    std::string substrateIconPath;
    bool appendLabToName = true;
    std::vector<std::string> calls;
};

class papersListWidget : public colorsListWidget {
public:
    explicit papersListWidget(std::shared_ptr<qvlViewerInstance> viewerInstance);
    ~papersListWidget() override;

    bool isSubstrateMode() override { return substrateMode; }
    bool isUploadQueueEmpty() override { return substrateMode ? substrateFileQueue.empty() : colorFileQueue.empty(); }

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
};

} // namespace orvane
