#pragma once

// One engine on the bench: a virtual clock, a scripted driver attached to
// the measuring path, and optionally a simulated display and its recording
// monitor plug-in. The driver measures `source`, which a test sets; by
// default the display at the engine's current patch.

#include <functional>
#include <memory>
#include <set>

#include "RecordingMonitor.h"
#include "ScriptedInstrument.h"
#include "SimulatedDisplay.h"
#include "VirtualClock.h"
#include "calibration/engine/MeasuringPath.h"
#include "calibration/engine/MonCalib.h"

namespace orvane::test {

struct EngineBench {
    explicit EngineBench(SimulatedDisplaySettings settings = {},
                         std::set<int> features = {monitorFeature::threeVideoLuts}, const char* displayControl = nullptr)
        : clock(std::make_shared<VirtualClock>()), display(settings), monitor(&display, std::move(features)),
          engine("bench display", nullptr, displayControl),
          driver([this](float xyz[3]) { source(xyz); })
    {
        benchMeasuringPath(clock, &driver);
        engine.fMonitorPlugin = &monitor;
        source = [this](float xyz[3]) { display.measure(engine.fCurrentRGB, xyz); };
    }
    ~EngineBench()
    {
        releaseMeasuringPath();
    }
    EngineBench(const EngineBench&) = delete;
    EngineBench& operator=(const EngineBench&) = delete;

    /// Shows a grey (0-100 %) as the engine's current patch.
    void show(float percent)
    {
        for (float& c : engine.fCurrentRGB) c = percent * 2.55f;
    }
    void show(const PatchRGB16& patch)
    {
        engine.fCurrentRGB[0] = patch.r / 257.0f;
        engine.fCurrentRGB[1] = patch.g / 257.0f;
        engine.fCurrentRGB[2] = patch.b / 257.0f;
    }
    /// A noise-free reading of what is shown now.
    void look(float xyz[3]) const { display.emitted(engine.fCurrentRGB, xyz); }

    std::shared_ptr<VirtualClock> clock;
    SimulatedDisplay display;
    RecordingMonitor monitor;
    MonCalib engine;
    std::function<void(float xyz[3])> source;
    ScriptedDriver driver;
};

} // namespace orvane::test
