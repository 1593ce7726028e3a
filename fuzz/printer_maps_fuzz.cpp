// Printer and display profiles reach the tile engine from proofs and
// servers: the map builders and the display context must give their
// failure values on bad ones, never crash or read past a tag.
#include <lcms2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TilesFuzzSupport.h"
#include "colour/ProfileManager.h"
#include "colour/detail/Lcms.h"
#include "foundation/Folders.h"
#include "tiles/PrinterMaps.h"
#include "tiles/SpotColor.h"

namespace {

std::string theWorkFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietAndBounded();
    // Maps of a few megabytes at most: an n-colour grid of a crafted size is refused as out of memory.
    orvane::setBitmapByteLimit(std::uint64_t(8) << 20);
    orvane::detail::setLcmsMessagesPrinted(false);
    orvane::logLevel = 0;
    // A display profile of our own, so that the display context can be built.
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path root =
        std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("printer-maps-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Support/Profiles");
    std::filesystem::create_directories(root / "work");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsSaveProfileToFile(srgb, (root / "Support/Profiles/DefaultDisplayProfile.icm").c_str());
    cmsCloseProfile(srgb);
    orvane::setViewerResourcesFolder(root.string());
    theWorkFolder = (root / "work").string();
    static const std::string removeAtExit = root.string();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(removeAtExit, ignored);
    });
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
        try {
            orvane::SpotColor display;
            display.computeLUTsForProfile(profile);
            float r, g, b;
            const float xyz[3] = {50, 50, 50};
            if (display.displayLUT) display.mapXYZToDisplay(xyz, r, g, b);
        } catch (const orvane::CannotInitializeCMMException&) {
        }
        orvane::cmCloseProfile(profile);
    }

    orvane::SpectrumRecord white, second;
    orvane::readWhiteSpectrum(file.path(), white, second);
    for (bool spectral : {false, true}) {
        int channels = 0, points = 0;
        std::uint16_t status = 0;
        auto map = orvane::GetDataFromPrinterProfile(file.path(), 1, nullptr, spectral, channels, points, status,
                                                     theWorkFolder);
        if (map && status != 0) __builtin_trap(); // a map comes with success only
    }
    return 0;
}
