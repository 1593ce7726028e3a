// A display's data file is read back from its folder, where anyone may edit it.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzInputFile.h"
#include "plugins/framework/UUDisplay.h"

// Writes the input to a file, has readDataFile parse it, and traps unless the call answers 0
// whatever the bytes are and leaves finite numbers and a process from 0 to 3.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::string& path = orvane::fuzz::inputFilePath("ovd3");
    if (!orvane::fuzz::writeInputFile(path, data, size)) return 0;
    orvane::UUDisplay display;
    // Value-initialised, so a field the reader leaves alone still has a definite value when
    // checked.
    orvane::UUDisplayRecord record{};
    orvane::DisplayDataProcess process{};
    if (display.readDataFile(path.c_str(), record, &process) != 0) __builtin_trap();
    for (double v : {record.luminance, record.calibrationDate, record.profileDate, record.certificationDate,
                     record.maximumDeltaE, record.averageDeltaE, record.whitePoint[0], record.whitePoint[1]})
        if (!std::isfinite(v)) __builtin_trap();
    if (int(process) < 0 || int(process) > 3) __builtin_trap();
    return 0;
}
