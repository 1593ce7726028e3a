#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Result.h"

namespace orvane::platform {

/// One video output (connector) as the window system reports it.
struct DisplayOutput {
    std::string name;            ///< the window system's output name ("HDMI-1", "screen")
    bool connected = false;
    int mmWidth = 0;             ///< physical size; 0 when the output does not know it
    int mmHeight = 0;
    std::vector<std::uint8_t> edid; ///< the monitor's EDID, empty when none could be read
};

/// One display head: a scan-out engine (CRTC) showing one desktop rectangle.
/// Several outputs on one head show the same pixels (mirrored displays).
struct DisplayHead {
    std::uint64_t id = 0;        ///< the backend's key for the head; 0 is never used
    int x = 0, y = 0, width = 0, height = 0; ///< desktop pixels, y down
    bool primary = false;
    int gammaSize = 0;           ///< entries of the head's gamma table; 0: no gamma support
    std::vector<DisplayOutput> outputs;
};

/// A video lookup table of 256 entries per channel, 0 to 65535.
struct GammaRamp {
    std::vector<std::uint16_t> red, green, blue;
};

/// The window system's displays, gamma tables and the root window's
/// properties. Made by makeX11DisplayBackend; tests install a fake with
/// setDisplayBackend. Calls may come from any thread; an implementation
/// serialises its own access to the window system.
class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    /// The active heads in the window system's order.
    virtual Result<std::vector<DisplayHead>> listHeads() = 0;
    /// The head's gamma table resampled to 256 entries.
    virtual Result<GammaRamp> getGammaRamp(std::uint64_t head) = 0;
    /// Resamples the ramp to the head's table size and loads it; a head
    /// without gamma support fails.
    virtual Result<void> setGammaRamp(std::uint64_t head, const GammaRamp& ramp) = 0;
    /// An 8-bit property of the root window (the colour-managed programs'
    /// "_ICC_PROFILE" convention), replaced whole; empty bytes delete it.
    virtual Result<void> setRootProperty(const std::string& name, const std::vector<std::uint8_t>& bytes) = 0;
    /// The property's bytes; notFound when it is not set.
    virtual Result<std::vector<std::uint8_t>> getRootProperty(const std::string& name) = 0;
};

/// The backend in use: the installed one, else the X11 backend, made on
/// first use.
DisplayBackend& displayBackend();
/// Installs a backend (tests: a fake); null goes back to the X11 one.
void setDisplayBackend(std::shared_ptr<DisplayBackend> backend);
/// The XRandR backend on the default X display.
std::shared_ptr<DisplayBackend> makeX11DisplayBackend();

/// `count` entries read from `table` by linear interpolation, ends kept.
std::vector<std::uint16_t> resampleTable(const std::vector<std::uint16_t>& table, std::size_t count);

/// Where the kernel lists connectors with their EDID ("/sys/class/drm"); a
/// test points it elsewhere. Used when an output carries no EDID property.
void setDrmFolder(const std::string& folder);
/// The EDID of a connector of the DRM folder whose name matches the output
/// name ("card0-HDMI-A-1" matches "HDMI-1" and "HDMI-A-1"); empty when none.
std::vector<std::uint8_t> edidFromDrm(const std::string& outputName);

} // namespace orvane::platform
