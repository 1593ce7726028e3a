// Element writers: images, text fields, scroll and progress bars, clickable
// rects, the native input description, text rows, radio groups, note items
// and file thumbs. Each returns its markup and touches no builder stream.

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupWriter.h"
#include "markup/detail/WriterFields.h"

namespace orvane {

namespace {

using S = std::string;

// A value written between literal pieces of markup.
S esc(std::string_view text)
{
    // For markup pieced together by hand, as writeTextRow does for its icon. A quote in a path put
    // in raw could end the attribute early.
    return escapeAttribute(text);
}

} // namespace

// Used for clickable pictures: button images, note icons and thumbs. The main source is written in
// base64 under source64, while down and disabled are written as plain text.
std::string uiBuilder::writeImage(const uiImageButtonParams& p)
{
    S out = "<image";
    writeStringAttribute(out, "id", p.id);
    writeStringAttribute(out, "x", p.x);
    writeStringAttribute(out, "y", p.y);
    writeStringAttribute(out, "width", p.width);
    writeStringAttribute(out, "height", p.height);
    writeIntAttribute(out, "margin", p.margin);
    writeBoolAttribute(out, "transferAction", p.transferAction);
    writeStringAttribute(out, "align", p.align);
    // An empty source leaves the attribute out altogether, as for an image button that has only
    // its box and label.
    if (!p.source.empty()) writeStringAttribute(out, "source64", base64Encode(p.source));
    writeStringAttribute(out, "down", p.down);
    writeStringAttribute(out, "disabled", p.disabled);
    writeStringAttribute(out, "tooltip", p.tooltip);
    writeStringAttribute(out, "onClick", p.onClick);
    writeStringAttribute(out, "onHold", p.onHold);
    writeStringAttribute(out, "onRelease", p.onRelease);
    writeBoolAttribute(out, "isDown", p.isDown);
    writeFloatAttribute(out, "holdTriggerDelay", p.holdTriggerDelay);
    writeBoolAttribute(out, "preserveRatio", p.preserveRatio);
    // Added as it stands, inside the still open tag. The text must therefore be complete
    // attributes already, built with the same write helpers as writeFileThumb does; a bare value
    // here would break the element.
    out += p.extraAttributes;
    out += "></image>";
    return out;
}

// Returns a shadowed button box with one text field as its label. Because it only returns text, it
// serves both as an object of its own through addTextButton and as a child in the rename box and
// the note items.
std::string uiBuilder::writeHighlightButton(const uiHighlightButtonParams& p)
{
    uiObjectParams o;
    o.type = "button";
    if (!p.id.empty()) o.id = p.id;
    o.enabled = p.enabled;
    o.visible = p.visible;
    o.toggle = p.toggle;
    o.x = p.x;
    o.y = p.y;
    o.width = writerInt(p.width);
    o.height = writerInt(p.height);
    o.color = p.color;
    o.shadow = true;
    o.shadowSize = 4;
    // Left open because the highlight colours and the click action are attributes of the button;
    // the label can follow only once closeHBox has ended the tag.
    S out = beginObjectXml(o, false);
    writeStringAttribute(out, "overHighlight", p.overHighlight);
    writeStringAttribute(out, "clickHighlight", p.clickHighlight);
    writeStringAttribute(out, "onClick", p.onClick);
    out += closeHBox();

    uiTextFieldParams label;
    label.x = writerInt(p.labelX);
    assignText(label.y, "0");
    // The label is as wide as the button and centred in it, so a labelX other than 0 shifts the
    // caption off the middle by that amount.
    label.width = writerInt(p.width);
    label.height = "100%";
    label.align = "center";
    label.color = p.labelColor;
    label.fontSize = p.labelFontSize;
    label.weight = p.labelBold ? "bold" : "normal";
    label.text = p.labelText;
    out += writeTextField(label);
    out += endObjectXml();
    return out;
}

// Takes the record by non-const reference because it may raise background in it. Callers need a
// named, modifiable record, and one that is written twice keeps the raised flag unless it is reset
// in between.
std::string uiBuilder::writeTextField(uiTextFieldParams& p)
{
    S out = "<textField";
    writeStringAttribute(out, "x", p.x);
    writeStringAttribute(out, "y", p.y);
    writeStringAttribute(out, "width", p.width);
    writeStringAttribute(out, "height", p.height);
    writeStringAttribute(out, "id", p.id);
    writeStringAttribute(out, "align", p.align);
    writeStringAttribute(out, "color", p.color);
    // Both forms of the text are passed on. A caller that fills text64 has to clear text itself,
    // as writeNoteItem does, because the default text is not empty.
    writeStringAttribute(out, "text64", p.text64);
    writeStringAttribute(out, "text", p.text);
    writeStringAttribute(out, "tooltip", p.tooltip);
    writeStringAttribute(out, "emptyValue", p.emptyValue);
    writeIntAttribute(out, "fontSize", p.fontSize);
    writeStringAttribute(out, "weight", p.weight);
    writeBoolAttribute(out, "number", p.number);
    writeIntAttribute(out, "numberMinValue", p.numberMinValue);
    writeIntAttribute(out, "numberMaxValue", p.numberMaxValue);
    writeIntAttribute(out, "maximumCount", p.maximumCount);
    writeBoolAttribute(out, "multiline", p.multiline);
    writeBoolAttribute(out, "native", p.native);
    writeBoolAttribute(out, "topmost", p.topmost);
    // A field that is neither editable nor multiline gets no editCallback, yet the callback is
    // still used as the fallback for changedCallback just below. A plain label with only
    // editCallback set therefore comes out with changedCallback alone.
    if (p.editable || p.multiline) writeStringAttribute(out, "editCallback", p.editCallback);
    writeStringAttribute(out, "changedCallback",
                         p.changedCallback.empty() ? p.editCallback : p.changedCallback);
    writeBoolAttribute(out, "editable", p.editable);
    writeBoolAttribute(out, "centerVertically", p.centerVertically);
    writeStringAttribute(out, "backgroundColor", p.backgroundColor);
    // This attribute follows from the colour being set. The record's background flag is a separate
    // matter: it ends up in notexture further down.
    if (!p.backgroundColor.empty()) writeBoolAttribute(out, "background", true);
    // Fields that edit, wrap or hold numbers are drawn without a texture;
    // the record keeps the raised flag, as callers that reuse it expect.
    if (!p.background && (p.multiline || p.editable || p.number)) p.background = true;
    // Applies to plain labels as well, whatever the record says, and this raise stays in the
    // caller's record too.
    if (forceNoTexture()) p.background = true;
    writeBoolAttribute(out, "notexture", p.background);
    out += "></textField>";
    return out;
}

// The version without actions: it has no click, hold or release, and its source is written as
// plain text rather than base64. addImageSticker uses it for its picture.
std::string uiBuilder::writeSimpleImage(const uiImageParams& p)
{
    S out = "<image";
    writeStringAttribute(out, "id", p.id);
    writeStringAttribute(out, "x", p.x);
    writeStringAttribute(out, "y", p.y);
    writeStringAttribute(out, "width", p.width);
    writeStringAttribute(out, "height", p.height);
    writeIntAttribute(out, "margin", p.margin);
    writeStringAttribute(out, "align", p.align);
    writeStringAttribute(out, "source", p.source);
    writeStringAttribute(out, "tooltip", p.tooltip);
    writeBoolAttribute(out, "preserveRatio", p.preserveRatio);
    out += "></image>";
    return out;
}

std::string uiBuilder::writeScrollBar(const uiScrollBarParams& p)
{
    S out = "<scrollBar";
    writeStringAttribute(out, "id", p.id);
    writeStringAttribute(out, "x", p.x);
    writeStringAttribute(out, "y", p.y);
    writeStringAttribute(out, "width", p.width);
    writeStringAttribute(out, "height", p.height);
    writeBoolAttribute(out, "horizontal", p.horizontal);
    // Derived from the same flag as the attribute before it, so the two cannot disagree.
    writeStringAttribute(out, "orientation", p.horizontal ? "horizontal" : "vertical");
    writeStringAttribute(out, "change", p.change);
    writeIntAttribute(out, "range", p.range);
    writeFloatAttribute(out, "incrementPerStep", p.incrementPerStep);
    writeStringAttribute(out, "align", p.align);
    writeStringAttribute(out, "color", p.color);
    writeStringAttribute(out, "body", p.body);
    writeStringAttribute(out, "cursor", p.cursor);
    writeStringAttribute(out, "cursorDown", p.cursorDown);
    writeStringAttribute(out, "minusButton", p.minusButton);
    writeStringAttribute(out, "plusButton", p.plusButton);
    writeIntAttribute(out, "barThickness", p.barThickness);
    out += "></scrollBar>";
    return out;
}

std::string uiBuilder::writeProgressBar(const uiProgressBarParams& p)
{
    S out = "<progressBar";
    writeStringAttribute(out, "id", p.id);
    writeStringAttribute(out, "x", p.x);
    writeStringAttribute(out, "y", p.y);
    writeStringAttribute(out, "width", p.width);
    // The height is text and may be a percentage, so the label's share is joined on as an
    // expression instead of being added here: a height of 20 with a labelHeight of 14 becomes
    // 20+14. Without a label the height goes out unchanged.
    writeStringAttribute(out, "height",
                         p.label.empty() ? p.height : p.height + "+" + writerInt(p.labelHeight));
    writeIntAttribute(out, "range", p.range);
    writeStringAttribute(out, "color", p.color);
    writeStringAttribute(out, "borderColor", p.borderColor);
    writeStringAttribute(out, "background", p.background);
    writeStringAttribute(out, "textColor", p.textColor);
    writeIntAttribute(out, "value", p.value);
    writeIntAttribute(out, "spacing", p.spacing);
    writeIntAttribute(out, "margin", p.margin);
    writeIntAttribute(out, "barThickness", p.barThickness);
    writeIntAttribute(out, "cornerSize", p.cornerSize);
    writeIntAttribute(out, "fontSize", p.fontSize);
    writeBoolAttribute(out, "showPercentage", p.showPercentage);
    writeBoolAttribute(out, "visible", p.visible);
    writeBoolAttribute(out, "percentOutside", false);
    // The same condition as for the height above. Keep the two in step, or the bar reserves room
    // for a label that is not written, or writes one without room.
    if (!p.label.empty()) {
        writeStringAttribute(out, "label", p.label);
        writeStringAttribute(out, "labelAlign", p.labelAlign);
        writeIntAttribute(out, "labelFontSize", p.labelFontSize);
        writeIntAttribute(out, "labelHeight", p.labelHeight);
    }
    out += "></progressBar>";
    return out;
}

// Returns the rect as a string for use inside another object, as the panel of the rename box. It
// is always positioned absolutely, and sizes are text, so offsets from 50% can be passed in.
std::string uiBuilder::writeClickableRect(bool enabled, const std::string& id, const std::string& x,
                                          const std::string& y, const std::string& width,
                                          const std::string& height, const std::string& color,
                                          const std::string& onClick)
{
    uiObjectParams o;
    o.type = "rect";
    o.id = id;
    o.enabled = enabled;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = height;
    o.color = color;
    o.align = "absolute";
    // writeElement with false leaves the start tag open, so onClick can still be added. The tag is
    // then ended by hand below, and the literal end tag there has to match the type set above.
    S out = writeElement(o, false);
    writeStringAttribute(out, "onClick", onClick);
    out += "></rect>";
    return out;
}

// Nothing here is logged: a secret field's text travels in this description.
std::string uiBuilder::inputFieldMarkup(const std::string& /*name*/, bool number, bool multiline,
                                        bool topmost, int x, int y, int width, int height,
                                        const std::string& text, int maxCharacters, int numberMinValue,
                                        int numberMaxValue, const std::string& emptyValue, int cursorPosition,
                                        bool native, const std::string& font, int fontSize,
                                        const std::string& backgroundColor, const std::string& textColor,
                                        const std::string& selectionColor, const std::string& onReturn,
                                        const std::string& onChanged, bool secret)
{
    // One childless root element carries the whole description. Position and size are plain ints
    // here, not the text expressions the other writers accept, so a caller has to work out
    // percentages beforehand.
    S out = "<root";
    writeIntAttribute(out, "x", x);
    writeIntAttribute(out, "y", y);
    writeIntAttribute(out, "width", width);
    writeIntAttribute(out, "height", height);
    writeBoolAttribute(out, "topmost", topmost);
    writeStringAttribute(out, "text", text);
    writeStringAttribute(out, "emptyValue", emptyValue);
    writeBoolAttribute(out, "number", number);
    writeIntAttribute(out, "numberMinValue", numberMinValue);
    writeIntAttribute(out, "numberMaxValue", numberMaxValue);
    writeBoolAttribute(out, "multiline", multiline);
    writeIntAttribute(out, "maxCharacters", maxCharacters);
    writeIntAttribute(out, "cursorPosition", cursorPosition);
    writeStringAttribute(out, "font", font);
    writeIntAttribute(out, "fontSize", fontSize);
    writeStringAttribute(out, "backgroundColor", backgroundColor);
    writeStringAttribute(out, "textColor", textColor);
    writeStringAttribute(out, "selectionColor", selectionColor);
    writeStringAttribute(out, "onReturn", onReturn);
    writeStringAttribute(out, "onChanged", onChanged);
    writeBoolAttribute(out, "native", native);
    writeBoolAttribute(out, "secret", secret);
    out += "/>";
    return out;
}

// A bordered row made of an editable field and, if there is an icon source, a picture at its right
// end. addTextRect files the result as an object.
std::string uiBuilder::writeTextRow(const uiTextRowParams& p)
{
    uiObjectParams o;
    o.type = "rect";
    o.id = p.id;
    o.x = p.x;
    o.y = p.y;
    o.width = p.width;
    o.height = writerInt(p.height);
    o.color = p.color;
    o.borderColor = p.borderColor;
    o.visible = true;
    o.align = "absolute";
    S out = beginObjectXml(o, true);

    uiTextFieldParams field;
    // The row keeps the plain id and its field gets the suffix, the same scheme as addLabel.
    field.id = p.id + "Text";
    field.x = "2";
    field.y = "0";
    // Keeps the icon's strip free: an iconWidth of 18 gives 100%-18. The width is taken off even
    // when no icon source is set, so a row without an icon wants an iconWidth of 0 to use its full
    // length.
    field.width = "100%-" + writerInt(p.iconWidth);
    field.height = "100%";
    field.align = "left";
    field.color = p.textColor;
    field.fontSize = p.fontSize;
    field.weight = "normal";
    // Cleared on purpose: the fields' default text is a space, and an empty row would otherwise
    // start with one.
    field.text.clear();
    field.editCallback = p.editAction;
    field.topmost = p.topmost;
    field.editable = true;
    out += writeTextField(field);

    if (!p.iconSource.empty()) {
        const S size = writerInt(p.iconWidth);
        out += "<image align='absolute'";
        out += " x = '100%-" + size + "'";
        // Centres the icon in the row: a height of 24 with an icon of 16 gives y 4. An odd
        // difference loses its half, and an icon taller than the row gets a negative y and sticks
        // out equally above and below.
        out += " y = '" + writerInt((p.height - p.iconHeight) / 2) + "'";
        out += " width ='" + size + "'";
        out += " height = '" + writerInt(p.iconHeight) + "'";
        out += " source = '" + esc(p.iconSource) + "'";
        // The same picture serves the pressed and disabled states, so the icon does not change
        // with them.
        out += " down = '" + esc(p.iconSource) + "'";
        out += " disabled = '" + esc(p.iconSource) + "'";
        out += "/>";
    }
    out += endObjectXml();
    return out;
}

// Writes the group element and then one radioButton per label, laid out in a row or a column. The
// number of labels decides how many buttons there are; data entries beyond that are not written.
std::string uiBuilder::writeRadio(const uiRadioParams& p)
{
    uiObjectParams o;
    o.type = "radio";
    o.id = p.id;
    o.x = p.x;
    o.y = p.y;
    o.width = p.width;
    o.height = writerInt(p.height);
    o.color = p.color;
    o.cornerSize = p.cornerSize;
    o.enabled = true;
    o.visible = p.visible;
    S out = beginObjectXml(o, false);
    writeStringAttribute(out, "onChanged", p.onChanged);
    writeIntAttribute(out, "selection", p.selection);
    out += closeHBox();

    // The first button is set in by 4 along the direction the group runs in and starts at 0 across
    // it.
    long long x = p.horizontal ? 4 : 0;
    long long y = p.horizontal ? 0 : 4;
    for (std::size_t i = 0; i < p.labels.size(); ++i) {
        const std::string& label = p.labels[i];
        // An estimate from the length, not a measurement: 6 per char plus 22. The label Left gives
        // 46, so in a row the next button starts at 4 + 46 = 50. size() counts bytes, so a letter
        // that takes two in UTF-8 counts twice.
        const long long width = 6 * (long long)label.size() + 22;
        out += "<radioButton";
        writeIntAttribute(out, "x", x);
        writeIntAttribute(out, "y", y);
        writeIntAttribute(out, "width", width);
        // A row's buttons take the height of the group. In a column the height is 24, the same as
        // the step down below, so the buttons touch without overlapping; change both together.
        writeIntAttribute(out, "height", p.horizontal ? p.height : 24);
        writeStringAttribute(out, "color", p.textColor);
        writeStringAttribute(out, "text", label);
        // A label without data gets none rather than a read past the list.
        writeStringAttribute(out, "data", i < p.data.size() ? p.data[i] : S());
        writeBoolAttribute(out, "centerVertically", true);
        writeStringAttribute(out, "onIcon", "toolbar/radio_on.png");
        writeStringAttribute(out, "offIcon", "toolbar/radio_off.png");
        // Counted from 0, from the same value as the group's selection attribute. A selection
        // outside the list, such as -1, marks no button; the cast keeps the comparison signed.
        writeBoolAttribute(out, "selected", (long long)i == p.selection);
        out += "></radioButton>";
        if (p.horizontal)
            x += width;
        else
            y += 24;
    }
    out += endObjectXml();
    return out;
}

// Builds one note: the frame with its highlights, the icon, the optional delete button and FX
// mark, the text, the name and date lines, and the hidden buttons. Child ids such as text and done
// are the same in each note, so the note is told apart by noteID on the frame and by the number
// put into the callbacks.
std::string uiBuilder::writeNoteItem(int noteID, int x, int y, const std::string& width, int height,
                                     const std::string& text, const std::string& date,
                                     const std::string& iconSource, const std::string& userName, bool isReply,
                                     bool canDelete, bool isFX)
{
    // Kept as text because it is joined into the callbacks: note 7 gives deleteNote(7) and
    // updateNoteField(7?*).
    const S id = writerInt(noteID);
    uiObjectParams o;
    o.type = "noteItem";
    o.x = writerInt(x);
    o.y = writerInt(y);
    o.width = width;
    o.height = writerInt(height);
    o.color = "rgba(100%,100%,100%,100%)";
    o.visible = true;
    o.shadow = false;
    o.cornerSize = 0;
    S out = beginObjectXml(o, false);
    writeIntAttribute(out, "noteID", noteID);
    writeStringAttribute(out, "overHighlight", "rgba(0%,90%,90%,80%)");
    writeStringAttribute(out, "clickHighlight", "rgba(90%,90%,0%,80%)");
    out += closeHBox();

    uiImageButtonParams icon;
    icon.x = "12";
    icon.y = "4";
    icon.width = "32";
    icon.height = "32";
    icon.source = iconSource;
    icon.margin = 2;
    out += writeImage(icon);

    if (canDelete) {
        uiImageButtonParams remove;
        remove.x = "12";
        remove.y = "38";
        remove.width = "16";
        remove.height = "16";
        remove.source = "toolbar/but_delete.png";
        remove.margin = 0;
        remove.transferAction = false;
        remove.onClick = "deleteNote(" + id + ")";
        out += writeImage(remove);
    }
    if (isFX) {
        uiTextFieldParams logo =
            detail::textField("fxLogo", "100%-60", "35", "60", "40", "left", "grey", 12, "FX", "bold");
        logo.backgroundColor = "white";
        logo.centerVertically = false;
        out += writeTextField(logo);
    }

    uiTextFieldParams body;
    body.id = "text";
    body.x = "48";
    body.y = "28";
    // The text starts at 48, so 100%-110 ends it 62 short of the right edge, just clear of the FX
    // mark that begins at 100%-60. Without the mark it may run on to 17 from the edge. Moving the
    // mark means changing this width as well.
    body.width = isFX ? "100%-110" : "100%-65";
    body.height = "100%-28";
    body.align = "left";
    body.color = "black";
    body.weight = "normal";
    body.fontSize = 13;
    // In base64 the quotes and angle brackets of a user's note do not appear in the attribute, so
    // they cannot disturb the markup.
    body.text64 = base64Encode(text);
    body.text.clear(); // an empty note reads back empty, not as the fields' default space
    body.multiline = true;
    // Not editable at first, but multiline alone is enough for writeTextField to write the
    // editCallback and to set notexture.
    body.editable = false;
    body.backgroundColor = "white";
    body.centerVertically = false;
    body.editCallback = "updateNoteField(" + id + "?*)";
    out += writeTextField(body);

    // The loop variable is a copy, and has to be: elements of a braced list are const, while
    // writeTextField needs a record it can modify. The name takes the left of the top line, the
    // date the right.
    for (uiTextFieldParams line :
         {detail::textField("userName", "48", "3", "200", "20", "left", "grey", 12, userName),
          detail::textField("noteDate", "100%-140", "3", "130", "20", "right", "grey", 12, date)}) {
        line.backgroundColor = "white";
        line.centerVertically = false;
        out += writeTextField(line);
    }

    // Holds what the two buttons below have in common. Both are written with visible off, so their
    // close positions, y 57 and 60, do not show together from the start.
    uiHighlightButtonParams button;
    button.enabled = true;
    button.toggle = false;
    button.visible = false;
    button.x = "2";
    button.labelX = 0;
    button.labelFontSize = 11;
    button.labelBold = true;
    // A reply gets no Reply button of its own, so by this writer's buttons answers go one level
    // deep.
    if (!isReply) {
        // Lives until the end of this block, so it covers the Reply button's label and not the
        // Done button, which has to stay outside the braces.
        ForceNoTextureScope noTexture;
        // A copy, so Reply's colours and size do not leak into the record that Done is made from.
        uiHighlightButtonParams reply = button;
        reply.id = "reply";
        reply.onClick = "replyToNote(" + id + ")";
        reply.y = "57";
        reply.width = 30;
        reply.height = 20;
        // Only the caption is translated. The id and the callback name stay fixed, since other
        // code has to find the button by them in any language.
        reply.labelText = translateString("Reply");
        reply.labelColor = "grey";
        reply.color = "white";
        reply.overHighlight = "light grey";
        reply.clickHighlight = "dark grey";
        out += writeHighlightButton(reply);
    }
    // The last use of the shared record, so it is filled directly. This button is written for
    // notes and replies alike.
    button.id = "done";
    button.onClick = "doneEditingNote(" + id + ")";
    button.y = "60";
    button.width = 40;
    button.height = 20;
    button.labelText = translateString("DONE");
    button.labelColor = "white";
    button.color = "dark grey";
    button.overHighlight = "black";
    button.clickHighlight = "dark grey";
    out += writeHighlightButton(button);
    out += endObjectXml();
    return out;
}

// The dark tile of a file or folder, with its name and url on the frame.
std::string uiBuilder::writeThumbFrame(const char* nameAttribute, const std::string& name,
                                       const std::string& url, int x, int y, int width, int height,
                                       bool visible)
{
    uiObjectParams o; // the id it was made with
    o.type = "thumb";
    o.x = writerInt(x);
    o.y = writerInt(y);
    o.width = writerInt(width);
    o.height = writerInt(height);
    o.color = "rgba(10%,10%,10%,80%)";
    o.borderColor = "rgba(10%,10%,10%,80%)";
    o.shadow = false;
    o.cornerSize = 0;
    o.visible = visible;
    o.align = "absolute";
    S out = beginObjectXml(o, false);
    // The caller picks the attribute's name, which lets different kinds of tile share this frame;
    // writeFileThumb passes imageName. It is used as the name itself, so it must be a valid one.
    writeStringAttribute(out, nameAttribute, name);
    writeStringAttribute(out, "url", url);
    writeStringAttribute(out, "overHighlight", "rgba(30%,30%,30%,80%)");
    writeStringAttribute(out, "clickHighlight", "rgba(10%,10%,10%,100%)");
    // Ends only the start tag. The caller goes on to add the children and must finish with
    // endObjectXml, as writeFileThumb does; without that the thumb element stays open.
    out += closeHBox();
    return out;
}

// Puts an icon and up to two centred text lines on the frame. The shortened name is for display
// only: the frame receives the full name and url, so nothing that reads them is affected by the
// cut.
std::string uiBuilder::writeFileThumb(const std::string& url, const std::string& name,
                                      const std::string& revision, int x, int y, int width, int height,
                                      int fileID, int pageNumber, int proofImageID, int folderID,
                                      bool visible, const std::string& fileOpenIcon,
                                      const std::string& fileCloseIcon, const std::string& onClick,
                                      bool isClone)
{
    const S shortName = truncateTextToWidth(11, name, nullptr, "...", width);
    // The full name becomes a tooltip only if it was shortened; a name that fits leaves the
    // tooltip empty.
    const S tooltip = shortName != name ? name : S();

    S out = writeThumbFrame("imageName", name, url, x, y, width, height, visible);

    uiImageButtonParams icon;
    // The icon gives up 30 in each direction. A thumb of 150 by 180 gets an icon of 120 by 150,
    // centred by its align setting.
    icon.width = writerInt(width - 30);
    icon.height = writerInt(height - 30);
    icon.align = "center";
    // The url is treated as a folder: docs/plan leads to docs/plan/icon.jpg. It must come without
    // a trailing slash, or the path gets two. writeImage then encodes the whole path in base64.
    icon.source = url + "/icon.jpg";
    icon.onClick = onClick;
    icon.margin = 2;
    icon.preserveRatio = true;
    icon.transferAction = true;
    // These attributes have no fields in the image record, so they are gathered in
    // extraAttributes, which writeImage copies into the tag as they are. They must all be added
    // before that call.
    writeIntAttribute(icon.extraAttributes, "fileID", fileID);
    writeIntAttribute(icon.extraAttributes, "proofImageID", proofImageID);
    writeIntAttribute(icon.extraAttributes, "pageNumber", pageNumber);
    writeIntAttribute(icon.extraAttributes, "folderID", folderID);
    writeStringAttribute(icon.extraAttributes, "fileOpenIcon", fileOpenIcon);
    writeStringAttribute(icon.extraAttributes, "fileCloseIcon", fileCloseIcon);
    out += writeImage(icon);

    // The text lines are placed from the bottom: in a thumb 180 high the name starts at 150 and
    // the revision at 164.
    const S nameY = writerInt((long long)height - 30);
    // A clone shows the translated word CLONE in larger, greyer type where the name would stand.
    uiTextFieldParams label =
        isClone ? detail::textField("thumbName", "0", nameY, "100%", "15", "center", "light gray", 16,
                                    translateString("CLONE"))
                : detail::textField("thumbName", "0", nameY, "100%", "15", "center", "white", 11, shortName);
    // Set for clones too, so a clone whose name is too long for the width still offers it in full,
    // while a shorter name gives no tooltip.
    label.tooltip = tooltip;
    out += writeTextField(label);
    // A clone has no revision line, so the strip below its caption stays empty.
    if (!isClone) {
        uiTextFieldParams line = detail::textField("thumbRevision", "0", writerInt((long long)height - 16),
                                                   "100%", "15", "center", "white", 11, revision);
        out += writeTextField(line);
    }
    out += endObjectXml();
    return out;
}

// The UTF-16 form of writeFileThumb: texts are converted to UTF-8 on the way in and the finished
// markup back on the way out. Shortening, translation and encoding thus happen on UTF-8 in one
// place, and numbers and flags pass through unchanged.
std::u16string uiBuilder::fileThumbMarkup(const std::u16string& url, const std::u16string& name,
                                          const std::u16string& revision, int x, int y, int width, int height,
                                          int fileID, int pageNumber, int proofImageID, int folderID,
                                          bool visible, const std::u16string& fileOpenIcon,
                                          const std::u16string& fileCloseIcon, const std::u16string& onClick,
                                          bool isClone)
{
    return utf8ToWideString(writeFileThumb(
        wideToUtf8String(url), wideToUtf8String(name), wideToUtf8String(revision), x, y, width, height,
        fileID, pageNumber, proofImageID, folderID, visible, wideToUtf8String(fileOpenIcon),
        wideToUtf8String(fileCloseIcon), wideToUtf8String(onClick), isClone));
}

} // namespace orvane
