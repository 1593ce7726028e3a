// A proof's source and simulation profiles come from the server: the
// renderer turns them into its colour maps (and keeps spectral maps on
// disk beside their digest). The input is the source profile; a reserved
// header byte (100) picks the intent, whether spectral maps are wanted and
// whether the input stands as the simulation profile too. Each input also
// reads the "CPU.txt" switch, there or not by another of its bits. The maps
// are built whole (a CMYK map is 65536 nodes whatever the profile): tens of
// inputs a second. Its seeds are printer_maps's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInputFile.h"
#include "TilesFuzzSupport.h"
#include "colour/detail/Lcms.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "tiles/TileRenderer.h"
#include "tiles/TileRenderer_CPU.h"

namespace {

// Never destroyed: at exit the display contexts and map pools it holds
// entries in may already be gone.
orvane::TileRenderer_CPU* theRenderer = nullptr;
std::string theCPUSwitch;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::boundedForPrinterMaps();
    orvane::detail::setLcmsMessagesPrinted(false);
    orvane::logLevel = 0;
    const std::string root = orvane::fuzz::useOwnDisplayProfile("profile-maps");
    // One renderer for the run, as a viewer keeps one an image.
    theRenderer = new orvane::TileRenderer_CPU;
    theRenderer->setDisplay(0);
    theRenderer->setSupportFolder(root);
    theRenderer->workFolder = orvane::fuzz::runSubfolder("profile-maps", "work");
    theCPUSwitch = orvane::getProgramDataPath("CPU.txt", true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18)) return -1; // printer profiles of the program are well below this
    const std::uint8_t mode = size > 100 ? data[100] : 0;

    if (mode & 0x10) {
        if (std::FILE* f = std::fopen(theCPUSwitch.c_str(), "w")) std::fclose(f);
    } else {
        std::remove(theCPUSwitch.c_str());
    }
    orvane::readCPUForcingFile();
    if (orvane::cpuRenderingForced() != bool(mode & 0x10)) __builtin_trap();

    orvane::fuzz::MemoryFile file(data, size);
    if (file.path().empty()) return 0;
    const bool noSpectral = !(mode & 4);
    const std::string second = (mode & 8) ? file.path() : std::string();
    (void)theRenderer->loadProfileMaps(file.path(), mode & 3, std::string(), noSpectral, second);
    return 0;
}
