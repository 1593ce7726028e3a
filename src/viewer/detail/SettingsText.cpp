/*
 * Reads and writes the text spelling of numbers, names and lists for the settings. Lists are built
 * in layers: "|" parts the items, and within a target "#", ":" and "," part the fields. Names are
 * escaped before they are joined and unescaped only after the text has been split, so a separator
 * inside a name can't be mistaken for a real one. The functions share no state and report no
 * errors; bad input falls back to zeros or to a record's initial values.
 */
#include "viewer/detail/SettingsText.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "foundation/TextConv.h"

namespace orvane::viewer_detail {

namespace {

// What a name may not hold as it stands: the list's own separators, the
// escape itself, and line breaks, which would end the settings line.
constexpr std::string_view kEscaped = "%#:|,\r\n";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Three numbers or none: a piece with another count keeps the initial values.
void readTriple(const std::string& text, float (&out)[3])
{
    const std::vector<std::string> numbers = splitString(text, ',');
    if (numbers.size() != 3) return;
    for (int i = 0; i < 3; ++i) out[i] = leadingFloat(numbers[std::size_t(i)]);
}

// Fields missing at the end keep the initial values of a new entry, so a shorter item still loads.
// The whole item is never refused.
displayConfigEntry parseTarget(const std::string& text)
{
    displayConfigEntry entry;
    std::string rest = text;
    const std::size_t hash = text.find('#');
    // Without a "#" the text starts directly with the display name, and userName stays as the
    // entry was made.
    if (hash != std::string::npos) {
        entry.userName = unescapeListName(text.substr(0, hash));
        // The first "#" is the separator, because one inside a name is written as "%23".
        rest = text.substr(hash + 1);
    }
    const std::vector<std::string> pieces = splitString(rest, ':');
    if (!pieces.empty()) entry.displayName = unescapeListName(pieces[0]);
    if (pieces.size() > 1) readTriple(pieces[1], entry.whiteGains);
    if (pieces.size() > 2) readTriple(pieces[2], entry.whiteLab);
    // Needs exactly "1"; unlike the flags of the settings table, " 1" or "1x" switches the
    // correction off.
    if (pieces.size() > 3) entry.correctionEnabled = pieces[3] == "1";
    return entry;
}

} // namespace

std::int32_t leadingInt(const std::string& text) { return truncToInt(leadingNumber(text, true)); }

float leadingFloat(const std::string& text)
{
    const double limit = double(std::numeric_limits<float>::max());
    // Clamping comes before the cast because converting a double outside the float range is
    // undefined: 1e300 becomes the largest float.
    return float(std::clamp(leadingNumber(text, false), -limit, limit));
}

std::string realText(float value) { return floatToString(value, -1); }

std::vector<std::int32_t> parseDisplayList(const std::string& text)
{
    std::vector<std::int32_t> displays;
    for (const std::string& item : splitString(text, ',')) displays.push_back(leadingInt(item));
    // The result always has at least one entry, so an empty list that was saved as an empty text
    // comes back as the single index 0.
    if (displays.empty()) displays.push_back(0);
    return displays;
}

std::string joinDisplayList(const std::vector<std::int32_t>& displays)
{
    std::string text;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(displays[i]);
    }
    return text;
}

std::vector<std::string> parseNameList(const std::string& text)
{
    std::vector<std::string> names = splitString(text, '|');
    // Splitting has to come first: "a%7Cb|c" gives the two names "a|b" and "c", where unescaping
    // first would give three.
    for (std::string& name : names) name = unescapeListName(name);
    return names;
}

std::string joinNameList(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) text += '|';
        text += escapeListName(names[i]);
    }
    return text;
}

std::vector<displayConfigEntry> parseTargetList(const std::string& text)
{
    std::vector<displayConfigEntry> targets;
    for (const std::string& item : splitString(text, '|')) targets.push_back(parseTarget(item));
    return targets;
}

// Writes all fields of each entry, in the order parseTarget expects: user "ann", display "Left",
// gains of 1, Lab of 0 and the flag set give "ann#Left:1,1,1:0,0,0:1".
std::string joinTargetList(const std::vector<displayConfigEntry>& targets)
{
    std::string text;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const displayConfigEntry& t = targets[i];
        if (i) text += '|';
        text += escapeListName(t.userName) + '#' + escapeListName(t.displayName);
        text += ':' + realText(t.whiteGains[0]) + ',' + realText(t.whiteGains[1]) + ',' + realText(t.whiteGains[2]);
        text += ':' + realText(t.whiteLab[0]) + ',' + realText(t.whiteLab[1]) + ',' + realText(t.whiteLab[2]);
        text += t.correctionEnabled ? ":1" : ":0";
    }
    return text;
}

// The percent sign is escaped too, which makes the round trip exact: the literal name "%7C" is
// written "%257C" and reads back as "%7C".
std::string escapeListName(const std::string& name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(name.size());
    for (char c : name) {
        if (kEscaped.find(c) == std::string_view::npos) {
            text += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        text += '%';
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

std::string unescapeListName(const std::string& text)
{
    std::string name;
    name.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be there, so a "%" among the last two characters is kept as it is.
        // Lower-case digits are accepted although the writer uses upper case.
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            const char decoded = char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            // Names of older files may hold a "%" of their own: only what
            // escapeListName writes is taken back.
            if (kEscaped.find(decoded) != std::string_view::npos) {
                name += decoded;
                // Steps over the two digits, so a decoded "%" is not taken as the start of another
                // escape.
                i += 2;
                continue;
            }
        }
        name += text[i];
    }
    return name;
}

// Each character is replaced singly, so the length stays the same and a CR LF pair becomes two
// spaces.
std::string oneLine(const std::string& text)
{
    std::string line = text;
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

std::string withoutForbiddenControls(const std::string& text)
{
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        // The comparison needs the unsigned value: where char is signed, UTF-8 bytes from 0x80 up
        // would be negative and would be dropped as controls.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 || c == '\t' || c == '\n' || c == '\r') kept += c;
    }
    return kept;
}

} // namespace orvane::viewer_detail
