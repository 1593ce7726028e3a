// The measurement panel drawn for real on Mesa's software rasteriser into an
// 800 x 600 framebuffer and read back: its background down the right edge,
// the measured box's light grey with the value rows written into it, and the
// "Lab:" strip.

#include <array>
#include <filesystem>
#include <fstream>


#include "MeasPanelFixture.h"
#include "OwnDisplayDrawing.h"
#include "calibration/ui/measure/MeasMediaSets.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "ui/lists/ColorPickers.h"
#include "ui/renders/BoxRenders.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct MeasPanelDrawing : OwnDisplayDrawing<MeasPanelFixture> {
    MeasPanelDrawing() { viewer->config.panelLocked = true; }
};

bool near(const std::array<int, 3>& c, int r, int g, int b, int tolerance = 6)
{
    return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
}

} // namespace

TEST_F(MeasPanelDrawing, theBackgroundAndTheValueBoxesAreDrawn)
{
    theMeasSettings().certificationMode = false;
    const auto panel = build();
    ASSERT_TRUE(panel);
    theMeasSettings().measureIntoMeasured = true;
    panel->referenceLab = {50, 0, 0};
    panel->showValues(60, 10, -20);
    panel->setLabInfo("L(60) A(10) B(-20)");
    const std::vector<std::uint8_t> f = frame();
    target.savePng(screenshotPath("calibration-measurement-panel.png"));

    // The panel takes the right 450 pixels: the viewer's blue stays left of it.
    EXPECT_EQ(at(f, 100, 300), (std::array<int, 3>{0, 0, 64}));
    const std::array<int, 3> background = at(f, 800 - 440, 560);
    EXPECT_NE(background, (std::array<int, 3>{0, 0, 64})) << "the panel's background";
    // The measured box (60 % grey) at x 20 .. 220, y 215 .. 300 of the panel.
    const int left = 800 - 450;
    const int grey = count(f, left + 22, 217, left + 218, 298, [](auto c) { return near(c, 153, 153, 153); });
    EXPECT_GT(grey, 196 * 81 * 6 / 10) << "mostly its grey";
    // Its rows are written in black.
    const int ink = count(f, left + 30, 235, left + 218, 278, [](auto c) { return c[0] < 60 && c[1] < 60 && c[2] < 60; });
    EXPECT_GT(ink, 40) << "the Lab and XYZ rows";
    // The "Lab:" strip (20 % grey) with its white text.
    EXPECT_TRUE(near(at(f, left + 400, 100), 51, 51, 51)) << "the strip";
    const int white = count(f, left + 10, 98, left + 300, 118, [](auto c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; });
    EXPECT_GT(white, 30) << "the read-out text";
}

TEST_F(MeasPanelDrawing, clicksReachTheTypeRadioAndTheInstrumentSelectorsRows)
{
    const auto panel = build();
    ASSERT_TRUE(panel);
    (void)frame(2);
    const int left = 800 - 450;
    const auto click = [this](int x, int y) {
        master->handleMouseEvent(0, x, y);
        master->handleMouseEvent(1, x, y);
        (void)frame(2);
        for (int pass = 0; pass < 3; ++pass) master->runDelayedActions();
    };
    posted.clear();
    // Where the demo tour presses: "Spots Adjustment", the selector, its seventh row.
    click(left + 150, 144);
    click(left + 120, 175);
    EXPECT_TRUE(combo("sensorsCombo")->isOpen());
    target.savePng(screenshotPath("calibration-measurement-sensors.png"));
    click(left + 120, 342);
    EXPECT_EQ(posted, (std::vector<std::string>{"measTypeOption(Spots Adjustment)", "sensorsCombo.changedTo(i1Display Pro)"}));
}

TEST_F(MeasPanelDrawing, theStripsSwatchesShowTheSetsDisplayColours)
{
    namespace fs = std::filesystem;
    // A set through press and display profiles the conversion can open.
    const fs::path resources = freshDir("strip-resources");
    const std::string keptResources = viewerResourcesFolder();
    setViewerResourcesFolder(resources.string());
    fs::create_directories(resources / "Verification");
    const ConvertingProfiles profiles(resources);
    ASSERT_TRUE(profiles.saved);
    {
        std::ofstream set(resources / "Verification" / "W.cie");
        set << "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
               "END_DATA_FORMAT\nNUMBER_OF_SETS 4\nBEGIN_DATA\n1 0 0 0 0 95 0 0\n2 100 0 0 0 55 -37 -50\n"
               "3 0 100 0 0 48 74 -3\n4 0 0 0 100 20 0 0\nEND_DATA\n";
    }
    theMeasSettings().certificationMode = true;
    const auto image = std::make_shared<qvlImg>(viewer);
    viewer->selected = image;
    const auto panel = build();
    ASSERT_TRUE(panel);
    chooseMediaSet(*panel, (resources / "Verification" / "W.cie").string());
    const auto strip = std::dynamic_pointer_cast<qvlUIObjectColorStrip>(panel->getObject("mediaSetStrip"));
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->mSwatches.size(), 4u);
    const std::vector<std::uint8_t> f = frame();
    target.savePng(screenshotPath("measurement-strip.png"));
    const measSession& session = theMeasSession();
    for (std::size_t i = 0; i < 4; ++i) {
        const qvlRect r = strip->mSwatches[i]->mGeometry.absoluteRect;
        const std::array<int, 3> got = at(f, int((r.left + r.right) / 2), int((r.top + r.bottom) / 2));
        const Triple& want = session.displayRGB[i];
        EXPECT_TRUE(near(got, int(want[0]), int(want[1]), int(want[2]), 3))
            << i << ": " << got[0] << "," << got[1] << "," << got[2] << " for " << want[0] << "," << want[1] << ","
            << want[2];
    }
    EXPECT_GT(session.displayRGB[0][0], 200.0f) << "the paper";
    setViewerResourcesFolder(keptResources);
}
