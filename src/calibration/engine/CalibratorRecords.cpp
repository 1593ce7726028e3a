/*
 * Fills the white target from a preset, a temperature, a custom chromaticity or a booth
 * illuminant, turns it into the report's text, and answers questions about a display entry from
 * its session. Each target setter writes a kind, and calibrationReportText later switches on that
 * kind to choose its source. The display getters read through the unowned session pointer at call
 * time and fall back to a fixed value when it is null.
 */
#include "calibration/engine/CalibratorRecords.h"

#include <cmath>
#include <sstream>

#include "calibration/engine/CalibrationRecord.h"
#include "calibration/engine/CalibratorApi.h"
#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "plugins/framework/Devices.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

// The presets leave temperature and illuminantName as they were, and equals compares both: after
// setTemperature(5000), setD50 gives a target that differs from a fresh D50 one. init() restores
// the defaults.
void qvlWhiteTarget::setD50()
{
    kind = 4;
    x = kD50x;
    y = kD50y;
}

void qvlWhiteTarget::setD65()
{
    kind = 6;
    x = kD65x;
    y = kD65y;
}

void qvlWhiteTarget::setP3()
{
    kind = 8;
    x = kP3x;
    y = kP3y;
}

void qvlWhiteTarget::setTemperature(int kelvin)
{
    kind = 11;
    temperature = kelvin;
    QVL_K2xy(double(kelvin), &x, &y);
}

void qvlWhiteTarget::setCustomXY(double newX, double newY)
{
    kind = 12;
    x = newX;
    y = newY;
}

void qvlWhiteTarget::setFromBoothIlluminant(const std::string& name)
{
    // Starting from D50 gives an empty, short or unknown name a complete target. "D65/10" matches
    // on its first three characters and becomes kind 6, yet keeps its full name.
    setD50();
    illuminantName = name;
    if (name.size() >= 3) {
        const std::string first = name.substr(0, 3);
        debugOutput("VIEWBOOTH illuminant='" + first + "'\n");
        if (first == "D65") {
            kind = 6;
            x = kD65x;
            y = kD65y;
        }
    }
    setBoothTargetFlag(!name.empty());
}

bool qvlWhiteTarget::equals(const qvlWhiteTarget& other) const
{
    return kind == other.kind && temperature == other.temperature && x == other.x && y == other.y &&
           illuminantName == other.illuminantName;
}

std::string xyToKelvinText(double x, double y)
{
    // For D65, n = -0.0193 / -0.1432 = 0.1348 and t is about 6505.1; adding 0.5 before the cast
    // rounds to the nearest kelvin, giving "6505K".
    const double n = (x - 0.332) / (0.1858 - y);
    const double t = 449.0 * n * n * n + 3525.0 * n * n + 6823.3 * n + 5520.33;
    const double rounded = t + 0.5;
    // A chromaticity on the formula's pole gives no temperature.
    const long kelvin = std::isfinite(rounded) && std::fabs(rounded) < 1e9 ? long(rounded) : 0;
    return std::to_string(kelvin) + "K";
}

std::string calibrationReportText(const qvlWhiteTarget& target)
{
    switch (target.kind) {
    case 4:
        if (!target.illuminantName.empty()) return target.illuminantName;
        return xyToKelvinText(kD50x, kD50y);
    case 6: return xyToKelvinText(kD65x, kD65y);
    case 8: return xyToKelvinText(kP3x, kP3y);
    case 11: return std::to_string(target.temperature) + "K";
    case 12: {
        std::ostringstream text;
        // The classic locale keeps a decimal point, so the comma can only separate x from y.
        text.imbue(std::locale::classic());
        text << target.x << "," << target.y;
        return text.str();
    }
    default: return {};
    }
}

void qvlMeasurementProcess::setProcess(std::int32_t kind, bool validateAfterwards, bool flag)
{
    processKind = kind;
    validate = validateAfterwards;
    processFlag = flag;
}

std::int32_t qvlDisplayEntry::displayNumber() const { return displaySession ? displaySession->displayNumber : 0; }

int qvlDisplayEntry::width() const
{
    if (!displaySession) return 0;
    // With rect {0, 1920, 1080, 3840} the width is 3840 - 1920 = 1920. The finite and 2e9 tests
    // keep the cast within int.
    const double w = displaySession->rect[3] - displaySession->rect[1];
    return std::isfinite(w) && std::fabs(w) < 2e9 ? int(w) : 0;
}

int qvlDisplayEntry::height() const
{
    if (!displaySession) return 0;
    const double h = displaySession->rect[2] - displaySession->rect[0];
    return std::isfinite(h) && std::fabs(h) < 2e9 ? int(h) : 0;
}

float qvlDisplayEntry::ppi() const
{
    if (!displaySession) return 100.0f;
    const double* r = displaySession->rect;
    const DisplayRect rect{r[0], r[1], r[2], r[3]};
    if (const auto entry = lookupDisplayParams(displaySession->displayName, rect); entry && entry->density > 0)
        return entry->density;
    return displaySession->pixelDensity;
}

std::string qvlDisplayEntry::serialText() const
{
    if (!displaySession || !displaySession->monitorPlugin) return {};
    return displaySession->monitorPlugin->serialText();
}

} // namespace orvane
