// TIFF files come from the proof server (tiles, images) and from users' disks.
#include <exception>

#include "TilesFuzzSupport.h"
#include "tiles/TIFFTilesProvider.h"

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
        orvane::TIFFTilesProvider provider;
        if (!provider.open(file.path(), 512, 512)) return 0;
        const std::uint8_t* icc = nullptr;
        std::uint32_t length = 0;
        provider.getICCProfile(icc, length);
        for (int level = 0; level < 2; ++level) {
            if (level > 0 && !provider.setLevel(level)) break;
            const int w = provider.getTileWidth(), h = provider.getTileHeight();
            const int spp = provider.getSamplesPerPixel(), bps = provider.getBitsPerSample();
            if (!orvane::fuzz::smallTile(w, h, spp, bps)) continue;
            orvane::Bitmap tile(w, h, spp, bps);
            provider.readTileAt(0, 0, tile);
            if (provider.getWidth() > w) provider.readTileAt(w, 0, tile);
            provider.readLevel(tile, 0, 0);
        }
    } catch (const std::exception&) {
        // The readers raise their exceptions for malformed files: an answer, not a crash.
    }
    return 0;
}
