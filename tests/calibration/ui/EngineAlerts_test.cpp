// The engine's alerts as the program's start-up shows them: a display
// profile that cannot be written, raised by the engine on a calibration
// thread of the test's, reaches the running viewer's alert, or the page when
// no viewer runs, once the main thread's queue runs; while another thread
// draws the viewer, that thread shows it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "DisplayEngineBench.h"
#include "ShellFakes.h"
#include "UITestSupport.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/ui/CalibrationParts.h"
#include "calibration/ui/CalibrationServices.h"
#include "documents/AlertDialog.h"
#include "markup/UIObjectsLayer.h"
#include "shell/ViewerInstance.h"
#include "support/TempRoot.h"
#include "ui/objects/Dialogs.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "ui/widgets/TitleBar.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatureRegistry.h"
#include "viewer/ViewerStartup.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

struct EngineAlerts : testing::Test, test::MasterFixture {
    EngineAlerts() : MasterFixture(800, 600)
    {
        installViewerArea();
        master->createUIObjectsLayer(0);
    }
    ~EngineAlerts() override
    {
        setCurrentViewerInstance(nullptr);
        instance->releaseViewer();
        setEngineAlertHook({});
        setManagedDisplayProfiles(nullptr);
        setCalibratorServices(keptCalibrator);
        setCalibrationUIServices(keptServices);
        clearViewerFeaturesForTest();
    }
    /// The engine measured, then asked for a profile whose destination is a
    /// folder, on a thread of its own; the engine's answer.
    int buildUnwritableProfile(const fs::path& folder)
    {
        CalibrationSetup s;
        s.calibrationName = "Blocked.icc";
        s.whiteX = kD65x;
        s.whiteY = kD65y;
        Display_Calibrator& engine = *bench.engine;
        EXPECT_EQ(engine.DoCalInitialize(s), 0);
        EXPECT_GT(bench.runList(false), 0);
        fs::create_directories(folder / "Blocked.icc");
        int code = 0;
        std::thread calibration([&] { code = engine.BuildProfile(false, folder.c_str(), false); });
        calibration.join();
        return code;
    }
    /// The calibration UI installed and the viewer running on the master;
    /// false without a viewer.
    bool startViewer()
    {
        installCalibrationUI();
        const auto viewer = std::dynamic_pointer_cast<qvlViewer>(instance->createViewer());
        if (!viewer) return false;
        viewer->layerMaster = master;
        viewer->publishLayerMaster();
        setCurrentViewerInstance(instance);
        return true;
    }
    std::string text(const std::shared_ptr<qvlUIObject>& object)
    {
        const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(object);
        return box && !box->mTextFields.empty() ? box->mTextFields.front()->getText() : std::string();
    }

    const CalibrationUIServices keptServices = calibrationUIServices();
    const CalibratorServices keptCalibrator = calibratorServices();
    test::DisplayEngineBench bench;
    test::RecordingQueue mainThread;
    test::CurrentBrowser page;
};

TEST_F(EngineAlerts, anUnwritableProfileIsShownInTheRunningViewer)
{
    ASSERT_TRUE(startViewer());
    const fs::path folder = test::freshDir("viewer");

    EXPECT_NE(buildUnwritableProfile(folder), 0);
    const auto layer = master->getUIObjectsLayer();
    EXPECT_FALSE(layer->getGroup("alertDialogLast")) << "nothing shown on the calibration thread";
    EXPECT_EQ(mainThread.tasks.size(), 1u);
    mainThread.run();

    const auto alert = std::dynamic_pointer_cast<qvlAlertDialog>(layer->getGroup("alertDialogLast"));
    ASSERT_TRUE(alert);
    const auto frame =
        std::dynamic_pointer_cast<qvlUIObjectDialog>(alert->getObject("mainBox_alertDialogLast"));
    ASSERT_TRUE(frame && frame->mTitleBar && frame->mTitleBar->caption());
    EXPECT_EQ(frame->mTitleBar->caption()->getText(), "Profile Creation Error");
    EXPECT_EQ(text(alert->getObject("msgBox_alertDialogLast")),
              "Unable to write or overwrite the following profile: " + (folder / "Blocked.icc").string());
    EXPECT_FALSE(alert->getObject("msgCancelButton_alertDialogLast")) << "OK only";
    EXPECT_TRUE(page.browser->scripts.empty()) << "not in the page as well";
}

TEST_F(EngineAlerts, whileAnotherThreadDrawsTheViewerThatThreadShowsTheAlertBetweenItsFrames)
{
    ASSERT_TRUE(startViewer());
    // As the viewer thread; its passes wait until the main loop's has run.
    test::DrawingThread drawing(master);
    ASSERT_TRUE(drawing.start()) << "no GL context: is the test running on a display of its own?";
    drawing.holdPass = true;

    EXPECT_NE(buildUnwritableProfile(test::freshDir("drawn")), 0);
    mainThread.run();
    const auto layer = master->getUIObjectsLayer();
    EXPECT_FALSE(layer->getGroup("alertDialogLast")) << "the main loop leaves the view another thread draws";

    drawing.holdPass = false;
    drawing.waitPasses(2);
    drawing.runThere([&] {
        const auto alert = std::dynamic_pointer_cast<qvlAlertDialog>(layer->getGroup("alertDialogLast"));
        ASSERT_TRUE(alert) << "the drawing thread's pass shows it";
        EXPECT_EQ(text(alert->getObject("msgBox_alertDialogLast")).rfind("Unable to write or overwrite", 0),
                  0u);
    });
    drawing.stop();
    EXPECT_TRUE(page.browser->scripts.empty());
}

TEST_F(EngineAlerts, withoutAViewerThePageAlertsWithTheTextAsAString)
{
    installCalibrationUI();
    setCurrentViewerInstance(nullptr);
    // The page's script must keep the path's quote inside its string.
    const fs::path folder = test::freshDir("it's blocked");

    EXPECT_NE(buildUnwritableProfile(folder), 0);
    EXPECT_TRUE(page.browser->scripts.empty()) << "nothing run on the calibration thread";
    mainThread.run();
    std::string path = (folder / "Blocked.icc").string();
    path.replace(path.find('\''), 1, "\\'");
    EXPECT_EQ(
        page.browser->scripts,
        std::vector<std::string>{"alert('Profile Creation Error\\nUnable to write or overwrite the following "
                                 "profile: " +
                                 path + "');"});
}

} // namespace
} // namespace orvane
