// What the calibrator exports hand back to the desktop viewer (the plug-in
// lists, the calibrator's version, a booth selection's result) reaches it on
// its UI thread. The test's thread is the main loop, where the page's rows
// and the calibrator commands call these; the viewer's layout master has a
// UI thread of its own, held while the calls are made.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ViewerFakes.h"
#include "calibration/run/exports/BoothExports.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "shell/ViewerInstance.h"

namespace orvane {
namespace {

class ViewerHandBack : public test::ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        prepareViewerInstance(nullptr);
        getCurrentViewerInstance()->createViewer();
        side.viewers.back()->layoutMaster = ui;
        side.log.clear();
    }
    test::FakeViewerSide side;
    std::shared_ptr<test::UIThreadMaster> ui = std::make_shared<test::UIThreadMaster>();
};

TEST_F(ViewerHandBack, listsTheVersionAndTheBoothsResultWaitForTheViewersUIThread)
{
    const char* names[] = {"BENQ Monitor", "Generic", nullptr};
    const char* sensors[] = {"i1Display", nullptr};
    struct Row {
        const char* call;
        std::function<void()> run;
        std::string reaches;
    };
    const Row rows[] = {
        {"setDisplayPlugins", [&] { setDisplayPlugins(names); }, "setDisplayPlugins(BENQ Monitor,Generic)"},
        {"setSensorPlugins", [&] { setSensorPlugins(sensors); }, "setSensorPlugins(i1Display)"},
        {"calibrationPluginVersionCallback", [] { calibrationPluginVersionCallback("2.0"); },
         "setCalibratorVersionText(2.0)"},
        {"viewboothSelectedCallback", [] { viewboothSelectedCallback(true); }, "onViewboothSelected(1)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        side.log.clear();
        ui->hold(true);
        row.run();
        EXPECT_TRUE(side.log.empty()) << "the main loop changed the viewer's UI";
        ui->hold(false);
        ui->drain();
        EXPECT_EQ(side.log, (test::CallLog{row.reaches})) << "the texts were copied for the hand-over";
    }
}

} // namespace
} // namespace orvane
