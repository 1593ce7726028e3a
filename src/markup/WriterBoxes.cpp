// Object writers that each file one object64: image and text buttons, input
// and label boxes, stickers, the HSL picker, clickable rects, spacers, the
// zoom-style scroller, the rename box, menu entries, and the wrappers of the
// other element writers.

#include "markup/AttributeValues.h"
#include "markup/MarkupWriter.h"
#include "markup/detail/WriterFields.h"

namespace orvane {

namespace {

using S = std::string;

// Appends finished objects to the builder's body, one per call. Composite objects are spelled out
// here: a uiObjectParams record goes to beginObject64, the start tag, any children and the end tag
// are added to myBody, and endObject64 closes the bracket. Objects with an element writer of their
// own go through fileObject instead, which gets a type, an id and a callback returning the markup.
// Where beginObjectXml is passed false, the start tag stays open for extra attributes until
// closeHBox ends it, so those attributes must come in between.
const char* const kTransparent = "rgba(0%,0%,0%,0%)";

// Only fills the record; writeHighlightButton turns it into markup. The box and highlight colours
// are fixed here, so addTextButton and the rename box's button look alike and a caller picks just
// the label's colour. labelX, fontSize, width and height are all plain ints, so a swapped pair
// would compile unnoticed.
uiHighlightButtonParams textButton(bool enabled, const S& id, const S& onClick, bool toggle, bool visible,
                                   const S& x, const S& y, int width, int height, const S& labelText,
                                   int labelX, int fontSize, const S& labelColor, bool bold)
{
    uiHighlightButtonParams b;
    b.enabled = enabled;
    b.id = id;
    b.onClick = onClick;
    b.toggle = toggle;
    b.visible = visible;
    b.x = x;
    b.y = y;
    b.width = width;
    b.height = height;
    b.labelText = labelText;
    b.labelX = labelX;
    b.labelFontSize = fontSize;
    b.labelColor = labelColor;
    b.labelBold = bold;
    b.color = "rgba(15%,15%,15%,100%)";
    b.overHighlight = "rgba(40%,40%,40%,100%)";
    b.clickHighlight = "rgba(0%,0%,90%,100%)";
    return b;
}

} // namespace

// The button is a transparent box with one image child. The click and release actions go on the
// image alone, and the box is given the same width and height as the image.
void uiBuilder::addSimpleImageButton(bool enabled, const S& id, const S& source, const S& down,
                                     const S& disabled, const S& onClick, const S& onRelease,
                                     const S& tooltip, bool toggle, const S& x, const S& y, int width,
                                     int height, bool visible)
{
    uiObjectParams o;
    o.type = "button";
    // An empty id leaves the one the record was constructed with, rather than blanking it.
    if (!id.empty()) o.id = id;
    o.enabled = enabled;
    o.visible = visible;
    o.x = x;
    o.y = y;
    o.width = writerInt(width);
    o.height = writerInt(height);
    o.color = kTransparent;
    o.toggle = toggle;
    beginObject64(o);
    myBody += beginObjectXml(o, true);
    uiImageButtonParams image;
    image.x = writerInt(1);
    image.y = writerInt(1);
    image.width = writerInt(width);
    image.height = writerInt(height);
    image.source = source;
    image.down = down;
    image.disabled = disabled;
    image.tooltip = tooltip;
    image.margin = 0;
    image.onClick = onClick;
    image.onRelease = onRelease;
    image.transferAction = false;
    myBody += writeImage(image);
    myBody += endObjectXml();
    endObject64();
}

void uiBuilder::addTextButton(bool enabled, const S& id, const S& onClick, bool toggle, bool visible,
                              const S& x, const S& y, int width, int height, const S& labelText, int labelX,
                              int fontSize, const S& labelColor, bool bold)
{
    // The callback captures the arguments by reference, so it may run only while this call lasts
    // and must not be stored. The id is passed twice: once for fileObject and once inside the
    // button record.
    fileObject(
        "button", id,
        [&] {
            return writeHighlightButton(textButton(enabled, id, onClick, toggle, visible, x, y, width, height,
                                                   labelText, labelX, fontSize, labelColor, bold));
        },
        false);
}

// Like addSimpleImageButton, but with a hold action, an optional text label beside the image and a
// box that leaves a border round it. Box, image and label share one object, so they are opened and
// closed together.
void uiBuilder::addImageButton(bool enabled, const S& id, const S& source, const S& down, const S& disabled,
                               const S& onClick, const S& onHold, const S& tooltip, bool toggle, const S& x,
                               const S& y, int width, int height, bool visible, bool hasLabel,
                               const S& labelId, const S& labelText, int labelX, int labelY,
                               int labelFontSize, const S& labelColor, bool labelBold, bool maskOverPrevious,
                               float holdTriggerDelay)
{
    uiObjectParams o;
    o.type = "button";
    if (!id.empty()) o.id = id;
    o.enabled = enabled;
    o.visible = visible;
    o.x = x;
    o.y = y;
    // The image sits at 1, 1 inside a box two pixels larger.
    o.width = writerInt((long long)width + 2);
    o.height = writerInt((long long)height + 2);
    o.color = kTransparent;
    o.toggle = toggle;
    o.maskOverPrevious = maskOverPrevious;
    beginObject64(o);
    myBody += beginObjectXml(o, false);
    // Without a picture the button element itself also carries the click and hold actions. They
    // have to be written before closeHBox, while the start tag is still open; the image below
    // receives them in either case.
    if (source.empty()) {
        writeStringAttribute(myBody, "onClick", onClick);
        writeStringAttribute(myBody, "onHold", onHold);
        writeFloatAttribute(myBody, "holdTriggerDelay", holdTriggerDelay);
    }
    myBody += closeHBox();

    uiImageButtonParams image;
    image.x = writerInt(1);
    image.y = writerInt(1);
    image.width = writerInt(width);
    image.height = writerInt(height);
    image.source = source;
    image.down = down;
    image.disabled = disabled;
    image.tooltip = tooltip;
    image.margin = 0;
    image.onClick = onClick;
    image.onHold = onHold;
    image.holdTriggerDelay = holdTriggerDelay;
    image.transferAction = true;
    myBody += writeImage(image);

    // The label is a second child of the same button, so it must be written before endObjectXml.
    // Its width stays 200 however wide the button is, while its height follows the parent through
    // 100%.
    if (hasLabel) {
        uiTextFieldParams label;
        label.id = labelId;
        label.x = writerInt(labelX);
        label.y = writerInt(labelY);
        label.width = "200";
        label.height = "100%";
        label.align = "left";
        label.color = labelColor;
        label.fontSize = labelFontSize;
        label.weight = labelBold ? "bold" : "normal";
        label.text = labelText;
        myBody += writeTextField(label);
    }
    myBody += endObjectXml();
    endObject64();
}

// Converts each UTF-16 text to UTF-8 and forwards, so the markup is defined in one place. The long
// run of strings has to keep the order of addImageButton, since the compiler cannot tell one
// string argument from another.
void uiBuilder::addImageButtonW(bool enabled, const std::u16string& id, const std::u16string& source,
                                const std::u16string& down, const std::u16string& disabled,
                                const std::u16string& onClick, const std::u16string& onHold,
                                const std::u16string& tooltip, bool toggle, const std::u16string& x,
                                const std::u16string& y, int width, int height, bool visible, bool hasLabel,
                                const std::u16string& labelId, const std::u16string& labelText, int labelX,
                                int labelY, int labelFontSize, const std::u16string& labelColor,
                                bool labelBold, bool maskOverPrevious, float holdTriggerDelay)
{
    addImageButton(enabled, wideToUtf8String(id), wideToUtf8String(source), wideToUtf8String(down),
                   wideToUtf8String(disabled), wideToUtf8String(onClick), wideToUtf8String(onHold),
                   wideToUtf8String(tooltip), toggle, wideToUtf8String(x), wideToUtf8String(y), width, height,
                   visible, hasLabel, wideToUtf8String(labelId), wideToUtf8String(labelText), labelX, labelY,
                   labelFontSize, wideToUtf8String(labelColor), labelBold, maskOverPrevious,
                   holdTriggerDelay);
}

// This wrapper and those down to addTextRect leave the markup to the element writer and leave off
// fileObject's last argument, which addTextButton and addMenuEntry pass as false. The record is
// captured by reference and is not copied here.
void uiBuilder::addColorPicker(const uiColorPickerParams& picker)
{
    fileObject("colorPicker", picker.id, [&] { return writeColorPicker(picker); });
}

void uiBuilder::addComboBox(const uiComboBoxParams& combo)
{
    fileObject("comboBox", combo.id, [&] { return writeComboBox(combo); });
}

void uiBuilder::addListView(const uiListViewParams& list)
{
    fileObject("listView", list.id, [&] { return writeListView(list); });
}

void uiBuilder::addRadio(const uiRadioParams& radio)
{
    fileObject("radio", radio.id, [&] { return writeRadio(radio); });
}

void uiBuilder::addTextRect(const uiTextRowParams& row)
{
    // The type given here has to agree with the element: writeTextRow makes a rect that carries
    // the same row.id.
    fileObject("rect", row.id, [&] { return writeTextRow(row); });
}

// Places one row and moves y on to the next. The entry is a copy, so its position, width and
// separator flag can be overwritten without touching the caller's list; whatever the caller had
// set in those fields is ignored.
void uiBuilder::addMenuEntry(contextMenuItem entry, int& y, bool separatorAfter)
{
    entry.x = writerInt(5);
    // With x at 5, giving up 10 of the width leaves 5 free on either side.
    entry.width = "100%-10";
    entry.y = writerInt(y);
    entry.separatorAfter = separatorAfter;
    fileObject(
        "rect", entry.entryId, [&] { return writeListItem(entry); }, false);
    // The step equals kRowHeight in writeContextMenu, which sizes the menu's box. Change both
    // together, or the rows and the box drift apart by the difference for each entry.
    y += 26;
}

// The two callbacks are attributes of the picker element itself, so the tag is kept open for them
// and the object has no children. Unlike the image buttons, an empty id is stored as given.
void uiBuilder::addHSLPicker(const S& id, const S& x, const S& y, int width, int height, const S& color,
                             const S& colorChanged, const S& applyChange, bool visible)
{
    uiObjectParams o;
    o.type = "hslPicker";
    o.id = id;
    o.enabled = true;
    o.x = x;
    o.y = y;
    o.width = writerInt(width);
    o.height = writerInt(height);
    o.color = color;
    o.visible = visible;
    beginObject64(o);
    myBody += beginObjectXml(o, false);
    writeStringAttribute(myBody, "applyChange", applyChange);
    writeStringAttribute(myBody, "colorChanged", colorChanged);
    myBody += closeHBox();
    myBody += endObjectXml();
    endObject64();
}

// The frame both stickers share: centred on their position, taking events
// while hidden.
static uiObjectParams stickerBox(const S& id, const S& x, const S& y, int width, int height, int cornerSize,
                                 const S& color, bool draggable)
{
    // objectBox takes its sizes as text, hence the conversion. The flags set below override
    // whatever it chose for them, so they have to follow this call.
    uiObjectParams o = detail::objectBox("sticker", id, x, y, writerInt(width), writerInt(height), color);
    o.enabled = true;
    o.cornerSize = cornerSize;
    o.draggable = draggable;
    o.visible = true;
    o.positionCentered = true;
    o.mouseEventsOnInvisible = true;
    return o;
}

// A sticker with one picture inside. The image is given the full size of the box and keeps clear
// of the edge by its margin of 5, so the two sizes should be changed together.
void uiBuilder::addImageSticker(const S& id, const S& source, const S& x, const S& y, int width, int height,
                                int cornerSize, const S& color, bool draggable)
{
    uiObjectParams o = stickerBox(id, x, y, width, height, cornerSize, color, draggable);
    beginObject64(o);
    myBody += beginObjectXml(o, true);
    uiImageParams image;
    // A sticker named map holds an image named map_image, so the two elements can be told apart by
    // id.
    image.id = id + "_image";
    image.width = writerInt(width);
    image.height = writerInt(height);
    image.source = source;
    image.margin = 5;
    myBody += writeSimpleImage(image);
    myBody += endObjectXml();
    endObject64();
}

// The same frame with no child: the start tag is closed at once and the end tag follows, leaving a
// plain coloured shape.
void uiBuilder::addSticker(const S& id, const S& x, const S& y, int width, int height, int cornerSize,
                           const S& color, bool draggable)
{
    uiObjectParams o = stickerBox(id, x, y, width, height, cornerSize, color, draggable);
    beginObject64(o);
    myBody += beginObjectXml(o, true);
    myBody += endObjectXml();
    endObject64();
}

// Files the rect as an object of its own, with shadow and priority. writeClickableRect is the
// counterpart that returns a string, for a rect nested inside another object. Width and height are
// text here, so expressions such as 100%-10 pass through.
void uiBuilder::addClickableRect(bool enabled, const S& id, const S& x, const S& y, const S& width,
                                 const S& height, const S& color, const S& onClick, bool shadow, int priority)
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
    o.shadow = shadow;
    o.priority = priority;
    beginObject64(o);
    myBody += beginObjectXml(o, false);
    writeStringAttribute(myBody, "onClick", onClick);
    myBody += closeHBox();
    myBody += endObjectXml();
    endObject64();
}

// Sets nothing but the type, the size and the dynamic flag. The id, position and other settings
// stay as the record's constructor left them.
void uiBuilder::addSpacer(const S& width, const S& height, bool dynamic)
{
    uiObjectParams o;
    o.type = "spacer";
    o.width = width;
    o.height = height;
    o.dynamic = dynamic;
    beginObject64(o);
    myBody += beginObjectXml(o, true);
    myBody += endObjectXml();
    endObject64();
}

void uiBuilder::addSpacerW(const std::u16string& width, const std::u16string& height, bool dynamic)
{
    addSpacer(wideToUtf8String(width), wideToUtf8String(height), dynamic);
}

// A coloured rect with an editable text field inside. The field takes the caller's id and the rect
// gets the suffix, so id refers to the element that holds the text: name gives a field name in a
// rect nameBox. addLabel does it the other way round.
void uiBuilder::addInputBox(bool enabled, const S& id, bool number, int maximumCount, const S& x, const S& y,
                            int width, int height, bool topmost, const S& text, const S& emptyValue,
                            const S& editCallback, const S& changedCallback, int textX, int fontSize,
                            const S& textColor, const S& boxColor, const S& align)
{
    uiObjectParams o;
    o.type = "rect";
    o.id = id + "Box";
    o.enabled = enabled;
    o.x = x;
    o.y = y;
    o.width = writerInt(width);
    o.height = writerInt(height);
    o.color = boxColor;
    beginObject64(o);
    myBody += beginObjectXml(o, true);
    uiTextFieldParams field;
    field.id = id;
    field.x = writerInt(textX);
    // The field runs from textX to the right edge of the box: a width of 200 with textX 8 leaves
    // 192. The long long keeps the subtraction from overflowing.
    field.width = writerInt((long long)width - textX);
    field.height = "100%";
    field.align = align;
    field.color = textColor;
    field.fontSize = fontSize;
    field.weight = "normal";
    field.text = text;
    field.emptyValue = emptyValue;
    field.number = number;
    field.maximumCount = maximumCount;
    // The bounds are set whether or not the field is numeric; the number flag above is what tells
    // the two kinds apart.
    field.numberMinValue = -200000;
    field.numberMaxValue = 200000;
    field.editCallback = editCallback;
    // If this is empty, writeTextField puts editCallback in its place.
    field.changedCallback = changedCallback;
    field.topmost = topmost;
    field.editable = true;
    myBody += writeTextField(field);
    myBody += endObjectXml();
    endObject64();
}

// Here the rect keeps the caller's id and the field is suffixed: title gives a rect title and a
// field titleText. Code that changes the shown text needs the second name.
void uiBuilder::addLabel(bool enabled, const S& id, const S& x, const S& y, const S& width, const S& height,
                         const S& text, int textX, int fontSize, const S& textColor, const S& boxColor,
                         const S& align, bool background)
{
    uiObjectParams o;
    o.type = "rect";
    o.id = id;
    o.enabled = enabled;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = height;
    o.color = boxColor;
    beginObject64(o);
    myBody += beginObjectXml(o, true);
    uiTextFieldParams field;
    field.id = id + "Text";
    field.x = writerInt(textX);
    // The width is text and may be a percentage, so nothing is subtracted for textX as addInputBox
    // does with its int.
    field.width = width;
    field.height = "100%";
    field.align = align;
    field.color = textColor;
    field.fontSize = fontSize;
    field.weight = "normal";
    field.text = text;
    // Asks for drawing without a texture; writeTextField may also raise it when forceNoTexture()
    // is on.
    field.background = background;
    field.number = false;
    field.maximumCount = 1000;
    field.editable = false;
    myBody += writeTextField(field);
    myBody += endObjectXml();
    endObject64();
}

void uiBuilder::addScroller(bool enabled, const S& id, const S& cursor, const S& cursorDown,
                            const S& minusButton, const S& plusButton, const S& change, const S& x,
                            const S& y, int width, int height, bool withPercentField, float incrementPerStep)
{
    // Decides the layout: in a wide box the percent field sits right of the bar, otherwise below
    // it. The test is strict, so a square box gets the field below.
    const bool wide = width > height;
    const long long w = width, h = height;
    uiObjectParams o;
    o.type = "scroller";
    o.id = id;
    o.enabled = enabled;
    o.x = x;
    o.y = y;
    o.width = writerInt(w);
    o.height = writerInt(h);
    o.color = kTransparent;
    beginObject64(o);
    myBody += beginObjectXml(o, true);

    uiScrollBarParams bar;
    bar.x = "0";
    bar.y = "0";
    // Room for the percent field is taken off the bar whether or not the field is asked for. A 300
    // by 20 box gives a bar 252 wide; a 61 by 200 box gives one 180 high.
    bar.width = writerInt(wide ? w - 48 : w);
    bar.height = writerInt(wide ? h : h - 20);
    bar.horizontal = true;
    bar.change = change;
    bar.color = "rgba(90%,90%,90%,100%)";
    bar.body = "line";
    bar.barThickness = 1;
    bar.cursor = cursor;
    bar.cursorDown = cursorDown;
    bar.minusButton = minusButton;
    bar.plusButton = plusButton;
    bar.incrementPerStep = incrementPerStep;
    myBody += writeScrollBar(bar);

    if (withPercentField) {
        uiTextFieldParams field;
        // In the 300 wide box the number starts at 258 and its sign at 286. In the 61 wide one
        // they share the row at y 180, at x 8 and 35, which puts the pair, taken as 45 wide, in
        // the middle.
        field.x = writerInt(wide ? w - 42 : (w - 45) / 2);
        field.y = wide ? "0" : writerInt(h - 20);
        field.width = "26";
        field.height = "11";
        field.align = "left";
        field.color = "white";
        field.fontSize = 11;
        field.weight = "normal";
        field.text = "100";
        field.emptyValue = "0";
        field.editable = true;
        field.number = true;
        field.maximumCount = 3;
        field.numberMinValue = 0;
        field.numberMaxValue = 999;
        // The scroller's id becomes the callback's first argument: zoom yields
        // magnificationFieldEdited(zoom?*).
        field.editCallback = "magnificationFieldEdited(" + id + "?*)";
        myBody += writeTextField(field);
        // The record is reused for the percent sign, so y, height, colour and font size carry
        // over. The background flag that writeTextField raised for the editable number carries
        // over too, so the sign is also written with notexture.
        field.x = writerInt(wide ? w - 14 : (w - 45) / 2 + 27);
        field.width = "15";
        field.text = "%";
        field.editable = false;
        field.number = false;
        myBody += writeTextField(field);
    }
    myBody += endObjectXml();
    endObject64();
}

// An outer rect holding a centred panel, a title, an input field and one button. Offsets are
// written as 50% plus or minus a number, so the group stays in the middle whatever the outer size
// resolves to.
void uiBuilder::addRenameBox(const S& id, const S& x, const S& y, const S& width, const S& height,
                             const S& color, int panelWidth, int panelHeight, const S& panelColor,
                             const S& inputId, int fieldWidth, const S& title, const S& inputText,
                             int fontSize, const S& buttonLabel, const S& buttonAction, bool visible)
{
    // Halves are whole numbers, so an odd size loses its half unit. A panel of 300 by 120 with a
    // field of 200 gives 150, 60 and 100, used in the examples below.
    const long long hw = panelWidth / 2, hh = panelHeight / 2, fw = fieldWidth / 2;
    uiObjectParams o;
    o.type = "rect";
    o.id = id;
    o.visible = visible;
    o.enabled = true;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = height;
    o.color = color;
    o.align = "absolute";
    beginObject64(o);
    myBody += beginObjectXml(o, true);
    // The panel is nested in the outer rect, hence the string-returning writer. Its id is a fixed
    // text, not built from the id argument.
    myBody += writeClickableRect(true, "renameBox2", "50%-" + writerInt(hw), "50%-" + writerInt(hh),
                                 writerInt(panelWidth), writerInt(panelHeight), panelColor, S());

    uiTextFieldParams field;
    field.x = "50%-" + writerInt(fw - 3);
    // Ten below the top edge of the panel: for a height of 120 the title starts at 50%-50.
    field.y = "50%-" + writerInt(hh - 10);
    field.width = writerInt(fieldWidth);
    field.height = "30";
    field.align = "center";
    field.color = "grey";
    field.fontSize = fontSize;
    field.weight = "normal";
    field.text = title;
    field.backgroundColor = "rgba(0, 0, 0, 0)";
    myBody += writeTextField(field);

    // The title's record now becomes the input field and keeps its width, font size and weight.
    // The title must be written first: writing an editable field raises background in the record,
    // and that flag would otherwise pass on to the title.
    field.id = inputId;
    field.x = "50%-" + writerInt(fw);
    field.y = "50%-10";
    field.height = "20";
    field.align = "left";
    field.color = "black";
    field.text = inputText;
    field.editable = true;
    field.number = false;
    field.maximumCount = 200;
    field.backgroundColor = "white";
    myBody += writeTextField(field);

    // The button is 80 wide, so 50%-40 centres it. It starts 25 above the panel's bottom edge, at
    // 50%+35 in the example, and with a height of 22 leaves 3 below.
    myBody += writeHighlightButton(textButton(true, S(), buttonAction, false, true, "50%-40",
                                              "50%+" + writerInt(hh - 25), 80, 22, buttonLabel, 0, fontSize,
                                              "white", false));
    myBody += endObjectXml();
    endObject64();
}

} // namespace orvane
