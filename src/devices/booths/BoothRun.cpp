#include "devices/booths/BoothRun.h"

#include <mutex>

#include "calibration/engine/MeasuringPath.h"
#include "foundation/Folders.h"

namespace orvane {

namespace {

struct RunCells {
    std::mutex mutex;
    std::string resources;
    CurrentViewBoothHook hook;
    RecordedViewBooth recorded;
    BoothMeasurement measurement;
};

RunCells& cells()
{
    static RunCells c;
    return c;
}

BoothMeasurement engineMeasurement()
{
    BoothMeasurement m;
    m.start = [] { return startNextMeasurement(); };
    m.read = [](float xyz[3], SpectrumRecord* record) {
        bool measured = false;
        const std::int16_t code = measureColor(xyz, &measured, record);
        if (code != 0) return code;
        return measured ? std::int16_t(0) : measureCode::readFailed;
    };
    return m;
}

} // namespace

std::string calibratorResourcesPath()
{
    RunCells& c = cells();
    std::lock_guard lock(c.mutex);
    return c.resources.empty() ? appResourcesFolder() : c.resources;
}

void setCalibratorResourcesPath(const std::string& folder)
{
    RunCells& c = cells();
    std::lock_guard lock(c.mutex);
    c.resources = folder;
}

void setCurrentViewBoothHook(CurrentViewBoothHook hook)
{
    RunCells& c = cells();
    std::lock_guard lock(c.mutex);
    c.hook = std::move(hook);
}

void setCurrentViewBooth(const std::string& booth, const std::optional<std::string>& lamp)
{
    CurrentViewBoothHook hook;
    {
        RunCells& c = cells();
        std::lock_guard lock(c.mutex);
        c.recorded.booth = booth;
        c.recorded.lamp = lamp;
        ++c.recorded.calls;
        hook = c.hook;
    }
    if (hook) hook(booth, lamp);
}

RecordedViewBooth recordedViewBooth()
{
    RunCells& c = cells();
    std::lock_guard lock(c.mutex);
    return c.recorded;
}

void setBoothMeasurement(BoothMeasurement measurement)
{
    RunCells& c = cells();
    std::lock_guard lock(c.mutex);
    c.measurement = std::move(measurement);
}

BoothMeasurement boothMeasurement()
{
    RunCells& c = cells();
    std::lock_guard lock(c.mutex);
    if (c.measurement.start && c.measurement.read) return c.measurement;
    return engineMeasurement();
}

} // namespace orvane
