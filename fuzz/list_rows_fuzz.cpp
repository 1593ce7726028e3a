// Lists of profiles, colours and papers arrive from the server as markup:
// "listItem" rows, base64 "listItem64" row documents, "listItemCollection"
// groups and separations must read into a list view from any text, then
// filter, arrange in both orders and take clicks, without OpenGL.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CloseStderr.h"
#include "foundation/Base64.h"
#include "ui/layers/Clock.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"

using namespace orvane;

namespace {

std::shared_ptr<qvlLayerMaster> theMaster;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Parse errors are reported on standard error.
    orvane::fuzz::closeTargetStderr(argc, argv);
    theMaster = makeSharedLayerMaster(nullptr, nullptr);
    theMaster->createUIObjectsLayer(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 14)) return -1;
    const std::uint8_t flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::shared_ptr<qvlUIObjectListView> list;
    if (flags & 1)
        list = std::make_shared<qvlUIObjectComboBox>(theMaster, nullptr);
    else
        list = std::make_shared<qvlUIObjectListView>(theMaster, nullptr);
    list->mId = "fuzzed";
    list->mMultiSelectionAllowed = flags & 2;
    // The text as a whole list, then as the rows of setText, then as one
    // row document in base64.
    list->loadFromMarkup("<root><HBox x='0' y='0' width='200' height='200'/>" + text + "</root>");
    list->setParentRect({0, 0, 300, 300}, true);
    list->updateList();
    list->setText("<root>" + text + "<listItem64 content='" + base64Encode(text) + "'/></root>");
    list->setSearchText(base64Encode(text.substr(0, 3)));
    list->updateList();
    list->setSortMode(flags & 4 ? "Alpha" : "Grey");
    list->arrangeRows(true);
    list->setSearchText("");
    list->updateList();
    list->arrangeRows(true);
    list->rebuildRows();
    setHeldKeyCode(flags & 8 ? 16 : flags & 16 ? 17 : 0);
    for (const int index : {-1, 0, 2, 1000})
        list->selectIndex(index, true);
    for (const float y : {5.0f, 30.0f, 150.0f}) {
        const qvlViewPoint point(40, y, false, false, theMaster);
        list->mouseMoved(point);
        list->mouseClicked(point, true);
        list->mouseLeftButton(true, point);
        list->mouseLeftButton(false, point);
        list->mouseRightButton(true, point);
    }
    setHeldKeyCode(0);
    (void)list->getBounds(false);
    (void)list->getSelectedItems();
    std::string id;
    std::vector<std::string> texts, tags;
    list->collectColorTags(id, texts, tags);
    list->expandBranchOfSelection();
    list->updateList();
    list->release();
    theMaster->clearDelayedActions();
    return 0;
}
