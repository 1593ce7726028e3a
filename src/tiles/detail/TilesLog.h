#pragma once

#include <string>
#include <string_view>

#include "foundation/Logger.h"

namespace orvane::detail {

/// The error channel of the tile engine and its file readers.
const LogChannel& tilesLog();

/// Diagnostic lines the engine prints as they stand (debugger output).
void printDiagnostic(const char* format, ...) ORVANE_PRINTF(1, 2);

/// True when a name taken from a file or the server may be joined to a
/// folder: no ".." component, no backslash, no NUL.
bool isSafeRelativePath(std::string_view text);

/// True when the path names a readable file or folder.
bool isReadable(const std::string& path);

} // namespace orvane::detail
