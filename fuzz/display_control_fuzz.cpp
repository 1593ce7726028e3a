// DisplayControl.CIE lies in the client's folder where a user may replace
// it; its levels become the engine's control points and its comment the
// profile grid's size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInputFile.h"
#include "calibration/engine/MonCalib.h"
#include "foundation/Logger.h"

namespace {
std::string inputPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    inputPath = orvane::fuzz::inputFilePath("display_control");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    if (!orvane::fuzz::writeInputFile(inputPath, data, size)) return 0;
    orvane::MonCalib engine("fuzz", nullptr, inputPath.c_str());
    if (engine.initStatus() != 0) return 0;
    orvane::setProfileGridResolution(0);
    std::int32_t total = 0;
    std::vector<orvane::PatchRGB16> list;
    if (engine.mSetupPatches(nullptr, &total, list, false, false) != 0) return 0;
    if (orvane::fProfileGridRes < 1 || orvane::fProfileGridRes > 10) __builtin_trap();
    if (engine.fMonCurves[0]->pointCount < 2 || engine.fMonCurves[0]->pointCount > 21) __builtin_trap();
    if (std::size_t(total) != list.size()) __builtin_trap();
    // The patch list as the engine's user walks it.
    std::int32_t first = 0, end = 0;
    engine.mGetPatchRange(4, &first, &end);
    if (end != total) __builtin_trap();
    return 0;
}
