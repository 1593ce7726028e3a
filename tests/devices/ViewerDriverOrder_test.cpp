// The two callers' orders over the drivers the client ships: the
// calibrator's viewer-driver mode (list, select by name, connect, sensor
// calibration, measuring through the engine's measuring path, ambient light,
// disconnect), through the calibrator, and the viewer's measurement panel,
// which the viewer panels will take over.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "CalibratorFixture.h"
#include "FakeSpotread.h"
#include "VirtualClock.h"
#include "calibration/engine/MeasuringPath.h"
#include "colour/DisplayList.h"
#include "devices/drivers/DriverSwitches.h"
#include "devices/drivers/InstrumentDefinitions.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/sim/SimBackends.h"
#include "devices/sim/SimulatedDisplay.h"
#include "devices/vendor/I1d3Library.h"
#include "devices/vendor/SpyderLibraries.h"
#include "devices/vendor/XriteLibraries.h"
#include "devices/vendor/eizo/EizoLibrary.h"
#include "devices/vendor/spotread/SpotreadBackends.h"
#include "platform/FakeDisplays.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

// Ends without a slash: the tests append "/" and a driver's folder to build the paths they expect.
const std::string kInstruments = ORVANE_CLIENT_RESOURCES "/Instruments";

// The simulated display: a D65 white of 120 cd/m2 with the model's noise,
// and every driver's library on a simulated instrument.
const char* const kSetUp = R"({
  "displays": [ { "display": 0, "white": { "xy": [0.3127, 0.3290], "luminance": 120 },
                  "noise": { "sigma": 0.0005, "seed": 9 } } ],
  "instruments": {
    "i1d3": { "backend": "sim" }, "DCX": { "backend": "sim" }, "DC24": { "backend": "sim" },
    "I1PRO3": { "backend": "sim" }, "I1": { "backend": "sim" }, "EIZO": { "backend": "sim" } } })";

// Clears the backends that a test may have set with the same six setters. With the set-up file
// written, a lookup then gives a simulated instrument, which the cast of i1d3Backend() to SimI1d3
// relies on.
void useSetUpBackends()
{
    setI1d3Backend(nullptr);
    setSpyderXBackend(nullptr);
    setSpyder24Backend(nullptr);
    setI1Pro3Backend(nullptr);
    setI1ProBackend(nullptr);
    setEizoBackend(nullptr);
}

// A display with its card's linear table, the set-up file, the virtual clock.
struct SimulatedDesk {
    // Replaces process-wide state, so one desk at a time, declared before whatever uses it: C++
    // destroys locals in reverse, and the drivers' users must be gone before the destructor takes
    // the state back.
    SimulatedDesk()
        : clock(std::make_shared<test::VirtualClock>()),
          displays(std::make_shared<platform::FakeDisplayBackend>(std::vector<platform::DisplayHead>{
              platform::FakeDisplayBackend::head(1, 0, 0, 1920, 1080, true, "SIM-1")}))
    {
        platform::GammaRamp linear;
        // 257 spreads 8 bits over 16 exactly: 0 gives 0, 128 gives 32896 and 255 gives 65535, so
        // the ramp reaches full scale without overflowing.
        for (int i = 0; i < 256; ++i) linear.red.push_back(std::uint16_t(i * 257));
        linear.green = linear.blue = linear.red;
        (void)displays->setGammaRamp(1, linear);
        platform::setDisplayBackend(displays);
        // Comes after the backend is swapped, so that the list is rebuilt from the one "SIM-1"
        // head; the destructor repeats the pair in the same order.
        getDisplayList().refresh(true);
        setEngineClock(clock);
        test::writeFile(devicesConfigPath(), kSetUp);
        useSetUpBackends();
        // The offset and the patch colour outlive a test, so each desk sets them again. An offset
        // left over would shift the readings, and the patch has to be the 255, 255, 255 that
        // white() computes.
        measurementSensor::instance().setChromaticityOffset(0, 0);
        setCurrentPatchColour(255, 255, 255);
    }
    ~SimulatedDesk()
    {
        // The drivers go first, while the backends and the clock they were used with are still
        // installed.
        deleteAllInstruments();
        // The sensor object outlives the test and was given a plain pointer to a driver, so it
        // must not keep that pointer once the drivers are deleted.
        measurementSensor::instance().setDriver(nullptr);
        useSetUpBackends();
        setDriverLEDFamilySwitch(false);
        setEngineClock(nullptr);
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    // The white the display shows, without its noise.
    std::array<float, 3> white() const
    {
        // Parses the same text the set-up file holds, so the expected white follows any change
        // made to kSetUp. The model is a separate one: asking it takes nothing from the noise
        // sequence of the display being measured.
        const Result<DevicesConfig> config = parseDevicesConfig(kSetUp, "/");
        SimulatedDisplay model(config->displays.at(0));
        const float rgb[3] = {255, 255, 255};
        std::array<float, 3> xyz;
        model.emitted(rgb, xyz.data());
        return xyz;
    }

    // Shared with the engine, so a test can read here how long the drivers slept, or set the count
    // back to zero.
    std::shared_ptr<test::VirtualClock> clock;
    std::shared_ptr<platform::FakeDisplayBackend> displays;
};

// The calibrator's viewer-driver mode, through the calibrator itself: a
// display whose monitor plug-in names the device index, the sensor by name.
class ViewerDriverCalibrator {
public:
    ViewerDriverCalibrator() : myCalibrator(std::make_unique<QVLCalibratorPrivate>(""))
    {
        // The session gets a plain pointer to myMonitor, which ties it to this object's address.
        // The class can be neither copied nor moved: the unique_ptr member rules out the copy, the
        // declared destructor the implicit move.
        auto session = std::make_unique<qvlDisplaySession>(0);
        session->monitorPlugin = &myMonitor;
        qvlDisplayEntry entry;
        entry.current = true;
        myCalibrator->addDisplay(entry, std::move(session));
    }
    ~ViewerDriverCalibrator()
    {
        // The calibrator goes before the display parameters are unplugged, since its session still
        // points at the monitor plug-in that uses them.
        myCalibrator.reset();
        test::unplugDisplayParams();
    }
    // The sensor list of the calibrator's initialization.
    std::vector<std::string> listSensors(const std::string& folder)
    {
        // Keeps the enumeration's order. The tests run this before their first select, even where
        // they drop the names.
        std::vector<std::string> names;
        for (const std::shared_ptr<instrument>& driver : enumerateSupportedInstruments(folder))
            names.push_back(driver->uiName());
        return names;
    }
    bool select(const std::string& name)
    {
        // The name goes into the sensor parameters as well as into the call. myLast changes only
        // on success, so after a failed select, selected() still gives the driver chosen before.
        myCalibrator->sensorParameters()->pluginName = name;
        const bool selected = myCalibrator->selectSensorPlugin(name);
        if (selected) myLast = myCalibrator->sensorDriver();
        return selected;
    }
    bool connect(int displayIndex)
    {
        // Must be set before connectSensor(), which is given no index itself; the driver reports
        // the number back as monitorIndex().
        myMonitor.monitorParams->deviceIndex = displayIndex;
        return myCalibrator->connectSensor();
    }
    bool calibrateSensor(bool ambient) { return myCalibrator->calibrateSensor(ambient, false); }
    /// One reading as the engine takes it: started before the patch, then measured.
    std::int16_t measure(float xyz[3])
    {
        // A start that fails ends the reading here with its own code, so measureColor() never
        // waits for a reading that was not begun. The measured flag and the spectrum are dropped:
        // callers judge by the code, where 0 is success.
        const std::int16_t started = startNextMeasurement();
        if (started != 0) return started;
        bool measured = false;
        SpectrumRecord record;
        return measureColor(xyz, &measured, &record);
    }
    // Goes to the driver directly and not through the calibrator, so it needs a select that
    // succeeded before it.
    bool measureAmbient(double* lux) { return selected().measureAmbient(lux); }
    void disconnect() { myCalibrator->disconnectSensor(true); }
    /// The driver selected last; the calibrator forgets it at a disconnect.
    instrument& selected() { return *myLast; }
    QVLCalibratorPrivate& calibrator() { return *myCalibrator; }

private:
    // Declared before myCalibrator and therefore destroyed after it, as the session inside points
    // here.
    UUPluginMonitor myMonitor;
    std::unique_ptr<QVLCalibratorPrivate> myCalibrator;
    std::shared_ptr<instrument> myLast;
};

// The viewer's measurement panel: one driver at a time, by sensor name.
class MeasurementPanel {
public:
    // The driver held so far is disconnected before it is replaced. On failure the result is false
    // without the pause, and driver() then gives null or the driver that would not connect.
    bool connect(const std::string& sensorName)
    {
        if (myDriver) myDriver->disconnect();
        myDriver = makePanelInstrument(sensorName, ORVANE_CLIENT_RESOURCES);
        if (!myDriver || !myDriver->connect()) return false;
        // Sleeps on the engine's clock, so under the virtual clock the test sees 100 ms pass
        // without waiting for them.
        engineClock().sleepMilliseconds(100);
        return true;
    }
    bool ready()
    {
        if (!myDriver->checkConnection()) return false;
        // A calibration is due only if the driver is uncalibrated and asks for one of the two
        // kinds. While one is already running, the answer is true and no second one is started.
        const bool needsCalibration = !myDriver->isCalibrated() &&
                                      (myDriver->calibrationRequired() || myDriver->ambientCalibrationRequired());
        if (needsCalibration && !myDriver->isCalibrating()) return myDriver->calibrate();
        return true;
    }
    bool measure(float xyz[3]) { return myDriver->measure(xyz, nullptr); }
    void leave()
    {
        // Parking comes first, while the driver is still connected. The driver itself is kept, so
        // the next connect() disconnects it once more.
        if (myDriver->isBuiltInSensor()) myDriver->parkSensor();
        myDriver->disconnect();
    }
    const std::shared_ptr<instrument>& driver() const { return myDriver; }

private:
    std::shared_ptr<instrument> myDriver;
};

void expectWithinNoise(const float xyz[3], const std::array<float, 3>& expected)
{
    // 0.05 % a reading, a few readings settled or averaged at most; Spyder
    // readings come in thousandths.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(xyz[c], expected[std::size_t(c)], expected[std::size_t(c)] * 0.002f + 0.002f) << c;
}

} // namespace

// Takes each listed driver through the same sequence on one calibrator, so a driver that left
// something behind at its disconnect would disturb the next one.
TEST(ViewerDriverOrder, everyShippedDriverReadsTheSimulatedWhite)
{
    SimulatedDesk desk;
    const std::array<float, 3> white = desk.white();
    ASSERT_NEAR(white[1], 120.3f, 0.5f) << "white and the black under it";
    // A viewer start turns the LED-family correction on.
    setDriverLEDFamilySwitch(true);

    ViewerDriverCalibrator calibrator;
    const std::vector<std::string> sensors = calibrator.listSensors(kInstruments);
    // Compared as sets, because the order in which the folder is enumerated is not part of what is
    // tested.
    EXPECT_EQ(std::set<std::string>(sensors.begin(), sensors.end()),
              (std::set<std::string>{"i1Display Pro", "SpyderX", "SpyderPro", "i1Pro", "i1Pro 3"}));
    for (const std::string& name : sensors) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(calibrator.select(name));
        ASSERT_TRUE(calibrator.connect(0));
        EXPECT_EQ(calibrator.selected().monitorIndex(), 0);
        ASSERT_TRUE(calibrator.calibrateSensor(false)) << calibrator.selected().errorText();
        float xyz[3] = {};
        ASSERT_EQ(calibrator.measure(xyz), 0) << measurementSensor::instance().lastTrace();
        // The trace counts the attempts: a reading that came right only after a retry would pass
        // the checks on its values but fail here.
        EXPECT_NE(measurementSensor::instance().lastTrace().find("(1 tries)"), std::string::npos);
        expectWithinNoise(xyz, white);
        calibrator.disconnect();
        // Can still be asked because myLast holds the driver after the calibrator has let go of
        // it.
        EXPECT_FALSE(calibrator.selected().isMeasurementReady());
    }
    auto sim = std::dynamic_pointer_cast<SimI1d3>(i1d3Backend());
    ASSERT_TRUE(sim);
    // The simulated library still holds the correction file from its turn in the loop. It is the
    // LED-family one because the switch was turned on before the driver connected.
    EXPECT_EQ(sim->correction, kInstruments + "/04i1Display Pro.def/RGBLEDFamily_07Feb11.edr");
}

TEST(ViewerDriverOrder, theCalibratorsSingleReadingAndSensorPicture)
{
    SimulatedDesk desk;
    ViewerDriverCalibrator calibrator;
    calibrator.listSensors(kInstruments);
    ASSERT_TRUE(calibrator.select("i1Display Pro"));
    std::array<float, 3> xyz{};
    testing::internal::CaptureStderr();
    // Neither connect() nor calibrateSensor() is called before this: the single measurement has to
    // manage from a selected sensor alone.
    ASSERT_TRUE(calibrator.calibrator().doSingleMeasurement(xyz));
    const std::string printed = testing::internal::GetCapturedStderr();
    expectWithinNoise(xyz.data(), desk.white());
    // The numbers are cut short on purpose: 0.3127 begins with 0.31 and the white's temperature
    // lies near 6500, so the noise can only change digits that are not compared.
    for (const char* form : {"XYZ = ", "LAB = ", "xyY = 0.31", "temperature = 65"})
        EXPECT_NE(printed.find(form), std::string::npos) << form;

    std::string picture;
    std::array<float, 2> spot{};
    EXPECT_TRUE(calibrator.calibrator().sensorImageFile(picture, spot));
    EXPECT_EQ(picture, kInstruments + "/04i1Display Pro.def/sensor.tif");
    EXPECT_EQ(spot, (std::array<float, 2>{calibrator.selected().hotspot().x, calibrator.selected().hotspot().y}));
    // Without this, a picture spot and a hotspot that were both left at zero would pass the
    // comparison above.
    EXPECT_GT(spot[0], 0.0f) << "the manifest gives one";
    calibrator.disconnect();
}

TEST(ViewerDriverOrder, ambientLightAndItsCalibration)
{
    SimulatedDesk desk;
    ViewerDriverCalibrator calibrator;
    calibrator.listSensors(kInstruments);
    for (const char* name : {"i1Display Pro", "i1Pro 3", "SpyderX"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(calibrator.select(name));
        ASSERT_TRUE(calibrator.connect(0));
        EXPECT_TRUE(calibrator.calibrateSensor(true));
        double lux = 0;
        EXPECT_TRUE(calibrator.measureAmbient(&lux));
        // The simulated instruments' room: 120 lux (the i1Pro's Y of an ambient reading).
        EXPECT_NEAR(lux, 120.0, 1.0);
        calibrator.disconnect();
    }
}

TEST(ViewerDriverOrder, disconnectingDrainsAPendingReading)
{
    struct Row {
        const char* why;
        // Return values by library function name, handed out in turn. Thirty zeros answer "no
        // samples" more often than the ten passes ask, so the limit on passes ends the wait and
        // not the end of the queue.
        std::map<std::string, std::deque<int>> results;
        int passes;
    };
    const Row rows[] = {
        {"the first pass reads", {}, 1},
        {"no sample ever comes", {{"I1_GetNumberOfAvailableSamples", std::deque<int>(30, 0)}}, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Made anew for each row, so that neither the clock nor the drivers carry over from the
        // row before.
        SimulatedDesk desk;
        SimInstrumentSettings settings;
        settings.results = row.results;
        auto sim = std::make_shared<SimXrite>(settings, XriteLibrary::i1Pro);
        setI1ProBackend(sim);
        ViewerDriverCalibrator calibrator;
        calibrator.listSensors(kInstruments);
        ASSERT_TRUE(calibrator.select("i1Pro"));
        ASSERT_TRUE(calibrator.connect(1));
        measurementSensor::instance().setDriver(&calibrator.selected());
        ASSERT_EQ(startNextMeasurement(), 0);
        // The run that started the reading ended without it.
        ASSERT_TRUE(calibrator.selected().isMeasurementTriggered());
        // Leaves only the sleeps of the disconnect in the count: 100 ms for the single pass, 1000
        // ms for ten.
        desk.clock->sleptMilliseconds = 0;
        calibrator.disconnect();
        EXPECT_EQ(sim->instrument().count("I1_GetNumberOfAvailableSamples"), row.passes);
        EXPECT_EQ(desk.clock->sleptMilliseconds, 100 * row.passes);
        // The device is closed last, after the draining, even when no sample arrived.
        EXPECT_EQ(sim->instrument().calls().back(), "I1_CloseDevice()");
    }
}

TEST(ViewerDriverOrder, theMeasuringPathReportsADriversFailure)
{
    SimulatedDesk desk;
    SimInstrumentSettings settings;
    // Twenty failures outlast the four tries, so no retry can reach a reading that succeeds.
    settings.results["I1PRO3_GetTriStimulus"] = std::deque<int>(20, 52);
    setI1Pro3Backend(std::make_shared<SimXrite>(settings, XriteLibrary::i1Pro3));
    ViewerDriverCalibrator calibrator;
    calibrator.listSensors(kInstruments);
    ASSERT_TRUE(calibrator.select("i1Pro 3"));
    ASSERT_TRUE(calibrator.connect(0));
    // The reading fails, so the waiting reading is missing too: every try
    // ends in "not ready", and no stale value passes for a reading.
    float xyz[3] = {-1, -1, -1};
    EXPECT_EQ(calibrator.measure(xyz), measureCode::readFailed);
    EXPECT_NE(measurementSensor::instance().lastTrace().find("(4 tries)"), std::string::npos);
    EXPECT_EQ(calibrator.selected().errorCode(), 8009);
    calibrator.disconnect();

    // Selecting another sensor disconnects the one selected before.
    ASSERT_TRUE(calibrator.select("i1Pro 3"));
    ASSERT_TRUE(calibrator.connect(0));
    ASSERT_TRUE(calibrator.select("SpyderX"));
    EXPECT_TRUE(findInstrumentByName("i1Pro 3"));
    EXPECT_FALSE(findInstrumentByName("i1Pro 3")->isMeasurementTriggered());
    // Shows that the disconnect reached the library and not just the driver's own state.
    EXPECT_EQ(std::dynamic_pointer_cast<SimXrite>(i1Pro3Backend())->instrument().calls().back(), "I1PRO3_CloseDevice()");
}

TEST(ViewerDriverOrder, anI1ProReadingThroughSpotread)
{
    SimulatedDesk desk;
    // The script holds two runs: the usage text with its list of ports, and one session in which
    // the reading prompt appears three times, before the calibration, after it and after the
    // result.
    test::FakeSpotread fake(
        "[usage]\n"
        "say Measure spot values, Version 2.3.1\\n\n"
        "say  -c listno            Set instrument port from the following list (default 1)\\n\n"
        "say     1 = 'usb:/bus1/dev9/ (X-Rite i1 Pro 2)'\\n\n"
        "exit 1\n"
        "[session]\n" +
        std::string(test::kReadingPrompt) +
        "key\n"
        "say \\nDoing a calibration\\nPlace the instrument on its white reference,\\n"
        " and then hit any key to continue,\\n or hit Esc or Q to abort: \n"
        "key\n"
        "say \\nCalibration complete\\n\n" +
        test::kReadingPrompt +
        "key\n"
        "say \\n\\n Result is XYZ: 95.047000 100.000000 108.883000, D50 Lab: 100.0 0.0 0.0\\n\\n\n" +
        test::kReadingPrompt + "key\n");
    setI1ProBackend(makeSpotreadXrite(fake.settings(), XriteLibrary::i1Pro));
    {
        ViewerDriverCalibrator calibrator;
        calibrator.listSensors(kInstruments);
        ASSERT_TRUE(calibrator.select("i1Pro"));
        ASSERT_TRUE(calibrator.connect(0)) << calibrator.selected().errorText();
        ASSERT_TRUE(calibrator.calibrateSensor(false)) << calibrator.selected().errorText();
        float xyz[3] = {};
        ASSERT_EQ(calibrator.measure(xyz), 0) << measurementSensor::instance().lastTrace();
        // Through x, y, Y and back: float precision.
        EXPECT_NEAR(xyz[0], 95.047f, 2e-3f);
        EXPECT_NEAR(xyz[1], 100.0f, 2e-3f);
        EXPECT_NEAR(xyz[2], 108.883f, 2e-3f);
        calibrator.disconnect();
        // The drivers and the backend must let go of the fake program before it is destroyed, and
        // that happens before the desk's own clean-up, as the fake was declared after the desk.
        deleteAllInstruments();
    }
    setI1ProBackend(nullptr);
    const std::vector<std::string> runs = fake.runs();
    // One run for the list of ports and one for the rest: calibration and reading share a session,
    // since a third run would mean that the program was started again in between.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], "-?");
    // rfind with position 0 tests for a beginning only, so the options after -e are left open. The
    // 1 is the number the usage text lists for the instrument.
    EXPECT_EQ(runs[1].rfind("-N -c 1 -e", 0), 0u) << runs[1];
    EXPECT_EQ(fake.keys().substr(0, 1), "k") << "the sensor calibration first";
}

TEST(MeasurementPanelOrder, eachSensorConnectsCalibratesAndMeasures)
{
    SimulatedDesk desk;
    const std::array<float, 3> white = desk.white();
    MeasurementPanel panel;
    for (const panelSensor& sensor : panelSensors()) {
        SCOPED_TRACE(sensor.sensorName);
        const long long slept = desk.clock->sleptMilliseconds;
        ASSERT_TRUE(panel.connect(sensor.sensorName));
        // At least, not exactly, 100: a driver may sleep on the same clock while it connects.
        EXPECT_GE(desk.clock->sleptMilliseconds - slept, 100);
        EXPECT_EQ(panel.driver()->sensorImagePath(),
                  std::string(ORVANE_CLIENT_RESOURCES) + "/Instruments/" + sensor.folder + "/sensor.tif");
        ASSERT_TRUE(panel.ready()) << panel.driver()->errorText();
        float xyz[3] = {};
        ASSERT_TRUE(panel.measure(xyz)) << panel.driver()->errorText();
        expectWithinNoise(xyz, white);
        panel.leave();
    }
}

} // namespace orvane
