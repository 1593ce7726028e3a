#pragma once

// Short forms the writers fill their element records with.

#include <string>

#include "markup/WriterRecords.h"

namespace orvane::detail {

/// A text field of the record's defaults with its place, look and text.
inline uiTextFieldParams textField(std::string id, std::string x, std::string y, std::string width,
                                   std::string height, std::string align, std::string color, int fontSize,
                                   std::string text, std::string weight = "normal")
{
    uiTextFieldParams f;
    f.id = std::move(id);
    f.x = std::move(x);
    f.y = std::move(y);
    f.width = std::move(width);
    f.height = std::move(height);
    f.align = std::move(align);
    f.color = std::move(color);
    f.fontSize = fontSize;
    f.text = std::move(text);
    f.weight = std::move(weight);
    return f;
}

/// The box of an object: its kind, id (an empty one is generated when the
/// box is written) and rectangle.
inline uiObjectParams objectBox(std::string type, std::string id, std::string x, std::string y,
                                std::string width, std::string height, std::string color)
{
    uiObjectParams o;
    o.type = std::move(type);
    o.id = std::move(id);
    o.x = std::move(x);
    o.y = std::move(y);
    o.width = std::move(width);
    o.height = std::move(height);
    o.color = std::move(color);
    return o;
}

} // namespace orvane::detail
