/*
 * Feeds the engine's brightness and gain commands back into a SimulatedDisplay, so that what the
 * engine orders changes the registers it reads back afterwards. Arguments are logged as they
 * arrive, before clamping and before the check for a display. The display pointer is borrowed and
 * may be null, in which case no register is touched. Curves are inspected for non-finite values on
 * their way to the base class, which does the real table work.
 */
#include "RecordingMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colour/ToneCurve.h"

namespace orvane::test {

RecordingMonitor::RecordingMonitor(SimulatedDisplay* display, std::set<int> features)
    : features(std::move(features)), myDisplay(display)
{
    copyText(data->name, "Recording Monitor");
    if (display) monitorParams->displayIndex = display->settings().display;
}

bool curvesAreFinite(ToneCurve* const channels[3], const ToneCurve* grey)
{
    const auto finite = [](const ToneCurve* curve) {
        // A missing curve, or one without a float table, counts as finite, so a call without a
        // grey curve passes.
        if (!curve || !curve->floatTable) return true;
        for (std::int32_t i = 0; i < curve->tableSize; ++i)
            if (!std::isfinite(curve->floatTable[std::size_t(i)])) return false;
        return true;
    };
    return finite(channels[0]) && finite(channels[1]) && finite(channels[2]) && finite(grey);
}

int RecordingMonitor::getCurrentValues(DisplayControlRecord* record)
{
    if (!myDisplay) return 0;
    // Registers of a thousand steps.
    record->brightness() = std::uint32_t(std::lround(myDisplay->brightness * 1000));
    // Rounded to the nearest step: a gain of 0.7996 becomes 800, where a plain cast would give
    // 799.
    for (int c = 0; c < 3; ++c) record->gain(c) = std::uint32_t(std::lround(myDisplay->gains[c] * 1000));
    record->lutFlags() = flagsWord;
    return 0;
}

int RecordingMonitor::mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* grey, LUTRecord** video,
                                   LUTRecord** monitor, std::int16_t mode)
{
    ++lutCalls;
    modes.push_back(mode);
    // Nothing here sets the flag back to true, so one bad curve still shows at the end of a run. A
    // call that lacks a channel is not examined.
    if (channels[0] && channels[1] && channels[2] && !curvesAreFinite(channels, grey)) onlyFiniteCurves = false;
    // The generic plug-in's tables, loaded into the display's video LUT.
    return UUPluginMonitor_GenericLCD::mCalcSetLUTs(channels, grey, video, monitor, mode);
}

int RecordingMonitor::incBrightness(float changePercent)
{
    brightnessChanges.push_back(changePercent);
    // The change is relative to the present brightness: at 0.8, +10 gives 0.88, and +50 gives 1.2,
    // which is clamped to 1.
    if (myDisplay) myDisplay->brightness = std::clamp(myDisplay->brightness * (1 + changePercent / 100), 0.0f, 1.0f);
    return 0;
}

int RecordingMonitor::getCurrentNormValues(float gains[3], float* brightnessRatio, float* level)
{
    if (!myDisplay) return kUUERR_notImplemented;
    std::copy(myDisplay->gains, myDisplay->gains + 3, gains);
    *brightnessRatio = myDisplay->brightness;
    *level = 0;
    return 0;
}

int RecordingMonitor::incRGB(float red, float green, float blue, float luminanceRatio)
{
    gainsSent.push_back({red, green, blue, luminanceRatio});
    if (!myDisplay) return 0;
    const float g[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) myDisplay->gains[c] = std::clamp(g[c], 0.0f, 1.0f);
    // The gains above replace the old ones, but this ratio multiplies the present brightness; zero
    // or less leaves it alone.
    if (luminanceRatio > 0) myDisplay->brightness = std::clamp(myDisplay->brightness * luminanceRatio, 0.0f, 1.0f);
    return 0;
}

int RecordingMonitor::currentRGB(float gains[3])
{
    if (myDisplay) std::copy(myDisplay->gains, myDisplay->gains + 3, gains);
    return 0;
}

int RecordingMonitor::endRGB(float gains[3], float* brightness, float* level)
{
    if (!myDisplay) return 0;
    std::copy(myDisplay->gains, myDisplay->gains + 3, gains);
    *brightness = myDisplay->brightness;
    *level = 0;
    return 0;
}

} // namespace orvane::test
