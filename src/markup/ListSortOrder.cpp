// Saved colour tags of lists: the entry format, colorSortedLists.txt and the
// merge with the server's colour sort map.

#include <mutex>

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Folders.h"
#include "foundation/TextConv.h"
#include "markup/ListActions.h"
#include "session/ServerPrefs.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

using Texts = std::vector<std::string>;

// Held for each read-modify-write of the file: the viewer's lists are saved
// on the viewer's thread, the widgets' on the main loop.
std::mutex theFileUpdateLock;

std::string joinLines(const Texts& texts, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += '\n';
        out += texts[i];
    }
    return out;
}

std::mutex theWidgetSourceLock;
WidgetSortMapSource theWidgetSource;

// The server's entries while a viewer is active, else none. A floating
// widget's lists are built on the main loop, which does not own the viewer's
// record: they read the widget's own copy of the server's answer.
SortedListsMap serverEntries()
{
    if (!isViewerActive()) return {};
    const std::shared_ptr<qvlLayerMaster> master = currentLayerMaster();
    if (master && master->isWidgetWindow()) {
        WidgetSortMapSource source;
        {
            std::lock_guard lock(theWidgetSourceLock);
            source = theWidgetSource;
        }
        return source ? source(master) : SortedListsMap();
    }
    return getColorSortMap();
}

} // namespace

void setWidgetSortMapSource(WidgetSortMapSource source)
{
    std::lock_guard lock(theWidgetSourceLock);
    theWidgetSource = std::move(source);
}

bool isViewerActive()
{
    const std::shared_ptr<qvlLayerMaster> master = currentLayerMaster();
    return master && master->getViewerInstance();
}

std::string uiActions::canonicalListName(const std::string& listName)
{
    if (listName == "download4PrintProfilesCombo" || listName == "simProfilesCombo" ||
        listName == "sourceProfilesList")
        return "sourceProfilesCombo";
    return listName;
}

std::string uiActions::sortedListsFilePath()
{
    return getAppDataPath("OV Desktop", "colorSortedLists.txt", true);
}

void readSortedListsLines(const Texts& lines, SortedListsMap& map)
{
    for (const std::string& line : lines) {
        const Texts parts = splitString(line, ':');
        if (parts.size() == 2) map[parts[0]] = parts[1];
    }
}

bool uiActions::readSortedListsFile(const std::string& path, SortedListsMap& map)
{
    Texts lines;
    if (readLines(path, lines)) readSortedListsLines(lines, map);
    return true;
}

bool uiActions::writeSortedListsMap(const std::string& path, const SortedListsMap& map)
{
    std::string text;
    for (const auto& [name, entry] : map) {
        // Such a name could not be read back, and a line break would add a
        // line of its own choosing.
        if (entry.empty() || name.find_first_of(":\r\n") != std::string::npos) continue;
        text += name + ":" + entry + "\n";
    }
    return writeTextFile(path, text);
}

std::string encodeListEntry(const Texts& texts, Texts tags)
{
    if (texts.empty()) return {};
    if (tags.size() < texts.size()) tags.resize(texts.size(), "none");
    return base64Encode(joinLines(texts, texts.size()) + "|" + joinLines(tags, texts.size()));
}

bool applyListEntry(const std::string& entry, const Texts& texts, Texts& tags)
{
    const Texts halves = splitString(base64Decode(entry), '|');
    if (halves.size() != 2) return false;
    const Texts names = splitString(halves[0], '\n');
    const Texts colours = splitString(halves[1], '\n');
    if (names.size() != colours.size() || texts.empty()) return false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) continue;
        if (tags.size() < i + 1) tags.resize(i + 1, "none");
        for (std::size_t j = 0; j < names.size(); ++j) {
            if (names[j] != texts[i]) continue;
            std::string tag = colours[j];
            if (!tag.empty() && tag != "none") tag = "colorTag:" + tag;
            tags[i] = tag;
            break;
        }
    }
    return true;
}

void uiActions::applyLocalSortOrder(const std::string& listId, Texts texts, Texts& tags)
{
    const std::string name = canonicalListName(listId);
    SortedListsMap map = serverEntries();
    readSortedListsFile(sortedListsFilePath(), map);
    const auto it = map.find(name);
    if (it == map.end()) return;
    applyListEntry(it->second, texts, tags);
}

bool uiActions::writeSortedListsFile(const std::string& listName, const Texts& texts, Texts tags)
{
    if (tags.size() < texts.size()) tags.resize(texts.size(), "none");
    // A line feed or "|" in an item text would cut the entry into pieces
    // that no longer pair names with tags; so would an empty text or tag at
    // the end, which the line cut drops. Empty texts never match anyway.
    Texts keptTexts, keptTags;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty() || texts[i].find_first_of("\n|") != std::string::npos) continue;
        if (tags[i].find_first_of("\n|") != std::string::npos) continue;
        keptTexts.push_back(texts[i]);
        keptTags.push_back(tags[i].empty() ? "none" : tags[i]);
    }
    // Only this client's lists go to the file: a copy of a server entry
    // would shadow every later change made on the server.
    const std::string entry = encodeListEntry(keptTexts, keptTags);
    return updateSortedListsFile([&](SortedListsMap& map) { map[canonicalListName(listName)] = entry; });
}

bool uiActions::updateSortedListsFile(const std::function<void(SortedListsMap&)>& change)
{
    const std::string path = sortedListsFilePath();
    std::lock_guard lock(theFileUpdateLock);
    SortedListsMap map;
    readSortedListsFile(path, map);
    change(map);
    return writeSortedListsMap(path, map);
}

} // namespace orvane
