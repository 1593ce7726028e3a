// The measurement panel's dialogs when the main loop cannot show them (it is
// ending the viewer, or itself): no step goes on as if OK, Yes, No or a file
// were chosen; the step stops and the viewer's own alert says so. One row a
// caller, with dialogs that answer "not shown"; then the calibration prompt
// through the real dialog, dropped by the viewer's teardown on the main loop.

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "MeasPanelFixture.h"
#include "calibration/ui/measure/MeasAdapt.h"
#include "calibration/ui/measure/MeasMeasure.h"
#include "calibration/ui/measure/MeasMediaSets.h"
#include "calibration/ui/measure/MeasRuns.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/LoopWake.h"
#include "foundation/MainThreadCalls.h"
#include "ui/layers/LayerMaster.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads one XYZ on every call and counts its calibrations.
class CountingInstrument : public SetInstrument {
public:
    bool measure(float* xyz, SpectrumRecord*) override
    {
        ++readings;
        xyz[0] = 20;
        xyz[1] = 21;
        xyz[2] = 22;
        return true;
    }
    bool calibrate() override
    {
        ++calibrations;
        calibrated = true;
        return true;
    }
    int readings = 0, calibrations = 0;
};

enum class Caller {
    calibrationPrompt,
    certificationSensorPrompt,
    correlationSensorPrompt,
    certificationWarning,
    wedgeSetChooser,
    sensorConnectionNotice,
    invalidTargetNotice,
};

std::string nameOf(Caller caller)
{
    switch (caller) {
    case Caller::calibrationPrompt: return "calibrationPrompt";
    case Caller::certificationSensorPrompt: return "certificationSensorPrompt";
    case Caller::correlationSensorPrompt: return "correlationSensorPrompt";
    case Caller::certificationWarning: return "certificationWarning";
    case Caller::wedgeSetChooser: return "wedgeSetChooser";
    case Caller::sensorConnectionNotice: return "sensorConnectionNotice";
    case Caller::invalidTargetNotice: return "invalidTargetNotice";
    }
    return "?";
}

struct MeasQuestions : testing::TestWithParam<Caller>, MeasPanelFixture {
    MeasQuestions()
    {
        MeasPanelSeams seams = installedMeasPanelSeams();
        seams.certifyStep = certifyStep;
        seams.correlateStep = correlateStep;
        seams.chooseMediaSet = chooseMediaSet;
        const auto note = [this](std::string what) { calls.push_back(std::move(what)); };
        // Every dialog the main loop drops.
        seams.messageBox = [note](const std::string& title, const std::string&) {
            note("box " + title);
            return DialogShown::notShown;
        };
        seams.askYesNo = [note](const std::string& title, const std::string&) {
            note("ask " + title);
            return YesNoAnswer::notShown;
        };
        seams.openFileDialog = [note](const std::string& title, const std::string&, std::vector<std::string>& chosen) {
            note("chooser " + title);
            chosen.clear();
            return FileChoice::notShown;
        };
        setMeasPanelSeams(seams);
        viewer->layerMaster = master;
        viewer->publishLayerMaster();
        driver = std::make_shared<CountingInstrument>();
        theMeasSettings().currentInstrument = driver;
        theMeasSettings().currentSensorName = "Other";
        measSession& s = theMeasSession();
        for (int i = 0; i < 6; ++i) {
            s.displayRGB.push_back({float(i * 30), 100, 50});
            s.patchNames.push_back("");
            // Far from what the sensor reads: the warning's question comes.
            s.targetLab.push_back({90, 40, 40});
        }
        s.mediaSetPath = "/sets/S.cie";
        s.referenceCount = 6;
        s.correlationCount = 3;
        panel = build();
    }

    // The queued steps, as the idle pass runs them.
    void drain()
    {
        for (int guard = 0; guard < 200 && runQueuedActions(); ++guard) {
        }
    }
    std::vector<std::string> alerts() const
    {
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (call.rfind("alert ", 0) == 0) found.push_back(call.substr(6, call.find('|') - 6));
        return found;
    }
    // A run that holds: neither ended (as No or CANCEL end it) nor going on.
    void expectRunHeld(const std::string& trace)
    {
        const measSession& s = theMeasSession();
        EXPECT_TRUE(s.running) << trace;
        EXPECT_FALSE(s.stopped) << trace;
        EXPECT_TRUE(master->delayedActions().empty()) << trace << ": no next step";
        EXPECT_TRUE(s.reportPath.empty()) << trace;
        EXPECT_TRUE(shown("cancelCertifyButton")) << trace << ": CANCEL ends it";
    }

    std::shared_ptr<CountingInstrument> driver;
    std::shared_ptr<qvlMeasPanel> panel;
};

TEST_P(MeasQuestions, aDialogNotShownStopsItsStepWithTheViewersAlert)
{
    ASSERT_TRUE(panel);
    const Caller caller = GetParam();
    const std::string trace = nameOf(caller);
    std::string title;
    switch (caller) {
    case Caller::calibrationPrompt:
        driver->wantsCalibration = true;
        measureColor(*panel, false);
        title = translateString("Calibrate Sensor");
        EXPECT_EQ(driver->calibrations, 0) << "the sensor may not be on its tile";
        EXPECT_EQ(driver->readings, 0);
        EXPECT_FALSE(panel->hasMeasurement);
        break;
    case Caller::certificationSensorPrompt:
        action("certifyMeasPanel", {"true", "true", "false"});
        drain();
        title = translateString("Position Sensor");
        EXPECT_EQ(driver->readings, 0) << "nothing measured without the sensor in place";
        EXPECT_EQ(theMeasSession().step, 1);
        expectRunHeld(trace);
        break;
    case Caller::correlationSensorPrompt:
        action("correlateMeasPanel", {"true", "false"});
        drain();
        title = translateString("Position Sensor");
        EXPECT_EQ(driver->readings, 0);
        EXPECT_FALSE(theMeasSession().sensorPromptShown);
        EXPECT_TRUE(theMeasSession().correlating);
        expectRunHeld(trace);
        break;
    case Caller::certificationWarning:
        theMeasSession().sensorPromptShown = true; // no sensor prompt: straight to the question
        action("certifyMeasPanel", {"true", "true", "false"});
        drain();
        title = translateString("Calibration Warning");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "ask " + title), 1) << "asked once, not again";
        EXPECT_EQ(theMeasSession().deltaE.size(), 4u) << "the run went no further";
        expectRunHeld(trace);
        break;
    case Caller::wedgeSetChooser: {
        const fs::path user = userMediaSetsFolder();
        fs::remove_all(user);
        fs::create_directories(user);
        const auto image = std::make_shared<qvlImg>(viewer);
        viewer->selected = image;
        chooseMediaSet(*panel, translateString("Add Set..."));
        title = translateString("Choose wedge set");
        EXPECT_TRUE(fs::is_empty(user)) << "no set added";
        break;
    }
    case Caller::sensorConnectionNotice:
        theMeasSettings().currentInstrument.reset();
        panel->chooseSensor("i1Pro 2", false);
        title = translateString("Sensor connection error");
        EXPECT_FALSE(button("measureButton")->isEnabled());
        break;
    case Caller::invalidTargetNotice: {
        const auto image = std::make_shared<qvlImg>(viewer);
        image->channelNames = {"Cyan", "Magenta", "Yellow", "Black", "Sky"};
        image->channelColorsRGB.resize(5);
        viewer->selected = image;
        updateSpotColor(*viewer, 4, nullptr);
        title = "Invalid Target";
        EXPECT_FALSE(theMeasSettings().adaptSearch);
        break;
    }
    }
    EXPECT_EQ(alerts(), (std::vector<std::string>{title})) << trace << ": told in the viewer, once; "
                                                           << testing::PrintToString(calls);
}

INSTANTIATE_TEST_SUITE_P(Callers, MeasQuestions,
                         testing::Values(Caller::calibrationPrompt, Caller::certificationSensorPrompt,
                                         Caller::correlationSensorPrompt, Caller::certificationWarning,
                                         Caller::wedgeSetChooser, Caller::sensorConnectionNotice,
                                         Caller::invalidTargetNotice),
                         [](const testing::TestParamInfo<Caller>& info) { return nameOf(info.param); });

// The real dialog, asked on the viewer's thread (here the test's, which enters
// the instance's viewer thread as the viewer thread does), while the main loop (another
// thread) is busy; the main loop then takes the viewer down.
TEST_F(MeasQuestions, theCalibrationPromptDroppedByTheViewersTeardownCalibratesNothing)
{
    ASSERT_TRUE(panel);
    MeasPanelSeams seams = installedMeasPanelSeams();
    seams.messageBox = nullptr; // the program's own box and alert
    seams.alert = nullptr;
    setMeasPanelSeams(seams);
    driver->wantsCalibration = true;

    std::mutex lock;
    std::vector<std::function<void()>> handed;
    // A short pick-up time: the teardown, not the time, ends the question.
    setMainThreadRunner(
        [&](std::function<void()> task) {
            std::lock_guard hold(lock);
            handed.push_back(std::move(task));
            return true;
        },
        50ms);
    const auto waiting = [&] {
        std::lock_guard hold(lock);
        return handed.size();
    };
    ASSERT_TRUE(instance->enterViewerThread());
    std::promise<void> marked;
    std::thread mainLoop([&] {
        markMainLoopThread();
        marked.set_value();
        while (waiting() == 0) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(300ms); // busy: far longer than the pick-up time
        instance->waitForRenderIdle();      // the viewer's teardown
        // The loop comes back to its tasks: the dropped box is never shown.
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard hold(lock);
            tasks.swap(handed);
        }
        for (const std::function<void()>& task : tasks) task();
    });
    marked.get_future().wait();
    measureColor(*panel, false);
    instance->endViewerThread();
    mainLoop.join();
    setMainThreadRunner({});
    markMainLoopThread();

    EXPECT_EQ(driver->calibrations, 0);
    // The viewer's own alert box, in its view.
    const std::string alert = "alert " + translateString("Calibrate Sensor") + "|" +
                              translateString("The sensor was not calibrated:\nits prompt could not be shown.") +
                              "|340x120|-1,-1|" + translateString("OK") + "|";
    EXPECT_EQ(std::count(log.begin(), log.end(), alert), 1) << testing::PrintToString(log);
}

} // namespace
} // namespace orvane::test
