/*
 * Connects the viewer's feature and panels ports to one viewer's information, print-process,
 * effects and channels parts. makeChannelsParts builds the four parts and then two ports, which
 * share them. A call on a port is passed to the part that owns the work, and whatever the panels
 * port does not build itself goes on to the information panel's port.
 */
#include "channels/ChannelsFeatures.h"

#include "channels/ChannelsPanel.h"
#include "channels/PrintProcessRendering.h"
#include "channels/effects/FxPanel.h"
#include "channels/curves/PrintProcessEditor.h"
#include "channels/curves/SplineEditorDialog.h"
#include "panels/InfoPanel.h"
#include "markup/AttributeValues.h"
#include "viewer/ActionRouter.h"

namespace orvane {

namespace {

// The posted text between the first "(" and the last ")" while the router
// hands out this action, else the split arguments joined again.
std::string wholeArgument(const std::string& name, const std::vector<std::string>& args)
{
    // The routed text is used only if it names this same action; a call made from elsewhere would
    // otherwise pick up another action's argument. Joining the split arguments gives "a,b" from
    // "a" and "b".
    const std::string& routed = routedActionText();
    if (getActionName(routed) == name) return wholeActionArgument(routed);
    std::string whole;
    for (std::size_t i = 0; i < args.size(); ++i) whole += (i ? "," : "") + args[i];
    return whole;
}

} // namespace

ChannelsFeaturesPort::ChannelsFeaturesPort(const ChannelsParts& parts)
    : myInfo(parts.info), myEditor(parts.editor), myEffects(parts.effects), myChannels(parts.channels)
{
}

bool ChannelsFeaturesPort::fxPanelAction(const std::string& name, const Args& args)
{
    // Environment folders are paths: a comma stays in the name.
    if (name == "viewEnvironmentCombo.changedTo" && !args.empty())
        return myEffects->fxPanelActions(name, {wholeArgument(name, args)});
    return myEffects->fxPanelActions(name, args);
}

bool ChannelsFeaturesPort::channelsPanelAction(const std::string& name, const Args& args)
{
    // Both forms are passed on: the split arguments for indexes, the whole text for values that
    // may hold commas.
    return myChannels->channelsPanelActions(name, args, wholeArgument(name, args));
}

void ChannelsFeaturesPort::restartImageSetup() { myChannels->restartImageSetup(); }

void ChannelsFeaturesPort::updateChannelNameAndColor(int index, const std::string& name, float red, float green,
                                                     float blue)
{
    myChannels->showChannelNameAndColour(index, name, red, green, blue);
}

bool ChannelsFeaturesPort::infoAction(const std::string& name, const Args& args)
{
    return InfoPanelFeaturesPort(myInfo).infoAction(name, args);
}

void ChannelsFeaturesPort::applyPrintProcessToImage(const std::shared_ptr<qvlImg>& image)
{
    // The qualifier reaches the free function; without it the name would find this method, which
    // would call itself without end.
    orvane::applyPrintProcessToImage(image);
}

ChannelsPanelsPort::ChannelsPanelsPort(const ChannelsParts& parts)
    : myInfo(parts.info), myEditor(parts.editor), myEffects(parts.effects), myChannels(parts.channels)
{
}

void ChannelsPanelsPort::buildPanel(const std::string& name)
{
    if (name == "fx") myEffects->buildFXHeaderMarkup();
    else if (name == "channels") myChannels->createChannelsPanel();
    else InfoPanelPanelsPort(myInfo).buildPanel(name);
}

bool ChannelsPanelsPort::buildsPanel(const std::string& name)
{
    // Names only the panels built here; hasPanel adds those of the information panel.
    return name == "fx" || name == "channels";
}

bool ChannelsPanelsPort::hasPanel(const std::string& name)
{
    return buildsPanel(name) || InfoPanelPanelsPort(myInfo).hasPanel(name);
}

void ChannelsPanelsPort::refreshChannelsPanel() { myChannels->refreshChannelsPanel(); }

void ChannelsPanelsPort::perform(const std::string& operation, const std::vector<std::string>& /*args*/)
{
    // Any other operation is ignored.
    if (operation == "applyLSliderValue") myChannels->applyLSliderValue();
}

bool ChannelsPanelsPort::splineEditorDocked()
{
    const auto dialog = myEditor->getSplineEditorDialog();
    return dialog && dialog->mDocked;
}

ChannelsParts makeChannelsParts(const std::shared_ptr<qvlViewer>& viewer)
{
    // The order matters: the editor takes the information panel, which is then told of the editor,
    // and the channels panel takes the effects. The ports come last because their constructors
    // copy the four pointers, which would still be null earlier.
    ChannelsParts parts;
    parts.info = std::make_shared<InfoPanelFeature>(viewer);
    parts.editor = std::make_shared<PrintProcessEditor>(viewer, parts.info);
    parts.info->setProcesses(parts.editor);
    parts.effects = std::make_shared<EffectsPanelFeature>(viewer);
    parts.channels = std::make_shared<ChannelsPanelFeature>(viewer, parts.effects);
    parts.features = std::make_shared<ChannelsFeaturesPort>(parts);
    parts.panels = std::make_shared<ChannelsPanelsPort>(parts);
    return parts;
}

} // namespace orvane
