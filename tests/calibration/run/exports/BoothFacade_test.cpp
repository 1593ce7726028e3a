/*
 * Follows the booth calls through the facade in both directions: from the facade to the exports,
 * and with a selection's result from the facade to the current viewer. The fixture installs the
 * exports before each test and takes them out afterwards, since they and the viewer services are
 * shared by the whole process. A result reaches a viewer only once the current instance has
 * created it, and by way of the viewer's layout master if that queues its tasks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ViewerFakes.h"
#include "calibration/run/exports/ExportsStartup.h"
#include "devices/booths/ViewBooth.h"
#include "shell/Facade.h"
#include "shell/ViewerExports.h"
#include "shell/ViewerInstance.h"

namespace orvane {
namespace {

// Keeps the results in order of arrival, so a test can see lost or repeated ones as well as wrong
// values.
class BoothViewer : public test::FakeViewer {
public:
    using FakeViewer::FakeViewer;
    void onViewboothSelected(bool result) override { selections.push_back(result); }
    std::vector<bool> selections;
};

class BoothFacade : public test::ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        installViewerExports();
        installCalibrationExportsArea();
        // A selection outlives a test; one left over would make the "None" check fail.
        releaseCurrentViewBooth();
    }
    void TearDown() override
    {
        // The services hold lambdas that refer to local variables of the test body, which are gone
        // by now, so they must not stay installed.
        setViewerServices({});
        setNativeExports(nullptr);
        ViewerTest::TearDown();
    }
};

// The facade's booth and report members go through the calibrator family to
// the exports, as the command handler and the page reach them.
TEST_F(BoothFacade, theFacadesBoothAndReportMembersReachTheExports)
{
    EXPECT_TRUE(theFacade().isSelectedViewboothSameAs("None"));
    EXPECT_FALSE(theFacade().isSelectedViewboothSameAs("JUST LED Lighting"));
    EXPECT_FALSE(theFacade().selectViewBoothModel("Booth X", true));
    // With false the model is recorded without creating the device, so the answer is true with no
    // booth set up here.
    EXPECT_TRUE(theFacade().selectViewBoothModel("JUST LED Lighting", false)) << "recorded, not made";
    const std::string path = theFacade().exportReport(false, true, "My Display");
    // Checks the folder and the start of the file name, then the ending; the part between is left
    // open.
    EXPECT_NE(path.find("/OV Report/OV_Validation_Report_"), std::string::npos) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".htm");
}

TEST_F(BoothFacade, theSelectionResultReachesTheCurrentViewer)
{
    theFacade().viewboothSelectedCallback(true); // no viewer: nothing to reach

    test::CallLog log;
    std::shared_ptr<BoothViewer> viewer;
    ViewerServices services;
    services.makeSharedViewer = [&](const ViewerInstancePtr&) {
        viewer = std::make_shared<BoothViewer>(log);
        return viewer;
    };
    setViewerServices(services);
    const ViewerInstancePtr instance = makeSharedViewerInstance("Viewer");
    setCurrentViewerInstance(instance);
    // The instance is current but has no viewer yet, so this result is dropped and not delivered
    // later: the list at the end holds two entries, not three.
    theFacade().viewboothSelectedCallback(true);
    ASSERT_NE(instance->createViewer(), nullptr);
    theFacade().viewboothSelectedCallback(true);
    theFacade().viewboothSelectedCallback(false);
    EXPECT_EQ(viewer->selections, (std::vector<bool>{true, false}));
}

// The answer comes on the booth's thread or the page's; the viewer's record
// is its UI thread's: it waits in the viewer's master for that thread.
TEST_F(BoothFacade, theSelectionResultWaitsForTheViewersUIThread)
{
    // Holds tasks back instead of running them, so the test itself decides when the UI thread's
    // turn comes.
    class QueueingMaster : public test::FakeLayerMaster {
    public:
        using FakeLayerMaster::FakeLayerMaster;
        void runOnUIThread(std::function<void()> task) override { queued.push_back(std::move(task)); }
        std::vector<std::function<void()>> queued;
    };
    test::CallLog log;
    std::shared_ptr<BoothViewer> viewer;
    const auto master = std::make_shared<QueueingMaster>(log);
    ViewerServices services;
    services.makeSharedViewer = [&](const ViewerInstancePtr&) {
        viewer = std::make_shared<BoothViewer>(log);
        // Set before the viewer is handed over, so the callback finds the queueing master in
        // place.
        viewer->layoutMaster = master;
        return viewer;
    };
    setViewerServices(services);
    const ViewerInstancePtr instance = makeSharedViewerInstance("Viewer");
    setCurrentViewerInstance(instance);
    ASSERT_NE(instance->createViewer(), nullptr);

    theFacade().viewboothSelectedCallback(false);
    EXPECT_TRUE(viewer->selections.empty()) << "not on the caller's thread";
    // Exactly one task must be waiting; this also guards front() below, which is undefined on an
    // empty vector.
    ASSERT_EQ(master->queued.size(), 1u);
    // Plays the UI thread's part: the viewer records the result when the task runs, not when it
    // was queued.
    master->queued.front()();
    EXPECT_EQ(viewer->selections, std::vector<bool>{false});
}

} // namespace
} // namespace orvane
