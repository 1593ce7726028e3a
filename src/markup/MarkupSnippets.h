#pragma once

// Small object documents built in wide (UTF-16) text for panel code that
// keeps its texts wide: toolbar-style image buttons, a drop-down, a zoom
// scroller, a spacer, and through the markup writer a check box, a combo box
// and a list of swatch rows. Each returns the whole document of one object;
// callers usually take it to UTF-8, base64 it and place it as an object64's
// content. Every inserted text is escaped; units that do not convert become
// U+FFFD. Stateless: any thread (the wrappers use the writer's id counters).

#include <string>
#include <vector>

namespace orvane {

using WideText = std::u16string;
using WideTexts = std::vector<std::u16string>;

std::vector<std::string> wideListToUtf8(const WideTexts& texts);

WideText toolbarButtonMarkup(bool enabled, const WideText& id, const WideText& source, const WideText& down,
                             const WideText& disabled, const WideText& onClick, const WideText& onHold,
                             const WideText& tooltip, bool toggle, const WideText& x, const WideText& y,
                             int width, int height, bool visible, bool hasLabel, const WideText& labelId,
                             const WideText& labelText, int labelX, int labelY, int labelFontSize,
                             const WideText& labelColor, bool labelBold, bool maskOverPrevious);
/// As toolbarButtonMarkup with onRelease first among the image's actions.
WideText toolbarButtonMarkupRelease(bool enabled, const WideText& id, const WideText& source,
                                    const WideText& down, const WideText& disabled, const WideText& onClick,
                                    const WideText& onRelease, const WideText& onHold,
                                    const WideText& tooltip, bool toggle, const WideText& x,
                                    const WideText& y, int width, int height, bool visible, bool hasLabel,
                                    const WideText& labelId, const WideText& labelText, int labelX,
                                    int labelY, int labelFontSize, const WideText& labelColor, bool labelBold,
                                    bool maskOverPrevious);
/// A box two pixels larger than its image, never masking, without a label.
WideText toolbarButtonMarkupNoMask(bool enabled, const WideText& id, const WideText& source,
                                   const WideText& down, const WideText& disabled, const WideText& onClick,
                                   const WideText& onHold, const WideText& tooltip, bool toggle,
                                   const WideText& x, const WideText& y, int width, int height, bool visible);
WideText dropDownMarkup(const WideText& x, const WideText& y, int width, int height, const WideText& icon,
                        const WideText& iconDown, int labelBoxHeight, int itemHeight, const WideText& color,
                        const WideText& comboColor, const WideText& borderColor, const WideText& labelColor,
                        const WideTexts& items, const WideTexts& data, const WideText& itemColor,
                        const WideText& itemColorAlt, int labelFontSize, int itemFontSize,
                        const WideText& itemTextColor);
WideText zoomScrollerMarkup(const WideText& id, const WideText& cursor, const WideText& cursorDown,
                            const WideText& minusButton, const WideText& plusButton, const WideText& change,
                            const WideText& x, const WideText& y, int width, int height,
                            bool withPercentField);
/// A "VBox" for an empty or exactly "0" width, else an "HBox".
WideText spacerMarkup(const WideText& width, const WideText& height, bool dynamic);
WideText checkboxMarkup(const WideText& id, const WideText& labelText, const WideText& onClick,
                        const WideText& x, const WideText& y, int width, int height, bool toggleStyle,
                        bool showNewBanner);

/// The combo-box record with wide texts (see uiComboBoxParams).
struct uiComboBoxParamsW {
    WideText id, groupName, x = u"0", y = u"0", width = u"100%", height = u"100%";
    int labelBoxHeight = 0, itemHeight = 0;
    WideText color, comboColor, borderColor, labelColor;
    WideTexts labels, data, tags;
    bool colorTags = false, progressBar = false, enableSearchField = false;
    WideText changedSelectionAction, itemColor, itemColorAlt;
    int labelFontSize = 12, fontSize = 12;
    WideText textColor;
    bool visible = true;
};
WideText comboBoxMarkup(const uiComboBoxParamsW& combo);

/// The swatch-list record with wide texts (see uiListViewItemsParams).
struct uiListViewItemsParamsW {
    WideText id, x = u"0", y = u"0", width = u"100%", height = u"100%";
    int itemHeight = 0;
    WideText color;
    WideTexts labels, swatchColors;
    WideText itemColor, itemColorAlt;
    int fontSize = 12;
    WideText textColor;
    bool visible = true;
};
WideText listViewItemsMarkup(const uiListViewItemsParamsW& list);

} // namespace orvane
