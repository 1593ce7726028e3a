// The displays widget opened for real on its own X server: the markup, the
// display selection, the actions, the video lookup table, OMI and closing.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

// The toolkit's test support has a widget of the same name as the widgets'.
#define RecordingWidget LayerRecordingWidget
#include "OwnerCheckSupport.h"
#include "UITestSupport.h"
#include "ViewerObjectSupport.h"
#undef RecordingWidget
#include "WidgetTestSupport.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/DisplayParams.h"
#include "calibration/run/exports/ReportPage.h"
#include "calibration/ui/CalibrationServices.h"
#include "colour/ProfileManager.h"
#include "foundation/TextConv.h"
#include "devices/booths/BoothRun.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/sim/SimEizo.h"
#include "foundation/Base64.h"
#include "foundation/LoopWake.h"
#include "foundation/StopSignal.h"
#include "markup/UIGroup.h"
#include "platform/NativeWindow.h"
#include "platform/FakeDisplays.h"
#include "session/ServerPrefs.h"
#include "session/SessionState.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"
#include "shell/ViewerPorts.h"
#include "support/PngFile.h"
#include "tiles/DisplayOverlay.h"
#include "support/TempRoot.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerConfig.h"
#include "viewer/ViewerStartup.h"
#include "widgets/WhitePointWheel.h"
#include "widgets/WhitePointWheel.h"
#include "widgets/displays/DisplayControls.h"
#include "widgets/displays/EizoWidget.h"

using namespace orvane;
using namespace orvane::test;
using orvane::platform::FakeDisplayBackend;
namespace fs = std::filesystem;

namespace {

// The first model filter names one display exactly and the second takes any name beginning with
// "Simulated", so the two displays of the fixture land in different brands. The first entry's
// uiname does not contain its brand, so recognising the brand has to rest on the brand element.
const char* kDatabase = "<?xml version=\"1.0\"?><displays>"
                        "<brand name=\"EIZO\"><model filter=\"CG2730\"><product type=\"monitor\" uiname=\"ColorEdge *\">"
                        "</product></model></brand>"
                        "<brand name=\"Orvane\"><model filter=\"Simulated*\"><product type=\"monitor\" uiname=\"*\">"
                        "</product></model></brand></displays>";

// Gives each test the same start: a resources folder with the small display database, no settings
// file, the user "demo", one simulated monitor and two display names. A test that needs another
// backend or display list replaces it before it calls open().
class DisplaysWidgetTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        resources = freshDir("displays-resources");
        // The database is on disk before the resources path points at the folder, so a lookup
        // through that path finds it.
        writeFile(resources / "Support" / "DisplayParams.xml", kDatabase);
        resetDisplayParams();
        setCalibratorResourcesPath(resources.string());
        // The widget saves its choices when it closes and reads them when it opens. A file left by
        // an earlier test would replace the defaults that the first test expects, such as
        // illuminant D50 and target 160.
        fs::remove(viewerConfig::settingsFilePath());
        // The kept white points are looked up by user and display name, as in findDisplay("demo",
        // "CG2730"), so the tests depend on this exact user name.
        setLoggedInUsername("demo");
        SimEizoSettings eizo;
        // One monitor with default settings, reached as index 0. It stands behind the first
        // display name; the second name has no monitor in the simulation.
        eizo.monitors.push_back(SimEizoMonitorSettings{});
        sim = std::make_shared<SimEizo>(SimInstrumentSettings{}, eizo, true);
        setEizoBackend(sim);
        useDisplays({"CG2730 1", "Simulated Display 2"});
    }
    void TearDown() override
    {
        // The base tears down first, while the ports and the backend are still installed, so
        // whatever it closes can still reach them.
        WidgetFixture::TearDown();
        // The validationReport port captures the fixture itself, so the ports must be cleared
        // before the fixture is destroyed.
        setDisplaysWidgetPorts({});
        setEizoBackend(nullptr);
        resetDisplayParams();
        setCalibratorResourcesPath("");
        setLoggedInUsername("");
    }
    // Replaces the whole set of ports. The display names are copied into their lambda, but the
    // report is read from the member at each call, so a test may assign `report` long after it
    // opened the widget and the next reading sees the new lines.
    void useDisplays(std::vector<std::string> names)
    {
        DisplaysWidgetPorts ports;
        ports.displays = [names] { return names; };
        ports.illuminants = [] { return std::vector<std::string>{"D50", "D65", "P3"}; };
        ports.validationReport = [this](int) { return report; };
        setDisplaysWidgetPorts(ports);
    }
    /// Opens the widget and builds it as the server's preferences reply does.
    std::shared_ptr<eizoWidget> open()
    {
        // The cast gives null when the manager makes no widget or one of another class, and open()
        // passes that null on for the test's ASSERT to catch.
        const auto widget = std::dynamic_pointer_cast<eizoWidget>(createWidgetOfKind(instance, "displays", 500, 500));
        if (!widget) return nullptr;
        widget->handleAction("getAsyncServerPrefsDataReturn", {"<r><xmlPrefs></xmlPrefs></r>"});
        return widget;
    }
    // Gives null when the widget has no root group, when the id is unknown, or when the object is
    // of another type than T. Callers that dereference the result directly rely on the id being in
    // the markup with that type.
    template <typename T> std::shared_ptr<T> object(const std::shared_ptr<eizoWidget>& w, const std::string& id)
    {
        return std::dynamic_pointer_cast<T>(w->getRootGroup() ? w->getRootGroup()->getObject(id) : nullptr);
    }
    // A missing object reads as disabled as well, so a false answer covers both cases; a true
    // answer proves that the object is there.
    bool enabled(const std::shared_ptr<eizoWidget>& w, const std::string& id)
    {
        const auto o = object<qvlUIObject>(w, id);
        return o && o->isEnabled();
    }
    // Sets the toggle's state and nothing more. The test then sends the toggle's action itself, in
    // that order, because the handler takes the new setting from the button's state.
    void press(const std::shared_ptr<eizoWidget>& w, const std::string& toggle, bool selected)
    {
        object<qvlUIObjectButton>(w, toggle)->setSelected(selected);
    }

    fs::path resources;
    std::shared_ptr<SimEizo> sim;
    std::vector<std::string> report;
};

TEST_F(DisplaysWidgetTest, anEizoDisplayGetsItsSelfCalibrationControlsAndOthersDoNot)
{
    const auto w = open();
    ASSERT_TRUE(w && w->getRootGroup());
    EXPECT_EQ(w->getParams()->title, "Displays Calibration");
    // The display's text is "CG2730 1"; the number after the blank is left out of the name, which
    // is what the database filter and the kept entries are matched with.
    EXPECT_EQ(w->displayName, "CG2730");
    EXPECT_EQ(w->getDisplayIndex(), 0);
    EXPECT_TRUE(w->isEizoDisplay) << "brand EIZO counts although its ui name is \"ColorEdge *\"";
    // viewer.cfg without the five keys.
    EXPECT_EQ(std::make_tuple(w->selfCalibrationEnabled, w->illuminant, w->luminanceTarget, w->scheduleDay,
                              w->scheduleTime),
              std::make_tuple(false, std::string("D50"), 160, std::string("Daily"), std::string("Midnight")));
    EXPECT_TRUE(enabled(w, "selfCalibrationToggle"));
    EXPECT_FALSE(enabled(w, "illuminantsCombo")) << "self-calibration is off";
    const auto validate = object<qvlUIObject>(w, "validate");
    ASSERT_TRUE(validate);
    EXPECT_TRUE(validate->isVisible()) << "VALIDATE DISPLAY stays reachable";
    EXPECT_FALSE(object<qvlUIObject>(w, "applyWP")->isVisible());
    EXPECT_FALSE(object<qvlUIObject>(w, "greyAverageResult")->isVisible());
    EXPECT_TRUE(object<qvlUIObject>(w, "doneConfiguration"));
    ASSERT_TRUE(findWhitePointWheel(w->getRootGroup()));

    // Self-calibration on: the combos follow and the schedule reaches the display.
    press(w, "selfCalibrationToggle", true);
    // Day and time are chosen before the toggle's action is sent, so the schedule that reaches the
    // monitor has to carry these choices. The expected type 7 is the same for Friday at noon in
    // the saved-settings test, so it does not tell one weekday from another.
    w->handleAction("changedDayOfWeekSelection", {"Sunday"});
    w->handleAction("changedTimeSelection", {"11PM"});
    w->handleAction("toggleSelfCalibration", {});
    EXPECT_TRUE(w->selfCalibrationEnabled);
    for (const char* id : {"illuminantsCombo", "dayOfWeekCombo", "timeCombo", "startCalibrationToggle", "validate"})
        EXPECT_TRUE(enabled(w, id)) << id;
    SimEizoMonitorState s = sim->state(0);
    EXPECT_EQ(std::make_tuple(s.scheduleMode, s.scheduleType), std::make_tuple(2, 7));
    // The text field's value arrives base64-encoded: "120" encoded becomes 120. Text that does not
    // give a number becomes 0, a value the validation treats as the display's maximum rather than
    // as a luminance.
    w->handleAction("luminanceTargetChanged", {base64Encode("120")});
    EXPECT_EQ(w->luminanceTarget, 120);
    w->handleAction("luminanceTargetChanged", {"not base64 of a number"});
    EXPECT_EQ(w->luminanceTarget, 0);
    EXPECT_FALSE(w->handleAction("changedDisplaySelection", {})) << "missing arguments";

    // Another display: everything of self-calibration off, no schedule written.
    const int writes = int(sim->instrument().calls().size());
    w->handleAction("changedDisplaySelection", {"Simulated Display 2"});
    EXPECT_EQ(w->getDisplayIndex(), 1);
    EXPECT_FALSE(w->isEizoDisplay);
    for (const char* id : {"selfCalibrationToggle", "illuminantsCombo", "dayOfWeekCombo", "timeCombo",
                           "startCalibrationToggle"})
        EXPECT_FALSE(enabled(w, id)) << id;
    EXPECT_TRUE(enabled(w, "validate")) << "any display may be validated";
    // The field sits inside a box, so it is reached through the box's own lookup by id.
    EXPECT_FALSE(object<qvlUIObjectRect>(w, "luminanceTargetBox")->getObjectById("luminanceTarget")->isEnabled());
    // The observer intent and the white point act on the video table, not on the monitor's
    // self-calibration, so they stay usable on a display of any brand.
    EXPECT_TRUE(enabled(w, "OMIToggle"));
    EXPECT_TRUE(enabled(w, "editWhitePoint"));
    const std::vector<std::string> calls = sim->instrument().calls();
    // rfind with position 0 can match at the start alone, which makes it a prefix test: 0 means
    // the call begins with the schedule function's name, and anything else means it does not.
    for (std::size_t i = std::size_t(writes); i < calls.size(); ++i)
        EXPECT_NE(calls[i].rfind("EM_SetSelfCalibrationScheduleV2", 0), 0u) << calls[i];

    // A display text without a blank: display 0 with the whole name.
    w->selectDisplay("Projector");
    EXPECT_EQ(std::make_tuple(w->getDisplayIndex(), w->displayName), std::make_tuple(0, std::string("Projector")));

    // Building again replaces the group.
    w->buildUI();
    EXPECT_EQ(w->getUIRoot()->getGroup("eizoWidget"), w->getRootGroup());
}

// Each value set here differs from its default (D50, 160, Daily, Midnight, off), so a widget that
// fell back to the defaults after reopening could not pass. The fields are set directly and the
// close is what writes them.
TEST_F(DisplaysWidgetTest, theSavedSettingsComeBackAndTheCombosShowThem)
{
    auto w = open();
    ASSERT_TRUE(w);
    w->selfCalibrationEnabled = true;
    w->illuminant = "D65";
    w->scheduleDay = "Friday";
    w->scheduleTime = "Noon";
    w->luminanceTarget = 140;
    // The argument names the kind of widget to close. It has to be "displays" for this widget to
    // go; with another kind the settings are saved but the widget stays open.
    ASSERT_TRUE(w->handleAction("closeWidget", {"displays"}));
    EXPECT_TRUE(widgetsManager::instance().widgets().empty()) << "closed at once";

    w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(std::make_tuple(w->selfCalibrationEnabled, w->illuminant, w->luminanceTarget, w->scheduleDay,
                              w->scheduleTime),
              std::make_tuple(true, std::string("D65"), 140, std::string("Friday"), std::string("Noon")));
    // Compares both the selected item's data and the text shown, because a combo could display the
    // right words while its selection, which the actions work with, is still another item.
    for (const auto& [id, text] : {std::pair{"illuminantsCombo", "D65"}, {"dayOfWeekCombo", "Friday"}, {"timeCombo", "Noon"}}) {
        const auto combo = object<qvlUIObjectComboBox>(w, id);
        ASSERT_TRUE(combo && combo->getSelectedItem()) << id;
        EXPECT_EQ(combo->getSelectedItem()->getData(), text);
        EXPECT_EQ(combo->getText(true), text);
    }
    EXPECT_EQ(object<qvlUIObjectRect>(w, "luminanceTargetBox")->getObjectById("luminanceTarget")->getText(), "140");
    EXPECT_TRUE(object<qvlUIObjectButton>(w, "selfCalibrationToggle")->isSelected());
    // No toggle was pressed after the second open, so the schedule can have reached the monitor
    // only through the widget's own selection of the display while opening.
    EXPECT_EQ(sim->state(0).scheduleType, 7) << "selecting the EIZO display wrote its schedule";
}

namespace {

// A monitor whose self-calibration takes until the test lets it end.
class SlowSelfCalibration : public SimEizo {
public:
    using SimEizo::SimEizo;
    // Reports its entry, then blocks until release() or for at most 30 seconds, so a forgotten
    // release cannot hang the worker for good. The lock is given up before the simulated run
    // starts, and the run is counted after the wait, not on entry.
    EizoResult executeSelfCalibration(EizoHandle d) override
    {
        {
            std::unique_lock lock(myMutex);
            myEntered = true;
            myChanged.notify_all();
            myChanged.wait_for(lock, std::chrono::seconds(30), [this] { return myReleased; });
        }
        return SimEizo::executeSelfCalibration(d);
    }
    // Returns false when no run began within 30 seconds; the caller then sends no signal.
    bool waitUntilEntered()
    {
        std::unique_lock lock(myMutex);
        return myChanged.wait_for(lock, std::chrono::seconds(30), [this] { return myEntered; });
    }
    // The flag is kept, not just signalled, so a release that comes before the run is entered is
    // not lost: the wait checks its predicate first and returns at once.
    void release()
    {
        std::lock_guard lock(myMutex);
        myReleased = true;
        myChanged.notify_all();
    }

private:
    std::mutex myMutex;
    std::condition_variable myChanged;
    // Both flags are guarded by myMutex and are never set back, so one object can hold runs back
    // once; after release() later runs go straight through.
    bool myEntered = false, myReleased = false;
};

} // namespace

// The close waits on the main loop for the monitor's self-calibration; a
// stop signal (a logout's SIGTERM) ends the wait, so that the loop can end
// and the client's end save, while the monitor goes on calibrating itself.
TEST_F(DisplaysWidgetTest, aStopSignalEndsTheClosesWaitForTheSelfCalibration)
{
    SimEizoSettings eizo;
    eizo.monitors.push_back(SimEizoMonitorSettings{});
    const auto slow = std::make_shared<SlowSelfCalibration>(SimInstrumentSettings{}, eizo, true);
    // Takes the place of the fixture's simulation before the widget opens, so that the widget
    // works with the slow monitor from its first call.
    setEizoBackend(slow);
    const auto w = open();
    ASSERT_TRUE(w);
    press(w, "startCalibrationToggle", true);
    w->handleAction("toggleStartCalibrationOnClose", {});
    ASSERT_TRUE(w->startCalibrationOnClose);

    // The handlers must be in place before the thread can raise SIGTERM, whose default action
    // would end the whole test process.
    installStopSignalHandlers();
    std::thread signaller([&] {
        // The signal is sent once the worker is inside the monitor's call, so that the stop meets
        // a close that has a run to wait for.
        if (slow->waitUntilEntered()) ::kill(::getpid(), SIGTERM);
        // What ends a close that does not act on the stop: the test fails, not hangs.
        std::this_thread::sleep_for(std::chrono::seconds(8));
        slow->release();
    });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(w->handleAction("closeWidget", {"displays"}));
    // The close returns at the stop, not at the self-calibration's end 8 s
    // on; 5 s is slack for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the close waited on";
    // Checked before the join: until the thread calls release(), the worker is still held in the
    // monitor's call, so a finished state here would mean the run had been abandoned.
    EXPECT_FALSE(w->isSelfCalibrationFinished()) << "the monitor's run was cut short";
    // The thread uses locals of this test by reference and must end before they do. After the join
    // the monitor is released as well, so the polling below can succeed.
    signaller.join();
    // The worker's run ends by itself and lets go of the widget.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // `w` keeps the closed widget alive, so its state can still be asked. The limit of 20 seconds
    // turns a worker that never ends into a failed expectation instead of an endless loop.
    while (!w->isSelfCalibrationFinished() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(w->isSelfCalibrationFinished());
    EXPECT_EQ(slow->state(0).selfCalibrationRuns, 1);
    // The stop is kept for the whole process. Left set, it would cut short the wait in the next
    // test that closes a widget during a self-calibration.
    clearStopForTest();
}

TEST_F(DisplaysWidgetTest, closingWithStartOnCloseWaitsForTheSelfCalibration)
{
    const auto w = open();
    ASSERT_TRUE(w);
    press(w, "startCalibrationToggle", true);
    w->handleAction("toggleStartCalibrationOnClose", {});
    ASSERT_TRUE(w->startCalibrationOnClose);

    // Another kind: saved, still open, and the run happened.
    ASSERT_FALSE(w->handleAction("closeWidget", {"profiles"}));
    // The widget is still registered although its window is hidden, which is the state a later
    // close with the right kind starts from.
    EXPECT_EQ(widgetsManager::instance().widgets().size(), 1u);
    EXPECT_TRUE(w->isSelfCalibrationFinished());
    EXPECT_EQ(sim->state(0).selfCalibrationRuns, 1);
    EXPECT_FALSE(platform::isWindowShown(w->getWindow()->getWindowHandle()));

    // The start-on-close choice is still on, so this close runs the monitor a second time and the
    // count goes from 1 to 2.
    ASSERT_TRUE(w->handleAction("closeWidget", {"displays"}));
    EXPECT_EQ(sim->state(0).selfCalibrationRuns, 2) << "the close returned after the worker's call";
    EXPECT_TRUE(widgetsManager::instance().widgets().empty());
    // Reads the status from the monitor rather than from the widget, which is gone by now. The
    // text is the date of the last run, formatted by the same function the expectation uses.
    const DisplaySelfCalibrationStatus read = readDisplaySelfCalibrationStatus(instance, 0, "CG2730");
    ASSERT_TRUE(read.read);
    EXPECT_EQ(read.status, formatSelfCalibrationDate(sim->state(0).lastRun)) << "the run's date";
    EXPECT_TRUE(read.lastRunOk);
}

TEST_F(DisplaysWidgetTest, aSimulatedCg2730FromDevicesJsonCalibratesItselfWhenTheWidgetCloses)
{
    // The program's own set-up: no backend handed in, the EIZO library reads devices.json.
    writeFile(devicesConfigPath(),
              R"({ "instruments": { "EIZO": { "backend": "sim", "monitors": [ { "display": 0,
                   "product": "ColorEdge CG2730", "selfCalibration": { "result": 2147483664, "resultCode": 100,
                   "lastRun": { "minute": 7, "hour": 14, "day": 5, "month": 3, "year": 2024 } } } ] } } })");
    // Dropping the fixture's backend comes after the file is written, so that the next use of the
    // monitor library sets itself up from that file.
    setEizoBackend(nullptr);
    // The file describes a monitor for display 0 alone, so the list is cut down to that display.
    useDisplays({"CG2730 1"});
    // The status before the close gives the contrast: the configured result reads as a failure,
    // and the run at the close must turn it into a date with lastRunOk set.
    const DisplaySelfCalibrationStatus before = readDisplaySelfCalibrationStatus(instance, 0, "CG2730");
    ASSERT_TRUE(before.read);
    EXPECT_EQ(before.status, "Failed last self calibration") << "the first generation ignores the code";
    EXPECT_FALSE(before.lastRunOk);

    const auto w = open();
    ASSERT_TRUE(w && w->isEizoDisplay);
    press(w, "startCalibrationToggle", true);
    w->handleAction("toggleStartCalibrationOnClose", {});
    ASSERT_TRUE(w->handleAction("closeWidget", {"displays"}));
    EXPECT_TRUE(widgetsManager::instance().widgets().empty());

    const DisplaySelfCalibrationStatus after = readDisplaySelfCalibrationStatus(instance, 0, "CG2730");
    ASSERT_TRUE(after.read);
    EXPECT_TRUE(after.lastRunOk);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    // Compares the date and leaves out the time of day, because the run and this reading may fall
    // in different minutes. On 5 March 2024 the text would have to begin with "March 5, 2024 at ".
    // tm_mon counts from 0 and fits the array's index; tm_year counts from 1900.
    EXPECT_EQ(after.status.rfind(std::string(months[local.tm_mon]) + " " + std::to_string(local.tm_mday) + ", " +
                                     std::to_string(local.tm_year + 1900) + " at ",
                                 0),
              0u)
        << after.status;
    // Without the file and with the backend reset, later tests do not meet the monitor described
    // here.
    fs::remove(devicesConfigPath());
    setEizoBackend(nullptr);
}

TEST_F(DisplaysWidgetTest, identifyingShowsTheDisplaysNumberAndTheEditorComesAndGoes)
{
    const auto w = open();
    ASSERT_TRUE(w);
    w->handleAction("identifyDisplay", {});
    // The number shown on the display is an object owned by the layer master, so the size of that
    // list tells whether it is up. Its displayNumber is the index, counted from 0.
    ASSERT_EQ(w->getLayerMaster()->ownedObjects().size(), 1u);
    EXPECT_EQ(w->getLayerMaster()->ownedObjects().front()->displayNumber, 0);
    w->handleAction("stopIdentifyDisplay", {});
    EXPECT_TRUE(w->getLayerMaster()->ownedObjects().empty());

    w->handleAction("editWhitePoint", {});
    EXPECT_TRUE(object<qvlUIObject>(w, "applyWP")->isVisible());
    EXPECT_TRUE(object<qvlUIObject>(w, "cancelWP")->isVisible());
    // Stands for an edit in progress: cancelling must discard the 80 and bring back the neutral
    // lightness of 100, not just hide the buttons.
    w->whitePointLab[0] = 80;
    w->handleAction("cancelWP", {});
    EXPECT_FALSE(object<qvlUIObject>(w, "applyWP")->isVisible());
    EXPECT_EQ(w->whitePointLab[0], 100.0f);

    // Validation figures: white within 20 %, greys below 1.
    report = {"Red:128", "Green:128", "Blue:128", "Delta:0.99987", "Red:255", "Green:255", "Blue:255",
              "MeasuredY:130", "Delta:0.99987"};
    w->luminanceTarget = 160;
    w->showValidationResults(true);
    const auto text = [&](const char* id) {
        return object<qvlUIObjectRect>(w, id)->getObjectAt(0)->getText();
    };
    // Both patches have a delta of 0.99987, so their mean is 0.99987. It is shown cut to three
    // decimals as "0.999"; rounding would show 1 beside the word "Passed".
    EXPECT_EQ(text("greyAverageResult"), "0.999");
    EXPECT_EQ(text("greyAverageText"), "(Passed)");
    // The white patch measured 130 against a target of 160: 30 / 160 is 18.75 %, inside the 20 %
    // allowed. With 120 below it is 40 / 160 = 25 %, which fails, and a mean delta of exactly 1.0
    // fails too because the limit itself is not included.
    EXPECT_EQ(text("lumAverageResult"), "18.75% Y");
    EXPECT_EQ(text("lumiAverageText"), "(Passed)");
    report = {"Red:255", "Green:255", "Blue:255", "MeasuredY:120", "Delta:1.0"};
    w->showValidationResults(true);
    EXPECT_EQ(text("greyAverageText"), "(Failed)");
    EXPECT_EQ(text("lumAverageResult"), "25% Y");
    EXPECT_EQ(text("lumiAverageText"), "(Failed)");
    // "Find Report" opens the report folder, its blank kept inside one argument.
    std::vector<std::vector<std::string>> started;
    // The starter records the words instead of launching a program. It writes into a local vector
    // by reference, so it is taken out again directly after the one action that uses it.
    setProgramStarter([&](const std::vector<std::string>& words) { started.push_back(words); });
    w->handleAction("showValidationDetails", {});
    setProgramStarter({});
    ASSERT_EQ(started.size(), 1u);
    // Two words, the program and the folder: a path split at its blank would give three.
    ASSERT_EQ(started[0].size(), 2u);
    EXPECT_EQ(started[0][0], "xdg-open");
    EXPECT_EQ(started[0][1], validationReportFolder());
    EXPECT_NE(started[0][1].find("/OV Report/"), std::string::npos) << started[0][1];

    w->showValidationResults(false);
    EXPECT_FALSE(object<qvlUIObject>(w, "lumAverageResult")->isVisible());
    EXPECT_EQ(text("lumAverageResult"), "25% Y") << "hidden, texts kept";
}

TEST_F(DisplaysWidgetTest, theContextMenuAndTheWheelsFrameFollowTheWindow)
{
    const auto w = open();
    ASSERT_TRUE(w);
    w->buildContextMenu(100, 60);
    ASSERT_TRUE(w->getUIRoot()->getGroup("eizoContextMenu"));
    w->closeContextMenu();
    EXPECT_FALSE(w->getUIRoot()->getGroup("eizoContextMenu"));

    const auto wheel = findWhitePointWheel(w->getRootGroup());
    ASSERT_TRUE(wheel);
    w->setSize(w->getParams()->width, w->getParams()->height);
    // The frame holds the wheel's top and bottom as percentages of the window's height. The
    // geometry wants a top and a height instead, so a frame of 10 and 85 would become y "10%" and
    // height "75%".
    const std::array<double, 2> frame = w->wheelFrame();
    EXPECT_GT(frame[0], 0.0);
    EXPECT_LT(frame[1], 100.0);
    // Narrows to float and formats in the same way as the geometry's strings, because the
    // comparison is of text and a difference in the last digit would fail it.
    const auto percent = [](double v) { return floatToString(float(v), -1) + "%"; };
    EXPECT_EQ(wheel->mGeometry.xExpr, "0%");
    EXPECT_EQ(wheel->mGeometry.yExpr, percent(frame[0]));
    EXPECT_EQ(wheel->mGeometry.widthExpr, "100%");
    EXPECT_EQ(wheel->mGeometry.heightExpr, percent(frame[1] - frame[0]));
}

TEST_F(DisplaysWidgetTest, theWidgetDrawsItsControls)
{
    const auto w = open();
    ASSERT_TRUE(w);
    const platform::WindowHandle handle = w->getWindow()->getWindowHandle();
    // The window appears through the main loop, so the passes have to go on while waiting. The
    // extra passes and the explicit updateGL then give the layout and the drawing their turn
    // before the pixels are read.
    ASSERT_TRUE(waitFor([&] { return platform::isWindowShown(handle); }, [&] { mainThreadPass(); }));
    for (int i = 0; i < 3; ++i) mainThreadPass();
    w->getWindow()->updateGL();
    const int width = w->getParams()->width, height = w->getParams()->height;
    const std::vector<std::uint32_t> argb = platform::readPixels(handle, 0, 0, width, height);
    ASSERT_EQ(argb.size(), std::size_t(width) * std::size_t(height));
    std::vector<std::uint8_t> rgb;
    for (const std::uint32_t p : argb) rgb.insert(rgb.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
    // The picture is an aid for looking at a failure. It goes to the folder named by the
    // environment variable or else to a temporary one, and the result of writing it is ignored on
    // purpose.
    const char* folder = std::getenv("ORVANE_TEST_SHOTS");
    (void)writePng((folder ? fs::path(folder) : fs::path(getTempFolder("shots"))) / "displays-widget.png", width, height, 3, rgb);
    // The background is 30 % grey; the controls draw other colours over it.
    int grey = 0, other = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        // 30 % of 255 is 76.5, so the background is taken as 77 with 2 levels of tolerance, and
        // the three channels must be equal so that a coloured pixel with the same red does not
        // count.
        const bool isGrey = std::abs(rgb[i] - 77) <= 2 && rgb[i] == rgb[i + 1] && rgb[i] == rgb[i + 2];
        (isGrey ? grey : other)++;
    }
    // Loose bounds that hold whatever the fonts do: at least a third of the window stays
    // background, and at least a fiftieth is drawn over. An empty window fails the second, one
    // filled by a single control the first.
    EXPECT_GT(grey, width * height / 3);
    EXPECT_GT(other, width * height / 50);

    // The figures shown: "Find Report" draws its page (34 x 34 at the middle, 320 down).
    w->showValidationResults(true);
    for (int i = 0; i < 3; ++i) mainThreadPass();
    w->getWindow()->updateGL();
    const std::vector<std::uint32_t> shown = platform::readPixels(handle, 0, 0, width, height);
    ASSERT_EQ(shown.size(), argb.size());
    int page = 0;
    // Looks at the 30 x 30 pixels inside the button, leaving a border of 2, so that a neighbour's
    // edge is not counted. More than 50 of these 900 pixels must differ from the background.
    for (int y = 322; y < 352; ++y)
        for (int x = width / 2 - 15; x < width / 2 + 15; ++x) {
            const std::uint32_t p = shown[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            if (std::abs(int(p >> 16 & 255) - 77) > 2) ++page;
        }
    EXPECT_GT(page, 50) << "the button's picture";
}

// The white-point editor's wheel in the displays widget, whose window is
// narrower than the wheel's layout: at the demo's UI scale and at 1 the disc,
// the zoom grid and the a/b labels all lie inside the window.
TEST_F(DisplaysWidgetTest, theWhitePointWheelFitsTheWidgetsWindowAtEveryScale)
{
    // The scale is global to the process. Restoring it in a destructor also covers the early
    // returns that a failed ASSERT makes from inside the loop.
    struct Restore {
        ~Restore() { ui::setHighDPIMode(false); }
    } restore;
    // The mode is set before the widget opens, so its layout is built at that scale from the start
    // instead of being converted later.
    for (const bool highDpi : {true, false}) {
        ui::setHighDPIMode(highDpi);
        SCOPED_TRACE("UI scale " + std::to_string(ui::uiScale()));
        const auto w = open();
        ASSERT_TRUE(w);
        const platform::WindowHandle handle = w->getWindow()->getWindowHandle();
        ASSERT_TRUE(waitFor([&] { return platform::isWindowShown(handle); }, [&] { mainThreadPass(); }));
        ASSERT_TRUE(w->handleAction("editWhitePoint", {}));
        for (int i = 0; i < 3; ++i) mainThreadPass();
        w->getWindow()->updateGL();
        const auto wheel = findWhitePointWheel(w->getRootGroup());
        ASSERT_TRUE(wheel && wheel->isVisible());
        const int W = int(w->getWindow()->viewWidth), H = int(w->getWindow()->viewHeight);
        const qvlRect disc = wheel->wheelRect(), zoom = wheel->zoomRect();
        EXPECT_GE(disc.left, 0);
        EXPECT_GE(disc.top, 0);
        EXPECT_LE(disc.bottom, H);
        EXPECT_LE(zoom.right, W);
        for (const char* id : {"aMinus", "aPlus", "bMinus", "bPlus"}) {
            const auto label = wheel->getObjectById(id);
            ASSERT_TRUE(label) << id;
            const qvlRect r = label->getGeometry()->absoluteRect;
            EXPECT_LE(r.right, W) << id;
            EXPECT_LE(r.bottom, H) << id;
            // Beside the zoom grid, on its own side of it.
            const double gap = 50 * ui::uiScale();
            // The label must touch its side of the grid closely, not merely lie somewhere beyond
            // it. At scale 1 with the grid's left edge at 300, a label on the left has to end
            // between 250 and 302. One of the four sides is enough.
            const bool left = r.right <= zoom.left + 2 && r.right > zoom.left - gap;
            const bool right = r.left >= zoom.right - 2 && r.left < zoom.right + gap;
            const bool above = r.bottom <= zoom.top + 2 && r.bottom > zoom.top - gap;
            const bool below = r.top >= zoom.bottom - 10 && r.top < zoom.bottom + gap;
            EXPECT_TRUE(left || right || above || below)
                << id << " at " << r.left << "," << r.top << "," << r.right << "," << r.bottom << " beside the grid "
                << zoom.left << "," << zoom.top << "," << zoom.right << "," << zoom.bottom;
        }
        // What the window shows: the disc's middle and the zoom grid's middle
        // are drawn, not the widget's grey.
        const std::vector<std::uint32_t> argb = platform::readPixels(handle, 0, 0, W, H);
        ASSERT_EQ(argb.size(), std::size_t(W) * std::size_t(H));
        std::vector<std::uint8_t> rgb;
        for (const std::uint32_t p : argb) rgb.insert(rgb.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
        const char* folder = std::getenv("ORVANE_TEST_SHOTS");
        (void)writePng((folder ? fs::path(folder) : fs::path(getTempFolder("shots"))) /
                           (highDpi ? "displays-wheel-0.72.png" : "displays-wheel-1.png"),
                       W, H, 3, rgb);
        // Takes window coordinates and reads the red channel of that pixel, which is enough to
        // tell the wheel's and the grid's middle from the background of 77.
        const auto grey = [&](double x, double y) {
            const std::uint32_t p = argb[std::size_t(y) * std::size_t(W) + std::size_t(x)];
            return std::abs(int(p >> 16 & 255) - 77) <= 2;
        };
        EXPECT_FALSE(grey((disc.left + disc.right) / 2, (disc.top + disc.bottom) / 2));
        EXPECT_FALSE(grey((zoom.left + zoom.right) / 2, (zoom.top + zoom.bottom) / 2));
        // Closes this widget and lets the main loop finish with it, so that the next round opens a
        // new one at the other scale.
        w->close();
        mainThreadPass();
    }
}

/// Display 0 on a fake backend (head 21), its profile's video table i x 257
/// on every channel.
struct FakeLutDisplay {
    // Swaps in the fake backend first and then refreshes the display list, which would otherwise
    // still describe the real displays. The profile is written to disk because the code under test
    // reads the table from a file.
    void setUp()
    {
        fake = std::make_shared<FakeDisplayBackend>(std::vector<platform::DisplayHead>{
            FakeDisplayBackend::head(21, 0, 0, 1920, 1080, true, "DP-1")});
        platform::setDisplayBackend(fake);
        getDisplayList().refresh(true);
        profileManager().useLocalProfileFolder = true;
        const fs::path path = freshDir("displays-lut") / "display.icc";
        // 18 bytes of header and three channels of 256 two-byte entries make 1554 bytes. The zeros
        // left in the header include the type field, where 0 stands for a table rather than a
        // formula.
        std::vector<std::uint8_t> vcgt(18 + 3 * 512, 0);
        std::memcpy(vcgt.data(), "vcgt", 4);
        vcgt[13] = 3;  // channels
        vcgt[14] = 1;  // 256 entries
        vcgt[17] = 2;  // of two bytes
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) {
                // Multiplying by 257 spreads 0 to 255 over the full 16 bits: 0 stays 0, 128
                // becomes 32896 and 255 becomes 65535. The bytes are stored high one first, as ICC
                // profiles keep their numbers, since the raw tag is written as it stands.
                const int v = i * 257;
                vcgt[std::size_t(18 + c * 512 + i * 2)] = std::uint8_t(v >> 8);
                vcgt[std::size_t(18 + c * 512 + i * 2 + 1)] = std::uint8_t(v);
            }
        cmsHPROFILE profile = cmsCreate_sRGBProfile();
        cmsWriteRawTag(profile, cmsTagSignature(0x76636774), vcgt.data(), cmsUInt32Number(vcgt.size()));
        ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
        cmsCloseProfile(profile);
        profileManager().displayProfilePaths[0] = path.string();
    }
    // Undoes setUp, again refreshing after the backend has changed, so that the list holds no
    // display of the fake one.
    void tearDown()
    {
        profileManager().useLocalProfileFolder = false;
        profileManager().displayProfilePaths[0].clear();
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    // Reads back what was last set on head 21, the single head of this backend. value() throws if
    // there is no ramp, which fails the test at once.
    platform::GammaRamp ramp() { return fake->getGammaRamp(21).value(); }
    std::shared_ptr<FakeDisplayBackend> fake;
};

class DisplaysWidgetLut : public DisplaysWidgetTest {
protected:
    void SetUp() override
    {
        DisplaysWidgetTest::SetUp();
        display.setUp();
        fake = display.fake;
    }
    // The base goes first, so that the widgets are closed while the fake display and its profile
    // are still there.
    void TearDown() override
    {
        DisplaysWidgetTest::TearDown();
        display.tearDown();
    }
    platform::GammaRamp ramp() { return display.ramp(); }
    FakeLutDisplay display;
    std::shared_ptr<FakeDisplayBackend> fake;
};

TEST_F(DisplaysWidgetLut, theWheelsWhiteScalesTheTableAndIsKeptPerDisplay)
{
    const auto w = open();
    ASSERT_TRUE(w);
    const auto wheel = findWhitePointWheel(w->getRootGroup());
    ASSERT_TRUE(wheel);
    // Gains run from 0 to 255, with 255 leaving a channel unchanged: red stays, green is about
    // halved and blue is switched off, so a mix-up of channels would show.
    wheel->rgbR = 255;
    wheel->rgbG = 128;
    wheel->rgbB = 0;
    wheel->labL = 90;
    w->handleAction("applyWP", {});
    platform::GammaRamp r = ramp();
    ASSERT_EQ(r.red.size(), 256u);
    // Steps of 17 reach both ends, since 15 x 17 is 255. For i = 17 the table holds 4369, and
    // green becomes 4369 x 128 / 255 = 2193.07, cut to 2193. The factor is written with the same
    // float arithmetic as the gain, so that the cut falls on the same number.
    for (int i = 0; i < 256; i += 17) {
        EXPECT_EQ(r.red[std::size_t(i)], i * 257);
        EXPECT_EQ(r.green[std::size_t(i)], std::uint16_t(float(i * 257) * (1.0f - 127.0f / 255.0f))) << i;
        EXPECT_EQ(r.blue[std::size_t(i)], 0);
    }
    const displayConfigEntry* entry = w->getConfig().findDisplay("demo", "CG2730");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->whiteGains[1], 128.0f);
    EXPECT_EQ(entry->whiteLab[0], 90.0f);

    // OMI on applies the kept white; RESET OMI restores the curves and the
    // entry's white, its flag kept.
    press(w, "OMIToggle", true);
    w->handleAction("toggleOMI", {});
    EXPECT_TRUE(w->getConfig().findDisplay("demo", "CG2730")->correctionEnabled);
    EXPECT_EQ(ramp().blue[255], 0);
    w->handleAction("reloadCurrentProfile", {});
    r = ramp();
    EXPECT_EQ(r.blue[255], 65535);
    EXPECT_EQ(r.green[128], 128 * 257);
    // The entry is looked up again rather than read through the earlier pointer, because the reset
    // may have changed the list that the entry lives in.
    entry = w->getConfig().findDisplay("demo", "CG2730");
    EXPECT_EQ(entry->whiteGains[0], 255.0f);
    EXPECT_EQ(entry->whiteGains[2], 255.0f);
    EXPECT_EQ(entry->whiteLab[0], 100.0f);
    EXPECT_TRUE(entry->correctionEnabled);
}

TEST_F(DisplaysWidgetLut, omiWithoutAnEntryMakesANeutralOneAndShortTablesLoadNothing)
{
    // Made directly, without a window or any markup: toggling the intent and writing the table
    // must work from the widget's state alone.
    const auto w = std::make_shared<eizoWidget>(instance);
    w->setDisplay(0, "Monitor 2");
    w->getConfig().load(false, false);
    w->toggleOMI();
    ASSERT_EQ(w->getConfig().metamerismTargets.size(), 1u);
    const displayConfigEntry& made = w->getConfig().metamerismTargets.front();
    EXPECT_EQ(made.displayName, "Monitor");
    EXPECT_EQ(made.whiteGains[0], 255.0f);
    EXPECT_EQ(made.whiteLab[0], 100.0f);
    EXPECT_EQ(made.whiteLab[1], 0.0f);

    // A 48-byte table: the message, and nothing reaches the display.
    const fs::path path = freshDir("displays-short") / "short.icc";
    // Far shorter than the 1554 bytes of a full table, and its header gives zero channels and zero
    // entries, so there is no curve that the gains could scale.
    std::vector<std::uint8_t> vcgt(48, 0);
    std::memcpy(vcgt.data(), "vcgt", 4);
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsWriteRawTag(profile, cmsTagSignature(0x76636774), vcgt.data(), cmsUInt32Number(vcgt.size()));
    ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
    profileManager().displayProfilePaths[0] = path.string();
    const int writes = fake->gammaWrites();
    // Capturing takes hold of the process's stderr until GetCapturedStderr is called, so the pair
    // has to enclose the call and nothing between them may leave the test.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(w->applyWhitePointToVideoLut(0.5f, 1, 1, true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unsupported video lut, calibrate the display first\n"),
              std::string::npos);
    EXPECT_EQ(fake->gammaWrites(), writes);

    // The ramp writer takes host-order values (swapped first when asked).
    std::vector<std::uint16_t> values(768);
    for (int i = 0; i < 768; ++i) values[std::size_t(i)] = std::uint16_t((i % 256) * 257);
    w->writeGammaRamp(values.data(), false);
    EXPECT_EQ(ramp().red[3], 3 * 257);
    for (auto& v : values) v = std::uint16_t(v >> 8 | v << 8);
    w->writeGammaRamp(values.data(), true);
    EXPECT_EQ(ramp().blue[200], 200 * 257);
}

// ---- VALIDATE DISPLAY ---------------------------------------------------------------

/// The process's calibrator as the entry point makes it, recording the calls
/// the validation's set-up makes of it.
class RecordingCalibrator : public QVLCalibratorPrivate {
public:
    // The overrides note their arguments and report success, so the set-up runs on to its last
    // step without a sensor, and the list shows the order of the steps as well as their values.
    explicit RecordingCalibrator(const std::string& resources) : QVLCalibratorPrivate(resources) {}
    bool initialize() override { return true; }
    void setSDKColorPatchUIEnabled(bool a, bool b, bool c) override
    {
        note("setSDKColorPatchUIEnabled " + flags({a, b, c}));
    }
    void setSDKAlertsUIEnabled(bool on) override { note("setSDKAlertsUIEnabled " + flags({on})); }
    bool enableUIOnPatch() override
    {
        note("enableUIOnPatch");
        return true;
    }
    bool setCurrentDisplayByIndex(std::int32_t index, bool flag) override
    {
        note("setCurrentDisplayByIndex " + std::to_string(index) + " " + flags({flag}));
        return true;
    }
    bool setDisplayParameters(const std::string& name, bool) override
    {
        // The check for the profile runs at the moment of this call, because its order is the
        // point: a profile written a step later would leave the same file behind at the end. An
        // empty function counts as no profile.
        note("setDisplayParameters " + name + (profileWritten && profileWritten() ? " (self_ profile in place)" : ""));
        return true;
    }
    bool setSensorParameters(const std::string& name, bool) override
    {
        note("setSensorParameters " + name);
        return true;
    }
    bool setMeasurementProcess(std::int32_t kind, bool validateAfter, std::int32_t flag) override
    {
        note("setMeasurementProcess " + std::to_string(kind) + " " + flags({validateAfter}) + " " + std::to_string(flag));
        return true;
    }
    bool setCalibrationParameters(qvlWhiteTarget& white, double luminance, double gamma, bool, std::int32_t, bool,
                                  const std::string&, double) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "setCalibrationParameters white %d, %g cd/m2, gamma %g", white.kind,
                      luminance, gamma);
        note(text);
        return true;
    }

    // Returns a copy taken under the lock, since the set-up may run on the viewer's UI thread
    // while the test reads the list on its own.
    std::vector<std::string> seen()
    {
        std::lock_guard hold(lock);
        return calls;
    }
    std::function<bool()> profileWritten;

private:
    // Turns the flags into text for the list: true, false, true gives "1 0 1".
    static std::string flags(std::initializer_list<bool> values)
    {
        std::string out;
        for (bool v : values) out += std::string(out.empty() ? "" : " ") + (v ? "1" : "0");
        return out;
    }
    void note(const std::string& call)
    {
        std::lock_guard hold(lock);
        calls.push_back(call);
    }
    std::mutex lock;
    std::vector<std::string> calls;
};

/// The run's steps as the process's calibrator answers them: the set-up
/// done at once, the measurement going on until the test lets it complete.
/// The settings reach the real calibrator through the run's own interface.
class HeldRun : public CalibrationCalibrator {
public:
    bool exists() override { return real->exists(); }
    // Keeps the calling thread and the booth for the test, then passes the settings on unchanged.
    // "(no proof)" differs from an empty booth, so a test can tell a run without a proof from one
    // whose proof had its booth taken off.
    void applyRunSettings(const RunSettings& s) override
    {
        settingsThread = std::this_thread::get_id();
        proofBooth = s.proof ? s.proof->viewBooth : "(no proof)";
        real->applyRunSettings(s);
    }
    SetupStep setupMeasurementProcess(ovThreadedTask&) override { return {1, -1, ""}; }
    // No value means that the measurement goes on. The run asks repeatedly from its own thread,
    // which is why `complete` is atomic and why setting it is enough to end the run.
    std::optional<std::string> measurementError() override
    {
        if (!complete) return std::nullopt;
        return std::string("completed");
    }

    std::shared_ptr<CalibrationCalibrator> real = makeRunCalibrator();
    std::atomic<bool> complete{false};
    std::string proofBooth;
    std::atomic<std::thread::id> settingsThread{};
};

// Adds a viewer with an open proof, a recording calibrator and a run that the test holds. Tests
// press with validate(), look at the state during the run, and end it with finish().
class DisplaysWidgetValidation : public DisplaysWidgetTest {
protected:
    void SetUp() override
    {
        DisplaysWidgetTest::SetUp();
        installViewerArea();
        viewer = std::dynamic_pointer_cast<qvlViewer>(instance->createViewer());
        ASSERT_TRUE(viewer);
        // An open proof with a booth, D65 and 120 cd/m2.
        viewer->setParameters(std::make_shared<ViewerParameters>());
        // These values differ from what a validation sets for its own run, such as an empty booth
        // and a target of 160, so both the taking off and the putting back can be seen.
        viewer->proofParameters()->viewBooth = "Booth D65";
        viewer->proofParameters()->boothConnection = "Serial";
        viewer->proofParameters()->boothOffset = 3;
        viewer->proofParameters()->illuminantCode = 6;
        viewer->proofParameters()->lumValue = 120;

        calibrator = new RecordingCalibrator(resources.string());
        // Looks through the whole temporary root for a file whose name begins with "self_",
        // without depending on the folder it is written to.
        calibrator->profileWritten = [] {
            for (const auto& entry : fs::recursive_directory_iterator(test::tempRoot()))
                if (entry.path().filename().string().rfind("self_", 0) == 0) return true;
            return false;
        };
        // Ownership passes to the unique_ptr made here while the fixture keeps a plain pointer.
        // The creator may therefore run just once in a test, and the pointer is good until the
        // calibrator is destroyed in TearDown.
        setCalibratorCreator([this](const std::shared_ptr<qvlViewerInstance>&, const std::string&) {
            return std::unique_ptr<QVLCalibratorEntry>(calibrator);
        });
        previousServices = calibratorServices();
        // Starts from a copy of the present services and replaces two of them, so the others keep
        // working; the untouched original is put back at the end.
        CalibratorServices services = previousServices;
        services.create = [](const ViewerInstancePtr& i, const std::string& folder, const std::string& text) {
            return QVLCreateCalibrator(i, folder, text);
        };
        services.exists = [] { return currentCalibratorEntry() != nullptr; };
        setCalibratorServices(services);
        CalibrationUIServices ui;
        ui.calibrator = run;
        setCalibrationUIServices(ui);
        // The main loop's queue, as the program's: what a run hands to the
        // main loop (a viewer without a view is the main loop's) waits for
        // the main loop's pass.
        setMainThreadPoster([this](std::function<void()> task) {
            // A run posts from its own thread while the main loop takes tasks out, so the queue is
            // locked on both sides.
            std::lock_guard hold(myMainTasksLock);
            myMainTasks.push_back(std::move(task));
        });
    }
    void TearDown() override
    {
        // The poster goes first, so that nothing new is queued through it, and tasks still waiting
        // are dropped without being run, because the objects they work on are about to go.
        setMainThreadPoster({});
        {
            std::lock_guard hold(myMainTasksLock);
            myMainTasks.clear();
        }
        setCalibrationUIServices({});
        setCalibratorServices(previousServices);
        // Destroys the recording calibrator too, so `calibrator` must not be used after this line.
        QVLDestroyCalibrator();
        setCalibratorCreator({});
        // A run switches this process-wide flag off for its duration. A test that stopped halfway
        // would otherwise leave it off for the next one, where validate() would take it for a run
        // that has started.
        reportIncludesPrimaries = true;
        viewer.reset();
        instance->releaseViewer();
        DisplaysWidgetTest::TearDown();
    }
    /// VALIDATE DISPLAY pressed; the run held until `finish`.
    void validate(const std::shared_ptr<eizoWidget>& w)
    {
        ASSERT_TRUE(w->handleAction("validate", {}));
        // The flag going off is the sign that the run's thread is at work. The passes are needed
        // while waiting, because the run may hand work to the main loop and wait for it.
        ASSERT_TRUE(waitFor([&] { return !reportIncludesPrimaries.load(); }, [&] { pass(); }))
            << "the run's thread started";
    }
    // Waits for two things, as they come from different places: the flag is the run's own, while
    // the button is switched on again by the widget. `complete` stays true afterwards, so a
    // further run in the same test would not be held.
    void finish(const std::shared_ptr<eizoWidget>& w)
    {
        run->complete = true;
        ASSERT_TRUE(waitFor([&] { return enabled(w, "validate") && reportIncludesPrimaries.load(); },
                            [&] { pass(); }));
    }
    /// The main loop's pass: what was handed to it, then the widgets'.
    void pass()
    {
        std::vector<std::function<void()>> tasks;
        {
            // The tasks are swapped out under the lock and run without it. A task that posts
            // another one would otherwise lock the same mutex twice; what it posts waits for the
            // next pass.
            std::lock_guard hold(myMainTasksLock);
            tasks.swap(myMainTasks);
        }
        for (const std::function<void()>& task : tasks) task();
        mainThreadPass();
    }

    std::shared_ptr<qvlViewer> viewer;
    RecordingCalibrator* calibrator = nullptr; // owned by the entry point once made
    std::shared_ptr<HeldRun> run = std::make_shared<HeldRun>();
    CalibratorServices previousServices;
    std::mutex myMainTasksLock;
    std::vector<std::function<void()>> myMainTasks;
};

TEST_F(DisplaysWidgetValidation, anOtherDisplayIsValidatedWithTheSpyderXAndTheFiguresFollowTheReport)
{
    const auto w = open();
    ASSERT_TRUE(w);
    w->handleAction("changedDisplaySelection", {"Simulated Display 2"});
    ASSERT_FALSE(w->isEizoDisplay);
    // The white patch gives the luminance figure and both patches give the mean delta, (0.25 +
    // 0.75) / 2 = 0.5. The grey patch's MeasuredY of 30 must not be taken for the white's.
    report = {"Red:255", "Green:255", "Blue:255", "MeasuredY:130", "Delta:0.25",
              "Red:128", "Green:128", "Blue:128", "MeasuredY:30",  "Delta:0.75"};

    validate(w);
    EXPECT_FALSE(enabled(w, "validate"));
    EXPECT_FALSE(enabled(w, "doneConfiguration"));
    EXPECT_EQ(run->proofBooth, "") << "the run measures without the proof's booth";
    EXPECT_EQ(viewer->config.showReport, true);
    EXPECT_EQ(viewer->config.maskOver, false);
    // Reselecting a display during the run keeps the button off.
    w->reselectDisplay();
    EXPECT_FALSE(enabled(w, "validate"));

    finish(w);
    EXPECT_TRUE(enabled(w, "doneConfiguration"));
    // The whole list is compared, so a step that is added, left out or moved fails the test. White
    // 4 comes from the default illuminant D50 and the luminance from the default target of 160.
    EXPECT_EQ(calibrator->seen(), (std::vector<std::string>{
                                      "setSDKColorPatchUIEnabled 1 0 1",
                                      "setSDKAlertsUIEnabled 0",
                                      "enableUIOnPatch",
                                      "setCurrentDisplayByIndex 1 0",
                                      "setDisplayParameters Other", // no self_ profile for another display
                                      "setSensorParameters SpyderX",
                                      "setMeasurementProcess 2 0 0",
                                      "setCalibrationParameters white 4, 160 cd/m2, gamma -1",
                                  }));

    // The report's figures: grey 0.5 on average, white 130 of 160 cd/m2 is 18.75 % off.
    const auto text = [&](const char* id) { return firstField(w->getRootGroup(), id)->getText(); };
    EXPECT_EQ(text("greyAverageResult"), "0.5");
    EXPECT_EQ(text("greyAverageText"), "(Passed)");
    EXPECT_EQ(text("lumAverageResult"), "18.75% Y");
    EXPECT_EQ(text("lumiAverageText"), "(Passed)");
    for (const char* id : {"greyAverageLabel", "greyAverageResult", "lumAverageResult", "findValidationReport"})
        EXPECT_TRUE(object<qvlUIObject>(w, id)->isVisible()) << id;

    // The open proof has its own fields back.
    const ViewerParameters& proof = *viewer->proofParameters();
    EXPECT_EQ(std::make_tuple(proof.viewBooth, proof.boothConnection, proof.boothOffset, proof.illuminantCode,
                              proof.useMaxLum, proof.lumValue),
              std::make_tuple(std::string("Booth D65"), std::string("Serial"), 3, 6, false, 120));
}

// With no proof open the viewer has no view: it is the main loop's, its
// record too, and the run hands its changes of it there, never making them
// on its own thread beside the main loop (which may open a proof meanwhile).
TEST_F(DisplaysWidgetValidation, aRunOfAViewerWithoutAViewChangesItOnTheMainLoop)
{
    // The test's thread is declared the main loop's before anything opens, so that the owner
    // checks can tell the run's thread from it. Each report collected below becomes a failure that
    // names what was reached and where.
    markMainLoopThread();
    test::WrongThreadReports reports;
    const auto w = open();
    ASSERT_TRUE(w);
    w->handleAction("changedDisplaySelection", {"Simulated Display 2"});
    validate(w);
    finish(w);
    for (const WrongThreadReport& report : reports.take())
        ADD_FAILURE() << report.what << " reached at " << report.where;
}

TEST_F(DisplaysWidgetValidation, aSecondValidateWhileARunIsUnderWaySetsNothingUp)
{
    const auto w = open();
    ASSERT_TRUE(w);
    w->handleAction("changedDisplaySelection", {"Simulated Display 2"});
    validate(w);
    // Taken after the first run has started, when its set-up calls are complete, so any further
    // entry would come from the second press.
    const std::vector<std::string> first = calibrator->seen();
    // Another widget's press, or one while the viewer's own run measures.
    ASSERT_TRUE(w->handleAction("validate", {}));
    EXPECT_EQ(calibrator->seen(), first) << "a second run would drive the one calibrator's set-up";
    finish(w);
}

TEST_F(DisplaysWidgetValidation, anEizoDisplayGetsItsSelfProfileBeforeTheEizoSensorMeasuresIt)
{
    const auto w = open();
    ASSERT_TRUE(w && w->isEizoDisplay);
    w->illuminant = "D65";
    // A target of 0 asks for the display's maximum: it reaches the calibrator as -1, and the
    // result line shows 0 % because there is no figure to deviate from.
    w->luminanceTarget = 0;
    validate(w);
    // A proof opened during the run keeps what it came with.
    viewer->setParameters(std::make_shared<ViewerParameters>());
    viewer->proofParameters()->viewBooth = "Other Booth";
    finish(w);
    const std::vector<std::string> calls = calibrator->seen();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[3], "setCurrentDisplayByIndex 0 0");
    EXPECT_EQ(calls[4], "setDisplayParameters Eizo (self_ profile in place)");
    EXPECT_EQ(calls[5], "setSensorParameters Eizo Sensor");
    EXPECT_EQ(calls[7], "setCalibrationParameters white 6, -1 cd/m2, gamma 2.2") << "the display's maximum";
    EXPECT_EQ(viewer->proofParameters()->viewBooth, "Other Booth");
    EXPECT_EQ(firstField(w->getRootGroup(), "lumAverageResult")->getText(), "0% Y") << "a maximum target passes";
}

} // namespace

namespace {

// ---- the video table during a run ----------------------------------------------------

/// A run under way on display 0's fake video table.
class DisplaysWidgetDuringARun : public DisplaysWidgetValidation {
protected:
    void SetUp() override
    {
        DisplaysWidgetValidation::SetUp();
        display.setUp();
        // Message boxes are collected as "title: text" instead of being shown, where they would
        // wait for someone to answer.
        setMessageBoxHandler([this](const std::string& title, const std::string& text) {
            shown.push_back(title + ": " + text);
        });
    }
    void TearDown() override
    {
        setMessageBoxHandler({});
        DisplaysWidgetValidation::TearDown();
        display.tearDown();
    }
    FakeLutDisplay display;
    std::vector<std::string> shown;
};

// RESET OMI, OMI, APPLY and VALIDATE DISPLAY wait for the end of a run (the
// widget's own validation here; the calibrate dialog's counts alike, and the
// page's while its task runs), with a message box that says so; choosing the
// display again during the run leaves the table too.
TEST_F(DisplaysWidgetDuringARun, theVideoTableIsTheRunsUntilItEnds)
{
    const auto w = open();
    ASSERT_TRUE(w);
    const auto wheel = findWhitePointWheel(w->getRootGroup());
    ASSERT_TRUE(wheel);
    struct Press {
        const char* caption;
        std::function<void()> press;
    };
    // Each entry pairs a button's caption with the way to press it; the same caption must appear
    // in the message box that refuses the press.
    const Press presses[] = {
        {"RESET OMI", [&] { w->handleAction("reloadCurrentProfile", {}); }},
        {"Observer Metamerism Intent",
         [&] {
             press(w, "OMIToggle", true);
             w->handleAction("toggleOMI", {});
         }},
        {"APPLY",
         [&] {
             // Values that would change both the table and the kept entry, so a press that slipped
             // through could not go unnoticed.
             wheel->rgbR = 255;
             wheel->rgbG = 100;
             wheel->rgbB = 50;
             w->handleAction("applyWP", {});
         }},
        {"VALIDATE DISPLAY", [&] { w->handleAction("validate", {}); }},
    };
    struct Run {
        const char* name;
        std::function<void()> begin, end;
    };
    const Run runs[] = {
        {"the widget's validation", [&] { validate(w); }, [&] { finish(w); }},
    };
    for (const Run& run : runs) {
        run.begin();
        ASSERT_TRUE(eizoWidget::displayRunUnderWay()) << run.name;
        for (const Press& p : presses) {
            // The number of writes is compared as well as the table itself, because writing the
            // same values again would leave the ramp equal but still disturb the run.
            const int writes = display.fake->gammaWrites();
            const std::vector<std::uint16_t> red = display.ramp().red;
            const std::vector<std::string> calls = calibrator->seen();
            shown.clear();
            p.press();
            EXPECT_EQ(display.fake->gammaWrites(), writes) << run.name << ", " << p.caption;
            EXPECT_EQ(display.ramp().red, red) << run.name << ", " << p.caption;
            EXPECT_EQ(calibrator->seen(), calls) << run.name << ", " << p.caption;
            ASSERT_EQ(shown.size(), 1u) << run.name << ", " << p.caption;
            EXPECT_EQ(shown[0].rfind(std::string("Displays Calibration: ") + p.caption + ": ", 0), 0u) << shown[0];
            EXPECT_NE(shown[0].find("under way"), std::string::npos) << shown[0];
        }
        // The press had already switched the toggle on before the action was refused, so the
        // widget has to set it back to keep the button in step with the unchanged setting.
        EXPECT_FALSE(object<qvlUIObjectButton>(w, "OMIToggle")->isSelected()) << "the refused toggle went back";
        EXPECT_EQ(w->getConfig().findDisplay("demo", "CG2730"), nullptr) << "nothing kept for the display";
        const int writes = display.fake->gammaWrites();
        shown.clear();
        w->reselectDisplay();
        EXPECT_EQ(display.fake->gammaWrites(), writes) << run.name << ": the display chosen again";
        EXPECT_TRUE(shown.empty()) << "a choice of display asks nothing to wait";
        run.end();
    }

    // Once no run is under way the buttons change the table again, also
    // with a set-up the page left at a step: no task measures.
    calibrator->setSetupStep(4);
    // A step left over from an unfinished set-up is not a run by itself. If it counted as one, the
    // buttons would stay refused until the page was finished.
    ASSERT_FALSE(eizoWidget::displayRunUnderWay());
    shown.clear();
    const int writes = display.fake->gammaWrites();
    w->handleAction("reloadCurrentProfile", {});
    EXPECT_GT(display.fake->gammaWrites(), writes);
    w->handleAction("applyWP", {});
    EXPECT_NE(w->getConfig().findDisplay("demo", "CG2730"), nullptr);
    EXPECT_TRUE(shown.empty());
    calibrator->setSetupStep(0);
}

} // namespace

namespace {

// ---- VALIDATE DISPLAY while the viewer thread has the viewer's UI -----------------

/// The viewer's UI on a thread of the test's that draws its view and runs
/// the master's queued work, as the viewer thread does; each frame reads the
/// proof and the config, as the viewer's frames do.
class DisplaysWidgetValidationBesideTheViewerThread : public DisplaysWidgetValidation {
protected:
    void SetUp() override
    {
        DisplaysWidgetValidation::SetUp();
        view = std::make_shared<ShellView>();
        view->instance = instance;
        viewMaster = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "viewer", 0));
        ASSERT_TRUE(viewMaster);
        viewMaster->createUIObjectsLayer(0);
        layout = std::make_shared<test::RecordingLayout>(layoutLog, viewMaster);
        viewer->setLayoutPort(layout);
        // The callback runs on the drawing thread at each frame and reads the same record that a
        // validation changes, so changes made from another thread would run beside these reads.
        // The proof is checked first, as a viewer may have none.
        drawing = std::make_unique<test::DrawingThread>(viewMaster, 64, 64, [this] {
            if (viewer->proofParameters()) framesSawBooth = !viewer->proofParameters()->viewBooth.empty();
            framesSawReport = viewer->config.showReport;
        });
        ASSERT_TRUE(drawing->start()) << "no GL context: is the test running on a display of its own?";
        // The record's changes go to its thread, as the start-up has them go.
        setServerPrefsOwner([master = viewMaster](std::function<void()> task) { master->runOnUIThread(std::move(task)); });
    }
    void TearDown() override
    {
        // The owner is taken away before the thread stops: a change queued for a thread that no
        // longer draws would never be carried out.
        setServerPrefsOwner({});
        drawing->stop();
        instance->removeImageView(view);
        DisplaysWidgetValidation::TearDown();
    }
    /// The proof's fields and the report switch, read on the viewer's UI thread.
    auto recordThere()
    {
        // The lambda fills this local by reference, so it relies on runThere() returning after the
        // task is done. The order is booth, connection, offset, illuminant, maximum luminance,
        // luminance and the report switch.
        std::tuple<std::string, std::string, int, int, bool, int, bool> seen;
        drawing->runThere([&] {
            const ViewerParameters& proof = *viewer->proofParameters();
            seen = {proof.viewBooth,  proof.boothConnection, proof.boothOffset, proof.illuminantCode,
                    proof.useMaxLum,  proof.lumValue,        viewer->config.showReport};
        });
        return seen;
    }

    std::shared_ptr<ShellView> view;
    std::shared_ptr<qvlLayerMaster> viewMaster;
    test::Log layoutLog;
    std::shared_ptr<test::RecordingLayout> layout;
    std::unique_ptr<test::DrawingThread> drawing;
    // Written by the drawing thread at each frame and atomic so that another thread may read them.
    std::atomic<bool> framesSawBooth{false}, framesSawReport{false};
};

// The press comes on the main loop; the proof, the config and the
// calibrator's settings are changed on the viewer's UI thread, before the
// run starts from there, and put back there at the run's end.
TEST_F(DisplaysWidgetValidationBesideTheViewerThread, theRecordChangesOnTheViewersUIThread)
{
    const auto w = open();
    ASSERT_TRUE(w);
    w->handleAction("changedDisplaySelection", {"Simulated Display 2"});
    validate(w);
    // Three facts are compared here: the thread the settings were applied on, the booth that the
    // run was given, and the record as its own thread sees it during the run, with D50 as code 4
    // and the target of 160.
    EXPECT_EQ(run->settingsThread.load(), drawing->id()) << "the run was set up on the viewer's UI thread";
    EXPECT_EQ(run->proofBooth, "") << "with the proof's booth already taken off";
    EXPECT_EQ(recordThere(), std::make_tuple(std::string(), std::string(), 0, 4, false, 160, true));

    finish(w);
    EXPECT_EQ(recordThere(), std::make_tuple(std::string("Booth D65"), std::string("Serial"), 3, 6, false, 120, true))
        << "the proof's own fields back, the report still asked for";
}

} // namespace
