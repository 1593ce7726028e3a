#pragma once

// Reading CGATS-style .CIE measurement files into a CIEData table. The
// reader is tolerant: it knows a fixed vocabulary of field names, ignores
// header lines it does not recognise and keeps unknown columns as extra
// channels. A .CIEX file holds the same text with every byte inverted.
// Numbers are read in the "C" notation whatever the process locale.
//
// The text helpers below are shared with the other readers of this format.

#include "spectral/CIEData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

/// A position in a text and the bytes left after it.
struct TextCursor {
    const char* at = nullptr;
    std::size_t remaining = 0;
};

/// True when the first min(length a, length b) characters agree (each length
/// capped at 255), and when either text is empty.
bool namePrefixEquals(std::string_view a, std::string_view b);
/// False unless `line` starts with `keyword`. The value follows after one
/// separator and blanks: a double-quoted text, or the text up to the next
/// space or line break; at most 63 characters, trailing blanks removed.
bool matchKeyword(TextCursor line, std::string_view keyword, std::string* value);
/// Moves to the start of the next line's text (one line break of any form,
/// then the line's leading blanks). True at the end of the text.
bool nextLine(TextCursor& cursor);
/// Moves past a token and the spaces and tabs after it. True at the end.
bool skipToken(TextCursor& cursor);
/// Moves past spaces and tabs. True at the end.
bool skipBlanks(TextCursor& cursor);

/// Reads a .CIE or .CIEX file into `table`, which is emptied first. 0 on
/// success; -1 when the file cannot be read or is malformed (the table is
/// then empty); -108 when out of memory.
std::int16_t CollectTheData(const std::string& path, CIEData& table);
/// CollectTheData on text already in memory (a .CIEX text already inverted).
std::int16_t collectCIEText(std::string_view text, CIEData& table);

/// The comment line after a "BEGIN_COMMENT" line: 0 and the text, or -1.
std::int16_t readCIEComment(const std::string& path, std::string* comment);
/// Whether the file's field list names spectral columns, without reading it
/// into a table.
bool isSpectralCIEFile(const std::string& path);

} // namespace orvane
