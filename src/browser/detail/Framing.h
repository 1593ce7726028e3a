#pragma once

// DevTools messages on the pipe: NUL-terminated JSON texts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/Result.h"

namespace orvane::devtools {

using Json = nlohmann::json;

/// Splits the byte stream from chromium into messages. A message longer than
/// the limit is dropped whole (up to its NUL), so one runaway event can't eat
/// memory or wedge the stream.
class MessageFramer {
public:
    explicit MessageFramer(std::size_t maxMessageBytes = std::size_t(512) << 20) : myLimit(maxMessageBytes) {}

    void append(std::string_view bytes);
    /// The next complete message, without its NUL.
    std::optional<std::string> next();
    /// Messages dropped for their size so far.
    std::size_t droppedCount() const { return myDropped; }
    std::size_t bufferedBytes() const { return myBuffer.size() - myStart; }

private:
    std::string myBuffer;
    std::size_t myStart = 0;    // first byte not yet handed out
    std::size_t myScan = 0;     // bytes from myStart already known to hold no NUL
    std::size_t myLimit;
    std::size_t myDropped = 0;
    bool mySkipping = false;    // inside an oversized message
};

/// Makes JSON text parseable by nlohmann: escaped lone surrogates (which
/// JSON.stringify writes for broken UTF-16) and invalid UTF-8 bytes become
/// U+FFFD. Everything else is left as it is.
std::string repairJsonText(std::string_view text);

/// 0-15 for a hex digit, else -1.
int hexDigitValue(char c);

/// Parses JSON text after repairJsonText; a bad text gives Errc::badData, never an exception.
Result<Json> parseJson(std::string_view text);

/// One message from chromium.
struct Message {
    bool isResponse = false;
    std::int64_t id = 0;         // responses
    std::string method;          // events
    std::string sessionId;       // empty: the browser session
    Json params;                 // event parameters or response result (an object)
    bool failed = false;         // a response with "error"
    std::string errorMessage;
};

/// Parses and checks one message: a response has an integral "id" and an object
/// "result" or an "error"; an event has a string "method" and object "params".
Result<Message> parseMessage(std::string_view text);

/// A command as chromium reads it, NUL included.
std::string frameCommand(std::int64_t id, std::string_view method, const Json& params, std::string_view sessionId);

} // namespace orvane::devtools
