// Printer and display profiles reach the tile engine from proofs and
// servers: the map builders and the display context must give their
// failure values on bad ones, never crash or read past a tag. Under the
// quarter-megabyte limit the fixed grids of CMYK and RGB maps (65536 and
// 32768 nodes, whatever the profile) are refused as out of memory, so maps
// are built here for grey, Lab and n-colour grids; printer_map_nodes builds
// them all.
#include <lcms2.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "TilesFuzzSupport.h"
#include "colour/ProfileManager.h"
#include "colour/detail/Lcms.h"
#include "foundation/Folders.h"
#include "tiles/PrinterMaps.h"
#include "tiles/SpotColor.h"

namespace {

std::string theWorkFolder;
// The display context, made once as the tile engine keeps it: making its
// Lab and XYZ transforms costs tens of milliseconds and uses none of the input.
std::unique_ptr<orvane::SpotColor> theDisplay;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietAndBounded();
    orvane::detail::setLcmsMessagesPrinted(false);
    orvane::logLevel = 0;
    orvane::fuzz::useOwnDisplayProfile("printer-maps");
    theWorkFolder = orvane::fuzz::runSubfolder("printer-maps", "work");
    try {
        theDisplay = std::make_unique<orvane::SpotColor>();
    } catch (const orvane::CannotInitializeCMMException&) {
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18)) return -1;
    orvane::fuzz::MemoryFile file(data, size);
    if (file.path().empty()) return 0;

    cmsHPROFILE profile = nullptr;
    if (orvane::cmOpenProfileByPath(file.path().c_str(), &profile) == 0 && profile) {
        int grid = 0;
        for (int intent = 0; intent < 4; ++intent) orvane::getProfileGridPoints(profile, intent, grid);
        if (theDisplay) {
            // The input as the display's profile; a colour through its tables
            // (a refused profile would fall back to the default one's).
            float r, g, b;
            const float xyz[3] = {50, 50, 50};
            if (theDisplay->computeLUTsForProfile(profile)) theDisplay->mapXYZToDisplay(xyz, r, g, b);
        }
        orvane::cmCloseProfile(profile);
    }

    int channels = 0, points = 0;
    std::uint16_t status = 0;
    auto map = orvane::GetDataFromPrinterProfile(file.path(), 1, nullptr, false, channels, points, status, theWorkFolder);
    if (map && status != 0) __builtin_trap(); // a map comes with success only
    return 0;
}
