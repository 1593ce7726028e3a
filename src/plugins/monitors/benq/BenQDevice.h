#pragma once

// BenQ device access: finding the BenQ displays on their USB-to-I2C links
// (one process-wide list), opening the one to calibrate, and reading what
// the plug-in needs of it (name, serial, scaler id, firmware, input, table
// geometry). Only one FTDI port is open in the whole process; every library
// step is followed by its fixed wait.
//
// Threads: the calibration thread, or the main thread through the shell's
// exports; there is no lock: one BenQ operation runs at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/vendor/benq/BenQTableFormat.h"
#include "foundation/Logger.h"

namespace orvane {

class BenQScaler;
class UUPluginMonitor_BENQ_LCD;

/// The table geometry a display reports.
class BenQLUTInfo {
public:
    /// Asks the display (GetLUTInfo) unless bytes were kept already and
    /// `force` is false; keeps the first 19 bytes and logs them.
    void populate(bool force);
    /// Forgets the kept bytes, so the next connection asks again.
    void clear() { kept.fill(0); }
    bool received() const { return kept[0] != 0; }

    std::array<std::uint8_t, 38> receive{};
    BenQLutInfoBytes kept{};
};

/// One found display.
struct BenQIdentity {
    std::string name;
    std::uint32_t handle = 0;
    std::int32_t reserved = 0;
    BenQLUTInfo lutInfo;
    std::string scalerId;
    std::string firmware;
};

/// The device access of one plug-in object.
class BenQDNA {
public:
    explicit BenQDNA(UUPluginMonitor_BENQ_LCD* owner = nullptr);
    ~BenQDNA();
    BenQDNA(const BenQDNA&) = delete;
    BenQDNA& operator=(const BenQDNA&) = delete;

    /// Finds the display among the found ones (by index, else by its
    /// model), opens its port and reads its input.
    bool connect(const std::string& displayName, int displayIndex);
    /// "GetDisplayName", "GetDisplaySerialNumber", "GetDisplayScalarID" or
    /// "GetDisplayFWVersion" with retries and the answer cleaned of trailing
    /// junk; "" when no try gives an answer (or no display is chosen).
    std::string query(const std::string& queryName, int tries);
    /// Writes a brightness in percent; 4 or less is refused (logged only).
    void setBrightness(int value);
    /// Stores the mode in the scaler and selects it on the display.
    void setCalibrationMode(int mode);
    /// Replaces the scaler by the one of a type number (createBenQScaler).
    BenQScaler* createScaler(int type);

    BenQLUTInfo lutInfo;
    std::unique_ptr<BenQScaler> scaler;
    std::uint32_t handle = 0;
    std::string connectedName;
    int lastBrightness = 100;
    std::uint8_t flag = 1;
    UUPluginMonitor_BENQ_LCD* owner = nullptr;
};

/// The displays found, one list for the process.
class BenQEnumerator {
public:
    /// A new pass unless one succeeded within `maximumAge` seconds; up to
    /// three passes when a display answers with no name.
    bool enumerateBenQDevices(int maximumAge, int attempt);
    /// Chooses the display for a device-access object: the entry at the
    /// index when it is the same model, else the one entry of that model;
    /// two of one model and none at the index choose none.
    bool findDevice(BenQDNA& device, const std::string& displayName, int displayIndex);

    const std::vector<BenQIdentity>& devices() const { return myDevices; }
    const std::string& lastEnumeration() const { return myStamp; }
    /// Empties the list and the stamp (at exit; tests).
    void forget();

private:
    std::vector<BenQIdentity> myDevices;
    std::string myStamp; ///< the engine clock's seconds of the last good pass, "" for never
};

BenQEnumerator& benqEnumerator();

/// The process's open port: 0 when none.
std::uint32_t openBenQPortHandle();
/// True at once for the open port; otherwise closes it and opens the handle.
bool openBenQPort(std::uint32_t handle);
void closeBenQPort();

/// The name of an input source index ("" for an unknown one).
std::string benqInputName(int index);

} // namespace orvane
