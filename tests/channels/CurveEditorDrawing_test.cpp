// The curve editor drawn for real on Mesa's software rasteriser: the docked
// dialog's curve and markers read back, and the points dragged, pressed
// twice and read out through the view's mouse events.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "ChannelsFixture.h"
#include "ui/renders/UIImage.h"

namespace orvane {
namespace {

// Opens a docked curve editor, sends mouse events to the UI layer and checks the results at three
// levels: pixels read back from the target, the editor's point arrays, and the curve text stored
// in the image's process. The fixture builds all of this anew for each test. Marker positions come
// from the laid-out geometry, so a frame has to be drawn before a test can aim at a marker. Where
// the time between presses matters, the test replaces the editor's clock, so the speed of the
// machine has no influence.
constexpr int kW = 800, kH = 600;

// Members are built after the base classes and destroyed before them, so the image and then the
// target are gone by the time ChannelsFixture is torn down.
struct EditorDrawing : testing::Test, test::ChannelsFixture {
    EditorDrawing() : target(kW, kH, {0, 0, 0, 1}) {}
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once and the test body is not run, so nothing tries
        // to draw without a context.
        ASSERT_TRUE(target.ready()) << "no GL context: is the test running on a display of its own?";
        master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
        addStored(test::processOf("Demo"));
        // The image refers to the process by the name "Demo"; the tests reach that image's own
        // curves through proof(21).
        image = addImage(21, {"Cyan", "Magenta", "Yellow", "Black", "PANTONE 185 C"}, true, "Demo");
        select(image);
        buildInfoPanel();
        editor().openCurveEditor(false);
        ASSERT_TRUE(dialog());
        draw();
    }
    /// A few frames: the first docks the editor, the next lay it out there.
    void draw()
    {
        for (int frame = 0; frame < 3; ++frame) {
            target.clear();
            uiLayer()->draw();
        }
    }
    // Coordinates are the target's pixels with y growing downwards, so a marker's centre can be
    // used both for the mouse and for reading a pixel.
    qvlViewPoint at(double x, double y) const { return qvlViewPoint(float(x), float(y), false, false, master); }
    // The rectangle is meaningful only once draw() has laid out the dialog. An index without a
    // marker throws from at() instead of reading past the end.
    std::array<double, 2> centre(std::size_t marker)
    {
        const qvlRect r = dialog()->mMarkers.at(marker)->getGeometry()->absoluteRect;
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void press(std::array<double, 2> p) { uiLayer()->mouseButton(true, at(p[0], p[1])); }
    void release(std::array<double, 2> p) { uiLayer()->mouseButton(false, at(p[0], p[1])); }
    void move(double x, double y) { uiLayer()->mouseMoved(at(x, y)); }
    // Integer mean of red, green and blue, from 0 for black to 255 for white; alpha is left out.
    int grey(int x, int y) const
    {
        const auto p = target.pixel(x, y);
        return (p[0] + p[1] + p[2]) / 3;
    }

    test::GLTarget target;
    std::shared_ptr<qvlImg> image;
};

TEST_F(EditorDrawing, theDockedEditorShowsTheDefaultCurvesSeventeenSegmentsAndEighteenMarkers)
{
    const auto editor = dialog();
    EXPECT_TRUE(editor->mDocked);
    EXPECT_TRUE(parts.panels->splineEditorDocked());
    const qvlRect r = editor->getRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, kH) << "docked along the bottom";
    EXPECT_EQ(editor->mSegmentsDrawn, 17);
    ASSERT_EQ(editor->mMarkers.size(), 18u);
    target.savePng(test::screenshotPath("curve-editor-drawing.png"));

    // One pixel of the dialog away from its edges gives the reference brightness against which
    // each segment is compared below.
    const int background = grey(int(r.left) + 400, int(r.top) + 60);
    for (std::size_t i = 0; i < 18; ++i) {
        const auto c = centre(i);
        EXPECT_TRUE(editor->mMarkers[i]->isVisible());
        EXPECT_GT(grey(int(c[0]), int(c[1])), 200) << "marker " << i << " is light at its point";
        // Eighteen markers enclose seventeen segments, so the last marker has no successor to
        // measure towards.
        if (i + 1 < 18) {
            // Between two markers the line is darker than the dialog behind it.
            const auto d = centre(i + 1);
            const int x = int((c[0] + d[0]) / 2), y = int((c[1] + d[1]) / 2);
            int darkest = 255;
            // The midpoint is cut to whole pixels and the line may be slanted, so five rows around
            // it are searched and the darkest one counts.
            for (int dy = -2; dy <= 2; ++dy) darkest = std::min(darkest, grey(x, y + dy));
            EXPECT_LT(darkest, background - 6) << "segment " << i;
        }
    }
    // Evenly spaced on the graph: the points at the width's ends.
    EXPECT_NEAR(centre(0)[0], editor->mGraphLeft, 1);
    EXPECT_NEAR(centre(17)[0], editor->mGraphLeft + editor->mGraphWidth, 1);
}

TEST_F(EditorDrawing, dragsStayWithinTheGraphAndTheirNeighbours)
{
    const auto editor = dialog();
    // Presses a second apart: none is a double click.
    std::uint32_t now = 0;
    // Each reading of the clock moves it on by 1000, well over the 300 ms within which a second
    // press counts as a double click.
    editor->mClock = [&] { return now += 1000; };
    route("toggleFlexoCurveLookLinear()");
    ASSERT_TRUE(editor->mRealCurve);
    draw();
    const double top = editor->mGraphBottom - editor->mGraphHeight, bottom = editor->mGraphBottom;

    // Point 10 (50 %) dragged onto point 11 (60 %) stops just before it.
    press(centre(10));
    ASSERT_EQ(editor->mGrabbedPoint, 10) << centre(10)[0] << "," << centre(10)[1];
    // The mouse goes 40 pixels beyond point 11, yet the point stops at 59, one percent short of
    // that neighbour's 60. The same gap holds on the left, where point 9 at 40 gives a limit of
    // 41.
    move(centre(11)[0] + 40, centre(10)[1]);
    EXPECT_EQ(editor->mPercents[10], 59.0f);
    // Past the graph's edges, still inside the dialog.
    move(centre(9)[0] - 40, top - 30);
    EXPECT_EQ(editor->mPercents[10], 41.0f) << "nor past the left neighbour";
    EXPECT_EQ(editor->mValues[10], 100.0f) << "above the graph";
    // The vertical limit is the graph itself and not a neighbour: 30 pixels above the top gives
    // 100, and 30 below the bottom gives 0.
    move(centre(10)[0], bottom + 30);
    EXPECT_EQ(editor->mValues[10], 0.0f) << "below it";
    release(centre(10));
    EXPECT_FALSE(editor->isPointGrabbed());
    // The text lists x and y in turn, so these twelve characters are the first three points (1,1),
    // (2,2) and (3,3), which dragging point 10 must leave alone.
    EXPECT_EQ(proof(21).printProcess.curves["All"].substr(0, 12), "1|1|2|2|3|3|") << "the release stored the curve";
    const std::vector<CurvePoint> stored = curveTextToPoints(proof(21).printProcess.curves["All"]);
    ASSERT_EQ(stored.size(), 18u);
    EXPECT_EQ(stored[10].y, 0.0f);
    EXPECT_GT(stored[10].x, 40.0f);
    EXPECT_LT(stored[10].x, 60.0f);

    // The first point can go down to 0 %.
    draw();
    press(centre(0));
    // Point 0 has no left neighbour to keep a distance from, so its limit is the graph's edge at
    // exactly 0.
    move(editor->mGraphLeft - 50, centre(0)[1]);
    EXPECT_EQ(editor->mPercents[0], 0.0f);
    release(centre(0));
}

TEST_F(EditorDrawing, twoPressesWithinThreeHundredMillisecondsAskForTheSecondPointsValue)
{
    const auto editor = dialog();
    std::uint32_t now = 50000;
    // This clock stands still until the test moves it. The presses fall at 50000, 50299 and 50599,
    // giving gaps of 299 and 300 on either side of the limit.
    editor->mClock = [&] { return now; };
    // Emptied first, so the exact comparison below sees nothing that was queued while the editor
    // was opened.
    master->clearDelayedActions();
    press(centre(2));
    release(centre(2));
    now += 299;
    press(centre(3));
    EXPECT_FALSE(editor->isPointGrabbed()) << "no drag follows the double click";
    release(centre(3));
    // The two presses hit different points; the time alone makes them a double click, and the
    // action carries the index of the second one.
    EXPECT_EQ(master->delayedActions(), std::vector<std::string>{"editFlexoProcessPercentageStart(3)"});

    master->clearDelayedActions();
    now += 300;
    press(centre(3));
    EXPECT_TRUE(editor->isPointGrabbed());
    release(centre(3));
    EXPECT_TRUE(master->delayedActions().empty()) << "300 ms apart is no double click";
}

TEST_F(EditorDrawing, theReadOutShowsTheHoveredPoint)
{
    const auto editor = dialog();
    // A hidden field yields a marker text instead of its contents, so text left over from an
    // earlier hover cannot pass for a visible read-out.
    const auto text = [&](const char* object) {
        const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(editor->getObject(object));
        const auto field = std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById(std::string(object) + "Text"));
        return field->isVisible() ? field->getText() : std::string("<hidden>");
    };
    // 7.25 is exact in binary, so it is a true tie between 7.2 and 7.3, and the test pins it to
    // 7.2.
    editor->mValues[4] = 7.25f;
    draw();
    move(centre(4)[0], centre(4)[1]);
    draw();
    EXPECT_EQ(text("leftInfo"), "7.2");
    EXPECT_EQ(text("leftPercent"), "5%");
    move(centre(10)[0], centre(10)[1]);
    draw();
    EXPECT_EQ(text("leftInfo"), "50");
    EXPECT_EQ(text("leftPercent"), "50%");
    // The mouse is not moved again: a redraw alone must convert the texts of the point still
    // hovered. 50 percent of 255 is 127.5, shown as 128, and the percent sign goes away.
    editor->mIsRGB = true;
    draw();
    EXPECT_EQ(text("leftInfo"), "128");
    EXPECT_EQ(text("leftPercent"), "128");
    // Outside the dialog the hover stays; over no point inside it goes.
    move(2, 2);
    draw();
    EXPECT_EQ(text("leftInfo"), "128");
    move(editor->getRect().left + 400, editor->getRect().top + 20);
    draw();
    EXPECT_EQ(text("leftInfo"), "<hidden>");

    // Curve values 0-255 stand for percents in these texts.
    EXPECT_EQ(curveValueText(7.25f, false), "7.2");
    EXPECT_EQ(curveValueText(100, true), "255");
}

TEST_F(EditorDrawing, markersPastAShorterCurveAreHiddenAndIgnored)
{
    const auto editor = dialog();
    // Both positions are taken while all eighteen markers are shown, because the shorter curve
    // hides these two and the test still needs to aim at them.
    const auto lastMarker = centre(17);
    const auto fifthMarker = centre(5);
    move(lastMarker[0], lastMarker[1]);
    press(lastMarker);
    ASSERT_EQ(editor->mGrabbedPoint, 17);
    // The curve becomes three points while the last point is held.
    proof(21).printProcess.curves["C"] = test::curveText({{0, 0}, {50, 30}, {100, 100}});
    // Selecting the channel loads the three-point curve. Index 17 no longer exists in it, so the
    // grab and the hover must both be dropped, or later mouse events would index past the arrays.
    route("flexoEditorChannelsSelectionChanged(C)");
    EXPECT_EQ(editor->mGrabbedPoint, -1);
    EXPECT_EQ(editor->mHoverPoint, -1);
    draw();
    EXPECT_EQ(editor->mSegmentsDrawn, 2);
    int shown = 0;
    for (const auto& marker : editor->mMarkers) shown += marker->isVisible();
    EXPECT_EQ(shown, 3);
    move(fifthMarker[0], fifthMarker[1]);
    EXPECT_EQ(editor->mHoverPoint, -1) << "a hidden marker is not hovered";
    release(lastMarker);

    // No value popup past the points or on an empty curve.
    route("editFlexoProcessPercentageStart(7)");
    EXPECT_FALSE(editor->mValueWindow);
    EXPECT_FALSE(editor->mBoxOpen);
    // Values and percents are parallel arrays with one entry per point, so they are emptied
    // together.
    editor->mValues.clear();
    editor->mPercents.clear();
    route("editFlexoProcessPercentageStart(0)");
    EXPECT_FALSE(editor->mValueWindow);
    draw();
    // The number of segments is one less than the number of points, but an empty curve must give 0
    // and not wrap below it.
    EXPECT_EQ(editor->mSegmentsDrawn, 0);
}

} // namespace
} // namespace orvane
