// DisplayParams.xml lies in the client's folder where a user may replace it;
// every display lookup walks what it gives.
#include <cstddef>
#include <cstdint>

#include "calibration/run/DisplayParams.h"
#include "CloseStderr.h"
#include "FuzzInputFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = orvane::fuzz::inputFilePath("DisplayParams.xml");
    if (!orvane::fuzz::writeInputFile(path, data, size)) return -1;
    // The parameters outlive this call, so the reset comes before the read to keep one input's
    // entries out of the next.
    orvane::resetDisplayParams();
    orvane::readDisplayParamsAt(path);
    for (const char* name : {"AB100", "AB100 2", "ColorEdge CG279X", "X"}) {
        const auto entry = orvane::findQuickDDCParamsMatch(name, 1920, 1080);
        // A filter longer than the whole file traps: 30 input bytes allow at most 30.
        if (entry && entry->filter.size() > size) __builtin_trap();
    }
    for (const std::string& booth : orvane::viewboothNames()) (void)orvane::lampNamesOfViewbooth(booth.c_str());
    orvane::setCurrentBooth("Lumisk", "D50");
    // The null pair follows a named one, so the setter meets both with the same file loaded.
    orvane::setCurrentBooth(nullptr, nullptr);
    return 0;
}
