// TIFF files come from the proof server (tiles, images) and from users' disks.
#include "TilesFuzzSupport.h"
#include "tiles/TIFFTilesProvider.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietAndBounded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return orvane::fuzz::fuzzProvider<orvane::TIFFTilesProvider>(data, size, 512);
}
