// Creating annotations and the pointer on them: tools started by the layer
// master, picking, moving and resizing without a tool, the pen's strokes and
// completion, the pins, the temporary measuring note.

#include "AnnotationTestSupport.h"

#include <chrono>

#include "foundation/TimerService.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

using test::AnnotationFixture;
using test::Events;

/// The toolkit clock at a chosen millisecond.
class FixedClock {
public:
    FixedClock()
    {
        // The function holds a pointer to this object, so the object must stay where it is for as
        // long as the clock is installed.
        platform::TimerService::forThisThread().setClock([this] { return myStart + myElapsed; });
    }
    // An empty function takes the place of the one above, which would otherwise read a destroyed
    // object at the thread's next look at the clock.
    ~FixedClock() { platform::TimerService::forThisThread().setClock({}); }
    // Time stands still between calls, so a limit can be tested to the exact millisecond.
    void advance(int ms) { myElapsed += std::chrono::milliseconds(ms); }

private:
    // Five seconds ahead, so that the fixed time is later than times read from the real clock just
    // before.
    std::chrono::steady_clock::time_point myStart = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::chrono::milliseconds myElapsed{0};
};

TEST(AnnotationCreation, eachKindGetsItsClassPictureAndOffset)
{
    AnnotationFixture f;
    f.layer->addNode("12");
    // The alpha of 0.3 is there to be overridden: the annotation's line colour comes out with
    // alpha 1.
    f.layer->mDrawingColour = {0.9f, 0.5f, 0.2f, 0.3f};
    const auto pin = std::dynamic_pointer_cast<qvlAnnotationBitmap>(f.layer->createAnnotation("bitmap", {10, 20, 30, 60}));
    ASSERT_TRUE(pin);
    // The box is top 10, left 20, bottom 30, right 60, so the centre is x = (20 + 60) / 2 = 40 and
    // y = (10 + 30) / 2 = 20.
    EXPECT_EQ((std::array{pin->mPosition.x, pin->mPosition.y}), (std::array{40.f, 20.f})) << "the centre";
    EXPECT_EQ(pin->mDrawOffset, (std::array{-13.f, -28.f}));
    EXPECT_EQ(pin->imageName(), std::string(ORVANE_VIEWER_RESOURCES) + "/assets/pin");
    EXPECT_EQ(pin->pinName(), "na");
    EXPECT_EQ(pin->mLineColour, (uiColor{0.9f, 0.5f, 0.2f, 1.0f})) << "opaque";
    EXPECT_FLOAT_EQ(pin->mBrightness, 1.15f);
    // The badge number is the note's id "12" read as a number.
    EXPECT_EQ(pin->mBadgeNumber, 12);
    EXPECT_TRUE(pin->mDeleteButton);
    EXPECT_EQ(f.layer->getSelected(), pin);

    const auto densito = f.layer->createAnnotation("densitometer", {0, 0, 0, 0});
    ASSERT_TRUE(std::dynamic_pointer_cast<qvlAnnotationDensito>(densito));
    EXPECT_EQ(densito->mDrawOffset, (std::array{-16.f, -16.f}));
    const auto pen = f.layer->createAnnotation("pen", {});
    ASSERT_TRUE(std::dynamic_pointer_cast<qvlAnnotationPencil>(pen));
    EXPECT_EQ(pen->mDrawOffset, (std::array{-8.f, -40.f}));
    // A pen becomes the layer's pending annotation as soon as it is created, since its drawing may
    // go on over several strokes.
    EXPECT_EQ(f.layer->mPending, pen);
    for (const char* kind : {"rect", "oval", "measure"}) {
        const auto shape = std::dynamic_pointer_cast<qvlAnnotationShape>(f.layer->createAnnotation(kind, {1, 2, 3, 4}));
        ASSERT_TRUE(shape) << kind;
        EXPECT_EQ(shape->typeName(), kind);
        EXPECT_FLOAT_EQ(shape->mLineThickness, 2.5f);
        // The box is given as top, left, bottom, right but the corners are held x first, so {1, 2,
        // 3, 4} turns into (2, 1) and (4, 3).
        EXPECT_EQ((std::array{shape->mX1, shape->mY1, shape->mX2, shape->mY2}), (std::array{2.f, 1.f, 4.f, 3.f}));
        EXPECT_FALSE(shape->mShowPointerCross) << "not the tool's";
    }
    // The pin, the densitometer, the pen and the three shapes, all in the one node of the note.
    EXPECT_EQ(f.layer->findNode("12")->mItems.size(), 6u);
    // An unknown kind gives null and must leave the node as it was, which the repeated count
    // checks.
    EXPECT_FALSE(f.layer->createAnnotation("text", {}));
    EXPECT_EQ(f.layer->findNode("12")->mItems.size(), 6u);
}

TEST(AnnotationCreation, aLayerWithoutANodeOfTheNoteMakesOneFirst)
{
    AnnotationFixture f;
    f.layer->addNode("3");
    // The layer's note is now one without a node, although a node for "3" exists; the annotation
    // must not land in that one.
    f.layer->mNoteId = "7";
    f.events.clear();
    const auto rect = f.layer->createAnnotation("rect", {0, 0, 10, 10});
    EXPECT_EQ(f.events, Events{"7 created"}) << "the node of the note, before the annotation";
    EXPECT_EQ(f.layer->findNode("7")->mItems.front(), rect);

    // A picture that does not load makes no annotation; the node stays.
    f.view.master->setResourcesFolder("/nowhere");
    f.layer->mNoteId = "8";
    // The pin and the pen both need a picture. The first call has already made the node for "8"
    // when its picture fails, so the node is found below with no items.
    EXPECT_FALSE(f.layer->createAnnotation("bitmap", {0, 0, 10, 10}));
    EXPECT_FALSE(f.layer->createAnnotation("pen", {}));
    ASSERT_TRUE(f.layer->findNode("8"));
    EXPECT_TRUE(f.layer->findNode("8")->mItems.empty());
}

TEST(AnnotationPointer, theOlderOfTwoOverlappingAnnotationsTakesThePress)
{
    AnnotationFixture f;
    const auto older = f.addRect("1", 100, 100, 200, 200);
    const auto newer = f.addRect("1", 150, 150, 250, 250);
    // Column 180, row 150 is inside the older square of 100 to 200 and right on the newer one's
    // top edge; the older still wins.
    EXPECT_TRUE(f.mouse(0, 180, 150)); // on both frames
    EXPECT_EQ(f.layer->getSelected(), older);
    EXPECT_TRUE(older->mImageDrag) << "not on a handle: dragged along the image";
    EXPECT_TRUE(older->mHighlighted);
    (void)newer;
}

TEST(AnnotationPointer, aPickedAnnotationReportsSelectedOnlyWithoutAMove)
{
    AnnotationFixture f;
    f.addRect("4", 100, 100, 200, 200);
    f.events.clear();
    // The node is not edited: a move clears the pick.
    EXPECT_TRUE(f.mouse(0, 100, 150));
    // The move returns false because it has just cleared the pick, and the release after it finds
    // nothing to report.
    EXPECT_FALSE(f.mouse(2, 120, 150));
    EXPECT_FALSE(f.mouse(1, 120, 150));
    EXPECT_TRUE(f.events.empty());

    EXPECT_TRUE(f.mouse(0, 100, 150));
    EXPECT_TRUE(f.mouse(1, 100, 150));
    EXPECT_EQ(f.events, Events{"4 selected"});
    // The release reports the selection and then lets it go, so the layer holds no selected
    // annotation between clicks.
    EXPECT_FALSE(f.layer->getSelected());

    // A press while one is still picked reports the move of the earlier one.
    f.events.clear();
    EXPECT_TRUE(f.mouse(0, 100, 150));
    EXPECT_TRUE(f.mouse(0, 100, 150));
    EXPECT_EQ(f.events, Events{"4 moved"});
}

TEST(AnnotationPointer, anEditedNodesShapeIsResizedByItsHandle)
{
    AnnotationFixture f;
    const auto rect = f.addRect("4", 100, 100, 300, 300);
    f.layer->setEditedMarkup("4", true);
    f.events.clear();
    // A hover returns false, yet it sets the flags. The move is sent before the press so that the
    // handle under the pointer is known when the button goes down.
    EXPECT_FALSE(f.mouse(2, 300, 200)) << "hover over the right edge's handle";
    EXPECT_TRUE(rect->mHandleHover);
    EXPECT_TRUE(rect->mHighlighted) << "hovered";
    EXPECT_TRUE(f.mouse(0, 300, 200));
    EXPECT_TRUE(rect->mDragging);
    EXPECT_TRUE(f.mouse(2, 350, 210));
    // Only the right side follows, from 300 to 350. The 10 pixels downwards are ignored, as this
    // handle changes one edge.
    EXPECT_EQ(rect->mImageRect, (qvlRect{100, 100, 300, 350}));
    EXPECT_TRUE(f.mouse(1, 350, 210));
    // The release after a resize reports "selected", the same event as a plain click.
    EXPECT_EQ(f.events, Events{"4 selected"});
    EXPECT_FALSE(rect->mDragging);

    // Pressed inside the frame (not on a handle), it moves.
    EXPECT_FALSE(f.mouse(2, 200, 100));
    // The frame is now 100 to 350 wide with its middle at column 225, so a press at column 200 of
    // the top edge misses the handle there.
    EXPECT_TRUE(f.mouse(0, 200, 100));
    EXPECT_TRUE(f.mouse(2, 210, 120));
    // The move is 10 right and 20 down, so the rows 100 and 300 become 120 and 320, and the
    // columns 100 and 350 become 110 and 360. The size is unchanged.
    EXPECT_EQ(rect->mImageRect, (qvlRect{120, 110, 320, 360}));
}

TEST(AnnotationPointer, theDeleteButtonOfAnEditedAnnotationDeletesIt)
{
    AnnotationFixture f;
    const auto rect = f.addRect("6", 100, 100, 200, 200);
    ASSERT_TRUE(rect->mDeleteButton);
    f.layer->setEditedMarkup("6", true);
    // The button sits 40 pixels right of and 5 above the top-right corner
    // once drawn (here placed as drawing places it).
    rect->mDeleteButton->setLayerMaster(f.view.master);
    rect->mDeleteButton->setPosition(f.display(240, 95), false);
    f.events.clear();
    EXPECT_TRUE(f.mouse(0, 240, 95));
    EXPECT_EQ(f.events, Events{"6 deleted"});
    EXPECT_TRUE(f.layer->findNode("6")->mItems.empty()) << "the node stays";

    // Not edited: the button takes nothing.
    const auto other = f.addRect("6", 100, 100, 200, 200);
    f.layer->setEditedMarkup("6", false);
    other->mDeleteButton->setLayerMaster(f.view.master);
    other->mDeleteButton->setPosition(f.display(240, 95), false);
    // The press is not taken at all, and the annotation is still in the node afterwards.
    EXPECT_FALSE(f.mouse(0, 240, 95));
    EXPECT_EQ(f.layer->findNode("6")->mItems.size(), 1u);
}

TEST(AnnotationPointer, aRectangleToolKeepsDrawingsOfTenPixelsInOneDirection)
{
    // One side of 10 or more is enough: 9 x 50 and 50 x 9 are kept, 9 x 9 and a click without a
    // move are dropped, and 10 x 10 is kept.
    const struct {
        int width, height;
        bool kept;
    } cases[] = {{9, 50, true}, {50, 9, true}, {9, 9, false}, {0, 0, false}, {10, 10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // A fresh fixture for each case, so no annotation or tool is left over from the size
        // before.
        AnnotationFixture f;
        f.view.master->startAnnotation("20", "rect", {1, 0, 0, 1});
        const auto rect = std::dynamic_pointer_cast<qvlAnnotationRectangle>(f.layer->getSelected());
        ASSERT_TRUE(rect);
        EXPECT_TRUE(rect->mShowPointerCross) << "drawn with the tool";
        f.events.clear();
        // The capture starts just before the press, so its text holds the press's line and nothing
        // from starting the tool.
        test::DebugCapture debug;
        EXPECT_TRUE(f.mouse(0, 100, 100));
        EXPECT_EQ(debug.text(), ".....Start Moving\n");
        EXPECT_TRUE(f.mouse(2, 100 + c.width, 100 + c.height));
        EXPECT_TRUE(f.mouse(1, 100 + c.width, 100 + c.height));
        EXPECT_EQ(f.events, Events{"20 creationComplete"}) << "sent either way";
        EXPECT_EQ(f.layer->findNode("20")->mItems.size(), c.kept ? 1u : 0u);
        // The cross belongs to drawing with the tool and goes out at the release, for a dropped
        // rectangle too.
        EXPECT_FALSE(rect->mShowPointerCross);
        EXPECT_FALSE(f.layer->getSelected());
        // A second press with the same tool does nothing until it starts again.
        EXPECT_TRUE(f.mouse(0, 300, 300));
        EXPECT_TRUE(f.mouse(1, 300, 300));
        // Still the one event from the first drawing: the second press and release added none.
        EXPECT_EQ(f.events.size(), 1u);
    }
}

TEST(AnnotationPointer, aNewMeasureOfTheMeasuringNoteDropsTheOneBefore)
{
    AnnotationFixture f;
    int copied = 0;
    std::string clipboard;
    f.layer->setClipboardCallback(f.eventOwner, [&](const std::shared_ptr<void>&, const std::string& text) {
        ++copied;
        clipboard = text;
    });
    const auto drawMeasure = [&](int x0, int y0, int x1, int y1) {
        f.view.master->startAnnotation("tempExclusive", "measure", {1, 1, 1, 1});
        f.mouse(0, x0, y0);
        f.mouse(2, x1, y1);
        f.mouse(1, x1, y1);
    };
    // The drag is 300 wide and 400 high, so the length is the diagonal, the root of 90000 + 160000
    // = 500, and the area is 300 x 400 = 120000.
    drawMeasure(100, 100, 400, 500);
    const auto node = f.layer->findNode("tempExclusive");
    ASSERT_TRUE(node);
    ASSERT_EQ(node->mItems.size(), 1u);
    // Holding the first measure keeps its memory in use, so the second cannot be given the same
    // address and the comparison at the end is meaningful.
    const auto first = node->mItems.front();
    EXPECT_FALSE(first->mDeleteButton) << "the measuring note has no delete buttons";
    EXPECT_EQ(first->mBadgeNumber, 0);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(clipboard, "Length=       500 (px)\nArea=    120000 (px2)\n") << "the value to the clipboard";
    EXPECT_EQ(f.events.back(), "tempExclusive creationComplete");

    drawMeasure(50, 50, 150, 150);
    // Read through the node found before the second drawing: the node is kept and only its item is
    // replaced.
    ASSERT_EQ(node->mItems.size(), 1u) << "the earlier measure went with the new press";
    EXPECT_NE(node->mItems.front(), first);
}

TEST(AnnotationPointer, aRightPressReachesTheLayerAsARelease)
{
    AnnotationFixture f;
    f.view.master->startAnnotation("9", "rect", {0, 0, 1, 1});
    f.events.clear();
    f.mouse(0, 10, 10);
    f.mouse(2, 200, 200);
    // Event 4 is the right button's press. It completes the drawing the left button began, and the
    // layer then counts no button as down.
    EXPECT_TRUE(f.mouse(4, 200, 200));
    EXPECT_EQ(f.events, Events{"9 creationComplete"});
    EXPECT_FALSE(f.layer->buttonDown());
}

TEST(AnnotationPointer, endingAToolDropsAnUntouchedAnnotationSilently)
{
    AnnotationFixture f;
    f.view.master->startAnnotation("9", "oval", {0, 0, 1, 1});
    const auto node = f.layer->findNode("9");
    // The tool creates its annotation when it starts, before the pointer has pressed anywhere.
    ASSERT_EQ(node->mItems.size(), 1u);
    f.events.clear();
    f.view.master->finishCurrentAnnotation();
    EXPECT_TRUE(node->mItems.empty());
    // The removal sends neither a deletion nor a completion, so a listener hears nothing of an
    // annotation the user never drew.
    EXPECT_TRUE(f.events.empty());
    EXPECT_TRUE(f.layer->mCurrentTool.empty());
}

TEST(AnnotationPen, strokesFollowThePointerAndCompleteThirtyMillisecondsAfterTheLift)
{
    // Declared before the fixture, so the fixed clock is in place when the fixture is built and
    // still there when it is destroyed.
    FixedClock clock;
    AnnotationFixture f;
    f.view.master->startAnnotation("30", "pen", {0, 0, 1, 1});
    const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(f.layer->mPending);
    ASSERT_TRUE(pen);
    EXPECT_FALSE(pen->mIconHidden) << "the master shows the icon";
    f.events.clear();
    f.mouse(0, 100, 100);
    // Ten moves, from (110, 111) to (200, 120), each a few pixels further right and one down.
    for (int x = 110; x <= 200; x += 10) f.mouse(2, x, 100 + x / 10);
    f.mouse(1, 200, 120);
    ASSERT_EQ(pen->mStrokes.size(), 1u);
    // Ten points for ten moves: the press at (100, 100) is not recorded, and the release at the
    // last move's place adds none.
    EXPECT_EQ(pen->mStrokes[0].size(), 10u);
    EXPECT_FALSE(pen->mPenDown);
    // A lift time other than 0 marks a stroke that has ended but whose drawing is not complete;
    // completion sets it back to 0.
    EXPECT_NE(pen->mLiftTime, 0);
    EXPECT_EQ(f.layer->getSelected(), pen) << "ready for another stroke";

    clock.advance(30);
    f.mouse(2, 201, 120);
    EXPECT_TRUE(f.events.empty()) << "30 ms is the same drawing";
    EXPECT_TRUE(f.layer->mPending);
    // One more millisecond makes 31, past the limit. The completion is then noticed at the next
    // pointer move, with no press needed.
    clock.advance(1);
    f.mouse(2, 202, 120);
    EXPECT_EQ(f.events, Events{"30 creationComplete"});
    EXPECT_FALSE(f.layer->mPending);
    EXPECT_EQ(pen->mLiftTime, 0);
    EXPECT_TRUE(pen->mIconHidden);
    // Top 111, left 110, bottom 120, right 200. The frame begins at the first move, as the press
    // left no point.
    EXPECT_EQ(pen->mImageRect, (qvlRect{111, 110, 120, 200})) << "the frame of the points";
}

TEST(AnnotationPen, theIconFacesTheDrawingAfterSixMovesOneWay)
{
    AnnotationFixture f;
    f.view.master->startAnnotation("31", "pen", {0, 0, 1, 1});
    const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(f.layer->mPending);
    ASSERT_TRUE(pen);
    int x = 100;
    for (int i = 0; i < 5; ++i) f.mouse(2, x += 5, 100);
    EXPECT_FALSE(pen->mMirrored) << "five moves right";
    // The flip comes with the sixth move in the same direction, at column 130.
    f.mouse(2, x += 5, 100);
    EXPECT_TRUE(pen->mMirrored) << "the sixth";
    // One step back clears the count to the right and starts the one to the left, so a shaky
    // pointer does not turn the icon.
    f.mouse(2, x -= 5, 100);
    EXPECT_EQ(pen->mRightMoves, 0);
    EXPECT_EQ(pen->mLeftMoves, 1);
    // The column stays the same and only the row changes, which counts as neither direction.
    f.mouse(2, x, 130);
    EXPECT_EQ(pen->mLeftMoves, 0) << "no sideways move resets both";
    // Both counts start from 0 here, so the six moves to the left are enough by themselves to turn
    // the icon back.
    for (int i = 0; i < 6; ++i) f.mouse(2, x -= 5, 100);
    EXPECT_FALSE(pen->mMirrored);
}

TEST(AnnotationPen, movedAlongTheImageItsPointsMoveByWholePixels)
{
    AnnotationFixture f;
    f.layer->addNode("1");
    const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(f.layer->createAnnotation("pen", {}));
    // Points are x first, while the frame is top, left, bottom, right. The smallest and largest
    // values of both strokes together give 10, 5, 40, 20.
    pen->mStrokes = {{{10, 10}, {20, 30}}, {{5, 40}}};
    pen->saveFrame(false);
    EXPECT_EQ(pen->mImageRect, (qvlRect{10, 5, 40, 20}));
    // The place from which the next setPosition measures its movement.
    pen->mPosition = f.display(50, 50);
    pen->mImageDrag = true;
    // The move is 3.9 right and 2.1 up. The fractions are cut towards zero, giving 3 and -2, so
    // (10, 10) becomes (13, 8) and (5, 40) becomes (8, 38).
    pen->setPosition(f.display(53.9f, 47.9f), false);
    EXPECT_EQ(pen->mStrokes[0][0], (qvlAnnotationPencil::Point{13, 8}));
    EXPECT_EQ(pen->mStrokes[1][0], (qvlAnnotationPencil::Point{8, 38}));
    pen->mImageDrag = false;
    pen->setPosition(f.display(100, 100), false);
    EXPECT_EQ(pen->mStrokes[0][0], (qvlAnnotationPencil::Point{13, 8})) << "only the icon moves";
    // The moved points span columns 8 to 23 and rows 8 to 38. Column 4 is outside to the left,
    // while column 8 lies on the frame and counts as a hit.
    EXPECT_FALSE(pen->hitTest(f.display(4, 20)));
    EXPECT_TRUE(pen->hitTest(f.display(8, 20)));
}

TEST(AnnotationPins, theDensitometerReadsThePixelUnderItsPoint)
{
    AnnotationFixture f;
    std::vector<std::string> asked;
    // The layer does not keep this owner alive: once the test lets go of it, the callback is no
    // longer asked.
    auto view = std::make_shared<int>(1);
    f.layer->setPixelInfoCallback(view, [&](const std::shared_ptr<void>&, int x, int y, bool wrap) {
        asked.push_back(std::to_string(x) + "," + std::to_string(y) + (wrap ? " boxed" : " plain"));
        return wrap ? std::string("<pixelDesc boxWidth='140' boxHeight='20'><textField width='140' text='C 10%'/></pixelDesc>")
                    : std::string("C=10%\n");
    });
    f.layer->addNode("1");
    const auto densito = std::dynamic_pointer_cast<qvlAnnotationDensito>(f.layer->createAnnotation("densitometer", {}));
    ASSERT_TRUE(densito);
    // The fractions show how the pixel is chosen: 120.8 and 45.3 ask for 120, 45, cut off and not
    // rounded.
    densito->mPosition = f.display(120.8f, 45.3f);
    densito->enterOverState();
    EXPECT_EQ(asked, std::vector<std::string>{"120,45 boxed"});
    ASSERT_EQ(densito->mChildren.size(), 1u);
    densito->restoreState();
    // Entering a second time finds the value box from the first time and adds no other child.
    densito->enterOverState();
    EXPECT_EQ(densito->mChildren.size(), 1u) << "made once";
    // The value as text asks with wrap false and gets plain lines, where the hover asked for the
    // boxed markup.
    EXPECT_EQ(densito->getValueText(), "C=10%\n");
    EXPECT_EQ(asked.back(), "120,45 plain");

    view.reset();
    EXPECT_EQ(densito->getValueText(), "") << "the view is gone";
}

TEST(AnnotationPins, aPinIsPlacedByDraggingItWithItsTool)
{
    AnnotationFixture f;
    f.view.master->startAnnotation("40", "bitmap", {1, 0, 0, 1});
    const auto pin = std::dynamic_pointer_cast<qvlAnnotationBitmap>(f.layer->getSelected());
    ASSERT_TRUE(pin);
    f.events.clear();
    f.mouse(0, 300, 200);
    f.mouse(2, 310, 220);
    // The pin's point sits exactly where the pointer is, not at the press position plus an offset.
    EXPECT_EQ((std::array{pin->mPosition.x, pin->mPosition.y}), (std::array{310.f, 220.f}));
    f.mouse(1, 310, 220);
    EXPECT_EQ(f.events, Events{"40 creationComplete"});
    EXPECT_EQ(f.layer->findNode("40")->mItems.size(), 1u);
}

} // namespace
} // namespace orvane
