// ImageProperties.xml comes from the proof server with every tile pyramid.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TilesFuzzSupport.h"
#include "tiles/TIFFTOFProvider.h"

namespace {

// A plain array: the exit handler runs after static strings are gone.
char gFolderName[] = "/tmp/imageproperties-fuzz-XXXXXX";
std::string gFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietAndBounded();
    if (mkdtemp(gFolderName)) {
        gFolder = gFolderName;
        std::atexit([] {
            std::remove((std::string(gFolderName) + "/ImageProperties.xml").c_str());
            ::rmdir(gFolderName);
        });
    }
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
