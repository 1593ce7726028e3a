// A channel's material effect: the FX info box the channels panel opens
// under a row, the edit box of a custom effect, and the operations that copy
// values between the controls, the row's record, the preset list and the 3D
// view.

#include <cstdlib>
#include <sstream>

#include "channels/ChannelsPanel.h"
#include "channels/effects/FxPanel.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/MarkupSnippets.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/RadioControl.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// The y at which the boxes are built. showChannelFxInfo() moves them under their row with the same
// offsets (30, 62, 120, 124), so a changed offset has to be changed in both places.
constexpr int kInfoTop = 300;
// These texts are labels, ids and stored values at once and are not translated. "None" stands for
// an empty extraText2 in the record.
const char* const kEffects[] = {"None", "Dots", "Tiny Dots", "Fans"};

// The classic locale keeps the decimal point a dot and adds no digit grouping, so 0.5 becomes
// "0.5" even where the user's locale writes a comma.
std::string numberText(float value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

std::string tr(const char* key) { return translateString(key); }

// Leaves the tag open: the attributes passed in must end with "/>", as both callers' do.
std::string hbox(const char* kind, const std::string& attributes) { return std::string("<") + kind + " " + attributes; }

// The number paired with each caption is the button's x in a horizontal group and its y in a
// vertical one; the other coordinate is then 0 or buttonX. The first button starts selected.
// Captions are escaped, but id, action and place go in as they are and must not break the quoting.
std::string radio(const char* id, const char* action, const std::string& place, int buttonX, int buttonWidth,
                  const std::vector<std::pair<std::string, int>>& buttons, bool horizontal)
{
    std::string out = "<root type='radio'><HBox id='" + std::string(id) + "' onChanged='" + action + "' " + place +
                      " visible='false'></HBox>";
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const std::string x = horizontal ? std::to_string(buttons[i].second) : std::to_string(buttonX);
        const std::string y = horizontal ? "0" : std::to_string(buttons[i].second);
        out += "<radioButton x='" + x + "' y='" + y + "' width='" + std::to_string(buttonWidth) +
               "' height='28' color='white' text='" + escapeAttribute(buttons[i].first) + "' data='" +
               escapeAttribute(buttons[i].first) +
               "' centerVertically='true' onIcon='toolbar/radio_on.png' offIcon='toolbar/radio_off.png' selected='" +
               (i == 0 ? "true" : "false") + "'></radioButton>";
    }
    return out + "</root>";
}

std::string combo(const char* id, const std::string& x, int y, int width, int listHeight,
                  const std::vector<std::string>& items, const char* action)
{
    uiComboBoxParams c;
    c.id = id;
    c.groupName = "channels";
    c.x = x;
    c.y = std::to_string(y);
    c.width = std::to_string(width);
    c.height = std::to_string(listHeight);
    c.labelBoxHeight = 20;
    c.itemHeight = 20;
    c.color = "rgba(25%,25%,25%,100%)";
    c.comboColor = "rgba(20%,20%,20%,100%)";
    c.borderColor = "grey";
    c.labelColor = "white";
    // Label and data are the same strings, so an item's id is its caption and a stored effect or
    // preset name can be used directly to find it.
    c.labels = items;
    c.data = items;
    c.changedSelectionAction = action;
    c.itemColor = "dark grey";
    c.itemColorAlt = "dark grey";
    c.textColor = "white";
    c.visible = false;
    uiBuilder builder;
    return builder.writeComboBox(c);
}

// All sliders share x and width, so only the id, the top and the action differ. The action has to
// be one that reads the slider of the same id back into the record.
std::string slider(const char* id, int y, const char* action)
{
    std::string markup = wideToUtf8String(zoomScrollerMarkup(
        utf8ToWideString(id), u"toolbar/but_zoomthumb.png", u"toolbar/but_zoomthumb_down.png", u"toolbar/but_zoomout.png",
        u"toolbar/but_zoomin.png", utf8ToWideString(action), u"100%-282", utf8ToWideString(std::to_string(y)), 272, 16,
        false));
    // Hidden until the edit box shows.
    const std::size_t box = markup.find("<HBox ");
    // 6 is the length of "<HBox ", so the attribute lands first inside the tag. Only the first
    // HBox is changed, and markup without one is returned as it came.
    if (box != std::string::npos) markup.insert(box + 6, "visible='false' ");
    return markup;
}

std::string button(const char* onClick, const std::string& x, int y, int width, const std::string& text)
{
    return "<root><VBox visible='false' x='" + x + "' y='" + std::to_string(y) + "' width='" + std::to_string(width) +
           "' height='20' onClick='" + onClick +
           "' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' overHighlight='rgba(40%,40%,40%,100%)' "
           "clickHighlight='rgba(0%,0%,90%,100%)'/><textField id='text' y='2' width='100%' height='15' margin='0' "
           "align='center' color='white' fontSize='13' text='" +
           escapeAttribute(text) + "'/></root>";
}

// y counts from the top of the labels' own rectangle. The text is right-aligned in 150 pixels, so
// it ends at 100%-300, 18 pixels left of the controls at 100%-282.
std::string label(const char* text, int y)
{
    return "<textField x='0' y='" + std::to_string(y) +
           "' width='150' height='22' align='right' color='white' fontSize='11' text='" + escapeAttribute(tr(text)) +
           "'/>";
}

// Accepts null, so the result of getObject() can be passed on unchecked.
void place(const std::shared_ptr<qvlUIObject>& object, int y)
{
    if (object) object->mGeometry.setY(float(y), true);
}

// Turns the absolute position into one relative to the parent, the form in which the boxes are
// placed: top 420 in a parent at 100 gives 320. A missing object gives 0.
int topOf(const std::shared_ptr<qvlUIObject>& object)
{
    return object ? int(object->mGeometry.absoluteRect.top - object->mGeometry.parentRect.top) : 0;
}

int bottomOf(const std::shared_ptr<qvlUIObject>& object)
{
    return object ? int(object->mGeometry.absoluteRect.bottom - object->mGeometry.parentRect.top) : 0;
}

// Gives the caption of the checked button, or an empty string if the object is missing, is no
// radio or has nothing checked. Captions of the choice radio are translated, so compare them with
// tr(...) and not with the plain key.
std::string selectedRadioText(const std::shared_ptr<qvlUIObject>& object)
{
    const auto control = std::dynamic_pointer_cast<qvlUIObjectRadioControl>(object);
    const auto checked = control ? control->getCheckedButton() : nullptr;
    return checked ? checked->labelText() : std::string();
}

} // namespace

// ---- the boxes ---------------------------------------------------------------------------

void qvlChannelsPanel::buildChannelFxInfoBox()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::shared_ptr<qvlUIObjectsLayer> layer = master ? master->getUIObjectsLayer() : nullptr;
    if (!layer) return;
    const std::string x = "x='100%-450'";
    // Each entry is an id with its object type and markup. The ids are how the show, fill and save
    // methods find the parts again, so they must match those used there.
    const std::pair<const char*, std::pair<const char*, std::string>> objects[] = {
        {"channelFxInfoHeader",
         {"rect", "<root>" + hbox("HBox", "visible='false' " + x + " y='" + std::to_string(kInfoTop) +
                                              "' width='450' height='130' shadow='off' color='rgba(25%,25%,25%,100%)'/>") +
                      "<textField y='5' width='100%' height='15' margin='0' align='center' color='white' fontSize='13' "
                      "text='" +
                      escapeAttribute(tr("FX rendering")) + "'/></root>"}},
        {"channelFxInfoBox",
         {"radio", radio("fxChoice", "channelInfoFXSelected(?*)",
                         x + " y='" + std::to_string(kInfoTop + 30) +
                             "' width='450' height='90' color='rgba(25%,25%,25%,100%)'",
                         50, 200, {{tr("None"), 0}, {tr("Rendering Effect"), 28}, {tr("Custom"), 56}}, false)}},
        {"channelFxCombo",
         {"comboBox", combo("fxCombo", "100%-270", kInfoTop + 62, 250, 100, {}, "sourceFxCombo.changedTo")}},
        {"channelFxInfoLow",
         {"rect", "<root>" + hbox("HBox", "visible='false' " + x + " y='" + std::to_string(kInfoTop + 120) +
                                              "' width='450' height='34' shadow='off' color='rgba(20%,20%,20%,100%)'/>") +
                      "</root>"}},
        {"channelFxInfoSave", {"rect", button("saveChannelFXInfo()", "100%-100", kInfoTop + 124, 90, tr("SAVE"))}},
        {"channelFxInfoCancel", {"rect", button("cancelChannelInfo()", "100%-210", kInfoTop + 124, 100, tr("CANCEL"))}},
    };
    // A part the layer fails to create is skipped, which is why the other methods test every part
    // they look up.
    for (const auto& [id, spec] : objects)
        if (const auto object = layer->addObject(spec.first, id, spec.second, nullptr, false)) {
            object->setVisible(false);
            addObject(object, layer);
        }
    buildChannelFxEditBox();
    // The preset combo was built without items, so its update is queued here. master cannot be
    // null at this point, since the layer came from it.
    master->addDelayedAction("updateFxCombo()");
}

// Builds the controls of a custom effect, hidden. Labels and controls are separate objects that
// line up only through matching offsets, so moving a row means changing it here and in
// showChannelFxEditBox().
void qvlChannelsPanel::buildChannelFxEditBox()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::shared_ptr<qvlUIObjectsLayer> layer = master ? master->getUIObjectsLayer() : nullptr;
    if (!layer) return;
    std::string labels;
    // Offsets from the top of the edit box, equal to those of the controls: Opacity at 46 matches
    // the slider built at 330 + 46 = 376. Only Name sits 3 pixels lower than its field, at 153
    // against 150.
    const std::pair<const char*, int> rows[] = {{"Type:", 10},   {"Opacity:", 46}, {"Gloss:", 72},
                                                {"Emboss:", 98}, {"Effect:", 124}, {"Name:", 153}};
    for (const auto& [text, y] : rows) labels += label(text, y);
    const std::vector<std::string> effects(std::begin(kEffects), std::end(kEffects));
    const std::pair<const char*, std::pair<const char*, std::string>> objects[] = {
        {"channelFxEditBox",
         {"rect", "<root><VBox visible='false' x='100%-450' y='330' width='450' height='186' cornerSize='0' "
                  "clip='true' shadow='on' shadowSize='8' color='rgba(50%,50%,50%,60%)' fadeEffect='true'/></root>"}},
        {"channelFxLabels",
         {"rect", "<root><VBox visible='false' x='100%-450' y='350' width='445' height='186' shadow='off' "
                  "color='dark grey'/>" +
                      labels + "</root>"}},
        {"channelFxEditType",
         {"radio", radio("fxEditType", "channelInfoFXEditTypeSelected(?*)",
                         "x='100%-282' y='340' width='262' height='30' color='rgba(25%,25%,25%,100%)'", 0, 80,
                         {{"Ink", 60}, {"Substrate", 150}}, true)}},
        {"channelFxEditOpacity", {"scroller", slider("fxEditOpacitySlider", 376, "fxEditOpacitySlider()")}},
        {"channelFxEditGloss", {"scroller", slider("fxEditGlossSlider", 402, "fxEditGlossSlider()")}},
        {"channelFxEditEmboss", {"scroller", slider("fxEditEmbossSlider", 428, "fxEditEmbossSlider()")}},
        {"channelFxEditName",
         {"rect", "<root><VBox visible='false' x='100%-282' y='480' width='150' height='24' clip='false' "
                  "color='rgba(20%,20%,20%,100%)' borderColor='rgba(20%,20%,20%,100%)' fadeEffect='false'/>"
                  "<textField id='fxName' editable='true' x='0' y='0' width='100%-32' height='22' align='left' "
                  "color='white' fontSize='13' text=''/></root>"}},
        {"channelFxEditEffectsCombo",
         {"comboBox", combo("effectsCombo", "100%-282", 454, 272, 500, effects, "fxEditEffectsCombo.changedTo")}},
    };
    for (const auto& [id, spec] : objects)
        if (const auto object = layer->addObject(spec.first, id, spec.second, nullptr, false)) {
            object->setVisible(false);
            addObject(object, layer);
        }
}

// Shows or hides the whole box under a row. The header has to be placed before the edit box, which
// takes its own position from it, and the room below is measured last, once the bottom strip is in
// place. Without the row or a viewer nothing changes, also when hiding.
void qvlChannelsPanel::showChannelFxInfo(int index, bool show)
{
    const auto row = index == -1 ? nullptr : getChannelItem(index);
    if (!row || !std::dynamic_pointer_cast<qvlViewer>(getLayerMaster() ? getLayerMaster()->getViewer() : nullptr))
        return;
    // Remembers whose box is open; -1 means none. selectChannelFxChoice() and saveChannelFxInfo()
    // go by this value.
    fxInfoChannel = show ? index : -1;
    row->infoOpen = show;
    // The top of the box, 2 pixels below the row and corrected by the row's scroll offset. All the
    // placements below count from it.
    const int e = bottomOf(row) + 2 + int(row->getScrollY());
    const auto header = getObject("channelFxInfoHeader");
    if (header) {
        header->setVisible(show);
        if (show) place(header, e);
    }
    bool custom = false;
    const auto box = getObject("channelFxInfoBox");
    if (box) {
        box->setVisible(show);
        if (show) {
            place(box, e + 30);
            custom = selectedRadioText(box) == tr("Custom");
        }
    }
    if (const auto fxCombo = getObject("channelFxCombo")) {
        fxCombo->setVisible(show);
        // Only the rendering effect takes a preset, so the combo stays visible but disabled for
        // the other choices. A missing radio gives an empty text and disables it too.
        fxCombo->setEnabled(selectedRadioText(box) == tr("Rendering Effect"));
        if (show) place(fxCombo, e + 62);
    }
    showChannelFxEditBox(index, show && custom);
    // With the custom choice, showChannelFxEditBox() has already put the strip and its buttons
    // under the edit box; placing them here as well would draw them over it.
    if (!show || !custom) {
        if (const auto low = getObject("channelFxInfoLow")) {
            low->setVisible(show);
            if (show) place(low, e + 120);
        }
        for (const char* id : {"channelFxInfoSave", "channelFxInfoCancel"})
            if (const auto part = getObject(id)) {
                part->setVisible(show);
                if (show) place(part, e + 124);
            }
    }
    // The rows under the box make room for it.
    makeRoomBelow(index, show ? bottomOf(getObject("channelFxInfoLow")) - e + 4 : 0);
}

void qvlChannelsPanel::showChannelFxEditBox(int /*index*/, bool show)
{
    const std::pair<const char*, int> parts[] = {
        {"channelFxEditBox", 0},     {"channelFxLabels", 0},          {"channelFxEditType", 10},
        {"channelFxEditOpacity", 46}, {"channelFxEditGloss", 72},      {"channelFxEditEmboss", 98},
        {"channelFxEditEffectsCombo", 124}, {"channelFxEditName", 150},
    };
    // The edit box begins where the choice radio ends: the radio starts 30 below the header's top
    // and is 90 high.
    const int y0 = topOf(getObject("channelFxInfoHeader")) + 120;
    for (const auto& [id, offset] : parts)
        if (const auto part = getObject(id)) {
            part->setVisible(show);
            if (show) place(part, y0 + offset);
        }
    // Hiding leaves the strip and its buttons alone, because the plain choices use them as well;
    // the caller decides on those.
    if (!show) return;
    // Read after the box has been moved, so the strip follows its new position, 186 pixels below
    // y0.
    const int bottom = bottomOf(getObject("channelFxEditBox"));
    place(getObject("channelFxInfoLow"), bottom);
    for (const char* id : {"channelFxInfoLow", "channelFxInfoSave", "channelFxInfoCancel"})
        if (const auto part = getObject(id)) part->setVisible(true);
    place(getObject("channelFxInfoSave"), bottom + 4);
    place(getObject("channelFxInfoCancel"), bottom + 4);
}

// ---- the operations ------------------------------------------------------------------------

void ChannelsPanelFeature::selectChannelFxChoice(const std::string& choice)
{
    // choice is the translated caption. The radio is set first because showChannelFxInfo() reads
    // it back to decide whether the edit box belongs in the layout.
    const auto panel = getChannelsPanel();
    if (!panel) return;
    // The radio shows the choice however it came.
    if (const auto box = std::dynamic_pointer_cast<qvlUIObjectRadioControl>(panel->getObject("channelFxInfoBox")))
        box->selectByText(choice);
    if (const auto fxCombo = panel->getObject("channelFxCombo")) fxCombo->setEnabled(choice == tr("Rendering Effect"));
    // Showing the box again places its buttons under the edit box or under the choice.
    if (panel->fxInfoChannel != -1) panel->showChannelFxInfo(panel->fxInfoChannel, true);
    else panel->showChannelFxEditBox(panel->fxInfoChannel, choice == tr("Custom"));
    showChannelFxInEditBox();
}

// Copies the selected row's record into the controls, never the other way. Call it after the
// record has changed as a whole, or the controls keep showing the previous values.
void ChannelsPanelFeature::showChannelFxInEditBox()
{
    const auto panel = getChannelsPanel();
    const auto row = selectedItem();
    if (!panel || !row) return;
    const MaterialPreset& r = row->record;
    if (const auto type = std::dynamic_pointer_cast<qvlUIObjectRadioControl>(panel->getObject("channelFxEditType")))
        type->selectByText(r.isSubstrate ? "Substrate" : "Ink");
    panel->setObjectProperty("channelFxEditOpacity", "value", numberText(r.opacity));
    panel->setObjectProperty("channelFxEditGloss", "value", numberText(r.gloss));
    panel->setObjectProperty("channelFxEditEmboss", "value", numberText(r.emboss));
    if (const auto effects =
            std::dynamic_pointer_cast<qvlUIObjectComboBox>(panel->getObject("channelFxEditEffectsCombo"))) {
        effects->selectItemById(r.extraText2, false);
        // An empty extraText2, or an effect the list does not have, can leave nothing selected;
        // "None" is then shown. The record itself is not touched.
        if (!effects->getSelectedItem()) effects->selectItemById("None", false);
    }
    if (const auto name = std::dynamic_pointer_cast<qvlUIObjectRect>(panel->getObject("channelFxEditName")))
        if (const auto field = std::dynamic_pointer_cast<qvlUITextField>(name->findRenderById("fxName")))
            field->setText(r.name);
    if (const auto v = viewer()) v->requestRedraw();
}

// Shared by the three sliders: the member pointer says which value of the record the slider feeds.
// A slider at "0.4" passed with &MaterialPreset::opacity sets opacity to 0.4, and the 3D view gets
// the whole record at once.
void ChannelsPanelFeature::onEditSlider(const char* id, float MaterialPreset::*field)
{
    const auto panel = getChannelsPanel();
    const auto row = selectedItem();
    if (!panel || !row) return;
    row->record.*field = toFloat(panel->getObjectProperty(id, "value"));
    applyChannelFx(row->channelIndex);
}

void ChannelsPanelFeature::onFxEditOpacitySlider() { onEditSlider("channelFxEditOpacity", &MaterialPreset::opacity); }
void ChannelsPanelFeature::onFxEditGlossSlider() { onEditSlider("channelFxEditGloss", &MaterialPreset::gloss); }
void ChannelsPanelFeature::onFxEditEmbossSlider() { onEditSlider("channelFxEditEmboss", &MaterialPreset::emboss); }

// Keeps at most one substrate among the rows it scans. Those holding the flag go back to a plain
// ink named "New Fx" before the selected row receives it; in the opposite order the loop would
// take the flag from the selected row again.
void ChannelsPanelFeature::setChannelFxType(const std::string& type)
{
    if (type != "Substrate") return;
    const auto panel = getChannelsPanel();
    const auto selected = selectedItem();
    if (!panel || !selected) return;
    for (int index = 4; index < 100; ++index) {
        const auto row = panel->getChannelItem(index);
        // Rows are numbered without gaps, as far as this loop is concerned: the first missing one
        // ends the scan, and 100 is only an upper bound.
        if (!row) break;
        if (!row->record.isSubstrate) continue;
        MaterialPreset& r = row->record;
        r.resetFlag = true;
        r.isSubstrate = false;
        r.name = "New Fx";
        r.opacity = 1.0f;
        r.gloss = 0.0f;
        r.extraText1.clear();
        r.extraText2.clear();
        applyChannelFx(index);
    }
    selected->record.isSubstrate = true;
    applyChannelFx(selected->channelIndex);
}

void ChannelsPanelFeature::applyFxPreset(const std::string& name)
{
    const auto panel = getChannelsPanel();
    if (!panel) return;
    if (const auto fxCombo = panel->getObject("channelFxCombo"))
        fxCombo->setEnabled(selectedRadioText(panel->getObject("channelFxInfoBox")) == tr("Rendering Effect"));
    const auto row = selectedItem();
    if (!objectView() || !row) return;
    const std::optional<MaterialPreset> preset = findMaterialPreset(name);
    if (!preset) return;
    // Replaces the whole record, name included, so values set by hand are lost. The controls are
    // then filled from the new record before the 3D view receives it. A name without a preset
    // returns above and leaves the record as it was.
    row->record = *preset;
    showChannelFxInEditBox();
    applyChannelFx(row->channelIndex);
}

void ChannelsPanelFeature::fillFxPresetCombo()
{
    const auto panel = getChannelsPanel();
    const auto fxCombo = panel ? std::dynamic_pointer_cast<qvlUIObjectComboBox>(panel->getObject("channelFxCombo"))
                               : nullptr;
    if (!fxCombo) return;
    // The list is rebuilt from scratch on each call, so refilling it after a save repeats no
    // entries. Without a 3D view "None" is the only one.
    std::vector<std::string> items{"None"};
    if (objectView())
        for (const MaterialPreset& preset : getMaterialPresets()) items.push_back(preset.name);
    fxCombo->setText(comboListItems(items, items));
    fxCombo->updateList();
}

// Only the custom choice has something to store here, since a preset is written to the record and
// the view when it is picked. An empty name adds no preset, but the box closes all the same.
void ChannelsPanelFeature::saveChannelFxInfo()
{
    const auto panel = getChannelsPanel();
    if (!panel) return;
    // A custom effect with a name joins the presets.
    const auto row = selectedItem();
    if (row && selectedRadioText(panel->getObject("channelFxInfoBox")) == tr("Custom")) {
        std::string name;
        if (const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(panel->getObject("channelFxEditName")))
            if (const auto field = std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById("fxName")))
                name = field->getText();
        // Blanks around a typed name are not part of it.
        name.erase(0, name.find_first_not_of(" \t"));
        // "  Gold " becomes "Gold". For a name of blanks only, the line above already erases
        // everything; the search then gives npos, npos + 1 wraps to 0, and erasing from 0 in an
        // empty string does nothing.
        name.erase(name.find_last_not_of(" \t") + 1);
        if (!name.empty()) {
            row->record.name = name;
            // Has to come before the combo is refilled, so that the new preset is in the list.
            addMaterialPreset(row->record);
            fillFxPresetCombo();
            applyChannelFx(row->channelIndex);
        }
    }
    panel->showChannelInfo(panel->fxInfoChannel, false);
    panel->clearChannelInfoFlags();
}

void ChannelsPanelFeature::setChannelFxEffect(const std::string& effect)
{
    const auto row = selectedItem();
    if (!row) return;
    // "None" is stored as an empty string, the counterpart of the fallback in
    // showChannelFxInEditBox(). The comparison works in any language because the effect names are
    // not translated.
    row->record.extraText2 = effect == "None" ? std::string() : effect;
    applyChannelFx(row->channelIndex);
}

// The last step of every change above: hands the row's record to the 3D view. Without a view the
// change stays in the record alone. The same index finds the row and names the channel in the
// view, so the two numberings must agree.
void ChannelsPanelFeature::applyChannelFx(int index)
{
    const auto panel = getChannelsPanel();
    const auto row = panel ? panel->getChannelItem(index) : nullptr;
    const auto view = objectView();
    if (row && view) view->setChannelSpotData(index, row->record);
}

} // namespace orvane
