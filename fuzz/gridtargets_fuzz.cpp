// Characterisation targets are measurement files from instruments and users:
// their device values decide the grids that sorting, smoothing and the
// spectral model walk.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>

#include "spectral/CIEFile.h"
#include "spectral/GridTargets.h"
#include "spectral/SpectralModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 13)) return -1; // the grids grow with the cube of the levels
    const std::string text(reinterpret_cast<const char*>(data), size);
    orvane::CIEData table;
    if (orvane::collectCIEText(text, table) != 0) return 0;
    (void)orvane::sortIntoGrid(table);
    orvane::SpectrumRecord d50;
    orvane::copySpectrum(orvane::builtinIlluminants()[orvane::kIlluminantD50], &d50);
    orvane::CIEData smoothed;
    if (smoothed.copyFrom(table) == 0) {
        (void)smoothed.smoothRamps(0.5f, d50);
        for (int axis = 0; axis < 3; ++axis) (void)smoothed.smoothGridAxis(axis, d50);
        (void)table.blendSmoothed(smoothed, 0.5f, 2.0f, d50);
    }
    // The model needs no profiler tables to build and evaluate.
    std::int16_t result = 0;
    orvane::CLUT_Data model(nullptr, nullptr, &result);
    model.colorSpace = table.colourSpace;
    orvane::CIEPatch query{};
    const float probes[][4] = {{0, 0, 0, 0}, {50, 25, 75, 40}, {100, 100, 100, 100}, {-5, 120, 33, 70}};
    if (model.buildLab(table) == 0)
        for (const auto& p : probes) {
            std::copy(p, p + 4, query.device);
            (void)model.evaluateLab(query);
        }
    if (model.buildSpectral(table) == 0)
        for (const auto& p : probes) {
            std::copy(p, p + 4, query.device);
            (void)model.evaluateSpectral(query);
        }
    return 0;
}
