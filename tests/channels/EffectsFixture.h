/*
 * Stands in for a loaded proof: the fixture swaps the base's viewer for one created through the
 * instance, wires the features and layer master to it, and selects image 41 with seven coloured
 * channels. A recording 3D view hangs on that image, so what the panels ask of the view can be
 * read back from plain fields. Notifications go into the fixture's list of boxes through a global
 * factory, which the destructor takes down again. Tests set the view's or the proof's state first
 * and then call a build helper, because the panels fill their controls while they are built.
 */
#pragma once

// The effects panel's and the channels panel's tests share: the channels
// fixture with a CMYK image carrying three spots, selected, whose document has
// a 3D object view that records what the panels hand it, and the layout's
// notifications recorded.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChannelsFixture.h"
#include "channels/ChannelsPanel.h"
#include "channels/EditColorArea.h"
#include "channels/effects/FxPanel.h"
#include "documents/LayoutOverlays.h"
#include "support/DebugCapture.h"

namespace orvane::test {

class RecordingObjectView : public ObjectViewStub {
public:
    float getBend() override { return bend; }
    void setBend(float b) override
    {
        // The request is kept apart from the bend that getBend reports, so a test can tell a value
        // read back from the view from the one just asked for.
        requestedBend = b;
        ++bendRequests;
    }
    bool selectPart(const std::string& name) override
    {
        calls.push_back("selectPart " + name);
        // One name is refused, so that callers can meet a failed selection; setSubstrate does the
        // same with "Missing".
        return name != "Label";
    }
    bool setSubstrate(const std::string& finish) override
    {
        calls.push_back("setSubstrate " + finish);
        return finish != "Missing";
    }
    void setEnvironmentName(const std::string& name) override { environment = name; }
    void setRenderModeName(const std::string& name) override { renderMode = name; }
    void resetNavigation() override { calls.push_back("resetNavigation"); }
    void selectObjectInteractor() override { calls.push_back("object"); }
    void selectSceneInteractor() override { calls.push_back("camera"); }
    void setVisibleChannels(const std::vector<int>& channels) override
    {
        visible = channels;
        ++visibleCalls;
    }
    void setChannelColour(int index, float r, float g, float b) override { colours[index] = {r, g, b}; }
    void setChannelSpotData(int index, const MaterialPreset& record) override { spotData[index] = record; }
    // Unlike the bend, gloss and opacity are written to the fields their getters read, so a set
    // value shows at once.
    void setSpotGloss(float g) override { spotGloss = g; }
    void setSpotOpacity(float o) override { spotOpacity = o; }
    float getSpotGloss() override { return spotGloss; }
    float getSpotOpacity() override { return spotOpacity; }
    std::string dataFolder() override { return folder; }

    // The starting -99 lies outside the bends the sliders ask for, -1 to 1, so it marks a bend
    // that was not requested yet.
    float bend = 0, requestedBend = -99, spotGloss = 0.25f, spotOpacity = 0.75f;
    int bendRequests = 0, visibleCalls = 0;
    std::string environment = "-", renderMode, folder;
    std::vector<std::string> calls;
    // Starts with an impossible index: an empty list then means that the panel handed over "all
    // shown", not that no call came.
    std::vector<int> visible{-5};
    std::map<int, std::array<float, 3>> colours;
    std::map<int, MaterialPreset> spotData;
};

class RecordedNotification : public LayoutNotification {
public:
    // Keeps a reference to the caller's list, which must outlive the notification.
    explicit RecordedNotification(std::vector<InfoBox>& shown) : myShown(shown) {}
    void show(const InfoBox& box) override { myShown.push_back(box); }
    void draw() override {}
    void close() override {}

private:
    std::vector<InfoBox>& myShown;
};

/// Cyan, Magenta, Yellow, Black and three spots.
inline const std::vector<std::string> kSevenChannels = {"Cyan",  "Magenta",       "Yellow",       "Black",
                                                        "Gold",  "PANTONE 185 C", "Opaque White"};

struct EffectsFixture : ChannelsFixture {
    EffectsFixture()
    {
        // The panels find their viewer through the master's instance.
        const auto parameters = viewer->sharedParameters();
        // The parameters were taken from the base's viewer just before it is replaced here, and
        // are handed to the new one below.
        viewer = std::dynamic_pointer_cast<qvlViewer>(instance->createViewer());
        viewer->setLayoutPort(layout);
        viewer->addFeaturePart({nullptr, panels});
        viewer->setParameters(parameters);
        parts = makeChannelsParts(viewer);
        viewer->addFeaturePart({parts.features, parts.panels});
        viewer->layerMaster = master;
        viewer->publishLayerMaster();
        viewer->proofParameters()->permissions.CanUseFx = true;
        // The factory captures this fixture and outlives the constructor, so it has to be cleared
        // before the list of alerts goes.
        setNotificationFactory(
            [this](const std::shared_ptr<qvlLayerMaster>&) { return std::make_shared<RecordedNotification>(alerts); });
        image = addImage(41, kSevenChannels);
        for (std::size_t i = 0; i < kSevenChannels.size(); ++i) {
            // Red alone tells the channels apart: channel 4 gets (0.4, 0.5, 1) and channel 5 gets
            // (0.5, 0.5, 1).
            const float f = float(i) / 10.0f;
            image->channelColorsRGB.push_back({{"R", std::to_string(f)}, {"G", "0.5"}, {"B", "1"}});
            image->channelColors.push_back({{"R", std::to_string(f)}, {"G", "0.5"}, {"B", "1"}});
        }
        proof(41).name = "Label Proof.tif";
        select(image);
        view = std::make_shared<RecordingObjectView>();
        // Shared with the fixture's own pointer, so a test can reset the image's view and still
        // read the recorder.
        image->objectView = view;
    }
    ~EffectsFixture()
    {
        // Runs before the members are destroyed, while the list that the factory's lambda refers
        // to still exists.
        setNotificationFactory({});
        instance->releaseViewer();
    }

    EffectsPanelFeature& effects() { return *parts.effects; }
    ChannelsPanelFeature& channels() { return *parts.channels; }
    // Gives null when the viewer has no current proof image. A second call replaces the panel, so
    // pointers from an earlier call are out of date.
    std::shared_ptr<qvlFXPanel> buildFx()
    {
        effects().buildFXHeaderMarkup();
        return effects().getFXPanel();
    }
    std::shared_ptr<qvlChannelsPanel> buildChannels()
    {
        channels().createChannelsPanel();
        // Work the panel put off while being built is run here, so callers get it in its settled
        // state.
        master->runDelayedActions();
        return channels().getChannelsPanel();
    }
    int groupsWithId(const std::string& id)
    {
        int n = 0;
        // Each comparison adds 0 or 1, so a group left over from an earlier build shows as a count
        // of 2.
        for (const auto& group : viewer->getUILayer()->groups()) n += group->getName() == id;
        return n;
    }

    std::shared_ptr<qvlImg> image;
    std::shared_ptr<RecordingObjectView> view;
    std::vector<InfoBox> alerts;
};

} // namespace orvane::test
