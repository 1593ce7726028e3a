#pragma once

// A per-display engine on the bench: one fake display head, the simulated
// display behind it with its recording monitor plug-in, a scripted driver on
// the measuring path that measures what the engine shows, and a virtual
// clock. The engine sits at place 0 of the C API's table and is opened
// through QVL_OpenWithDisplay.

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "RecordingMonitor.h"
#include "ScriptedInstrument.h"
#include "VirtualClock.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/engine/CalibratorRecords.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/engine/MeasuringPath.h"
#include "colour/Colorimetry.h"
#include "colour/DisplayList.h"
#include "devices/sim/SimulatedDisplay.h"
#include "platform/FakeDisplays.h"

namespace orvane::test {

/// A panel of gamma 2.4 with a bluish white, a black of 0.3 cd/m2 and a little noise.
inline SimulatedDisplaySettings gamma24Panel()
{
    SimulatedDisplaySettings s;
    s.gamma = 2.4f;
    s.noise = 0.0005f;
    return s;
}

/// A D65 white on the lightness curve with a relative black and a matrix profile.
inline CalibrationSetup d65LightnessMatrix(const std::string& name, const std::string& serial)
{
    CalibrationSetup s;
    s.calibrationName = name + ".icc";
    s.profileDescription = name;
    s.displaySerial = serial;
    s.whiteX = kD65x;
    s.whiteY = kD65y;
    s.whiteCode = 3;
    s.toneMethod = 5;
    s.gamma = 0;
    s.lightness = true;
    s.relativeBlack = true;
    s.options[1] = true; // profile type 1: matrix only
    return s;
}

/// How far ten greys (10 % to 100 %) of a display lie from the lightness
/// target between its black and its white: |dL*| per grey. `look` gives the
/// XYZ of an RGB level (0-255) shown on all three channels.
inline std::array<float, 10> lightnessErrors(const std::function<void(float level, float xyz[3])>& look)
{
    float white[3], black[3];
    look(255, white);
    look(0, black);
    std::array<float, 10> errors{};
    for (int k = 1; k <= 10; ++k) {
        const float level = 10.0f * float(k);
        float xyz[3], lab[3], L = 0;
        look(level * 2.55f, xyz);
        XYZ2Lab(xyz, lab, white);
        scaleLightness(level, &L, white[1], black[1]);
        errors[std::size_t(k - 1)] = std::fabs(lab[0] - L);
    }
    return errors;
}

struct DisplayEngineBench {
    /// `beforeOpen` runs once the display exists and before the engine opens it.
    explicit DisplayEngineBench(SimulatedDisplaySettings settings = {}, std::string displayControl = {},
                                const std::function<void()>& beforeOpen = {})
        : clock(std::make_shared<VirtualClock>()), display(settings), monitor(&display),
          driver([this](float xyz[3]) { source(xyz); })
    {
        heads = std::make_shared<platform::FakeDisplayBackend>(std::vector<platform::DisplayHead>{
            platform::FakeDisplayBackend::head(21, 0, 0, 1920, 1200, true, "DP-1")});
        // A graphics card starts with a linear table.
        platform::GammaRamp linear;
        for (int i = 0; i < 256; ++i) linear.red.push_back(std::uint16_t(i * 257));
        linear.green = linear.blue = linear.red;
        (void)heads->setGammaRamp(21, linear);
        platform::setDisplayBackend(heads);
        getDisplayList().refresh(true);
        benchMeasuringPath(clock, &driver);
        if (beforeOpen) beforeOpen();

        setCalibratorEngine(0, std::make_unique<Display_Calibrator>());
        engine = calibratorEngine(0);
        request.displayIndex = 0;
        request.displayName = "Simulated Panel";
        request.copyright = "Made on the bench";
        request.displayControlFile = displayControl;
        openCode = QVL_OpenWithDisplay(&request);
        QVL_SetMonitorPlugin(0, &monitor);
        source = [this](float xyz[3]) { display.measure(engine->engine()->fCurrentRGB, xyz); };
    }
    ~DisplayEngineBench()
    {
        QVL_Cleanup();
        QVL_SetCallback(nullptr);
        releaseMeasuringPath();
        setDisplayParamsLookup({});
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    DisplayEngineBench(const DisplayEngineBench&) = delete;
    DisplayEngineBench& operator=(const DisplayEngineBench&) = delete;

    /// Steps DoMeasurement and measureListPatch until the list is done; the
    /// number of patches measured, or -1 at the first failing step.
    int runList(bool validate, int limit = 1000)
    {
        bool done = false;
        int patches = 0;
        while (!done && patches < limit) {
            if (engine->DoMeasurement(validate) != 0) return -1;
            float xyz[3], second[3];
            bool measured = false;
            SpectrumRecord record;
            if (engine->measureListPatch(&record, xyz, second, &measured, &done) != 0) return -1;
            ++patches;
        }
        return patches;
    }

    /// A noise-free reading of an RGB (0-255) through the display's LUT.
    void look(const float rgb[3], float xyz[3]) const { display.emitted(rgb, xyz); }

    std::shared_ptr<VirtualClock> clock;
    std::shared_ptr<platform::FakeDisplayBackend> heads;
    SimulatedDisplay display;
    RecordingMonitor monitor;
    std::function<void(float xyz[3])> source;
    ScriptedDriver driver;
    Display_Calibrator* engine = nullptr;
    qvlEngineOpenRequest request;
    std::int16_t openCode = 0;
};

} // namespace orvane::test
