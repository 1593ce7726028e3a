// The list actions: colour marks picked and shown, the mark strip's filter,
// the search row, restoring and uploading a list's saved marks.

#include "markup/ListActions.h"

#include "foundation/Base64.h"
#include "foundation/Folders.h"
#include "foundation/TextConv.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/ServerPrefs.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ListView.h"
#include "ui/text/TextField.h"

namespace orvane {

namespace {

using Texts = std::vector<std::string>;

std::shared_ptr<qvlUIGroup> groupNamed(const std::string& name)
{
    const std::shared_ptr<qvlLayerMaster> master = currentLayerMaster();
    const std::shared_ptr<qvlUIObjectsLayer> layer = master ? master->getUIObjectsLayer() : nullptr;
    return layer ? layer->getGroup(name) : nullptr;
}

std::shared_ptr<qvlUIObjectListView> listIn(const std::shared_ptr<qvlUIGroup>& group, const std::string& list)
{
    return group ? std::dynamic_pointer_cast<qvlUIObjectListView>(group->findObject(list)) : nullptr;
}

std::shared_ptr<qvlUIObjectListView> findList(const std::string& group, const std::string& list)
{
    return listIn(groupNamed(group), list);
}

void markItems(const std::vector<std::shared_ptr<qvlUIObjectListItem>>& items, const std::string& colour)
{
    const std::string resources = viewerResourcesFolder();
    for (const auto& item : items)
        if (item) item->colorMarkImagePath(resources, colour);
}

} // namespace

bool uiActions::performAction(const std::string& name, const Texts& a)
{
    // Actions come from markup and the page; one short of arguments is
    // ignored rather than read past its end.
    const auto has = [&a](std::size_t count) { return a.size() >= count; };
    if (name == "listItemImageClicked") {
        if (has(3)) listItemImageClicked(a[0], a[1], truncToInt(leadingNumber(a[2], true)));
        return has(3);
    }
    if (name == "listItemColorPicked") {
        if (has(5)) listItemColorPicked(a[0], a[1], "rgb(" + a[2] + "," + a[3] + "," + a[4] + ")");
        return has(5);
    }
    if (name == "imageClickedFromImageStrip") {
        if (has(3)) imageClickedFromImageStrip(a[0], a[1], a[2]);
        return has(3);
    }
    if (name == "clearLocalSortedList") {
        if (has(2)) clearLocalSortedList(a[0], a[1]);
        return has(2);
    }
    if (name == "uploadSortedList") {
        if (has(2)) uploadSortedList(a[0], a[1]);
        return has(2);
    }
    if (name == "searchFilterList") {
        if (has(3)) searchFilterList(a[0], a[1], a[2]);
        return false;
    }
    return false;
}

void uiActions::listItemImageClicked(const std::string& group, const std::string& list, int index)
{
    const auto view = findList(group, list);
    if (view && view->getItem(index)) view->toggleIndex(index);
}

void uiActions::listItemColorPicked(const std::string& group, const std::string& list,
                                    const std::string& colour)
{
    const std::shared_ptr<qvlUIGroup> owner = groupNamed(group);
    const auto view = listIn(owner, list);
    if (!view) return;
    auto items = view->getSelectedItems();
    if (items.empty()) {
        auto item = view->getItem(view->markerRow());
        if (!item) item = view->getSelectedItem();
        if (item) items.push_back(item);
    }
    markItems(items, colour);
    view->rebuildRows();
    saveListOrder(owner, list);
    view->closeMarker();
}

void uiActions::imageClickedFromImageStrip(const std::string& group, const std::string& list,
                                           const std::string& colour)
{
    const auto view = findList(group, list);
    if (!view) return;
    view->setSortMode(colour);
    view->scrollToStart();
    view->closeMarker();
}

void uiActions::searchFilterList(const std::string& fieldPrefix, const std::string& group,
                                 const std::string& list)
{
    const auto view = findList(group, list);
    if (!view) return;
    std::string filter;
    if (qvlUIObjectRect* box = view->scrollingBox())
        if (const auto field = box->getObjectById(fieldPrefix + "Text")) filter = field->getText();
    view->setSearchText(base64Encode(filter));
}

void uiActions::saveListOrder(const std::shared_ptr<qvlUIGroup>& group, const std::string& listId)
{
    const auto view = listIn(group, listId);
    if (!view) return;
    std::string name;
    Texts texts, tags;
    view->collectColorTags(name, texts, tags);
    writeSortedListsFile(name, texts, tags);
}

void uiActions::clearLocalSortedList(const std::string& group, const std::string& list)
{
    // Only the file's line goes: the server's entry, when there is one, then
    // shows through when the marks are read again.
    updateSortedListsFile([&](SortedListsMap& map) { map.erase(canonicalListName(list)); });

    const auto view = findList(group, list);
    if (!view) return;
    std::string name;
    Texts texts, tags;
    view->collectColorTags(name, texts, tags);
    Texts restored = tags;
    applyLocalSortOrder(name, texts, restored);
    // The collected texts are the tagged rows in list order; the k-th of
    // them takes the k-th restored tag.
    const std::string resources = viewerResourcesFolder();
    std::size_t k = 0;
    for (int row = 0; k < restored.size(); ++row) {
        const auto item = view->getItem(row);
        if (!item) break;
        if (item->getColorTag().empty()) continue;
        std::string tag = restored[k++];
        if (const std::size_t at = tag.find("colorTag:"); at != std::string::npos) tag = tag.substr(at + 9);
        item->colorMarkImagePath(resources, tag);
    }
    view->rebuildRows();
}

void uiActions::uploadSortedList(const std::string& /*group*/, const std::string& list)
{
    const std::string name = canonicalListName(list);
    if (!isViewerActive()) return;
    // The saved order goes to the server when the record lacks it; the
    // record is compared on its own thread (a widget's list runs here on the
    // main loop, the viewer's record is the viewer's UI thread's).
    SortedListsMap map;
    readSortedListsFile(sortedListsFilePath(), map);
    const auto local = map.find(name);
    if (local == map.end()) return;
    setColorSortMapPref(name, local->second);
}

} // namespace orvane
