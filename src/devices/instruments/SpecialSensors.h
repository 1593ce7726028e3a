#pragma once

// Two instrument plug-ins without a device: the manual sensor, whose reading
// is typed in while the calibration run waits, and the virtual sensor, which
// answers each patch from a table of recorded readings. They are bound for
// bundle Names containing "ManualSensor" or "VirtualSensor".
//
// The manual reading and the virtual table are process-wide and guarded:
// the run sets them from its own threads while the sensor measures.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/instruments/UUPluginInstrument.h"

namespace orvane {

/// Everything but measure; the two leaves keep this class name.
class UUPluginInstrument_Special : public UUPluginInstrument {
public:
    UUPluginInstrument_Special();
    int init(std::int16_t keepBase) override;
    int mInitFeatures() override;
    std::int16_t deviceInfo() override;
    std::int16_t mConnect() override;
    std::int16_t disconnect() override;
    bool isConnected() override;
    std::int16_t setCalibration(int displayType) override;
    /// Not a display type of these sensors: 8001.
    std::int16_t setCalibrationCorrection(const char* correction) override;
    std::int16_t setMeasurementMode(int type) override;
    std::int16_t calibrate(int kind, int flag) override;
    std::int16_t startMeasurement() override;
    std::int16_t getMeasurement(float* xyz, SpectrumRecord* record) override;
    std::int16_t singleMeasurement(float* xyz, SpectrumRecord* record, int value) override;
    bool buttonStatus() override;

protected:
    /// measure's checks: 7004 (through setError), 8014, 8003, 8007; 0 to go on.
    std::int16_t measureChecks(bool& proceed);
    /// Stores a reading: measuring cleared, ready set.
    void takeReading(const float xyz[3]);
};

class UUPluginInstrument_Manual : public UUPluginInstrument_Special {
public:
    UUPluginInstrument_Manual();
    UUPlugin_Common* create() override;
    /// Waits for the run's manual entry (when a run waits), then reads the
    /// manual values.
    std::int16_t measure() override;
};

class UUPluginInstrument_Virtual : public UUPluginInstrument_Special {
public:
    UUPluginInstrument_Virtual();
    UUPlugin_Common* create() override;
    /// The reading the virtual table holds for the requested colour.
    std::int16_t measure() override;
};

int createManualSensor(UUPluginData* data);
int createVirtualSensor(UUPluginData* data);

// ---- the manual reading -----------------------------------------------------------

/// How the calibration run waits for a manual reading: `wait` returns when
/// the reading was entered (`end`) or the run is cancelled. None installed:
/// the manual sensor reads at once.
struct ManualMeasurementHost {
    std::function<void()> wait;
    std::function<void()> end;
};
void setManualMeasurementHost(ManualMeasurementHost host);

/// Enters a manual reading and ends the run's wait for it.
void setManualReading(float X, float Y, float Z);
std::array<float, 3> manualReading();

// ---- the virtual table ------------------------------------------------------------

/// One recorded patch: its colour (0-255), the reading taken by default and
/// the further readings. The run's reading counter picks a further reading:
/// the counter value `firstCounter` takes the first of them, the next value
/// the second, and any counter outside them gets the default reading.
struct VirtualSensorRecord {
    std::int32_t word = 0;
    float rgb[3] = {};
    float defaultXYZ[3] = {};
    std::vector<std::array<float, 3>> further;
    /// Where a record of a recorded run begins in it (0: the run's first reading).
    std::int32_t firstCounter = 0;
};

/// How close a requested colour must be to a record's in each channel.
inline constexpr float kVirtualColourTolerance = 1e-4f;

/// Replaces the table; the reading counter starts again at -1 and the walk
/// at the first record.
void setVirtualSensorTable(std::vector<VirtualSensorRecord> records);
/// Loads the table from a .CIE file of RGB and XYZ rows: a recorded run's
/// readings in the order it took them, row n being its reading n (counted
/// from 0). Each stretch of rows of one colour becomes one record whose
/// further readings are its rows, from the counter value of its first row;
/// its last row is its default. 0, or the reader's code (the table is then
/// empty).
std::int16_t loadVirtualSensorTable(const std::string& path);
/// A run starts: the reading counter goes back to -1 and the walk to the
/// first record, so that the run replays the table from its beginning.
void restartVirtualSensorWalk();
/// The colour the run is about to measure (-1, -1, -1 until set).
void setVirtualSensorRequest(float red, float green, float blue);
std::array<float, 3> virtualSensorRequest();
/// The walk from the current record for the requested colour, as the
/// virtual sensor and the run's own virtual lookup take it: advances the
/// record index and the reading counter on a match; 0, 0, 0 without one.
std::array<float, 3> takeVirtualReading();
/// The request and the walk under one lock, so that a virtual sensor
/// measuring at the same time neither sees a half-set colour nor loses a step.
std::array<float, 3> takeVirtualReadingFor(float red, float green, float blue);
/// The counter and record index, for the run's reports and tests.
std::int32_t virtualReadingCounter();
std::uint32_t virtualRecordIndex();

} // namespace orvane
