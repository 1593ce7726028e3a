/*
 * Turns text from libxml2 elements into flags, numbers, colours and strings, and writes colours
 * and changed markup back as text. An attribute reader holds the value in an Attribute and passes
 * its text to a parser, where null or empty text makes a length fall back to its default. Length
 * text is split at the first "%" and then read term by term, with the sums clamped to the range of
 * the result type. Colour text is looked up in a name table first and then matched against
 * scanf-like patterns. Nothing is kept between calls, so they need no particular order.
 */
#include "markup/AttributeValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include <libxml/parser.h>

#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "ui/objects/UIScale.h"

namespace orvane {

namespace {

// Counts the terms after the percentage; an eleventh term is ignored, not an error.
constexpr int kMaxTerms = 10;

// The attribute's value as libxml2 hands it over, freed with xmlFree.
struct Attribute {
    // A null element or name counts as a missing attribute. Missing is a null value, while an
    // attribute written as "" is a non-null empty string: parseColor gets the empty string, but
    // the length parsers treat both as "use the default".
    Attribute(xmlNodePtr element, const char* name)
        : value(element && name ? xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)) : nullptr)
    {
    }
    ~Attribute() { xmlFree(value); }
    // xmlGetProp returns memory the caller owns, so a copy of this object would free the same
    // pointer twice.
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;
    // Null for a missing attribute; the pointer dies with this object, so a text that outlives the
    // reader has to be copied.
    const char* text() const { return reinterpret_cast<const char*>(value); }
    xmlChar* value;
};

int saturateToInt(double value) { return truncToInt(value); }

// Takes the 64-bit sums of the integer expressions; the clamp comes before the cast, which would
// otherwise drop the high bits.
int saturateToInt(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Results leave as finite floats: an int conversion of inf or NaN further on
// would be undefined.
float finiteFloat(double value)
{
    // Tested apart because std::clamp compares with "<" and would let NaN through.
    if (std::isnan(value)) return 0.0f;
    const double limit = double(std::numeric_limits<float>::max());
    return float(std::clamp(value, -limit, limit));
}

// The blanks of the C locale's isspace (space and tab to carriage return), fixed here so that the
// process's locale has no say.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Bytes the term reader skips: space, controls and, as signed chars, every
// byte from 0x80 up.
bool isTermSeparator(char c) { return static_cast<signed char>(c) <= 32; }

// The "f" lets a suffixed number such as "1.5f" stay one term; the run is handed on with the "f"
// in it.
bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'f'; }

// A consumed of 0 means "no term" and ends an expression; a term that really is 0 has a consumed
// above 0.
struct Term {
    double value = 0;
    int consumed = 0;
};

// Skips blanks and signs, then takes the run of number characters. The end sign is left for the
// next call: "50-20" gives 50 with 2 characters consumed, and the rest "-20" gives -20 with 3.
Term readTerm(const char* text, bool floatMode)
{
    if (!text) return {};
    int i = 0;
    double sign = 1;
    // The NUL test must stand first, since NUL itself counts as a separator and the loop would run
    // past the end.
    while (text[i] != '\0' && (isTermSeparator(text[i]) || text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') sign = -1; // nothing sets it back: "-+5" is -5
        ++i;
    }
    const int start = i;
    while (text[i] != '\0') {
        const char c = text[i];
        if (isNumberChar(c)) {
            ++i;
            continue;
        }
        if (isTermSeparator(c) || c == '+' || c == '-') break;
        return {}; // "5px", "1e3": the whole term is rejected
    }
    // Only blanks and signs were left, so trailing blanks end an expression without adding
    // anything.
    if (i == start) return {};
    const std::string_view digits(text + start, std::size_t(i - start));
    return {sign * leadingNumber(digits, !floatMode), i};
}

/// The percentage part: the text before the first "%", and where the terms start.
struct Percentage {
    double value = 0;
    const char* rest = nullptr;
};

// `text` must not be null; the callers check with isEmpty first. "50%-90" with a reference of 200
// gives the value 100 and leaves "-90" for the terms. Without a "%" the value is 0 and the terms
// start at the beginning.
Percentage readPercentage(const char* text, double reference, bool integer)
{
    const char* percent = std::strchr(text, '%');
    if (!percent) return {0, text};
    const double p = leadingNumber(std::string_view(text, std::size_t(percent - text)), integer);
    if (integer) {
        // 64 bits and saturation: atoi(...) * reference overflows int for
        // texts from outside; C++ division truncates toward zero as the
        // program's integer arithmetic did.
        const std::int64_t product = std::int64_t(saturateToInt(p)) * std::int64_t(saturateToInt(reference));
        return {double(product / 100), percent + 1};
    }
    return {double(finiteFloat(p * reference / 100.0)), percent + 1};
}

bool isEmpty(const char* text) { return !text || *text == '\0'; }

// --- colours ------------------------------------------------------------------

/// scanf over a pattern of literal characters, "%f" and "%%", the way the C
/// library does it ("%f" and "%%" skip blanks first), in the "C" locale.
/// Answers how many numbers were converted before the first mismatch.
int scanColour(std::string_view text, const char* pattern, float* out)
{
    std::size_t i = 0;
    int converted = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && isSpace(text[i])) ++i;
    };
    // Walks the pattern, with `i` as the position in the text. Blanks are skipped only before a
    // number or a percent sign, so "rgb(1, 2, 3)" matches while "rgb(1 ,2,3)" stops at the first
    // comma with one number converted.
    for (const char* f = pattern; *f; ++f) {
        if (f[0] == '%' && f[1] == '%') {
            ++f;
            skipSpace();
            if (i >= text.size() || text[i] != '%') return converted;
            ++i;
        } else if (f[0] == '%' && f[1] == 'f') {
            ++f;
            skipSpace();
            bool negative = false;
            // std::from_chars accepts "-" but no "+", so either sign is consumed here and applied
            // after the conversion.
            if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
            if (i < text.size() && (text[i] == '+' || text[i] == '-')) return converted; // from_chars takes a second sign
            double value = 0;
            const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
            if (result.ec == std::errc::invalid_argument) return converted;
            // "inf", "nan" and numbers beyond a float are no colour: refused
            // as a whole below.
            if (result.ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
            i = std::size_t(result.ptr - text.data());
            // `out` needs room for one float per "%f" in the pattern; numbers converted before a
            // mismatch stay written.
            out[converted++] = float(negative ? -value : value);
        } else {
            // The count is already complete once the last number is read, so a mismatch at the
            // closing bracket or text behind it does not change the answer.
            if (i >= text.size() || text[i] != *f) return converted;
            ++i;
        }
    }
    return converted;
}

struct NamedColour {
    const char* name;
    uiColor colour;
};

// Compared with the whole text, so "Red" or " red" is not found here and falls through to the
// patterns.
const NamedColour kNamedColours[] = {
    {"orange", {1, 0.5f, 0, 1}},        {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},
    {"yellow", {1, 1, 0, 1}},           {"red", {1, 0, 0, 1}},           {"green", {0, 1, 0, 1}},
    {"blue", {0, 0, 1, 1}},             {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},
    {"light grey", {0.8f, 0.8f, 0.8f, 1}}, {"light gray", {0.8f, 0.8f, 0.8f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
    {"gray", {0.5f, 0.5f, 0.5f, 1}},    {"dark grey", {0.3f, 0.3f, 0.3f, 1}}, {"dark gray", {0.3f, 0.3f, 0.3f, 1}},
};

// A form matches when exactly `count` numbers convert. `alphaPreset` equals `divisor` in each row,
// so the forms without an alpha come out opaque (100 / 100 or 255 / 255).
struct ColourForm {
    const char* pattern;
    int count;
    float alphaPreset;
    float divisor;
};

// Percent forms first: "rgb(255,128,0)" fails them at the first ",".
const ColourForm kColourForms[] = {
    {"rgb(%f%%,%f%%,%f%%)", 3, 100, 100},
    {"rgba(%f%%,%f%%,%f%%,%f)", 4, 100, 100},
    {"rgb(%f,%f,%f)", 3, 255, 255},
    {"rgba(%f,%f,%f,%f)", 4, 255, 255},
};

// Strips the space character only; tabs and line breaks stay. A text of nothing but spaces becomes
// empty.
std::string trimSpaces(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// `present` keeps "no content" (null from libxml2) apart from empty content, which the returned
// string alone cannot show.
std::string nodeContent(xmlNodePtr element, bool& present)
{
    xmlChar* content = xmlNodeGetContent(element);
    present = content != nullptr;
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

bool hasName(xmlNodePtr element, const char* name)
{
    return element && name && element->name && std::strcmp(reinterpret_cast<const char*>(element->name), name) == 0;
}

// The type test skips the text nodes that whitespace between elements produces.
bool isBoxElement(xmlNodePtr node)
{
    return node->type == XML_ELEMENT_NODE && (hasName(node, "HBox") || hasName(node, "VBox"));
}

} // namespace

// --- readers --------------------------------------------------------------------

bool readBoolAttribute(xmlNodePtr element, const char* name, bool defaultValue)
{
    const Attribute attribute(element, name);
    if (!attribute.value) return defaultValue;
    return std::strcmp(attribute.text(), "true") == 0 || std::strcmp(attribute.text(), "1") == 0;
}

uiColor readColorAttribute(xmlNodePtr element, const char* name, uiColor defaultValue)
{
    const Attribute attribute(element, name);
    return attribute.value ? parseColor(attribute.text()) : defaultValue;
}

float readFloatAttribute(xmlNodePtr element, const char* name, float defaultValue, float reference)
{
    const Attribute attribute(element, name);
    return parseFloatExpression(attribute.text(), defaultValue, reference);
}

float readScaledFloatAttribute(xmlNodePtr element, const char* name, float defaultValue, float reference)
{
    const Attribute attribute(element, name);
    return parseScaledFloatExpression(attribute.text(), defaultValue, reference);
}

int readIntAttribute(xmlNodePtr element, const char* name, int defaultValue, int reference)
{
    const Attribute attribute(element, name);
    return parseIntExpression(attribute.text(), defaultValue, reference);
}

int readScaledIntAttribute(xmlNodePtr element, const char* name, int defaultValue, int reference)
{
    const Attribute attribute(element, name);
    return parseScaledIntExpression(attribute.text(), defaultValue, reference);
}

std::string readTextAttribute(xmlNodePtr element, const char* name, const std::string& defaultValue)
{
    const Attribute attribute(element, name);
    return attribute.value ? std::string(attribute.text()) : defaultValue;
}

// --- expressions ----------------------------------------------------------------

float parseExpressionTerm(const char* text, int& consumed, bool floatMode)
{
    const Term term = readTerm(text, floatMode);
    consumed = term.consumed;
    return finiteFloat(term.value);
}

namespace {

// Only the terms are multiplied by `scale`. "50%-90" with reference 200 and scale 2 is 100 - 180 =
// -80.
float floatExpression(const char* text, float reference, float scale)
{
    const Percentage percentage = readPercentage(text, reference, false);
    float result = float(percentage.value);
    const char* rest = percentage.rest;
    for (int n = 0; n < kMaxTerms; ++n) {
        const Term term = readTerm(rest, true);
        if (term.consumed == 0) break;
        // Clamped after each term, so a later term is added to a finite number and infinities
        // cannot cancel into NaN.
        result = finiteFloat(double(result) + double(finiteFloat(term.value) * scale));
        rest += term.consumed;
    }
    return result;
}

int intExpression(const char* text, int reference, bool scaled)
{
    const Percentage percentage = readPercentage(text, reference, true);
    // The percentage is at most about 4.6e16 in size (2^62 / 100), so ten more int-sized terms
    // stay far inside 64 bits. Saturating once at the end lets a sum pass the int range midway and
    // come back.
    std::int64_t result = std::int64_t(percentage.value);
    const char* rest = percentage.rest;
    for (int n = 0; n < kMaxTerms; ++n) {
        const Term term = readTerm(rest, false);
        if (term.consumed == 0) break;
        const int value = saturateToInt(term.value);
        result += scaled ? ui::uiScaleInt(value) : value;
        rest += term.consumed;
    }
    return saturateToInt(result);
}

} // namespace

float parseFloatExpression(const char* text, float defaultValue, float reference)
{
    if (isEmpty(text)) return defaultValue;
    return floatExpression(text, reference, 1.0f);
}

float parseScaledFloatExpression(const char* text, float defaultValue, float reference)
{
    // Read once, so that all terms of one expression use the same scale even if it changes
    // meanwhile.
    const float scale = ui::uiScale();
    if (isEmpty(text)) return finiteFloat(double(defaultValue) * scale);
    return floatExpression(text, reference, scale);
}

int parseIntExpression(const char* text, int defaultValue, int reference)
{
    if (isEmpty(text)) return defaultValue;
    return intExpression(text, reference, false);
}

int parseScaledIntExpression(const char* text, int defaultValue, int reference)
{
    if (isEmpty(text)) return ui::uiScaleInt(defaultValue);
    return intExpression(text, reference, true);
}

// --- colours ----------------------------------------------------------------------

uiColor parseColorString(const std::string& text)
{
    for (const NamedColour& named : kNamedColours)
        if (text == named.name) return named.colour;
    for (const ColourForm& form : kColourForms) {
        // Filled anew for each form, because a failed match may have overwritten some values. The
        // preset alpha stays unless a fourth "%f" replaces it.
        float values[4] = {0, 0, 0, form.alphaPreset};
        if (scanColour(text, form.pattern, values) != form.count) continue;
        // Leaves the loop for the failure path below; the text did match a form, so the remaining
        // ones are not tried.
        if (!std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); })) break;
        // "rgb(255,0,51)" gives 1, 0, 0.2 and alpha 255 / 255 = 1; the alpha of the rgba forms is
        // divided by the same number as the colours.
        return {values[0] / form.divisor, values[1] / form.divisor, values[2] / form.divisor,
                values[3] / form.divisor};
    }
    std::fprintf(stderr, "Unknown annotation color format, default to black: %s\n", text.c_str());
    return {};
}

uiColor parseColor(const std::string& text) { return parseColorString(text); }

int scanColourPattern(std::string_view text, const char* pattern, float* out)
{
    return scanColour(text, pattern, out);
}

void parseAnnotationColor(const std::string& text, float& red, float& green, float& blue)
{
    const uiColor colour = parseColor(text);
    red = colour.red;
    green = colour.green;
    blue = colour.blue;
}

// Alpha is scaled by 255 too, which fits the rgba form that divides by 255. Cutting loses the
// fraction: 0.5 becomes 127.5, is written as 127 and reads back as about 0.498.
std::string writeColorRGBA(float red, float green, float blue, float alpha)
{
    // Saturating: a component beyond the int range (or NaN) has no text otherwise.
    const auto cut = [](float value) { return std::to_string(saturateToInt(double(value * 255.0f))); };
    return "rgba(" + cut(red) + "," + cut(green) + "," + cut(blue) + "," + cut(alpha) + ")";
}

// --- actions --------------------------------------------------------------------

std::string getActionName(const std::string& action)
{
    const std::size_t open = action.find('(');
    // A leading "(" means there is no name; splitActionArguments makes the same test and then
    // gives no arguments.
    if (open == std::string::npos || open == 0) return action;
    return action.substr(0, open);
}

std::vector<std::string> splitActionArguments(const std::string& action)
{
    const std::size_t open = action.find('(');
    if (open == std::string::npos || open == 0) return {};
    std::string inside = action.substr(open + 1);
    // The last ")" is used so that brackets inside the arguments survive: "f(a,g(b))" gives "a"
    // and "g(b)". Without any ")" the arguments run to the end of the text.
    const std::size_t close = inside.rfind(')');
    if (close != std::string::npos) inside.resize(close);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // An empty piece between commas is kept, so later arguments hold their positions: "f(a,,b)"
    // gives "a", "" and "b". For "f(a,)" `start` reaches the end after "a" and the loop stops.
    while (start < inside.size()) {
        std::size_t comma = inside.find(',', start);
        if (comma == std::string::npos) comma = inside.size();
        pieces.push_back(trimSpaces(inside.substr(start, comma - start)));
        start = comma + 1;
    }
    return pieces;
}

// --- element content --------------------------------------------------------------

namespace {

// The content rule the three readers share: only an element of that name
// answers; content, when there is any, goes through `store`.
template <class Store>
bool readContent(xmlNodePtr element, const char* name, Store store)
{
    if (!hasName(element, name)) return false;
    bool present = false;
    std::string text = nodeContent(element, present);
    // The answer is true even when there was no content, so true tells that the name matched, not
    // that `out` was written.
    if (present) store(std::move(text));
    return true;
}

} // namespace

bool getNodeTextContent(std::string& out, xmlNodePtr element, const char* name)
{
    return readContent(element, name, [&](std::string text) { out = std::move(text); });
}

bool getNodeIntContent(int& out, xmlNodePtr element, const char* name)
{
    return readContent(element, name, [&](const std::string& text) { out = saturateToInt(leadingNumber(text, true)); });
}

bool getNodeBoolContent(bool& out, xmlNodePtr element, const char* name)
{
    return readContent(element, name, [&](const std::string& text) { out = text == "true" || text == "1"; });
}

// `markup` is assigned only in the last step, so each early return leaves it as it was.
void setRootAttribute(std::u16string& markup, const std::u16string& name, const std::u16string& value)
{
    myXmlDoc document;
    if (!document.parse(wideToUtf8String(markup), false) || !document.document) return;
    xmlNodePtr root = xmlDocGetRootElement(document.document);
    if (!root) return;
    // Looks at the root's direct children only; a box nested deeper is not found.
    xmlNodePtr box = root->children;
    while (box && !isBoxElement(box)) box = box->next;
    if (!box) return;
    const std::string nameText = wideToUtf8String(name);
    const std::string valueText = wideToUtf8String(value);
    // Replaces the attribute when the box already has it, otherwise adds it.
    xmlSetProp(box, reinterpret_cast<const xmlChar*>(nameText.c_str()),
               reinterpret_cast<const xmlChar*>(valueText.c_str()));
    xmlChar* bytes = nullptr;
    int size = 0;
    // libxml2 allocates the buffer, so it is copied into a string and released with xmlFree; a
    // null buffer means the dump failed.
    xmlDocDumpMemoryEnc(document.document, &bytes, &size, "UTF-8");
    if (!bytes) return;
    std::string text(reinterpret_cast<const char*>(bytes), std::size_t(std::max(size, 0)));
    xmlFree(bytes);
    // The dump starts with a declaration naming UTF-8, which would not fit the UTF-16 text the
    // result becomes. Only the part up to "?>" is cut, so the line feed after it stays.
    if (text.rfind("<?xml", 0) == 0) {
        const std::size_t end = text.find("?>");
        text.erase(0, end == std::string::npos ? text.size() : end + 2);
    }
    markup = utf8ToWideString(text);
}

// --- conversions ----------------------------------------------------------------

std::u16string utf8ToWideString(const std::string& text) { return utf8ToUtf16(text); }

std::string wideToUtf8String(const std::u16string& text) { return wideToUtf8(text); }

} // namespace orvane
