#pragma once

// The channels side panel ("channels"): one row per channel of the selected
// image (swatch, name, density, the eye that hides the channel, the FX
// toggle of a spot in the FX/3D mode, the info and colour-edit buttons); a
// channel's FX info box with its effect choice, preset combo and the edit box
// of a custom effect (effects/ChannelEffects.cpp); the colour-edit area
// (EditColorArea.h). The effect settings go to the selected document's 3D
// object view only; hiding a channel and switching its effect go to the
// server through the proof image's fields.
//
// Ownership: the viewer's UI layer holds the panel and the edit area; the
// panel keeps the area and takes it off the layer when it goes itself; one
// ChannelsPanelFeature per viewer holds the viewer weakly and locks it for
// every operation. Threads: its view's UI thread's (LayerMaster.h).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "documents/MaterialPresets.h"
#include "markup/Panel.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane {

class EffectsPanelFeature;
class ObjectDocumentView;
class qvlEditColorArea;
class qvlImg;
class qvlUIObjectsLayer;
class qvlViewer;

/// One channel row.
class qvlChannelItem : public qvlUIObjectRect {
public:
    qvlChannelItem(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner)
        : qvlUIObjectRect(master, owner)
    {
    }
    /// The row's colour record and its swatch.
    void setColor(float red, float green, float blue, float alpha);

    int channelIndex = -1;
    bool infoOpen = false;
    MaterialPreset record;
    bool hasColour = false;
    std::array<float, 4> colour{0, 0, 0, 1};
};

class qvlChannelsPanel : public qvlPanel {
public:
    explicit qvlChannelsPanel(const std::shared_ptr<qvlLayerMaster>& master) : qvlPanel(master) {}
    ~qvlChannelsPanel() override;

    void clear() override;
    void arrangeChildren() override;

    std::shared_ptr<qvlChannelItem> getChannelItem(int index) const;
    std::vector<std::shared_ptr<qvlChannelItem>> channelItems() const;
    void clearChannelInfoFlags();
    /// Opens or closes the channel's info box (its FX info box).
    void showChannelInfo(int index, bool show);
    void showChannelFxInfo(int index, bool show);
    void showChannelFxEditBox(int index, bool show);
    /// The rows after the channel's move down by `room` (0: back in place).
    void makeRoomBelow(int index, int room);
    /// The FX info box's and the edit box's objects, hidden, then "updateFxCombo()" posted.
    void buildChannelFxInfoBox();
    void buildChannelFxEditBox();

    /// The channel whose info box is open, -1 none.
    int fxInfoChannel = -1;
    std::shared_ptr<qvlEditColorArea> editGroup;
};

/// "channelItem" objects for the layer's markup reader.
void registerChannelItemType(qvlUIObjectsLayer& layer);
/// Rows read from markup get their channel index (from their id) and colour.
void initialiseChannelItems(qvlViewer& viewer, const std::vector<std::shared_ptr<qvlChannelItem>>& rows);
/// The object64 elements of the selected image's channel rows (type
/// "channelItem"), from y `startY` down.
std::string channelItemsMarkup(qvlViewer& viewer, int startY);
/// Asks the server for the company's substrates manifest (logged only).
void downloadCompanySubstratesManifest();

class ChannelsPanelFeature {
public:
    using Args = std::vector<std::string>;
    ChannelsPanelFeature(const std::shared_ptr<qvlViewer>& viewer, std::shared_ptr<EffectsPanelFeature> effects)
        : myViewer(viewer), myEffects(std::move(effects))
    {
    }

    std::shared_ptr<qvlChannelsPanel> getChannelsPanel();
    /// Builds the panel and its header in place of earlier ones.
    void createChannelsPanel();
    /// The panel again when it is open.
    void refreshChannelsPanel();
    /// After the image's ink colours were read again: an open panel's rows
    /// take them; a panel of other channels is built again.
    void checkRefreshChannelsPanel();

    void toggleChannelVisibility(int index);
    void toggleChannelFx(int index);
    /// The channel's display colour: its row, the document, the 3D view and, for a
    /// spot with definitions, the solid the proof's renderer draws it with.
    void setChannelDisplayColour(int index, float red, float green, float blue, float alpha);
    /// The channel's row shows the name and the colour, opaque; nothing without the row.
    void showChannelNameAndColour(int index, const std::string& name, float red, float green, float blue);
    /// The channel's display colour as the document keeps it (opaque black without one).
    std::array<float, 4> channelDisplayColour(int index);

    void showEditColor(int index);
    void showEditColorArea(int index, bool open);
    int currentEditChannel = -1;

    // -- the channel effects (effects/ChannelEffects.cpp)
    void selectChannelFxChoice(const std::string& choice);
    void setChannelFxType(const std::string& type);
    void onFxEditOpacitySlider();
    void onFxEditGlossSlider();
    void onFxEditEmbossSlider();
    void applyFxPreset(const std::string& name);
    void fillFxPresetCombo();
    void saveChannelFxInfo();
    void showChannelFxInEditBox();
    void applyChannelFx(int index);
    /// The edit box's effect choice into the record, applied.
    void setChannelFxEffect(const std::string& effect);

    // -- the colour-edit area (EditColorArea.cpp)
    void channelEditColorPicked(const std::string& colour);
    void cancelChannelEditColor();
    void saveChannelEditColor();
    void applyLSliderValue();

    /// In the FX/3D mode the selected image's set-up step goes back; else its
    /// navigation icon follows the setting and its view values come back.
    void restartImageSetup();

    /// The panel's actions; `whole` is the posted text between the first "("
    /// and the last ")". False for another name and for a name without its
    /// argument ("missing arguments").
    bool channelsPanelActions(const std::string& name, const Args& args, const std::string& whole);

private:
    std::shared_ptr<qvlViewer> viewer() const { return myViewer.lock(); }
    std::shared_ptr<ObjectDocumentView> objectView();
    /// The row of the channel whose info box is open.
    std::shared_ptr<qvlChannelItem> selectedItem();
    void onEditSlider(const char* id, float MaterialPreset::*field);
    std::weak_ptr<qvlViewer> myViewer;
    std::shared_ptr<EffectsPanelFeature> myEffects;
};

} // namespace orvane
