// Any action text through the viewer's router while the effects panel, the
// channels panel with a channel's FX info box and its colour-edit area are
// built: channel indices, preset and environment names, radio texts and
// colour texts come from markup, from disk and from the server.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CloseStderr.h"
#include "MasterLayout.h"
#include "MasterScene.h"
#include "channels/ChannelsFeatures.h"
#include "channels/ChannelsPanel.h"
#include "channels/effects/FxPanel.h"
#include "documents/ImageDocument.h"
#include "documents/ImageViews.h"
#include "documents/MaterialPresets.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"
#include "ui/UiStartup.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/ActionRouter.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerStartup.h"

using namespace orvane;

// libFuzzer calls this once per process, before the first input, so the viewer area is in place
// when the fixture is built on the first test call.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::closeTargetStderr(argc, argv);
    installViewerArea();
    return 0;
}

namespace {

/// A 3D view that answers and keeps nothing.
class QuietObjectView : public ObjectDocumentView {
public:
    // The stub answers with an empty reference, an empty state or plain success and does nothing
    // with its arguments, so no input leaves anything behind in the view.
    ShellViewRef shellView() override { return nullptr; }
    void setLayerMaster(const std::shared_ptr<qvlImagesLayout>&, const std::string&) override {}
    void setCacheFolder(const std::string&) override {}
    void setLabelFolder(const std::string&) override {}
    void setLabelsChanged() override {}
    State getState() override { return {}; }
    void setState(const State&, const std::string&, const std::string&) override {}
    void createObject(float) override {}
    void setLayout(const std::shared_ptr<qvlImagesLayout>&, bool) override {}
    void setTileSource(std::shared_ptr<void>, TileFetchFunction) override {}
    bool setProfileAndSimulationProfile(const std::string&, const std::string&, int) override { return true; }
    void releaseImage() override {}
};

// Built once and kept for the whole run: master, viewer, panels and preset are shared by all
// inputs. What belongs to one input is put into the viewer by the test body and taken out again at
// its end.
struct Fixture : fuzz::MasterScene {
    Fixture()
    {
        master->createUIObjectsLayer(0);
        // Actions raised in the layers go back into the same router the input goes through. The
        // text may be null and is then dropped, since no string can be made from it. The callback
        // holds this, so the fixture must stay at one address.
        master->setActionCallback(owner, [this](const std::shared_ptr<void>&, const char* action, int, int) {
            if (action) viewerActionRouter(viewer, action, 0, 0);
        });
        // The panels find their viewer through the master's instance.
        viewer = std::dynamic_pointer_cast<qvlViewer>(instance->createViewer());
        viewer->setLayoutPort(std::make_shared<fuzz::MasterLayout>(master));
        // The viewer gets the same two objects that stay in parts, so the test body can reach the
        // handlers without the router too.
        parts = makeChannelsParts(viewer);
        viewer->addFeaturePart({parts.features, parts.panels});
        MaterialPreset preset;
        // Comma and parentheses are what the split below cuts at: "x(Foil, (bright))" gives the
        // arguments "Foil" and " (bright))".
        preset.name = "Foil, (bright)";
        addMaterialPreset(preset);
    }
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    std::shared_ptr<qvlViewer> viewer;
    ChannelsParts parts;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1;
    static Fixture f;
    qvlViewer& viewer = *f.viewer;
    // New parameters for each input, so images and permissions an earlier action changed do not
    // carry over; the permissions and fxMode must therefore be set again here.
    viewer.setParameters(std::make_shared<ViewerParameters>());
    viewer.proofParameters()->permissions.CanEditSourceProfile = true;
    viewer.proofParameters()->permissions.CanUseFx = true;
    viewer.fxMode = true;
    auto proof = std::make_unique<ProofImage>();
    proof->proofImageID = 5;
    proof->name = "Label, (front)";
    viewer.proofParameters()->images.push_back(std::move(proof));
    // Taken from the list, as proof is empty after the move. The list owns the object and this
    // pointer only refers to it.
    viewer.currentProofImage = viewer.proofParameters()->images.back().get();
    const std::shared_ptr<qvlImg> image = makeSharedImg(f.viewer);
    image->setProofImageId(5);
    // Counted from zero, entry 5 is "Spot, (1)", a name with separators in it. The colours are
    // sized from this list, so there is one for each name.
    image->channelNames = {"Cyan", "Magenta", "Yellow", "Black", "Gold", "Spot, (1)", "White"};
    image->channelColorsRGB.assign(image->channelNames.size(), {{"R", "0.5"}, {"G", "0.5"}, {"B", "0.5"}});
    image->objectView = std::make_shared<QuietObjectView>();
    viewer.images.push_back(image);
    viewer.selected = image;

    f.parts.effects->buildFXHeaderMarkup();
    f.parts.channels->createChannelsPanel();
    f.parts.channels->showEditColor(5);
    viewerActionRouter(f.viewer, "showChannelInfo(5)", 0, 0);
    // The text as the UI posts it, through the router and straight to both
    // handlers with the text split as a name and arguments.
    const std::string action(reinterpret_cast<const char*>(data), size);
    viewerActionRouter(f.viewer, action, 0, 0);
    // Without a parenthesis the whole text is the name and args stays empty.
    const std::size_t open = action.find('(');
    const std::string name = action.substr(0, open);
    std::vector<std::string> args;
    // "a(1,2)" gives "1" and "2)": the closing parenthesis stays on the last argument. "a(" gives
    // one empty argument.
    if (open != std::string::npos) {
        std::size_t at = open + 1;
        for (std::size_t comma; (comma = action.find(',', at)) != std::string::npos; at = comma + 1)
            args.push_back(action.substr(at, comma - at));
        args.push_back(action.substr(at));
    }
    (void)f.parts.features->fxPanelAction(name, args);
    (void)f.parts.features->channelsPanelAction(name, args);
    // Run while this input's image and parameters still exist; left waiting, these actions would
    // meet the next input's state.
    f.master->runDelayedActions();

    // The viewer outlives the input, so its groups go first, while the image and parameters they
    // were built from are still there.
    viewer.removeGroup("fx");
    viewer.removeGroup("channels");
    viewer.removeGroup("colorEditor");
    viewer.images.clear();
    // The local reference keeps the image alive after the list is cleared, so there is still an
    // object to detach.
    image->detach();
    // Cleared before the parameters, whose image list owns what it points to.
    viewer.currentProofImage = nullptr;
    viewer.setParameters(nullptr);
    return 0;
}
