// ProfDetails.txt lies in the client's folder where a user may replace it;
// it gives the profiles their copyright text and creator.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "calibration/engine/MonCalib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18)) return -1; // the reader refuses 256000 bytes and more
    const std::string text(reinterpret_cast<const char*>(data), size);
    char copyright[256] = {};
    std::uint32_t creator = 0;
    const std::int16_t code = orvane::parseProfileDetails(text, copyright, &creator);
    if (code != 0 && code != 1) __builtin_trap();
    if (!std::memchr(copyright, '\0', sizeof copyright)) __builtin_trap();
    return 0;
}
