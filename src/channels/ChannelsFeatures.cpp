#include "channels/ChannelsFeatures.h"

#include "channels/PrintProcessRendering.h"
#include "channels/curves/PrintProcessEditor.h"
#include "channels/curves/SplineEditorDialog.h"
#include "panels/InfoPanel.h"

namespace orvane {

ChannelsFeaturesPort::ChannelsFeaturesPort(std::shared_ptr<InfoPanelFeature> info,
                                           std::shared_ptr<PrintProcessEditor> editor)
    : myInfo(std::move(info)), myEditor(std::move(editor))
{
}

bool ChannelsFeaturesPort::infoAction(const std::string& name, const Args& args)
{
    return InfoPanelFeaturesPort(myInfo).infoAction(name, args);
}

void ChannelsFeaturesPort::applyPrintProcessToImage(const std::shared_ptr<qvlImg>& image)
{
    orvane::applyPrintProcessToImage(image);
}

ChannelsPanelsPort::ChannelsPanelsPort(std::shared_ptr<InfoPanelFeature> info,
                                       std::shared_ptr<PrintProcessEditor> editor)
    : myInfo(std::move(info)), myEditor(std::move(editor))
{
}

void ChannelsPanelsPort::buildPanel(const std::string& name)
{
    InfoPanelPanelsPort(myInfo).buildPanel(name);
}

bool ChannelsPanelsPort::splineEditorDocked()
{
    const auto dialog = myEditor->getSplineEditorDialog();
    return dialog && dialog->mDocked;
}

ChannelsParts makeChannelsParts(const std::shared_ptr<qvlViewer>& viewer)
{
    ChannelsParts parts;
    parts.info = std::make_shared<InfoPanelFeature>(viewer);
    parts.editor = std::make_shared<PrintProcessEditor>(viewer, parts.info);
    parts.info->setProcesses(parts.editor);
    parts.features = std::make_shared<ChannelsFeaturesPort>(parts.info, parts.editor);
    parts.panels = std::make_shared<ChannelsPanelsPort>(parts.info, parts.editor);
    return parts;
}

} // namespace orvane
