// JPEG files come from users' disks and the proof server; EXIF and ICC markers included.
#include "TilesFuzzSupport.h"
#include "tiles/JPEGInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietAndBounded();
    // Each tile and band read decodes the whole image again, and a truncated
    // stream costs libjpeg a read call for every buffer it still asks for:
    // images of 64 KB at most (still past the untiled limit, so mipmapped).
    orvane::setBitmapByteLimit(std::uint64_t(1) << 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return orvane::fuzz::fuzzProvider<orvane::JPEGTilesProvider>(data, size, 64);
}
