// What an SLS booth answers is device input: it may never end a line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "devices/booths/SlsBooth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    std::string reply;
    // Byte 0 of the input chooses where the device falls silent or fails.
    const std::size_t stop = size ? data[0] : 0;
    const auto next = [&](char& c) {
        if (at >= size) return 0;
        if (stop > 200 && at == stop) return -1;
        c = char(data[at++]);
        return 1;
    };
    const std::int16_t result = orvane::readSlsAnswer(next, reply);
    if (reply.size() > std::size_t(orvane::kSlsAnswerLimit)) __builtin_trap();
    if (result == 0 && (reply.empty() || reply.back() != '\n')) __builtin_trap();
    if (result == 0 && reply.find('\n') != reply.size() - 1) __builtin_trap();
    return 0;
}
