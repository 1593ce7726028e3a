// Colour marks by colour.

#include "ui/objects/Dialogs.h"

#include "markup/AttributeValues.h"

namespace orvane {

std::string colorMarkImagePath(const std::string& colour)
{
    std::string lower = colour;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    const uiColor wanted = parseColor(lower);
    static const char* const kMarks[][2] = {{"red", "Red"},         {"green", "Green"},   {"blue", "Blue"},
                                            {"cyan", "Cyan"},       {"magenta", "Magenta"}, {"yellow", "Yellow"},
                                            {"orange", "Orange"},   {"white", "White"},   {"black", "Black"},
                                            {"grey", "Grey"}};
    std::string suffix = "Alpha";
    for (const auto& mark : kMarks) {
        const uiColor c = parseColor(mark[0]);
        if (c.red == wanted.red && c.green == wanted.green && c.blue == wanted.blue && c.alpha == wanted.alpha)
            suffix = mark[1];
    }
    return "/assets/toolbar/colorMark" + suffix + ".png";
}

} // namespace orvane
