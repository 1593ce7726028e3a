/*
 * Edits attribute values in markup by plain text search, with no parser and no document tree. A
 * lookup yields the begin and end of a value; the getter cuts that range out and the setter
 * replaces it in a copy, so an attribute that is absent is never added. The two description
 * rewrites chain four such replacements and hand the result back through their argument. The slash
 * rewrites swap one character for another and so keep every offset and the length.
 */
#include "documents/ImagePropertiesText.h"

#include <cctype>

namespace orvane {

// Both lists run in the same order. A plain "," parts the entries, and the commas inside one
// colour are spelled "(comma)", so a split at "," still gives four colours for four names.
const char* const kCMYKChannelNamesText = "Cyan,Magenta,Yellow,Black";
const char* const kCMYKChannelColorsText =
    "cmyk(100(comma)0(comma)0(comma)0),cmyk(0(comma)100(comma)0(comma)0),cmyk(0(comma)0(comma)100(comma)0),"
    "cmyk(0(comma)0(comma)0(comma)100)";

namespace {

bool isNameCharacter(char c)
{
    // The cast matters for bytes above 127: where char is signed they would reach isalnum as
    // negative values, which is undefined.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':';
}

// An empty value counts as found, with begin equal to end; only npos means that nothing was found.
struct ValueRange {
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
    bool found() const { return begin != std::string::npos; }
};

// "CHANNELNAMES=" must not be found inside "SIMULATED_CHANNELNAMES=", which
// the server writes first in some descriptions.
ValueRange findValue(const std::string& text, const std::string& key)
{
    if (key.empty()) return {};
    const std::string pattern = key + "=";
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
        // A hit in the middle of a longer name is passed over and the search goes on one character
        // later.
        if (at > 0 && isNameCharacter(text[at - 1])) continue;
        const std::size_t open = at + pattern.size();
        if (open >= text.size()) return {};
        const char quote = text[open] == '\'' ? '\'' : '"';
        const std::size_t close = text.find(quote, open + 1);
        if (close == std::string::npos) return {};
        // In SPP="3" the pattern is 4 long, so open is 4, close is 6 and the range is 5 to 6: just
        // the 3, without its quotes.
        return {open + 1, close};
    }
    return {};
}

bool startsAt(const std::string& text, std::size_t at, const char* prefix)
{
    // Near the end of the text compare sees fewer characters than the prefix has and reports a
    // difference. It throws if at lies beyond the size, so callers keep at within the text.
    return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

std::string getAttributeValue(const std::string& text, const std::string& key)
{
    const ValueRange range = findValue(text, key);
    return range.found() ? text.substr(range.begin, range.end - range.begin) : std::string();
}

std::string setAttributeValue(const std::string& text, const std::string& key, const std::string& value)
{
    const ValueRange range = findValue(text, key);
    if (!range.found()) return text;
    std::string result = text;
    // The value goes in as given, with no escaping, so it must not contain the quote that encloses
    // it.
    result.replace(range.begin, range.end - range.begin, value);
    return result;
}

std::string rewriteAttributeSlashes(const std::string& markup)
{
    enum class State { text, tag, value, comment, cdata };
    State state = State::text;
    char quote = '"';
    std::string out = markup;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        switch (state) {
        case State::text:
            if (startsAt(out, i, "<!--")) {
                state = State::comment;
                // Together with the loop's own step this passes all four characters of the
                // opening, so its dashes cannot count as part of a closing "-->".
                i += 3;
            } else if (startsAt(out, i, "<![CDATA[")) {
                state = State::cdata;
                i += 8;
            } else if (c == '<') {
                state = State::tag;
            }
            break;
        case State::tag:
            if (c == '"' || c == '\'') {
                quote = c;
                state = State::value;
            } else if (c == '>') {
                state = State::text;
            }
            break;
        case State::value:
            // Only the kind of quote that opened the value closes it: "it's/x" in double quotes
            // becomes "it's_x".
            if (c == quote) state = State::tag;
            else if (c == '/') out[i] = '_';
            break;
        case State::comment:
            if (startsAt(out, i, "-->")) {
                state = State::text;
                i += 2;
            }
            break;
        case State::cdata:
            if (startsAt(out, i, "]]>")) {
                state = State::text;
                i += 2;
            }
            break;
        }
    }
    return out;
}

std::string rewriteSlashesBeforeEnd(const std::string& text)
{
    // With "a/b/c.CIE", nine characters long, the indexes 0 to 3 are looked at and the result is
    // "a_b_c.CIE".
    std::string out = text;
    if (out.size() > 5)
        for (std::size_t i = 0; i + 5 < out.size(); ++i)
            if (out[i] == '/') out[i] = '_';
    return out;
}

bool describeCMYKTiles(std::string& text)
{
    // A second call stops here, as SPP then reads "4".
    if (getAttributeValue(text, "SPP") != "3") return false;
    std::string edited = setAttributeValue(text, "SPP", "4");
    edited = setAttributeValue(edited, "ISCMYK", "1");
    edited = setAttributeValue(edited, "CHANNELNAMES", kCMYKChannelNamesText);
    edited = setAttributeValue(edited, "CHANNELCOLORS", kCMYKChannelColorsText);
    const bool changed = edited != text;
    text = std::move(edited);
    return changed;
}

bool describeRGBTiles(std::string& text)
{
    // A description without SPP reads as "" and goes on; the result is then true only if one of
    // the other attributes changed.
    if (getAttributeValue(text, "SPP") == "3") return false;
    std::string edited = setAttributeValue(text, "SPP", "3");
    edited = setAttributeValue(edited, "ISCMYK", "0");
    edited = setAttributeValue(edited, "CHANNELNAMES", "");
    edited = setAttributeValue(edited, "CHANNELCOLORS", "");
    const bool changed = edited != text;
    text = std::move(edited);
    return changed;
}

} // namespace orvane
