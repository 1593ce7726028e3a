// Measurement files come from instruments, other programs and users.
#include <cstddef>
#include <cstdint>
#include <string>

#include "spectral/CIEFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Each text line can become a row of about a kilobyte: larger inputs
    // only measure the allocator.
    if (size > (1u << 16)) return -1;
    std::string text(reinterpret_cast<const char*>(data), size);
    // An odd first byte reads the rest as an inverted .CIEX text.
    if (!text.empty() && (text[0] & 1)) {
        text.erase(0, 1);
        for (char& c : text) c = char(~static_cast<unsigned char>(c));
    }
    orvane::CIEData table;
    const std::int16_t code = orvane::collectCIEText(text, table);
    if (code != 0 && code != -1 && code != -108) __builtin_trap();
    if (code != 0 && (table.patchCount != 0 || table.patches)) __builtin_trap();
    if (table.patchCount < 0 || table.channelCount < 0 || table.channelCount > orvane::kDeviceSlots) __builtin_trap();
    for (std::int32_t i = 0; i < table.patchCount; ++i) {
        const orvane::SpectrumRecord& s = table.patches[i].spectrum;
        if (s.interval > 0 && s.end >= s.start && (std::int64_t(s.end) - s.start) / s.interval + 1 > 120)
            __builtin_trap();
    }
    return 0;
}
