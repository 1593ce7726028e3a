#pragma once

// A simulated NEC display behind the NECDTINTF_ layer: its display
// interfaces (the 488-byte records), and per display the VCP values with
// their maxima, the native primaries, the target LUT's dimensions, the three
// target tables with a log of every portion written, and every VCP list and
// single VCP write in order. What it shows follows from them: the target
// tables, the white point (4178/4179), the gains and the brightness (691).
//
// Set up from the "nec" member of devices.json:
//   "nec": { "build": 1234, "displays": [ { "model": "PA272W", "serial": "123",
//            "interface": "USB", "rect": [left, top, right, bottom],
//            "usable": true, "primaries": [rx, ry, gx, gy, bx, by],
//            "lut": {"count": 1024, "maximum": 4095},
//            "vcp": {"4204": [100, 100], ...} } ] }
//
// Threads: every call locks the simulator; tests read it from theirs.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "devices/vendor/nec/NecLibrary.h"
#include "foundation/Result.h"

namespace orvane {

struct SimNecDisplaySettings {
    std::string model = "PA272W";
    std::string serial = "SIM00001";
    std::string interfaceName = "USB";
    std::array<std::int32_t, 4> rect{0, 0, 1920, 1080}; ///< left, top, right, bottom
    bool usable = true;
    std::array<std::int32_t, 6> primaries{680, 310, 210, 720, 150, 50};
    std::int32_t lutCount = 1024;
    std::int32_t lutMaximum = 4095;
    /// code -> current and maximum; codes not listed read as 0 of 0 and fail.
    std::map<int, std::array<std::int32_t, 2>> vcp;
};

/// The VCP values a display starts with when the set-up names none.
std::map<int, std::array<std::int32_t, 2>> defaultNecVcp();

struct SimNecPortion {
    int colour = 0;
    int first = 0;
    bool last = false;
    std::vector<std::int32_t> values;
};

class SimNEC {
public:
    explicit SimNEC(std::vector<SimNecDisplaySettings> displays, int build = 1000);

    int initialize(std::uint32_t code);
    int build() const { return myBuild; }
    int enumerate();
    int interfaceCount();
    int interfaceInfo(int index, NecInterfaceRecord& record);
    int create(int index, std::uint32_t* handle);
    int destroy(std::uint32_t handle);
    int lutDimensions(std::uint32_t handle, std::int32_t* maximum, std::int32_t* count);
    int getVcp(std::uint32_t handle, int code, std::int32_t* current, std::int32_t* maximum);
    int setVcp(std::uint32_t handle, int code, std::int32_t value, std::int32_t* result);
    int setVcpList(std::uint32_t handle, const NecVcpEntry* entries, int count);
    int nativePrimaries(std::uint32_t handle, std::int32_t values[7]);
    int writePortion(std::uint32_t handle, const std::int32_t* values, int count, int colour, int first, int last);

    // What a test looks at, of display `display`.
    std::int32_t vcp(int display, int code) const;
    std::vector<std::vector<NecVcpEntry>> vcpLists(int display) const;
    /// Single VCP writes: code and value in order.
    std::vector<std::array<std::int32_t, 2>> vcpWrites(int display) const;
    std::vector<SimNecPortion> portions(int display) const;
    std::vector<std::int32_t> targetTable(int display, int colour) const;
    void clearLogs();
    int openHandles() const;

    // Failures a test asks for.
    bool failCreate = false;
    bool failDimensions = false;
    bool failPrimaries = false;
    /// The portion write (counted from 1 after the last clearLogs) that fails; 0 none.
    int failPortion = 0;

private:
    struct Display {
        SimNecDisplaySettings settings;
        std::map<int, std::array<std::int32_t, 2>> vcp;
        std::array<std::vector<std::int32_t>, 3> tables;
        std::vector<SimNecPortion> portions;
        std::vector<std::vector<NecVcpEntry>> lists;
        std::vector<std::array<std::int32_t, 2>> writes;
    };
    Display* displayOf(std::uint32_t handle);

    mutable std::mutex myMutex;
    std::vector<Display> myDisplays;
    std::map<std::uint32_t, int> myHandles;
    std::uint32_t myNextHandle = 1;
    bool myInitialized = false;
    bool myEnumerated = false;
    int myBuild;
    int myPortionCount = 0;
};

/// Reads the "nec" member of a devices.json text; none (an empty list) when
/// it has none. A malformed value is an error naming it.
Result<std::vector<SimNecDisplaySettings>> parseNecConfig(std::string_view text, int* build = nullptr);

} // namespace orvane
