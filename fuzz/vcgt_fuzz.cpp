#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour/detail/Vcgt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1; // a 'vcgt' of 3 x 65535 two-byte entries is under 400 KiB
    std::vector<std::uint8_t> tag(data, data + size);
    orvane::platform::GammaRamp ramp;
    orvane::detail::vcgtRamp(tag, ramp);
    return 0;
}
