// Before a calibration's readings on a BenQ display: is the sensor looking
// at the display the BenQ library talks to? With several BenQ displays the
// patch can be on one while the library drives another. The check changes
// the brightness between two readings; readings that do not follow mean the
// other display, and the plug-in is asked to swap.
#include <cmath>

#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/Calibrator.h"
#include "foundation/NamedLogger.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {
namespace {

constexpr int kSettleMilliseconds = 300;
constexpr int kCheckBrightnessHigh = 100;
constexpr int kCheckBrightnessLow = 60;
/// Readings further apart than this in a component followed the brightness.
constexpr float kChangedBy = 5.0f;
constexpr std::uint16_t kNoOtherBenQ = 65535;

/// One reading of what the patch shows; the measuring path's code.
std::int16_t readPatch(float xyz[3])
{
    if (const std::int16_t code = startNextMeasurement(); code != 0) return code;
    bool measured = false;
    SpectrumRecord spectrum;
    const std::int16_t code = measureColor(xyz, &measured, &spectrum);
    return code == 0 && !measured ? measureCode::notMeasuring : code;
}

bool isBenQEntry(const qvlDisplayEntry& entry)
{
    const auto* session = static_cast<const qvlDisplaySession*>(entry.session());
    return (session && session->displayName.compare(0, 4, "BenQ") == 0) || entry.brand == "BenQ";
}

} // namespace

std::uint16_t QVLCalibratorPrivate::checkPatchDisplayBrightness()
{
    const qvlMonitorCallbacks& hooks = myMonitorCallbacks;
    // Clears a request left from an earlier run.
    if (hooks.displaySwap) hooks.displaySwap("", -1, "", -1);
    const std::string brand = hooks.makerName ? hooks.makerName() : std::string();
    if (brand != "BenQ" || !hasSharedDisplayBaseName()) return 0;

    const myLogger log = detail::namedLogger("MEAS TEST");
    log.print("Connect the display for sure now...\n");
    if (const std::uint16_t code = connectPatchDisplay(); code != 0) return code;

    const std::string preset = hooks.presetModeName ? hooks.presetModeName() : std::string();
    log.printYellow("Current Preset:%s\n", preset.c_str());
    if (!preset.empty() && preset.compare(0, 3, "cal") != 0) {
        log.printYellow("Let us set the Calibration mode then\n");
        if (hooks.setCalibrationMode) (void)hooks.setCalibrationMode(1, 0, 0, 0);
    }
    const int previous = hooks.readBrightness ? hooks.readBrightness() : 100;
    log.print("retrieved the current brightness...%d\n", previous);

    auto setBrightness = [&hooks](int value) {
        if (hooks.setBrightness) hooks.setBrightness(value);
        engineClock().sleepMilliseconds(kSettleMilliseconds);
    };
    float high[3] = {}, low[3] = {};
    setBrightness(kCheckBrightnessHigh);
    std::int16_t code = readPatch(high);
    if (code == 0) {
        setBrightness(kCheckBrightnessLow);
        code = readPatch(low);
    }
    if (code != 0) {
        // No reading says nothing about where the sensor is: no swap on it.
        log.print("no reading for the display test (%d), brightness back to %d\n", int(code), previous);
        if (previous != 0) setBrightness(previous);
        return std::uint16_t(code);
    }
    log.print("x(%f)y(%f)z(%f) vs x(%f)y(%f)z(%f)\n", double(high[0]), double(high[1]), double(high[2]),
              double(low[0]), double(low[1]), double(low[2]));
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(high[c] - low[c]) > kChangedBy) {
            // It stays at the lower brightness: the calibration sets its own.
            log.print("The patch is on the expected display\n");
            return 0;
        }
    }
    log.print("restoring the previous brightness (since it is the wrong display)...%d\n", previous);
    if (previous != 0) setBrightness(previous);
    if (qvlDisplaySession* session = currentDisplaySession()) session->connected = false;
    return swapBenQDisplay();
}

std::uint16_t QVLCalibratorPrivate::connectPatchDisplay()
{
    const std::shared_ptr<qvlColorPatch> patch = colorPatch();
    if (!patch) return 0;
    const std::int32_t index = patch->displayIndex();
    myLog.print("Display Index for the Patch is: %d, current index is:%d\n", index, currentDisplayIndex());
    if (index != currentDisplayIndex()) (void)setCurrentDisplayByIndex(index, false);
    qvlDisplaySession* session = currentDisplaySession();
    if (session && session->monitorPlugin && session->connected) return 0;
    setMonitorConnecting(true);
    const bool connected = session && session->connectMonitor(false, false);
    setMonitorConnecting(false);
    if (connected) return 0;
    calibratorErrorText(19);
    return 1;
}

std::uint16_t QVLCalibratorPrivate::swapBenQDisplay()
{
    const myLogger log = detail::namedLogger("DNA Swap");
    const std::int32_t current = currentDisplayIndex();
    const qvlDisplaySession* currentSession = currentDisplaySession();
    for (std::size_t i = 0; i < myDisplays.size(); ++i) {
        if (std::int32_t(i) == current || !isBenQEntry(myDisplays[i])) continue;
        const auto* session = static_cast<const qvlDisplaySession*>(myDisplays[i].session());
        const std::string model = session ? session->modelName : myDisplays[i].uiName;
        log.print("let's switch to this display:%s index %d\n", model.c_str(), int(i));
        if (myMonitorCallbacks.displaySwap)
            myMonitorCallbacks.displaySwap(model.c_str(), int(i),
                                           currentSession ? currentSession->displayName.c_str() : "", current);
        return 0;
    }
    return kNoOtherBenQ;
}

} // namespace orvane
