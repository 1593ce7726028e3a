#pragma once

// Our NEC display-control layer: the NECDTINTF_ calls the NEC monitor
// plug-in makes, with their arguments and status codes (0 success). Behind
// it sits a simulated NEC (devices/sim/SimNEC.h) set up from the "nec"
// member of "OV/devices.json", or none: then no display interface is found
// and the plug-in reports "Not a NEC monitor". There is no real backend:
// the display's codes 563-4205 lie outside the one-byte MCCS codes DDC/CI
// tools address, and the table call has no known wire form.
//
// Handles are numbers into the simulator's table (0 is none); an unknown
// handle gives kNecBadHandle.
//
// Threads: any; the simulator locks its own state.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace orvane {

class SimNEC;

inline constexpr int kNecOk = 0;
inline constexpr int kNecFailed = 1;
inline constexpr int kNecBadHandle = 2;
inline constexpr int kNecBadArgument = 3;
inline constexpr int kNecNoInterface = 4;

/// The display-interface record NECDTINTF_GetDisplayInterfaceInfo fills;
/// its first word holds the record's size before the call.
inline constexpr int kNecInterfaceRecordSize = 488;
struct NecInterfaceRecord {
    std::uint8_t bytes[kNecInterfaceRecordSize] = {};

    std::int32_t word(int offset) const
    {
        std::int32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    }
    void setWord(int offset, std::int32_t v) { std::memcpy(bytes + offset, &v, 4); }
    /// A text field of `room` bytes at `offset`, read up to its first NUL.
    std::string text(int offset, int room) const
    {
        const char* at = reinterpret_cast<const char*>(bytes + offset);
        return std::string(at, strnlen(at, std::size_t(room)));
    }
    void setText(int offset, int room, const std::string& value)
    {
        const std::size_t n = std::min(value.size(), std::size_t(room - 1));
        std::memset(bytes + offset, 0, std::size_t(room));
        std::memcpy(bytes + offset, value.data(), n);
    }

    static constexpr int kModel = 9, kModelRoom = 32;
    static constexpr int kInterface = 41, kInterfaceRoom = 35;
    static constexpr int kLeft = 76, kTop = 80, kRight = 84, kBottom = 88;
    static constexpr int kBusy = 93;       ///< 0 for a usable display
    static constexpr int kSerial = 352, kSerialRoom = 32;
    static constexpr int kPresent = 484;   ///< non-zero for a usable display
};
static_assert(sizeof(NecInterfaceRecord) == 488);

/// One entry of a VCP list: 2, 1, the code, the value, 8 zero bytes.
struct NecVcpEntry {
    std::int32_t kind = 2;
    std::int32_t one = 1;
    std::int32_t code = 0;
    std::int32_t value = 0;
    std::uint8_t zero[8] = {};
};
static_assert(sizeof(NecVcpEntry) == 24);

int NECDTINTF_Initialize(std::uint32_t code);
int NECDTINTF_GetBuild();
int NECDTINTF_EnumerateInterfaces(int mode, int flags);
int NECDTINTF_GetNumDisplayInterfaces();
/// `record` holds kNecInterfaceRecordSize bytes and its size in word 0.
int NECDTINTF_GetDisplayInterfaceInfo(int index, void* record);
int NECDTINTF_CreateMonitorInstance(int index, std::uint32_t* handle);
int NECDTINTF_DestroyMonitorInstance(std::uint32_t handle);
int NECDTINTF_Get1DTargetLUTDimensions(std::uint32_t handle, std::int32_t* maximum, std::int32_t* count);
int NECDTINTF_GetVCP(std::uint32_t handle, int code, std::int32_t* current, std::int32_t* maximum);
int NECDTINTF_SetVCP(std::uint32_t handle, int code, std::int32_t value, std::int32_t* result);
int NECDTINTF_SetGetVCPList(std::uint32_t handle, NecVcpEntry* entries, int count);
/// Seven values: the first unused, then red x, red y, green x, green y,
/// blue x, blue y in thousandths.
int NECDTINTF_GetNativePrimaries(std::uint32_t handle, std::int32_t values[7]);
/// Writes `count` entries from `first` into the target table of `colour`
/// (1 red or the single table, 2 green, 3 blue); `last` ends one table write.
int NECDTINTF_Set1DTargetGammaTablePortionByColor(std::uint32_t handle, const std::int32_t* values, int count, int colour,
                                                  int first, int last);

/// Installs the simulator (tests); null makes the next call read the set-up again.
void setNecSimulator(std::shared_ptr<SimNEC> sim);
/// The simulator in use, none when the set-up has no NEC.
std::shared_ptr<SimNEC> necSimulator();

} // namespace orvane
