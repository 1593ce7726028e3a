/*
 * Lays out the colour-edit area as markup, keeps its picker and lightness slider in step, and
 * carries picks to the channel numbered currentEditChannel. A picked text is parsed into four
 * floats, goes to the channel through setChannelDisplayColour and is then shown on the sample
 * swatch and the sticker. setEditColor has to run before a cancel, which restores the colour
 * recorded there. The feature's methods reach the area through the panel's editGroup and find its
 * objects by the ids written in buildEditColorAreaMarkup, so the ids must change together.
 */
#include "channels/EditColorArea.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "channels/ChannelsPanel.h"
#include "foundation/ApplicationServices.h"
#include "foundation/TextConv.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupWriter.h"
#include "shell/PageChannel.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ColorPickers.h"
#include "ui/renders/BoxRenders.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// Clamps to 0..1 and snaps to the nearest of the 256 byte levels: 0.5 becomes 127.5, rounds to 128
// and returns as about 0.502.
float quantised(float value) { return std::round(std::clamp(value, 0.0f, 1.0f) * 255.0f) / 255.0f; }

} // namespace

qvlEditColorArea::~qvlEditColorArea() { ownerPanel.reset(); }

void qvlEditColorArea::arrangeChildren()
{
    // The base class's arrangeChildren is not called, so the layout flags are set here by hand.
    const qvlRect rect = getRectInView();
    setGeometry(rect.top, rect.left, rect.bottom, rect.right, true);
    mArranged = true;
    mNeedsLayout = false;
}

void qvlEditColorArea::draw()
{
    // setPickerL sets `initialised` only once it has found the picker, so this is tried again on
    // later frames until then.
    if (stateFlag && !initialised) setPickerL(lightness);
    qvlUIGroup::draw();
}

qvlRect qvlEditColorArea::getRectInView() const
{
    const std::shared_ptr<qvlChannelsPanel> panel = ownerPanel.lock();
    return panel ? panel->getRect() : getRect();
}

void qvlEditColorArea::setEditColor(float red, float green, float blue, float alpha)
{
    // Kept before the rounding below, so a cancel gives back the exact values, alpha included.
    colourBeforeEdit = {red, green, blue, alpha};
    if (const auto picker = std::dynamic_pointer_cast<qvlUIObjectHSLPicker>(getObject("spotPicker"))) {
        const float r = quantised(red), g = quantised(green), b = quantised(blue);
        (void)picker->setFromRGB(r, g, b);
        // HSL lightness is the mean of the largest and smallest component: 0.8, 0.4, 0.2 gives
        // (0.8 + 0.2) / 2 = 0.5.
        lightness = (std::max({r, g, b}) + std::min({r, g, b})) / 2.0f;
        setPickerL(lightness);
    }
    // The classic locale writes a decimal point whatever the global locale is. Without a picker
    // the slider receives the lightness held from before.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << lightness;
    setObjectProperty("LSlider", "value", text.str());
}

void qvlEditColorArea::setPickerL(float value)
{
    // Stored before the picker is looked up, so a value set while there is none is kept for draw()
    // to apply.
    lightness = value;
    const auto picker = std::dynamic_pointer_cast<qvlUIObjectHSLPicker>(getObject("spotPicker"));
    if (!picker) return;
    picker->setLightness(value);
    initialised = true;
    setNeedsDisplay();
}

std::shared_ptr<qvlUIGroup> makeEditColorArea(const std::shared_ptr<qvlLayerMaster>& master)
{
    const auto viewer = master ? std::dynamic_pointer_cast<qvlViewer>(master->getViewer()) : nullptr;
    if (!viewer) return nullptr;
    auto area = std::make_shared<qvlEditColorArea>(master);
    // Looked up once, at creation. If no such panel exists by then, the link stays empty and
    // getRectInView uses the area's own rectangle.
    area->ownerPanel = std::dynamic_pointer_cast<qvlChannelsPanel>(viewer->findUIGroup("channels"));
    return area;
}

std::string buildEditColorAreaMarkup(int width)
{
    uiBuilder b;
    uiGroupParams group;
    group.id = "colorEditor";
    group.type = "editColorArea";
    assignText(group.box.x, "0");
    assignText(group.box.y, "0");
    group.box.width = std::to_string(width);
    group.box.height = "390";
    group.box.color = "rgba(10%,10%,10%,100%)";
    group.box.shadow = true;
    group.box.visible = true;
    group.box.mouseEventsOnInvisible = false;
    group.box.opacity = 255;
    group.slightlyTransparentBackground = false;
    b.writeGroup(group);

    uiColorPickerParams sample;
    sample.id = "sampleColor";
    sample.horizontal = false;
    assignText(sample.x, "2");
    assignText(sample.y, "2");
    sample.width = 50;
    sample.height = 360;
    sample.color = "rgba(20%,20%,20%,80%)";
    sample.swatchBorderColor = "black";
    sample.onSelected = "samplePicked(?*)";
    sample.swatchWidth = 46;
    sample.swatchHeight = 46;
    // One swatch is needed as a placeholder: channelEditColorPicked recolours the front swatch and
    // adds none.
    sample.colors = {"white"};
    b.addColorPicker(sample);
    b.addHSLPicker("spotPicker", "55", "0", 360, 360, "rgba(20%,20%,20%,100%)", "selectedColorInAreaGroup(?*)", "",
                   true);
    b.addScroller(true, "LSlider", "toolbar/but_zoomthumb.png", "toolbar/but_zoomthumb_down.png",
                  "toolbar/but_zoomout.png", "toolbar/but_zoomin.png", "LSlider()", "426", "0", 16, 360, true,
                  1.0f / 350.0f);
    b.addTextButton(true, "", "applyChannelEditColor()", false, true, "100", "362", 90, 22, translateString("APPLY"),
                    0, 12, "white", false);
    b.addTextButton(true, "", "saveChannelEditColor()", false, true, "200", "362", 90, 22, translateString("SAVE"), 0,
                    12, "white", false);
    b.addTextButton(true, "", "cancelChannelEditColor()", false, true, "300", "362", 100, 22,
                    translateString("CANCEL"), 0, 12, "white", false);
    // The negative x puts the sticker outside the group: 200 wide from -300, it ends 100 left of
    // the group's edge.
    b.addSticker("sticker", "-300", "100", 200, 200, 0, "white", false);
    b.finish();
    return b.documentText();
}

std::array<float, 4> parsePickedColour(const std::string& text)
{
    // The picker's own form: three bytes.
    if (!text.empty() && text.find('(') == std::string::npos) {
        float c[3] = {0, 0, 0};
        std::size_t at = 0;
        int n = 0;
        // `at` may equal the size after a trailing comma; substr accepts that position and yields
        // an empty part.
        while (n < 3 && at <= text.size()) {
            const std::size_t comma = text.find(',', at);
            const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            c[n++] = std::clamp(toFloat(part), 0.0f, 255.0f) / 255.0f;
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        // "255,128,0" gives 1, 0.502, 0 and alpha 1; a fourth part is ignored. With fewer than
        // three parts, as in "white", the text is read as a markup colour instead.
        if (n == 3) return {c[0], c[1], c[2], 1.0f};
    }
    const uiColor colour = parseColor(text);
    return {colour.red, colour.green, colour.blue, colour.alpha};
}

// ---- the viewer's operations --------------------------------------------------------------

void ChannelsPanelFeature::channelEditColorPicked(const std::string& text)
{
    const std::array<float, 4> c = parsePickedColour(text);
    // Done before the area is looked up, so the channel takes the pick even without one. The
    // parsed alpha reaches only the area's own preview.
    setChannelDisplayColour(currentEditChannel, c[0], c[1], c[2], 1.0f);
    debugPrint(stderr, "channel %d display colour %d %d %d\n", currentEditChannel, int(std::lround(c[0] * 255)),
               int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255)));
    const auto panel = getChannelsPanel();
    const std::shared_ptr<qvlEditColorArea> area = panel ? panel->editGroup : nullptr;
    if (!area) return;
    area->pickedColour = c;
    const uiColor colour{c[0], c[1], c[2], c[3]};
    if (const auto sample = std::dynamic_pointer_cast<qvlUIObjectColorPicker>(area->getObject("sampleColor")))
        if (!sample->mSwatches.empty() && sample->mSwatches.front()) sample->mSwatches.front()->mColor = colour;
    if (const auto sticker = std::dynamic_pointer_cast<qvlUIObjectRect>(area->getObject("sticker"))) {
        // Fill, border and both highlights take the pick, so that pointing at the sticker or
        // clicking it shows no other colour.
        sticker->mColor = colour;
        sticker->mBorderColor = colour;
        sticker->mOverHighlight = colour;
        sticker->mClickHighlight = colour;
    }
    area->setNeedsDisplay();
}

void ChannelsPanelFeature::cancelChannelEditColor()
{
    const auto panel = getChannelsPanel();
    const std::shared_ptr<qvlEditColorArea> area = panel ? panel->editGroup : nullptr;
    if (!area) return;
    // The reference stays valid through the calls below because the local `area` shares ownership.
    const std::array<float, 4>& c = area->colourBeforeEdit;
    setChannelDisplayColour(currentEditChannel, c[0], c[1], c[2], c[3]);
    showEditColorArea(0, false);
    if (const auto v = viewer()) v->requestRedraw();
}

void ChannelsPanelFeature::saveChannelEditColor()
{
    // No colour is written here, since each pick has already gone to the channel; saving just
    // closes the area.
    if (!getChannelsPanel() || !getChannelsPanel()->editGroup) return;
    showEditColorArea(0, false);
    if (const auto v = viewer()) v->requestRedraw();
}

void ChannelsPanelFeature::applyLSliderValue()
{
    const auto panel = getChannelsPanel();
    const std::shared_ptr<qvlEditColorArea> area = panel ? panel->editGroup : nullptr;
    if (!area) return;
    // atof returns 0 for text that is not a number, which would set the lightness to 0. Only the
    // picker is adjusted here; the channel's colour is not set.
    area->setPickerL(float(std::atof(area->getObjectProperty("LSlider", "value").c_str())));
}

} // namespace orvane
