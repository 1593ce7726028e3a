// The calibration dialogs drawn for real on Mesa's software rasteriser into
// an 800 x 600 framebuffer and read back: the Monitor Status dialog's title
// bar and red status text, the calibrate dialog's rows; and what the
// pointer reaches while a dialog is open.

#include <algorithm>
#include <array>

#include "CalibrationUIFixture.h"
#include "OwnDisplayDrawing.h"
#include "calibration/ui/measure/MeasReport.h"
#include "calibration/ui/measure/MeasState.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct DialogsDrawing : OwnDisplayDrawing<CalibrationUIFixture> {
    DialogsDrawing()
    {
        listDisplays({"Display A 1"});
        viewer->config.lastDisplayPlugin = "Other";
    }
    /// The queue's passes (a click's action waits behind a redraw).
    void runActions()
    {
        for (int pass = 0; pass < 3; ++pass) master->runDelayedActions();
    }
    NamedDisplays displays{{"Display A"}};
};

bool isRed(const std::array<int, 3>& c) { return c[0] > 170 && c[1] < 80 && c[2] < 80; }
bool isBright(const std::array<int, 3>& c) { return c[0] > 170 && c[1] > 170 && c[2] > 170; }
bool isDarkGrey(const std::array<int, 3>& c)
{
    return c[0] > 12 && c[0] < 60 && std::abs(c[0] - c[1]) < 6 && std::abs(c[1] - c[2]) < 12;
}

} // namespace

TEST_F(DialogsDrawing, theMonitorStatusDialogShowsItsTitleBarAndARedStatus)
{
    ui().openMonitorStatusDialog();
    // No profile for the proof: "Not Calibrated ..." in red.
    ASSERT_EQ(field("calibrateStatus", "CalibratelabelsBox", "status")->getText(),
              "Not Calibrated - Profile for the proof target does not exist");
    const std::vector<std::uint8_t> f = frame();
    target.savePng(screenshotPath("calibration-monitor-status.png"));

    // The box spans 150 to 650 (50% - 250 to 50% + 250) and 150 to 450.
    EXPECT_TRUE(isDarkGrey(at(f, 160, 300))) << "the box";
    EXPECT_EQ(at(f, 100, 300), (std::array<int, 3>{0, 0, 64})) << "the backdrop draws nothing";
    // The title bar: dark grey along its row, its caption bright.
    EXPECT_GT(count(f, 150, 152, 650, 176, isDarkGrey), 500 * 24 / 2);
    EXPECT_GT(count(f, 150, 152, 650, 176, isBright), 20) << "the caption";
    // The status value field (x 275 to 615, y 221 to 243) holds red text.
    EXPECT_GT(count(f, 275, 221, 615, 243, isRed), 50);
    EXPECT_EQ(count(f, 150, 178, 270, 450, isRed), 0) << "the labels are white";
}

TEST_F(DialogsDrawing, theCalibrateDialogShowsItsRowsUncut)
{
    viewer->proofParameters()->lumValue = 160;
    ui().openCalibrateDialog(false);
    ui().setCalibrationSetupText("Checking Sensor Connection...");
    const std::vector<std::uint8_t> f = frame();
    target.savePng(screenshotPath("calibration-calibrate-dialog.png"));
    // The box spans 150 to 650 and 124 (50% - 176) to 450.
    EXPECT_TRUE(isDarkGrey(at(f, 160, 300)));
    // "D50 (standard proofing)" and the luminance stand right of their
    // labels, at x 275 to 615: their text is drawn, not cut at the labels box.
    EXPECT_GT(count(f, 280, 199, 600, 221, isBright), 40) << "the colour temperature's value";
    EXPECT_GT(count(f, 280, 225, 400, 247, isBright), 10) << "the luminance's value";
}

TEST_F(DialogsDrawing, whileADialogIsOpenThePointerReachesNothingBehindIt)
{
    viewer->buildToolbar();
    frame(1);
    // The toolbar's calibrate button, behind the dialog's backdrop.
    const auto button = std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar()->getObject("calibrate"));
    ASSERT_TRUE(button);
    const qvlRect r = button->getBounds();
    const int x = int(r.left + r.width() / 2), y = int(r.top + r.height() / 2);

    ui().openMonitorStatusDialog();
    frame(1);
    posted.clear();
    EXPECT_TRUE(master->handleMouseEvent(0, x, y)) << "the backdrop takes the press";
    master->handleMouseEvent(1, x, y);
    runActions();
    EXPECT_TRUE(std::none_of(posted.begin(), posted.end(),
                             [](const std::string& a) { return a.find("calibrate()") != std::string::npos; }));

    // CANCEL is the dialog's own: pressed, it posts once.
    const auto cancel = std::dynamic_pointer_cast<qvlUIObjectRect>(object("calibrateStatus", "calibrateStatusCancelButton"));
    const qvlRect c = cancel->getBounds();
    for (int press = 0; press < 2; ++press) {
        master->handleMouseEvent(0, int(c.left + c.width() / 2), int(c.top + c.height() / 2));
        master->handleMouseEvent(1, int(c.left + c.width() / 2), int(c.top + c.height() / 2));
    }
    runActions();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), "cancelCalibrateStatus()"), 1);

    ui().removeCalibrateStatusDialog();
    frame(1);
    posted.clear();
    master->handleMouseEvent(0, x, y);
    master->handleMouseEvent(1, x, y);
    runActions();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "calibrate()"), posted.end()) << "closed, the toolbar is reached";
}

TEST_F(DialogsDrawing, theCertificationReportShowsItsVerdictInItsColour)
{
    viewer->layerMaster = master;
    viewer->publishLayerMaster();
    for (const bool passed : {true, false}) {
        SCOPED_TRACE(passed);
        measSession& session = theMeasSession();
        session.mediaSetName = "Demo Wedge";
        session.sourceProfileName = "press.icc";
        session.tolerance = 4.0f;
        session.meanDeltaE = passed ? 1.5f : 4.0f;
        showCertificationReport(*viewer);
        const std::vector<std::uint8_t> f = frame();
        if (passed) target.savePng(screenshotPath("certification-report-dialog.png"));
        // The verdict field: 310 to 410 right of the box's left edge (150), 71 to 93 below its top (150).
        const auto green = [](const std::array<int, 3>& c) { return c[1] > 90 && c[0] < 60 && c[2] < 60; };
        EXPECT_GT(count(f, 460, 221, 560, 243, passed ? green : isRed), 20);
        EXPECT_EQ(count(f, 460, 221, 560, 243, passed ? isRed : green), 0);
        EXPECT_GT(count(f, 150, 221, 410, 243, isBright), 20) << "the mean and its label";
        viewer->removeGroup("showValidationReport");
    }
    resetMeasurementStateForTest();
}
