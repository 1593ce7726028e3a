// ImageProperties.xml comes from the proof server with every tile pyramid.

#include <cstdio>
#include <string>

#include "FuzzInputFile.h"
#include "TilesFuzzSupport.h"
#include "tiles/TIFFTOFProvider.h"

namespace {

std::string gFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietAndBounded();
    gFolder = orvane::fuzz::runFolder("imageproperties");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1; // a description is a few hundred bytes
    if (gFolder.empty()) return 0;
    const std::string file = gFolder + "/ImageProperties.xml";
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    orvane::TIFFTOFProvider provider;
    if (provider.open(gFolder, 2048, 2048)) {
        provider.setLevel(provider.getNumLevels() - 1);
        orvane::Bitmap tile(1, 1, 1, 8);
        provider.readTileAt(0, 0, tile); // no tile files: recorded as missing
        provider.getChannelNames();
    }
    std::remove(file.c_str());
    return 0;
}
