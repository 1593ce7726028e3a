/*
 * Holds the engine's process-wide values, without a lock. The grey iteration's end lives in a
 * global of its own, and the grid-count getter and setter carry it between that global and the
 * stored record.
 */
#include "plugins/framework/EngineTypes.h"

namespace orvane {

namespace {
CalibrationLimits& limits()
{
    static CalibrationLimits record;
    return record;
}
int gfProfileGridRes = 2;
EngineGridCounts& gridCounts()
{
    static EngineGridCounts counts;
    return counts;
}
} // namespace

const CalibrationLimits& calibrationLimits() { return limits(); }
void setCalibrationLimits(const CalibrationLimits& record) { limits() = record; }

float acceptedBlackLuminance = -1;
float acceptedContrastRatio = -1;
bool whiteLuminanceCheck = true;
bool whiteHWAllowed = true;
float whiteHWBrightness = 100;
float acceptedWhiteLuminance = -1;
int kGrayIterateEnd = kGrayIterateStart + 12;

int setProfileGridResolution(int n)
{
    gfProfileGridRes = n;
    return n;
}

int profileGridResolution() { return gfProfileGridRes; }

EngineGridCounts engineGridCounts()
{
    EngineGridCounts counts = gridCounts();
    // The global wins over the stored field: at start this gives 46 (34 + 12), not the record's
    // default of 34.
    counts.iterateEnd = kGrayIterateEnd;
    return counts;
}

void setEngineGridCounts(const EngineGridCounts& counts)
{
    gridCounts() = counts;
    kGrayIterateEnd = counts.iterateEnd;
}

} // namespace orvane
