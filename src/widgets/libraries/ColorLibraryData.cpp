// The colour-library widgets' server exchange (libraries in a shared and a
// company pass, substrates, favourite profiles, the server's preferences)
// and the fills of their libraries combo, items list and profile list.

#include <algorithm>
#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "foundation/Base64.h"
#include "markup/AttributeValues.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "session/ServerPrefs.h"
#include "session/ServerReplies.h"
#include "session/SessionState.h"
#include "session/WebServiceCall.h"
#include "shell/ViewerExports.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListItem.h"
#include "ui/lists/ListView.h"
#include "widgets/WidgetWindow.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

namespace orvane {

namespace {

// Replies larger than this are not read.
constexpr std::size_t kMaxReplyBytes = 64u << 20;

// Lets a unique_ptr free the document on each way out of a reader. The nodes belong to the
// document, so an xmlNodePtr must not be used after its XmlDoc is gone; the readers therefore copy
// the texts out.
struct XmlFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlFree>;

// Parsed as it stands: no network, no entities, no DTD.
XmlDoc parseReply(const std::string& text)
{
    // Null here simply becomes an empty result in the readers. The size limit, 67,108,864 bytes,
    // also keeps the length within the int that xmlReadMemory takes.
    if (text.empty() || text.size() > kMaxReplyBytes) return nullptr;
    // With XML_PARSE_RECOVER a damaged reply can still give a partial tree, so a non-null document
    // does not prove that the text was well formed.
    return XmlDoc(xmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8",
                                XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Looks at direct children only and returns the first match. A null parent gives null, which lets
// calls be nested without a check between them.
xmlNodePtr childElement(xmlNodePtr parent, const char* name)
{
    for (xmlNodePtr node = parent ? parent->children : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0) return node;
    return nullptr;
}

// The root's first child of that name, then its first child of the next.
xmlNodePtr manifestPart(xmlDoc* doc, const char* part)
{
    return childElement(childElement(doc ? xmlDocGetRootElement(doc) : nullptr, "manifest"), part);
}

// Decodes UTF-8 by the lead byte and writes one or two UTF-16 units. The bytes F0 9F 98 80 give
// code 0x1F600; less 0x10000 that is 0xF600, whose upper ten bits make 0xD83D and lower ten
// 0xDE00.
std::u16string toUtf16(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t code = c;
        std::size_t length = 1;
        if (c >= 0xF0 && i + 3 < text.size()) {
            code = char32_t(c & 7) << 18 | char32_t(text[i + 1] & 63) << 12 | char32_t(text[i + 2] & 63) << 6 |
                   char32_t(text[i + 3] & 63);
            length = 4;
        } else if (c >= 0xE0 && i + 2 < text.size()) {
            code = char32_t(c & 15) << 12 | char32_t(text[i + 1] & 63) << 6 | char32_t(text[i + 2] & 63);
            length = 3;
        } else if (c >= 0xC0 && i + 1 < text.size()) {
            code = char32_t(c & 31) << 6 | char32_t(text[i + 1] & 63);
            length = 2;
        }
        if (code > 0xFFFF) {
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
        i += length;
    }
    return out;
}

// The way back, used when the substrates are put into rows. The unit 0x00E9 lies below 0x800 and
// becomes the two bytes C3 A9.
std::string toUtf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size()) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of i keeps the second unit from being read again.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | code >> 6);
            out += char(0x80 | (code & 63));
        } else if (code < 0x10000) {
            out += char(0xE0 | code >> 12);
            out += char(0x80 | (code >> 6 & 63));
            out += char(0x80 | (code & 63));
        } else {
            out += char(0xF0 | code >> 18);
            out += char(0x80 | (code >> 12 & 63));
            out += char(0x80 | (code >> 6 & 63));
            out += char(0x80 | (code & 63));
        }
    }
    return out;
}

// "c": the colour's 24 bits, read saturating.
std::uint32_t colourAttribute(xmlNodePtr element)
{
    const std::string text = readTextAttribute(element, "c", "");
    std::uint64_t value = 0;
    for (char c : text) {
        // Reading stops at the first character that is no digit, so "12ab" gives 12, and an empty
        // or negative text gives 0.
        if (c < '0' || c > '9') break;
        // Clamping at each digit keeps the 64-bit value from ever overflowing, however long the
        // text is. "4294967296" stays at 0xFFFFFFFF, and the mask below turns that into 0xFFFFFF.
        value = std::min<std::uint64_t>(value * 10 + std::uint64_t(c - '0'), 0xFFFFFFFFu);
    }
    return std::uint32_t(value) & 0xFFFFFFu;
}

} // namespace

std::string formatIntForMarkup(int value) { return std::to_string(value); }

// Reads one library's own data, which is itself Base64 around a second XML document with a "list"
// root and "p" entries. Order and duplicates are kept; any other root, or unreadable data, gives
// an empty result.
std::vector<std::pair<std::string, std::uint32_t>> readLibraryColours(const std::string& base64Data)
{
    std::vector<std::pair<std::string, std::uint32_t>> colours;
    const XmlDoc doc = parseReply(base64Decode(base64Data));
    const xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || xmlStrcmp(root->name, BAD_CAST "list") != 0) return colours;
    for (xmlNodePtr p = root->children; p; p = p->next)
        if (p->type == XML_ELEMENT_NODE && xmlStrcmp(p->name, BAD_CAST "p") == 0)
            colours.emplace_back(readTextAttribute(p, "n", ""), colourAttribute(p));
    return colours;
}

// Yields name and data pairs and drops entries without a name. The data stays encoded:
// populateList decodes just the library it is about to show.
std::vector<std::pair<std::string, std::string>> readSpotLibrariesReply(const std::string& base64Reply)
{
    std::vector<std::pair<std::string, std::string>> libraries;
    const XmlDoc doc = parseReply(base64Decode(base64Reply));
    const xmlNodePtr spotlibs = manifestPart(doc.get(), "spotlibs");
    for (xmlNodePtr node = spotlibs ? spotlibs->children : nullptr; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || xmlStrcmp(node->name, BAD_CAST "spotlib") != 0) continue;
        std::string name = readTextAttribute(node, "name", "");
        if (!name.empty()) libraries.emplace_back(std::move(name), readTextAttribute(node, "data", ""));
    }
    return libraries;
}

std::vector<substrateEntry> readSubstratesReply(const std::string& base64Reply)
{
    std::vector<substrateEntry> entries;
    const XmlDoc doc = parseReply(base64Decode(base64Reply));
    const xmlNodePtr substrates = manifestPart(doc.get(), "substrates");
    for (xmlNodePtr node = substrates ? substrates->children : nullptr; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || xmlStrcmp(node->name, BAD_CAST "substrate") != 0) continue;
        const std::string name = readTextAttribute(node, "name", "");
        if (name.empty()) continue;
        // A substrate without a "shared" attribute counts as shared.
        entries.push_back({toUtf16(name), toUtf16(readTextAttribute(node, "url", "")), readBoolAttribute(node, "shared", true)});
    }
    return entries;
}

// Builds the script call that brings a reply back to the right widget kind, such as
// "window.papersWidget_getAsyncDataReturn(res)". The white-point flag is tested first and so wins
// if the papers flag is set too.
std::string colorsListWidget::replyCallback(const char* reply) const
{
    const char* owner = isWhitePointKind ? "whitePointWidget_" : isPapersKind ? "papersWidget_" : "colorsWidget_";
    return std::string("window.") + owner + reply + "(res)";
}

// Sends one query, chosen by mode: favourite profiles, substrates or colour libraries. Libraries
// take two rounds, company 0 first and then the selected company, with afterLibraryReply calling
// back in here for the second.
void colorsListWidget::requestAsyncData(int kindOfRequest)
{
    // A negative id means that no company has been chosen yet; 0 is a valid choice and is left
    // alone.
    if (selectedCompanyId < 0) selectedCompanyId = getLoggedInUserCompany();
    if (!getIsCompanyAdministrator()) serverAdminMode = getIsServerAdministrator();
    // Remembered for the reply, which arrives in a later action and uses it to decide between
    // refilling the lists and rebuilding the UI.
    requestKind = std::uint8_t(kindOfRequest);
    const bool substrates = isSubstrateMode() && !isWhitePointKind;
    if (isWhitePointKind || profileChoiceMode) {
        webServiceCall call(viewerInstance, "S_APIGetFavoriteProfilesXML", replyCallback("getAsyncDataReturn"),
                            "alert('Server profiles list query has failed')", true);
        call.addTicketParam("securityTicket");
        call.execute();
        return;
    }
    // True only in the first round after a refresh. In the second the flag is set, so the shared
    // names just collected are not cleared.
    if (!substrates && !sharedLibrariesLoaded) {
        companyLibraryNames.clear();
        sharedLibraryNames.clear();
        requestingSharedLibraries = true;
    }
    // Replies come back through each kind's own callback; the name stays
    // for the pages that call the colours callback for the others.
    if (isColorsKind) setColorsWidgetName(kind());
    if (substrates) {
        webServiceCall call(viewerInstance, "S_APIGetSubstratesXML", replyCallback("getAsyncDataReturn"),
                            "alert('Server Substrates list query has failed')", true);
        call.addIntParam("companyId", selectedCompanyId, false);
        call.addBoolParam("includeShared", true);
        call.addBoolParam("zipped", false);
        call.addTicketParam("adminSecurityTicket");
        call.execute();
        return;
    }
    webServiceCall call(viewerInstance, "S_APIGetSpotColorLibrariesXML", replyCallback("getAsyncDataReturn"),
                        "alert('Server spot color libraries query has failed')", true);
    // The first round asks for company 0 even when another is selected; for company 7 the two
    // queries carry 0 and then 7.
    call.addIntParam("companyId", requestingSharedLibraries ? 0 : selectedCompanyId, false);
    call.addBoolParam("papers", isPaper);
    call.addBoolParam("zipped", false);
    call.addTicketParam("adminSecurityTicket");
    call.execute();
}

void colorsListWidget::onProfilesData(const std::string& reply)
{
    // An oversized reply is handed on as an empty string instead of being parsed.
    setProfiles(readProfilesReply(reply.size() > kMaxReplyBytes ? std::string() : reply));
    if (requestKind) requestServerPrefs();
    else refreshLists();
}

// Runs after each library reply and either starts the second round or finishes the load. With
// company 0 selected the shared round is the only one.
void colorsListWidget::afterLibraryReply()
{
    if (requestingSharedLibraries) {
        // Both flags must change before the next request. Otherwise requestAsyncData would clear
        // the names and ask for company 0 again, and the company round would never come.
        requestingSharedLibraries = false;
        sharedLibrariesLoaded = true;
        if (selectedCompanyId > 0) {
            requestAsyncData(requestKind);
            return;
        }
    }
    if (requestKind) {
        requestServerPrefs();
        return;
    }
    // The lists are refilled first, so that the library is already in the combo when it is
    // selected.
    refreshLists();
    selectLibrary(selectedLibraryName);
}

void colorsListWidget::onAsyncData(const std::string& reply)
{
    if (isWhitePointKind || profileChoiceMode) {
        onProfilesData(reply);
        return;
    }
    for (auto& [name, data] : readSpotLibrariesReply(reply)) {
        // Both rounds write to the same table, so a company library replaces the data of a shared
        // one with the same name.
        libraryData[name] = std::move(data);
        (requestingSharedLibraries || selectedCompanyId == 0 ? sharedLibraryNames : companyLibraryNames).push_back(name);
    }
    afterLibraryReply();
}

void papersListWidget::onAsyncData(const std::string& reply)
{
    // A white-point widget's replies are profile lists, never substrates.
    if (!substrateMode || isWhitePointKind || profileChoiceMode) {
        colorsListWidget::onAsyncData(reply);
        return;
    }
    for (substrateEntry& entry : readSubstratesReply(reply)) {
        // With company 0 everything goes to the shared vector, which is the one populateList reads
        // for that company.
        if (!entry.shared && selectedCompanyId != 0) companySubstrates.push_back(std::move(entry));
        else sharedSubstrates.push_back(std::move(entry));
    }
    if (requestKind) {
        requestServerPrefs();
        return;
    }
    refreshLists();
    selectLibrary(selectedLibraryName);
}

// The second stage of a load with a non-zero kind. Its reply goes to onServerPrefsData, which
// builds the UI.
void colorsListWidget::requestServerPrefs()
{
    if (isColorsKind) setColorsWidgetName(kind());
    webServiceCall call(viewerInstance, "S_getServerPrefs", replyCallback("getAsyncServerPrefsDataReturn"),
                        "alert('Server Prefs query has failed')", true);
    call.addTicketParam("adminSecurityTicket");
    call.execute();
}

void colorsListWidget::onServerPrefsData(const std::string& reply)
{
    const std::string prefs = serverPrefsPart(base64Decode(reply));
    // Without a preferences part the values held so far stay, and the UI is built all the same.
    if (!prefs.empty()) takeServerPrefs(prefs);
    logger.print("buildUI\n");
    // The controls are built before the window is sized or centred, and it is shown last. Without
    // params its size and place are left as they are.
    buildUI();
    const int width = params ? params->width : 0, height = params ? params->height : 0;
    logger.print("resizeUI %d,%d\n", width, height);
    if (params && params->placeOnDisplay) centreOnDisplay();
    else if (params) setSize(width, height);
    logger.print("make visible\n");
    showWindow(true);
}

// Labels, ids and tags run in parallel, so each caller has to add to all three for every row. The
// first row is selected afterwards; the log names at most eight labels.
void colorsListWidget::writeRows(qvlUIObjectListView& list, const std::vector<std::string>& labels,
                                 const std::vector<std::string>& ids, const std::vector<std::string>& tags)
{
    setCurrentLayerMaster(layerMaster);
    ForceNoTextureScope rowsMarkup;
    // The rows of listItemCollection, without its markup: a long library
    // builds only the rows on show.
    list.setRows(labels, ids, tags, "100%", 20, "dark grey", "dark grey", "white", 12);
    list.selectIndex(0, false);
    std::string shown;
    for (std::size_t i = 0; i < labels.size() && i < 8; ++i) shown += (i ? ", " : "") + labels[i];
    logger.print("%s rows of %s: %zu, %s\n", widgetGroupId().c_str(), list.mId.c_str(), labels.size(), shown.c_str());
}

void colorsListWidget::populateList()
{
    if (isWhitePointKind) return;
    const auto list = findList(colorsListId);
    if (!list) return;
    std::vector<std::string> labels, ids, tags;
    std::string library;
    // The library stays empty if the combo has no selected item; the list then holds only the
    // command rows.
    if (const auto combo = findCombo(librariesComboId))
        if (const auto item = combo->getSelectedItem(); item && item->mSelected) library = item->getData();
    if (!library.empty()) {
        // Set by the admin toggle and used once: the library that the combo now shows becomes the
        // current one.
        if (reselectLibrary) {
            selectedLibraryName = library;
            reselectLibrary = false;
        }
        const auto data = libraryData.find(library);
        if (data != libraryData.end())
            for (auto& [name, colour] : readLibraryColours(data->second)) {
                // The id takes its copy before the label moves the name away; the other way round
                // the id could end up empty.
                ids.push_back(name);
                labels.push_back(std::move(name));
                tags.push_back(swatchTagOfColor(colour));
            }
    }
    const bool custom = isSelectedLibraryEditable();
    const auto add = [&](const char* label, const char* id) {
        labels.emplace_back(label);
        ids.emplace_back(id);
        tags.emplace_back();
    };
    if (isPapersKind) {
        if (custom) {
            // Only the label speaks of paper. The id is the one colorsListWidget::handleAction
            // compares with, so changing it here would cut the row off from its action.
            add("[Add Paper File...]", "[Add Color File...]");
            add("[Add Paper As Lab...]", "[Add Color As Lab...]");
        }
        add("[Edit Paper...]", "[Edit Paper...]");
    } else {
        if (custom) {
            add("[Add Color File...]", "[Add Color File...]");
            add("[Add Color As Lab...]", "[Add Color As Lab...]");
        }
        add("[Edit Color...]", "[Edit Color...]");
    }
    writeRows(*list, labels, ids, tags);
}

void papersListWidget::populateList()
{
    if (!substrateMode || isWhitePointKind) {
        colorsListWidget::populateList();
        return;
    }
    const auto list = findList(colorsListId);
    if (!list) return;
    std::vector<std::string> labels, ids, tags;
    // Shows one vector and not both: the company's own substrates when a company is selected, the
    // shared ones for company 0.
    for (const substrateEntry& entry : selectedCompanyId != 0 ? companySubstrates : sharedSubstrates) {
        labels.push_back(toUtf8(entry.name));
        ids.push_back(toUtf8(entry.url));
        tags.emplace_back();
    }
    // The separator's id is empty, which papersListWidget::handleAction takes to mean that no
    // substrate is chosen.
    labels.emplace_back();
    ids.emplace_back();
    tags.emplace_back("listItemSeparation");
    labels.emplace_back("[Choose Substrate...]");
    ids.emplace_back("[Choose Substrate...]");
    tags.emplace_back();
    writeRows(*list, labels, ids, tags);
    // writeRows has selected the first row. If there are no substrates that is the separator with
    // its empty id, so the thumbnail is hidden and no icon is requested.
    if (const auto row = list->getSelectedItem(); row && row->mSelected && !row->getData().empty())
        downloadSubstrateIcon(row->getData());
    else
        showSubstrateThumb(false);
}

void colorsListWidget::fillProfilesList(qvlUIObjectListView& list)
{
    // Being a server administrator is not enough to see each profile of a selected company: admin
    // mode must be on too. Without a company nothing is filtered.
    const bool restricted = selectedCompanyId > 0 && !(serverAdminMode && getIsServerAdministrator());
    std::vector<std::string> labels, ids, tags;
    for (const ProofProfile& profile : profiles) {
        if (restricted) {
            const auto& c = profile.companies;
            // Shared means that the company list is exactly {0}. For company 7, {0} and {7, 9} are
            // listed, while {3}, {0, 3} and an empty list are left out.
            const bool shared = c.size() == 1 && c.front() == 0;
            if (!shared && std::find(c.begin(), c.end(), selectedCompanyId) == c.end()) continue;
        }
        labels.push_back(profile.Name);
        ids.push_back(std::to_string(profile.ProfileID));
        tags.emplace_back("colorTag:Grey");
    }
    labels.emplace_back();
    ids.emplace_back();
    tags.emplace_back("listItemSeparation");
    setCurrentLayerMaster(layerMaster);
    uiActions lists;
    lists.applyLocalSortOrder(list.mId, labels, tags);
    writeRows(list, labels, ids, tags);
}

} // namespace orvane
