// chromium's pipe and the page's bridge payloads are outside input: framing,
// JSON repair, message checks and the call decoder must take any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "browser/detail/Framing.h"
#include "browser/detail/Shim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The first byte picks the chunk size, so splits fall everywhere.
    const std::size_t chunk = size == 0 ? 1 : std::size_t(data[0] % 61) + 1;
    orvane::devtools::MessageFramer framer(4096);
    std::size_t handedOut = 0;
    for (std::size_t at = 0; at < size; at += chunk) {
        framer.append(bytes.substr(at, chunk));
        while (auto message = framer.next()) {
            handedOut += message->size() + 1;
            if (message->find('\0') != std::string::npos) __builtin_trap();
            (void)orvane::devtools::parseMessage(*message);
            (void)orvane::devtools::decodeCall(*message);
        }
    }
    if (handedOut > size) __builtin_trap();

    // Repair must always give text nlohmann's lexer accepts as UTF-8, and be idempotent.
    const std::string repaired = orvane::devtools::repairJsonText(bytes);
    if (orvane::devtools::repairJsonText(repaired) != repaired) __builtin_trap();
    if (auto json = orvane::devtools::parseJson(bytes)) {
        (void)orvane::devtools::decodeValue(*json);
        (void)json->dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    }
    (void)orvane::devtools::originOf(bytes);
    return 0;
}
