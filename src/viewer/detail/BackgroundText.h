#pragma once

#include <string>

namespace orvane::detail {

enum class BackgroundKind {
    colour,      ///< the text names the colour given
    paperWhite,  ///< the renderer's white
    shortText,   ///< unknown and shorter than 7 characters: white, with a message
    refused,     ///< unknown: nothing changes
};

/// Reads a view background text: "neutral", "paperwhite", "white",
/// "transparent", "#rrggbb" (either case), "rgb(r%,g%,b%)" and
/// "rgba(r%,g%,b%,a)" with the scanning rules of the C library's "%f"
/// (blanks before numbers, trailing text ignored), in the "C" locale.
BackgroundKind parseBackgroundText(const std::string& text, float colour[4]);

} // namespace orvane::detail
