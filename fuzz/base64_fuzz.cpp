// The page sends proof-session edits back Base64-encoded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string bytes = orvane::base64Decode(text);
    // Dividing first grants nothing for an incomplete group: 7 characters allow at most 3 bytes.
    if (bytes.size() > size / 4 * 3) __builtin_trap();
    // Starts from decoded bytes, because malformed text need not re-encode to itself.
    if (orvane::base64Decode(orvane::base64Encode(bytes)) != bytes) __builtin_trap();
    return 0;
}
