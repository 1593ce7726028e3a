#pragma once

// The script put into every new document, and the payloads it exchanges with us.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "browser/Browser.h"
#include "browser/detail/Framing.h"
#include "foundation/PercentDecode.h"

namespace orvane::devtools {

/// The binding chromium puts on every context; the script takes it off `window`
/// at once, so page code never sees it.
inline constexpr std::string_view kBindingName = "__ovBridge";

/// Title changes come from a watcher in an isolated world of its own, where page
/// script can't see it; its binding exists only in that world.
inline constexpr std::string_view kTitleBinding = "__ovTitle";
inline constexpr std::string_view kTitleWorld = "ovTitleWatch";
/// The watcher: reports the main frame's title (its URL while it has none).
std::string titleWatcherScript();

struct ShimConfig {
    std::vector<WindowFunction> functions;
    std::vector<std::string> allowedOrigins;   // normalised, see originOf
    std::string localFolder;                   // absolute, no trailing "/"; empty: none
    std::string documentScript;                // runs after the functions exist
};

/// The document-start script: takes the binding off `window`, and only in the
/// main frame of an allowed document defines the window functions.
std::string buildShim(const ShimConfig& config);

/// A call as the script sends it.
struct CallPayload {
    std::string name;
    std::vector<JsValue> args;
    std::int64_t sequence = 0;   // async: this call's number; sync: the last async number before it
    std::string document;        // random per document
    bool synchronous = false;
};

Result<CallPayload> decodeCall(std::string_view text);

/// A value in the script's tagged form: ["s","text"], ["i",5], ["a",[...]], ...
Json encodeValue(const JsValue& value);
Result<JsValue> decodeValue(const Json& tagged);

/// "https://Host:443/x?y" -> "https://host"; "file:///a/b" -> "file://"; "" when it has no origin.
std::string originOf(std::string_view url);

using orvane::percentDecode;

} // namespace orvane::devtools
