// JPEG files come from users' disks and the proof server; EXIF and ICC markers included.
#include "TilesFuzzSupport.h"
#include "tiles/JPEGInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietAndBounded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return orvane::fuzz::fuzzProvider<orvane::JPEGTilesProvider>(data, size, 64);
}
