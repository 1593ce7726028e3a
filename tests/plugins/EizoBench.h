#pragma once

// A bench for the EIZO plug-ins: one display head on the fake display
// backend (its card table linear), a simulated EIZO behind the EM_ layer
// whose stage sits in a simulated display the sensors read without noise,
// the engine's clock virtual, the debugger output and the log files at hand;
// and a stand-in for the calibrator that installs a monitor plug-in's SDK
// callback record as the calibration run does and calls its hooks.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "VirtualClock.h"
#include "calibration/engine/CalibratorApi.h"
#include "colour/DisplayList.h"
#include "devices/sim/SimEizo.h"
#include "devices/sim/SimulatedDisplay.h"
#include "foundation/Logger.h"
#include "platform/FakeDisplays.h"
#include "plugins/framework/EngineClock.h"
#include "plugins/monitors/DDCParams.h"
#include "plugins/monitors/MonitorCallbacks.h"
#include "plugins/monitors/eizo/EizoMonitor.h"
#include "support/DebugCapture.h"
#include "support/TempRoot.h"

namespace orvane::test {

inline constexpr int kEizoHead = 31;

/// A CG2730 on DisplayPort: MODE1 without LUTs, then CGCAL2 with RGB LUTs.
inline SimEizoMonitorSettings cg2730()
{
    SimEizoMonitorSettings s;
    s.product = "ColorEdge CG2730";
    s.inputSource = eizoInput::displayPort;
    s.modes = {{eizoMode::mode1, false, false, true, false, false}, {eizoMode::cgcal2, false, true, true, false, true}};
    s.currentMode = eizoMode::mode1;
    return s;
}

/// The CG2730 on display `display` with these sensors.
inline SimEizoMonitorSettings cg2730WithSensors(std::vector<SimEizoSensorSettings> sensors, int display = 0)
{
    SimEizoMonitorSettings s = cg2730();
    s.display = display;
    s.sensors = std::move(sensors);
    return s;
}

/// A sensor in this status whose next initialise calls give these results.
inline SimEizoSensorSettings eizoSensorOf(EizoSensorKind kind, int status = 1, std::deque<EizoResult> initialize = {})
{
    SimEizoSensorSettings s;
    s.kind = kind;
    s.status = status;
    s.initializeResults = std::move(initialize);
    return s;
}

inline std::vector<std::uint16_t> linearTable(int maximum = 65535)
{
    std::vector<std::uint16_t> t(256);
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = std::uint16_t(i * maximum / 255);
    return t;
}

struct EizoBench {
    explicit EizoBench(std::vector<SimEizoMonitorSettings> monitors = {cg2730()}, SimInstrumentSettings common = {})
        : clock(std::make_shared<VirtualClock>())
    {
        heads = std::make_shared<platform::FakeDisplayBackend>(std::vector<platform::DisplayHead>{
            platform::FakeDisplayBackend::head(kEizoHead, 0, 0, 2560, 1440, true, "DP-1")});
        setCardTable(linearTable());
        platform::setDisplayBackend(heads);
        getDisplayList().refresh(true);
        setEngineClock(clock);
        SimEizoSettings settings;
        settings.monitors = std::move(monitors);
        sim = std::make_shared<SimEizo>(std::move(common), settings);
        setEizoBackend(sim);
        for (int i = 0; i < int(settings.monitors.size()); ++i) sim->attachDisplay(i, display);
        setSimulatedDisplayReading([this](int, const float rgb[3], float xyz[3]) { display.emitted(rgb, xyz); });
    }
    ~EizoBench()
    {
        setSimulatedDisplayReading(nullptr);
        setEizoBackend(nullptr);
        setDDCParamsLookup({});
        setEngineClock(nullptr);
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    EizoBench(const EizoBench&) = delete;
    EizoBench& operator=(const EizoBench&) = delete;

    void setCardTable(const std::vector<std::uint16_t>& channel)
    {
        platform::GammaRamp ramp;
        ramp.red = ramp.green = ramp.blue = channel;
        (void)heads->setGammaRamp(kEizoHead, ramp);
    }
    std::vector<std::uint16_t> cardTable(int channel) const
    {
        const auto ramp = heads->getGammaRamp(kEizoHead);
        if (!ramp) return {};
        return channel == 0 ? ramp->red : channel == 1 ? ramp->green : ramp->blue;
    }
    /// The plug-in on display 0 under a display name, connected (or not).
    std::unique_ptr<UUPluginMonitor_Eizo_LCD> monitor(const char* name = "CG2730 1")
    {
        auto m = std::make_unique<UUPluginMonitor_Eizo_LCD>();
        const double rect[4] = {0, 0, 1440, 2560};
        m->setDisplayInfo(0, rect, name);
        // The callbacks act on the process's instance: this one.
        setCurrentEizoMonitor(m.get());
        lastConnect = m->connect(name, 0);
        return m;
    }
    /// A log file of the common log folder, "" when none was written.
    static std::string logFile(const std::string& name) { return readFile(std::filesystem::path(getLogFolder()) / name); }
    /// A table of entries for the display-parameter lookup.
    static void installParams(std::vector<DDCParamsEntry> entries)
    {
        setDDCParamsLookup([entries](const std::string& name) -> std::optional<DDCParamsEntry> {
            for (const DDCParamsEntry& e : entries)
                if (e.name == name) return e;
            return std::nullopt;
        });
    }

    std::shared_ptr<VirtualClock> clock;
    std::shared_ptr<platform::FakeDisplayBackend> heads;
    SimulatedDisplay display;
    std::shared_ptr<SimEizo> sim;
    DebugCapture debug;
    int lastConnect = -1;
};

/// The calibrator object while it lives: hooks that ask whether a
/// calibrator exists see one.
class CalibratorPresence {
public:
    CalibratorPresence()
    {
        setCalibratorCreator([](const std::shared_ptr<qvlViewerInstance>&, const std::string&) {
            return std::make_unique<Stand>();
        });
        EXPECT_TRUE(QVLCreateCalibrator(nullptr, "/res", "Eizo_LCD"));
    }
    ~CalibratorPresence()
    {
        QVLDestroyCalibrator();
        setCalibratorCreator({});
    }

private:
    struct Stand : QVLCalibratorEntry {
        void setDefaultMonitorPluginName(const std::string&) override {}
        bool initialize() override { return true; }
    };
};

/// The calibrator's side of the SDK callback record: the run presets it, the
/// plug-in fills it, the calibrator keeps a copy and calls its hooks.
struct CalibratorHooks {
    explicit CalibratorHooks(UUPluginMonitor& plugin)
    {
        qvlMonitorCallbacks prepared = presetMonitorCallbacks();
        plugin.fillSDKCallbacks(prepared);
        record = prepared;
    }
    void init(int displayIndex, int number, int luminance, float contrast) const
    {
        if (record.init) record.init(displayIndex, number, luminance, contrast);
    }
    void applyGamma(int useVideoTable, float gamma) const
    {
        if (record.applyGamma) record.applyGamma(useVideoTable, gamma);
    }
    void calibrationCompleted(LUTRecord* lut) const
    {
        if (record.calibrationCompleted) record.calibrationCompleted(lut, 0);
    }
    void channelEnds(float ends[3], bool* flag) const
    {
        if (record.channelEnds) record.channelEnds(&ends[0], &ends[1], &ends[2], flag);
    }

    qvlMonitorCallbacks record;
};

} // namespace orvane::test
