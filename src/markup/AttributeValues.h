#pragma once

// The value readers of the UI markup: flags, lengths, colours and texts read
// from an element's attributes, the colour text writer, the action-string
// splitters, the element content readers and the UTF-8 / UTF-16 conversions
// of markup built in wide text.
//
// Stateless: any thread. The scaled forms read the process-wide UI scale
// (ui/objects/UIScale.h) without a lock. Numbers are read in the "C" locale
// whatever the process's locale is, and no function throws: unreadable
// numbers count as 0, unknown colours as transparent black.

#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

namespace orvane {

/// A markup colour: red, green, blue, alpha, nominally 0 to 1 and not clamped
/// (an rgb() component above 255 gives a value above 1).
struct uiColor {
    float red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const uiColor&) const = default;
};

// -- attribute readers: a missing attribute gives the default ---------------

/// True for exactly "true" or "1" (case-sensitive), false for any other value.
bool readBoolAttribute(xmlNodePtr element, const char* name, bool defaultValue);
/// A present value goes through parseColor (so an empty one is transparent black).
uiColor readColorAttribute(xmlNodePtr element, const char* name, uiColor defaultValue);
float readFloatAttribute(xmlNodePtr element, const char* name, float defaultValue, float reference);
/// Absolute terms and the default times the UI scale; percentages unscaled.
float readScaledFloatAttribute(xmlNodePtr element, const char* name, float defaultValue, float reference);
int readIntAttribute(xmlNodePtr element, const char* name, int defaultValue, int reference);
int readScaledIntAttribute(xmlNodePtr element, const char* name, int defaultValue, int reference);
/// The value's bytes as they stand.
std::string readTextAttribute(xmlNodePtr element, const char* name, const std::string& defaultValue);

// -- length expressions ------------------------------------------------------
// "P%" takes P percent of the reference, then up to ten signed terms are
// added ("50%-90", "100%-20 4"). A term is a run of digits, "." and "f"
// after any blanks and signs; any other character ("5px", "1e3") rejects the
// term and ends the expression. Null or empty text gives the default.

float parseFloatExpression(const char* text, float defaultValue, float reference);
float parseScaledFloatExpression(const char* text, float defaultValue, float reference);
/// Integer arithmetic: the percentage truncates toward zero (-50% of 3 is
/// -1), terms read as integers (2.7 is 2). Results saturate at the int range.
int parseIntExpression(const char* text, int defaultValue, int reference);
/// Each term, and a missing text's default, goes through uiScaleInt.
int parseScaledIntExpression(const char* text, int defaultValue, int reference);
/// One term of `text`: its value (times -1 once any "-" preceded it) and in
/// `consumed` the characters read; 0 and 0 for no term.
float parseExpressionTerm(const char* text, int& consumed, bool floatMode);

// -- colours -------------------------------------------------------------------

/// A named colour ("grey", "light gray", ... exact case), "rgb(r%,g%,b%)",
/// "rgba(r%,g%,b%,a)" (percent, divided by 100) or "rgb(r,g,b)",
/// "rgba(r,g,b,a)" (divided by 255). Anything else, and any infinite or NaN
/// component, gives transparent black and the line "Unknown annotation color
/// format, default to black: <text>" on standard error.
uiColor parseColor(const std::string& text);
uiColor parseColorString(const std::string& text);
/// The red, green and blue of parseColor.
void parseAnnotationColor(const std::string& text, float& red, float& green, float& blue);
/// "rgba(r,g,b,a)" with each component times 255 cut to an integer.
std::string writeColorRGBA(float red, float green, float blue, float alpha);
/// sscanf of a pattern of literal characters, "%f" and "%%" as the C library
/// reads it ("%f" and "%%" skip blanks first) in the "C" locale; the numbers
/// go to `out` (one per "%f"). Answers how many were converted before the
/// first mismatch; a number beyond a float reads as infinity.
int scanColourPattern(std::string_view text, const char* pattern, float* out);

// -- action strings: name(arguments) ----------------------------------------

/// The text before the first "("; the whole text when there is none or it
/// comes first.
std::string getActionName(const std::string& action);
/// The text between the first "(" and the last ")" cut at every ",", each
/// piece trimmed of blanks; a trailing "," adds no empty piece.
std::vector<std::string> splitActionArguments(const std::string& action);

// -- element content ---------------------------------------------------------
// When the element is named `name`, its text content (if any) goes into
// `out` and the answer is true; otherwise `out` stays and the answer is false.

bool getNodeBoolContent(bool& out, xmlNodePtr element, const char* name);
bool getNodeIntContent(int& out, xmlNodePtr element, const char* name);
bool getNodeTextContent(std::string& out, xmlNodePtr element, const char* name);

/// Sets the attribute on the first "HBox" or "VBox" child of the markup's
/// root element and writes the markup again (without an XML declaration);
/// markup that does not parse, or has no such child, stays as it is.
void setRootAttribute(std::u16string& markup, const std::u16string& name, const std::u16string& value);

/// UTF-8 to UTF-16 and back, each up to the first NUL; a sequence that does
/// not convert becomes U+FFFD (nothing throws).
std::u16string utf8ToWideString(const std::string& text);
std::string wideToUtf8String(const std::u16string& text);

} // namespace orvane
