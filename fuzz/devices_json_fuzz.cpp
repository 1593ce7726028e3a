// The simulated set-up is a file users write by hand.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInputFile.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/sim/SimInstrument.h"
#include "devices/sim/SimulatedDisplay.h"
#include "devices/vendor/InstrumentBackends.h"
#include "foundation/Logger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    orvane::logLevel = 0;
    // The program's own set-up file: the simulated displays read it at their first reading.
    orvane::fuzz::useRunDataRoot("devices-json");
    return 0;
}

namespace {

bool finite(const float xyz[3]) { return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The whole file's reading names at most its first problem.
    (void)orvane::devicesSetUpProblem(text, "/data");
    // The instruments' part of the same file.
    if (const auto instruments = orvane::parseInstrumentsConfig(text)) {
        for (const auto& [library, choice] : instruments->libraries)
            if (choice.sim.devices < 0 || !std::isfinite(choice.sim.ambientLux) || choice.sim.noise < 0) __builtin_trap();
        if (!(instruments->spotread.readSeconds > 0)) __builtin_trap();
        // The simulated EIZO's tables and lists stay within what the layer hands out.
        for (const auto& m : instruments->choiceFor("EIZO").eizo.monitors)
            if (m.gridPoints.size() > 17 || m.modes.size() > 50 || m.sensors.size() > 16 ||
                m.brightnessMin > m.brightnessMax || m.rgbLutMax > 65535)
                __builtin_trap();
    }
    // The file as the program reads it.
    const std::string path = orvane::devicesConfigPath();
    if (!orvane::fuzz::writeInputFile(path, data, size)) return 0;
    const auto config = orvane::readDevicesConfig(path);
    const float rgb[3] = {size > 0 ? float(data[0]) : 255.0f, 128.0f, 0.0f};
    float xyz[3];
    orvane::readSimulatedDisplay(0, rgb, xyz);
    if (!config) return 0;
    for (const orvane::SimulatedDisplaySettings& s : config->displays) {
        for (float v : {s.red[1], s.green[1], s.blue[1], s.white[1], s.blackChromaticity[1]})
            if (!(v > 0.0f)) __builtin_trap();
        if (!(s.gamma > 0.0f) || !std::isfinite(s.whiteLuminance) || s.noise < 0.0f || !(s.warmUpSeconds > 0.0f))
            __builtin_trap();
    }
    // What an instrument reads from each display set up: a colour, never a crash or an infinity.
    for (const auto& display : orvane::makeSimulatedDisplays(*config)) {
        float read[3];
        display->measure(rgb, read);
        if (!finite(read)) __builtin_trap();
    }
    return 0;
}
