#pragma once

// A simulated BenQ behind the display-control library layer. It holds the
// devices the library finds (handle, raw name with whatever junk the real
// ones send, serial, scaler id, firmware, the 19 geometry bytes, input,
// brightness, preset modes), keeps one port open at a time, answers from
// scripts (a result per call, or per call with its arguments; queued text
// answers), and stores every table page per calibration mode, table,
// channel and page, with the matrix and the EEPROM copies. A complete table
// is rebuilt from its pages (SimBenQTables.h), its checksum checked, and a
// good one goes into the BenQ stage of the simulated display the device
// drives (pre-gamma, matrix, post-gamma, backlight), so readings follow what
// was written.
//
// Threads: the library's calls come one at a time; tests read the state and
// the call log from theirs, and the stage is read by whoever measures, so
// the state is locked.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devices/sim/SimBenQTables.h"
#include "devices/sim/SimInstrument.h"
#include "devices/vendor/benq/BenQLibrary.h"
#include "foundation/Result.h"

namespace orvane {

class SimulatedDisplay;

struct SimBenQDeviceSettings {
    std::uint32_t handle = 0x1001;
    int display = 0;                      ///< the simulated display it drives
    std::string name = "BenQ SW271C";     ///< GetDisplayName's answer as the display sends it
    std::string serial = "SIMBENQ00001";
    std::string scalerId = "MST9U";       ///< "M..." an MST scaler, "R..." an RTK one
    std::string firmware = "002";
    /// Text answers queued per call name ("GetDisplayName"), one per call,
    /// before the fields above answer: "" is an empty answer.
    std::map<std::string, std::deque<std::string>> answers;
    BenQLutInfoBytes lutInfo = mstLutInfo();
    /// How the scaler packs its tables; by default from the scaler id.
    SimBenQTableFormat tables = SimBenQTableFormat::mst;
    int input = 2;                        ///< DP-1
    int brightness = 100;                 ///< percent
    /// The white luminance at 0 % and at 100 %: the backlight's light is
    /// their line at the brightness, relative to the second.
    float brightnessRange[2] = {40.0f, 255.0f};
    int presetMode = 0;
    std::vector<std::string> presetModes = {"Adobe RGB", "sRGB", "Calibration 1", "Calibration 2", "Calibration 3"};
    int calibrationModes = 3;             ///< SetCalibModeIndex takes 0 to this - 1

    static BenQLutInfoBytes mstLutInfo();
    static BenQLutInfoBytes rtkLutInfo();
};

struct SimBenQSettings {
    std::string version = "1.0.0.0";
    std::vector<SimBenQDeviceSettings> devices;
    /// Results by call name ("SetCalibModeMatrix") or by call with its
    /// arguments ("SetCalibModePostGammaLUT(3, 2)"), one per call; the
    /// call behaves once they run out.
    std::map<std::string, std::deque<int>> results;
};

/// What a test reads back of one calibration mode.
struct SimBenQModeState {
    SimBenQDecodedTable preGamma;  ///< the last complete write (not present: none since the last reset)
    SimBenQDecodedTable postGamma;
    bool matrixWritten = false;
    std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1}; ///< as decoded, row-major
    std::array<std::uint8_t, 18> matrixBytes{};
    int eepromStores = 0;
    std::array<double, 9> eepromMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    int linearResets[4] = {}; ///< SetLinear... calls per table (pre, post, matrix, 3D)
};

struct SimBenQDeviceState {
    int brightness = 0;
    int calibrationModeIndex = 0; ///< the mode SetCalibModeIndex chose (mode - 1)
    std::vector<SimBenQModeState> modes;
};

class SimBenQ : public BenQBackend {
public:
    explicit SimBenQ(SimBenQSettings settings);
    ~SimBenQ() override;

    /// Puts device `device`'s stage into `display` (which must outlive its use).
    void attachDisplay(int device, SimulatedDisplay& display);
    /// Each device's stage into the set-up's simulated display it drives.
    void attachSetUpDisplays();
    SimBenQDeviceState state(int device) const;
    /// The bytes of one stored page (empty when it was never written).
    std::vector<std::uint8_t> page(int device, int modeIndex, Table table, int channel, int page) const;
    /// Pages stored for a table of a mode, per channel.
    int pageCount(int device, int modeIndex, Table table, int channel) const;
    /// The open port's handle, 0 when none.
    std::uint32_t openHandle() const;
    /// The call log and the scripted results.
    SimInstrument& instrument() { return mySim; }

    int dnaVersion(char* buffer) override;
    int setVidPid() override;
    int loadDeviceHandles(std::vector<std::uint32_t>& handles) override;
    int openPort(std::uint32_t handle) override;
    int closePort() override;
    int text(Text which, char* buffer) override;
    int inputSourceIndex(int argument, int* index) override;
    int lutInfo(std::uint8_t* buffer) override;
    int pictureAdjustment(int item, int* value) override;
    int setPictureAdjustment(int item, int value) override;
    int presetMode(int* mode, int preset) override;
    int presetModeName(int mode, char* buffer) override;
    int setCalibModeIndex(int modeIndex) override;
    int setCalibSettingInfo(int modeIndex, int value) override;
    int setUniformitySetting(int value) override;
    int setLinear(Table table, int modeIndex) override;
    int setCalibModePage(Table table, int page, int channel, ArrayByte bytes) override;
    int setCalibModeMatrix(const std::uint8_t* bytes) override;
    int setCalibModeToEEPROM() override;

    struct Device;

private:
    Device* openDevice();
    /// Logs the call and gives its scripted result, else `normal`.
    int answer(const std::string& call, int normal);

    SimInstrument mySim;
    SimBenQSettings mySettings;
    mutable std::mutex myMutex;
    std::vector<std::shared_ptr<Device>> myDevices;
    std::uint32_t myOpen = 0;
};

/// The "benq" member of a devices.json text: the simulated BenQ of a
/// "sim" backend (one device of the defaults when it lists none), or no
/// backend ("none", or no member). A malformed value is an error naming it.
struct BenQBackendChoice {
    bool simulated = false;
    SimBenQSettings sim;
};
Result<BenQBackendChoice> parseBenQConfig(std::string_view text);
/// The program's choice, read now; a malformed file is logged on the
/// "devices" channel and gives no backend. Without one the library finds no
/// display.
std::shared_ptr<BenQBackend> makeBenQBackendFromSetUp();

} // namespace orvane
