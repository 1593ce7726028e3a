// Any action text through the viewer's router while the information panel
// and the curve editor are built: the process names, channel keys, point
// indices and Base64 arguments of the editor's actions come from markup and
// from the server.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CloseStderr.h"
#include "MasterLayout.h"
#include "channels/ChannelsFeatures.h"
#include "channels/curves/PrintProcessEditor.h"
#include "documents/ImageDocument.h"
#include "panels/InfoPanel.h"
#include "session/PrintProcess.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"
#include "ui/layers/LayerMaster.h"
#include "ui/UiStartup.h"
#include "viewer/ActionRouter.h"
#include "viewer/Viewer.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::closeTargetStderr(argc, argv);
    // The layer masters as the program's start makes them.
    installUiArea();
    return 0;
}

namespace {

struct Fixture {
    Fixture()
    {
        instance = makeSharedViewerInstance("fuzz");
        view = std::make_shared<ShellView>();
        view->instance = instance;
        master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "fuzz", 0));
        const qvlRect rect{0, 0, 600, 800};
        instance->viewport.rect = rect;
        instance->viewport.windowRect = rect;
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        master->setFrameGeometry(rect, 1, {0, 0}, {0, 0}, identity, 1);
        master->createUIObjectsLayer(0);
        // Posted actions (the popup's, a double click's) reach the router too.
        master->setActionCallback(owner, [this](const std::shared_ptr<void>&, const char* action, int, int) {
            if (action) viewerActionRouter(viewer, action, 0, 0);
        });
        viewer = makeSharedViewer(instance);
        viewer->setLayoutPort(std::make_shared<fuzz::MasterLayout>(master));
        parts = makeChannelsParts(viewer);
        viewer->addFeaturePart({parts.features, parts.panels});
    }
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    ViewerInstancePtr instance;
    std::shared_ptr<ShellView> view;
    std::shared_ptr<qvlLayerMaster> master;
    std::shared_ptr<qvlViewer> viewer;
    ChannelsParts parts;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1;
    static Fixture f;
    qvlViewer& viewer = *f.viewer;
    viewer.setParameters(std::make_shared<ViewerParameters>());
    viewer.proofParameters()->permissions.CanEditSourceProfile = true;
    viewer.proofParameters()->defaultPrintProcess = "Standard";
    for (const char* name : {"Demo", "A (b), c", "_ServerDefault_"}) {
        auto process = std::make_unique<PrintProcess>();
        process->name = name;
        process->curves["All"] = "0|0|50|40|100|100|";
        viewer.proofParameters()->serverPrefs.printProcesses.append(std::move(process));
    }
    auto proof = std::make_unique<ProofImage>();
    proof->proofImageID = 5;
    proof->printProcess.name = "Demo";
    viewer.proofParameters()->images.push_back(std::move(proof));
    viewer.currentProofImage = viewer.proofParameters()->images.back().get();
    const std::shared_ptr<qvlImg> image = makeSharedImg(f.viewer);
    image->setProofImageId(5);
    image->channelNames = {"Cyan", "Magenta", "Yellow", "Black", "Spot, (1)"};
    image->isRealCMYK = true;
    viewer.images.push_back(image);
    viewer.selected = image;

    f.parts.info->createInfoPanel();
    f.parts.editor->openCurveEditor(false);
    // The text as the UI posts it, twice: once on the open editor, once on
    // whatever the first left.
    const std::string action(reinterpret_cast<const char*>(data), size);
    viewerActionRouter(f.viewer, action, 0, 0);
    viewerActionRouter(f.viewer, action, 0, 0);
    f.master->runDelayedActions();

    f.parts.editor->closeSplineEditor();
    viewer.removeGroup("infos");
    viewer.images.clear();
    image->detach();
    viewer.currentProofImage = nullptr;
    viewer.setParameters(nullptr);
    return 0;
}
