#include "RecordingMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "spectral/ToneCurve.h"

namespace orvane::test {

int RecordingMonitor::settings(MonitorSettings* block)
{
    if (!myDisplay) return 0;
    // Registers of a thousand steps.
    block->plugin[0] = std::uint32_t(std::lround(myDisplay->brightness * 1000));
    for (int c = 0; c < 3; ++c) block->plugin[2 + c] = std::uint32_t(std::lround(myDisplay->gains[c] * 1000));
    block->plugin[6] = flagsWord;
    return 0;
}

int RecordingMonitor::mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* grey, videoLutRecord** video,
                                   videoLutRecord**, std::int16_t mode)
{
    ++lutCalls;
    modes.push_back(mode);
    if (!channels[0] || !channels[1] || !channels[2] || !grey) return 9003;
    freeVideoLutRecord(*video);
    *video = newVideoLutRecord(3, 256, 2, 65535);
    if (!*video) return 7003;
    std::array<std::array<std::uint16_t, 256>, 3> lut{};
    auto* data = static_cast<std::uint16_t*>((*video)->data);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            const float x = std::max(0.0f, channels[c]->floatTable[std::size_t(i)]);
            const float v = grey->evaluate(x) * 257.0f;
            if (!std::isfinite(x) || !std::isfinite(v)) onlyFiniteCurves = false;
            const float entry = std::isfinite(v) ? std::clamp(v, 0.0f, 65535.0f) : 0.0f;
            lut[std::size_t(c)][std::size_t(i)] = std::uint16_t(entry + 0.5f);
            data[c * 256 + i] = lut[std::size_t(c)][std::size_t(i)];
        }
    if (myDisplay) myDisplay->setVideoLut(lut);
    return 0;
}

int RecordingMonitor::setBrightness(float changePercent)
{
    brightnessChanges.push_back(changePercent);
    if (myDisplay) myDisplay->brightness = std::clamp(myDisplay->brightness * (1 + changePercent / 100), 0.0f, 1.0f);
    return 0;
}

int RecordingMonitor::relativeLevels(float gains[3], float* brightnessRatio, int* level)
{
    if (!myDisplay) return 7001;
    std::copy(myDisplay->gains, myDisplay->gains + 3, gains);
    *brightnessRatio = myDisplay->brightness;
    *level = 0;
    return 0;
}

int RecordingMonitor::setBrightnessAndGains(float red, float green, float blue, float luminanceRatio)
{
    gainsSent.push_back({red, green, blue, luminanceRatio});
    if (!myDisplay) return 0;
    const float g[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) myDisplay->gains[c] = std::clamp(g[c], 0.0f, 1.0f);
    if (luminanceRatio > 0) myDisplay->brightness = std::clamp(myDisplay->brightness * luminanceRatio, 0.0f, 1.0f);
    return 0;
}

int RecordingMonitor::getGains(float gains[3])
{
    if (myDisplay) std::copy(myDisplay->gains, myDisplay->gains + 3, gains);
    return 0;
}

int RecordingMonitor::getGainsAndLevels(float gains[3], float* brightness, float* level)
{
    if (!myDisplay) return 0;
    std::copy(myDisplay->gains, myDisplay->gains + 3, gains);
    *brightness = myDisplay->brightness;
    *level = 0;
    return 0;
}

} // namespace orvane::test
