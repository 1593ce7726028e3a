#pragma once

// A simulated EIZO behind the EM_ layer. Per display index it holds the
// monitor's identity, input source, available colour modes with their
// capabilities, brightness and gain registers, LUT ranges and contents, the
// 3D LUT grid and table, the saves, and its sensors with their status and
// queued initialise results. It puts an EIZO stage into the simulated
// display it stands for (the current mode's RGB or single LUT, then gains,
// then brightness), so readings follow what was written; its sensors read
// that display: the swing sensor at the patch colour on show, the built-in
// and front sensors at the colour they are passed.
//
// Threads: the calibration run's calls come one at a time; tests read the
// state and the call log from theirs, so both are locked. The stage is read
// by whoever measures the display.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devices/sim/SimInstrument.h"
#include "devices/vendor/eizo/EizoLibrary.h"

namespace orvane {

class SimulatedDisplay;

struct SimEizoColourMode {
    int mode = eizoMode::cgcal2;
    bool singleLut = false;
    bool rgbLuts = true;
    bool gains = true;
    bool lut3d = false;
    bool colorMatrix = true;
};

struct SimEizoSensorSettings {
    EizoSensorKind kind = EizoSensorKind::swing;
    int status = 1; ///< 1 parked, 0 in use
    /// Results of the next initialise calls (swing or built-in); 0 once they run out.
    std::deque<EizoResult> initializeResults;
};

/// The monitor's self-calibration as it stands before a run.
struct SimEizoSelfCalibrationSettings {
    bool supported = true;                            ///< false: the target calls refuse
    EizoResult result = kEizoNoValidSelfCalibration;  ///< what the result calls report until a run
    int resultCode = 0;                               ///< the V2 result record's code
    EizoDateRecord lastRun{};                         ///< the date they report
    int lutSize = 1024;
};

struct SimEizoMonitorSettings {
    int display = 0; ///< the display index EM_EnumMonitors answers for, and the simulated display it drives
    std::string serial = "SIM00001";
    std::string product = "ColorEdge CG2730";
    bool reportsSerial = true;
    bool reportsType = true;
    int monitorType = 1;
    int inputSource = eizoInput::displayPort; ///< -1: input sources are not reported
    bool colourModes = true;
    /// The available modes in the monitor's own order (at most 50).
    std::vector<SimEizoColourMode> modes = {{eizoMode::mode1, false, false, true, false, false},
                                            {eizoMode::cgcal2, false, true, true, false, true}};
    int currentMode = eizoMode::mode1;
    bool brightnessControl = true;
    int brightnessMin = 0, brightnessMax = 100, brightness = 100;
    int gainMin = 0, gainMax = 256;
    int gains[3] = {256, 256, 256};
    int lutMin = 0, lutMax = 1023;      ///< the single LUT's range
    int rgbLutMin = 0, rgbLutMax = 4095;
    std::vector<int> gridPoints;        ///< the 3D LUT's grid values (at most 17), for modes with one
    std::vector<SimEizoSensorSettings> sensors = {SimEizoSensorSettings{}}; ///< a swing sensor
    SimEizoSelfCalibrationSettings selfCalibration;
};

struct SimEizoSettings {
    double sdkVersion = 3.2;
    std::vector<SimEizoMonitorSettings> monitors;
};

/// What a test reads back of one monitor.
struct SimEizoMonitorState {
    int mode = 0;
    int brightness = 0;
    int gains[3] = {};
    std::array<std::uint16_t, kEizoLutEntries> singleLut{};
    std::array<std::array<std::uint16_t, kEizoLutEntries>, 3> rgbLuts{};
    std::vector<std::uint16_t> lut3d;   ///< empty until one was written
    std::vector<int> saves;             ///< the flag of every EM_Save
    std::vector<int> sensorStatus;      ///< per sensor
    // The self-calibration the monitor keeps.
    EizoTargetRecord target{};
    EizoTargetRecordV2 targetV2{};
    int scheduleMode = kEizoScheduleOff;
    int scheduleType = 0;
    EizoScheduleRecordV2 schedule{};
    EizoResult selfCalibrationResult = kEizoNoValidSelfCalibration;
    EizoDateRecord lastRun{};
    int selfCalibrationRuns = 0;
};

class SimEizo : public EizoBackend {
public:
    /// `available` false: the library starts no device (no EIZO at all).
    /// `common` gives scripted results per call name ("EM_SetColorMode") and readings.
    SimEizo(SimInstrumentSettings common, SimEizoSettings settings, bool available = true);
    ~SimEizo() override;

    /// Puts monitor `monitor`'s stage into `display` (which must outlive its use).
    void attachDisplay(int monitor, SimulatedDisplay& display);
    /// Each monitor's stage into the set-up's simulated display of its index.
    void attachSetUpDisplays();
    SimEizoMonitorState state(int monitor) const;
    SimInstrument& instrument() { return mySim; }

    int createDevice() override;
    EizoHandle enumMonitors(int displayIndex) override;
    double sdkVersion() override;
    int supportsSerial(EizoHandle d) override;
    EizoResult serialSize(EizoHandle d, int* size) override;
    EizoResult serial(EizoHandle d, char* buffer, int size) override;
    EizoResult productSize(EizoHandle d, int* size) override;
    EizoResult product(EizoHandle d, char* buffer, int size) override;
    int supportsMonitorType(EizoHandle d) override;
    EizoResult monitorType(EizoHandle d, int* type) override;
    int supportsInputSource(EizoHandle d) override;
    EizoResult inputSource(EizoHandle d, int* code) override;
    int supportsColorMode(EizoHandle d) override;
    EizoResult availableColorMode(EizoHandle d, int index, int* mode) override;
    EizoResult setColorMode(EizoHandle d, int mode) override;
    int supportsForCurrentColorMode(EizoHandle d, EizoModeFeature feature) override;
    int supportsBrightness(EizoHandle d) override;
    EizoResult brightnessRange(EizoHandle d, int* minimum, int* maximum) override;
    EizoResult brightness(EizoHandle d, int* value) override;
    EizoResult setBrightness(EizoHandle d, int value) override;
    EizoResult gainRange(EizoHandle d, int* minimum, int* maximum) override;
    EizoResult gain(EizoHandle d, int channel, int* value) override;
    EizoResult setGain(EizoHandle d, int channel, int value) override;
    EizoResult lutDataRange(EizoHandle d, bool rgb, int* minimum, int* maximum) override;
    EizoResult lut(EizoHandle d, bool rgb, int channel, std::uint16_t* values) override;
    EizoResult setLut(EizoHandle d, bool rgb, int channel, const std::uint16_t* values) override;
    EizoResult gridPoints(EizoHandle d, std::uint8_t* values) override;
    EizoResult set3DLut(EizoHandle d, const std::uint16_t* entries) override;
    EizoResult save(EizoHandle d, int flag) override;
    int hasSensor(EizoHandle d, EizoSensorKind kind, EizoHandle* s) override;
    EizoResult initializeBuiltInCalibrationSensor(EizoHandle s) override;
    EizoResult updateBlackCancellationParameter(EizoHandle s) override;
    EizoResult initializeSwingSensor(EizoHandle s) override;
    EizoResult sensorStatus(EizoHandle s, EizoSensorKind kind, int* status) override;
    EizoResult setSensorStatus(EizoHandle s, EizoSensorKind kind, int status) override;
    EizoResult cancelCorrelation(EizoHandle s) override;
    EizoResult restoreFactoryCorrelationData(EizoHandle s) override;
    EizoResult calcFrontSensorTemperatureParameter(EizoHandle s) override;
    EizoResult measureXYZ(EizoHandle s, double xyz[3]) override;
    EizoResult measurePatch(EizoHandle s, EizoSensorKind kind, int argument, std::uint16_t red, std::uint16_t green,
                            std::uint16_t blue, double xyz[3]) override;
    EizoResult enableSelfCalibrationForCurrentColorMode(EizoHandle d) override;
    EizoResult selfCalibrationTarget(EizoHandle d, EizoTargetRecord* record, int* value) override;
    EizoResult setSelfCalibrationTarget(EizoHandle d, const EizoTargetRecord& record, int value) override;
    int selfCalibrationLUTSize(EizoHandle d) override;
    EizoResult selfCalibrationTargetV2(EizoHandle d, EizoTargetRecordV2* record, int lutSize, int* value) override;
    EizoResult setSelfCalibrationTargetV2(EizoHandle d, const EizoTargetRecordV2& record, int lutSize,
                                          int value) override;
    EizoResult setSelfCalibrationScheduleV2(EizoHandle d, int mode, int type, const EizoScheduleRecordV2& record) override;
    EizoResult selfCalibrationSchedule(EizoHandle d, int* value, int* type, EizoScheduleRecord* record) override;
    EizoResult selfCalibrationScheduleV2(EizoHandle d, int* value, int* type, EizoScheduleRecordV2* record) override;
    EizoResult selfCalibrationResult(EizoHandle d, bool v2, EizoResultRecord* result, EizoDateRecord* date,
                                     int* value) override;
    /// Makes the current mode's tables linear (the monitor calibrated itself)
    /// and dates the run now.
    EizoResult executeSelfCalibration(EizoHandle d) override;

    struct Panel;

private:
    struct Sensor {
        SimEizoSensorSettings settings;
        int status = 1;
    };
    struct Monitor;

    Monitor* monitorOf(EizoHandle d);
    Sensor* sensorOf(EizoHandle s, EizoSensorKind kind, Monitor** owner = nullptr);
    const SimEizoColourMode* currentMode(const Monitor& m) const;
    /// The scripted result of a call, else `normal`; logs the call.
    EizoResult answer(const std::string& entry, EizoResult normal);
    EizoResult measureAt(Monitor& m, const float rgb[3], double xyz[3]);

    SimInstrument mySim;
    SimEizoSettings mySettings;
    bool myAvailable;
    bool myCreated = false;
    mutable std::mutex myMutex;
    std::vector<std::unique_ptr<Monitor>> myMonitors;
};

} // namespace orvane
