#pragma once

// How the settings' values are spelled in viewer.cfg (and in viewer.xml's
// list attributes): numbers, flags and the three lists.

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/ViewerConfig.h"

namespace orvane::viewer_detail {

/// atoi's reading: blanks, a sign and the leading digits, saturating at the
/// int range; anything else gives 0.
std::int32_t leadingInt(const std::string& text);
/// atof's reading in the "C" locale, kept within the float range; anything
/// unreadable, infinite or NaN gives 0.
float leadingFloat(const std::string& text);
/// Six significant digits, as a default text stream writes a float.
std::string realText(float value);

/// "2,0": an empty text or one without items gives the single index 0.
std::vector<std::int32_t> parseDisplayList(const std::string& text);
std::string joinDisplayList(const std::vector<std::int32_t>& displays);

/// Names joined by "|"; separators and line breaks inside a name are written
/// as %XX, so a name without them is written byte for byte.
std::vector<std::string> parseNameList(const std::string& text);
std::string joinNameList(const std::vector<std::string>& names);

/// user "#" display ":" R "," G "," B ":" L "," a "," b ":" flag, joined by "|".
std::vector<displayConfigEntry> parseTargetList(const std::string& text);
std::string joinTargetList(const std::vector<displayConfigEntry>& targets);

std::string escapeListName(const std::string& name);
/// Decodes only the escapes escapeListName writes; any other "%" stays.
std::string unescapeListName(const std::string& text);

/// A text value on one line: a line break would start a line of its own.
std::string oneLine(const std::string& text);
/// Drops the control characters XML forbids (all below 0x20 but tab, LF, CR).
std::string withoutForbiddenControls(const std::string& text);

} // namespace orvane::viewer_detail
