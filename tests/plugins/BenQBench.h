#pragma once

// The BenQ plug-in on the bench: a simulated BenQ behind the library layer,
// the engine's virtual clock (so seconds of waits pass at once and can be
// counted), a fake display head for the card's table, the log lines the
// plug-in writes, and, on request, a calibrator, without which the hooks do
// nothing.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PluginTestSupport.h"
#include "VirtualClock.h"
#include "calibration/engine/CalibratorApi.h"
#include "colour/DisplayList.h"
#include "devices/sim/SimBenQ.h"
#include "foundation/Logger.h"
#include "platform/Displays.h"
#include "platform/FakeDisplays.h"
#include "plugins/framework/Devices.h"
#include "plugins/monitors/CalibrationRunState.h"
#include "plugins/monitors/benq/BenQDevice.h"
#include "plugins/monitors/benq/BenQScalers.h"
#include "plugins/monitors/benq/UUPluginMonitor_BENQ_LCD.h"
#include "support/TempRoot.h"

namespace orvane::test {

/// A device of one model with the geometry of its scaler family.
inline SimBenQDeviceSettings benqDevice(const std::string& name, const std::string& scalerId = "MST9U",
                                        std::uint32_t handle = 0x1001)
{
    SimBenQDeviceSettings d;
    d.name = name;
    d.scalerId = scalerId;
    d.handle = handle;
    const bool rtk = !scalerId.empty() && scalerId[0] == 'R';
    d.tables = rtk ? SimBenQTableFormat::rtk : SimBenQTableFormat::mst;
    d.lutInfo = rtk ? SimBenQDeviceSettings::rtkLutInfo() : SimBenQDeviceSettings::mstLutInfo();
    return d;
}

class FakeCalibratorObject : public QVLCalibratorEntry {
public:
    void setDefaultMonitorPluginName(const std::string&) override {}
    bool initialize() override { return true; }
};

struct BenQBench {
    explicit BenQBench(std::vector<SimBenQDeviceSettings> devices = {benqDevice("BenQ SW271C")},
                       std::map<std::string, std::deque<int>> results = {})
        : clock(std::make_shared<VirtualClock>())
    {
        setEngineClock(clock);
        SimBenQSettings settings;
        settings.devices = std::move(devices);
        settings.results = std::move(results);
        sim = std::make_shared<SimBenQ>(settings);
        setBenQBackend(sim);
        benqEnumerator().forget();
        heads = std::make_shared<platform::FakeDisplayBackend>(std::vector<platform::DisplayHead>{
            platform::FakeDisplayBackend::head(31, 0, 0, 2560, 1440, true, "DP-1")});
        platform::GammaRamp ramp;
        for (int i = 0; i < 256; ++i) ramp.red.push_back(std::uint16_t(i * 300 % 65536));
        ramp.green = ramp.blue = ramp.red;
        (void)heads->setGammaRamp(31, ramp);
        platform::setDisplayBackend(heads);
        getDisplayList().refresh(true);
        setDebugOutput([this](std::string_view text) { lines.emplace_back(text); });
    }
    ~BenQBench()
    {
        setDebugOutput({});
        plugin.reset();
        closeBenQPort();
        benqEnumerator().forget();
        setBenQBackend(nullptr);
        if (calibrator) {
            QVLDestroyCalibrator();
            setCalibratorCreator({});
        }
        viewerHostedCalibration = 0;
        benqProgressCell() = {};
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
        setEngineClock(nullptr);
    }
    BenQBench(const BenQBench&) = delete;
    BenQBench& operator=(const BenQBench&) = delete;

    /// The plug-in object, made on first use; its display chosen by name and number.
    UUPluginMonitor_BENQ_LCD& make(const std::string& name = "BenQ SW271C", int number = 0)
    {
        plugin = std::make_unique<UUPluginMonitor_BENQ_LCD>();
        plugin->selectDisplayFromUI(name, number);
        return *plugin;
    }
    void withCalibrator()
    {
        calibrator = true;
        setCalibratorCreator([](const std::shared_ptr<qvlViewerInstance>&, const std::string&) {
            return std::make_unique<FakeCalibratorObject>();
        });
        QVLCreateCalibrator(nullptr, "/resources", "BENQ_LCD");
    }

    bool saw(const std::string& part) const { return count(part) > 0; }
    int count(const std::string& part) const
    {
        int n = 0;
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    /// The library calls so far, and how many of one name.
    std::vector<std::string> calls() const { return sim->instrument().calls(); }
    int calls(const std::string& name) const { return sim->instrument().count(name); }
    void clearCalls()
    {
        lines.clear();
        callMark = calls().size();
    }
    std::vector<std::string> callsSinceMark() const
    {
        const std::vector<std::string> all = calls();
        return std::vector<std::string>(all.begin() + std::ptrdiff_t(std::min(callMark, all.size())), all.end());
    }
    /// A log file of the test's log folder.
    static std::string logFile(const std::string& name) { return readFile(std::filesystem::path(getLogFolder()) / name); }

    std::shared_ptr<VirtualClock> clock;
    std::shared_ptr<SimBenQ> sim;
    std::shared_ptr<platform::FakeDisplayBackend> heads;
    std::unique_ptr<UUPluginMonitor_BENQ_LCD> plugin;
    std::vector<std::string> lines;
    std::size_t callMark = 0;
    bool calibrator = false;
};

} // namespace orvane::test
