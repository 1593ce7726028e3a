#pragma once

// The labelled rows the side panels are made of: a right-aligned label on the
// left of the panel and a combo box on its right, each an object of the
// panel's group document. Every text is escaped as it enters the markup; the
// combo's rows go through the markup writer's list writer.
//
// Stateless; any thread (the writer's id counters are atomics).

#include <string>
#include <vector>

namespace orvane {

/// The places of a labelled combo row inside a 450-pixel panel column.
struct ComboRowLayout {
    int labelX = 0;
    int labelWidth = 150;
    std::string comboX = "100%-280";
    int comboWidth = 270;
    int comboHeight = 22;
    /// The open list's height and one row's.
    int listHeight = 200;
    int itemHeight = 22;
};

/// The label's and the combo's object64 elements of one row.
struct LabeledComboMarkup {
    std::string combo;
    std::string label;
};

/// A text field at x 0 and y `rowY` - 2, 150 x 22, right-aligned, white,
/// font size 11 (an element for a box's markup).
std::string labelTextFieldMarkup(const std::string& labelId, int rowY, const std::string& text);

/// A label ("<labelId>" holding the field "<labelId>Text") and a combo box
/// "<comboId>" at the row's offset; the combo posts `action` + "(" + the
/// chosen item's data + ")".
LabeledComboMarkup labeledComboMarkup(const std::string& comboId, int rowOffset, const std::string& label,
                                      const std::string& labelId, const std::vector<std::string>& items,
                                      const std::vector<std::string>& data, const std::string& action,
                                      const ComboRowLayout& layout = {});

/// One object64 element: the markup as its Base64 content, never aligned by
/// the group (its own place counts).
std::string panelObject64(const std::string& type, const std::string& id, const std::string& markup);

} // namespace orvane
