// The calibrator and display exports over the process's calibrator, made the
// way the program makes it (QVLCreateCalibrator), with a few answers scripted.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CalibratorFixture.h"
#include "ViewerFakes.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "foundation/Logger.h"
#include "platform/FakeDisplays.h"
#include "plugins/framework/EngineTypes.h"
#include "shell/Facade.h"
#include "shell/ViewerExports.h"
#include "shell/ViewerInstance.h"

namespace orvane {
namespace {

// Each test here calls the free export functions and checks the texts and lists they return,
// mostly over a scripted calibrator. makeCalibrator hands an ExportsCalibrator to
// QVLCreateCalibrator through the creator hook, so the exports reach it as the process's own
// calibrator while the test keeps a plain pointer for scripting its rectangles and set-up replies.
// The clock, display backend, debug output, calibrator and measurement record are shared by the
// whole process, so the fixture puts its own in place before a test and takes them out afterwards.
// The last fixture needs no calibrator: it checks what reaches a fake viewer's call log.
class ExportsCalibrator : public test::AlertingCalibrator {
public:
    using AlertingCalibrator::AlertingCalibrator;
    std::vector<DisplayRect> getDisplayRect() override { return rects ? *rects : AlertingCalibrator::getDisplayRect(); }
    // Without a script the real set-up runs. With one the stored status is returned at once and
    // done is not called, so a test gets its reply without any task being started.
    qvlSetupStatus* setupMeasurementProcess(qvlTaskCompletion done, void* context) override
    {
        if (!setup) return AlertingCalibrator::setupMeasurementProcess(done, context);
        std::lock_guard hold(setupLock);
        return &*setup;
    }
    void scriptSetup(std::int32_t code, std::int32_t prompt, std::string message = {})
    {
        std::lock_guard hold(setupLock);
        // emplace builds a fresh status, so nothing from an earlier script carries over into this
        // one.
        setup.emplace();
        setup->code = code, setup->prompt = prompt, setup->message = std::move(message);
    }

    // Unset and empty differ: unset falls back to the base class's rectangles, while an empty list
    // is returned as it is and stands for a calibrator with no display to report.
    std::optional<std::vector<DisplayRect>> rects;
    std::optional<qvlSetupStatus> setup;
    std::mutex setupLock;
};

class CalibratorExportsTest : public ::testing::Test {
protected:
    // The fake backend has to be in place before the forced refresh, or the display list would be
    // filled without head 40. Debug text is appended, so a test that compares it exactly must
    // clear it first.
    void SetUp() override
    {
        setEngineClock(clock);
        platform::setDisplayBackend(backend);
        getDisplayList().refresh(true);
        setDebugOutput([this](std::string_view text) { debug += text; });
    }
    // The calibrator goes first, while the clock and backend it was made with are still installed.
    // The debug hook captures this fixture and has to be removed before the fixture is destroyed.
    // The second refresh follows the backend's removal so that the fake head does not stay in the
    // list for the next test.
    void TearDown() override
    {
        QVLDestroyCalibrator();
        setDebugOutput({});
        measurementSensor::instance().setDriver(nullptr);
        measurementSensor::instance().setSensor(nullptr);
        test::unplugDisplayParams();
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
        setEngineClock(nullptr);
        orvane::measurementStatus().setProgressTargets({});
        orvane::measurementStatus().reset();
    }
    /// The process's calibrator; it finds the fake backend's display.
    ExportsCalibrator& makeCalibrator()
    {
        setCalibratorCreator([this](const std::shared_ptr<qvlViewerInstance>&, const std::string&) {
            auto made = std::make_unique<ExportsCalibrator>("");
            // The plain pointer is taken before the move, since made is empty afterwards.
            // Ownership goes to the caller of the creator, so the pointer is good only until
            // TearDown destroys the calibrator.
            calibrator = made.get();
            return std::unique_ptr<QVLCalibratorEntry>(std::move(made));
        });
        QVLCreateCalibrator(nullptr, "", "");
        // The creator captures this fixture, so it is dropped as soon as it has served its one
        // call.
        setCalibratorCreator({});
        EXPECT_EQ(exportsCalibrator().get(), calibrator);
        return *calibrator;
    }

    std::shared_ptr<test::VirtualClock> clock = std::make_shared<test::VirtualClock>();
    // One head of 1920 by 1080, the size that the display parameters test expects to read back as
    // width and height.
    std::shared_ptr<platform::FakeDisplayBackend> backend = std::make_shared<platform::FakeDisplayBackend>(
        std::vector<platform::DisplayHead>{platform::FakeDisplayBackend::head(40, 0, 0, 1920, 1080, true)});
    ExportsCalibrator* calibrator = nullptr;
    std::string debug;
};

TEST_F(CalibratorExportsTest, withoutACalibratorEveryFunctionGivesItsEmptyValue)
{
    EXPECT_STREQ(getDisplayRect(0), "0,0,0,0");
    EXPECT_EQ(getDefaultProfileName(), "Unknown");
    EXPECT_EQ(setProfileGridResolution(5), 5) << "needs no calibrator";
    EXPECT_EQ(profileGridResolution(), 5);
    setProfileGridResolution(2);
    EXPECT_TRUE(calibrationParameters().empty());
    EXPECT_TRUE(displayParameters().empty());
    EXPECT_TRUE(sensorParameters().empty());
    // The leading colons matter: inside this namespace the plain name would find
    // orvane::measurementStatus, the run's record, and not the exported function that returns a
    // list of texts.
    EXPECT_TRUE(::measurementStatus().empty());
    EXPECT_TRUE(::displays().empty());
    EXPECT_FALSE(setCalibrationParameters("D65", 120, -1, 1, 1, 1, "", -1));
    EXPECT_FALSE(setMeasurementProcess("calibrate", true, 0));
    EXPECT_FALSE(setMeasurementProcessGeneric("calibrate", true));
    EXPECT_FALSE(isValidSystemProfile("x.icc"));
    EXPECT_EQ(setupMeasurementProcessEasy(), nullptr);
    EXPECT_EQ(getMeasurementStatusText(), nullptr);
    EXPECT_EQ(getLoadedProfileStatusText(), nullptr);
    EXPECT_EQ(calVersion(), "");
    EXPECT_EQ(getMeasuredPrimaries(), "");
    // Only these two still write their line.
    EXPECT_NE(debug.find("SET PROCESS=calibrate SDK On ? No\n"), std::string::npos);
    EXPECT_NE(debug.find("### isValidSystemProfile:'x.icc'\n"), std::string::npos);
}

TEST_F(CalibratorExportsTest, whiteTargetsReadBackAsTheirKeys)
{
    makeCalibrator();
    struct Row {
        const char* text;
        bool accepted;
        std::vector<std::string> white;
    };
    const Row rows[] = {
        {"K:6500", true, {"K:6500"}},
        {"xy:0.31,0.33", true, {"x:0.31", "y:0.33"}},
        {"D65 Daylight", true, {"dStandard:D65"}},
        {"D50 Booth", true, {"dStandard:D50 Booth"}},
        {"D50", true, {"dStandard:D50"}},
        {"P3", true, {"dStandard:P3"}},
        // No numbers: 0 and 0, clamped into the range with the calibrator's message.
        {"xy:abc", false, {"x:0.27", "y:0.27"}},
    };
    // The refused row goes through the same checks as the others: the call returns false, yet the
    // clamped 0.27 pair, the luminance and the gamma are all stored. Names are not kept alike
    // either: "D65 Daylight" reads back as D65, while "D50 Booth" keeps its second word.
    for (const Row& row : rows) {
        EXPECT_EQ(setCalibrationParameters(row.text, 120, 2.2, 1, 1, 1, "", -1), row.accepted) << row.text;
        std::vector<std::string> expected = row.white;
        expected.insert(expected.end(), {"luminance:120", "gamma:2.2", "absoluteBlackPoint:true"});
        EXPECT_EQ(calibrationParameters(), expected) << row.text;
    }
    EXPECT_NE(lastErrorOrWarning().find("Chromaticity values"), std::string::npos);
    // The flags take the integer's low byte: 256 is off.
    setCalibrationParameters("D65", 120, -1, 256, 1, 1, "", -1);
    EXPECT_EQ(calibrationParameters().back(), "absoluteBlackPoint:false");
}

TEST_F(CalibratorExportsTest, displayRectanglesAreXYWidthAndHeight)
{
    ExportsCalibrator& c = makeCalibrator();
    // The fields run top, left, bottom, right. Here x is 1920 and y is 0, the width is 3840 - 1920
    // = 1920 and the height is 1200 - 0 = 1200.
    c.rects = std::vector<DisplayRect>{{0, 1920, 1200, 3840}};
    EXPECT_STREQ(getDisplayRect(0), "1920,0,1920,1200");
    c.rects = std::vector<DisplayRect>{{0, 0, 1080, 1920}, {0, 1920, 1200, 3840}};
    EXPECT_STREQ(getDisplayRect(1), "1920,0,1920,1200");
    EXPECT_STREQ(getDisplayRect(7), "0,0,1920,1080") << "past the list: display 0";
    EXPECT_STREQ(getDisplayRect(-1), "0,0,1920,1080");
    c.rects = std::vector<DisplayRect>{};
    EXPECT_STREQ(getDisplayRect(0), "0,0,0,0") << "no rectangle to read";
}

TEST_F(CalibratorExportsTest, processNamesGiveTheirKindsAndPrimariesAloneAreNotValidated)
{
    ExportsCalibrator& c = makeCalibrator();
    // The reference is held across all the calls below, so the checks rely on each call changing
    // this same process object and not replacing it.
    const qvlMeasurementProcess& process = *c.measurementProcess();
    EXPECT_TRUE(setMeasurementProcessGeneric("measurePrimaries", true));
    EXPECT_EQ(process.kind(), 6);
    EXPECT_TRUE(process.validateAfter()) << "the generic form keeps validate-after";
    // Here the second argument is true as well, but this form turns validate-after off for
    // measurePrimaries.
    EXPECT_TRUE(setMeasurementProcess("measurePrimaries", true, 0));
    EXPECT_EQ(process.kind(), 6);
    EXPECT_FALSE(process.validateAfter());
    EXPECT_TRUE(setMeasurementProcess("calibrate", true, 0));
    EXPECT_EQ(process.kind(), 1);
    EXPECT_TRUE(process.measurePrimaries()) << "option 0: primaries are measured";
    EXPECT_TRUE(setMeasurementProcess("calibrate", true, 1));
    EXPECT_FALSE(process.measurePrimaries());
    // Names are matched by case: "Calibrate" and the empty name both give kind 0, and the call
    // still returns true for them.
    const std::pair<const char*, int> kinds[] = {{"validate", 2}, {"certify", 3}, {"updateCalibration", 4},
                                                 {"measureGamut", 7}, {"Calibrate", 0}, {"", 0}};
    for (const auto& [name, kind] : kinds) {
        EXPECT_TRUE(setMeasurementProcessGeneric(name, false));
        EXPECT_EQ(process.kind(), kind) << name;
    }
}

TEST_F(CalibratorExportsTest, setUpRepliesAreOneOfThreeFormsAndEachThreadKeepsItsText)
{
    ExportsCalibrator& c = makeCalibrator();
    // Code 0 with a prompt answers with the prompt's number, not the message text. A code of -1
    // gives the message after "error:", and codes 1 and 2 both give "success".
    c.scriptSetup(0, 2, "no sensor calibration needed");
    const char* first = setupMeasurementProcessEasy();
    EXPECT_STREQ(first, "message:2");
    std::string other;
    std::thread([&] {
        c.scriptSetup(-1, -1, "sensor gone");
        // The reply is copied into a string on the thread that asked, because the returned text
        // belongs to that thread and must not be read after it ends.
        other = setupMeasurementProcessEasy();
    }).join();
    EXPECT_EQ(other, "error:sensor gone");
    EXPECT_STREQ(first, "message:2") << "another thread's call leaves this thread's text alone";
    c.scriptSetup(1, -1);
    EXPECT_STREQ(setupMeasurementProcessEasy(), "success");
    c.scriptSetup(2, -1);
    EXPECT_STREQ(setupMeasurementProcessEasy(), "success");
}

TEST_F(CalibratorExportsTest, patchColoursFollowTheRampTheControlGreysAndTheGrid)
{
    const EngineGridCounts saved = engineGridCounts();
    setProfileGridResolution(2);
    std::vector<std::string> list = getPatchColorsList();
    // With a grid of 2 the list is 33 ramp greys, white, 13 control greys, black and 2 x 2 x 2 = 8
    // corners, 56 in all. The bound checked here is lower, but enough for the indexes used below.
    ASSERT_GE(list.size(), 35u + 8u);
    EXPECT_EQ(list[0], "FFFFFF");
    EXPECT_EQ(list[1], "F7F7F7") << "255 - 255/32 truncated";
    EXPECT_EQ(list[32], "000000");
    EXPECT_EQ(list[33], "FFFFFF") << "white after the ramp";
    EXPECT_EQ(list[34], "FFFFFF") << "the control greys, lightest first";
    // Red changes slowest and blue fastest, each from full down to zero.
    const std::vector<std::string> corners(list.end() - 8, list.end());
    EXPECT_EQ(corners, (std::vector<std::string>{"FFFFFF", "FFFF00", "FF00FF", "FF0000", "00FFFF", "00FF00",
                                                 "0000FF", "000000"}));
    EXPECT_EQ(list[list.size() - 9], "000000") << "black before the grid";

    // A grid of 1 is a case of its own: the three primaries follow the black, with no cube.
    setProfileGridResolution(1);
    list = getPatchColorsList();
    EXPECT_EQ(std::vector<std::string>(list.end() - 4, list.end()),
              (std::vector<std::string>{"000000", "FF0000", "00FF00", "0000FF"}));
    setProfileGridResolution(0);
    EXPECT_EQ(getPatchColorsList().back(), "000000") << "no grid";
    // 1000 is cut to 32 a side, which gives 32768 grid patches.
    setProfileGridResolution(1000);
    EXPECT_EQ(getPatchColorsList().size(), 33u + 1u + 13u + 1u + 32u * 32u * 32u) << "the engine's bound on the grid";

    EngineGridCounts one = saved;
    one.rampLength = 1;
    setEngineGridCounts(one);
    setProfileGridResolution(2);
    list = getPatchColorsList();
    EXPECT_EQ(list[0], "FFFFFF") << "a single step is white";
    EXPECT_EQ(list[1], "FFFFFF");
    // The counts belong to the engine, not to this test, so the saved ones go back for the tests
    // that follow.
    setEngineGridCounts(saved);
}

TEST_F(CalibratorExportsTest, aHeadWithTwoOutputsIsMirrored)
{
    EXPECT_FALSE(isDisplayMirrored());
    platform::DisplayHead clone = platform::FakeDisplayBackend::head(40, 0, 0, 1920, 1080, true);
    clone.outputs.push_back(clone.outputs.front());
    clone.outputs.back().name = "HDMI-2";
    backend->setHeads({clone});
    // Cleared so that the exact comparison below sees only the line this call writes.
    debug.clear();
    EXPECT_TRUE(isDisplayMirrored());
    EXPECT_EQ(debug, "TOPOLOGY=2\n");
    backend->setHeads({platform::FakeDisplayBackend::head(40, 0, 0, 1920, 1080, true),
                        platform::FakeDisplayBackend::head(41, 1920, 0, 1920, 1080)});
    EXPECT_FALSE(isDisplayMirrored()) << "side by side is extended";
    backend->setHeads({platform::FakeDisplayBackend::head(40, 0, 0, 1920, 1080, true),
                       platform::FakeDisplayBackend::head(41, 0, 0, 1920, 1080)});
    EXPECT_TRUE(isDisplayMirrored()) << "two heads on one rectangle";
}

TEST_F(CalibratorExportsTest, statusTextsAndTheProgressCallbackCarryTheRunsRecord)
{
    makeCalibrator();
    // The callback captures nothing, so it can hand its values back only through statics.
    static int seenContext = 0;
    static std::vector<std::string> seen;
    setJSMeasurementProgressCallback(7, [](int context, std::vector<std::string> list) {
        seenContext = context;
        seen = std::move(list);
    });
    // The run reports its progress on its own thread.
    std::thread([] {
        orvane::measurementStatus().setStatus("completed");
        orvane::measurementStatus().setTotalCount(40);
        orvane::measurementStatus().setCurrentCount(3);
        // This comes after both counts are set, so the last list delivered says 3 of 40. The join
        // then makes it certain that the callback has finished before its values are read here.
        orvane::measurementStatus().updateProgressText();
    }).join();
    EXPECT_EQ(seenContext, 7);
    EXPECT_EQ(seen, ::measurementStatus());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "info:Measuring 3 of 40");
    EXPECT_EQ(seen[1].rfind("details:", 0), 0u);
    EXPECT_EQ(seen[2], "error:completed");
    EXPECT_STREQ(getMeasurementStatusText(), "completed");

    auto& primaries = orvane::measurementStatus().measuredPrimaries;
    // The first number of each reading, 255, is left out of the text. The other three are joined
    // in order, without trailing zeros: 18.0 becomes 18.
    primaries = {qvlReading{255, 41.2f, 21.3f, 1.9f}, qvlReading{255, 35.8f, 71.5f, 11.9f},
                 qvlReading{255, 18.0f, 7.2f, 95.0f}, qvlReading{255, 95.0f, 100, 108.9f}};
    EXPECT_EQ(getMeasuredPrimaries(), "41.2|21.3|1.9|35.8|71.5|11.9|18|7.2|95|95|100|108.9");
}

TEST_F(CalibratorExportsTest, displayAndSensorParametersInTheirOrder)
{
    makeCalibrator();
    const std::vector<std::string> display = displayParameters();
    ASSERT_EQ(display.size(), 6u);
    EXPECT_EQ(display[2], "width:1920");
    EXPECT_EQ(display[3], "height:1080");
    const char* keys[] = {"name:", "brand:", "width:", "height:", "ppi:", "serial:"};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(display[i].rfind(keys[i], 0), 0u) << display[i];
    const std::vector<std::string> sensor = sensorParameters();
    ASSERT_EQ(sensor.size(), 5u);
    EXPECT_EQ(sensor[0].rfind("pluginName:", 0), 0u);
    EXPECT_EQ(sensor[3], "isManual:false");
    EXPECT_EQ(sensor[4], "isVirtual:false");
    const std::string name = getDefaultProfileName();
    EXPECT_NE(name, "Unknown");
    EXPECT_EQ(name.substr(name.size() - 4), ".icm");
}

TEST_F(CalibratorExportsTest, theFacadeReachesTheCalibratorThroughTheFamily)
{
    makeCalibrator();
    installViewerExports();
    setCalibratorFamilyExports(&calibratorFamilyExports());
    EXPECT_TRUE(theFacade().setCalibrationParameters("K:5000", 100, 2.2, true, 1, true, ""));
    // The value was set through the facade and is read back through the export, which shows that
    // both reach the same calibrator.
    EXPECT_EQ(calibrationParameters().front(), "K:5000");
    EXPECT_EQ(theFacade().displayPlugins(), ::displayPlugins());
    setNativeExports(nullptr);
}

class HandBack : public test::ViewerTest {
protected:
    test::FakeViewerSide side;
};

TEST_F(HandBack, listsAndTheVersionGoToTheCurrentViewer)
{
    const char* names[] = {"BENQ Monitor", "Generic", nullptr};
    setDisplayPlugins(names); // no viewer instance: nothing
    prepareViewerInstance(nullptr);
    getCurrentViewerInstance()->createViewer();
    // Creating the viewer may log calls of its own; clearing the log leaves just the three made
    // below.
    side.log.clear();
    setDisplayPlugins(names);
    // A null list is passed on as an empty one, while the names above end at their null entry.
    setSensorPlugins(nullptr);
    calibrationPluginVersionCallback("2.0");
    EXPECT_EQ(side.log, (test::CallLog{"setDisplayPlugins(BENQ Monitor,Generic)", "setSensorPlugins()",
                                       "setCalibratorVersionText(2.0)"}));
}

} // namespace
} // namespace orvane
