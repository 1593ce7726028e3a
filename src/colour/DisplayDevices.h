#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Displays.h"

namespace orvane {

/// State flags of a display device record.
inline constexpr std::uint32_t kDeviceAttachedToDesktop = 0x1; ///< adapters: on the desktop; monitors: active
inline constexpr std::uint32_t kDeviceAttached = 0x2;          ///< monitors: connected
inline constexpr std::uint32_t kDevicePrimary = 0x4;
inline constexpr std::uint32_t kDeviceMirroringDriver = 0x8;

/// A display adapter or monitor as the device enumeration gives it. An
/// adapter is a display head of the window system (several outputs on one
/// head are mirrored displays and count once); its monitors are the head's
/// outputs.
struct DisplayDevice {
    std::string deviceName;   ///< adapter: the head's first output name; monitor: adapter name + "\" + output
    std::string deviceString; ///< monitor: the output name
    std::uint32_t stateFlags = 0;
    std::string deviceId;     ///< monitor: "MONITOR\" model key "\" output name
    std::string deviceKey;    ///< monitor: the key display profiles are associated with
    std::uint64_t head = 0;   ///< the backend's head
    std::vector<std::uint8_t> edid; ///< monitor: its EDID, empty when none was readable
    int mmWidth = 0;          ///< monitor: physical size
};

/// A drawing target on a display: the head behind it, for the size and the
/// gamma table.
struct DisplayDC {
    platform::DisplayHead head;
};

/// The n-th device (from 0) among device numbers 0 to 9 that is attached to
/// the desktop and is no mirroring driver: adapters when `parent` is null,
/// else the monitors of the adapter of that device name.
bool findDisplayAdapter(const char* parent, int n, DisplayDevice& device);
/// The adapter of a display number and the monitor chosen for it.
bool getDisplayDevice(int displayNumber, DisplayDevice& adapter, DisplayDevice& monitor);
/// A drawing target on the display's adapter; null when it is not found.
std::unique_ptr<DisplayDC> createDisplayDC(int displayNumber);
/// getCleanDisplayName with its own device records.
bool getDisplayDeviceNames(int displayNumber, char* name, std::int32_t* serial, std::int32_t* ddcci);
/// "Legacy Display" unless the devices and the monitor's identity are found;
/// then the monitor's name with the characters file names cannot carry
/// turned into "-". `name` holds 128 characters and may be null.
bool getCleanDisplayName(int displayNumber, char* name, std::int32_t* serial, std::int32_t* ddcci,
                         DisplayDevice& adapter, DisplayDevice& monitor);
/// The identity of the monitor from its EDID: the EDID's name, else the
/// model key (manufacturer letters and product code, "DEL4074"), and the
/// serial number. False when the monitor has no EDID. A null `*name` gets a
/// new 128-byte buffer that the caller frees with delete[]. The DDC/CI flag
/// is 0: nothing here speaks DDC/CI.
bool readDisplayRegistryInfo(char** name, std::int32_t* serial, std::int32_t* ddcci, const DisplayDevice& adapter,
                             const DisplayDevice& monitor);
/// The sum of the 128 bytes of the matching monitor's device id (as signed
/// bytes, zero-padded), for the display whose clean name is `name`; -1 as
/// soon as a display number has no device or no identity.
std::int32_t findDisplayByCleanName(const char* name, std::int32_t* serial, std::int32_t* ddcci);

/// The characters replaced by "-" in display names used as file names.
inline constexpr const char* kDisplayNameForbidden = "/\\\"?';:[]{}|+=*&^%$!`~><,";

} // namespace orvane
