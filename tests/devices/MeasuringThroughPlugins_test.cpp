// The engine's measuring path reads the simulated display through every
// device plug-in the client ships, each on its simulated instrument, as
// the calibration run would set them up from the program's set-up file.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "VirtualClock.h"
#include "calibration/engine/MeasuringPath.h"
#include "colour/DisplayList.h"
#include "devices/instruments/InstrumentPlugins.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/instruments/UUPluginInstrument.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/sim/SimInstrument.h"
#include "devices/sim/SimulatedDisplay.h"
#include "devices/vendor/DiscusLibrary.h"
#include "devices/vendor/I1StudioLibrary.h"
#include "devices/vendor/I1d3Library.h"
#include "devices/vendor/SpyderLibraries.h"
#include "devices/vendor/XriteLibraries.h"
#include "devices/vendor/eizo/EizoLibrary.h"
#include "platform/FakeDisplays.h"
#include "plugins/framework/UUPluginMgr.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

// The simulated display: a D65 white of 120 cd/m2 with the model's noise.
const char* const kSetUp = R"({
  "displays": [ { "display": 0, "white": { "xy": [0.3127, 0.3290], "luminance": 120 },
                  "noise": { "sigma": 0.0005, "seed": 5 } } ],
  "instruments": {
    "i1d3": { "backend": "sim" }, "DCX": { "backend": "sim" }, "DC": { "backend": "sim" },
    "I1PRO3": { "backend": "sim" }, "I1": { "backend": "sim" }, "DISCUS": { "backend": "sim" },
    "i1Studio": { "backend": "sim" }, "EIZO": { "backend": "sim" } } })";

void forgetBackends()
{
    setI1d3Backend(nullptr);
    setSpyderXBackend(nullptr);
    setSpyderBackend(nullptr);
    setI1Pro3Backend(nullptr);
    setI1ProBackend(nullptr);
    setDiscusBackend(nullptr);
    setI1StudioBackend(nullptr);
    setEizoBackend(nullptr);
}

struct Bench {
    Bench()
        : clock(std::make_shared<test::VirtualClock>()),
          backend(std::make_shared<platform::FakeDisplayBackend>(
              std::vector<platform::DisplayHead>{platform::FakeDisplayBackend::head(1, 0, 0, 1920, 1080, true, "SIM-1")}))
    {
        // A graphics card starts with a linear table.
        platform::GammaRamp linear;
        for (int i = 0; i < 256; ++i) linear.red.push_back(std::uint16_t(i * 257));
        linear.green = linear.blue = linear.red;
        (void)backend->setGammaRamp(1, linear);
        platform::setDisplayBackend(backend);
        getDisplayList().refresh(true);
        setEngineClock(clock);
        test::writeFile(devicesConfigPath(), kSetUp);
        forgetBackends();
        measurementSensor& sensor = measurementSensor::instance();
        sensor.setDriver(nullptr);
        sensor.setChromaticityOffset(0, 0);
    }
    ~Bench()
    {
        measurementSensor::instance().setSensor(nullptr);
        forgetBackends();
        setEngineClock(nullptr);
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    std::shared_ptr<test::VirtualClock> clock;
    std::shared_ptr<platform::FakeDisplayBackend> backend;
};

TEST(MeasuringThroughPlugins, everyShippedInstrumentReadsTheSimulatedWhite)
{
    Bench bench;
    // What the display shows, without its noise.
    const Result<DevicesConfig> config = parseDevicesConfig(kSetUp, "/");
    ASSERT_TRUE(config.hasValue());
    SimulatedDisplay model(config->displays.at(0));
    // The engine's current patch, white: the patch window's colour.
    const float engineRGB[3] = {255, 255, 255};
    setCurrentPatchColour(engineRGB[0], engineRGB[1], engineRGB[2]);
    float expected[3];
    model.emitted(engineRGB, expected);
    ASSERT_NEAR(expected[1], 120.3f, 0.5f) << "white and the black under it";

    UUPluginMgr manager;
    manager.setHostCallback(acceptInstrumentPlugin);
    manager.setAppCode("*CEYD*");
    ASSERT_EQ(manager.loadInstrumentBundles(ORVANE_CLIENT_RESOURCES "/Instruments"), 0);
    std::set<std::string> measured;
    measurementSensor& sensor = measurementSensor::instance();
    for (int i = 0; manager.pluginAt(i); ++i) {
        UUPlugin_Common* proxy = manager.pluginAt(i);
        auto* plugin = dynamic_cast<UUPluginInstrument*>(proxy->data ? proxy->data->implementationObject : nullptr);
        const std::string name = proxy->data->name;
        // No device behind them: they read what is typed or recorded (SpecialSensors_test).
        if (name == "ManualSensor" || name == "VirtualSensor") continue;
        SCOPED_TRACE(name);
        // As the calibration run selects, connects and calibrates a sensor.
        plugin->setAborted(0);
        ASSERT_EQ(plugin->mConnect(), 0);
        ASSERT_TRUE(plugin->isConnected());
        plugin->setCalibration(34);
        ASSERT_EQ(plugin->setMeasurementMode(50), 0);
        EXPECT_EQ(plugin->calibrate(98, 0), 0);
        sensor.setSensor(plugin);
        // As the engine: start the reading before the patch, then take it.
        ASSERT_EQ(startNextMeasurement(), 0);
        float xyz[3] = {0, 0, 0};
        bool got = false;
        SpectrumRecord record;
        ASSERT_EQ(measureColor(xyz, &got, &record), 0) << sensor.lastTrace();
        EXPECT_EQ(record.start, 0) << "none of them reads a spectrum";
        EXPECT_TRUE(got);
        EXPECT_NE(sensor.lastTrace().find("(1 tries)"), std::string::npos) << sensor.lastTrace();
        // Within the model's noise: 0.05 % a reading, a few readings averaged at most.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(xyz[c], expected[c], expected[c] * 0.002f + 0.002f) << c;
        sensor.setSensor(nullptr);
        EXPECT_EQ(plugin->disconnect(), 0);
        measured.insert(name);
    }
    EXPECT_EQ(measured, (std::set<std::string>{"i1DisplayPro", "SpyderX", "Spyder5", "EyeOnePro3", "EyeOnePro2",
                                               "i1Studio", "Discus", "EizoSwingSensor"}));
}

} // namespace
} // namespace orvane
