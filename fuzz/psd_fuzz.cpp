// PSD files are opened from users' disks and proof folders.
#include <exception>

#include "TilesFuzzSupport.h"
#include "tiles/PSDInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietAndBounded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    orvane::fuzz::MemoryFile file(data, size);
    if (file.path().empty()) return 0;
    try {
        orvane::PSDTilesProvider provider;
        // Small limits: larger images take the whole-decode and mipmap road.
        if (!provider.open(file.path(), 64, 64)) return 0;
        const std::uint8_t* icc = nullptr;
        std::uint32_t length = 0;
        provider.getICCProfile(icc, length);
        const int w = provider.getTileWidth(), h = provider.getTileHeight();
        const int spp = provider.getSamplesPerPixel(), bps = provider.getBitsPerSample();
        if (!orvane::fuzz::smallTile(w, h, spp, bps)) return 0;
        orvane::Bitmap tile(w, h, spp, bps);
        provider.readTileAt(0, 0, tile);
        if (provider.setLevel(1)) provider.readTileAt(0, 0, tile);
    } catch (const std::exception&) {
        // The readers raise their exceptions for malformed files: an answer, not a crash.
    }
    return 0;
}
