// The simulated BenQ's part of devices.json is a file users write by hand;
// the backend made from it must answer the library's calls without harm.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "devices/sim/SimBenQ.h"
#include "foundation/Logger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // With -1 libFuzzer keeps the input out of its corpus; text the parser refuses returns 0 below
    // and may still be kept for its coverage.
    if (size > (1u << 16)) return -1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto choice = orvane::parseBenQConfig(text);
    if (!choice) return 0;
    if (!choice->simulated && !choice->sim.devices.empty()) __builtin_trap();
    if (choice->sim.devices.size() > 16) __builtin_trap();
    // Built even when simulated is false; the check above has then proved the device list empty.
    orvane::SimBenQ sim(choice->sim);
    std::vector<std::uint32_t> handles;
    sim.loadDeviceHandles(handles);
    for (std::uint32_t handle : handles) {
        // A handle that does not open is skipped whole, so closePort is reached only after a
        // successful openPort.
        if (sim.openPort(handle) != 0) continue;
        char buffer[orvane::kBenQTextSize] = {};
        for (auto which : {orvane::BenQBackend::Text::name, orvane::BenQBackend::Text::serial,
                           orvane::BenQBackend::Text::scalerId, orvane::BenQBackend::Text::firmware}) {
            sim.text(which, buffer);
            // Holds after each of the four texts, which share the buffer: a long configured value
            // must leave the last byte zero.
            if (buffer[orvane::kBenQTextSize - 1] != '\0') __builtin_trap();
        }
        std::uint8_t info[orvane::kBenQLutInfoBuffer] = {};
        sim.lutInfo(info);
        // If presetMode writes nothing, -1 goes on to presetModeName, which must cope with it.
        int mode = -1;
        sim.presetMode(&mode, -1);
        sim.presetModeName(mode, buffer);
        sim.setCalibModeIndex(0);
        const std::uint8_t page[64] = {};
        sim.setCalibModePage(orvane::BenQBackend::Table::postGamma, 0, 0, {page, 64});
        sim.setCalibModePage(orvane::BenQBackend::Table::preGamma, 0, 0, {page, 64});
        sim.closePort();
    }
    return 0;
}
