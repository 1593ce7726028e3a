// The box: its attributes, bounds, render lookup and the actions its
// presses, releases and holds post.

#include <gtest/gtest.h>

#include "BoxTestSupport.h"
#include "foundation/Timers.h"
#include "ui/objects/ScrollBar.h"
#include "markup/UIGroup.h"
#include "ui/renders/BoxRenders.h"
#include "ui/text/TextField.h"

using namespace orvane;

namespace {

// Builds boxes from markup attributes, calls their methods directly and compares the fields,
// rectangles and queued actions that result. Rectangles run top, left, bottom, right, while points
// and markup give x first. A click or release does not run its action: it puts a string in the
// master's delayed queue, and only when a receiver is installed, so tests that read the queue call
// receiveActions first and clear the queue between steps. Children and renders are pushed into the
// box's lists by hand, and a hold timer needs configureHoldTimer after the attributes are read.
struct Boxes : testing::Test, test::MasterFixture {
    // The view is 400 wide and 300 high, which gives the default rectangle {0, 0, 300, 400} and
    // makes a width of 50% equal 200.
    Boxes() : test::MasterFixture(400, 300) {}
    qvlViewPoint at(float x, float y) const { return qvlViewPoint(x, y, false, false, master); }
    // Creating a field does not register it; the box finds it only through mTextFields.
    std::shared_ptr<qvlUITextField> field(const std::shared_ptr<qvlUIObjectRect>& box, const std::string& id)
    {
        auto f = std::make_shared<qvlUITextField>(master, box);
        f->mId = id;
        box->mTextFields.push_back(f);
        return f;
    }
    template <class Render>
    std::shared_ptr<Render> render(std::vector<std::shared_ptr<Render>>& list, const std::string& id)
    {
        // The list's element type picks the class. There is no owner, so the box reaches the
        // render only through the list, and the returned pointer keeps it alive after the box has
        // let go.
        auto r = std::make_shared<Render>(master, nullptr);
        r->mId = id;
        list.push_back(r);
        return r;
    }
};

const uiColor kWhite{1, 1, 1, 1};

} // namespace

TEST_F(Boxes, attributeDefaults)
{
    auto plain = test::makeBox(master, "");
    EXPECT_EQ(plain->mColor, kWhite) << "no colour: white and opaque";
    EXPECT_EQ(plain->mBorderColor, kWhite);
    EXPECT_EQ(plain->mOverHighlight, kWhite);
    EXPECT_EQ(plain->mClickHighlight, kWhite);
    EXPECT_EQ(plain->mShadow, "off");
    EXPECT_FLOAT_EQ(plain->mShadowAlpha, 0.75f);
    EXPECT_FLOAT_EQ(plain->mShadowSize, 8);
    EXPECT_FLOAT_EQ(plain->mHoldTriggerDelay, 0.4f);
    EXPECT_EQ(plain->mOpacity, 255);
    EXPECT_TRUE(plain->mIsHBox);
    EXPECT_EQ(plain->mGeometry.absoluteRect, (qvlRect{0, 0, 300, 400})) << "fills the view without geometry";

    auto red = test::makeBox(master, "color='rgba(100%,0%,0%,40%)' overHighlight='blue'");
    // borderColor and clickHighlight are not given and fall back to the box's colour, so the
    // colour has to be read before them. overHighlight is given and keeps its own value.
    EXPECT_EQ(red->mBorderColor, red->mColor) << "the border takes the colour just read";
    EXPECT_EQ(red->mClickHighlight, red->mColor);
    EXPECT_EQ(red->mOverHighlight, (uiColor{0, 0, 1, 1}));
    // 0.4 x 0.75 = 0.3. The default of 0.75 above is the same rule applied to an opaque colour.
    EXPECT_FLOAT_EQ(red->mShadowAlpha, 0.3f) << "three quarters of the colour's alpha";

    // Parsed by hand, because the element name matters here: VBox is what turns mIsHBox off.
    auto box = std::make_shared<qvlUIObjectRect>(master, nullptr);
    const test::Markup vbox("<VBox shadowAlpha='0.2' shadow='On' x='10' y='20' width='50%' height='40' "
                            "spacing='3' opacity='128' isStripBox='true' visible='0'/>");
    ASSERT_TRUE(box->parseAttributes(vbox.element()));
    EXPECT_FALSE(box->mIsHBox);
    // A given shadowAlpha is taken as it is and not derived from the colour.
    EXPECT_FLOAT_EQ(box->mShadowAlpha, 0.2f);
    EXPECT_EQ(box->mShadow, "On");
    // Top 20 and left 10 come from y and x. The bottom is 20 + 40 = 60 and the right is 10 + 200 =
    // 210.
    EXPECT_EQ(box->mGeometry.absoluteRect, (qvlRect{20, 10, 60, 210}));
    EXPECT_EQ(box->mSpacing, 3);
    EXPECT_EQ(box->mOpacity, 128);
    EXPECT_TRUE(box->mIsStripBox);
    EXPECT_FALSE(box->isVisible());

    const test::Markup other("<textField text='x'/>");
    auto untouched = std::make_shared<qvlUIObjectRect>(master, nullptr);
    EXPECT_FALSE(untouched->parseAttributes(other.element()));
    EXPECT_FALSE(untouched->parseAttributes(nullptr));
    // White is set while attributes are parsed, not by the constructor, so a box that refused its
    // element still has the plain uiColor value.
    EXPECT_EQ(untouched->mColor, uiColor{}) << "nothing read";
}

TEST_F(Boxes, disabledColours)
{
    struct Row {
        uiColor in, out;
    };
    // Dark colours are multiplied by 1.5 (0.1 gives 0.15) and others by 0.7 (0.5 gives 0.35). One
    // bright channel decides for the whole colour: with blue at 0.9, the two channels at 0.1 drop
    // to 0.07 as well instead of rising. Multiplying leaves zeros at zero, which is why black does
    // not change.
    const Row rows[] = {
        {{0.1f, 0.1f, 0.1f, 1}, {0.15f, 0.15f, 0.15f, 1}}, // dark: lighter
        {{0.5f, 0.5f, 0.5f, 0.5f}, {0.35f, 0.35f, 0.35f, 0.5f}}, // others: darker, alpha kept
        {{0, 0, 0, 1}, {0, 0, 0, 1}},                      // black stays black
        {{0.1f, 0.1f, 0.9f, 1}, {0.07f, 0.07f, 0.63f, 1}}, // one channel bright: darker
        {{0, 0, 1, 1}, {0, 0, 0.7f, 1}},
    };
    for (const Row& row : rows) {
        const uiColor got = qvlUIObjectRect::disabledColor(row.in);
        EXPECT_NEAR(got.red, row.out.red, 1e-6);
        EXPECT_NEAR(got.green, row.out.green, 1e-6);
        EXPECT_NEAR(got.blue, row.out.blue, 1e-6);
        EXPECT_EQ(got.alpha, row.out.alpha);
    }

    auto box = test::makeBox(master, "color='rgb(0%,0%,100%)' borderColor='black' clickHighlight='red'");
    uiColor fill, border;
    // The press is not undone by the later disabling. The fill is chosen by state first and dimmed
    // afterwards: red at 1 becomes 0.7, where the normal blue would leave red at 0.
    box->press();
    box->getStateColors(fill, border);
    EXPECT_EQ(fill, (uiColor{1, 0, 0, 1})) << "pressed: the click highlight";
    box->setEnabled(false);
    box->getStateColors(fill, border);
    EXPECT_NEAR(fill.red, 0.7f, 1e-6) << "and disabled on top of it";
    EXPECT_EQ(border, (uiColor{0, 0, 0, 1}));
}

TEST_F(Boxes, boundsFollowScrollUntilDragged)
{
    auto box = test::makeBox(master, "x='10' y='20' width='100' height='40'");
    box->setScrollY(-15);
    box->setOffsetX(5);
    // Scroll moves the rectangle vertically and the offset horizontally: top 20 - 15 = 5, left 10
    // + 5 = 15, with the size kept.
    EXPECT_EQ(box->getBounds(), (qvlRect{5, 15, 45, 115}));

    auto bar = std::make_shared<qvlUIScrollBarInRect>(master, box);
    // 12 high, so it takes 12 from the bottom edge: 45 - 12 = 33.
    bar->mGeometry.absoluteRect = {0, 0, 12, 300};
    bar->setVisibleRatio(0.5f); // shown: part of the content is hidden
    box->mHorizontalScrollBar = bar;
    auto side = std::make_shared<qvlUIScrollBarInRect>(master, box);
    // If it counted, its width of 9 would move the right edge from 115 to 106.
    side->mGeometry.absoluteRect = {0, 0, 100, 9}; // hidden: everything fits
    box->mVerticalScrollBar = side;
    EXPECT_EQ(box->getBounds(false), (qvlRect{5, 15, 33, 115})) << "less the visible scroll bar";
    EXPECT_EQ(box->getBounds(true), (qvlRect{5, 15, 45, 115}));

    // Dropped after a drag: the fixed rectangle, no scroll.
    box->setFixedRect(100, 100, 140, 200);
    EXPECT_EQ(box->getBounds(true), (qvlRect{100, 100, 140, 200}));
    box->setScrollY(-30);
    EXPECT_EQ(box->mGeometry.fixedRect, qvlRect{}) << "a new scroll clears the fixed rectangle";
    // The new scroll replaces the old -15, so the top is 20 - 30 = -10. The offset of 5 was kept
    // through the fixed rectangle, and the left is 15 again.
    EXPECT_EQ(box->getBounds(true), (qvlRect{-10, 15, 30, 115}));

    auto centred = test::makeBox(master, "x='100' y='50' width='40' height='20' positionCentered='true'");
    // Half the size is taken off each way: top 50 - 10 = 40, left 100 - 20 = 80.
    EXPECT_EQ(centred->getContentRect(), (qvlRect{40, 80, 60, 120})) << "x and y name the centre";
}

TEST_F(Boxes, findingRenders)
{
    auto box = test::makeBox(master, "");
    // The field and a rect share an id on purpose, so that the order of the search shows.
    auto label = field(box, "shared");
    auto line = render(box->mSeparators, "line");
    auto rect = render(box->mRects, "shared");
    auto onlyRect = render(box->mRects, "fill");
    line->setVisible(false);

    EXPECT_EQ(box->findRenderById("shared"), label) << "text fields come before rects";
    EXPECT_EQ(box->findRenderById("fill"), onlyRect);
    EXPECT_EQ(box->findSeparatorById("line"), line) << "a hidden separator is found";
    EXPECT_EQ(box->findSeparatorById("shared"), nullptr) << "separators only";
    EXPECT_EQ(box->findRenderById("none"), nullptr);
    EXPECT_EQ(box->getObjectById("shared"), label);
    EXPECT_EQ(box->getObjectAt(0), label);
    // The index counts text fields only. The box also holds a separator and two rects, yet there
    // is no second object.
    EXPECT_EQ(box->getObjectAt(1), nullptr);
    EXPECT_EQ(box->getObjectAt(-1), nullptr);

    box->setChildProperty("line", "visible", "true");
    EXPECT_TRUE(line->isVisible()) << "a render when no child has the id";
    auto child = test::makeBox(master, "", box);
    child->mId = "line";
    // Having the box as owner does not make it a child; it has to be in this list to be found.
    box->mChildObjects.push_back(child);
    box->setChildProperty("line", "visible", "false");
    EXPECT_FALSE(child->isVisible()) << "the child first";
    EXPECT_TRUE(line->isVisible());
    // An unknown id is ignored on writing and reads back as an empty string.
    box->setChildProperty("none", "visible", "false");
    EXPECT_EQ(box->getChildProperty("none", "visible"), "");
    EXPECT_EQ(box->getChildProperty("fill", "enabled"), "true");

    // The value goes to the text fields and separators as their opacity.
    box->setDisplayed(90);
    EXPECT_EQ(label->mOpacity, 90);
    EXPECT_EQ(line->mOpacity, 90);
    EXPECT_EQ(rect->mOpacity, 255) << "rects are not told";
    EXPECT_EQ(child->mOpacity, 255) << "nor children";

    box->setContentDisabled(true);
    EXPECT_FALSE(label->isEnabled());
    EXPECT_TRUE(box->isEnabled());
    // The box is already enabled, so setEnabled must pass the value down even when its own state
    // does not change.
    box->setEnabled(true);
    EXPECT_TRUE(label->isEnabled()) << "enabling the box enables its fields";

    box->release();
    EXPECT_TRUE(box->mTextFields.empty());
    EXPECT_EQ(label->getLayerMaster(), nullptr) << "released renders are detached";
    EXPECT_EQ(box->mHoldTimer, nullptr);
}

TEST_F(Boxes, clickActions)
{
    auto group = std::make_shared<qvlUIGroup>();
    group->mId = "G";
    auto list = std::make_shared<qvlUIObject>(master, nullptr);
    list->mId = "L";
    // The group is set on the owner, not on the box that is clicked: ?# is filled from the owner
    // upwards, with the group's id before the owner's.
    list->setGroup(group);
    auto anonymous = std::make_shared<qvlUIObject>(master, nullptr);

    struct Row {
        const char* why;
        std::string action;
        std::shared_ptr<qvlUIObject> owner;
        std::vector<std::string> posted;
    };
    // In the first row ?# becomes G,L and ?* becomes the info text V. Each placeholder is replaced
    // once and a repeat stays in the text. With no owner the action ?# shrinks to nothing, and
    // only the redraw prefix is posted.
    const Row rows[] = {
        {"group and list of the owner, then the value", "f(?#,?*)", list, {"~setNeedsDisplay~f(G,L,V)"}},
        {"no owner: an empty chain", "?#", nullptr, {"~setNeedsDisplay~"}},
        {"an owner without id or group", "g(?#)", anonymous, {"~setNeedsDisplay~g(null,null)"}},
        {"only the first of each is replaced", "h(?*,?*,?#,?#)", list, {"~setNeedsDisplay~h(V,?*,G,L,?#)"}},
    };
    auto received = test::receiveActions(*master);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The queue belongs to the master and would carry over from row to row.
        master->clearDelayedActions();
        auto box = test::makeBox(master, "x='10' y='10' width='100' height='40' onClick='" + row.action + "'", row.owner);
        box->setInfoText("V");
        EXPECT_TRUE(box->mouseLeftButton(true, at(50, 30)));
        EXPECT_EQ(master->delayedActions(), row.posted);
        EXPECT_TRUE(box->isPressed());
        EXPECT_TRUE(box->isDown());
    }
}

TEST_F(Boxes, postingNeedsAReceiver)
{
    auto box = test::makeBox(master, "width='100' height='40' onClick='go()' disableAfterClick='true'");
    auto label = field(box, "label");
    EXPECT_TRUE(box->mouseLeftButton(true, at(5, 5))) << "consumed all the same";
    EXPECT_TRUE(master->delayedActions().empty());
    EXPECT_TRUE(box->isEnabled()) << "not disabled by a click that posted nothing";

    auto received = test::receiveActions(*master);
    // Ends the first press, so that the next one starts from a box that is up.
    box->mouseLeftButton(false, at(5, 5));
    EXPECT_TRUE(box->mouseLeftButton(true, at(5, 5)));
    EXPECT_EQ(master->delayedActions(), std::vector<std::string>{"~setNeedsDisplay~go()"});
    // disableAfterClick takes effect only after the action has been queued, so a click that goes
    // nowhere does not lock the box.
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(label->isEnabled()) << "and its content";
    EXPECT_FALSE(box->mouseLeftButton(true, at(5, 5))) << "a disabled box takes nothing";

    // The queue hands the redraw over at once and the action a pass later.
    master->runDelayedActions();
    master->runDelayedActions();
    // One queued string is handed over as two, split at the tildes.
    EXPECT_EQ(*received, (std::vector<std::string>{"setNeedsDisplay", "go()"}));
}

TEST_F(Boxes, pressesAndReleases)
{
    test::receiveActions(*master);
    auto box = test::makeBox(master, "x='10' y='10' width='100' height='40' onRelease='up(?*)'");
    box->setInfoText("7");
    EXPECT_FALSE(box->mouseLeftButton(true, at(300, 200))) << "a press outside";
    // The press before it missed the box, so the release does not depend on one. An image's
    // mouseClicked differs and refuses a release without a press.
    EXPECT_TRUE(box->mouseLeftButton(false, at(20, 20)));
    EXPECT_EQ(master->delayedActions(), std::vector<std::string>{"~setNeedsDisplay~up(7)"})
        << "a release inside is judged alone";
    EXPECT_EQ(box->mVisualState, qvlUIObject::kReleased);

    master->clearDelayedActions();
    EXPECT_TRUE(box->mouseLeftButton(true, at(20, 20))) << "a press with no onClick is consumed";
    // Not consumed, but it still has to reach the box, or the box would stay pressed.
    EXPECT_FALSE(box->mouseLeftButton(false, at(300, 200)));
    // This covers the press too: without onClick a box queues nothing, not even the bare redraw
    // that an image posts.
    EXPECT_TRUE(master->delayedActions().empty()) << "a release outside posts nothing";
    EXPECT_FALSE(box->isPressed());

    auto strip = test::makeBox(master, "x='10' y='10' width='100' height='40' isStripBox='true'");
    EXPECT_FALSE(strip->mouseLeftButton(true, at(20, 20))) << "a strip box lets the event through";
    EXPECT_FALSE(strip->mouseMoved(at(20, 20)));
    EXPECT_TRUE(box->mouseMoved(at(20, 20)));
    EXPECT_EQ(box->mVisualState, qvlUIObject::kOver);
    EXPECT_FALSE(box->mouseMoved(at(300, 20)));
    // Leaving brings back the state from before the hover, which was released and not normal.
    EXPECT_EQ(box->mVisualState, qvlUIObject::kReleased);

    // Ignoring events, the box still hands them on.
    auto ignoring = test::makeBox(master, "x='10' y='10' width='100' height='40' ignoreMouseEvent='true' onClick='no()'");
    auto child = test::makeBox(master, "x='10' y='10' width='100' height='40' onClick='child()'", ignoring);
    ignoring->mChildObjects.push_back(child);
    master->clearDelayedActions();
    EXPECT_TRUE(ignoring->mouseLeftButton(true, at(20, 20)));
    EXPECT_EQ(master->delayedActions(), std::vector<std::string>{"~setNeedsDisplay~child()"});
    child->setVisible(false);
    // The point is still inside the outer box, but its own onClick is not used, so with the child
    // hidden nobody takes the press.
    EXPECT_FALSE(ignoring->mouseLeftButton(true, at(20, 20)));
}

TEST_F(Boxes, holdActions)
{
    // Time moves only through advance(), in milliseconds, so the edge of the delay can be tested
    // exactly.
    test::FakeTimerClock clock;
    test::receiveActions(*master);
    auto box = test::makeBox(master, "width='100' height='40' onClick='click()' onHold='hold(?*)'");
    // The delay and the action come from the attributes, so this has to follow the parsing.
    box->configureHoldTimer();
    box->setInfoText("V");

    box->mouseLeftButton(true, at(5, 5));
    clock.advance(399);
    EXPECT_EQ(master->delayedActions(), std::vector<std::string>{"~setNeedsDisplay~click()"});
    clock.advance(1);
    // 399 + 1 reaches the default delay of 0.4 s. Unlike a click, a hold is queued without the
    // redraw prefix and with ?* still in it.
    EXPECT_EQ(master->delayedActions(), (std::vector<std::string>{"~setNeedsDisplay~click()", "hold(?*)"}))
        << "posted as it stands after 0.4 s";
    master->clearDelayedActions();
    clock.advance(2000);
    EXPECT_TRUE(master->delayedActions().empty()) << "once per press";

    // 100 ms is well short of the delay, so the hold is still pending when the release comes, and
    // the 1000 ms after it would fire a timer that was not stopped.
    for (const auto& release : {at(5, 5), at(300, 200)}) {
        box->mouseLeftButton(true, at(5, 5));
        clock.advance(100);
        box->mouseLeftButton(false, release);
        master->clearDelayedActions();
        clock.advance(1000);
        EXPECT_TRUE(master->delayedActions().empty()) << "a release, inside or outside, cancels the hold";
    }

    auto at0 = test::makeBox(master, "width='100' height='40' onClick='click()' onHold='hold()' holdTriggerDelay='0'");
    at0->configureHoldTimer();
    master->clearDelayedActions();
    at0->mouseLeftButton(true, at(5, 5));
    // The hold comes first because a zero delay posts it while the press is still being handled,
    // before the click is queued.
    EXPECT_EQ(master->delayedActions(), (std::vector<std::string>{"hold()", "~setNeedsDisplay~click()"}))
        << "no delay: during the press";

    auto without = test::makeBox(master, "width='100' height='40' holdTriggerDelay='0'");
    without->configureHoldTimer();
    EXPECT_FLOAT_EQ(without->mHoldTimer->delay(), 1.0f) << "no onHold: the timer keeps its own second";
}
