// A booth's light description and the booths' and NEC displays' parts of
// devices.json are files users edit by hand.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/booths/BoothsConfig.h"
#include "devices/booths/ViewBooth.h"
#include "devices/sim/SimNEC.h"
#include "foundation/Logger.h"

// The parsers' messages are dropped, since they would otherwise be printed for nearly every input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // 1u << 16 is 65536 bytes. Returning -1 makes libFuzzer leave a longer input out of its
    // corpus.
    if (size > (1u << 16)) return -1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The test is <= so that empty text still gives one empty line, and text ending in a line
    // break gives a last empty one. For "a\n" the first pass adds "a" and sets start to 2, the
    // size; substr at the size is valid and yields "", then the break ends the loop. A '\r' stays
    // in its line.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const orvane::LightDescription description = orvane::parseLightDescription(lines);
    std::vector<double> lux;
    std::vector<int> luminance;
    orvane::fillLightTables(description, lux, luminance);
    // However few or odd the lines, both tables come out with exactly 100 entries, and no lux
    // value is infinite or NaN.
    if (lux.size() != 100 || luminance.size() != 100) __builtin_trap();
    for (double v : lux)
        if (!std::isfinite(v)) __builtin_trap();

    if (const auto config = orvane::parseBoothsConfig(text)) {
        for (const auto& port : config->serialPorts)
            if (port.portNumber < 1 || port.portNumber > 255 || port.path.empty() || port.path[0] != '/') __builtin_trap();
        for (const auto& device : config->ftdiDevices)
            if (device.description.size() >= 64) __builtin_trap();
    }
    if (const auto nec = orvane::parseNecConfig(text)) {
        // A display's table length is a multiple of 8 and at least 8, so 8 and 256 pass while 0
        // and 12 trap.
        for (const auto& display : *nec)
            if (display.lutCount < 8 || display.lutCount % 8 != 0 || display.lutMaximum < 1) __builtin_trap();
    }
    if (const auto nec = orvane::parseNecConfig(text)) {
        for (const auto& display : *nec)
            if (display.lutCount < 8 || display.lutCount % 8 != 0 || display.lutMaximum < 1) __builtin_trap();
    }
    return 0;
}
