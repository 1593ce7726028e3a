#pragma once

// The simulated display's readings, each checked against the colour the
// engine measures: a reading of any other colour means the patch on show
// was late or wrong.

#include <cmath>
#include <functional>
#include <mutex>
#include <string>

#include "calibration/run/RunEngine.h"
#include "devices/sim/SimInstrument.h"
#include "devices/sim/SimulatedDisplay.h"

namespace orvane::test {

struct ReadingCheck {
    /// From now on every reading of `panel` is checked against `engine`'s
    /// current colour, within `tolerance`; `also` runs with each, under the lock.
    void watch(ovCalibrator* engine, SimulatedDisplay& panel, float tolerance, std::function<void()> also = {})
    {
        setSimulatedDisplayReading([this, engine, &panel, tolerance, also](int, const float rgb[3], float xyz[3]) {
            {
                std::lock_guard hold(lock);
                ++readings;
                const float* measured = engine->engine()->fCurrentRGB;
                for (int c = 0; c < 3; ++c)
                    if (std::fabs(rgb[c] - measured[c]) > tolerance && mismatched++ == 0)
                        firstMismatch = "reading " + std::to_string(readings) + ": " + std::to_string(rgb[c]) +
                                        " on the screen, engine " + std::to_string(measured[c]);
                if (also) also();
            }
            panel.measure(rgb, xyz);
        });
    }

    std::mutex lock;
    int readings = 0, mismatched = 0;
    std::string firstMismatch;
};

} // namespace orvane::test
