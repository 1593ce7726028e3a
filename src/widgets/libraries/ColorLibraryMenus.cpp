// The colour-library widgets' right-click menus, the new library and the
// typed Lab colour sent to the server, a colour's Lab value (from the server
// or its swatch), the companies reply and the library membership checks.

#include <algorithm>

#include "colour/Colorimetry.h"
#include "foundation/ApplicationServices.h"
#include "foundation/TextConv.h"
#include "markup/UIGroup.h"
#include "markup/WriterRecords.h"
#include "ui/renders/BoxRenders.h"
#include "session/ServerOperations.h"
#include "session/SessionState.h"
#include "session/WebServiceCall.h"
#include "shell/ViewerInstance.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListItem.h"
#include "ui/lists/ListView.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"
#include "widgets/WhitePointWheel.h"
#include "widgets/libraries/ColorLibraryWidgets.h"
#include "widgets/libraries/LabEditWindow.h"

namespace orvane {

namespace {

// The left and top edges are inside, the right and bottom ones are not: a box from 10 to 20
// contains 10 but not 20, so a point on the border of two adjoining boxes belongs to one of them.
bool inside(const qvlRect& box, int x, int y) { return box.left <= x && x < box.right && box.top <= y && y < box.bottom; }

// Compared character by character with the name after its suffix is stripped, so spelling, case
// and spaces must match the library names exactly.
const char* const kBuiltInColourLibraries[] = {
    "PANTONE solid coated",   "PANTONE solid uncoated", "PANTONE solid matte",      "PANTONE pastel coated",
    "PANTONE pastel uncoated", "PANTONE metallic coated", "PANTONE Goe(tm) coated", "PANTONE Goe(tm) uncoated",
    "PANTONE PLUS coated",    "PANTONE PLUS uncoated",  "Vevud7 Spots",
};
const char* const kBuiltInPaperLibraries[] = {"Sappi Papers", "Stora Enso Papers"};
// Rows of the library combo that are commands and not libraries; isSelectedLibraryEditable refuses
// them before it looks at the built-in names.
const char* const kPseudoEntries[] = {"[New Library...]", "[Add Color File...]", "[Add Color As Lab...]"};

} // namespace

std::string escapeNameForServer(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // "R&D's why?" becomes "R_and_Ds why_why_": the apostrophe is dropped and nothing else
    // changes. The result cannot be turned back, since "A&B" and "A_and_B" give the same text.
    for (char c : text) {
        if (c == '&') out += "_and_";
        else if (c == '?') out += "_why_";
        else if (c != '\'') out += c;
    }
    return out;
}

// Name "Sky" with 50, 1.5 and -20 gives "Sky[50,1.5,-20]".
std::string colorDefinition(const std::string& name, float L, float a, float b)
{
    return name + "[" + defaultStreamFormat(L) + "," + defaultStreamFormat(a) + "," + defaultStreamFormat(b) + "]";
}

bool readLabReply(const std::string& reply, std::array<float, 3>& lab)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    // Stops after three parts, so "50|1.5|-20|x" is read as 50, 1.5 and -20 and the rest is
    // ignored. "50|1.5" runs out of bars with two parts and is refused.
    while (parts.size() < 3) {
        const std::size_t bar = reply.find('|', from);
        parts.push_back(reply.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    // Tested before anything is written, so on false the caller's lab keeps its old values.
    if (parts.size() < 3) return false;
    for (std::size_t i = 0; i < 3; ++i) lab[i] = toFloat(parts[i]);
    return true;
}

std::string colorsListWidget::libraryUpdatedScript() const
{
    // Each kind's reload reaches its own widget.
    if (isWhitePointKind) return "window.whitePointWidget_paperLibUpdatedReturn()";
    if (isPapersKind) return "window.colorsWidget_paperLibUpdatedReturn()";
    return "window.colorsWidget_colorLibUpdatedReturn()";
}

std::string colorsListWidget::libraryPathForServer() const
{
    // Library "Spots" of company 12 becomes "12/Spots"; with no company selected the bare name is
    // sent.
    if (selectedCompanyId > 0) return std::to_string(selectedCompanyId) + "/" + selectedLibraryName;
    return selectedLibraryName;
}

bool colorsListWidget::isCompanyLibrary(const std::string& name) const
{
    const auto has = [&](const std::string& n) {
        return std::find(companyLibraryNames.begin(), companyLibraryNames.end(), n) != companyLibraryNames.end();
    };
    const std::string bare = stripLibrarySuffix(name);
    // The list may hold either form of a name, so both the stripped name and its libraryKey form
    // are looked up.
    return has(bare) || has(libraryKey(bare));
}

bool colorsListWidget::isSharedLibrary(const std::string& name) const
{
    const auto has = [&](const std::string& n) {
        return std::find(sharedLibraryNames.begin(), sharedLibraryNames.end(), n) != sharedLibraryNames.end();
    };
    const std::string bare = stripLibrarySuffix(name);
    return has(bare) || has(libraryKey(bare));
}

// False when nothing is selected, for the command rows and for the built-in libraries of the
// widget's kind. contextMenuAt relies on this to offer no removal there.
bool colorsListWidget::isSelectedLibraryEditable()
{
    const auto combo = findCombo(librariesComboId);
    const auto item = combo ? combo->getSelectedItem() : nullptr;
    if (!item || !item->mSelected) return false;
    const std::string name = stripLibrarySuffix(item->getData());
    for (const char* pseudo : kPseudoEntries)
        if (name == pseudo) return false;
    if (isPapersKind) {
        for (const char* builtIn : kBuiltInPaperLibraries)
            if (name == builtIn) return false;
    } else {
        for (const char* builtIn : kBuiltInColourLibraries)
            if (name == builtIn) return false;
    }
    return true;
}

colorsListWidget::LibraryMenu colorsListWidget::substratesContextMenu(int x, int y)
{
    LibraryMenu menu;
    if (!getIsServerAdministrator() && !getIsCompanyAdministrator()) return menu;
    // An open companies combo blocks this menu wherever the click lands, whereas contextMenuAt
    // gives way only to a click inside the combo.
    if (const auto companies = findCombo("companiesCombo"); companies && companies->isOpen()) return menu;
    const auto list = findList(colorsListId);
    if (!list || !inside(list->getBounds(true), x, y)) return menu;
    menu.id = "substratesContextMenu";
    menu.entries.push_back({"Remove Substrate", "removeSelectedSubstrateFromCompany()"});
    menu.redraw = true;
    return menu;
}

colorsListWidget::LibraryMenu colorsListWidget::contextMenuAt(int x, int y)
{
    LibraryMenu menu;
    if (isWhitePointKind) return menu;
    // Substrate mode branches off before the rights are tested, because substratesContextMenu
    // tests them itself.
    if (isSubstrateMode()) return substratesContextMenu(x, y);
    if (!getIsServerAdministrator() && !getIsCompanyAdministrator()) return menu;
    if (!isSelectedLibraryEditable()) return menu;
    if (const auto companies = findCombo("companiesCombo");
        companies && companies->isOpen() && inside(companies->getBounds(true), x, y))
        return menu;
    const auto libraries = findCombo(librariesComboId);
    const auto list = findList(colorsListId);
    bool libraryMenu = false;
    // The open library drop-down is tried before the list, as it can lie over it; a click in the
    // overlap then gives the library menu.
    if (libraries && libraries->isOpen() && inside(libraries->getBounds(true), x, y)) libraryMenu = true;
    else if (!list || !inside(list->getBounds(true), x, y)) return menu;
    menu.id = "colorsContextMenu";
    // Set before the entries are known, so buildContextMenu repaints even when the library menu
    // turns out empty.
    menu.redraw = true;
    if (!libraryMenu) {
        menu.entries.push_back({isPaper ? "Remove Paper" : "Remove Color", "removeSelectedColorFromLibrary()"});
        return menu;
    }
    const auto item = libraries->getSelectedItem();
    if (!item || !item->mSelected || !isSelectedLibraryEditable()) return menu;
    // A library can be removed if it belongs to the company, or, with no company selected, in
    // server administration mode.
    if ((selectedCompanyId == 0 && serverAdminMode) || isCompanyLibrary(item->getData()))
        menu.entries.push_back({"Remove Library", "removeSelectedLibrary()"});
    // Offered only when the server build is older than 7B.
    if (!serverBuildAtLeast("7B")) menu.entries.push_back({"Add Library to Company", "addSelectedLibrary()"});
    return menu;
}

void colorsListWidget::buildContextMenu(int x, int y)
{
    const LibraryMenu menu = contextMenuAt(x, y);
    if (!menu.entries.empty()) {
        std::vector<contextMenuItem> items;
        for (const MenuEntry& entry : menu.entries)
            items.emplace_back("", translateString(entry.label), entry.action, true, false);
        showContextMenu(menu.id, items, x, y);
        return;
    }
    if (menu.redraw) invalidateWindow();
}

void colorsListWidget::createColorLibrary()
{
    const auto box = rootGroup ? std::dynamic_pointer_cast<qvlUIObjectRect>(rootGroup->getObject("addNewLibrary")) : nullptr;
    const auto field = box ? std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById("nameEdit")) : nullptr;
    // Must come before the call is built, because libraryPathForServer() below reads
    // selectedLibraryName. The escaped name also becomes the widget's selected library.
    if (field) selectedLibraryName = escapeNameForServer(libraryKey(field->getText()));
    showNewLibraryEditor(false);
    webServiceCall call(viewerInstance, "S_CreateColorLibrary", libraryUpdatedScript(),
                        "alert('S_CreateColorLibrary has failed')", true);
    call.addParam("libraryName", libraryPathForServer(), true);
    call.addBoolParam("isPaper", isPaper);
    call.addTicketParam("securityTicket");
    call.execute();
}

void colorsListWidget::addLabColorToLibrary()
{
    if (!labEditWindow) return;
    // All four texts are read before the window is closed, since openLabEditWindow(false) empties
    // labEditWindow.
    const float L = toFloat(labEditWindow->lText()), a = toFloat(labEditWindow->aText()),
                b = toFloat(labEditWindow->bText());
    const std::string typed = labEditWindow->nameText();
    showSelectPaperFromProfile(true);
    openLabEditWindow(false);
    sendLabColor(typed, L, a, b);
}

void colorsListWidget::sendLabColor(const std::string& typedName, float L, float a, float b)
{
    std::string name = escapeNameForServer(typedName);
    // With the flag set, "Sky" becomes "Sky = 50 1.5 -20" and the definition "Sky = 50 1.5
    // -20[50,1.5,-20]". The flag changes only the name; the bracketed values are sent either way.
    if (appendLabToName)
        name += " = " + defaultStreamFormat(L) + " " + defaultStreamFormat(a) + " " + defaultStreamFormat(b);
    const std::string definition = colorDefinition(name, L, a, b);
    webServiceCall call(viewerInstance, "S_APIAddLabColorToLibrary", libraryUpdatedScript(),
                        "alert('S_APIAddLabColorToLibrary has failed')", true);
    call.addParam("libraryPath", libraryPathForServer(), true);
    call.addParam("colorDef", definition, true);
    call.addTicketParam("securityTicket");
    call.execute();
}

void colorsListWidget::readSelectedColor(std::string& library, std::string& colour, std::array<float, 3>& lab)
{
    library.clear();
    colour.clear();
    // White is the answer when no colour is selected or its row has no swatch.
    lab = {100, 0, 0};
    if (const auto combo = findCombo(librariesComboId))
        if (const auto item = combo->getSelectedItem(); item && item->mSelected) library = item->getData();
    const auto list = findList(colorsListId);
    const auto row = list ? list->getSelectedItem() : nullptr;
    if (!row || !row->mSelected) return;
    colour = row->getText();
    // From build 7C on, the server is asked and lab still holds white on return; the real value is
    // taken from the reply by onColorLabValue.
    if (serverBuildAtLeast("7C")) {
        callS_APIGetColorLAB(isPaper ? "papers" : "colors", libraryPathForServer(), colour);
        return;
    }
    // Has to precede the swatch test, since a row's swatch may not exist until the row is
    // realised.
    list->realizeRow(row);
    if (!row->mColorSwatch) return;
    const uiColor& c = row->mColorSwatch->mColor;
    float xyz[3];
    // The swatch holds fractions from 0 to 1 and the conversion takes percentages, so 0.5 is
    // passed as 50. The Lab value comes from the displayed colour, so it is only as exact as the
    // swatch.
    rgbPercentToXYZ(c.red * 100, c.green * 100, c.blue * 100, &xyz[0], &xyz[1], &xyz[2]);
    XYZ2Lab_D50(xyz, lab.data());
}

void colorsListWidget::onColorLabValue(const std::string& reply)
{
    std::array<float, 3> lab{};
    // A reply of fewer than three parts changes nothing.
    if (!readLabReply(reply, lab)) return;
    // The value is kept per kind, and openLabEditWindow starts its next window from it.
    if (isPapersKind || isWhitePointKind) paperLab = lab;
    else if (isColorsKind) colorLab = lab;
    if (fillPatch(lab[0], lab[1], lab[2])) invalidateWindow();
    const auto wheel = findWhitePointWheel(rootGroup);
    // A hidden wheel is left alone; the stored value and the patch are updated by then.
    if (!wheel || !wheel->isVisible()) return;
    wheel->setWhitePoint(true, lab[0], lab[1], lab[2]);
}

void colorsListWidget::onCompaniesXml(const std::string& reply) { setCompanies(readCompaniesReply(reply)); }

namespace {

// Shared by the three removals. The values are sent in the order given, and a null isPaper leaves
// that parameter out for operations that do not take it. The pointer is read only during the call.
void sendRemoval(const ViewerInstanceRef& owner, const char* operation, const std::string& success,
                 const std::vector<std::pair<const char*, std::string>>& quoted, const bool* isPaper)
{
    webServiceCall call(owner, operation, success, std::string("alert('") + operation + " has failed')", true);
    for (const auto& [name, value] : quoted) call.addParam(name, value, true);
    if (isPaper) call.addBoolParam("isPaper", *isPaper);
    call.addTicketParam("securityTicket");
    call.execute();
}

} // namespace

void colorsListWidget::removeColorFromLibrary()
{
    const auto list = findList(colorsListId);
    const auto row = list ? list->getSelectedItem() : nullptr;
    if (!row || !row->mSelected) return;
    sendRemoval(viewerInstance, "S_APIRemoveColorFromColorLibrary", libraryUpdatedScript(),
                {{"libraryPath", libraryPathForServer()}, {"colorName", row->getText()}}, nullptr);
}

void colorsListWidget::removeLibrary()
{
    const auto combo = findCombo(librariesComboId);
    const auto item = combo ? combo->getSelectedItem() : nullptr;
    if (!item || !item->mSelected) return;
    // The path is built from the row selected in the combo, not from selectedLibraryName as in
    // libraryPathForServer(), so the library removed is the one highlighted.
    const std::string path =
        selectedCompanyId > 0 ? std::to_string(selectedCompanyId) + "/" + item->getData() : item->getData();
    sendRemoval(viewerInstance, "S_APIRemoveColorLibrary", libraryUpdatedScript(), {{"libraryPath", path}}, &isPaper);
}

void colorsListWidget::removeSubstrateFromCompany()
{
    const auto list = findList(colorsListId);
    const auto row = list ? list->getSelectedItem() : nullptr;
    if (!row || !row->mSelected) return;
    // The row's text is sent as the substrate's name and its data as the folder, so whoever fills
    // the list must keep both.
    sendRemoval(viewerInstance, "S_APIRemoveSubstrateFromCompany", libraryUpdatedScript(),
                {{"companyId", std::to_string(selectedCompanyId)},
                 {"substrateName", row->getText()},
                 {"substrateFolder", row->getData()}},
                nullptr);
}

} // namespace orvane
