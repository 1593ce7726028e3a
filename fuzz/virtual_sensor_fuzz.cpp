// The virtual sensor answers from a .CIE table of RGB and XYZ rows that
// devices.json names: a file users write or copy by hand.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzInputFile.h"
#include "devices/instruments/SpecialSensors.h"
#include "foundation/Logger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    orvane::logLevel = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1; // a measurement table of a few hundred rows
    const std::string& path = orvane::fuzz::inputFilePath("virtual-sensor.CIE");
    if (!orvane::fuzz::writeInputFile(path, data, size)) return 0;
    if (orvane::loadVirtualSensorTable(path) != 0) {
        // A refused table answers nothing.
        const std::array<float, 3> none = orvane::takeVirtualReadingFor(255, 255, 255);
        if (none[0] != 0 || none[1] != 0 || none[2] != 0) __builtin_trap();
        return 0;
    }
    // Each colour the run asks for twice: the table's reading and any further one.
    for (float level : {0.0f, 128.0f, 255.0f})
        for (int pass = 0; pass < 2; ++pass) (void)orvane::takeVirtualReadingFor(level, level, level);
    (void)orvane::takeVirtualReadingFor(255, 0, 0);
    (void)orvane::virtualReadingCounter();
    return 0;
}
