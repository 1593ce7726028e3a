// Definition folders' manifests are files anyone can put into the
// instruments folder.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInputFile.h"
#include "devices/drivers/InstrumentDefinitions.h"
#include "foundation/Logger.h"

namespace {

// An instruments folder of its own holding one definition folder whose
// manifest.txt is the input.
const std::string& instrumentsFolder()
{
    static const std::string folder = [] {
        orvane::fuzz::runSubfolder("instrument-manifest", "d.def");
        return orvane::fuzz::runFolder("instrument-manifest");
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    if (!orvane::fuzz::writeInputFile(instrumentsFolder() + "/d.def/manifest.txt", data, size)) return 0;
    static const orvane::myLogger log(orvane::myLoggerSettings{"fuzz", {}, true, {}, 0});
    for (const orvane::instrumentDefinition& d : orvane::readInstrumentDefinitions(instrumentsFolder(), log)) {
        if (d.name.empty() || d.uiName.empty()) __builtin_trap();
        if (!std::isfinite(d.hotspotX) || !std::isfinite(d.hotspotY)) __builtin_trap();
        if (d.sensorImagePath != instrumentsFolder() + "/d.def/sensor.tif") __builtin_trap();
    }
    return 0;
}
