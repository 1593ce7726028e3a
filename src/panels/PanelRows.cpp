/*
 * Writes a labelled combo row as two separate objects, a label box and a combo box, which the
 * caller places in its group document. Each object's inner markup is built first and then wrapped
 * in the same Base64 envelope, so labels and combos enter the document in one form.
 */
#include "panels/PanelRows.h"

#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "markup/MarkupWriter.h"

namespace orvane {

std::string panelObject64(const std::string& type, const std::string& id, const std::string& markup)
{
    // Encoding the content keeps the quotes and angle brackets of the inner markup from ending the
    // attribute; id and type stay readable and are escaped instead.
    return "<object64 id='" + escapeAttribute(id) + "' type='" + escapeAttribute(type) +
           "' needsAlignment='false' content='" + base64Encode(markup) + "'/>";
}

std::string labelTextFieldMarkup(const std::string& labelId, int rowY, const std::string& text)
{
    return "<textField id='" + escapeAttribute(labelId) + "' x='0' y='" + std::to_string(rowY - 2) +
           "' width='150' height='22' align='right' color='white' fontSize='11' text='" + escapeAttribute(text) +
           "'/>";
}

LabeledComboMarkup labeledComboMarkup(const std::string& comboId, int rowOffset, const std::string& label,
                                      const std::string& labelId, const std::vector<std::string>& items,
                                      const std::vector<std::string>& data, const std::string& action,
                                      const ComboRowLayout& layout)
{
    // With rowOffset 40 and the default layout, the label's box runs from y 0 to 62, its field
    // starts at 38 and the combo at 40. A lower row's box therefore also covers the rows above it,
    // which its fully transparent colour leaves visible.
    LabeledComboMarkup row;
    // The label's box spans the row; its field sits two pixels above the row's line.
    const std::string box = "<root><HBox x='" + std::to_string(layout.labelX) + "' y='0' width='" +
                            std::to_string(layout.labelWidth) + "' height='" + std::to_string(rowOffset + 22) +
                            "' color='rgba(0%,0%,0%,0%)' shadow='off'/>" +
                            labelTextFieldMarkup(labelId + "Text", rowOffset, label) + "</root>";
    row.label = panelObject64("rect", labelId, box);

    uiComboBoxParams combo;
    combo.id = comboId;
    combo.x = layout.comboX;
    combo.y = std::to_string(rowOffset);
    combo.width = std::to_string(layout.comboWidth);
    // This is the open list's height, 200 by default; the closed box takes its 22 from
    // labelBoxHeight.
    combo.height = std::to_string(layout.listHeight);
    combo.labelBoxHeight = layout.comboHeight;
    combo.itemHeight = layout.itemHeight;
    combo.color = "rgba(25%,25%,25%,100%)";
    combo.comboColor = "rgba(20%,20%,20%,100%)";
    combo.borderColor = "rgba(50%,50%,50%,100%)";
    combo.labelColor = "white";
    combo.labels = items;
    combo.data = data;
    combo.changedSelectionAction = action;
    combo.itemColor = "dark grey";
    combo.itemColorAlt = "dark grey";
    combo.textColor = "white";
    combo.labelFontSize = 12;
    combo.fontSize = 12;
    uiBuilder builder;
    row.combo = panelObject64("comboBox", comboId, builder.writeComboBox(combo));
    return row;
}

} // namespace orvane
