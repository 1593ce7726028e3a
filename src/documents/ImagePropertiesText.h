#pragma once

// Edits an image document makes to the text of its cached description
// ("ImageProperties.xml") and spot definitions ("SpotDefinitions.CIE"): the
// attribute reads and writes of the tile-set switches, and the "/" rewrite
// that keeps names from turning into folders once they become file names.
// Plain functions on texts; any thread.

#include <string>

namespace orvane {

/// The text after the first `key` + "=" that stands as an attribute name (at
/// the start or after a character that cannot end one) and its opening
/// quote, up to the matching closing quote; "" when the key or the closing
/// quote is missing.
std::string getAttributeValue(const std::string& text, const std::string& key);
/// The same attribute's value replaced in place; the text unchanged when
/// the key or its closing quote is missing.
std::string setAttributeValue(const std::string& text, const std::string& key, const std::string& value);

/// Every "/" inside a quoted attribute value of the markup becomes "_";
/// the markup's own "/>", end tags, comments and text stay as they are.
std::string rewriteAttributeSlashes(const std::string& markup);
/// Every "/" but those of the last five characters becomes "_"; a text of
/// five characters or fewer stays (the spot definitions' rewrite).
std::string rewriteSlashesBeforeEnd(const std::string& text);

/// The CMYK tile set's channels as the description lists them.
extern const char* const kCMYKChannelNamesText;
extern const char* const kCMYKChannelColorsText;

/// The description of a three-sample image rewritten to describe its CMYK
/// tiles (SPP "4", ISCMYK "1", the CMYK names and colours); true when the
/// text changed, which happens only when SPP reads exactly "3".
bool describeCMYKTiles(std::string& text);
/// The description rewritten back to three samples (SPP "3", ISCMYK "0",
/// no names or colours) unless SPP already reads "3"; true when it changed.
bool describeRGBTiles(std::string& text);

} // namespace orvane
