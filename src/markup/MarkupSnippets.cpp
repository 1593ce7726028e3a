#include "markup/MarkupSnippets.h"

#include "foundation/ApplicationServices.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupWriter.h"

namespace orvane {

namespace {

using S = std::string;

// The snippets are assembled in UTF-8 and handed out wide: the escaping and
// the numbers are the same either way.
S u8(const WideText& text)
{
    return wideToUtf8String(text);
}
S esc(const WideText& text)
{
    return escapeAttribute(wideToUtf8String(text));
}
S num(long long value)
{
    return writerInt(value);
}
const char* flag(bool value)
{
    return value ? "true" : "false";
}

enum class ButtonKind { plain, release, noMask };

WideText buttonMarkup(ButtonKind kind, bool enabled, const WideText& id, const WideText& source,
                      const WideText& down, const WideText& disabled, const WideText& onClick,
                      const WideText& onRelease, const WideText& onHold, const WideText& tooltip, bool toggle,
                      const WideText& x, const WideText& y, int width, int height, bool visible,
                      bool hasLabel, const WideText& labelId, const WideText& labelText, int labelX,
                      int labelY, int labelFontSize, const WideText& labelColor, bool labelBold,
                      bool maskOverPrevious)
{
    const int grow = kind == ButtonKind::noMask ? 2 : 4;
    S out = "<root type='button'>";
    out += "<HBox id='" + esc(id) + "' enabled='" + flag(enabled) + "' x='" + esc(x) + "' y='" + esc(y) +
           "' width='" + num((long long)width + grow) + "' height='" + num((long long)height + grow) +
           "' color='rgba(0%,0%,0%,0%)' toggle='" + flag(toggle) + "' visible='" + flag(visible) +
           "' maskOverPrevious='" + flag(kind == ButtonKind::noMask ? false : maskOverPrevious) + "'/>";
    out += "<image x='1' y='1' width='" + num(width) + "' height='" + num(height) + "' source='" +
           esc(source) + "' down='" + esc(down) + "' disabled='" + esc(disabled) + "' tooltip='" +
           esc(tooltip) + "' margin='0'";
    if (kind == ButtonKind::release)
        out += " onRelease='" + esc(onRelease) + "' onClick='" + esc(onClick) + "' onHold='" + esc(onHold) +
               "' transferAction='true'/>";
    else
        out += " onClick='" + esc(onClick) + "' onHold='" + esc(onHold) + "' transferAction='true'/>";
    if (hasLabel && kind != ButtonKind::noMask)
        out += "<textField id='" + esc(labelId) + "' x='" + num(labelX) + "' y='" + num(labelY) +
               "' height='" + num((long long)labelFontSize + 4) + "' width='200' align='left' color='" +
               esc(labelColor) + "' fontSize='" + num(labelFontSize) + "' weight='" +
               (labelBold ? "bold" : "normal") + "' text='" + esc(labelText) + "'/>";
    out += "</root>";
    return utf8ToWideString(out);
}

} // namespace

std::vector<std::string> wideListToUtf8(const WideTexts& texts)
{
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const WideText& text : texts)
        out.push_back(wideToUtf8String(text));
    return out;
}

WideText toolbarButtonMarkup(bool enabled, const WideText& id, const WideText& source, const WideText& down,
                             const WideText& disabled, const WideText& onClick, const WideText& onHold,
                             const WideText& tooltip, bool toggle, const WideText& x, const WideText& y,
                             int width, int height, bool visible, bool hasLabel, const WideText& labelId,
                             const WideText& labelText, int labelX, int labelY, int labelFontSize,
                             const WideText& labelColor, bool labelBold, bool maskOverPrevious)
{
    return buttonMarkup(ButtonKind::plain, enabled, id, source, down, disabled, onClick, {}, onHold, tooltip,
                        toggle, x, y, width, height, visible, hasLabel, labelId, labelText, labelX, labelY,
                        labelFontSize, labelColor, labelBold, maskOverPrevious);
}

WideText toolbarButtonMarkupRelease(bool enabled, const WideText& id, const WideText& source,
                                    const WideText& down, const WideText& disabled, const WideText& onClick,
                                    const WideText& onRelease, const WideText& onHold,
                                    const WideText& tooltip, bool toggle, const WideText& x,
                                    const WideText& y, int width, int height, bool visible, bool hasLabel,
                                    const WideText& labelId, const WideText& labelText, int labelX,
                                    int labelY, int labelFontSize, const WideText& labelColor, bool labelBold,
                                    bool maskOverPrevious)
{
    return buttonMarkup(ButtonKind::release, enabled, id, source, down, disabled, onClick, onRelease, onHold,
                        tooltip, toggle, x, y, width, height, visible, hasLabel, labelId, labelText, labelX,
                        labelY, labelFontSize, labelColor, labelBold, maskOverPrevious);
}

WideText toolbarButtonMarkupNoMask(bool enabled, const WideText& id, const WideText& source,
                                   const WideText& down, const WideText& disabled, const WideText& onClick,
                                   const WideText& onHold, const WideText& tooltip, bool toggle,
                                   const WideText& x, const WideText& y, int width, int height, bool visible)
{
    return buttonMarkup(ButtonKind::noMask, enabled, id, source, down, disabled, onClick, {}, onHold, tooltip,
                        toggle, x, y, width, height, visible, false, {}, {}, 0, 0, 0, {}, false, false);
}

WideText dropDownMarkup(const WideText& x, const WideText& y, int width, int height, const WideText& icon,
                        const WideText& iconDown, int labelBoxHeight, int itemHeight, const WideText& color,
                        const WideText& comboColor, const WideText& borderColor, const WideText& labelColor,
                        const WideTexts& items, const WideTexts& data, const WideText& itemColor,
                        const WideText& itemColorAlt, int labelFontSize, int itemFontSize,
                        const WideText& itemTextColor)
{
    const S label = items.empty() ? translateString("Select an item...") : u8(items.front());
    S out = "<root type='dropDown'>";
    out += "<HBox x='" + esc(x) + "' y='" + esc(y) + "' width='" + num(width) + "' height='" + num(height) +
           "' labelBoxHeight='" + num(labelBoxHeight) + "' color='" + esc(color) + "' comboColor='" +
           esc(comboColor) + "' borderColor='" + esc(borderColor) + "' openComboIcon='" + esc(icon) +
           "' openComboIconDown='" + esc(iconDown) + "' cornerSize='0' shadow='on' shadowSize='1'/>";
    out += "<textField x='0' y='0' height='" + num((long long)labelBoxHeight - 4) +
           "' margin='0' align='center' color='" + esc(labelColor) + "' fontSize='" + num(labelFontSize) +
           "' text='" + escapeAttribute(label) + "'/>";
    out += "<scrollBar x='" + num((long long)width - 16) +
           "' y='0' width='16' height='100%' orientation='vertical' range='10000' align='center' "
           "color='rgba(20%,20%,20%,80%)' cursorColor='rgba(40%,40%,40%,100%)' body='box' barThickness='16' "
           "minusButton='toolbar/arrow_up_small.png' minusButtonDown='toolbar/arrow_up_small_lit.png' "
           "plusButton='toolbar/arrow_down_small.png' plusButtonDown='toolbar/arrow_down_small_lit.png'/>";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += "<listItem color='" + esc(i % 2 == 0 ? itemColor : itemColorAlt) + "' height = '" +
               num(itemHeight) + "' text='" + esc(items[i]) + "' textColor='" + esc(itemTextColor) +
               "' fontSize='" + num(itemFontSize) + "'";
        if (i < data.size()) out += " data='" + esc(data[i]) + "'";
        out += "></listItem>";
    }
    out += "</root>";
    return utf8ToWideString(out);
}

WideText zoomScrollerMarkup(const WideText& id, const WideText& cursor, const WideText& cursorDown,
                            const WideText& minusButton, const WideText& plusButton, const WideText& change,
                            const WideText& x, const WideText& y, int width, int height,
                            bool withPercentField)
{
    const long long w = width;
    S out = "<root type='scroller'>";
    out += "<HBox id='" + esc(id) + "' x='" + esc(x) + "' y='" + esc(y) + "' width='" + num(w) +
           "' height='" + num(height) + "' color='rgba(0%,0%,0%,0%)'/>";
    out += "<scrollBar x='0' y='0' width='" + num(w - 48) + "' height='" + num(height) +
           "' orientation='horizontal' change='" + esc(change) +
           "' range='1000' align='center' color='rgba(90%,90%,90%,100%)' body='line' barThickness='1'" +
           " cursor='" + esc(cursor) + "' cursorDown='" + esc(cursorDown) + "' minusButton='" +
           esc(minusButton) + "' plusButton='" + esc(plusButton) + "'/>";
    if (withPercentField) {
        out +=
            "<textField id='percent' x='" + num(w - 48) +
            "' height='15' width='26' align='center' color='white' fontSize='11' text='100' emptyValue='0' "
            "editable='true'" +
            S(" editCallback='magnificationFieldEdited(") + esc(id) + "?*)'" +
            " number='true' maximumCount='3'/>";
        out += "<textField x='" + num(w - 16) +
               "' height='15' width='15' align='center' color='white' fontSize='11' text='%'/>";
    }
    out += "</root>";
    return utf8ToWideString(out);
}

WideText spacerMarkup(const WideText& width, const WideText& height, bool dynamic)
{
    const char* box = width.empty() || width == u"0" ? "VBox" : "HBox";
    S out = S("<root type='spacer'><") + box + "  width='" + esc(width) + "' height='" + esc(height) + "'";
    if (dynamic) out += " dynamic='true'";
    out += "/></root>";
    return utf8ToWideString(out);
}

WideText checkboxMarkup(const WideText& id, const WideText& labelText, const WideText& onClick,
                        const WideText& x, const WideText& y, int width, int height, bool toggleStyle,
                        bool showNewBanner)
{
    uiCheckboxParams box;
    box.id = u8(id);
    box.x = u8(x);
    box.y = u8(y);
    box.width = writerInt(width);
    box.height = height;
    box.onClick = u8(onClick);
    box.labelText = u8(labelText);
    box.labelColor = "white";
    box.labelFontSize = 12;
    box.toggleStyle = toggleStyle;
    box.showNewBanner = showNewBanner;
    uiBuilder builder;
    return utf8ToWideString(builder.writeCheckbox(box));
}

WideText comboBoxMarkup(const uiComboBoxParamsW& w)
{
    uiComboBoxParams p;
    p.id = u8(w.id);
    p.groupName = u8(w.groupName);
    p.x = u8(w.x);
    p.y = u8(w.y);
    p.width = u8(w.width);
    p.height = u8(w.height);
    p.labelBoxHeight = w.labelBoxHeight;
    p.itemHeight = w.itemHeight;
    p.color = u8(w.color);
    p.comboColor = u8(w.comboColor);
    p.borderColor = u8(w.borderColor);
    p.labelColor = u8(w.labelColor);
    p.labels = wideListToUtf8(w.labels);
    p.data = wideListToUtf8(w.data);
    p.tags = wideListToUtf8(w.tags);
    p.colorTags = w.colorTags;
    p.progressBar = w.progressBar;
    p.enableSearchField = w.enableSearchField;
    p.changedSelectionAction = u8(w.changedSelectionAction);
    p.itemColor = u8(w.itemColor);
    p.itemColorAlt = u8(w.itemColorAlt);
    p.labelFontSize = w.labelFontSize;
    p.fontSize = w.fontSize;
    p.textColor = u8(w.textColor);
    p.visible = w.visible;
    uiBuilder builder;
    return utf8ToWideString(builder.writeComboBox(p));
}

WideText listViewItemsMarkup(const uiListViewItemsParamsW& w)
{
    uiListViewItemsParams p;
    p.id = u8(w.id);
    p.x = u8(w.x);
    p.y = u8(w.y);
    p.width = u8(w.width);
    p.height = u8(w.height);
    p.itemHeight = w.itemHeight;
    p.color = u8(w.color);
    p.labels = wideListToUtf8(w.labels);
    p.swatchColors = wideListToUtf8(w.swatchColors);
    p.itemColor = u8(w.itemColor);
    p.itemColorAlt = u8(w.itemColorAlt);
    p.fontSize = w.fontSize;
    p.textColor = u8(w.textColor);
    p.visible = w.visible;
    uiBuilder builder;
    return utf8ToWideString(builder.writeListViewItems(p));
}

} // namespace orvane
