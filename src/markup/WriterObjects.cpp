// Object writers of fixed look: title bars, toggles, check boxes, colour
// pickers and strips, floating and folder thumbs.

#include "foundation/ApplicationServices.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupWriter.h"
#include "markup/detail/WriterFields.h"

namespace orvane {

namespace {

using S = std::string;

S esc(std::string_view text)
{
    return escapeAttribute(text);
}

const char* const kColorMarks[] = {"grey",    "red",    "green",  "blue",  "cyan",
                                   "magenta", "yellow", "orange", "white", "black"};

} // namespace

void uiBuilder::addTitleBar(const uiTitleBarParams& p)
{
    uiObjectParams o;
    o.type = "titleBar";
    o.id = "titleBar";
    o.x = p.x;
    o.y = p.y;
    o.width = p.width;
    o.height = p.height;
    o.color = p.background;
    o.draggable = p.draggable;
    o.enabled = true;
    beginObject64(o);
    S& body = myBody;
    body += beginObjectXml(o, false);
    writeBoolAttribute(body, "ignoreMouseEvents", p.ignoreMouseEvents);
    body += closeHBox();
    body += "<titleBar ";
    writeBoolAttribute(body, p.ignoreMouseEvents ? "minimizeButton" : "hideButton", p.firstButton);
    writeStringAttribute(body, "text", p.text);
    writeBoolAttribute(body, "maximizeButton", p.maximizeButton);
    writeStringAttribute(body, "maximizeActionCallback", p.maximizeActionCallback);
    writeBoolAttribute(body, "draggable", p.draggable);
    writeBoolAttribute(body, "notexture", forceNoTexture());
    body += " x='0' y='0' width='" + esc(p.width) + "' height='" + esc(p.height) + "'";
    writeStringAttribute(body, "background", p.background);
    writeStringAttribute(body, "color", p.color);
    writeIntAttribute(body, "spacing", 4);
    body += "></titleBar>";
    body += endObjectXml();
    endObject64();
}

// The frame and label that the plain and the UV toggle share.
std::string uiBuilder::writeToggleFrame(uiObjectParams& o, const uiImageButtonParams& image,
                                        const uiToggleButtonParams& p, uiTextFieldParams* label)
{
    o.type = "button";
    if (!p.id.empty()) o.id = p.id;
    o.enabled = p.enabled;
    o.selected = p.selected;
    o.visible = p.visible;
    o.needsAlignment = p.needsAlignment;
    o.toggle = true;
    o.x = p.x;
    o.y = p.y;
    o.height = writerInt(p.height);
    o.color = "rgba(15%,15%,15%,0%)";
    o.borderColor = "rgba(15%,15%,15%,0%)";
    S out = beginObjectXml(o, true);
    out += writeImage(image);
    if (label) {
        label->id = p.labelId;
        label->x = writerInt(p.labelX);
        label->color = p.labelColor;
        label->fontSize = p.labelFontSize;
        label->weight = p.labelBold ? "bold" : "normal";
        label->text = p.labelText;
        out += writeTextField(*label);
    }
    out += endObjectXml();
    return out;
}

void uiBuilder::addToggleButton(const uiToggleButtonParams& p)
{
    uiObjectParams o;
    o.width = writerInt(p.width + 4);
    uiImageButtonParams image;
    image.x = "1";
    image.y = "0";
    image.width = "32";
    image.height = "32";
    image.source = "toolbar/toggleOff.png";
    image.down = "toolbar/toggleOn.png";
    image.disabled = "toolbar/toggleNone.png";
    image.margin = 0;
    image.onClick = p.onClick;
    image.transferAction = true;
    uiTextFieldParams label;
    label.y = "0";
    label.width = "200";
    label.height = "100%";
    label.align = "left";
    // The id is final only once the frame is written: set the type first.
    o.type = "button";
    if (!p.id.empty()) o.id = p.id;
    beginObject64(o);
    myBody += writeToggleFrame(o, image, p, p.hasLabel ? &label : nullptr);
    endObject64();
}

void uiBuilder::addUVButton(const uiToggleButtonParams& p)
{
    uiObjectParams o;
    o.width = writerInt(p.width + 4);
    uiImageButtonParams image;
    image.x = "0";
    image.y = "0";
    image.width = writerInt(p.width);
    image.height = writerInt(p.height);
    image.source = "toolbar/uvOff.png";
    image.down = "toolbar/uvOn.png";
    image.disabled = "toolbar/uvNone.png";
    image.margin = 0;
    image.onClick = p.onClick;
    image.transferAction = true;
    uiTextFieldParams label;
    label.y = writerInt(p.labelY);
    label.width = writerInt(p.width);
    label.height = "10";
    label.align = "center";
    o.type = "button";
    if (!p.id.empty()) o.id = p.id;
    beginObject64(o);
    myBody += writeToggleFrame(o, image, p, p.hasLabel ? &label : nullptr);
    endObject64();
}

std::string uiBuilder::writeCheckbox(const uiCheckboxParams& p)
{
    uiObjectParams o;
    o.type = "checkbox";
    o.id = p.id;
    o.x = p.x;
    o.y = p.y;
    o.width = p.width;
    o.height = writerInt(p.height);
    o.color = "rgba(0%,0%,0%,0%)";
    o.borderColor = "rgba(0%,0%,0%,0%)";
    o.align = "absolute";
    o.visible = true;
    o.toggle = true;
    S out = beginObjectXml(o, false);
    writeStringAttribute(out, "onClick", p.onClick);
    out += closeHBox();

    uiImageButtonParams box;
    box.x = "1";
    if (p.toggleStyle) {
        box.y = "-6";
        box.width = "32";
        box.height = "32";
        box.source = "toolbar/toggleOff.png";
        box.down = "toolbar/toggleOn.png";
        box.disabled = "toolbar/toggleNone.png";
    } else {
        box.y = "4";
        box.width = "16";
        box.height = "16";
        box.source = "toolbar/checkbox_off.png";
        box.down = "toolbar/checkbox_on.png";
    }
    out += writeImage(box);

    const S labelX = p.toggleStyle ? "33" : "20";
    uiTextFieldParams label;
    label.x = labelX;
    label.y = "0";
    label.width = p.width + "-" + labelX;
    label.height = "100%";
    label.align = "left";
    label.color = p.labelColor;
    label.fontSize = p.labelFontSize;
    label.weight = "normal";
    label.text = p.labelText;
    out += writeTextField(label);

    if (p.showNewBanner)
        out += "<image align='absolute' x = '-32' y = '0' width ='32' height = '32'"
               " source = 'toolbar/new_banner.png'/>";
    out += endObjectXml();
    return out;
}

std::string uiBuilder::writeColorPicker(const uiColorPickerParams& p)
{
    const long long n = (long long)p.colors.size();
    const long long w = p.swatchWidth, h = p.swatchHeight;
    long long a = 0, b = 0, width = 0, height = 0;
    if (p.horizontal) {
        a = (p.height - h) / 2;
        b = a / 2;
        width = n * (w + b) + b + a;
        height = p.height;
    } else {
        a = (p.width - w) / 2;
        b = a / 2;
        width = p.width;
        height = n * (h + b) + b + a;
    }
    uiObjectParams o;
    o.type = "colorPicker";
    o.id = p.id;
    o.x = p.x;
    o.y = p.y;
    o.width = writerInt(width);
    o.height = writerInt(height);
    o.cornerSize = p.cornerSize;
    o.color = p.color;
    o.visible = p.visible;
    o.enabled = true;
    S out = beginObjectXml(o, false);
    out += p.dismissOnClick ? " dismissOnClick='1'" : " dismissOnClick='0'";
    out += closeHBox();
    for (long long i = 0; i < n; ++i) {
        const long long x = p.horizontal ? a + i * (w + b) : a;
        const long long y = p.horizontal ? a : a + i * (h + b);
        out += "<colorSwatch x='" + writerInt(x) + "' y='" + writerInt(y) + "'";
        out += " width='" + writerInt(w) + "' height='" + writerInt(h) + "'";
        out += " color='" + esc(p.colors[std::size_t(i)]) + "'";
        writeStringAttribute(out, "borderColor", p.swatchBorderColor);
        writeStringAttribute(out, "onSelected", p.onSelected);
        out += "></colorSwatch>";
    }
    out += endObjectXml();
    return out;
}

std::string uiBuilder::writeColorMarkList()
{
    uiColorPickerParams p;
    p.horizontal = true;
    p.x = "0";
    p.y = "4";
    p.width = 208;
    p.height = 28;
    p.cornerSize = 6;
    p.color = "rgba(40%,40%,40%,100%)";
    p.swatchBorderColor = "black";
    p.onSelected = "listItemColorPicked(?#,?*)";
    p.swatchWidth = 16;
    p.swatchHeight = 16;
    p.visible = false;
    p.dismissOnClick = false;
    p.colors.assign(std::begin(kColorMarks), std::end(kColorMarks));
    return writeColorPicker(p);
}

std::string uiBuilder::addColorStrip(const uiColorStripParams& p)
{
    uiObjectParams o;
    o.type = "colorStrip";
    o.x = p.x;
    o.y = p.y;
    o.width = writerInt(p.width);
    o.height = writerInt(p.height);
    o.color = "rgba(20%,20%,20%,0%)";
    o.cornerSize = 0;
    o.spacing = p.spacing;
    o.visible = p.visible;
    o.enabled = true;
    S out = beginObjectXml(o, false);
    out += closeHBox();
    out += "<swatchCollection count='" + writerInt((long long)p.colors.size()) + "'>";
    for (std::size_t i = 0; i < p.colors.size(); ++i) {
        // A colour without its rectangle gets an empty one.
        const std::array<double, 4> r = i < p.rects.size() ? p.rects[i] : std::array<double, 4>{};
        const auto& c = p.colors[i];
        out += "<colorSwatch x='" + writerReal(r[1]) + "' y='" + writerReal(r[0]) + "'";
        out += " color='rgb(" + writerReal(c[0]) + "," + writerReal(c[1]) + "," + writerReal(c[2]) + ")'";
        out += " cornerSize='0' borderColor='black' width='" + writerReal(r[3] - r[1]) + "' height='" +
               writerReal(r[2] - r[0]) + "'/>\n";
    }
    out += "</swatchCollection>";
    const std::array<double, 4> first = p.rects.empty() ? std::array<double, 4>{} : p.rects.front();
    uiImageParams cursor;
    cursor.x = "0";
    cursor.y = "0";
    cursor.width = writerInt(truncToInt(first[3] - first[1] + 2.0 * p.spacing));
    cursor.height = writerInt(truncToInt(first[2] - first[0] + 2.0 * p.spacing));
    cursor.margin = 0;
    if (!p.cursorImage.empty()) {
        cursor.id = "cursor_image";
        cursor.source = p.cursorImage;
        out += writeSimpleImage(cursor);
    }
    if (!p.cursorImage2.empty()) {
        cursor.id = "cursor_image2";
        cursor.source = p.cursorImage2;
        out += writeSimpleImage(cursor);
    }
    out += endObjectXml();
    return out;
}

std::string uiBuilder::writeFloatingThumb(const std::string& url, int x, int y, int width, int height)
{
    uiObjectParams o;
    o.type = "floatingThumb";
    o.x = writerInt(x);
    o.y = writerInt(y);
    o.width = writerInt(width);
    o.height = writerInt(height);
    o.color = "rgba(0%,0%,0%,80%)";
    o.cornerSize = 0;
    o.shadow = true;
    o.draggable = true;
    S out = beginObjectXml(o, false);
    writeStringAttribute(out, "url", url);
    out += closeHBox();
    uiImageParams image;
    image.width = writerInt(width);
    image.height = writerInt(height);
    image.source = url;
    image.align = "center";
    image.preserveRatio = true;
    image.margin = 2;
    out += writeSimpleImage(image);
    out += endObjectXml();
    return out;
}

std::string uiBuilder::writeFolderThumb(const std::string& url, const std::string& name, int x, int y,
                                        int width, int height, int folderID, int filesCount, bool visible,
                                        bool home, const std::string& onClick)
{
    const S shortName = truncateTextToWidth(11, name, nullptr, "...", width);
    const S tooltip = shortName.size() != name.size() ? name : S();

    S out = writeThumbFrame("folderName", name, url, x, y, width, height, visible);

    uiImageButtonParams icon;
    icon.width = writerInt((long long)width - 30);
    icon.height = writerInt((long long)height - 30);
    icon.source = home ? "toolbar/folderHome.png" : "toolbar/folderUp.png";
    icon.down = home ? "toolbar/folderHome.png" : "toolbar/folderDown.png";
    icon.align = "center";
    icon.onClick = onClick;
    icon.preserveRatio = true;
    icon.margin = 2;
    icon.transferAction = true;
    writeIntAttribute(icon.extraAttributes, "folderID", folderID);
    writeIntAttribute(icon.extraAttributes, "filesCount", filesCount);
    writeBoolAttribute(icon.extraAttributes, "home", home);
    out += writeImage(icon);

    uiTextFieldParams label = detail::textField("folderName", "0", writerInt((long long)height - 30), "100%",
                                                "15", "center", "white", 11, shortName);
    label.tooltip = tooltip;
    out += writeTextField(label);

    // The home tile's count keeps the field's default text, one blank.
    const S count = home              ? " "
                    : filesCount == 1 ? "1 " + translateString("item")
                                      : writerInt(filesCount) + " " + translateString("items");
    uiTextFieldParams info = detail::textField("folderInfo", "0", writerInt((long long)height - 16), "100%",
                                               "15", "center", "grey", 11, count);
    out += writeTextField(info);
    out += endObjectXml();
    return out;
}

std::u16string uiBuilder::floatingThumbMarkup(const std::u16string& url, int x, int y, int width, int height)
{
    return utf8ToWideString(writeFloatingThumb(wideToUtf8String(url), x, y, width, height));
}

std::u16string uiBuilder::folderThumbMarkup(const std::u16string& url, const std::u16string& name, int x,
                                            int y, int width, int height, int folderID, int filesCount,
                                            bool visible, bool home, const std::u16string& onClick)
{
    return utf8ToWideString(writeFolderThumb(wideToUtf8String(url), wideToUtf8String(name), x, y, width,
                                             height, folderID, filesCount, visible, home,
                                             wideToUtf8String(onClick)));
}

} // namespace orvane
