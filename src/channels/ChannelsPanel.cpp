/*
 * Builds the channels panel from markup, one row per channel of the selected image, and carries
 * out the actions its buttons post. channelsPanelActions checks an action's name and arguments and
 * calls the method for it. A method changes the proof or the image and then brings the row, the
 * effects panel and the view into line. The panel is looked up afresh by its id, since a refresh
 * replaces it with a new one. Rows are tied to the image by channel index, while the proof keeps
 * its hidden and effect channels by name.
 */
#include "channels/ChannelsPanel.h"

#include <cstdio>
#include <cstdlib>

#include "channels/EditColorArea.h"
#include "channels/effects/FxPanel.h"
#include "documents/ImageDocument.h"
#include "documents/SpotChannels.h"
#include "documents/SpotTrial.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/MarkupSnippets.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "panels/PanelFrame.h"
#include "panels/PanelRows.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"
#include "ui/layers/LayerMaster.h"
#include "ui/renders/BoxRenders.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

constexpr int kWidth = 450;
constexpr int kHeader = 78;
// The controls' start (78 in the view) inside the panel's rectangle, which
// begins 2 below the header.
constexpr int kControls = kHeader - (kHeader + 2);
constexpr int kRowHeight = 34;
// The pitch is 2 more than the row height, which leaves a gap of 2 between rows.
constexpr int kRowPitch = 36;
// Begins the id of each row; initialiseChannelItems cuts it off again to get the channel index, so
// both sides must use this constant.
constexpr const char* kRowPrefix = "channelItem";

std::shared_ptr<qvlViewer> viewerBehind(const std::shared_ptr<qvlLayerMaster>& master)
{
    // Null without a master, and also when the view behind it is not a qvlViewer.
    return master ? std::dynamic_pointer_cast<qvlViewer>(master->getViewer()) : nullptr;
}

std::string percent(float value)
{
    // A share of 1 becomes a percentage without trailing zeros: 0.5 gives "50%" and 1 gives
    // "100%".
    char text[32];
    std::snprintf(text, sizeof text, "%g%%", double(value) * 100.0);
    return text;
}

std::string rgbaText(const std::array<float, 4>& c)
{
    return "rgba(" + percent(c[0]) + "," + percent(c[1]) + "," + percent(c[2]) + "," + percent(c[3]) + ")";
}

float channelValue(const std::map<std::string, std::string>& colour, const char* key)
{
    // A colour entry that lacks the key counts as 0.
    const auto at = colour.find(key);
    return at == colour.end() ? 0.0f : toFloat(at->second);
}

/// A 20-pixel image button of the row posting `action`.
std::string rowButton(const std::string& id, int x, const char* source, const char* down, const std::string& action,
                      const char* tooltip)
{
    std::string markup = wideToUtf8String(toolbarButtonMarkup(
        true, utf8ToWideString(id), utf8ToWideString(source), utf8ToWideString(down), utf8ToWideString(source),
        utf8ToWideString(action), u"", utf8ToWideString(translateString(tooltip)), false,
        utf8ToWideString(std::to_string(x)), u"5", 20, 20, true, false, u"", u"", 0, 0, 11, u"white", false, false));
    // Nested in the row, the button is found by the id of its root.
    const std::string root = "<root type='button'";
    // Text that starts in another way is returned unchanged and so carries no such id.
    // toggleChannelVisibility relies on the id to find the eye button in its row.
    if (markup.starts_with(root)) markup.insert(root.size(), " id='" + escapeAttribute(id) + "'");
    return markup;
}

// The eye's picture says whether the channel shows; its pressed look is the
// switch without a knob.
const char* eyePicture(bool hidden)
{
    return hidden ? "toolbar/toggleOff.png" : "toolbar/toggleOn.png";
}

std::shared_ptr<qvlUIGroup> makeChannelsPanelGroup(const std::shared_ptr<qvlLayerMaster>& master)
{
    // Without a viewer there is nothing to build a panel for, so the factory returns null.
    if (!viewerBehind(master)) return nullptr;
    return std::make_shared<qvlChannelsPanel>(master);
}

std::shared_ptr<qvlUIGroup> makeChannelsHeaderGroup(const std::shared_ptr<qvlLayerMaster>& master)
{
    if (!viewerBehind(master)) return nullptr;
    return std::make_shared<qvlUIGroup>(master);
}

} // namespace

// ---- the row --------------------------------------------------------------------------

void qvlChannelItem::setColor(float red, float green, float blue, float alpha)
{
    // A row ignores colours until initialiseChannelItems has set the flag.
    if (!hasColour) return;
    colour = {red, green, blue, alpha};
    // The row's own copy and the drawn swatch are separate values and must change together:
    // checkRefreshChannelsPanel compares the copy to decide whether to draw again.
    if (const auto swatch = std::dynamic_pointer_cast<qvlUIRectRender>(findRenderById("swatch")))
        swatch->mColor = {red, green, blue, alpha};
    setNeedsDisplay();
}

// ---- the panel ------------------------------------------------------------------------

qvlChannelsPanel::~qvlChannelsPanel() { editGroup.reset(); }

void qvlChannelsPanel::clear()
{
    // The colour-edit area is a group of the layer of its own: it goes with the panel.
    if (editGroup)
        if (const std::shared_ptr<qvlUIObjectsLayer> layer = editGroup->getLayer()) layer->removeGroup(editGroup);
    editGroup.reset();
    qvlPanel::clear();
}

void qvlChannelsPanel::arrangeChildren() { arrangeSidePanel(*this); }

std::vector<std::shared_ptr<qvlChannelItem>> qvlChannelsPanel::channelItems() const
{
    // The panel may hold children of other kinds; the cast leaves just the rows, in child order.
    std::vector<std::shared_ptr<qvlChannelItem>> rows;
    for (const auto& child : children())
        if (const auto row = std::dynamic_pointer_cast<qvlChannelItem>(child)) rows.push_back(row);
    return rows;
}

std::shared_ptr<qvlChannelItem> qvlChannelsPanel::getChannelItem(int index) const
{
    // Compares the channel index, not the place in the list, and gives null for a channel without
    // a row.
    for (const auto& row : channelItems())
        if (row->channelIndex == index) return row;
    return nullptr;
}

void qvlChannelsPanel::clearChannelInfoFlags()
{
    // Resets just the marks on the rows; an open info box is closed separately through
    // showChannelInfo.
    for (const auto& row : channelItems()) row->infoOpen = false;
}

void qvlChannelsPanel::showChannelInfo(int index, bool show) { showChannelFxInfo(index, show); }

void qvlChannelsPanel::makeRoomBelow(int index, int room)
{
    // Offsets are set, not added up, so a repeated call does not push rows further and a room of 0
    // puts them all back. With index 2 and room 100, rows 0 to 2 stay at 0 and rows from 3 on move
    // down by 100.
    for (const auto& row : channelItems()) row->setOffsetY(row->channelIndex > index ? float(room) : 0.0f);
    setNeedsDisplay();
}

// ---- markup -------------------------------------------------------------------------------

void registerChannelItemType(qvlUIObjectsLayer& layer)
{
    // Lets the layer make a row when markup names this type; it must be registered before markup
    // with rows is read.
    layer.registerObjectType("channelItem", [](const std::shared_ptr<qvlLayerMaster>& master) {
        return std::make_shared<qvlChannelItem>(master, nullptr);
    });
}

/// The rows made from markup learn their channel and colour.
void initialiseChannelItems(qvlViewer& viewer, const std::vector<std::shared_ptr<qvlChannelItem>>& rows)
{
    const std::shared_ptr<qvlImg> image = viewer.getSelected();
    for (const auto& row : rows) {
        // "channelItem12" loses its 11 leading characters and gives 12. The ids come from
        // channelItemsMarkup, which puts the prefix in front of each index.
        row->channelIndex = std::atoi(row->mId.c_str() + std::char_traits<char>::length(kRowPrefix));
        row->hasColour = true;
        // The colour list can be shorter than the list of names; a row beyond its end keeps the
        // colour it was made with.
        if (image && row->channelIndex >= 0 && std::size_t(row->channelIndex) < image->channelColorsRGB.size()) {
            const auto& c = image->channelColorsRGB[std::size_t(row->channelIndex)];
            // A colour without an "A" entry counts as opaque.
            const auto alpha = c.find("A");
            row->colour = {channelValue(c, "R"), channelValue(c, "G"), channelValue(c, "B"),
                           alpha == c.end() ? 1.0f : toFloat(alpha->second)};
        }
    }
}

// Writes the rows as markup, each one an object whose button actions carry the channel's index.
// Without a selected image the result is empty and the panel has no rows.
std::string channelItemsMarkup(qvlViewer& viewer, int startY)
{
    const std::shared_ptr<qvlImg> image = viewer.getSelected();
    if (!image) return {};
    const ProofImage* proof = viewer.currentProofImage;
    std::string out;
    for (std::size_t i = 0; i < image->channelNames.size(); ++i) {
        const int index = int(i);
        const std::string& name = image->channelNames[i];
        // Mid grey stands in for a channel that has no entry in the colour list.
        std::array<float, 4> colour{0.5f, 0.5f, 0.5f, 1.0f};
        // The swatch is drawn opaque: a stored "A" is not read here.
        if (i < image->channelColorsRGB.size())
            colour = {channelValue(image->channelColorsRGB[i], "R"), channelValue(image->channelColorsRGB[i], "G"),
                      channelValue(image->channelColorsRGB[i], "B"), 1.0f};
        // Without a proof no channel counts as hidden.
        const bool hidden = proof && proof->isHiddenChannel(name);
        const bool spot = isImageSpotChannel(*image, index, name);
        const std::string n = std::to_string(index);
        // Rows are placed by index from the start position: with a start of 8 they lie at 8, 44,
        // 80 and so on. The x expression keeps them at the right edge, where the panel is.
        std::string row = "<root type='channelItem'><VBox id='" + std::string(kRowPrefix) + n +
                          "' x='100%-450' y='" + std::to_string(startY + kRowPitch * index) +
                          "' width='450' height='" + std::to_string(kRowHeight) +
                          "' color='rgba(22%,22%,22%,100%)' shadow='off' visible='true'/>";
        row += "<rect id='swatch' x='36' y='7' width='20' height='20' hasBorder='true' color='" + rgbaText(colour) +
               "' borderColor='black'/>";
        // The channel name is escaped because a quote or angle bracket in it would otherwise break
        // the attribute and the markup after it.
        row += "<textField id='name' x='64' y='8' width='220' height='18' align='left' color='white' fontSize='12' "
               "text='" +
               escapeAttribute(name) + "'/>";
        row += "<textField id='density' x='290' y='8' width='50' height='18' align='right' color='white' "
               "fontSize='11' text=''/>";
        row += rowButton("channelEye" + n, 6, eyePicture(hidden), "toolbar/toggleNone.png",
                         "toggleChannelVisibility(" + n + ")", "Show or Hide the Channel");
        // The effect button is there only in effects mode and for spot channels. Its picture is
        // fixed when the markup is written, which is why toggleChannelFx rebuilds the panel after
        // a change.
        if (viewer.fxMode && spot)
            row += rowButton("channelFx" + n, 350,
                             proof && proof->isFxChannel(name) ? "toolbar/but_fx_lit.png" : "toolbar/but_fx.png",
                             "toolbar/but_fx_lit.png", "toggleChannelFx(" + n + ")", "Special Effect");
        row += rowButton("channelInfo" + n, 380, "toolbar/small_but_info.png", "toolbar/small_but_info_down.png",
                         "showChannelInfo(" + n + ")", "Channel Information");
        row += rowButton("channelEdit" + n, 410, "toolbar/but_eyedropper.png", "toolbar/but_eyedropper_down.png",
                         "showEditColor(" + n + ")", "Edit the Display Colour");
        out += panelObject64("channelItem", kRowPrefix + n, row + "</root>");
    }
    return out;
}

void downloadCompanySubstratesManifest()
{
    // The manifest request belongs to the substrates library, which asks for it on its own.
    std::fprintf(stderr, "downloadCompanySubstratesManifest\n");
}

// ---- the feature ----------------------------------------------------------------------

std::shared_ptr<qvlChannelsPanel> ChannelsPanelFeature::getChannelsPanel()
{
    // Looked up on each call, so callers get the panel now in the layer and not one that a rebuild
    // has replaced. The result is null while the viewer, its layer or the panel is missing.
    const auto v = viewer();
    if (!v || !v->getUILayer()) return nullptr;
    return std::dynamic_pointer_cast<qvlChannelsPanel>(v->findUIGroup("channels"));
}

std::shared_ptr<ObjectDocumentView> ChannelsPanelFeature::objectView() { return myEffects->objectView(); }

std::shared_ptr<qvlChannelItem> ChannelsPanelFeature::selectedItem()
{
    // An info channel of -1 means that no row has its info box open.
    const auto panel = getChannelsPanel();
    return panel && panel->fxInfoChannel != -1 ? panel->getChannelItem(panel->fxInfoChannel) : nullptr;
}

// Makes the panel anew, whether or not one exists. Without a proof image or a layer it returns
// before touching anything, so an existing panel then stays as it is.
void ChannelsPanelFeature::createChannelsPanel()
{
    const auto v = viewer();
    if (!v || !v->currentProofImage) return;
    const std::shared_ptr<qvlUIObjectsLayer> layer = v->getUILayer();
    if (!layer) return;
    // The old panel goes first, because the new one takes the same id.
    v->removeGroup("channels");
    // The types are registered before createGroupFromMarkup reads markup that names them. The
    // colour-edit area is registered here too, although its group is made later, in showEditColor.
    layer->registerGroupType("channelsPanel", makeChannelsPanelGroup);
    layer->registerGroupType("channelsHeader", makeChannelsHeaderGroup);
    layer->registerGroupType("editColorArea", makeEditColorArea);
    registerChannelItemType(*layer);

    // This markup is carried inside an attribute of the outer document, so it is encoded as Base64
    // to keep its quotes and brackets from ending that attribute.
    const std::string body = "<root><VBox x='100%-450' y='0' width='450' height='100%' cornerSize='0' clip='true' "
                             "visible='true' shadow='on' shadowSize='8' color='rgba(15%,15%,15%,90%)' "
                             "fadeEffect='true'/></root>";
    // The controls' start is -2, so the first row lies at 8 within the panel.
    const std::string doc = "<root><groupBox id='channels' type='channelsPanel' content='" + base64Encode(body) +
                            "'/>" + channelItemsMarkup(*v, kControls + 10) + "</root>";
    const auto panel = std::dynamic_pointer_cast<qvlChannelsPanel>(v->createGroupFromMarkup(doc, true));
    if (!panel) return;
    // The rows know only their ids so far; without this step they would have no channel index and
    // would ignore new colours.
    initialiseChannelItems(*v, panel->channelItems());

    const std::string headerMarkup =
        "<root>" + v->buildPanelHeader("channelsHeader", kWidth, kHeader, v->currentProofImage->name, "channels") +
        "</root>";
    panel->header = v->createGroupFromMarkup(headerMarkup, true);
    applyPanelsLock(*v, *panel, "channels");
    panel->createBackground();
    panel->buildChannelFxInfoBox();
    // Layout is asked for once the header, background and info box are in place, so that it covers
    // them all.
    panel->requestLayout();
    v->layoutPanels();
}

void ChannelsPanelFeature::refreshChannelsPanel()
{
    // Rebuilds an open panel and never opens a closed one.
    if (getChannelsPanel()) createChannelsPanel();
}

void ChannelsPanelFeature::checkRefreshChannelsPanel()
{
    const auto v = viewer();
    const std::shared_ptr<qvlImg> image = v ? v->getSelected() : nullptr;
    const auto panel = getChannelsPanel();
    if (!image || !panel) return;
    const std::vector<std::shared_ptr<qvlChannelItem>> rows = panel->channelItems();
    // A different number of channels means the rows no longer match the image, so the whole panel
    // is made again. With equal numbers just the colours are compared.
    if (rows.size() != image->channelNames.size()) {
        createChannelsPanel();
        return;
    }
    // Rows keep their place, info box and colour-edit area: only a changed swatch is drawn again.
    for (const auto& row : rows) {
        const std::array<float, 4> c = channelDisplayColour(row->channelIndex);
        // Alpha is set to 1 before the comparison, so a stored alpha has no effect on the swatch.
        const std::array<float, 4> shown{c[0], c[1], c[2], 1.0f};
        if (row->hasColour && row->colour != shown) row->setColor(shown[0], shown[1], shown[2], shown[3]);
    }
}

std::array<float, 4> ChannelsPanelFeature::channelDisplayColour(int index)
{
    const auto v = viewer();
    const std::shared_ptr<qvlImg> image = v ? v->getSelected() : nullptr;
    // An index outside the colour list, or no image, gives opaque black.
    if (!image || index < 0 || std::size_t(index) >= image->channelColorsRGB.size()) return {0, 0, 0, 1};
    const auto& c = image->channelColorsRGB[std::size_t(index)];
    const auto alpha = c.find("A");
    return {channelValue(c, "R"), channelValue(c, "G"), channelValue(c, "B"),
            alpha == c.end() ? 1.0f : toFloat(alpha->second)};
}

// Gives a channel a new display colour everywhere it is held: the row if the panel is open, the
// image, its object view and, for a spot, the renderer's definitions. The panel is optional, so
// the colour is stored even while it is closed.
void ChannelsPanelFeature::setChannelDisplayColour(int index, float red, float green, float blue, float alpha)
{
    const auto v = viewer();
    const std::shared_ptr<qvlImg> image = v ? v->getSelected() : nullptr;
    if (!image || index < 0) return;
    if (const auto panel = getChannelsPanel())
        if (const auto row = panel->getChannelItem(index)) row->setColor(red, green, blue, alpha);
    image->setChannelDisplayColour(index, red, green, blue, alpha);
    if (const auto view = image->getObjectView()) view->setChannelColour(index, red, green, blue);
    // A spot's proof shows the colour through its solid in the renderer's trial definitions.
    if (giveSpotDisplayColor(*image, index, red, green, blue) && v->currentProofImage)
        v->invalidateRenderedTiles(v->currentProofImage->imageLocation);
    v->requestRedraw();
}

void ChannelsPanelFeature::showChannelNameAndColour(int index, const std::string& name, float red, float green,
                                                   float blue)
{
    // Changes what the row shows and leaves the image's own name and colour alone. Nothing happens
    // while the panel is closed or has no such row.
    const auto panel = getChannelsPanel();
    const auto row = panel ? panel->getChannelItem(index) : nullptr;
    if (!row) return;
    row->setColor(red, green, blue, 1.0f);
    if (const auto field = row->getObjectById("name")) field->setText(name);
    row->setNeedsDisplay();
}

void ChannelsPanelFeature::toggleChannelVisibility(int index)
{
    const auto v = viewer();
    const std::shared_ptr<qvlImg> image = v ? v->getSelected() : nullptr;
    ProofImage* proof = v ? v->currentProofImage : nullptr;
    // The index must name a channel of the image, since the name looked up with it is the key for
    // the proof.
    if (!image || !proof || index < 0 || std::size_t(index) >= image->channelNames.size()) return;
    const std::string& name = image->channelNames[std::size_t(index)];
    // The proof's present state decides the direction, so the button needs no state of its own.
    const bool hide = !proof->isHiddenChannel(name);
    // The flag is set before the update message is built, because the message carries the proof's
    // list of hidden channels as it then stands.
    proof->setHiddenChannel(name, hide);
    image->setChannelVisible(index, !hide);
    proof->updateProofImage(imageUpdateMessage(proof->proofID, proof->proofImageID, {{"hiddenChannels", proof->hiddenChannels}}));
    // The button's own states are its press; the picture shows the channel's state.
    const auto panel = getChannelsPanel();
    const auto row = panel ? panel->getChannelItem(index) : nullptr;
    const std::string eyeId = "channelEye" + std::to_string(index);
    // The cast gives null when the panel is closed, and the picture is then skipped; the proof and
    // image have already been changed.
    const auto eye =
        row ? std::dynamic_pointer_cast<qvlUIObjectRect>(row->getChildObjectById(eyeId)) : nullptr;
    if (eye && !eye->mImages.empty() && eye->mImages.front()) {
        const std::shared_ptr<qvlUIImage>& picture = eye->mImages.front();
        // Both pictures are changed so that the eye looks the same when the button is disabled.
        picture->setSource(eyePicture(hide));
        picture->mDisabledImage = eyePicture(hide);
        // The selected state is cleared so that the button's press does not compete with the
        // picture just set.
        eye->setProperty("selected", "false");
        row->setNeedsDisplay();
    }
    myEffects->updateFxVisibleChannels();
    v->requestRedraw();
}

void ChannelsPanelFeature::toggleChannelFx(int index)
{
    const auto v = viewer();
    const std::shared_ptr<qvlImg> image = v ? v->getSelected() : nullptr;
    ProofImage* proof = v ? v->currentProofImage : nullptr;
    if (!image || !proof || index < 0 || std::size_t(index) >= image->channelNames.size()) return;
    const std::string& name = image->channelNames[std::size_t(index)];
    // Turning on channel 3 while channel 1 is on first clears every other name and then sets 3.
    // Turning 3 off leaves the others as they are.
    const bool on = !proof->isFxChannel(name);
    // One special channel at a time.
    if (on)
        for (const std::string& other : image->channelNames)
            if (other != name) proof->setFxChannel(other, false);
    proof->setFxChannel(name, on);
    // Sent after all flags are set, so one message holds the final list.
    proof->updateProofImage(imageUpdateMessage(proof->proofID, proof->proofImageID, {{"fxChannels", proof->fxChannels}}));
    // The effects panel, if there is one, gets the index of the special channel, or -1 for none.
    if (const auto fx = myEffects->getFXPanel()) fx->setSpecialChannel(on ? index : -1);
    // The rebuild picks the lit or plain effect picture for each row; row pointers taken before it
    // belong to the old panel.
    refreshChannelsPanel();
}

void ChannelsPanelFeature::showEditColor(int index)
{
    const auto v = viewer();
    const auto panel = getChannelsPanel();
    if (!v || !panel) return;
    // The area is made on the first use and kept with this panel; later calls only move and
    // recolour it.
    if (!panel->editGroup) {
        // The markup reader would take up an area left by an earlier panel.
        v->removeGroup("colorEditor");
        panel->editGroup = std::dynamic_pointer_cast<qvlEditColorArea>(
            v->createGroupFromMarkup(buildEditColorAreaMarkup(kWidth), true));
        // The area is told its panel here. If the markup gave no area, showEditColorArea finds
        // none and returns.
        if (panel->editGroup) panel->editGroup->ownerPanel = panel;
    }
    showEditColorArea(index, true);
}

void ChannelsPanelFeature::showEditColorArea(int index, bool open)
{
    const auto panel = getChannelsPanel();
    const std::shared_ptr<qvlEditColorArea> area = panel ? panel->editGroup : nullptr;
    if (!area) return;
    // Closing returns before currentEditChannel is touched, so the last channel edited stays
    // recorded.
    if (!open) {
        area->setStateFlag(false);
        area->setVisible(false);
        return;
    }
    currentEditChannel = index;
    const auto row = panel->getChannelItem(index);
    const qvlRect panelRect = panel->getRect();
    const int rowBottom = row ? int(row->getBounds(true).bottom) : 0;
    // Places the area 2 below the row, measured from the panel's top: a row bottom at 170 and a
    // panel top at 80 give 92. A channel without a row gives 0.
    const int offset = row ? rowBottom + 2 - int(panelRect.top) : 0;
    debugPrint(stderr, "OFFSET=%d %d %d\n", offset, rowBottom, int(panelRect.top));
    area->setOffsetY(offset);
    area->setVisible(true);
    area->setStateFlag(true);
    // The row's colour comes first because it is what the user sees; without one the image's
    // stored colour is used.
    const std::array<float, 4> c = row && row->hasColour ? row->colour : channelDisplayColour(index);
    area->setEditColor(c[0], c[1], c[2], c[3]);
    area->requestLayout();
}

void ChannelsPanelFeature::restartImageSetup()
{
    const auto v = viewer();
    const std::shared_ptr<qvlImg> image = v ? v->getSelected() : nullptr;
    if (!image) return;
    // In effects mode only the setup state goes back to 0; the navigation setting and the pending
    // view values are left alone.
    if (v->fxMode) {
        image->setupState = 0;
        return;
    }
    image->setNavigationVisible(v->config.navigationObjectEnabled);
    image->viewValuesPending = true;
}

// Returns false for a name that is not in the table and for an action that lacks its argument; the
// latter is also reported. True means that the action was recognised, even if a closed panel left
// nothing to do.
bool ChannelsPanelFeature::channelsPanelActions(const std::string& name, const Args& args, const std::string& whole)
{
    struct Action {
        const char* name;
        bool needsArgument;
    };
    // Each name also needs its branch in the chain below: one entered only here would be accepted
    // and do nothing. The flag refuses a call without arguments before any branch runs.
    static const Action kActions[] = {
        {"toggleChannelVisibility", true},  {"toggleChannelFx", true},
        {"showChannelInfo", true},          {"showEditColor", true},
        {"selectedColorInAreaGroup", true}, {"cancelChannelEditColor", false},
        {"saveChannelEditColor", false},    {"applyChannelEditColor", false},
        {"updateFxCombo", false},           {"fxEditGlossSlider", false},
        {"fxEditOpacitySlider", false},     {"fxEditEmbossSlider", false},
        {"channelInfoFXEditTypeSelected", true}, {"sourceFxCombo.changedTo", true},
        {"saveChannelFXInfo", false},       {"channelInfoFXSelected", true},
        {"cancelChannelInfo", false},       {"fxEditEffectsCombo.changedTo", true},
        {"checkRefreshChannelsPanel", false},
    };
    const Action* action = nullptr;
    for (const Action& a : kActions)
        if (name == a.name) action = &a;
    if (!action) return false;
    if (action->needsArgument && args.empty()) {
        qvlViewer::reportMissingArguments();
        return false;
    }
    const std::string first = args.empty() ? std::string() : args.front();
    // Converted for every action, but used only by those whose first argument is a channel index.
    const int index = toInt(first);
    if (name == "checkRefreshChannelsPanel") checkRefreshChannelsPanel();
    else if (name == "toggleChannelVisibility") toggleChannelVisibility(index);
    else if (name == "toggleChannelFx") toggleChannelFx(index);
    else if (name == "showChannelInfo") {
        if (const auto panel = getChannelsPanel()) {
            const auto row = panel->getChannelItem(index);
            // Read before the flags are cleared, since the old flag decides between opening and
            // closing. With row 2 marked open, a press on row 5 closes 2 and opens 5, while a
            // press on row 2 closes it. An index without a row never opens.
            const bool open = row && !row->infoOpen;
            if (panel->fxInfoChannel != -1 && panel->fxInfoChannel != index) panel->showChannelInfo(panel->fxInfoChannel, false);
            panel->clearChannelInfoFlags();
            panel->showChannelInfo(index, open);
            // The edit box is filled only after the info box has been shown for this channel.
            if (open) showChannelFxInEditBox();
        }
    } else if (name == "showEditColor") showEditColor(index);
    // Colour names and rgb() texts hold commas.
    else if (name == "selectedColorInAreaGroup") channelEditColorPicked(whole);
    else if (name == "cancelChannelEditColor") cancelChannelEditColor();
    else if (name == "saveChannelEditColor") saveChannelEditColor();
    else if (name == "applyChannelEditColor") {
        // Every pick is applied as it is made.
    } else if (name == "updateFxCombo") fillFxPresetCombo();
    else if (name == "fxEditGlossSlider") onFxEditGlossSlider();
    else if (name == "fxEditOpacitySlider") onFxEditOpacitySlider();
    else if (name == "fxEditEmbossSlider") onFxEditEmbossSlider();
    else if (name == "channelInfoFXEditTypeSelected") setChannelFxType(first);
    else if (name == "sourceFxCombo.changedTo") applyFxPreset(whole);
    else if (name == "saveChannelFXInfo") saveChannelFxInfo();
    else if (name == "channelInfoFXSelected") selectChannelFxChoice(first);
    else if (name == "fxEditEffectsCombo.changedTo") setChannelFxEffect(first);
    else if (name == "cancelChannelInfo") {
        if (const auto panel = getChannelsPanel()) {
            // The box is closed before the flags are cleared; with the flags gone, the next press
            // on the same row opens it again.
            panel->showChannelInfo(panel->fxInfoChannel, false);
            panel->clearChannelInfoFlags();
        }
    }
    return true;
}

} // namespace orvane
