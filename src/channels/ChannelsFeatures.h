#pragma once

// What the channels area gives each viewer: the information panel with its
// print-process editor, the channels panel and the effects panel, and its
// parts of the viewer's feature and panels ports (the panels' actions and
// building, the print process's rendering, the docked curve editor).
//
// Ownership: the parts hold the viewer weakly; the viewer holds the ports.
// Threads: the view's UI thread (LayerMaster.h).

#include <memory>

#include "viewer/ViewerFeatures.h"
#include "viewer/ViewerSeams.h"

namespace orvane {

class ChannelsPanelFeature;
class EffectsPanelFeature;
class InfoPanelFeature;
class PrintProcessEditor;
class qvlViewer;

struct ChannelsParts;

class ChannelsFeaturesPort : public ViewerFeaturesPort {
public:
    explicit ChannelsFeaturesPort(const ChannelsParts& parts);
    bool infoAction(const std::string& name, const Args& args) override;
    bool fxPanelAction(const std::string& name, const Args& args) override;
    bool channelsPanelAction(const std::string& name, const Args& args) override;
    void restartImageSetup() override;
    void updateChannelNameAndColor(int index, const std::string& name, float red, float green, float blue) override;
    void applyPrintProcessToImage(const std::shared_ptr<qvlImg>& image) override;

private:
    std::shared_ptr<InfoPanelFeature> myInfo;
    std::shared_ptr<PrintProcessEditor> myEditor;
    std::shared_ptr<EffectsPanelFeature> myEffects;
    std::shared_ptr<ChannelsPanelFeature> myChannels;
};

class ChannelsPanelsPort : public ViewerPanelsPort {
public:
    explicit ChannelsPanelsPort(const ChannelsParts& parts);
    void buildPanel(const std::string& name) override;
    bool buildsPanel(const std::string& name) override;
    bool hasPanel(const std::string& name) override;
    void refreshChannelsPanel() override;
    void perform(const std::string& operation, const std::vector<std::string>& args) override;
    bool splineEditorDocked() override;

private:
    std::shared_ptr<InfoPanelFeature> myInfo;
    std::shared_ptr<PrintProcessEditor> myEditor;
    std::shared_ptr<EffectsPanelFeature> myEffects;
    std::shared_ptr<ChannelsPanelFeature> myChannels;
};

/// One viewer's parts.
struct ChannelsParts {
    std::shared_ptr<InfoPanelFeature> info;
    std::shared_ptr<PrintProcessEditor> editor;
    std::shared_ptr<EffectsPanelFeature> effects;
    std::shared_ptr<ChannelsPanelFeature> channels;
    std::shared_ptr<ChannelsFeaturesPort> features;
    std::shared_ptr<ChannelsPanelsPort> panels;
};
ChannelsParts makeChannelsParts(const std::shared_ptr<qvlViewer>& viewer);

} // namespace orvane
