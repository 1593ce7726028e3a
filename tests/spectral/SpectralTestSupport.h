#pragma once

// Small helpers shared by the spot, CxF and prediction tests.

#include "foundation/Logger.h"
#include "spectral/Spectrum.h"

#include <string>
#include <string_view>

namespace orvane::test {

/// A flat spectrum on 400..700 nm at 10 nm.
inline SpectrumRecord flatSpectrum(double value)
{
    SpectrumRecord s;
    s.start = 400;
    s.end = 700;
    s.interval = 10;
    for (int k = 0; k < 31; ++k) s.values[k] = value;
    return s;
}

/// Collects the debugger output while it lives.
struct DebugTrap {
    std::string text;
    DebugTrap()
    {
        setDebugOutput([this](std::string_view t) { text += t; });
    }
    ~DebugTrap() { setDebugOutput({}); }
    DebugTrap(const DebugTrap&) = delete;
    DebugTrap& operator=(const DebugTrap&) = delete;
};

} // namespace orvane::test
