// An evaluation's reference file: read, its comment looked at and white rows
// put in between, as a profile evaluation starts.

#include <cstddef>
#include <cstdint>

#include "FuzzInputFile.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "foundation/Logger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1; // we fuzz parsing, not allocation
    const std::string& path = orvane::fuzz::inputFilePath("evaluation_reference");
    if (!orvane::fuzz::writeInputFile(path, data, size)) return 0;
    for (std::int32_t interval : {0, 2, 101}) {
        orvane::CIEData reference;
        bool noTransform = false;
        orvane::readEvaluationReference(path, interval, reference, &noTransform);
    }
    return 0;
}
