// The calibrator's start-up on simulated displays, its display and plug-in
// lists, display changes and shutdown.
#include <gtest/gtest.h>

#include <algorithm>

#include "RunBench.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/RunEngine.h"
#include "devices/booths/ViewBooth.h"
#include "devices/sim/SimBooths.h"
#include "devices/vendor/ftdi/D2xxLibrary.h"
#include "foundation/Folders.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

using test::DebugCapture;
using test::RunBench;

// Lists the drivers without going through a calibrator, as an independent expectation for the
// calibrator's own sensor list.
std::vector<std::string> driverNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& driver : enumerateSupportedInstruments(folder)) names.push_back(driver->uiName());
    return names;
}

// One start-up is followed from the folders to the engines, then the enumerations are repeated,
// and last the shutdown is checked outside the inner block.
TEST(CalibratorInit, twoSimulatedDisplaysGetPlugInsSensorsAndEngines)
{
    RunBench bench;
    // A bundle for another program is not ours to load.
    test::writeFile(bench.resources / "Monitors" / "Foreign.bundle" / "Manifest.txt",
                    "Name = Generic_LCD\nUIName = Foreign Panel\nAppCodes = *XYZW*\n");
    // Opened before the calibrator exists, so that the lines logged during its start are caught.
    DebugCapture log;
    {
        QVLCalibratorPrivate calibrator(bench.resources.string());
        ASSERT_TRUE(calibrator.initialize());
        EXPECT_TRUE(bench.keepAwake->active);

        const auto illuminants = calibrator.illuminants();
        // At least two are required here because the next check steps two back from the end.
        ASSERT_GE(illuminants.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(illuminants.end() - 2, illuminants.end()),
                  (std::vector<std::string>{"D50", "D65"}));
        EXPECT_EQ(calibrator.instrumentFolder(), bench.resources.string() + "/Instruments/");
        EXPECT_EQ(calibrator.monitorFolder(), bench.resources.string() + "/Monitors/");
        EXPECT_TRUE(log.has("sensorPath=" + calibrator.instrumentFolder() + "\n"));
        EXPECT_TRUE(log.has("monitorPath=" + calibrator.monitorFolder() + "\n"));

        const auto monitors = calibrator.displayPlugins();
        ASSERT_FALSE(monitors.empty());
        // One line for each listed plug-in: the count catches a plug-in logged twice, the loop
        // after it one that is missing.
        EXPECT_EQ(log.count("monitor plugin found: "), int(monitors.size()));
        for (const std::string& name : monitors) EXPECT_TRUE(log.has("monitor plugin found: " + name + "\n")) << name;
        EXPECT_EQ(std::count(monitors.begin(), monitors.end(), "Foreign Panel"), 0);

        const auto drivers = driverNames(calibrator.instrumentFolder());
        const auto sensors = calibrator.sensorPlugins();
        // Must hold before the next line, which takes the first drivers.size() names of the list
        // as the drivers.
        ASSERT_GT(sensors.size(), drivers.size()) << "the drivers, then the instrument plug-ins";
        EXPECT_EQ(std::vector<std::string>(sensors.begin(), sensors.begin() + long(drivers.size())), drivers);
        EXPECT_EQ(calibrator.sensorParameters()->pluginName, sensors.front());
        // The start selects that sensor and makes the current display's profile folder.
        ASSERT_TRUE(calibrator.sensorDriver());
        EXPECT_EQ(calibrator.sensorDriver()->uiName(), sensors.front());
        ASSERT_NE(calibrator.currentDisplaySession(), nullptr);
        EXPECT_TRUE(std::filesystem::is_directory(calibrator.currentDisplaySession()->profileFolder));
        // The folder name is put together from the numbered display name, the white point, the
        // luminance setting and the resolution.
        EXPECT_NE(calibrator.currentDisplaySession()->profileFolder.find("SimA 1_D65_LMax_1920x1080"), std::string::npos);

        ASSERT_EQ(calibrator.displays(true), (std::vector<std::string>{"SimA 1", "SimA 2"}));
        EXPECT_TRUE(calibrator.equalDisplayNames());
        EXPECT_EQ(calibrator.currentDisplayIndex(), 0);
        EXPECT_EQ(log.count("calling QVL_OpenWithDisplay\n"), 2);
        for (int i = 0; i < 2; ++i) {
            // calibratorEngine is a free function that looks engines up by display index, and the
            // cast also proves the engine's concrete type.
            auto* engine = dynamic_cast<ovCalibrator*>(calibratorEngine(i));
            ASSERT_NE(engine, nullptr) << i;
            // Each display is made current in turn because the session is only reached through the
            // current one. After the loop the second display stays current.
            calibrator.markCurrentDisplay(i);
            qvlDisplaySession* session = calibrator.currentDisplaySession();
            ASSERT_NE(session, nullptr);
            EXPECT_EQ(session->engine, engine) << "engine " << i << " is its display's";
            EXPECT_EQ(engine->displayIndex, i);
            EXPECT_NE(session->monitorPlugin, nullptr) << "every display has its monitor plug-in";
        }
        // An index past the last display gives null.
        EXPECT_EQ(calibratorEngine(2), nullptr);

        // Again: the monitor list stays, the sensors are the drivers alone.
        log.clear();
        // The two enumerations differ when repeated: monitor plug-ins are kept and not logged
        // again, while the sensor list is filled anew and ends up with the drivers but without the
        // instrument plug-ins.
        EXPECT_TRUE(calibrator.enumerateMonitorPlugins());
        EXPECT_EQ(calibrator.displayPlugins(), monitors);
        EXPECT_FALSE(log.has("monitor plugin found: "));
        EXPECT_TRUE(calibrator.enumerateInstrumentPlugins());
        EXPECT_EQ(calibrator.sensorPlugins(), drivers);
    }
    EXPECT_FALSE(bench.keepAwake->active) << "shutdown ends the keep-awake";
    // Exactly one request to start and one to end: a second start or a doubled shutdown would
    // lengthen this list.
    EXPECT_EQ(bench.keepAwake->requests(), (std::vector<bool>{true, false}));
    EXPECT_EQ(calibratorEngine(0), nullptr) << "the engines went with the plug-ins they drive";
}

TEST(CalibratorInit, withoutSensorsTheSensorNameSaysSo)
{
    // The false leaves the bench without plug-ins, so both lists come out empty while the start
    // still succeeds.
    RunBench bench({"SimA"}, false);
    QVLCalibratorPrivate calibrator(bench.resources.string());
    ASSERT_TRUE(calibrator.initialize());
    EXPECT_TRUE(calibrator.sensorPlugins().empty());
    EXPECT_TRUE(calibrator.displayPlugins().empty());
    // With no sensor to select, the name field carries this message. Code that reads pluginName
    // cannot take it for a real sensor without looking at the list.
    EXPECT_EQ(calibrator.sensorParameters()->pluginName, "No sensor plugin available");
    EXPECT_EQ(calibrator.displays(true).size(), 1u);
}

// Names as the display list gives them, what the entries make of them.
TEST(DisplayLists, namesFlagsAndBenQDisplays)
{
    struct Case {
        std::vector<std::string> monitors;
        std::vector<std::string> displayNames;
        std::vector<std::string> modelNames;
        bool equalNames;
        bool sharedBase;
        std::vector<std::string> benq;
    };
    // The number is the display's position counted from 1, and a maker word in front is dropped:
    // "Samsung S27" in first place becomes "S27 1". Two equal names give "SimA 1" and "SimA 2",
    // which still count as equal because the number is left out. The BenQ row expects no BenQ
    // display despite its name: that answer needs a database entry, as the test of the Nth BenQ
    // display shows.
    const Case cases[] = {
        {{"SimA", "SimA"}, {"SimA 1", "SimA 2"}, {"SimA 1", "SimA 2"}, true, true, {}},
        {{"SimA", "SimB"}, {"SimA 1", "SimB 2"}, {"SimA 1", "SimB 2"}, false, false, {}},
        {{"Samsung S27", "SimB"}, {"S27 1", "SimB 2"}, {"S27 1", "SimB 2"}, false, false, {}},
        {{"BenQ SW271C", "Panel"}, {"SW271C 1", "Panel 2"}, {"SW271C 1", "Panel 2"}, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitors.front());
        RunBench bench(c.monitors, false);
        QVLCalibratorPrivate calibrator(bench.resources.string());
        ASSERT_TRUE(calibrator.initialize());
        EXPECT_EQ(calibrator.displays(true), c.displayNames);
        EXPECT_EQ(calibrator.displays(false), c.modelNames);
        EXPECT_EQ(calibrator.equalDisplayNames(), c.equalNames);
        EXPECT_EQ(calibrator.benqDisplayNames(true, nullptr), c.benq);
        EXPECT_EQ(calibrator.hasSharedDisplayBaseName(), c.sharedBase);
        EXPECT_EQ(calibrator.getDisplayRect().size(), c.monitors.size());
    }
    // A final digit goes together with the space or underscore before it. "L 1" has three
    // characters and becomes "L", while " 1" would leave nothing and is kept. "LCD12" has no
    // separator, so its digits belong to the name.
    EXPECT_EQ(stripDisplayNumber("Panel_2"), "Panel");
    EXPECT_EQ(stripDisplayNumber("LCD 1"), "LCD");
    EXPECT_EQ(stripDisplayNumber("L 1"), "L");
    EXPECT_EQ(stripDisplayNumber(" 1"), " 1") << "two characters keep their number";
    EXPECT_EQ(stripDisplayNumber("LCD12"), "LCD12");
}

// The built-in substitute is numbered like other names, but a name set by the caller is used as it
// stands, without a number. The new name shows once the displays are enumerated again.
TEST(DisplayLists, aDisplayWithoutANameTakesTheLegacyName)
{
    RunBench bench({"SimA", ""}, false);
    QVLCalibratorPrivate calibrator(bench.resources.string());
    ASSERT_TRUE(calibrator.initialize());
    EXPECT_EQ(calibrator.displays(true), (std::vector<std::string>{"SimA 1", "Legacy Display 2"}));
    calibrator.setLegacyDisplayName("Studio Panel");
    ASSERT_TRUE(calibrator.enumerateDisplays());
    EXPECT_EQ(calibrator.displays(true), (std::vector<std::string>{"SimA 1", "Studio Panel"}));
}

TEST(DisplayLists, unchangedDisplaysKeepTheirSessions)
{
    for (const char* second : {"SimB", "BenQ SW271C"}) {
        SCOPED_TRACE(second);
        RunBench bench({"SimA", second}, false);
        QVLCalibratorPrivate calibrator(bench.resources.string());
        ASSERT_TRUE(calibrator.initialize());
        // The addresses are kept for comparison: equal names would not prove that the session and
        // engine survived, equal pointers do.
        qvlDisplaySession* before = calibrator.currentDisplaySession();
        Display_Calibrator* engine = calibratorEngine(0);
        EXPECT_FALSE(calibrator.onDisplaysChanged()) << "a maker word is removed alike on both sides";
        EXPECT_EQ(calibrator.currentDisplaySession(), before);
        EXPECT_EQ(calibratorEngine(0), engine);

        // A third display comes: the list is built anew.
        bench.displays->setHeads({test::namedHead(0, "SimA"), test::namedHead(1, second), test::namedHead(2, "SimC")});
        // The display list has to read the new heads first, since onDisplaysChanged compares
        // against that list.
        getDisplayList().refresh(true);
        EXPECT_TRUE(calibrator.onDisplaysChanged());
        EXPECT_EQ(calibrator.displays(true).size(), 3u);
        EXPECT_NE(calibratorEngine(2), nullptr);
    }
}

// Rebuilding the displays would replace the session a set-up is working with, so a change is
// turned down while the set-up step is not 0.
TEST(DisplayLists, noDisplayChangeWhileASetUpRuns)
{
    RunBench bench({"SimA"}, false);
    test::ScriptedCalibrator calibrator(bench.resources.string());
    ASSERT_TRUE(calibrator.initialize());
    calibrator.processRecord().processKind = 2; // no monitor check
    (void)calibrator.setupMeasurementProcess(nullptr, nullptr);
    // The set-up's own result is ignored above; what matters is that it left a step behind, or the
    // refusal below would prove nothing.
    ASSERT_NE(calibrator.setupStep(), 0);
    qvlDisplaySession* before = calibrator.currentDisplaySession();
    bench.displays->setHeads({test::namedHead(0, "SimA"), test::namedHead(1, "SimB")});
    getDisplayList().refresh(true);
    EXPECT_FALSE(calibrator.onDisplaysChanged()) << "the set-up's session stays";
    EXPECT_EQ(calibrator.currentDisplaySession(), before);
    // The change was only put off: with the step cleared, the same call takes up the second
    // display without another refresh.
    calibrator.clearSetupStep(false);
    EXPECT_TRUE(calibrator.onDisplaysChanged());
}

TEST(DisplayLists, theNthBenQDisplayByTheDatabasesBrand)
{
    RunBench bench({"SimA", "BenQ SW271C", "BenQ PD3200U"}, false);
    // Here the database names the brand, which is what makes the two displays count as BenQ. It is
    // written before the calibrator starts.
    test::writeFile(bench.resources / "Support" / "DisplayParams.xml",
                    "<displays><brand name=\"BenQ\"><model filter=\"BenQ*\"><product>"
                    "<parameter name=\"ddc_delay_between_blocks\">35</parameter></product></model></brand></displays>");
    QVLCalibratorPrivate calibrator(bench.resources.string());
    ASSERT_TRUE(calibrator.initialize());
    std::vector<std::int32_t> indices;
    const auto names = calibrator.benqDisplayNames(true, &indices);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(indices, (std::vector<std::int32_t>{1, 2}));
    // Turns a position among the BenQ displays into an index among all of them. The first BenQ
    // display follows SimA, so 0 gives 1. Position 2 asks for a third that does not exist and
    // gives 3, the number of entries, which is not a valid index.
    EXPECT_EQ(calibrator.benqDisplayIndex(0), 1);
    EXPECT_EQ(calibrator.benqDisplayIndex(2), 3) << "not enough BenQ displays: the entry count";
    EXPECT_TRUE(calibrator.isMultiBenQDisplays());
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

using test::RunBench;
namespace fs = std::filesystem;

// A simulated booth at the other end of a serial path records what it is sent, so the last command
// can be read after the calibrator is gone.
TEST(CalibratorShutdown, theBoothGoesDarkWithForce)
{
    RunBench bench({"SimA"}, false);
    auto peer = SimBoothPeer::start(SimBoothPeer::Kind::just);
    ASSERT_TRUE(peer) << peer.error().message;
    // Offers the simulated peer's path as the only serial port and leaves the machine's own ports
    // out, so that no real device can answer.
    test::writeFile(fs::path(getProgramDataPath("OV/devices.json", true)),
                    "{\"booths\": {\"systemSerialPorts\": false, \"serialPorts\": [{\"com\": 3, \"path\": \"" +
                        (*peer)->path() + "\", \"description\": \"USB Serial Device\"}], \"ftdi\": {\"backend\": \"none\"}}}");
    setD2xxBackend(nullptr);
    test::writeFile(bench.resources / "Lights" / "JUST LED Lighting.txt", "0:100\n15:500\n75:2000\n");
    {
        QVLCalibratorPrivate calibrator(bench.resources.string());
        ASSERT_TRUE(calibrator.initialize());
        // Creating the booth may already send something. That is read and cleared straight after,
        // so what arrives later comes from the shutdown.
        ASSERT_TRUE(createViewBoothForModel("JUST LED Lighting", true));
        (void)(*peer)->received(8, 2000);
        (*peer)->clearReceived();
    }
    // Checked after the inner block, since the calibrator's destructor sends the command. The four
    // characters asked for are exactly "<0>" and its line end.
    EXPECT_EQ((*peer)->received(4, 2000), "<0>\n") << "the lamps go off at shutdown";
    // The current booth is not owned by the calibrator and outlives it, so it is released by hand.
    // The device file goes too, so that a later test does not look for a peer that has ended.
    releaseCurrentViewBooth();
    fs::remove(fs::path(getProgramDataPath("OV/devices.json", true)));
    setD2xxBackend(nullptr);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(CalibratorEntryPoints, createTheRunsCalibratorAndDestroyIt)
{
    test::RunBench bench({"SimA"}, false);
    // Registers the function that QVLCreateCalibrator uses to build its calibrator, so it has to
    // come first.
    installCalibratorCreator();
    ASSERT_TRUE(QVLCreateCalibrator(nullptr, bench.resources.string(), "Other"));
    EXPECT_TRUE(calibratorExists());
    EXPECT_TRUE(bench.keepAwake->active) << "initialized";
    EXPECT_NE(calibratorEngine(0), nullptr);
    // Destroying has to do the full shutdown as well as free the object, which the ended
    // keep-awake shows.
    QVLDestroyCalibrator();
    EXPECT_FALSE(calibratorExists());
    EXPECT_FALSE(bench.keepAwake->active) << "shut down";
    // The creator is shared by the process and is cleared so that later tests do not inherit it.
    setCalibratorCreator({});
}

} // namespace
} // namespace orvane
