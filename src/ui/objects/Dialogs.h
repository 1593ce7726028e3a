#pragma once

// Small boxes and helpers the panels share: the colour-mark image of a colour.

#include <string>

namespace orvane {

/// "/assets/toolbar/colorMark<Name>.png" for the mark whose colour the text
/// reads as (a mark name in any case, or its rgb or rgba form); "Alpha" for
/// any other colour.
std::string colorMarkImagePath(const std::string& colour);

} // namespace orvane
