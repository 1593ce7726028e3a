// The annotations drawn for real into a framebuffer (Mesa llvmpipe) and read
// back: outlines where the frame is and nothing inside, highlight and the
// print flag, the read-only depth mask, the oval's box, the pins' tint.

#include "AnnotationTestSupport.h"

#include "ui/layers/PrintFlag.h"

namespace orvane {
namespace {

using Pixel = std::array<int, 4>;

// Alpha is not compared. The tolerance is inclusive and applies to each channel alone: with 255
// wanted and 60 allowed, 195 passes and 194 fails.
bool near(const Pixel& p, std::array<int, 3> want, int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[std::size_t(c)] - want[std::size_t(c)]) > tolerance) return false;
    return true;
}

std::string show(const Pixel& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

/// The brightest pixel within one pixel of (x, y): edges are smoothed over
/// two or three rows.
Pixel brightestNear(const test::GLTarget& target, int x, int y)
{
    // If all nine pixels are black this start value is returned, alpha 0 included, so callers look
    // at the colour channels only.
    Pixel best{0, 0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const Pixel p = target.pixel(x + dx, y + dy);
            if (p[0] + p[1] + p[2] > best[0] + best[1] + best[2]) best = p;
        }
    return best;
}

// The target is declared before the annotation fixture, so it is constructed first and destroyed
// last.
struct AnnotationDrawing : testing::Test {
    // A fatal failure in SetUp makes googletest skip the test's body, so nothing is drawn without
    // a context.
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    // The print flag is set through a free function and would outlast the fixture; without the
    // reset a test that prints would change the ones after it.
    void TearDown() override { setPrintRendering(false); }
    void draw()
    {
        // Each drawing starts from a cleared target, so a test that draws twice reads only its
        // latest result.
        target.clear();
        f.layer->draw();
    }
    test::GLTarget target{200, 100, {0, 0, 0, 1}, true};
    test::AnnotationFixture f{200, 100};
};

TEST_F(AnnotationDrawing, aRectangleDrawsItsEdgesAndLeavesItsInside)
{
    // The numbers are top, left, bottom, right: rows 20 to 80 and columns 30 to 170.
    const auto rect = f.addRect("1", 20, 30, 80, 170);
    rect->mLineColour = {1, 0, 0, 1};
    draw();
    // One point in each edge, in the order top, bottom, left, right. The wide tolerance allows for
    // smoothed edges.
    for (const auto& [x, y] : {std::pair{100, 20}, {100, 80}, {30, 50}, {170, 50}})
        EXPECT_TRUE(near(target.pixel(x, y), {255, 0, 0}, 60)) << x << "," << y << ": " << show(target.pixel(x, y));
    // The centre, two points five pixels inside opposite corners, and one point ten pixels outside
    // the top and the left edge. Tolerance 0 demands untouched background.
    for (const auto& [x, y] : {std::pair{100, 50}, {35, 25}, {165, 75}, {100, 10}, {20, 50}})
        EXPECT_TRUE(near(target.pixel(x, y), {0, 0, 0}, 0)) << x << "," << y << ": " << show(target.pixel(x, y));
    // The ink's box comes in the same order, top, left, bottom, right, and reaches a pixel or two
    // past the frame because the line has a thickness.
    const std::array<int, 4> box = target.inkBox();
    EXPECT_NEAR(box[0], 19, 1);
    EXPECT_NEAR(box[1], 28, 1);
    EXPECT_NEAR(box[2], 82, 1);
    EXPECT_NEAR(box[3], 172, 1);

    // Highlighted it is white, whatever its colour; printing keeps its colour.
    rect->mHighlighted = true;
    draw();
    EXPECT_TRUE(near(target.pixel(100, 20), {255, 255, 255}, 40)) << show(target.pixel(100, 20));
    setPrintRendering(true);
    draw();
    EXPECT_TRUE(near(target.pixel(100, 20), {255, 0, 0}, 60)) << show(target.pixel(100, 20));
    // Drawing for print leaves the flag itself off; it does not merely ignore it.
    EXPECT_FALSE(rect->mHighlighted);
}

TEST_F(AnnotationDrawing, aReadOnlyNodeWritesDepthAroundItsFrameAndNoColour)
{
    const auto rect = f.addRect("1", 40, 60, 60, 140);
    rect->mLineColour = {1, 0, 0, 1};
    f.layer->deselectAll();
    f.layer->activateMarkup("1", true, true);
    draw();
    // The view frame 60..140 x 40..60 grown by 20 pixels.
    EXPECT_LT(target.depth(45, 50), 1.0f);
    // The grown frame covers columns 40 to 160 and rows 20 to 80. So (150, 25) and (100, 78) lie
    // in it, while (35, 50) and (100, 90) below are outside and keep the cleared depth of 1.
    EXPECT_LT(target.depth(150, 25), 1.0f);
    EXPECT_LT(target.depth(100, 78), 1.0f);
    EXPECT_FLOAT_EQ(target.depth(35, 50), 1.0f);
    EXPECT_FLOAT_EQ(target.depth(100, 90), 1.0f);
    // Black with alpha 255 is the clear colour, so the depth was written without touching the
    // colour.
    EXPECT_EQ(target.pixel(45, 50), (Pixel{0, 0, 0, 255})) << "the mask has no colour";
    EXPECT_TRUE(near(target.pixel(100, 40), {255, 0, 0}, 60)) << "the outline is drawn: " << show(target.pixel(100, 40));

    // The same point is read again with the markup no longer active, which ties the depth found
    // above to the read-only state.
    f.layer->activateMarkup("1", false, false);
    draw();
    EXPECT_FLOAT_EQ(target.depth(45, 50), 1.0f) << "an edited or plain node writes no depth";
    (void)rect;
}

TEST_F(AnnotationDrawing, anOvalTouchesTheMiddlesOfItsBox)
{
    const auto oval = f.layer->createAnnotation("oval", {25, 50, 75, 150});
    ASSERT_TRUE(oval);
    oval->mLineColour = {0, 1, 0, 1};
    draw();
    (void)target.savePng(test::screenshotPath("annotation-oval.png"));
    // The green channel alone is judged, since the line is pure green. The threshold is well below
    // 255 because smoothing spreads the line over neighbouring rows.
    for (const auto& [x, y] : {std::pair{100, 25}, {100, 75}, {50, 50}, {150, 50}})
        EXPECT_GT(brightestNear(target, x, y)[1], 120) << x << "," << y << ": " << show(brightestNear(target, x, y));
    // These are exact reads, not the brightest neighbour: three pixels inside two opposite corners
    // a rectangle's edge would be near, but the oval's curve is not.
    for (const auto& [x, y] : {std::pair{53, 28}, {147, 72}, {100, 50}})
        EXPECT_EQ(target.pixel(x, y)[1], 0) << x << "," << y << ": the box's corners and middle stay clear";
}

TEST_F(AnnotationDrawing, aMeasureDrawsItsFrameDiagonalAndLabel)
{
    // A view the label fits in beside the measure.
    test::GLTarget wide{400, 200, {0, 0, 0, 1}};
    // The view has to be given the size of the wide target, as the fixture set it up for 200 x
    // 100.
    f.view.setView(400, 200);
    f.view.master->startAnnotation("tempExclusive", "measure", {1, 1, 1, 1});
    // The first argument is the event: 0 presses, 2 moves and 1 releases. The measure therefore
    // runs from (20, 20) to (120, 70).
    f.mouse(0, 20, 20);
    f.mouse(2, 120, 70);
    f.mouse(1, 120, 70);
    wide.clear();
    f.layer->draw();
    EXPECT_TRUE(near(brightestNear(wide, 70, 20), {255, 255, 255}, 10)) << show(brightestNear(wide, 70, 20));
    // Halfway between the two corners: (20 + 120) / 2 = 70 and (20 + 70) / 2 = 45.
    EXPECT_TRUE(near(brightestNear(wide, 70, 45), {255, 255, 255}, 40)) << "the diagonal";
    // At column 70 the top edge is at row 20 and the diagonal at row 45, so row 30 is clear of
    // both.
    EXPECT_EQ(wide.pixel(70, 30), (Pixel{0, 0, 0, 255})) << "an area measure is hollow";
    // The grey label box beside the end, 8 down from the start's top (the
    // measure is more than 36 high), its fill at 80 % over black.
    EXPECT_TRUE(near(wide.pixel(300, 33), {122, 122, 122}, 3)) << show(wide.pixel(300, 33));
    EXPECT_EQ(wide.pixel(300, 70), (Pixel{0, 0, 0, 255})) << "below the box";
    (void)wide.savePng(test::screenshotPath("annotation-measure.png"));
}

TEST_F(AnnotationDrawing, pinsShowTheirPictureTintedByTheirColour)
{
    f.layer->addNode("1");
    f.layer->mDrawingColour = {0.9f, 0.5f, 0.2f, 1};
    // The colour is taken at creation, which is why it can change before the next pin. With the
    // brightness of 1.15, 0.9 becomes 1.035 and is cut to 255, 0.5 becomes 0.575 or 147, and 0.2
    // becomes 0.23 or 59.
    const auto pin = f.layer->createAnnotation("bitmap", {60, 100, 60, 100});
    ASSERT_TRUE(pin);
    f.layer->mDrawingColour = {0.2f, 0.2f, 1.0f, 1};
    ASSERT_TRUE(f.layer->createAnnotation("densitometer", {50, 40, 50, 40}));
    // The pin's point is column 100, row 60. Its picture starts 13 left and 28 above, at (87, 32),
    // so the head at (13, 6) in the picture is read at (100, 38).
    draw();
    // The pin's white head (13, 6 in the picture, whose tip is the point):
    // (0.9, 0.5, 0.2) times 1.15, each at most 1.
    EXPECT_TRUE(near(target.pixel(100, 38), {255, 147, 59}, 4)) << show(target.pixel(100, 38));
    EXPECT_EQ(target.pixel(100, 70), (Pixel{0, 0, 0, 255})) << "below the tip";
    // The densitometer's white ring centred on its point, 11 pixels out on
    // the diagonal (away from the cross).
    EXPECT_TRUE(near(brightestNear(target, 48, 58), {59, 59, 255}, 6)) << show(brightestNear(target, 48, 58));
    (void)target.savePng(test::screenshotPath("annotation-pins.png"));
}

TEST_F(AnnotationDrawing, aViewportWithoutSizeDrawsNothing)
{
    const auto rect = f.addRect("1", 20, 30, 80, 170);
    f.layer->createAnnotation("measure", {10, 10, 50, 50});
    const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(f.layer->createAnnotation("pen", {}));
    pen->mStrokes = {{{10, 10}, {50, 50}}};
    f.layer->deselectAll();
    // Activated read-only as well, so the depth mask also has to cope with a view of no size.
    f.layer->activateMarkup("1", true, true);
    // Width and height are zero one at a time, because each alone leaves nothing to draw on. The
    // target keeps its 200 x 100 pixels, so stray ink would be seen.
    for (const auto& [width, height] : {std::pair{0, 100}, {200, 0}}) {
        f.view.setView(width, height);
        draw();
        (void)target.savePng(test::screenshotPath("annotation-empty-" + std::to_string(width) + ".png"));
        EXPECT_EQ(target.inkBox(), (std::array{0, 0, 0, 0})) << width << " x " << height;
    }
    (void)rect;
}

TEST_F(AnnotationDrawing, aSceneOfEveryKind)
{
    f.layer->addNode("2");
    const auto rect = f.layer->createAnnotation("rect", {10, 10, 45, 70});
    rect->mLineColour = {1, 0, 1, 1};
    const auto oval = f.layer->createAnnotation("oval", {55, 10, 90, 70});
    oval->mLineColour = {0, 0.8f, 1, 1};
    f.layer->mDrawingColour = {1, 0.6f, 0, 1};
    f.layer->createAnnotation("bitmap", {40, 100, 40, 100});
    const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(f.layer->createAnnotation("pen", {}));
    pen->mLineColour = {1, 1, 0, 1};
    pen->mStrokes = {{{120, 80}, {135, 60}, {150, 75}, {170, 30}, {190, 50}}};
    // A created pen becomes the layer's pending annotation; it is let go before the scene is
    // drawn.
    f.layer->dropPending();
    draw();
    // Column 40 is the middle of both shapes' top edges, at row 10 for the rectangle and row 55
    // for the oval. Each is told by a channel its colour fills.
    EXPECT_GT(brightestNear(target, 40, 10)[0], 200) << "the magenta rectangle";
    EXPECT_GT(brightestNear(target, 40, 55)[2], 120) << "the blue oval";
    (void)target.savePng(test::screenshotPath("annotation-scene.png"));
}

} // namespace
} // namespace orvane
