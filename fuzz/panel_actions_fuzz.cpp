// Action strings reach the viewer from markup the server sends and from the
// page: the name and arguments of any text drive the panels, the thumbnail
// filters and the context menu, and whatever text ends up in the panel header
// must leave it well-formed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CloseStderr.h"
#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "viewer/ActionRouter.h"
#include "viewer/ImageContextMenu.h"
#include "viewer/ImageViews.h"
#include "viewer/PanelHeader.h"
#include "viewer/SidePanels.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerConfig.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::closeTargetStderr(argc, argv);
    return 0;
}

namespace {

// One viewer for the whole run, as the shell makes it, with an open proof
// but no window: its commands and panel operations take any text.
const std::shared_ptr<qvlViewer>& fuzzViewer()
{
    static const std::shared_ptr<qvlViewer> viewer = [] {
        auto made = makeSharedViewer(makeSharedViewerInstance("fuzz"));
        made->setParameters(std::make_shared<ViewerParameters>());
        made->proofParameters()->proofID = 1;
        return made;
    }();
    return viewer;
}

bool plainText(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1;
    const std::string action(reinterpret_cast<const char*>(data), size);
    const std::string name = getActionName(action);
    const std::vector<std::string> args = splitActionArguments(action);
    const std::string first = args.empty() ? std::string() : args.front();

    viewerConfig config;
    SidePanelsHost host;
    SidePanels panels(config, host);
    if (name == "togglePanel" || name == "showPannelFrame4") {
        panels.togglePanel(first, false);
        panels.showPanelFrame(first);
        if (!isPanelName(config.panelSelected)) __builtin_trap();
    }
    panels.setThumbSearchFilter(first);
    panels.setThumbSignoffFilter(first);
    panels.updateDockedGroups();

    qvlViewer& viewer = *fuzzViewer();
    // The whole text as the UI posts it: every handler in turn may take it.
    viewerActionRouter(fuzzViewer(), action, int(size), int(size));
    enableEverything(); // a pause action holds until lifted: the next input starts unpaused
    (void)viewer.commandActions(name, args);
    viewer.togglePanel(first, false);
    if (!isPanelName(viewer.config.panelSelected)) __builtin_trap();
    viewer.setThumbSearchFilter(first);
    viewer.setThumbSignoffFilter(first);
    viewer.buildImageContextMenu(nullptr, int(size), int(size));
    (void)viewer.onKey(size > 0 ? data[0] : 0);

    (void)glCachingMenuLabel(first, int(size) - 2, 3);
    (void)hasCloneRelation(first, args);
    (void)magnificationOf(first);

    ImageMenuState state;
    state.imageId = first;
    state.imageLocation = name;
    state.boothIlluminant = first;
    if (imageContextMenuParams(state).items.size() < 12) __builtin_trap();

    PanelHeaderInputs in;
    in.headerType = name;
    in.titleText = first;
    in.searchText = base64Decode(first);
    in.panelName = name;
    const std::string lines = panelHeaderMarkup(in);
    if (plainText(name) && plainText(first) && plainText(in.searchText)) {
        myXmlDoc doc("<root>" + lines + "</root>");
        if (!doc.document || doc.isRecovered()) __builtin_trap();
    }
    return 0;
}
