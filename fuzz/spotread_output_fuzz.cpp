// What spotread prints comes from a program and an instrument we do not
// control; the session reads it as it arrives, in pieces of any size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "devices/vendor/spotread/SpotreadReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20)) return -1;
    // The first byte picks the size of the pieces the rest arrives in.
    const std::size_t piece = std::size_t(data[0]) + 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    orvane::spotread::SpotreadReader reader;
    auto check = [](const std::vector<orvane::spotread::OutputEvent>& events) {
        for (const auto& e : events) {
            if (e.text.size() > orvane::spotread::SpotreadReader::kLineLimit) __builtin_trap();
            for (double v : e.values)
                if (!std::isfinite(v)) __builtin_trap();
            if (e.kind == orvane::spotread::Event::port && e.number <= 0) __builtin_trap();
        }
    };
    for (std::size_t at = 0; at < text.size(); at += piece) check(reader.feed(text.substr(at, piece)));
    check(reader.finish());
    return 0;
}
