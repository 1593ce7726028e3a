// The bundles the client ships in its resources folder.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "PluginTestSupport.h"
#include "devices/instruments/InstrumentPlugins.h"
#include "devices/instruments/SpecialSensors.h"
#include "plugins/framework/UUPlugin.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/MonitorPlugins.h"
#include "plugins/monitors/UUPluginMonitor.h"
#include "plugins/monitors/eizo/EizoMonitor.h"

using namespace orvane;
namespace fs = std::filesystem;

TEST(ShippedBundles, theMonitorPlugInsOfThisProgramLoad)
{
    const fs::path folder = fs::path(ORVANE_CLIENT_RESOURCES) / "Monitors";
    // A wrong path stops the test here with the folder's name, instead of as a puzzling difference
    // between name sets further down.
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    UUPluginMgr manager;
    UUPluginMonitor prototype;
    manager.setHostCallback(acceptMonitorPlugin);
    manager.setAppCode("*CEYD*");
    manager.loadBundles(folder.c_str(), &prototype);
    manager.sortByName();
    std::set<std::string> uiNames;
    // pluginAt returns null past the last plug-in, which ends the loop. The set drops order and
    // duplicates, so a bundle loaded twice would not be noticed here.
    for (int i = 0; manager.pluginAt(i); ++i) uiNames.insert(manager.pluginAt(i)->data->uiName);
    // Every maker's plug-in comes with its code.
    EXPECT_EQ(uiNames, (std::set<std::string>{"Apple", "BenQ", "Eizo", "LCD with brightness and gain controls",
                                              "LCD with brightness control", "NEC", "Native (video LUT only)", "Other"}));
    EXPECT_NE(manager.findByUIName("Other"), nullptr) << "the run's fallback";
    // The current Eizo monitor is global. It is cleared while the manager still exists, so a later
    // test cannot find one left over from this load.
    setCurrentEizoMonitor(nullptr);
}

TEST(ShippedBundles, everyBundleNamesAPlugInOfItsKind)
{
    // The flag picks the table of known names and limits the proxy check to instruments.
    const std::pair<const char*, bool> kinds[] = {{"Monitors", true}, {"Instruments", false}};
    for (const auto& [kind, monitors] : kinds) {
        for (const auto& entry : fs::directory_iterator(fs::path(ORVANE_CLIENT_RESOURCES) / kind)) {
            // The instruments folder holds the drivers' definition folders too.
            if (entry.path().extension() != ".bundle") continue;
            SCOPED_TRACE(entry.path().string());
            // A fresh reader per bundle keeps one manifest's values from passing for the next
            // one's. A monitor object serves for both kinds, as only the manifest is read.
            UUPluginMonitor reader;
            reader.setBundlePath((entry.path().string() + "/").c_str());
            ASSERT_EQ(reader.readManifest("*CEYD*"), 0);
            const std::string name = reader.data->name;
            bool known = false;
            if (monitors)
                for (const MonitorPluginEntry& e : monitorPluginEntries()) known |= name == e.name;
            else
                for (const InstrumentPluginEntry& e : instrumentPluginEntries()) known |= name == e.name;
            EXPECT_TRUE(known) << name;
            EXPECT_STREQ(reader.data->imagePath, "") << "no pictures";
            if (!monitors) {
                // The factory gets only the folder's own name, not its path, and the unique
                // pointer frees the proxy it makes.
                std::unique_ptr<UUPlugin_Common> proxy(makeInstrumentProxy(entry.path().filename()));
                EXPECT_NE(proxy, nullptr) << "a folder the loader takes";
            }
        }
    }
}

TEST(ShippedBundles, theManualAndVirtualSensorsLoadFromBundlesOfTheirOwn)
{
    UUPluginMgr manager;
    manager.setHostCallback(acceptInstrumentPlugin);
    manager.setAppCode("*CEYD*");
    ASSERT_EQ(manager.loadInstrumentBundles((fs::path(ORVANE_CLIENT_RESOURCES) / "Instruments").c_str()), 0);
    // The name comes from the manifest data, while listed is the name the plug-in is looked up by;
    // the two differ by a space.
    const struct {
        const char* name;
        const char* listed;
        bool manual;
    } sensors[] = {{"ManualSensor", "Manual Sensor", true}, {"VirtualSensor", "Virtual Sensor", false}};
    for (const auto& sensor : sensors) {
        SCOPED_TRACE(sensor.name);
        UUPlugin_Common* proxy = manager.findByUIName(sensor.listed);
        ASSERT_NE(proxy, nullptr) << "listed under the name the run selects it by";
        EXPECT_STREQ(proxy->data->name, sensor.name);
        // The list holds a proxy, and the sensor's own class sits behind it. The casts below
        // therefore test the implementation, not the object that was found.
        UUPlugin_Common* implementation = proxy->data->implementationObject;
        if (sensor.manual) EXPECT_NE(dynamic_cast<UUPluginInstrument_Manual*>(implementation), nullptr);
        else EXPECT_NE(dynamic_cast<UUPluginInstrument_Virtual*>(implementation), nullptr);
        // The loader asked for the features: the sensors' own, with no spectrum to fetch.
        auto* instrument = dynamic_cast<UUPluginInstrument*>(implementation);
        // The feature checks go through this pointer, so a failed cast must end the test first.
        ASSERT_NE(instrument, nullptr);
        EXPECT_TRUE(instrument->hasFeature(instrumentFeature::hasApertures));
        EXPECT_FALSE(instrument->hasFeature(kInstrumentSpectralFeature));
    }
}
