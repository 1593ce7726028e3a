#pragma once

// A calibrator for tests of its operations, with what its construction
// plugs in taken back afterwards, and small plug-ins and drivers that record
// what the calibrator asks of them.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "RunBench.h"
#include "VirtualClock.h"
#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/DisplayParams.h"
#include "colour/CalibrationStatus.h"
#include "colour/DisplayList.h"
#include "devices/drivers/Instrument.h"
#include "devices/instruments/UUPluginInstrument.h"
#include "plugins/framework/EngineClock.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/CalibrationRunState.h"
#include "plugins/monitors/DDCParams.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane::test {

/// A viewer driver whose answers the test sets and whose calls it reads.
class RecordingDriver : public instrument {
public:
    // Name and UI name are the same text because useDrivers looks drivers up by UI name. The two
    // hotspot values differ, so a mix-up of x and y would show.
    explicit RecordingDriver(std::string name)
    {
        instrumentDefinition definition;
        definition.name = name;
        definition.uiName = name;
        definition.hotspotX = 12.5f;
        definition.hotspotY = 7.0f;
        definition.sensorImagePath = "/resources/Instruments/" + name + ".def/sensor.png";
        setDefinition(definition);
    }
    // The outcome is decided by the connects field, which a test sets beforehand. A refusal leaves
    // error 8003 with an empty text, and checkConnection then answers false.
    bool connect() override
    {
        calls.push_back("connect");
        myConnected = connects;
        if (!connects) setError(8003, "");
        return connects;
    }
    void disconnect() override
    {
        calls.push_back("disconnect");
        instrument::disconnect();
    }
    bool checkConnection() override { return myConnected; }
    bool calibrate() override
    {
        calls.push_back("calibrate");
        return true;
    }
    bool isCalibrated() override { return true; }
    bool selectDefaultMode() override
    {
        calls.push_back("selectDefaultMode");
        return true;
    }
    // The argument becomes part of the entry: mode 1 is kept as "mode 1", so tests can check
    // values as well as order.
    bool setMeasurementMode(int mode) override
    {
        calls.push_back("mode " + std::to_string(mode));
        return true;
    }
    bool calibrateAmbient() override
    {
        calls.push_back("calibrateAmbient");
        return true;
    }
    void setMonitorIndex(int index) override
    {
        calls.push_back("monitor " + std::to_string(index));
        instrument::setMonitorIndex(index);
    }
    bool triggerMeasurement() override
    {
        calls.push_back("trigger");
        return instrument::triggerMeasurement();
    }
    // The direct way always fails here. A reading comes from triggerMeasurement, then takeReading,
    // which stores it, then getMeasurement, which hands it out.
    bool measure(float*, SpectrumRecord*) override { return false; }
    // With keepsMeasuring set it still reports success but stores nothing, as an instrument whose
    // reading is not ready yet. Otherwise each call stores the same fixed XYZ.
    bool takeReading() override
    {
        calls.push_back("read");
        if (keepsMeasuring) return true;
        const float xyz[3] = {95.047f, 100.0f, 108.883f};
        storeReading(xyz);
        return true;
    }
    bool getMeasurement(float* xyz, SpectrumRecord* record) override { return giveReading(xyz, record); }
    bool calibrationRequired() override { return needsCalibration; }
    bool calibrationUsesTile() override { return onTile; }
    // A text set in ownError wins; while it is empty the base class words the error, such as the
    // one connect sets.
    std::string errorText() const override { return ownError.empty() ? instrument::errorText() : ownError; }

    bool connects = true;
    bool onTile = false;
    std::string ownError;
    bool keepsMeasuring = false;
    bool needsCalibration = false;
    std::vector<std::string> calls;
};

/// An instrument plug-in that records its calls; codes the test sets.
class RecordingPlugin : public UUPluginInstrument {
public:
    // The shared connected flag is raised only for code 0. Any other code leaves the flag as it
    // was and does not clear it.
    std::int16_t mConnect() override
    {
        calls.push_back("mConnect");
        if (connectCode == 0) instrumentParams->connected = 1;
        return connectCode;
    }
    std::int16_t disconnect() override
    {
        calls.push_back("disconnect");
        instrumentParams->connected = 0;
        return 0;
    }
    // The type is stored even when calibrationCode reports a failure, so displayType shows what
    // was last asked for, not what succeeded.
    std::int16_t setCalibration(int type) override
    {
        calls.push_back("setCalibration " + std::to_string(type));
        instrumentParams->displayType = type;
        return calibrationCode;
    }
    // The name is appended to a string, so it must not be null.
    std::int16_t setCalibrationCorrection(const char* name) override
    {
        calls.push_back(std::string("correction ") + name);
        return correctionCode;
    }
    std::int16_t setMeasurementMode(int type) override
    {
        calls.push_back("mode " + std::to_string(type));
        return 0;
    }
    std::int16_t calibrate(int kind, int flag) override
    {
        calls.push_back("calibrate " + std::to_string(kind) + " " + std::to_string(flag));
        return 0;
    }
    std::int16_t measure() override
    {
        calls.push_back("measure");
        return 0;
    }
    void setAborted(std::uint8_t flag) override
    {
        // to_string takes the byte as a number, so a flag of 1 is kept as "aborted 1" and not as a
        // control character.
        calls.push_back("aborted " + std::to_string(flag));
        UUPluginInstrument::setAborted(flag);
    }
    void setSoundEnabled(std::int16_t flag) override
    {
        calls.push_back("sound " + std::to_string(flag));
        UUPluginInstrument::setSoundEnabled(flag);
    }
    std::string lastErrorText() override { return errorText; }

    std::int16_t connectCode = 0;
    std::int16_t calibrationCode = 0;
    std::int16_t correctionCode = 0;
    std::string errorText;
    std::vector<std::string> calls;
};

/// A monitor plug-in whose availability and connection the test decides;
/// a connect can be held until the test lets it go.
class ProbeMonitor : public UUPluginMonitor {
public:
    // Answers from the available field alone; a connect, successful or not, does not change it.
    bool isConnected() override { return available; }
    int connect(const char*, int) override
    {
        ++connects;
        // Without a hold the connect returns at once. To catch one in progress, a test sets hold
        // from a promise's shared future, waits on entered, and fulfils the promise to let it go.
        if (hold.valid()) {
            inside = true;
            // Once: a second connect beside the first must not throw.
            if (!enteredOnce.exchange(true)) entered.set_value();
            hold.wait();
            inside = false;
        }
        return connectCode;
    }
    void setDisplayInfo(int index, const double rect[4], const char* name) override
    {
        // A null name is kept as an empty string, so the call still counts as one entry.
        shownDisplays.push_back(name ? name : "");
        UUPluginMonitor::setDisplayInfo(index, rect, name);
    }

    bool available = true;
    int connectCode = 0;
    int connects = 0;
    // Shared, so that several connects can wait on the same gate and are all released together.
    std::shared_future<void> hold;
    std::promise<void> entered;
    std::atomic<bool> enteredOnce{false};
    std::atomic<bool> inside{false}; ///< held in a connect
    std::vector<std::string> shownDisplays;
};

/// A manager holding the plug-ins by UI name; it owns them.
template <class Plugin>
std::unique_ptr<UUPluginMgr> managerOf(const std::vector<std::pair<std::string, Plugin*>>& plugins)
{
    auto manager = std::make_unique<UUPluginMgr>();
    for (const auto& [name, plugin] : plugins) {
        // Copies at most the field size less one, so a longer name is cut.
        std::strncpy(plugin->data->name, name.c_str(), sizeof plugin->data->name - 1);
        std::strncpy(plugin->data->uiName, name.c_str(), sizeof plugin->data->uiName - 1);
        plugin->data->implementationObject = plugin;
        manager->append(plugin, true);
    }
    return manager;
}

/// Keeps the alerts the calibrator raises.
class AlertingCalibrator : public QVLCalibratorPrivate {
public:
    using QVLCalibratorPrivate::QVLCalibratorPrivate;
    // Answers 0 to each dialog, so no test waits for a user. The second argument is not kept.
    std::int32_t dialogHook(std::int32_t kind, std::int32_t, const std::vector<std::string>& texts) override
    {
        alerts.push_back({kind, texts});
        return 0;
    }
    std::vector<std::pair<int, std::vector<std::string>>> alerts;
};

class CalibratorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setEngineClock(clock);
    }
    void TearDown() override
    {
        // The calibrator goes first, while the sensor, the clock and the drivers it may use are
        // still in place; only then are the shared ones taken away.
        calibrator.reset();
        measurementSensor::instance().setDriver(nullptr);
        measurementSensor::instance().setSensor(nullptr);
        setEngineClock(nullptr);
        unplugDisplayParams();
    }
    /// Drivers by name for the calibrator's look-up.
    void useDrivers(std::vector<std::shared_ptr<RecordingDriver>> list)
    {
        drivers = std::move(list);
        // The finder reads the fixture's list at each look-up, and the first driver with the name
        // wins. It is set on the present calibrator, so a test that replaces the calibrator has to
        // call useDrivers again afterwards.
        calibrator->setDriverFinder([this](const std::string& name) -> std::shared_ptr<instrument> {
            for (const auto& driver : drivers)
                if (driver->uiName() == name) return driver;
            return nullptr;
        });
    }
    /// One display of 2560 x 1440, current, with its session.
    qvlDisplaySession& addDisplay(const std::string& name, bool current = true, double width = 2560,
                                  double height = 1440)
    {
        // The session's index is the number of entries so far: 0 for the first display, 1 for the
        // second.
        auto session = std::make_unique<qvlDisplaySession>(std::int32_t(calibrator->displayEntries().size()));
        session->displayName = name;
        session->modelName = name;
        // The order is top, left, bottom, right, so the defaults give {0, 0, 1440, 2560}: height
        // comes before width.
        session->rect[0] = 0, session->rect[1] = 0, session->rect[2] = height, session->rect[3] = width;
        // Taken before the move: the session stays at its heap address when its ownership passes
        // to the calibrator. The reference is good only as long as the calibrator keeps that
        // session.
        qvlDisplaySession& kept = *session;
        qvlDisplayEntry entry;
        entry.displayName = name;
        entry.uiName = name;
        entry.current = current;
        calibrator->addDisplay(std::move(entry), std::move(session));
        return kept;
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // Built with the fixture object, before SetUp puts the virtual clock in place.
    std::unique_ptr<AlertingCalibrator> calibrator = std::make_unique<AlertingCalibrator>("");
    std::vector<std::shared_ptr<RecordingDriver>> drivers;
};

} // namespace orvane::test
