// The two-corner shapes and the measure without drawing: corners, frames,
// handles, hit tests, moving, end-point snapping and the measure's numbers.

#include "AnnotationTestSupport.h"

namespace orvane {
namespace {

using test::AnnotationFixture;

// Arguments follow qvlRect's order, top, left, bottom, right, while the points in these tests are
// given as x, y. So rectangle(f, 100, 100, 400, 500) is 400 wide and 300 high. The shape lands in
// node "1", and addRect clears the selection afterwards.
std::shared_ptr<qvlAnnotationRectangle> rectangle(AnnotationFixture& f, double top, double left, double bottom,
                                                  double right)
{
    return f.addRect("1", top, left, bottom, right);
}

TEST(AnnotationShapes, aShapeDrawnBackwardsIsOrderedOnRelease)
{
    AnnotationFixture f;
    const auto rect = rectangle(f, 0, 0, 0, 0);
    // The press is the lower right corner and the end point the upper left one, so both axes run
    // backwards until the release.
    rect->startAt(300, 200);
    rect->setEndPoint(100, 50);
    // The raw corners keep the order of drawing; the frame checked below is ordered as top 50,
    // left 100, bottom 200, right 300. Code that needs ordered corners before the release has to
    // read mImageRect.
    EXPECT_EQ((std::array{rect->mX1, rect->mY1, rect->mX2, rect->mY2}), (std::array{300.f, 200.f, 100.f, 50.f}));
    EXPECT_TRUE(rect->isCreating());
    EXPECT_EQ(rect->mImageRect, (qvlRect{50, 100, 200, 300})) << "the frame is ordered all along";
    // The frame is 200 wide and 150 high, and 5 % of 150 is 7.5.
    EXPECT_FLOAT_EQ(rect->mHandleSize, 7.5f) << "5 % of the smaller side";
    // Switched on by hand so that the check after normaliseCorners() can see it being cleared.
    rect->mShowPointerCross = true;
    rect->normaliseCorners();
    EXPECT_EQ((std::array{rect->mX1, rect->mY1, rect->mX2, rect->mY2}), (std::array{100.f, 50.f, 300.f, 200.f}));
    EXPECT_FALSE(rect->mShowPointerCross);
    EXPECT_TRUE(rect->isCreating()) << "only a rectangle given whole ends creating";
}

TEST(AnnotationShapes, aLargeShapeIsHitOnItsFrameWithinTheHandleSize)
{
    // 400 x 300 view pixels at zoom 1: the middle 75 pixels in from each edge
    // lets the pointer through; the handle size is 15.
    AnnotationFixture f;
    const auto rect = rectangle(f, 100, 100, 400, 500);
    // The rows sit in pairs on either side of a limit. With the top edge at 100, y 174 is still on
    // the frame and 175 is not. With the left edge at 100 and a reach of 15, x 85 hits and 84
    // misses. The far side is half open: the bottom edge is 400, so 414 hits and 415 misses.
    const struct {
        const char* why;
        float x, y;
        bool hit;
    } cases[] = {
        {"100 pixels inside every edge", 300, 250, false},
        {"on the left edge", 100, 250, true},
        {"74 pixels inside the top edge", 300, 174, true},
        {"75 pixels inside the top edge", 300, 175, false},
        {"15 image pixels left of the edge", 85, 250, true},
        {"16 image pixels left of the edge", 84, 250, false},
        {"15 below the bottom edge is outside (the end is open)", 300, 415, false},
        {"14 below the bottom edge", 300, 414, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // At zoom 1 with the identity geometry, view and image pixels have the same numbers, so
        // one table can serve the test that takes a view point and the one that takes whole
        // coordinates.
        EXPECT_EQ(rect->hitTest(f.display(c.x, c.y)), c.hit);
        EXPECT_EQ(rect->containsPoint(int(c.x), int(c.y), false), c.hit);
    }
}

TEST(AnnotationShapes, aThinShapeGetsTenViewPixelsOfTolerance)
{
    AnnotationFixture f;
    f.setZoom(0.5f); // two view pixels are 4 image pixels
    // The shape is 1 wide and 200 high. Its horizontal reach is 40 plus a handle size of 0.05,
    // hence 40.05: the probes at 40.0 hit and the one at 40.2 misses.
    const auto rect = rectangle(f, 100, 100, 300, 101);
    // Handle size 5 % of 1 pixel, plus 10 x 4 horizontally.
    EXPECT_TRUE(rect->hitTest(f.display(100 - 40.0f, 200)));
    EXPECT_FALSE(rect->hitTest(f.display(100 - 40.2f, 200)));
    EXPECT_TRUE(rect->hitTest(f.display(101 + 40.0f, 200)));
}

TEST(AnnotationShapes, handlesAreFoundCornersFirstWithinTheRadius)
{
    // The angle tells which handle was found: 45 is the top-left corner, -90 the right edge and
    // 180 the bottom edge. The reach depends on the shape's size: at 300 pixels an offset of 19
    // grabs and 20 does not, at 60 pixels an offset of 9 is already too far.
    const struct {
        const char* why;
        double size;
        int x, y;
        bool grabbed;
        float angle;
    } cases[] = {
        {"the top-left corner of a large shape", 300, 112, 112, true, 45},
        {"19 pixels off a large shape's corner", 300, 100, 119, true, 45},
        {"20 pixels off is too far", 300, 100, 120, false, 0},
        {"a small shape's corner has 8 pixels", 60, 105, 105, true, 45},
        {"9 pixels off a small shape's corner", 60, 100, 109, false, 0},
        {"the middle of the right edge", 300, 398, 250, true, -90},
        {"the middle of the bottom edge", 300, 250, 401, true, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        AnnotationFixture f;
        // The square starts at 100, so a size of 300 puts the right and bottom edges at 400 and
        // their middles at 250. The pointer at 398, 250 is therefore 2 pixels off the right
        // handle.
        const auto rect = rectangle(f, 100, 100, 100 + c.size, 100 + c.size);
        rect->grabHandle(c.x, c.y);
        EXPECT_EQ(rect->mHandleHover, c.grabbed);
        // The angle of a row that grabs nothing is a filler, so it is compared after a hit alone.
        if (c.grabbed) {
            EXPECT_FLOAT_EQ(rect->mHandleAngle, c.angle);
        }
    }
    // The top-left corner wins over the top middle when both are in reach.
    AnnotationFixture f;
    // On a 20 pixel square the top middle is at 110, 100, so the pointer at 105, 100 is 5 pixels
    // from it and 5 from the corner. Distance cannot decide here; the order of the search does.
    const auto rect = rectangle(f, 100, 100, 120, 120);
    rect->grabHandle(105, 100);
    EXPECT_FLOAT_EQ(rect->mHandleAngle, 45);
    // The handle point is the corner itself, not the place where the pointer grabbed it.
    EXPECT_EQ(rect->mHandlePoint, (std::array{100.f, 100.f}));
}

TEST(AnnotationShapes, draggingAHandlePastTheOppositeEdgeTurnsTheShapeOver)
{
    AnnotationFixture f;
    const auto rect = rectangle(f, 100, 100, 300, 300);
    rect->grabHandle(100, 200); // the middle of the left edge
    ASSERT_FLOAT_EQ(rect->mHandleAngle, 90);
    // The press is exactly on the handle, so the dragged edge lands on the pointer's x with no
    // offset to carry along.
    rect->beginDrag(100, 200);
    rect->dragHandle(150, 200);
    EXPECT_EQ(rect->mImageRect, (qvlRect{100, 150, 300, 300})) << "the left edge follows";
    // The pointer passes the fixed right edge at 300. That edge becomes the left one, the dragged
    // edge becomes the right one at 400, and the handle's angle turns from 90 to -90.
    rect->dragHandle(400, 210);
    EXPECT_FLOAT_EQ(rect->mHandleAngle, -90) << "now the right edge's handle";
    EXPECT_EQ(rect->mImageRect, (qvlRect{100, 300, 300, 400}));
    // The corners are put in order again during the drag, not just the frame, so corner 1 is now
    // the edge that stayed still.
    EXPECT_EQ(rect->mX1, 300);
    EXPECT_EQ(rect->mX2, 400);
    EXPECT_EQ(rect->mHandlePoint, (std::array{400.f, 200.f})) << "a side handle keeps its y";
    // Moving back to 350 stays right of the fixed edge at 300, so the shape does not turn over
    // again and the same edge goes on following the pointer.
    rect->dragHandle(350, 210);
    EXPECT_EQ(rect->mImageRect, (qvlRect{100, 300, 300, 350})) << "and keeps dragging that edge";

    // The top-left corner past both edges becomes the bottom-right one.
    AnnotationFixture g;
    const auto other = rectangle(g, 100, 100, 200, 200);
    other->grabHandle(100, 100);
    other->beginDrag(100, 100);
    // Both axes cross at once: x goes from 100 to 250 and y from 100 to 260, past the old right
    // and bottom edges at 200. The old bottom-right corner at 200, 200 stays and becomes the
    // top-left one.
    other->dragHandle(250, 260);
    EXPECT_FLOAT_EQ(other->mHandleAngle, -135);
    EXPECT_EQ(other->mImageRect, (qvlRect{200, 200, 260, 250}));
}

TEST(AnnotationShapes, movingMovesTheCornersByWholeDocumentPixels)
{
    AnnotationFixture f;
    const auto rect = rectangle(f, 10, 20, 110, 220);
    // The movement is cut toward zero, not the resulting position. 10.7 becomes 10 and gives x 30;
    // -3.2 becomes -3 and gives y 7, where cutting the position 6.8 would give 6. Both corners get
    // the same whole step, so the size stays 200 x 100.
    rect->setPosition(f.display(20 + 10.7f, 10 - 3.2f), false);
    EXPECT_EQ((std::array{rect->mX1, rect->mY1, rect->mX2, rect->mY2}), (std::array{30.f, 7.f, 230.f, 107.f}));
    EXPECT_TRUE(f.view.master->needsDisplay());

    // Dragged along the image by the pointer's movement since the press.
    const auto dragged = rectangle(f, 10, 20, 110, 220);
    // The press is inside the shape, away from its corner. The pointer then moves by 10 and 20,
    // which takes corner 1 from 20, 10 to 30, 30 instead of making it jump to the pointer.
    dragged->beginImageDrag(25, 12);
    dragged->dragTo(35, 32);
    EXPECT_EQ((std::array{dragged->mX1, dragged->mY1, dragged->mX2}), (std::array{30.f, 30.f, 230.f}));
    EXPECT_TRUE(dragged->mMoved);
}

TEST(AnnotationMeasure, aLineSnapsToTheAxesOrFortyFiveDegrees)
{
    // The start is 100, 100, and the ratio of dx to dy picks the axis. A diagonal takes the
    // shorter side for both: 200, 160 is 100 by 60 away and ends at 160, 160; 40, 10 is -60 by -90
    // away and ends at 40, 40. The last row has a dy of 0, where the ratio has no finite value.
    const struct {
        int x, y;
        std::array<float, 2> end;
        int axis;
    } cases[] = {
        {300, 150, {300, 100}, qvlAnnotationMeasure::kHorizontal}, // dx/dy 4
        {130, 200, {100, 200}, qvlAnnotationMeasure::kVertical},   // 0.3
        {200, 160, {160, 160}, qvlAnnotationMeasure::kDiagonal},   // 1.67, dy < dx
        {40, 10, {40, 40}, qvlAnnotationMeasure::kDiagonal},       // up and left, dx < dy
        {300, 100, {300, 100}, qvlAnnotationMeasure::kHorizontal}, // dy 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        AnnotationFixture f;
        f.layer->addNode("1");
        auto m = std::dynamic_pointer_cast<qvlAnnotationMeasure>(f.layer->createAnnotation("measure", {}));
        // Set before the points are given, because setEndPoint() does the snapping and a new
        // measure starts as an area, which is not snapped.
        m->mLineMode = true;
        m->startAt(100, 100);
        m->setEndPoint(c.x, c.y);
        EXPECT_EQ((std::array{m->mX2, m->mY2}), c.end);
        EXPECT_EQ(m->mAxis, c.axis);
    }
    // An area measure (the tool's) takes the point unchanged.
    AnnotationFixture f;
    f.layer->addNode("1");
    auto area = std::dynamic_pointer_cast<qvlAnnotationMeasure>(f.layer->createAnnotation("measure", {}));
    area->startAt(100, 100);
    area->setEndPoint(300, 150);
    EXPECT_EQ((std::array{area->mX2, area->mY2}), (std::array{300.f, 150.f}));
}

TEST(AnnotationMeasure, theNumbersFollowTheUnitAndTheResolution)
{
    // First row: 500 pixels at 300 dpi are 42.33 mm. Digits are cut, not rounded: 2 by 1 inches
    // has a diagonal of 2.236 and reads 2.23. In pixels the area uses the cut sides, 150 x 20 =
    // 3000, while the length comes from the uncut ones, 152.05 shown as 152. The "72.0f" rows show
    // that the trailing letter does not spoil the resolution.
    const struct {
        const char* why;
        double width, height;
        bool line;
        const char* unit;
        const char* dpi;
        const char* text;
    } cases[] = {
        {"a 300 x 400 line in millimetres at 300 dpi", 300, 400, true, "Millimeters", "300",
         "Length=     42.33 (mm)\nArea=    860.21 (mm2)\n"},
        {"pixels are cut to whole ones", 150.7, 20.2, false, "Pixels", "72.0f",
         "Length=       152 (px)\nArea=      3000 (px2)\n"},
        {"inches at the default 72 dpi", 144, 72, false, "Inches", "72.0f", "Length=      2.23 (in)\nArea=         2 (in2)\n"},
        {"centimetres", 100, 0, false, "Centimeters", "254", "Length=         1 (cm)\nArea=         0 (cm2)\n"},
        {"an unknown unit: pixels without a suffix", 10.5, 0, false, "Furlongs", "72", "Length=      10.5 ()\nArea=         0 (2)\n"},
        // A resolution that is none would divide by zero or by infinity.
        {"a resolution of 0 keeps pixels", 300, 400, true, "Millimeters", "0",
         "Length=       500 (px)\nArea=    120000 (px2)\n"},
        {"a resolution that is no number keeps pixels", 300, 400, true, "Inches", "abc",
         "Length=       500 (px)\nArea=    120000 (px2)\n"},
        {"an infinite resolution keeps pixels", 300, 400, true, "Inches", "inf",
         "Length=       500 (px)\nArea=    120000 (px2)\n"},
        {"a negative resolution keeps pixels", 300, 400, true, "Inches", "-72",
         "Length=       500 (px)\nArea=    120000 (px2)\n"},
        {"large numbers in the shortest form", 2000000, 1000, false, "Pixels", "72",
         "Length=     2e+06 (px)\nArea=     2e+09 (px2)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        AnnotationFixture f;
        // Unit and resolution are properties of the master, shared by its measures, so they are
        // set before the text is asked for.
        f.view.master->setGlobalProperty("measurementsUnit", c.unit);
        f.view.master->setGlobalProperty("imageDPI", c.dpi);
        f.layer->addNode("1");
        auto m = std::dynamic_pointer_cast<qvlAnnotationMeasure>(
            f.layer->createAnnotation("measure", {0, 0, c.height, c.width}));
        m->mLineMode = c.line;
        EXPECT_EQ(m->getValueText(), c.text);
    }
}

TEST(AnnotationMeasure, theLabelHasARowPerQuantity)
{
    AnnotationFixture f;
    f.layer->addNode("1");
    auto m = std::dynamic_pointer_cast<qvlAnnotationMeasure>(f.layer->createAnnotation("measure", {0, 0, 20.2, 150.7}));
    // The height goes in as the base and comes back grown by 10 for each row: 16 + 2 x 10 = 36 for
    // length and area.
    int width = 180, height = 16;
    EXPECT_EQ(m->buildLabel(true, width, height),
              "<root boxWidth='180' boxHeight='36'>"
              "<textField align='right' width='60' text='Length:'/>"
              "<textField align='right' width='60' text='       152'/>"
              "<textField align='left' width='50' endl='true' text=' (px)'/>"
              "<textField align='right' width='60' text='Area:'/>"
              "<textField align='right' width='60' text='      3000'/>"
              "<textField align='left' width='50' endl='true' text=' (px2)'/>"
              "</root>");
    EXPECT_EQ(height, 36);

    m->mLineMode = true;
    // The call above wrote 36 into the variable, so it has to be put back before the next label.
    // With the length row alone the result is 16 + 10 = 26.
    height = 16;
    const std::string line = m->buildLabel(true, width, height);
    EXPECT_EQ(height, 26);
    EXPECT_EQ(line.find("Area:"), std::string::npos);
    EXPECT_NE(m->getValueText().find("Area="), std::string::npos) << "the plain text keeps both lines";

    // The label is a child made once; changing the unit relabels it.
    m->updateLabel(false);
    ASSERT_EQ(m->mChildren.size(), 1u);
    const auto label = std::dynamic_pointer_cast<qvlTooltip>(m->mChildren[0]);
    ASSERT_TRUE(label);
    // The tooltip's box has the 26 of a single row, since the measure is still in line mode.
    EXPECT_EQ(label->mBox, (qvlRect{0, 0, 26, 180}));
    // No updateLabel() follows: setting the property on the master is enough to reach the existing
    // label.
    f.view.master->setGlobalProperty("measurementsUnit", "Inches");
    EXPECT_NE(label->mMarkup.find("(in)"), std::string::npos);
    EXPECT_EQ(m->mChildren.size(), 1u);
}

TEST(AnnotationMeasure, theDeleteButtonSitsOnTheUpperEndOfADiagonal)
{
    AnnotationFixture f;
    f.layer->addNode("1");
    auto m = std::dynamic_pointer_cast<qvlAnnotationMeasure>(f.layer->createAnnotation("measure", {100, 100, 200, 200}));
    m->mLineMode = true;
    float at[2];
    // Despite its name, getSize() is read here as a position: at[0] is x and at[1] is y. The
    // caller provides room for two floats.
    m->getSize(at);
    EXPECT_EQ((std::array{at[0], at[1]}), (std::array{100.f, 100.f})) << "down to the right: upper end on the left";
    // This line runs up to the right with dx and dy both 100 long, so the diagonal snap leaves its
    // end point as it is.
    m->startAt(100, 200);
    m->setEndPoint(200, 100);
    m->getSize(at);
    EXPECT_EQ((std::array{at[0], at[1]}), (std::array{200.f, 100.f}));
    m->mLineMode = false;
    m->initWithRect(100, 100, 200, 200);
    m->getSize(at);
    EXPECT_EQ((std::array{at[0], at[1]}), (std::array{200.f, 100.f})) << "an area: the frame's top right";
}

TEST(AnnotationMeasure, theGrabbedEndIsAlwaysCornerTwo)
{
    AnnotationFixture f;
    f.layer->addNode("1");
    auto m = std::dynamic_pointer_cast<qvlAnnotationMeasure>(f.layer->createAnnotation("measure", {100, 100, 200, 300}));
    // The measure runs from 100, 100 to 300, 200. Grabbing near its start swaps the two ends, so
    // the drag code can move corner 2 whichever end was taken.
    m->grabHandle(105, 95); // near corner 1
    ASSERT_TRUE(m->mHandleHover);
    EXPECT_EQ((std::array{m->mX1, m->mY1, m->mX2, m->mY2}), (std::array{300.f, 200.f, 100.f, 100.f}));
    m->beginDrag(105, 95);
    // The pointer moves by 20, -30 from the press, and the end goes from 100, 100 to 120, 70. The
    // 5 pixels between pointer and end at the press are kept.
    m->dragHandle(125, 65);
    EXPECT_EQ((std::array{m->mX2, m->mY2}), (std::array{120.f, 70.f}));
    m->endDrag();
    m->grabHandle(500, 500);
    EXPECT_FALSE(m->mHandleHover) << "nothing in reach";
}

TEST(AnnotationMeasure, aLongMeasureKeepsItsLabelNearItsStart)
{
    // The label normally starts 2 pixels beyond the end point. For the long measure it goes to x
    // 110 rather than 352. Up and left, the 180 wide box is placed before the end: 60 - 180 - 2 =
    // -122.
    const struct {
        float endX, endY;
        std::array<float, 2> label;
    } cases[] = {
        {150, 120, {152, 122}},   // beyond the end point
        {350, 120, {110, 122}},   // 250 wide: 8 right of the start
        {60, 70, {-122, 52}},     // up and left: the box before the end
    };
    for (const auto& c : cases) {
        AnnotationFixture f;
        f.layer->addNode("1");
        auto m = std::dynamic_pointer_cast<qvlAnnotationMeasure>(f.layer->createAnnotation("measure", {}));
        m->startAt(100, 100);
        m->setEndPoint(int(c.endX), int(c.endY));
        // No updateLabel() is called here: giving the end point has already made the label child.
        ASSERT_EQ(m->mChildren.size(), 1u);
        EXPECT_EQ((std::array{m->mChildren[0]->mPosition.x, m->mChildren[0]->mPosition.y}), c.label)
            << c.endX << "," << c.endY;
    }
}

} // namespace
} // namespace orvane
