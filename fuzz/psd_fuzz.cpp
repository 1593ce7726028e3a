// PSD files are opened from users' disks and proof folders.
#include "TilesFuzzSupport.h"
#include "tiles/PSDInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietAndBounded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return orvane::fuzz::fuzzProvider<orvane::PSDTilesProvider>(data, size, 64);
}
