#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "ViewerFakes.h"
#include "colour/ProfileManager.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"

namespace orvane {
namespace {

using test::FakeLayerMaster;
using test::FakeViewerSide;

std::vector<std::string> names()
{
    std::vector<std::string> out;
    for (const ViewerInstancePtr& i : snapshotViewerInstances()) out.push_back(i->name());
    return out;
}

class Instances : public test::ViewerTest {
protected:
    FakeViewerSide side;
};

TEST_F(Instances, theListKeepsOneInstanceANameInCreationOrder)
{
    const ViewerInstancePtr first = createViewerInstance("Viewer");
    EXPECT_EQ(first->instanceNumber(), 1);
    EXPECT_EQ(viewerInstanceCounter(), 2);
    createViewerInstance("Calibrator");
    const ViewerInstancePtr second = createViewerInstance("Viewer");
    EXPECT_EQ(names(), (std::vector<std::string>{"Calibrator", "Viewer"}));
    EXPECT_EQ(closeViewerInstanceByName("Viewer"), second);
    EXPECT_EQ(closeViewerInstanceByName("viewer"), nullptr) << "names compare exactly";
    removeViewerInstanceByName("Splash");
    EXPECT_EQ(names().size(), 2u);
    destroyViewerInstance(first);   // no longer listed: nothing happens
    EXPECT_EQ(names().size(), 2u);
    destroyViewerInstance(second);
    EXPECT_EQ(names(), (std::vector<std::string>{"Calibrator"}));
}

TEST_F(Instances, layerMastersAreOnePerViewAndForgottenWithTheirView)
{
    const ViewerInstancePtr instance = createViewerInstance("Viewer");
    auto viewA = std::make_shared<ShellView>();
    auto viewB = std::make_shared<ShellView>();
    instance->addImageView(viewA, "a", 1);
    const ShellLayerMasterRef b = instance->addImageView(viewB, "b", 2);
    const ShellLayerMasterRef a2 = instance->addImageView(viewA, "a2", 3);
    ASSERT_EQ(instance->layerMasters().size(), 2u);
    EXPECT_EQ(instance->layerMasters()[0], b);
    EXPECT_EQ(instance->layerMasters()[1], a2);
    EXPECT_EQ(a2->option, 3);
    EXPECT_EQ(side.count("removeAllLayers:a"), 1u);

    EXPECT_EQ(instance->getLayerMaster(viewA), a2);
    b->closed = true;
    EXPECT_EQ(instance->getLayerMaster(nullptr), a2) << "closed masters are skipped";
    a2->closed = true;
    EXPECT_EQ(instance->getLayerMaster(nullptr), nullptr);

    viewB.reset();
    instance->removeImageView(nullptr);
    ASSERT_EQ(instance->layerMasters().size(), 1u);
    EXPECT_EQ(instance->layerMasters()[0], a2);
}

// The main thread walks the masters each tick while a viewer, widget or
// patch window thread adds and removes its views: it sees whole masters only.
TEST_F(Instances, layerMastersWalkedWhileAnotherThreadAddsAndRemovesViews)
{
    const ViewerInstancePtr instance = createViewerInstance("Viewer");
    instance->addImageView(std::make_shared<ShellView>(), "kept", 0);
    std::atomic<bool> done{false};
    std::thread views([&] {
        for (int i = 0; i < 2000; ++i) {
            const auto view = std::make_shared<ShellView>();
            instance->addImageView(view, "patch", i);
            instance->removeImageView(view);
        }
        done = true;
    });
    int walks = 0, empty = 0;
    while (!done || walks == 0) {
        for (const ShellLayerMasterRef& master : instance->layerMasters()) empty += master ? 0 : 1;
        ++walks;
    }
    views.join();
    EXPECT_EQ(empty, 0) << "in " << walks << " walks";
    ASSERT_EQ(instance->layerMasters().size(), 1u);
    EXPECT_EQ(instance->layerMasters()[0]->name, "kept");
}

TEST_F(Instances, sendToWidgetHasOneReceiver)
{
    const ViewerInstancePtr instance = createViewerInstance("Viewer");
    const auto first = std::static_pointer_cast<FakeLayerMaster>(instance->addImageView(std::make_shared<ShellView>(), "profiles", 0));
    const auto second = std::static_pointer_cast<FakeLayerMaster>(instance->addImageView(std::make_shared<ShellView>(), "colors", 0));

    instance->sendToWidget("x()", "");   // no viewer: the first master
    instance->sendToWidget("y()", "colors");
    instance->sendToWidget("z()", "nobody");
    EXPECT_EQ(first->actions, (std::vector<std::string>{"x()"}));
    EXPECT_EQ(second->actions, (std::vector<std::string>{"y()"}));

    instance->createViewer();
    const auto viewer = side.viewers.back();
    instance->sendToWidget("w()", "");   // a viewer without a layout master: still the first master
    viewer->layoutMaster = std::make_shared<FakeLayerMaster>(side.log);
    instance->sendToWidget("v()", "");
    EXPECT_EQ(first->actions, (std::vector<std::string>{"x()", "w()"}));
    EXPECT_EQ(viewer->layoutActions, (std::vector<std::string>{"v()"}));
}

TEST_F(Instances, theFirstPreparationResetsTheLogsAndCreatesTheCalibrator)
{
    const std::string logs = getLogFolder();
    test::writeFile(logs + "viewer.log", "old");
    test::writeFile(logs + "QA.log", "old");
    int initCalls = 0;
    static int* counter = nullptr;
    counter = &initCalls;
    ASSERT_TRUE(prepareViewerInstance([] { ++*counter; }));
    EXPECT_EQ(initCalls, 1);
    EXPECT_FALSE(std::filesystem::exists(logs + "viewer.log"));
    EXPECT_FALSE(std::filesystem::exists(logs + "QA.log"));
    EXPECT_TRUE(isLogFileDisabled("QA.log"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Viewer", "Calibrator"}));
    EXPECT_EQ(getCurrentViewerInstance(), getWebServiceViewerInstance());
    EXPECT_EQ(getCurrentViewerInstance()->name(), "Viewer");
    EXPECT_EQ(side.log, (test::CallLog{"createCalibrator(Calibrator)", "setSwitches(1,0)"}));
    EXPECT_TRUE(viewerModeSwitches().calibratorStartedByClient);
    EXPECT_TRUE(viewerModeSwitches().updateProfileRecord);
    EXPECT_FALSE(profileManager().useLocalProfileFolder) << "the test's colour folder is writable";

    const ViewerInstancePtr viewer = getCurrentViewerInstance();
    ASSERT_TRUE(prepareViewerInstance([] { ++*counter; }));
    EXPECT_EQ(initCalls, 1);
    EXPECT_EQ(getCurrentViewerInstance(), viewer) << "the same Viewer again";
    EXPECT_EQ(side.count("createCalibrator(Calibrator)"), 1u);
}

TEST_F(Instances, aCalibratorThatFailsIsTriedAgainAtTheNextPreparation)
{
    side.calibratorCreates = false;
    prepareViewerInstance(nullptr);
    EXPECT_FALSE(viewerModeSwitches().calibratorStartedByClient);
    side.calibratorCreates = true;
    prepareViewerInstance(nullptr);
    EXPECT_EQ(side.count("createCalibrator(Calibrator)"), 2u);
    EXPECT_TRUE(viewerModeSwitches().calibratorStartedByClient);
}

TEST_F(Instances, anInstanceMadeBeforeTheFirstPreparationSkipsTheFirstRunSteps)
{
    createViewerInstance("Splash");
    int initCalls = 0;
    static int* counter = nullptr;
    counter = &initCalls;
    prepareViewerInstance([] { ++*counter; });
    EXPECT_EQ(initCalls, 0);
    EXPECT_FALSE(viewerModeSwitches().viewerModeFlag);
}

TEST_F(Instances, suspendAndResumeMoveTheToolkitSwitches)
{
    const ViewerInstancePtr instance = createViewerInstance("Viewer");
    ToolkitSwitches& s = toolkitSwitches();
    s.forceHybridSaved = true;
    s.renderToTexture = true;
    instance->suspendViewerInteraction();
    EXPECT_TRUE(s.textTextureDeferral && s.layerWidgetDefault && s.widgetTextureDraw && s.forceHybrid);
    EXPECT_FALSE(s.annotationDraw || s.renderDraw || s.renderToTexture || isRenderToTextureEnabled());
    s.forceHybrid = false;
    instance->resumeViewerInteraction();
    EXPECT_FALSE(s.textTextureDeferral || s.layerWidgetDefault || s.forceHybridSaved);
    EXPECT_TRUE(s.forceHybrid && s.widgetTextureDraw);
}

TEST_F(Instances, waitForRenderIdleReturnsOnceTheViewerThreadHasLeftItsLoop)
{
    const ViewerInstancePtr instance = createViewerInstance("Viewer");
    std::atomic<bool> inLoop{false}, left{false};
    std::thread viewerThread([&] {
        ASSERT_TRUE(instance->enterViewerThread());
        inLoop = true;
        while (!instance->isBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        left = true;
        (void)instance->endViewerThread();
    });
    while (!inLoop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    instance->waitForRenderIdle();
    EXPECT_TRUE(left);
    EXPECT_FALSE(instance->isBusy());
    viewerThread.join();

    // With no viewer thread there is nothing to wait for, and no terminate
    // is left behind for the next one.
    instance->waitForRenderIdle();
    EXPECT_FALSE(instance->isBusy());
}

TEST_F(Instances, oneViewerThreadTakesTheStartsHandedToItAndGivesBackTheOneItLeftUnopened)
{
    using Start = qvlViewerInstance::ViewerStart;
    const ViewerInstancePtr instance = createViewerInstance("Viewer");
    EXPECT_TRUE(instance->claimOrHandStart(Start{"a", 1, {}, {}, {}})) << "no thread: the caller starts one";
    EXPECT_TRUE(instance->viewerThreadRunning());
    EXPECT_FALSE(instance->claimOrHandStart(Start{"b", 2, {}, {}, {}})) << "claimed: handed over";
    EXPECT_FALSE(instance->claimOrHandStart(Start{"c", 3, {}, {}, {}})) << "the later replaces it";

    std::optional<Start> taken, left;
    bool secondEntered = true;
    std::thread viewerThread([&] {
        ASSERT_TRUE(instance->enterViewerThread());
        std::thread other([&] { secondEntered = instance->enterViewerThread(); });
        other.join();
        taken = instance->takeHandedStart();
        EXPECT_FALSE(instance->takeHandedStart()) << "taken once";
        // Handed while a terminate is under way: not opened, given back.
        EXPECT_FALSE(instance->claimOrHandStart(Start{"d", 4, {}, {}, {}}));
        instance->setBusy(true);
        EXPECT_FALSE(instance->takeHandedStart());
        left = instance->endViewerThread();
    });
    viewerThread.join();
    EXPECT_FALSE(secondEntered) << "a second viewer thread of the instance";
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->url, "c");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->proofImageID, 4);
    EXPECT_FALSE(instance->viewerThreadRunning());

    // The next start claims a thread again, the old terminate done with.
    EXPECT_TRUE(instance->claimOrHandStart(Start{"e", 5, {}, {}, {}}));
    EXPECT_FALSE(instance->isBusy());
    instance->viewerThreadNotStarted();
    EXPECT_FALSE(instance->viewerThreadRunning());
    instance->waitForRenderIdle(); // returns: nothing runs
}

TEST_F(Instances, theHostCallOutsNeedTheirSlots)
{
    EXPECT_TRUE(callJavaScriptV6(nullptr));
    EXPECT_FALSE(callJavaScriptV6("x();"));
    std::vector<std::string> seen;
    hostCallbacks().javaScript = [&seen](const std::string& s) {
        seen.push_back(s);
        return true;
    };
    EXPECT_TRUE(callJavaScriptV6("x();"));
    EXPECT_TRUE(sendCalibratorCommand("version()"));
    hostCallbacks().calibratorCommand = [&seen](const std::string& c) { seen.push_back("cmd " + c); };
    EXPECT_TRUE(sendCalibratorCommand("version()"));
    EXPECT_EQ(seen, (std::vector<std::string>{"x();", "cmd version()"}));
}

TEST_F(Instances, accessorsWithoutAViewerGiveTheirEmptyValues)
{
    const ViewerInstancePtr instance = createViewerInstance("Viewer");
    EXPECT_EQ(instance->getViewer(), nullptr);
    EXPECT_EQ(instance->getServerPrefs(), nullptr);
    EXPECT_TRUE(instance->makeViewerContextCurrent());
    EXPECT_FALSE(instance->closePendingTextInput());
    instance->setViewerCalibrationOption(true);
    instance->createViewer();
    EXPECT_FALSE(instance->makeViewerContextCurrent());
    instance->setViewerCalibrationOption(true);
    EXPECT_EQ(side.log, (test::CallLog{"setCalibrationOption(1)"}));
}

} // namespace
} // namespace orvane
