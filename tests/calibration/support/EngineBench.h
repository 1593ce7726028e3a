#pragma once

// One engine on the bench: a virtual clock, a scripted driver attached to
// the measuring path, a simulated display on a fake display backend (one
// head of 1920 x 1080) and a monitor plug-in: the recording one, or the
// generic LCD plug-in loaded from the client's Generic_LCD bundle. The
// plug-in's tables reach the backend's video LUT, which the display reads.
// The driver measures `source`, which a test sets; by default the display at
// the engine's current patch.

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

#include "RecordingMonitor.h"
#include "ScriptedInstrument.h"
#include "VirtualClock.h"
#include "calibration/engine/MeasuringPath.h"
#include "calibration/engine/MonCalib.h"
#include "colour/DisplayList.h"
#include "devices/sim/SimulatedDisplay.h"
#include "platform/FakeDisplays.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/MonitorPlugins.h"

namespace orvane::test {

/// A fake display backend for the bench's lifetime.
struct FakeDisplayScope {
    FakeDisplayScope()
        : backend(std::make_shared<platform::FakeDisplayBackend>(
              std::vector<platform::DisplayHead>{platform::FakeDisplayBackend::head(1, 0, 0, 1920, 1080, true, "SIM-1")}))
    {
        // A graphics card starts with a linear table.
        platform::GammaRamp linear;
        for (int i = 0; i < 256; ++i) linear.red.push_back(std::uint16_t(i * 257));
        linear.green = linear.blue = linear.red;
        (void)backend->setGammaRamp(1, linear);
        platform::setDisplayBackend(backend);
        getDisplayList().refresh(true);
    }
    ~FakeDisplayScope()
    {
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    std::shared_ptr<platform::FakeDisplayBackend> backend;
};

/// The generic LCD plug-in as the calibration run finds it: the client's
/// Monitors folder loaded by a manager with the monitor host.
struct GenericBundle {
    GenericBundle()
    {
        UUPluginMonitor prototype;
        manager.setHostCallback(acceptMonitorPlugin);
        manager.setAppCode("*CEYD*");
        manager.loadBundles(ORVANE_CLIENT_RESOURCES "/Monitors", &prototype);
        UUPlugin_Common* proxy = manager.findByName("Generic_LCD");
        if (!proxy) throw std::runtime_error("no Generic_LCD bundle in " ORVANE_CLIENT_RESOURCES "/Monitors");
        plugin = dynamic_cast<UUPluginMonitor*>(proxy->data->implementationObject);
        plugin->setDisplayInfo(0, nullptr, "SIM-1 1");
    }
    UUPluginMgr manager;
    UUPluginMonitor* plugin = nullptr;
};

struct EngineBench {
    /// The plug-in the engine drives.
    enum class Plugin { recording, genericBundle };

    explicit EngineBench(SimulatedDisplaySettings settings = {},
                         std::set<int> features = {monitorFeature::threeVideoLuts}, const char* displayControl = nullptr,
                         Plugin plugin = Plugin::recording)
        : clock(std::make_shared<VirtualClock>()), display(settings), monitor(&display, std::move(features)),
          engine("bench display", nullptr, displayControl),
          driver([this](float xyz[3]) { source(xyz); })
    {
        benchMeasuringPath(clock, &driver);
        if (plugin == Plugin::genericBundle) generic = std::make_unique<GenericBundle>();
        engine.fMonitorPlugin = generic ? generic->plugin : &monitor;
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

    FakeDisplayScope displays;
    std::shared_ptr<VirtualClock> clock;
    SimulatedDisplay display;
    RecordingMonitor monitor;
    MonCalib engine;
    std::function<void(float xyz[3])> source;
    ScriptedDriver driver;
    std::unique_ptr<GenericBundle> generic;
};

} // namespace orvane::test
