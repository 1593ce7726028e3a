// Definition folders' manifests are files anyone can put into the
// instruments folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInputFile.h"
#include "devices/drivers/InstrumentDefinitions.h"
#include "foundation/Logger.h"

namespace {

// An instruments folder of its own holding one definition folder whose
// manifest.txt is the input.
const std::string& instrumentsFolder()
{
    // Never destroyed: the exit handler below still needs it.
    static const std::string* folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/instrument-manifest-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        if (::mkdir((pattern + "/d.def").c_str(), 0700) != 0) std::abort();
        return new std::string(pattern);
    }();
    static const bool removeAtExit = [] {
        return std::atexit([] {
            std::remove((*folder + "/d.def/manifest.txt").c_str());
            ::rmdir((*folder + "/d.def").c_str());
            ::rmdir(folder->c_str());
        }) == 0;
    }();
    (void)removeAtExit;
    return *folder;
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
