// The dispatcher's rows and the threads that run them: the page's messages
// arrive on the main loop (the test's thread) while the viewer's UI thread is
// another one (the layout master's own thread, as the viewer thread is while
// it draws). A row the table marks for the viewer's UI thread must not touch
// the viewer before that thread's next pass; held, that thread lets nothing
// of it run.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ViewerFakes.h"
#include "shell/Dispatcher.h"
#include "shell/ViewerExports.h"

namespace orvane {
namespace {

class DispatcherThreads : public test::ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        setNativeExports(nullptr);
        installViewerExports();
        setCalibratorFamilyExports(&calibrator);
        calibrator.onCall = [this](const std::string& name) { side.log.push_back("calibrator:" + name); };
        SessionModelServices session;
        session.receiveCompanyPrintProcesses = [this](const std::string& text) {
            side.log.push_back("receiveCompanyPrintProcesses(" + text + ")");
        };
        setSessionModelServices(session);
        prepareViewerInstance(nullptr);
    }
    void TearDown() override
    {
        setCalibratorFamilyExports(nullptr);
        ViewerTest::TearDown();
    }
    /// The current instance's viewer, its layout drawn by `ui`, a proof open.
    test::FakeViewer& openViewer()
    {
        getCurrentViewerInstance()->createViewer();
        test::FakeViewer& viewer = *side.viewers.back();
        viewer.layoutMaster = ui;
        viewer.image = std::make_shared<test::FakeProofImage>(side.log);
        return viewer;
    }
    bool send(const ProcessMessage& message) { return indirectV8Handler_Execute(current.browser, 0, message); }

    test::FakeViewerSide side;
    test::RecordingExports calibrator;
    test::CurrentBrowser current;
    std::shared_ptr<test::UIThreadMaster> ui = std::make_shared<test::UIThreadMaster>();
};

struct ViewerRow {
    ProcessMessage message;
    std::vector<std::string> reaches;
};

const ViewerRow kViewerRows[] = {
    {{"viewer_loginStatusCallback", {std::string("ok")}}, {"onLoginStatus(ok)"}},
    {{"viewer_setImageLockedCallback", {true}}, {"setImageLocked(1)"}},
    {{"viewer_calculateSignoffCallback", {std::string("a"), std::string("b")}}, {"onSignoffCalculated([a][b])"}},
    {{"viewer_spotsUpdatedCallback", {}}, {"onSpotsUpdated"}},
    {{"viewer_colorLibUpdatedReturn", {}}, {"addAdaptedColorToLibrary"}},
    {{"viewer_download4PrintURLReady", {std::string("https://s/print.pdf")}},
     {"download4PrintURLReady(https://s/print.pdf)"}},
    {{"viewer_newNoteAddedCallback", {7}}, {"onNewNoteAdded(7)"}},
    {{"webservice_companyPrintProcessesReceived", {std::string("UEs=")}}, {"receiveCompanyPrintProcesses(UEs=)"}},
    {{"viewer_calibrationPluginVersionCallback", {std::string("2.0")}},
     {"calibrator:calibrationPluginVersionCallback"}},
    {{"viewer_viewboothSelectedCallback", {true}}, {"calibrator:viewboothSelectedCallback"}},
    {{"viewer_sensorPluginsFromCalibrator", {}}, {"calibrator:sensorPlugins", "calibrator:setSensorPlugins"}},
    {{"viewer_displayPluginsFromCalibrator", {}}, {"calibrator:displayPlugins", "calibrator:setDisplayPlugins"}},
};

TEST_F(DispatcherThreads, everyViewerRowRunsWholeOnTheViewersUIThread)
{
    // Each row the table gives the viewer's UI thread is one of the cases, and
    // each case is such a row.
    for (const DispatcherRow& row : dispatcherRows()) {
        const bool listed = std::any_of(std::begin(kViewerRows), std::end(kViewerRows),
                                        [&](const ViewerRow& c) { return c.message.name == row.name; });
        EXPECT_EQ(listed, row.thread == RowThread::viewerUI) << row.name << ": " << rowThreadName(row.thread);
    }

    openViewer();
    for (const ViewerRow& row : kViewerRows) {
        SCOPED_TRACE(row.message.name);
        const std::size_t mark = side.log.size();
        ui->hold(true);
        EXPECT_TRUE(send(row.message));
        EXPECT_EQ(side.log.size(), mark) << "it ran on the main loop beside the viewer's frames";
        ui->hold(false);
        ui->drain();
        EXPECT_EQ(std::vector<std::string>(side.log.begin() + std::ptrdiff_t(mark), side.log.end()), row.reaches);
    }
}

// Without a viewer, the main loop owns what a viewer row reaches (the default
// records): the row runs at once, as before any viewer started.
TEST_F(DispatcherThreads, withoutAViewerAViewerRowRunsAtOnce)
{
    EXPECT_TRUE(send({"webservice_companyPrintProcessesReceived", {std::string("UEs=")}}));
    EXPECT_EQ(side.log.back(), "receiveCompanyPrintProcesses(UEs=)");
    EXPECT_TRUE(send({"viewer_loginStatusCallback", {std::string("ok")}}));
    EXPECT_EQ(side.count("onLoginStatus(ok)"), 0u) << "no viewer: nothing to tell";
}

// A main-loop row that hands the viewer an action (a proof update for its
// layout) hands it to the viewer's UI thread too; a widget's reply goes to
// the widget's own queue at once.
TEST_F(DispatcherThreads, actionsForTheViewerWaitForItsUIThreadAndWidgetRepliesDoNot)
{
    test::FakeViewer& viewer = openViewer();
    const auto widget = std::static_pointer_cast<test::FakeLayerMaster>(
        getCurrentViewerInstance()->addImageView(std::make_shared<ShellView>(), "papers", 0));
    ui->hold(true);
    EXPECT_TRUE(send({"viewer_updateNotesCallback", {std::string("<notes/>")}}));
    EXPECT_TRUE(send({"papersWidget_getAsyncDataReturn", {std::string("<x/>")}}));
    EXPECT_TRUE(viewer.layoutActions.empty()) << "the main loop reached the viewer's layout";
    EXPECT_EQ(widget->actions, (std::vector<std::string>{"getAsyncDataReturn(<x/>)"}));
    ui->hold(false);
    ui->drain();
    EXPECT_EQ(viewer.layoutActions, (std::vector<std::string>{"updateNotesCallback(PG5vdGVzLz4=)"}));
}

} // namespace
} // namespace orvane
