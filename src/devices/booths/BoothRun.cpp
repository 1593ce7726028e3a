/*
 * Keeps one process-wide set of cells behind a mutex, through which a calibration run and the
 * booths exchange a resources folder, a current-booth hook and measuring functions. Setters
 * replace a cell under the lock and getters hand out copies, so a caller works on its copy without
 * the lock. Measuring functions go out wrapped, which is how a failed reading's code ends up in an
 * atomic beside the cells.
 */
#include "devices/booths/BoothRun.h"

#include <atomic>
#include <mutex>

#include "foundation/Cancellation.h"
#include "foundation/Folders.h"

namespace orvane {

namespace {

// `mutex` guards every field here. An empty `resources` means the application's own folder, and
// `measurement` takes precedence over `engine`.
struct RunCells {
    std::mutex mutex;
    std::string resources;
    CurrentViewBoothHook hook;
    RecordedViewBooth recorded;
    BoothMeasurement measurement;
    BoothMeasurement engine;
};

RunCells& cells()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* c = new RunCells;
    return *c;
}

std::atomic<std::int16_t> theLastFailedReading{0};

// Passes the code through and keeps it unless it is 0, so a later success does not wipe out an
// earlier failure: after 5 and then 0, the kept code is still 5.
std::int16_t noted(std::int16_t code)
{
    if (code != 0) theLastFailedReading = code;
    return code;
}

// What the booth measures with: the cancel comes before the start, and a
// failure is kept for whoever explains the end to the user.
BoothMeasurement watched(BoothMeasurement measurement)
{
    BoothMeasurement out;
    out.start = [start = std::move(measurement.start)] {
        // The cancel is looked up on the thread that calls `start`, at each call; a cancelled one
        // gets 8014 and the instrument is not started.
        if (cancelRequested()) return noted(kBoothReadingCancelled);
        return noted(start());
    };
    out.read = [read = std::move(measurement.read)](float xyz[3], SpectrumRecord* record) {
        return noted(read(xyz, record));
    };
    return out;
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
        // The hook is copied here and called after the lock is released, since the mutex is not
        // recursive: a hook that calls recordedViewBooth() would otherwise block on it.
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
    // Both functions must be present: a measurement with a start but no read is passed over for
    // the engine's.
    if (c.measurement.start && c.measurement.read) return watched(c.measurement);
    if (c.engine.start && c.engine.read) return watched(c.engine);
    // Nothing to measure with: every start fails as "no instrument" (1).
    BoothMeasurement none;
    none.start = [] { return std::int16_t(1); };
    none.read = [](float*, SpectrumRecord*) { return std::int16_t(1); };
    return watched(std::move(none));
}

std::int16_t lastFailedBoothReading() { return theLastFailedReading; }
void resetLastFailedBoothReading() { theLastFailedReading = 0; }

void setEngineBoothMeasurement(BoothMeasurement measurement)
{
    RunCells& c = cells();
    std::lock_guard lock(c.mutex);
    c.engine = std::move(measurement);
}

} // namespace orvane
