// The colour-library widgets' action dispatch, the refill of their combos
// and lists, the display-change hook and the papers widget's mode switch.

#include <cstdio>

#include "foundation/Base64.h"
#include "foundation/TextConv.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "session/ServerOperations.h"
#include "session/SessionState.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "widgets/ListWidgetMarkup.h"
#include "widgets/WhitePointWheel.h"
#include "widgets/libraries/ColorLibraryWidgets.h"
#include "widgets/libraries/LabEditWindow.h"

namespace orvane {

// Routes named actions down a chain: the white-point handler passes them to the papers one, which
// passes on what it does not claim to the colours one, and from there they reach floatingWidget.
// An action either shows and hides controls by id, or changes a mode or company field and calls
// refresh, which drops the loaded data and sends a new request. The server's answer arrives as a
// further action, and refreshLists then fills the combos before the list that depends on them.
// Mode fields must be set before refresh, because both the request and the fill choose by them.
bool colorsListWidget::handleAction(const std::string& name, const std::vector<std::string>& arguments)
{
    setCurrentLayerMaster(layerMaster);
    dropClosedLabWindows();
    uiActions lists;
    // There is no return here: the name travels on, so floatingWidget::handleAction still gets to
    // act on it at the end unless the wheel or the list actions take it first.
    if (name == "closeWidget") {
        showSelectPaperFromProfile(true);
        openLabEditWindow(false);
    }
    if (const auto wheel = findWhitePointWheel(rootGroup))
        if (wheel->handleWheelAction(name, arguments)) return true;
    if (lists.performAction(name, arguments)) return true;
    const std::string first = arguments.empty() ? std::string() : arguments.front();

    // The argument names the kind of widget that was toggled. For another kind the condition fails
    // and the action runs on towards the base class.
    if (name == "toggleWidgetServerAdminMode" && !arguments.empty() && first == kind()) {
        serverAdminMode = serverAdminToggleOn(rootGroup);
        // Company 0 stands for the shared libraries, so admin mode works on those. Leaving it goes
        // back to the user's own company.
        selectedCompanyId = serverAdminMode ? 0 : getLoggedInUserCompany();
        // Another company brings other libraries, so populateList is told to adopt whatever the
        // combo then has selected as the current library name.
        reselectLibrary = true;
        // A non-zero kind makes the reply go on to the server preferences and a full buildUI;
        // refresh(0) elsewhere only refills the lists.
        refresh(1);
        return true;
    }
    using Reply = void (colorsListWidget::*)(const std::string&);
    static const std::pair<const char*, Reply> replies[] = {
        {"getAsyncDataReturn", &colorsListWidget::onAsyncData},
        {"getAsyncServerPrefsDataReturn", &colorsListWidget::onServerPrefsData},
        {"getAsyncCompaniesXmlReturn", &colorsListWidget::onCompaniesXml},
        {"getAsyncColorLABValueReturn", &colorsListWidget::onColorLabValue},
        {"sourceProfilesList.changedTo", &colorsListWidget::requestProfileDownload},
    };
    for (const auto& [action, reply] : replies)
        if (name == action) {
            // A known reply without its argument counts as unhandled, and the search stops here:
            // the name is not offered to the branches below.
            if (missingActionArguments(arguments)) return false;
            (this->*reply)(first);
            return true;
        }
    if (name == "colorLibUpdatedReturn") {
        refresh(0);
        return true;
    }
    // The action's name also picks the list: "colorSearch" filters the colours, "profileSearch"
    // the profiles. Without an argument nothing is filtered, yet the action counts as handled.
    if (name == "colorSearch" || name == "profileSearch") {
        if (!arguments.empty())
            applyListSearch(rootGroup, name, name, findList(name == "colorSearch" ? colorsListId : profilesListId),
                            first);
        return true;
    }
    if (name == "colorsList.changedTo") {
        // The value compared is the row's id, not its label. The papers list shows "[Add Paper
        // File...]" but gives that row this same id, so one branch serves both kinds.
        if (first == "[Add Color File...]") {
            // The widget is hidden while the file choice runs and shown again before the first
            // upload starts.
            showWindow(false);
            chooseColorFiles(true);
            showWindow(true);
            invalidateWindow();
            uploadNextColorFile();
        } else if (first == "[Add Color As Lab...]") {
            openLabEditWindow(true);
        } else if (first == "[Edit Paper...]") {
            showWhitePointEditState(true, false);
        } else if (first == "[Edit Color...]") {
            showAddColorState(true);
        } else {
            std::string library, colour;
            std::array<float, 3> lab{};
            readSelectedColor(library, colour, lab);
            // From "7C" on the value comes with getAsyncColorLABValueReturn.
            if (!serverBuildAtLeast("7C")) {
                // Papers and white-point widgets keep their Lab value apart from the colours' one,
                // as the two edit states each start the wheel from their own.
                if (isPapersKind || isWhitePointKind) paperLab = lab;
                else if (isColorsKind) colorLab = lab;
                if (fillPatch(lab[0], lab[1], lab[2])) invalidateWindow();
            }
        }
        return true;
    }
    if (name == "changedCompanySelection") {
        if (missingActionArguments(arguments)) return false;
        selectCompany(toInt(first), 0);
        return true;
    }
    if (name == "changedLibrarySelection") {
        if (missingActionArguments(arguments)) return false;
        // The combo's last row is a command and not a library, so it has to be caught before its
        // text could reach selectLibrary as a name.
        if (first == "[New Library...]") showNewLibraryEditor(true);
        else selectLibrary(first);
        return true;
    }
    if (name == "showSelectProfile") {
        if (missingActionArguments(arguments)) return false;
        showProfileChoice(toInt(first) != 0);
        return true;
    }
    using Operation = void (colorsListWidget::*)();
    // Operations that take no argument. Two names may share one method, as "cancelColor" and
    // "cancelColorAndBack" do.
    static const std::pair<const char*, Operation> operations[] = {
        {"uploadNextColorFile", &colorsListWidget::uploadNextColorFile},
        {"createEmptyColorLib", &colorsListWidget::createColorLibrary},
        {"createLabColor", &colorsListWidget::addLabColorToLibrary},
        {"uploadProfile2Server", &colorsListWidget::uploadProfile2Server},
        {"Library_Name_Edited", &colorsListWidget::validateNewLibraryName},
        {"Profile_Name_Edited", &colorsListWidget::validateProfileName},
        {"removeSelectedColorFromLibrary", &colorsListWidget::removeColorFromLibrary},
        {"removeSelectedSubstrateFromCompany", &colorsListWidget::removeSubstrateFromCompany},
        {"removeSelectedLibrary", &colorsListWidget::removeLibrary},
        {"addSelectedLibrary", &colorsListWidget::addLibraryToCompany},
        {"toggleWheelUI", &colorsListWidget::toggleWheelUI},
        {"addWP2Library", &colorsListWidget::startAddPaperAsLab},
        {"addColor2Library", &colorsListWidget::startAddColorAsLab},
        {"measureColor", &colorsListWidget::measureColor},
        {"updateProfileWP", &colorsListWidget::startProfileNameEditor},
        {"selectPaperFromProfile", &colorsListWidget::selectPaperFromProfile},
        {"cancelWP", &colorsListWidget::cancelWhitePoint},
        {"cancelColor", &colorsListWidget::cancelColor},
        {"cancelWPAndBack", &colorsListWidget::cancelWhitePointAndBack},
        {"cancelColorAndBack", &colorsListWidget::cancelColor},
    };
    if (runNamedOperation(*this, operations, name)) return true;
    if (name == "uploadNextSubstrateFile") {
        // This handler also runs for widgets that are not papers lists. For those the cast gives
        // null and the action is swallowed without effect.
        if (auto* papers = dynamic_cast<papersListWidget*>(this)) papers->uploadNextSubstrateFile();
        return true;
    }
    if (name == "cancelCreateEmptyColorLib") {
        showNewLibraryEditor(false);
        return true;
    }
    if (name == "cancelLabColor") {
        openLabEditWindow(false);
        return true;
    }
    if (name == "cancelUploadProfile") {
        showProfileNameEditor(false);
        return true;
    }
    // The Lab editor's own inputs check themselves.
    if (name == "LAB_L_Edited" || name == "LAB_A_Edited" || name == "LAB_B_Edited" || name == "LAB_Name_Edited")
        return true;
    if (name == "maximizeWidget") {
        toggleMaximize();
        return true;
    }
    if (name == "restoreWidget") {
        restore();
        return true;
    }
    return floatingWidget::handleAction(name, arguments);
}

// Looks at the action before the colours handler does, because in substrate mode the same
// "colorsList.changedTo" means a substrate row, whose id is the substrate's URL. In paper mode
// that name passes through unchanged.
bool papersListWidget::handleAction(const std::string& name, const std::vector<std::string>& arguments)
{
    setCurrentLayerMaster(layerMaster);
    const std::string first = arguments.empty() ? std::string() : arguments.front();
    if (name == "paperOptionChanged") {
        if (missingActionArguments(arguments)) return false;
        paperOptionChanged(first);
        return true;
    }
    if (substrateMode && name == "colorsList.changedTo") {
        if (missingActionArguments(arguments)) return false;
        if (first.empty()) {
            showSubstrateThumb(false); // the rows' separator: no substrate
        } else if (first == "[Choose Substrate...]") {
            // The old thumbnail goes first, so that it does not stay beside a choice which no
            // longer matches it.
            showSubstrateThumb(false);
            showWindow(false);
            chooseSubstrateFiles(true);
            showWindow(true);
            invalidateWindow();
            uploadNextSubstrateFile();
        } else {
            requestSubstrateIcon(first);
        }
        return true;
    }
    if (name == "paperLibUpdatedReturn") {
        refresh(0);
        return true;
    }
    return colorsListWidget::handleAction(name, arguments);
}

bool whitePointWidget::handleAction(const std::string& name, const std::vector<std::string>& arguments)
{
    setCurrentLayerMaster(layerMaster);
    return papersListWidget::handleAction(name, arguments);
}

// Refills the controls from data already received and sends no library request itself. The
// libraries combo comes before the items list, since populateList asks that combo which library to
// show. In profile choice mode the profile list is filled instead.
void colorsListWidget::refreshLists()
{
    ForceNoTextureScope lists;
    if (const auto companies = findCombo("companiesCombo"))
        companies->selectItemById(std::to_string(selectedCompanyId), false);
    if (const auto libraries = findCombo(librariesComboId)) fillLibrariesCombo(*libraries);
    if (profileChoiceMode) {
        if (const auto list = findList(profilesListId)) fillProfilesList(*list);
    } else if (findList(colorsListId)) {
        populateList();
    }
    if (const auto wheel = findWhitePointWheel(rootGroup)) wheel->buildWheelBitmap(false);
}

void colorsListWidget::fillLibrariesCombo(qvlUIObjectComboBox& combo)
{
    std::vector<std::string> labels, ids, tags;
    for (const auto& [name, content] : libraryData) {
        // A library that came without data gets no row. With a company selected only that
        // company's libraries stay: for company 7 a shared one is skipped, for company 0 each
        // non-empty one is listed.
        if (content.empty()) continue;
        if (selectedCompanyId != 0 && !isCompanyLibrary(name)) continue;
        labels.push_back(stripLibrarySuffix(name));
        // The label loses its suffix but the id keeps the full name, which is the key into
        // libraryData and what populateList reads back from the selected item.
        ids.push_back(name);
    }
    if (serverAdminMode || selectedCompanyId > 0) {
        labels.push_back("[New Library...]");
        ids.push_back("[New Library...]");
    }
    tags.assign(labels.size(), "");
    ForceNoTextureScope comboMarkup;
    uiBuilder builder;
    combo.setText(builder.listItemCollection(labels, ids, tags, "100%", 20, "rgb(25%,25%,25%)", "rgb(35%,35%,35%)",
                                             "white", 12));
    combo.updateList();
    // The former choice is kept if it is still listed, otherwise the first library is taken. If
    // "[New Library...]" is the only row, nothing is selected here, so a refill does not pick the
    // command by itself.
    if (!selectedLibraryName.empty() && combo.indexOfItem(selectedLibraryName) >= 0)
        combo.selectItemById(selectedLibraryName, false);
    else if (!ids.empty() && ids.front() != "[New Library...]")
        combo.selectIndex(0, false);
}

// Compares the member before and after the base class call, which may change it. On a change the
// wheel gets the new index first and then resets its colour context, so the reset sees the new
// display.
int colorsListWidget::updateDisplayIndex()
{
    const int before = displayIndex;
    const int now = floatingWidget::updateDisplayIndex();
    if (displayIndex != before) {
        logger.print("CHANGED DISPLAY FROM %d TO %d\n", before, displayIndex);
        if (const auto wheel = findWhitePointWheel(rootGroup)) {
            wheel->displayIndex = displayIndex;
            wheel->resetColorContext();
        }
    }
    return now;
}

// Starts a load from nothing. Clearing sharedLibrariesLoaded makes requestAsyncData begin with the
// shared pass again; until the replies arrive libraryData is empty. Kind 0 ends in refilled lists,
// any other in a rebuilt UI.
void colorsListWidget::refresh(int kindOfRequest)
{
    ++refreshCount;
    lastRefreshKind = kindOfRequest;
    sharedLibrariesLoaded = false;
    libraryData.clear();
    requestAsyncData(kindOfRequest);
}

void papersListWidget::refresh(int kindOfRequest)
{
    // The substrate reply appends to both vectors, so they must be emptied before each request or
    // a second refresh would list the entries twice.
    if (substrateMode) {
        sharedSubstrates.clear();
        companySubstrates.clear();
    }
    colorsListWidget::refresh(kindOfRequest);
}

void colorsListWidget::toggleWheelUI()
{
    wheelOption = !wheelOption;
    if (const auto wheel = findWhitePointWheel(rootGroup)) wheel->showUI = wheelOption;
}

namespace {

// A null group or an unknown id is passed over, so callers may name controls that this widget's
// markup does not have.
void setShown(const std::shared_ptr<qvlUIGroup>& group, const char* id, bool shown)
{
    if (const auto object = group ? group->getObject(id) : nullptr) object->setVisible(shown);
}

} // namespace

// Switches between the normal controls and the ones for adding a colour; each call sets both
// groups, one the opposite of the other. The wheel starts from the last colorLab.
void colorsListWidget::showAddColorState(bool show)
{
    if (const auto wheel = findWhitePointWheel(rootGroup)) wheel->setWhitePoint(show, colorLab[0], colorLab[1], colorLab[2]);
    setShown(rootGroup, "serverAdminModeToggle", !show);
    showSelectPaperFromProfile(!show);
    setShown(rootGroup, "doneColors", !show);
    setShown(rootGroup, "cancelColor", show);
    setShown(rootGroup, "addColor", show);
    showPatchControls(!show);
    invalidateWindow();
}

void colorsListWidget::showPatchControls(bool show)
{
    for (const char* id : {"colorPatch", "Lab", "measurePatch"}) setShown(rootGroup, id, show);
}

// The same switch for papers, with the wheel starting from paperLab. forProfile counts only while
// showing: (true, false) leaves "updateProfileWP" hidden, and (false, true) hides it as well.
void colorsListWidget::showWhitePointEditState(bool show, bool forProfile)
{
    if (const auto wheel = findWhitePointWheel(rootGroup)) wheel->setWhitePoint(show, paperLab[0], paperLab[1], paperLab[2]);
    setShown(rootGroup, "serverAdminModeToggle", !show);
    showSelectPaperFromProfile(!show);
    setShown(rootGroup, "doneColors", !show);
    setShown(rootGroup, "cancelProfilesEdit", !show);
    setShown(rootGroup, "cancelWP", show);
    setShown(rootGroup, "addWPPaper", show);
    setShown(rootGroup, "updateProfileWP", show && forProfile);
    invalidateWindow();
}

void colorsListWidget::showProfileChoice(bool show)
{
    setShown(rootGroup, profilesListId.c_str(), show);
    setShown(rootGroup, "profileSearch", show);
    showSelectPaperFromProfile(!show);
    setShown(rootGroup, "cancelProfilesEdit", show);
    setShown(rootGroup, colorsListId.c_str(), !show);
    if (!show) {
        showSelectPaperFromProfile(true);
        openLabEditWindow(false);
    }
    setShown(rootGroup, "colorSearch", !show);
    showPatchControls(!show);
    // Has to be set before the refresh at the end, which reads it to ask for profiles or
    // libraries, and whose reply is read by the same field.
    profileChoiceMode = show;
    // For a white-point widget the sense is turned round: its admin toggle and done button show
    // while profiles are being chosen, where the other kinds hide them.
    setShown(rootGroup, "serverAdminModeToggle", isWhitePointKind ? show : !show);
    setShown(rootGroup, "doneColors", isWhitePointKind ? show : !show);
    if (const auto companies = rootGroup ? rootGroup->getObject("companiesCombo") : nullptr)
        companies->setEnabled(!show);
    // The profiles take the libraries combo's place; substrates have none.
    setShown(rootGroup, librariesComboId.c_str(), !show && !isSubstrateMode());
    invalidateWindow();
    // The other list's data.
    refresh(0);
}

// Only the exact text "Substrates" turns substrate mode on; any other option means papers. The
// mode is set first because refresh uses it to clear the substrate lists and to pick the query.
void papersListWidget::paperOptionChanged(const std::string& option)
{
    substrateMode = option == "Substrates";
    // Either way the choice goes: the substrates' list fill chooses anew.
    showSubstrateThumb(false);
    if (rootGroup) {
        if (const auto combo = rootGroup->getObject(librariesComboId)) combo->setVisible(!substrateMode);
        if (const auto list = rootGroup->getObject(colorsListId)) {
            // Substrate mode leaves the list 200 less: where 100% is 1000, it is 600 high instead
            // of 800. The geometry is updated after the expression changes.
            list->mGeometry.heightExpr = substrateMode ? "100%-400" : "100%-200";
            list->mGeometry.update(false);
        }
    }
    refresh(0);
}

} // namespace orvane
