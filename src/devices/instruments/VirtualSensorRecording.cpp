#include "devices/instruments/VirtualSensorRecording.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "devices/instruments/SpecialSensors.h"
#include "devices/sim/DevicesConfig.h"
#include "foundation/Logger.h"
#include "spectral/CIEData.h"

namespace orvane {

namespace {

const LogChannel kLog{"devices"};

struct Recording {
    std::mutex mutex;
    std::string path;  ///< empty: nothing is recorded
    std::vector<RGBReading> readings;
};

Recording& recording()
{
    static auto* r = new Recording;
    return *r;
}

} // namespace

void startVirtualSensorRun(bool replays)
{
    const DevicesConfig setUp = devicesConfig();
    if (!replays) {
        restartVirtualSensorWalk();
    } else if (setUp.virtualSensorReadings.empty()) {
        setVirtualSensorTable({});
    } else if (const std::int16_t status = loadVirtualSensorTable(setUp.virtualSensorReadings); status != 0) {
        kLog.warn("virtual sensor: " + setUp.virtualSensorReadings + " does not read as RGB and XYZ rows (" +
                  std::to_string(status) + "), every reading is 0 0 0");
    }

    Recording& r = recording();
    std::lock_guard lock(r.mutex);
    r.path.clear();
    r.readings.clear();
    if (replays || setUp.virtualSensorRecord.empty()) return;
    // Replaced now, not at the first reading: a run that reads nothing
    // leaves no older run's readings under the name.
    if (const Result<void> written = writeRGBReadingsFile(r.readings, setUp.virtualSensorRecord); !written) {
        kLog.warn("virtual sensor: this run's readings cannot be recorded in " + setUp.virtualSensorRecord + " (" +
                  written.error().message + "), the run goes on unrecorded");
        return;
    }
    r.path = setUp.virtualSensorRecord;
}

void recordInstrumentReading(const float xyz[3])
{
    const std::array<float, 3> colour = virtualSensorRequest();
    Recording& r = recording();
    std::lock_guard lock(r.mutex);
    if (r.path.empty()) return;
    RGBReading reading;
    std::copy(colour.begin(), colour.end(), reading.rgb);
    std::copy(xyz, xyz + 3, reading.XYZ);
    r.readings.push_back(reading);
    // The whole table each time: the file reads back at every moment of the
    // run, and a reading takes far longer than the write.
    if (const Result<void> written = writeRGBReadingsFile(r.readings, r.path); !written) {
        kLog.warn("virtual sensor: the recording in " + r.path + " stops after " +
                  std::to_string(r.readings.size() - 1) + " readings (" + written.error().message + ")");
        r.path.clear();
    }
}

void endVirtualSensorRun()
{
    Recording& r = recording();
    std::lock_guard lock(r.mutex);
    r.path.clear();
    r.readings.clear();
}

} // namespace orvane
