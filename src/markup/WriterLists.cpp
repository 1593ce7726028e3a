// List writers: combo boxes, list views, their row collections, menu rows,
// and the colour-mark strip under colour lists.

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Path.h"
#include "foundation/XmlDoc.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"
#include "markup/detail/WriterFields.h"
#include "session/SessionState.h"

namespace orvane {

namespace {

using S = std::string;
using Texts = std::vector<std::string>;

bool startsWith(const S& text, std::string_view prefix)
{
    return text.rfind(prefix, 0) == 0;
}

const char* const kStripMarks[] = {"Alpha",   "Grey",   "Red",    "Green", "Blue", "Cyan",
                                   "Magenta", "Yellow", "Orange", "White", "Black"};

uiScrollBarParams listScrollBar()
{
    uiScrollBarParams bar;
    bar.width = "16";
    bar.x = "100%-16";
    bar.y = "0";
    bar.height = "100%";
    return bar;
}

// The hidden progress bar under a list or combo; the label makes its height
// "22+10".
uiProgressBarParams listProgressBar(const S& y)
{
    uiProgressBarParams bar;
    bar.x = "0";
    bar.y = y;
    bar.width = "100%";
    bar.height = "22";
    bar.value = 0;
    bar.textColor = "cyan";
    bar.borderColor = bar.background;
    bar.fontSize = ui::uiUnscaleInt(12);
    bar.visible = false;
    bar.label = "...";
    bar.labelHeight = 10;
    bar.labelFontSize = ui::uiUnscaleInt(10);
    return bar;
}

uiTextRowParams searchRow(const S& x, const S& width, const S& groupName, const S& listId)
{
    uiTextRowParams row;
    row.id = "defaultListSearch";
    row.x = x;
    row.y = "0";
    row.width = width;
    row.height = 20;
    row.topmost = false;
    row.editAction = "searchFilterList(defaultListSearch," + groupName + "," + listId + ")";
    row.color = "white";
    row.borderColor = "white";
    row.textColor = "black";
    row.fontSize = 12;
    row.iconSource = "toolbar/search.png";
    row.iconWidth = 15;
    row.iconHeight = 17;
    return row;
}

// Colour lists start every row on the grey mark, then take the saved marks.
// One tag stands for every row: it is spread over them first, so rows the
// saved entry does not name keep it instead of becoming "none".
void applySavedTags(const S& listId, const Texts& labels, Texts& tags, bool colorTags)
{
    if (colorTags && tags.empty()) tags.push_back("colorTag:grey");
    if (tags.size() == 1 && labels.size() > 1) tags.assign(labels.size(), tags.front());
    uiActions().applyLocalSortOrder(listId, labels, tags);
}

// The shadowed frame of a list or combo box.
uiObjectParams listFrame(const char* type, const S& id, const S& x, const S& y, const S& width,
                         const S& height, const S& color, const S& borderColor, bool visible)
{
    uiObjectParams o = detail::objectBox(type, id, x, y, width, height, color);
    o.borderColor = borderColor;
    o.visible = visible;
    o.enabled = true;
    o.shadow = true;
    o.shadowSize = 1;
    return o;
}

void appendRowColours(S& out, const S& itemColor, const S& itemColorAlt)
{
    if (itemColor == itemColorAlt) return;
    uiBuilder::writeStringAttribute(out, "itemColor", itemColor);
    uiBuilder::writeStringAttribute(out, "itemColorAlt", itemColorAlt);
}

} // namespace

std::string uiBuilder::writeComboBox(uiComboBoxParams p)
{
    uiObjectParams o =
        listFrame("comboBox", p.id, p.x, p.y, p.width, p.height, p.color, p.borderColor, p.visible);
    S out = beginObjectXml(o, false);
    writeStringAttribute(out, "changedSelectionAction", p.changedSelectionAction);
    out += " labelBoxHeight='" + writerInt(p.labelBoxHeight) + "'";
    writeStringAttribute(out, "comboColor", p.comboColor);
    out += " openComboIcon='toolbar/arrow_down_small.png'";
    out += " openComboIconDown='toolbar/arrow_down_small_lit.png'";
    writeBoolAttribute(out, "enableSearchField", p.enableSearchField);
    writeStringAttribute(out, "searchFieldId", "defaultListSearch");
    appendRowColours(out, p.itemColor, p.itemColorAlt);
    out += closeHBox();

    uiTextFieldParams label;
    label.x = "0";
    label.y = "0";
    label.width = "100%";
    label.height = "100%";
    label.align = "center";
    label.color = p.labelColor;
    label.fontSize = p.labelFontSize;
    label.weight = "bold";
    label.editable = false;
    label.number = false;
    label.text = p.labels.empty() ? translateString("Select an item...") : p.labels.front();
    out += writeTextField(label);

    if (p.enableSearchField) {
        uiTextRowParams row = searchRow("5", "100%-10", p.groupName, p.id);
        row.y = "2";
        out += writeTextRow(row);
    }
    out += writeScrollBar(listScrollBar());
    applySavedTags(p.id, p.labels, p.tags, p.colorTags);
    out += listItemCollection(p.labels, p.data, p.tags, "100%", p.itemHeight, p.itemColor, p.itemColorAlt,
                              p.textColor, p.fontSize);
    if (p.progressBar) out += writeProgressBar(listProgressBar("0"));
    if (p.colorTags) {
        out += writeColorMarkList();
        out += writeColorMarkStrip("0", "0", p.width, p.itemHeight + 5, "below", p.groupName, p.id);
    }
    out += endObjectXml();
    return out;
}

std::string uiBuilder::writeListViewItems(const uiListViewItemsParams& p)
{
    uiObjectParams o = listFrame("listView", p.id, p.x, p.y, p.width, p.height, p.color, p.color, p.visible);
    S out = beginObjectXml(o, false);
    appendRowColours(out, p.itemColor, p.itemColorAlt);
    out += closeHBox();
    out += writeScrollBar(listScrollBar());
    Texts tags;
    tags.reserve(p.swatchColors.size());
    for (const S& colour : p.swatchColors)
        tags.push_back("swatchTag:" + colour);
    out += listItemCollection(p.labels, p.labels, tags, p.width, p.itemHeight, p.itemColor, p.itemColorAlt,
                              p.textColor, p.fontSize);
    out += endObjectXml();
    return out;
}

std::string uiBuilder::writeListItem(const contextMenuItem& entry)
{
    uiObjectParams o = entry;
    o.height = "26";
    o.color = "white";
    S out = beginObjectXml(o, false);
    const char* over = entry.enabled ? "rgba(80%,80%,80%,100%)" : "rgba(100%,100%,100%,100%)";
    const char* click = entry.enabled ? "rgba(0%,90%,90%,100%)" : "rgba(100%,100%,100%,100%)";
    writeStringAttribute(out, "overHighlight", over);
    writeStringAttribute(out, "clickHighlight", click);
    writeStringAttribute(out, "onClick", entry.action);
    out += closeHBox();

    const bool hasIcon = !entry.icon.empty();
    uiTextFieldParams label;
    label.x = hasIcon ? writerInt((long long)entry.iconSize + 1) : "5";
    label.y = "0";
    label.width = "100%";
    label.height = "100%";
    label.align = "left";
    label.color = entry.enabled ? "black" : "grey";
    label.fontSize = 12;
    label.weight = "bold";
    label.text = entry.label;
    out += writeTextField(label);
    if (hasIcon) {
        uiImageButtonParams icon;
        icon.x = "0";
        icon.y = writerInt((26 - (long long)entry.iconSize) / 2);
        icon.width = writerInt(entry.iconSize);
        icon.height = writerInt(entry.iconSize);
        icon.source = entry.icon;
        icon.down = entry.iconDown;
        icon.disabled = entry.iconDisabled;
        icon.isDown = entry.iconIsDown;
        out += writeImage(icon);
    }
    if (entry.separatorAfter)
        out += "<listItemSeparation x = '0' y = '24' width = '100%' height = '1' color = "
               "'rgba(90%,90%,90%,100%)' />";
    out += endObjectXml();
    return out;
}

std::string uiBuilder::writeListView(uiListViewParams p)
{
    uiObjectParams o = listFrame("listView", p.id, p.x, p.y, p.width, p.height, p.color, p.color, p.visible);
    S out = beginObjectXml(o, false);
    writeStringAttribute(out, "changedSelectionAction", p.changedSelectionAction);
    appendRowColours(out, p.itemColor, p.itemColorAlt);
    out += closeHBox();
    out += writeScrollBar(listScrollBar());
    if (p.enableSearchField) out += writeTextRow(searchRow("0", "100%-20", p.groupName, p.id));
    applySavedTags(p.id, p.labels, p.tags, p.colorTags);
    out += listItemCollection(p.labels, p.data, p.tags, p.width, p.itemHeight, p.itemColor, p.itemColorAlt,
                              p.textColor, p.fontSize);
    if (p.colorTags) {
        out += writeColorMarkList();
        out += writeColorMarkStrip("0", "0", p.width, p.itemHeight + 5, "below", p.groupName, p.id);
    }
    if (p.progressBar) out += writeProgressBar(listProgressBar("100%+8"));
    out += endObjectXml();
    return out;
}

std::string uiBuilder::listItemCollection(Texts labels, Texts data, Texts tags, S width, int itemHeight,
                                          S itemColor, S itemColorAlt, S textColor, int fontSize)
{
    return writeListItemCollection(labels, data, tags, width, itemHeight, itemColor, itemColorAlt, textColor,
                                   fontSize);
}

std::string uiBuilder::writeListItemCollection(const Texts& labels, const Texts& data, const Texts& tags,
                                               const S& width, int itemHeight, const S& itemColor,
                                               const S& itemColorAlt, const S& textColor, int fontSize)
{
    S out = "<listItemCollection count='" + writerInt((long long)labels.size()) + "'>";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const S y = writerInt((long long)i * itemHeight);
        const S& colour = i % 2 == 0 ? itemColor : itemColorAlt;
        const S tag = tags.size() == 1 ? tags.front() : i < tags.size() ? tags[i] : S();
        if (tag == "listItemSeparation") {
            out += writeListItemSeparation("0", y, width, itemHeight, colour);
            continue;
        }
        const S row = writeColorListItem("0", y, width, itemHeight, labels[i],
                                         i < data.size() ? data[i] : S(), tag, colour, textColor, fontSize);
        out += "<listItem64 content='" + base64Encode(row) + "'></listItem64>";
    }
    out += "</listItemCollection>";
    return out;
}

std::string uiBuilder::writeColorListItem(const S& x, const S& y, const S& width, int height, const S& label,
                                          const S& data, const S& tag, const S& color, const S& textColor,
                                          int fontSize)
{
    static constexpr std::string_view kColorTag = "colorTag:";
    static constexpr std::string_view kSwatchTag = "swatchTag:";
    uiObjectParams o;
    o.type = "listItem";
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = writerInt(height);
    o.color = color;
    S out = beginObjectXml(o, false);
    writeStringAttribute(out, "tooltip", label);
    out += " overHighlight='black'";
    writeStringAttribute(out, "clickHighlight", color);
    writeStringAttribute(out, "data", data);
    if (startsWith(tag, kColorTag)) writeStringAttribute(out, "colorTag", tag.substr(kColorTag.size()));
    out += closeHBox();

    S labelX = "0";
    if (tag.empty() || tag == "none") {
        labelX = "4";
    } else if (startsWith(tag, kColorTag)) {
        S mark = tag.substr(kColorTag.size());
        if (mark.empty()) mark = "Grey";
        const S image = "toolbar/colorMark" + mark + ".png";
        uiImageButtonParams marker;
        marker.x = "2";
        marker.y = writerInt(height / 2 - 6);
        marker.width = "16";
        marker.height = "16";
        marker.source = image;
        marker.down = image;
        marker.disabled = image;
        marker.margin = 0;
        marker.onClick = "listItemImageClicked(?#,?*)";
        marker.transferAction = true;
        out += writeImage(marker);
        labelX = "20";
    } else if (startsWith(tag, kSwatchTag)) {
        S colour = tag.substr(kSwatchTag.size());
        if (colour.empty()) colour = "grey";
        out += "<colorSwatch x='0' y='1' width='50' height='" + writerInt(height) + "'";
        writeStringAttribute(out, "color", colour);
        out += "></colorSwatch>";
        labelX = "58";
    }

    uiTextFieldParams field;
    field.x = labelX;
    field.y = "0";
    field.width = width;
    field.height = "100%";
    field.align = "left";
    field.color = textColor;
    field.fontSize = fontSize;
    field.weight = "bold";
    field.text = label;
    field.number = false;
    field.editable = false;
    out += writeTextField(field);
    out += endObjectXml();
    return out;
}

std::string uiBuilder::writeListItemSeparation(const S& x, const S& y, const S& width, int height,
                                               const S& color)
{
    uiObjectParams o;
    o.type = "listItemSeparation";
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = writerInt(height);
    o.color = color;
    S out = beginObjectXml(o, false);
    writeStringAttribute(out, "overHighlight", color);
    writeStringAttribute(out, "clickHighlight", color);
    out += closeHBox();
    out += endObjectXml();
    return out;
}

std::string uiBuilder::writeColorMarkStrip(const S& x, const S& y, const S& width, int height,
                                           const S& position, const S& groupName, const S& listId)
{
    Texts images, actions;
    for (const char* mark : kStripMarks) {
        images.push_back(S("toolbar/colorMark") + mark + ".png");
        actions.push_back("imageClickedFromImageStrip(?#," + S(mark) + ")");
    }
    const int stripWidth = 18 * int(images.size()) + 2;
    S stripX = x, stripY = y;
    if (position == "right") {
        stripX = x + "+" + width + "+3";
    } else if (position == "below") {
        stripX = "50%+" + x + "-" + writerInt(stripWidth / 2);
        stripY = y + "+" + writerInt(height / 2) + "-9";
    }
    return writeImageStrip(images, actions, stripX, stripY, stripWidth, 16, 2, position, "download",
                           "clearLocalSortedList(" + groupName + "," + listId + ")", "upload",
                           "uploadSortedList(" + groupName + "," + listId + ")");
}

std::string uiBuilder::writeImageStrip(const Texts& images, const Texts& actions, const S& x, const S& y,
                                       int width, int height, int spacing, const S& position,
                                       const S& restoreIcon, const S& restoreAction, const S& uploadIcon,
                                       const S& uploadAction)
{
    uiObjectParams o;
    o.type = "imageStrip";
    o.x = x;
    o.y = y;
    o.width = writerInt(width);
    o.height = writerInt(height);
    o.color = "rgba(20%,20%,20%,80%)";
    o.cornerSize = 6;
    o.spacing = spacing;
    o.align = position;
    o.enabled = true;
    o.visible = true;
    S out = beginObjectXml(o, false);
    S ids;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const S name = myPath(images[i]).baseName();
        if (i) ids += '|';
        ids += name.empty() ? "invalid" : name;
    }
    writeStringAttribute(out, "imageIds", ids);
    out += closeHBox();

    const long long n = images.empty() ? 1 : (long long)images.size();
    const bool horizontal = width > height;
    const long long imageWidth = horizontal ? (width - spacing) / n - spacing : width;
    const long long imageHeight = horizontal ? height : (height - spacing) / n - spacing;
    out += "<imageCollection count='" + writerInt((long long)images.size()) + "'>";
    for (std::size_t i = 0; i < images.size(); ++i) {
        uiImageButtonParams image;
        image.x = horizontal ? writerInt((imageWidth + spacing) * (long long)i + spacing) : "0";
        image.y = horizontal ? "0" : writerInt((long long)i * imageHeight);
        image.width = writerInt(imageWidth);
        image.height = writerInt(imageHeight);
        image.source = images[i];
        image.down = images[i];
        image.disabled = images[i];
        image.align = "absolute";
        image.onClick = i < actions.size() ? actions[i] : S();
        image.transferAction = true;
        out += writeImage(image);
    }
    out += "</imageCollection>";

    uiImageButtonParams button;
    button.y = "1";
    button.width = writerInt(imageHeight - 2);
    button.height = button.width;
    button.align = "absolute";
    button.transferAction = false;
    if (!restoreIcon.empty()) {
        uiImageButtonParams restore = button;
        restore.x = writerInt(-(imageHeight + 2));
        restore.source = "toolbar/" + restoreIcon + ".png";
        restore.down = "toolbar/" + restoreIcon + "Down.png";
        restore.onClick = restoreAction;
        restore.tooltip = "restore sorting";
        out += writeImage(restore);
    }
    if (!uploadIcon.empty() && getIsCompanyAdministrator()) {
        uiImageButtonParams upload = button;
        upload.x = writerInt((long long)width + 4);
        upload.source = "toolbar/" + uploadIcon + ".png";
        upload.down = "toolbar/" + uploadIcon + "Down.png";
        upload.onClick = uploadAction;
        upload.tooltip = "upload sorting";
        out += writeImage(upload);
    }
    out += endObjectXml();
    return out;
}

} // namespace orvane
