/*
 * Holds the shared state and the plain rules behind the calibration status. The table and the
 * eight profile-path slots are each guarded by a lock of their own and hand out copies. The
 * functions after them keep no state: they turn a luminance target, a measured white or entry
 * colours into the range, text or light that callers show.
 */
#include "calibration/ui/CalibrationStatus.h"

#include <array>
#include <iomanip>
#include <locale>
#include <sstream>

namespace orvane {

std::optional<calibrationStatusEntry> CalibrationStatusTable::find(std::int32_t index) const
{
    std::lock_guard hold(myLock);
    const auto at = myEntries.find(index);
    if (at == myEntries.end()) return std::nullopt;
    return at->second;
}

void CalibrationStatusTable::update(std::int32_t index, const std::function<void(calibrationStatusEntry&)>& change)
{
    std::lock_guard hold(myLock);
    // A missing index gets a default entry here first. The callback runs with the lock held, so it
    // must not call this table again: the mutex is not recursive.
    change(myEntries[index]);
}

bool CalibrationStatusTable::contains(std::int32_t index) const
{
    std::lock_guard hold(myLock);
    return myEntries.count(index) != 0;
}

namespace {

struct DesiredPaths {
    std::mutex lock;
    std::array<std::string, 8> paths;
};

DesiredPaths& desiredPaths()
{
    // Never deleted, so the paths stay usable while other statics are destroyed at exit.
    static auto* paths = new DesiredPaths;
    return *paths;
}

} // namespace

void setDesiredProfilePath(std::int32_t index, const std::string& path)
{
    if (index < 0 || index >= 8) return;
    std::lock_guard hold(desiredPaths().lock);
    desiredPaths().paths[std::size_t(index)] = path;
}

std::string desiredProfilePath(std::int32_t index)
{
    if (index < 0 || index >= 8) return {};
    std::lock_guard hold(desiredPaths().lock);
    return desiredPaths().paths[std::size_t(index)];
}

LuminanceRange luminanceRange(std::int32_t target)
{
    if (target < 0) return {50, 10000, 0};
    std::int32_t n = 0;
    if (target <= 160)
        n = 20;
    else if (target >= 300)
        n = 45;
    else
        n = (target - 160) * 25 / 140 + 20;
    // Integer steps: a target of 230 gives n = 70 * 25 / 140 + 20 = 32, so 156.4 to 303.6; 160
    // gives 128 to 192.
    return {float((100 - n) * target) / 100.0f, float((n + 100) * target) / 100.0f, n};
}

std::string whiteTextOf(float x, float y, float Y)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    const auto field = [&](float value) {
        // Cuts toward zero instead of rounding: 0.34567 becomes 0.3456.
        const float cut = float(int(value * 10000.0f)) / 10000.0f;
        out << std::setw(7) << std::setfill(' ') << std::setprecision(7) << cut;
    };
    field(x);
    out << ", ";
    field(y);
    out << ", ";
    field(Y);
    out << " (xyY)";
    return out.str();
}

bool isNativePluginName(const std::string& name) { return name.size() >= 6 && name.compare(0, 6, "Native") == 0; }

CalibrateLight calibrateLightOf(bool managed, const std::string& primary, const std::string& second,
                                std::int32_t hoursLeft)
{
    if (!managed) return {"info", "info_lit", ""};
    CalibrateLight light{"gray", "gray_lit", ""};
    if (primary.empty()) return light;
    light.colour = primary;
    light.lit = primary + "_lit";
    if (!second.empty()) {
        // Two entries that disagree give orange; two that agree return without an hour count.
        if (second != primary) light = {"orange", "orange_lit", ""};
        return light;
    }
    if (primary == "green" && hoursLeft >= 0 && hoursLeft < 10) {
        light.colour = "green_count";
        light.count = std::to_string(hoursLeft);
    }
    return light;
}

} // namespace orvane
