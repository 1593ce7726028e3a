#pragma once

// What the channels area gives each viewer: the information panel with its
// print-process editor, and its parts of the viewer's feature and panels
// ports (the panel's actions and building, the print process's rendering,
// the docked curve editor).
//
// Ownership: the parts hold the viewer weakly; the viewer holds the ports.
// Threads: the main thread.

#include <memory>

#include "viewer/ViewerFeatures.h"
#include "viewer/ViewerSeams.h"

namespace orvane {

class InfoPanelFeature;
class PrintProcessEditor;
class qvlViewer;

class ChannelsFeaturesPort : public ViewerFeaturesPort {
public:
    ChannelsFeaturesPort(std::shared_ptr<InfoPanelFeature> info, std::shared_ptr<PrintProcessEditor> editor);
    bool infoAction(const std::string& name, const Args& args) override;
    void applyPrintProcessToImage(const std::shared_ptr<qvlImg>& image) override;

private:
    std::shared_ptr<InfoPanelFeature> myInfo;
    std::shared_ptr<PrintProcessEditor> myEditor;
};

class ChannelsPanelsPort : public ViewerPanelsPort {
public:
    ChannelsPanelsPort(std::shared_ptr<InfoPanelFeature> info, std::shared_ptr<PrintProcessEditor> editor);
    void buildPanel(const std::string& name) override;
    bool splineEditorDocked() override;

private:
    std::shared_ptr<InfoPanelFeature> myInfo;
    std::shared_ptr<PrintProcessEditor> myEditor;
};

/// One viewer's parts.
struct ChannelsParts {
    std::shared_ptr<InfoPanelFeature> info;
    std::shared_ptr<PrintProcessEditor> editor;
    std::shared_ptr<ChannelsFeaturesPort> features;
    std::shared_ptr<ChannelsPanelsPort> panels;
};
ChannelsParts makeChannelsParts(const std::shared_ptr<qvlViewer>& viewer);

} // namespace orvane
