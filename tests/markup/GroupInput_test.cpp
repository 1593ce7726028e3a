// A group's answers to the mouse, its fading at the docked edge, its
// visibility callback, the held scroll thumb, the open list, dragging and
// the named properties.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MarkupTestSupport.h"
#include "markup/UIGroup.h"
#include "shell/ViewerPorts.h"
#include "ui/objects/ScrollBar.h"

using namespace orvane;
using test::RecordingObject;

namespace {

// Fixture for one group with two recording children; each call of panel replaces lower and upper.
struct Input : testing::Test, test::LayerFixture {
    /// A 200 x 100 group at (100, 50) with two overlapping children, the
    /// lower one first.
    std::shared_ptr<qvlUIGroup> panel(const std::string& box)
    {
        // The lower child covers x 100 to 200 and the upper 150 to 250. A point at x 120 therefore
        // hits just the lower one, and 170 hits both.
        const auto g = group("panel", "x='100' y='50' width='200' height='100' align='absolute' " + box);
        lower = add(g, "lower", "x='0' y='0' width='100' height='100'");
        upper = add(g, "upper", "x='50' y='0' width='100' height='100'");
        // The children need their rectangles before a mouse event can find them.
        g->arrangeChildren();
        return g;
    }
    // Looks for the exact text among the actions waiting in the master.
    bool queued(const std::string& action) const
    {
        const auto all = master->delayedActions();
        return std::find(all.begin(), all.end(), action) != all.end();
    }
    std::shared_ptr<RecordingObject> lower, upper;
};

/// A scroll bar that records what it is handed and whose thumb is held when told.
class RecordingBar : public qvlUIScrollBarInRect {
public:
    using qvlUIScrollBarInRect::qvlUIScrollBarInRect;
    // Neither override calls the base class, so events leave the bar's value and mDragging as the
    // test set them. Just x is recorded, cut to a whole number.
    bool mouseMoved(const qvlViewPoint& p) override
    {
        events.push_back("move " + std::to_string(int(p.x)));
        return true;
    }
    bool mouseLeftButton(bool down, const qvlViewPoint& p) override
    {
        events.push_back(std::string(down ? "press " : "release ") + std::to_string(int(p.x)));
        return false;
    }
    std::vector<std::string> events;
};

} // namespace

TEST_F(Input, theEventGate)
{
    // Events need both the group and its background visible, unless mouseEventsOnInvisible lifts
    // the condition. The events column is the answer expected from move, left press and right
    // release alike.
    struct Row {
        const char* box;
        bool events;
    } rows[] = {
        {"", true},
        {"visible='true' backgroundVisible='false'", false},
        {"visible='false'", false},
        {"visible='false' mouseEventsOnInvisible='true'", true},
        {"backgroundVisible='false' mouseEventsOnInvisible='1'", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        // Removes the panel of the row before, so a single one is in the layer.
        layer->release();
        const auto g = panel(row.box);
        // Both children are willing to take the event, so a refusal can come just from the group.
        upper->takes = lower->takes = true;
        EXPECT_EQ(g->mouseMoved(at(120, 60)), row.events);
        EXPECT_EQ(g->mouseLeftButton(true, at(120, 60)), row.events);
        EXPECT_EQ(g->mouseRightButton(false, at(120, 60)), row.events);
        if (!row.events) {
            EXPECT_TRUE(lower->events.empty() && upper->events.empty()) << "no child sees any";
        }
    }
}

TEST_F(Input, theTopmostChildTakesAMoveAndTheOthersSeeItNowhere)
{
    const auto g = panel("");
    // Both contain the point at 170, so the order of asking decides. The upper child was added
    // last and is asked first.
    upper->takes = lower->takes = true;
    EXPECT_TRUE(g->mouseMoved(at(170, 60)));
    EXPECT_EQ(upper->events, (std::vector<std::string>{"move 170,60"}));
    // Once a child has taken the move, the others get a point far outside any rectangle instead of
    // being skipped.
    EXPECT_EQ(lower->events, (std::vector<std::string>{"move -100000,-100000"})) << "still visited";

    upper->events.clear();
    lower->events.clear();
    EXPECT_TRUE(g->mouseLeftButton(true, at(170, 60)));
    EXPECT_EQ(upper->events, (std::vector<std::string>{"press 170,60"}));
    EXPECT_TRUE(lower->events.empty()) << "a press ends at the first child that takes it";

    upper->takes = lower->takes = false;
    EXPECT_FALSE(g->mouseMoved(at(170, 60)));
    // Without a taker the group now claims the move itself, provided the point lies inside it.
    g->setReturnTrueIfContainsMouseOnMoveEvent(true);
    EXPECT_TRUE(g->mouseMoved(at(170, 60)));
    EXPECT_FALSE(g->mouseMoved(at(20, 20))) << "outside the group";
    upper->setVisible(false);
    upper->events.clear();
    g->mouseMoved(at(170, 60));
    EXPECT_TRUE(upper->events.empty()) << "hidden children get nothing";
}

TEST_F(Input, outsideTheGroup)
{
    // The attribute opens the group to moves and left buttons from outside, but not to right
    // clicks.
    const auto g = panel("allowMouseEventsOutsideContainer='true'");
    EXPECT_FALSE(g->mouseRightButton(false, at(20, 20)));
    EXPECT_TRUE(lower->events.empty()) << "right clicks stay inside";
    g->mouseMoved(at(20, 20));
    EXPECT_EQ(lower->events, (std::vector<std::string>{"move 20,20"})) << "moves reach the children";
    g->mouseLeftButton(false, at(21, 21));
    EXPECT_EQ(lower->events.back(), "release 21,21");

    // A sticker is asked before everything else, wherever it lies.
    layer->release();
    const auto plain = panel("");
    // The group starts at x 100, so the sticker covers x 20 to 60 and y 50 to 90, wholly outside
    // it.
    const auto sticker = add(plain, "sticker", "x='-80' y='0' width='40' height='40'", "sticker");
    // Kept out of the arrangement, the sticker is handed the group's rectangle directly as the
    // base for its own x and y.
    sticker->mInArrangement = false;
    sticker->setParentRect(plain->getRect(), false);
    sticker->takes = true;
    EXPECT_TRUE(plain->mouseLeftButton(true, at(30, 60))) << "outside the group, inside the sticker";
    EXPECT_TRUE(plain->mouseMoved(at(30, 60)));
    EXPECT_TRUE(plain->mouseRightButton(false, at(30, 60)));
    EXPECT_FALSE(plain->mouseLeftButton(true, at(90, 60))) << "outside both";
    // Forgets the three events above, so the check below sees the last move alone.
    sticker->events.clear();
    upper->takes = true;
    plain->mouseMoved(at(170, 60));
    // It does not even get the far-off point that ordinary children receive once another has taken
    // the move.
    EXPECT_TRUE(sticker->events.empty()) << "a sticker is no ordinary child";
}

TEST_F(Input, aGroupOfNoWidthIgnoresClicks)
{
    // Events from outside are allowed and the child is willing, so the missing width alone
    // explains the refused clicks. Moves still get through.
    const auto g = group("flat", "x='0' y='0' width='0' height='100' allowMouseEventsOutsideContainer='true'");
    const auto child = add(g, "c", "width='10' height='10'");
    child->takes = true;
    EXPECT_EQ(g->getProperty("width"), "0");
    EXPECT_FALSE(g->mouseLeftButton(true, at(5, 5)));
    EXPECT_FALSE(g->mouseRightButton(false, at(5, 5)));
    EXPECT_TRUE(g->mouseMoved(at(5, 5)));
}

TEST_F(Input, fadingAtTheDockedEdge)
{
    struct Move {
        // The point of a single mouse move; toggles says whether it must flip the group between
        // shown and hidden.
        float x, y;
        bool toggles;
    };
    // The view is 800 by 600, so 100%-40 puts a bar at x 760 and its strip at 780 to 799. Edges
    // are half open: 19 is inside a strip of 20 and 20 is not. A shown bar 40 wide with the
    // expanded rule reaches from -20 to 59.
    struct Row {
        const char* why;
        const char* box;
        bool startShown;
        std::vector<Move> moves;
    } rows[] = {
        {"hidden, docked left: the strip is x 0 to 20 over the whole height",
         "x='0' y='0' width='40' height='600' detectionRectExpanded='false'",
         false,
         {{19, 300, true}, {20, 300, false}, {5, 600, false}, {-1, 300, false}, {0, 0, true}}},
        {"hidden, docked right: the strip is the last 20 pixels",
         "x='100%-40' y='0' width='40' height='600' detectionRectExpanded='false'",
         false,
         {{779, 300, false}, {780, 300, true}, {799, 599, true}}},
        {"hidden, docked at the top: a strip along the width",
         "x='0' y='0' width='600' height='40' detectionRectExpanded='false'",
         false,
         {{300, 19, true}, {300, 20, false}}},
        {"hidden, docked at the bottom", "x='0' y='100%-40' width='600' height='40' detectionRectExpanded='false'",
         false,
         {{300, 580, true}, {300, 579, false}}},
        {"hidden with the expanded rule: only x counts for a tall bar", "x='0' y='0' width='40' height='600'", false,
         {{10, 5000, true}, {25, 5000, false}}},
        {"shown: leaving the group hides it", "x='0' y='0' width='40' height='600' detectionRectExpanded='false'", true,
         {{39, 599, false}, {40, 300, true}, {10, 600, true}}},
        {"shown with the expanded rule: 20 pixels either side, any y",
         "x='0' y='0' width='40' height='600'",
         true,
         {{-20, 9000, false}, {59, -50, false}, {60, 300, true}, {-21, 300, true}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        for (const Move& move : row.moves) {
            SCOPED_TRACE(std::to_string(move.x) + "," + std::to_string(move.y));
            // Each move gets a new group, since a toggle would change the starting state for the
            // next one.
            layer->release();
            master->clearDelayedActions();
            const auto bar = group("bar", std::string(row.box) + " fadeEffect='true'");
            // A group with fadeEffect starts at alpha 0, so the rows that begin shown have to show
            // it first.
            if (row.startShown) bar->setVisible(true);
            ASSERT_EQ(bar->getAlpha(), row.startShown ? 255 : 0);
            EXPECT_EQ(bar->updateFadeVisibility(at(move.x, move.y)), move.toggles);
            // The group ends shown when exactly one of the two holds: it started shown, or the
            // move toggled it.
            EXPECT_EQ(bar->getAlpha() == 255, row.startShown != move.toggles);
            // The docked groups are rearranged through a delayed action, queued on a toggle and
            // not on other moves.
            EXPECT_EQ(queued("adjustDockedGroups()"), move.toggles);
        }
    }
    const auto steady = group("steady", "x='0' y='0' width='40' height='600'");
    EXPECT_FALSE(steady->updateFadeVisibility(at(500, 500))) << "no fading without fadeEffect";
    EXPECT_EQ(steady->getAlpha(), 255);
}

TEST_F(Input, visibilityAndItsCallback)
{
    const auto g = group("g", "x='0' y='0' width='40' height='40'");
    const auto child = add(g, "c", "width='10'");
    auto owner = std::make_shared<int>(7);
    std::vector<bool> calls;
    g->setVisibilityCallback(owner, [&](const std::shared_ptr<void>& o, const std::shared_ptr<qvlUIGroup>& which) {
        EXPECT_EQ(o, owner);
        EXPECT_EQ(which, g);
        // The alpha is read inside the callback, so the recorded values also prove that the change
        // came first.
        calls.push_back(which->getAlpha() == 255);
    });
    // The result tells whether anything changed; without a change the callback stays silent, which
    // is why four calls leave two entries.
    EXPECT_FALSE(g->setVisible(true)) << "already shown";
    EXPECT_TRUE(g->setVisible(false));
    EXPECT_EQ(child->displayed, 0) << "the children are told";
    EXPECT_TRUE(g->setVisible(true));
    EXPECT_FALSE(g->setVisible(true));
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));

    // Switching the effect on hides the group and switching it off shows it, yet the two together
    // add a single callback, the third.
    g->setProperty("fadeEffect", "true");
    EXPECT_EQ(g->getAlpha(), 0) << "hidden until the mouse comes near";
    EXPECT_TRUE(g->mFadeEffect);
    g->setProperty("fadeEffect", "false");
    EXPECT_EQ(g->getAlpha(), 255) << "shown again";
    EXPECT_FALSE(g->mFadeEffect);
    EXPECT_EQ(calls.size(), 3u) << "and the callback told";

    // This drops the last shared_ptr to the owner, so the group must not keep it alive by itself.
    owner.reset();
    EXPECT_TRUE(g->setVisible(false));
    EXPECT_EQ(calls.size(), 3u) << "an owner that has gone is not called";

    // No shared_ptr to this group exists, so the callback gets a null group and has to cope with
    // that.
    qvlUIGroup member(master); // as a panel's member, held by no shared_ptr
    bool handedNone = false;
    member.setVisibilityCallback(receiver, [&](const std::shared_ptr<void>&, const std::shared_ptr<qvlUIGroup>& which) {
        handedNone = which == nullptr;
    });
    EXPECT_TRUE(member.setVisible(false));
    EXPECT_TRUE(handedNone);
}

TEST_F(Input, properties)
{
    const auto g = group("g", "x='10' y='20' width='300' height='40'");
    // The text is read up to the first character that does not fit, so "  -3x" gives -3, and text
    // without a number gives 0. Values beyond int stop at its limits.
    struct Row {
        const char* value;
        const char* opacity;
        // The lowest int is written as -2147483647 - 1, because 2147483648 alone does not fit an
        // int.
        int priority;
    } rows[] = {{"128", "128", 128},      {"12.9", "12", 12},         {"  -3x", "-3", -3},
                {"abc", "0", 0},          {"", "0", 0},               {"99999999999", "2147483647", 2147483647},
                {"-99999999999", "-2147483648", -2147483647 - 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // Cleared for each row, so the flag checked at the end comes from the two setProperty
        // calls of this row.
        g->mNeedsLayout = false;
        g->setProperty("opacity", row.value);
        EXPECT_EQ(g->getProperty("opacity"), row.opacity);
        g->setProperty("priority", row.value);
        EXPECT_EQ(g->mPriority, row.priority);
        EXPECT_TRUE(g->mNeedsLayout);
    }
    EXPECT_EQ(g->getProperty("x"), "10");
    g->setProperty("width", "50%");
    g->setProperty("x", "5");
    // Half of the view's 800; the expression is resolved before it is reported.
    EXPECT_EQ(g->getProperty("width"), "400");
    EXPECT_EQ(g->getProperty("x"), "5");
    EXPECT_EQ(g->getProperty("height"), "40");
    EXPECT_EQ(g->getProperty("color"), "");

    ASSERT_TRUE(g->loadMarkup("<root><HBox x='10' y='20' width='300' height='40'/><scrollBar orientation='vertical'/>"
                              "<scrollBar/></root>"));
    // A qvlRect lists top, left, bottom, right: this bar is 12 wide and 40 high, and the next one
    // 300 wide and 8 high.
    g->mVerticalScrollBar->mGeometry.absoluteRect = {0, 0, 40, 12};
    g->mHorizontalScrollBar->mGeometry.absoluteRect = {0, 0, 8, 300};
    EXPECT_EQ(g->getProperty("width"), "300") << "a bar that is not shown does not count";
    // A ratio below 1 means that part of the content is out of sight, and this makes the bar count
    // as shown.
    g->mVerticalScrollBar->setVisibleRatio(0.5f);
    g->mHorizontalScrollBar->setVisibleRatio(0.5f);
    // The vertical bar adds its 12 to the width and to x, giving 312 and 22. The horizontal one
    // adds its 8 to the height and to y, giving 48 and 28.
    EXPECT_EQ(g->getProperty("width"), "312");
    EXPECT_EQ(g->getProperty("x"), "22");
    EXPECT_EQ(g->getProperty("height"), "48");
    EXPECT_EQ(g->getProperty("y"), "28");
    g->mHorizontalScrollBar->mSticky = true;
    EXPECT_EQ(g->getProperty("height"), "40") << "nor does a sticky one";
}

TEST_F(Input, draggingAndPositioning)
{
    const auto g = group("g", "x='10' y='20' width='100' height='50'");
    // The grab is remembered relative to the group at (10, 20), as (90, 80). Dragging to (130, 90)
    // therefore puts the parent rectangle at left 40, top 10.
    g->beginDrag(100, 100);
    EXPECT_TRUE(g->isDragging());
    g->dragTo(130, 90);
    EXPECT_EQ(g->mGeometry.parentRect, (qvlRect{10, 40, 60, 140})) << "the origin at left 40, top 10";
    EXPECT_EQ(g->getRect(), (qvlRect{30, 50, 80, 150})) << "the group's own x and y on top";
    EXPECT_FALSE(g->wasDragged());
    g->endDrag();
    EXPECT_FALSE(g->isDragging());
    // After endDrag the old grab offset must no longer be subtracted.
    g->dragTo(3, 4);
    EXPECT_EQ(g->mGeometry.parentRect, (qvlRect{4, 3, 54, 103})) << "no drag: straight to the point";

    // Both flags are cleared first, so that moveTo alone can set them.
    master->flushDisplayRequest();
    g->mNeedsLayout = false;
    g->moveTo(0, 0, true);
    EXPECT_TRUE(master->needsDisplay());
    EXPECT_TRUE(g->mNeedsLayout);
    EXPECT_EQ(g->mPosition.x, 0);
}

TEST_F(Input, theHeldThumbFollowsTheMouse)
{
    const auto g = panel("");
    // The bars belong to the upper child, while the panel holds just that child's id and looks the
    // bars up through it.
    auto bar = std::make_shared<RecordingBar>(master, upper);
    auto second = std::make_shared<RecordingBar>(master, upper);
    upper->mHorizontalScrollBar = bar;
    upper->mVerticalScrollBar = second;

    g->setCaptureObject("upper");
    // The flag on the bar, not the order of the two bars, decides which one gets the mouse.
    second->mDragging = true;
    // The point lies outside the group, but a held thumb keeps following.
    g->mouseMoved(at(500, 500));
    EXPECT_EQ(second->events, (std::vector<std::string>{"move 500"})) << "the second bar holds the thumb";
    EXPECT_TRUE(bar->events.empty());
    second->mDragging = false;
    bar->mDragging = true;
    EXPECT_TRUE(g->dragCapturedScrollBar(at(510, 0)));
    EXPECT_EQ(bar->events, (std::vector<std::string>{"move 510"}));
    g->mouseLeftButton(false, at(520, 0));
    EXPECT_EQ(bar->events.back(), "release 520");
    EXPECT_EQ(g->mCaptureObjectId, "") << "forgotten at the release";

    g->setCaptureObject("upper");
    // The id is still set although no bar is dragging; the next call notices this and clears it.
    bar->mDragging = false;
    EXPECT_FALSE(g->dragCapturedScrollBar(at(1, 1)));
    EXPECT_EQ(g->mCaptureObjectId, "") << "no thumb held any more";
    g->setCaptureObject("nobody");
    // An id without a matching child is no error and simply moves nothing.
    EXPECT_FALSE(g->dragCapturedScrollBar(at(1, 1)));
    g->setCaptureObject("lower");
    g->releaseCapturedScrollBar(at(1, 1));
    EXPECT_EQ(g->mCaptureObjectId, "") << "a child without bars";
}

TEST_F(Input, theOpenList)
{
    // The panel remembers one open child by id. The second argument of setOpenObject says whether
    // the child open before is to be closed.
    const auto g = panel("");
    g->setOpenObject("lower", true);
    g->setOpenObject("lower", true);
    EXPECT_EQ(lower->closes, 0) << "the same id closes nothing";
    // With false the memory moves on to upper and lower is left as it is.
    g->setOpenObject("upper", false);
    EXPECT_EQ(lower->closes, 0);
    g->setOpenObject("lower", true);
    EXPECT_EQ(upper->closes, 1) << "the one before is closed";
    g->closeOpenObject();
    EXPECT_EQ(lower->closes, 1);
    EXPECT_EQ(g->mOpenObjectId, "");
    // No child has this id, so closeOpenObject finds nothing to close and leaves the id in place.
    g->setOpenObject("gone", false);
    g->closeOpenObject();
    EXPECT_EQ(g->mOpenObjectId, "gone") << "kept while no child has it";
    g->setOpenObject("", true);
    EXPECT_EQ(g->mOpenObjectId, "");
}

TEST_F(Input, aPressOnThePanelDismissesTheTextInputs)
{
    int closes = 0;
    ToolkitServices services;
    // The service counts its calls through a reference to the local variable.
    services.closeAllInputWindows = [&] { ++closes; };
    setToolkitServices(services);
    const auto g = panel("");
    g->mouseLeftButton(true, at(120, 60));
    EXPECT_EQ(closes, 1);
    g->mouseLeftButton(false, at(120, 60));
    // This point lies left of and above the panel.
    g->mouseLeftButton(true, at(20, 20));
    EXPECT_EQ(closes, 1) << "releases and presses elsewhere do not";
    master->viewWindow = 12345; // a view with a window of its own keeps its place among the windows
    g->mouseLeftButton(true, at(120, 60));
    EXPECT_EQ(closes, 2);
    // The services outlive the test, so the lambda must go before the local counter it refers to
    // does.
    setToolkitServices({});
}
