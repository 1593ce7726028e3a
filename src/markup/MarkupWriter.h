#pragma once

// The writer side of the UI markup. Panels, bars, menus and widgets fill
// parameter records (WriterRecords.h) and hand them to a uiBuilder, which
// writes one group document for the objects layer's CreateGroup:
//
//   <root><groupBox id type content/>[<object64 strip/>]<object64 .../>...</root>
//
// each object's own markup carried in base64 in its `content` attribute.
// The calling order is fixed: construct; writeGroup once; per object
// beginObject64, append the body (beginObjectXml, the widget's elements,
// endObjectXml) to objectBody(), endObject64; finish once; take
// documentText(). The add* members do one object's whole sequence; the
// write* members return one object's or element's markup as text and leave
// the builder's streams alone.
//
// Value forms: strings between single quotes with the XML specials (and line
// breaks and tabs) as references, left out when empty; flags 'true'/'false'
// through the attribute writers and '1'/'0' in a few framing attributes;
// integers in decimal; reals as %g with six significant digits; all in the
// "C" locale.
//
// Threads: a builder belongs to the thread that made it. The three id
// counters are process-wide atomics; forceNoTexture is the calling thread's
// own, so builders on several threads may raise and read it at once.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "markup/WriterRecords.h"

namespace orvane {

class qvlFont;

/// Raised by the builders of the floating widgets and of the image's
/// "Initializing..." overlay while they write: title bars and text fields
/// then write notexture 'true'. The calling thread's flag: a scope raised on
/// one thread never reaches markup written on another. False at start.
bool forceNoTexture();
void setForceNoTexture(bool on);
/// Raises the calling thread's flag for one scope and puts its earlier value
/// back; leave it on the thread that entered it.
class ForceNoTextureScope {
public:
    ForceNoTextureScope();
    ~ForceNoTextureScope();
    ForceNoTextureScope(const ForceNoTextureScope&) = delete;
    ForceNoTextureScope& operator=(const ForceNoTextureScope&) = delete;

private:
    bool myEarlier;
};

/// A fresh strip id, "strip<n>".
std::string makeStripId();
/// Sets the three id counters back to 0 (tests only: ids are never reused).
void resetMarkupIdCounters();

/// Numbers as the writer writes them: an integer in decimal, a real as %g
/// with six significant digits ("0.4", "1.23457e+06").
std::string writerInt(long long value);
std::string writerReal(double value);

// -- text measuring and fitting ------------------------------------------------

/// Each character 1 to 31 becomes the two characters "XI".
std::u16string replaceControlCharacters(const std::u16string& text);
/// The font's advance of the text in pixels; with `sanitize` control
/// characters measure as "XI". 0 for a null font or text.
float measureTextWidth(const qvlFont* font, const char16_t* text, bool sanitize);
/// The same for UTF-8 text (the flag changes nothing); bytes that start no
/// well-formed sequence measure as U+FFFD.
float measureTextWidthUtf8(const qvlFont* font, const char* text, bool sanitize);
/// Shortens `text` to the first characters that fit `maximumWidth` pixels in
/// the plain font of `fontSize` with `suffix` after them (`prefix` is only
/// measured: it stands for text shown in front). A text that fits comes back
/// unchanged; so does every text when no font can be made. Widths count one
/// extra pixel per character. Text with non-ASCII bytes goes through
/// truncateWideTextToWidth. A cut never splits a character.
std::string truncateTextToWidth(int fontSize, const std::string& text, const char* prefix, const char* suffix,
                                int maximumWidth);
/// The same on UTF-16 units; control characters come back as "XI" even when
/// the text fits.
std::string truncateWideTextToWidth(int fontSize, const std::string& text, const char* prefix,
                                    const char* suffix, int maximumWidth);

/// The group document of a pop-up menu: a box 26 pixels a row (+3) over a
/// shadowed strip in theme colour 3, the rows from y 1 down, a separator
/// after every row but the last. The objects layer's createWidgetGroup
/// builds it.
std::string writeContextMenu(contextMenuParams params);

class uiBuilder {
public:
    uiBuilder() = default;
    virtual ~uiBuilder() = default;
    uiBuilder(const uiBuilder&) = delete;
    uiBuilder& operator=(const uiBuilder&) = delete;

    // -- framing ---------------------------------------------------------------
    /// Starts the document with the group's box (and strip when not omitted);
    /// an empty id gets a generated one, stored back in the record.
    void writeGroup(uiGroupParams& group);
    /// Starts an object; an unfinished one is dropped.
    void beginObject64(uiObjectParams& object);
    /// "<objectXml type id><HBox" + the box attributes, + "></HBox>" when `closeBox`.
    std::string beginObjectXml(uiObjectParams& object, bool closeBox);
    static std::string writeHBox(const uiRectParams& rect, bool closeBox);
    static std::string closeHBox() { return "></HBox>"; }
    static std::string endObjectXml() { return "</objectXml>"; }
    /// "<" + type, its id and box attributes, + "></" + type + ">" when `close`.
    std::string writeElement(uiObjectParams& object, bool close);
    /// Encodes the body into the object's content and files the element.
    void endObject64();
    /// Closes the document; true.
    bool finish();
    const std::string& documentText() const { return myDocument; }
    std::string& objectBody() { return myBody; }

    static std::string writeRectAttributes(const uiRectParams& rect);
    static void writeBoolAttribute(std::string& out, std::string_view name, bool value);
    static void writeFloatAttribute(std::string& out, std::string_view name, double value);
    static void writeIntAttribute(std::string& out, std::string_view name, long long value);
    /// Nothing at all for an empty value.
    static void writeStringAttribute(std::string& out, std::string_view name, std::string_view value);

    // -- element writers (return text) -------------------------------------------
    std::string writeImage(const uiImageButtonParams& image);
    std::string writeHighlightButton(const uiHighlightButtonParams& button);
    /// May raise the record's `background` flag (it decides notexture).
    std::string writeTextField(uiTextFieldParams& field);
    std::string writeSimpleImage(const uiImageParams& image);
    std::string writeScrollBar(const uiScrollBarParams& bar);
    std::string writeProgressBar(const uiProgressBarParams& bar);
    std::string writeClickableRect(bool enabled, const std::string& id, const std::string& x,
                                   const std::string& y, const std::string& width, const std::string& height,
                                   const std::string& color, const std::string& onClick);
    /// The description of one native input window (not reader markup).
    std::string inputFieldMarkup(const std::string& name, bool number, bool multiline, bool topmost, int x,
                                 int y, int width, int height, const std::string& text, int maxCharacters,
                                 int numberMinValue, int numberMaxValue, const std::string& emptyValue,
                                 int cursorPosition, bool native, const std::string& font, int fontSize,
                                 const std::string& backgroundColor, const std::string& textColor,
                                 const std::string& selectionColor, const std::string& onReturn,
                                 const std::string& onChanged, bool secret);
    std::string writeTextRow(const uiTextRowParams& row);
    std::string writeRadio(const uiRadioParams& radio);
    std::string writeNoteItem(int noteID, int x, int y, const std::string& width, int height,
                              const std::string& text, const std::string& date, const std::string& iconSource,
                              const std::string& userName, bool isReply, bool canDelete, bool isFX);
    std::string writeFileThumb(const std::string& url, const std::string& name, const std::string& revision,
                               int x, int y, int width, int height, int fileID, int pageNumber,
                               int proofImageID, int folderID, bool visible, const std::string& fileOpenIcon,
                               const std::string& fileCloseIcon, const std::string& onClick, bool isClone);
    std::u16string fileThumbMarkup(const std::u16string& url, const std::u16string& name,
                                   const std::u16string& revision, int x, int y, int width, int height,
                                   int fileID, int pageNumber, int proofImageID, int folderID, bool visible,
                                   const std::u16string& fileOpenIcon, const std::u16string& fileCloseIcon,
                                   const std::u16string& onClick, bool isClone);

    // -- title bars, toggles, check boxes, colour lists, thumbs ------------------
    void addTitleBar(const uiTitleBarParams& bar);
    void addToggleButton(const uiToggleButtonParams& button);
    void addUVButton(const uiToggleButtonParams& button);
    std::string writeCheckbox(const uiCheckboxParams& box);
    std::string writeColorPicker(const uiColorPickerParams& picker);
    /// The hidden colour-mark picker of colour lists: 199 x 28, ten swatches.
    std::string writeColorMarkList();
    /// Returns text despite its name.
    std::string addColorStrip(const uiColorStripParams& strip);
    std::string writeFloatingThumb(const std::string& url, int x, int y, int width, int height);
    std::string writeFolderThumb(const std::string& url, const std::string& name, int x, int y, int width,
                                 int height, int folderID, int filesCount, bool visible, bool home,
                                 const std::string& onClick);
    std::u16string floatingThumbMarkup(const std::u16string& url, int x, int y, int width, int height);
    std::u16string folderThumbMarkup(const std::u16string& url, const std::u16string& name, int x, int y,
                                     int width, int height, int folderID, int filesCount, bool visible,
                                     bool home, const std::u16string& onClick);

    // -- combo boxes, list views, list rows --------------------------------------
    std::string writeComboBox(uiComboBoxParams combo);
    std::string writeListViewItems(const uiListViewItemsParams& list);
    /// One 26-pixel menu or list row.
    std::string writeListItem(const contextMenuItem& entry);
    std::string writeListView(uiListViewParams list);
    std::string listItemCollection(std::vector<std::string> labels, std::vector<std::string> data,
                                   std::vector<std::string> tags, std::string width, int itemHeight,
                                   std::string itemColor, std::string itemColorAlt, std::string textColor,
                                   int fontSize);
    /// Rows as base64 `listItem64` elements, separators inline. A row whose
    /// data text is missing gets an empty one.
    std::string writeListItemCollection(const std::vector<std::string>& labels,
                                        const std::vector<std::string>& data,
                                        const std::vector<std::string>& tags, const std::string& width,
                                        int itemHeight, const std::string& itemColor,
                                        const std::string& itemColorAlt, const std::string& textColor,
                                        int fontSize);
    std::string writeColorListItem(const std::string& x, const std::string& y, const std::string& width,
                                   int height, const std::string& label, const std::string& data,
                                   const std::string& tag, const std::string& color,
                                   const std::string& textColor, int fontSize);
    std::string writeListItemSeparation(const std::string& x, const std::string& y, const std::string& width,
                                        int height, const std::string& color);
    /// The strip of the eleven colour marks under or beside a colour list.
    std::string writeColorMarkStrip(const std::string& x, const std::string& y, const std::string& width,
                                    int height, const std::string& position, const std::string& groupName,
                                    const std::string& listId);
    /// The upload button only for a company administrator.
    std::string writeImageStrip(const std::vector<std::string>& images,
                                const std::vector<std::string>& actions, const std::string& x,
                                const std::string& y, int width, int height, int spacing,
                                const std::string& position, const std::string& restoreIcon,
                                const std::string& restoreAction, const std::string& uploadIcon,
                                const std::string& uploadAction);

    // -- object writers (each files one object64) ----------------------------------
    void addSimpleImageButton(bool enabled, const std::string& id, const std::string& source,
                              const std::string& down, const std::string& disabled,
                              const std::string& onClick, const std::string& onRelease,
                              const std::string& tooltip, bool toggle, const std::string& x,
                              const std::string& y, int width, int height, bool visible);
    void addTextButton(bool enabled, const std::string& id, const std::string& onClick, bool toggle,
                       bool visible, const std::string& x, const std::string& y, int width, int height,
                       const std::string& labelText, int labelX, int fontSize, const std::string& labelColor,
                       bool bold);
    void addImageButton(bool enabled, const std::string& id, const std::string& source,
                        const std::string& down, const std::string& disabled, const std::string& onClick,
                        const std::string& onHold, const std::string& tooltip, bool toggle,
                        const std::string& x, const std::string& y, int width, int height, bool visible,
                        bool hasLabel, const std::string& labelId, const std::string& labelText, int labelX,
                        int labelY, int labelFontSize, const std::string& labelColor, bool labelBold,
                        bool maskOverPrevious, float holdTriggerDelay);
    /// addImageButton of the twelve texts converted from UTF-16; units that do
    /// not convert become U+FFFD.
    void addImageButtonW(bool enabled, const std::u16string& id, const std::u16string& source,
                         const std::u16string& down, const std::u16string& disabled,
                         const std::u16string& onClick, const std::u16string& onHold,
                         const std::u16string& tooltip, bool toggle, const std::u16string& x,
                         const std::u16string& y, int width, int height, bool visible, bool hasLabel,
                         const std::u16string& labelId, const std::u16string& labelText, int labelX,
                         int labelY, int labelFontSize, const std::u16string& labelColor, bool labelBold,
                         bool maskOverPrevious, float holdTriggerDelay);
    void addColorPicker(const uiColorPickerParams& picker);
    void addComboBox(const uiComboBoxParams& combo);
    /// Writes the entry as a row at `y` and moves `y` 26 down.
    void addMenuEntry(contextMenuItem entry, int& y, bool separatorAfter);
    void addHSLPicker(const std::string& id, const std::string& x, const std::string& y, int width,
                      int height, const std::string& color, const std::string& colorChanged,
                      const std::string& applyChange, bool visible);
    void addImageSticker(const std::string& id, const std::string& source, const std::string& x,
                         const std::string& y, int width, int height, int cornerSize,
                         const std::string& color, bool draggable);
    void addListView(const uiListViewParams& list);
    void addSticker(const std::string& id, const std::string& x, const std::string& y, int width, int height,
                    int cornerSize, const std::string& color, bool draggable);
    void addRadio(const uiRadioParams& radio);
    void addClickableRect(bool enabled, const std::string& id, const std::string& x, const std::string& y,
                          const std::string& width, const std::string& height, const std::string& color,
                          const std::string& onClick, bool shadow, int priority);
    void addRenameBox(const std::string& id, const std::string& x, const std::string& y,
                      const std::string& width, const std::string& height, const std::string& color,
                      int panelWidth, int panelHeight, const std::string& panelColor,
                      const std::string& inputId, int fieldWidth, const std::string& title,
                      const std::string& inputText, int fontSize, const std::string& buttonLabel,
                      const std::string& buttonAction, bool visible);
    void addScroller(bool enabled, const std::string& id, const std::string& cursor,
                     const std::string& cursorDown, const std::string& minusButton,
                     const std::string& plusButton, const std::string& change, const std::string& x,
                     const std::string& y, int width, int height, bool withPercentField,
                     float incrementPerStep);
    void addTextRect(const uiTextRowParams& row);
    void addSpacer(const std::string& width, const std::string& height, bool dynamic);
    void addSpacerW(const std::u16string& width, const std::u16string& height, bool dynamic);
    void addInputBox(bool enabled, const std::string& id, bool number, int maximumCount, const std::string& x,
                     const std::string& y, int width, int height, bool topmost, const std::string& text,
                     const std::string& emptyValue, const std::string& editCallback,
                     const std::string& changedCallback, int textX, int fontSize,
                     const std::string& textColor, const std::string& boxColor, const std::string& align);
    void addLabel(bool enabled, const std::string& id, const std::string& x, const std::string& y,
                  const std::string& width, const std::string& height, const std::string& text, int textX,
                  int fontSize, const std::string& textColor, const std::string& boxColor,
                  const std::string& align, bool background);

private:
    /// One whole object of the kind and id around what `body` writes (after
    /// the object took its id). An empty id either keeps the record's own
    /// fresh id or (`idAlways`) is replaced by the next one, as each writer
    /// numbers them.
    void fileObject(const std::string& type, const std::string& id, const std::function<std::string()>& body,
                    bool idAlways = true);
    std::string writeThumbFrame(const char* nameAttribute, const std::string& name, const std::string& url,
                                int x, int y, int width, int height, bool visible);
    std::string writeToggleFrame(uiObjectParams& object, const uiImageButtonParams& image,
                                 const uiToggleButtonParams& button, uiTextFieldParams* label);

    std::string myDocument;
    std::string myElements;
    std::string myHead;
    std::string myBody;
    bool myAutomaticHorizontalAlignment = false;
};

} // namespace orvane
