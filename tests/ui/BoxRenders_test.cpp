// Swatches and separation lines: what they read, how they are hit, and the
// actions they post.

#include <gtest/gtest.h>

#include "BoxTestSupport.h"
#include "markup/UIGroup.h"
#include "ui/renders/BoxRenders.h"

using namespace orvane;

namespace {

// The master comes from the MasterFixture base, which is built before the owner member that needs
// it. The list returned by receiveActions is not kept, because these tests read the master's queue
// of delayed actions.
struct Renders : testing::Test, test::MasterFixture {
    Renders() : test::MasterFixture(400, 600), owner(test::makeBox(master, "")) { test::receiveActions(*master); }
    // Uses whatever box owner holds at the time of the call, so a test that needs another parent
    // replaces owner first.
    template <class Render>
    std::shared_ptr<Render> make(const std::string& markup)
    {
        auto r = std::make_shared<Render>(master, owner);
        const test::Markup element(markup);
        owner->addRender(r, element.element());
        return r;
    }
    qvlViewPoint at(float x, float y) const { return qvlViewPoint(x, y, false, false, master); }
    std::shared_ptr<qvlUIObjectRect> owner;
};

} // namespace

TEST_F(Renders, swatches)
{
    // A row box of the list "palette" in the group "colours".
    auto group = std::make_shared<qvlUIGroup>();
    group->mId = "colours";
    auto list = std::make_shared<qvlUIObject>(master, nullptr);
    list->mId = "palette";
    list->setGroup(group);
    // The chain from group to list to row box is what the action text is expanded from, so it has
    // to be complete before the swatch is made.
    owner = test::makeBox(master, "", list);
    auto swatch = make<qvlUIColorSwatch>(
        "<swatch id='s1' x='10' y='10' width='20' height='20' color='rgb(100%,50%,0%)' onSelect='picked(?#,?*)'/>");
    EXPECT_EQ(swatch->getInfoText(), "100%,50%,0%") << "no alpha";
    EXPECT_EQ(swatch->mBorderColor, (uiColor{0.5f, 0.5f, 0.5f, 1})) << "a grey border unless given";
    ASSERT_NE(swatch->mBox, nullptr) << "made for drawing when the markup is read";
    EXPECT_EQ(swatch->mBox->getLayer(), master->getUIObjectsLayer());

    EXPECT_FALSE(swatch->mouseLeftButton(true, at(50, 50)));
    EXPECT_FALSE(swatch->mouseLeftButton(false, at(15, 15))) << "releases select nothing";
    EXPECT_FALSE(swatch->isSelected());
    EXPECT_TRUE(swatch->mouseLeftButton(true, at(15, 15)));
    EXPECT_TRUE(swatch->isSelected());
    // ?# becomes the ids of the group and the list, "colours,palette", and ?* becomes the swatch's
    // info text, "100%,50%,0%".
    EXPECT_EQ(master->delayedActions(), std::vector<std::string>{"picked(colours,palette,100%,50%,0%)"})
        << "expanded for its owner, posted without a redraw request";
    swatch->mouseLeftButton(true, at(50, 50));
    EXPECT_TRUE(swatch->isSelected()) << "only its owner deselects it";

    // 66.7% comes out as 66, where rounding would give 67. The alpha of 50% is left out here too.
    auto quarter = make<qvlUIColorSwatch>("<swatch color='rgba(33.3%,66.7%,99.9%,50%)'/>");
    EXPECT_EQ(quarter->getInfoText(), "33%,66%,99%") << "cut, not rounded";
}

TEST_F(Renders, rectsBorderOnlyWhenAskedTo)
{
    // A borderColor alone is stored but does not switch the border on. That takes hasBorder, which
    // is absent here.
    auto plain = make<qvlUIRectRender>("<rect color='blue' borderColor='red'/>");
    EXPECT_FALSE(plain->mHasBorder);
    EXPECT_EQ(plain->mBorderColor, (uiColor{1, 0, 0, 1}));
    auto defaulted = make<qvlUIRectRender>("<rect color='blue'/>");
    EXPECT_EQ(defaulted->mBorderColor, defaulted->mColor) << "the border takes the colour";
}

TEST_F(Renders, separationLineGrabAndDrag)
{
    auto line = make<qvlUISeparationLine>("<listItemSeparation x='50' y='300' width='200' height='2' grabbable='true' "
                                          "onMoved='resizePantoneCombo(mousey)' limitOffsetLow='40'/>");
    ASSERT_TRUE(line->isHorizontal());
    EXPECT_EQ(line->mLimitOffsetLow, 40);
    // The line starts at x = 50 and its grab zone reaches 10 pixels beyond, so x = 40 is the last
    // position that still grabs it.
    EXPECT_FALSE(line->mouseLeftButton(true, at(39, 301))) << "11 px left: missed";
    EXPECT_FALSE(line->mDragging);
    EXPECT_TRUE(line->mouseLeftButton(true, at(40, 301))) << "10 px left: grabbed";
    EXPECT_TRUE(line->mDragging);
    // The line covers y 300 to 302, so its centre is 301, whatever the y of the press.
    EXPECT_FLOAT_EQ(line->mMarkerY, 301) << "the marker on the line's centre";

    // While dragging, mousey in the onMoved text is replaced by the pointer's y, with its fraction
    // kept.
    EXPECT_FALSE(line->mouseMoved(at(120, 312.5f))) << "moves are never consumed";
    EXPECT_EQ(master->delayedActions(), std::vector<std::string>{"resizePantoneCombo(312.5)"});
    // y = 600 is 299 pixels from the centre at 301. An accepted move would queue a different text,
    // so the unchanged count shows that it was ignored.
    EXPECT_FALSE(line->mouseMoved(at(120, 600))) << "beyond 250 px: ignored";
    EXPECT_EQ(master->delayedActions().size(), 1u);
    line->mouseMoved(at(10, 320));
    EXPECT_EQ(master->delayedActions().size(), 1u) << "left of the line: outside the zone";

    line->mouseLeftButton(false, at(120, 312));
    EXPECT_FALSE(line->mDragging);
    master->clearDelayedActions();
    // The pointer is over the line again, but the release has ended the drag, so the move sets
    // only the hover state.
    line->mouseMoved(at(120, 305));
    EXPECT_TRUE(line->mHovering);
    EXPECT_TRUE(master->delayedActions().empty()) << "hovering posts nothing";

    auto xLine = make<qvlUISeparationLine>("<listItemSeparation x='50' y='300' width='200' height='2' "
                                           "grabbable='true' onMoved='split(mousex)tail'/>");
    xLine->mouseLeftButton(true, at(100, 300));
    // y = 280 is 21 pixels off the line, well within a drag's reach of 250. Text after the closing
    // bracket of the action does not reach the queue.
    xLine->mouseMoved(at(99.25f, 280));
    EXPECT_EQ(master->delayedActions(), std::vector<std::string>{"split(99.25)"}) << "the rest is dropped";

    // A line higher than it is wide counts as vertical. Its marker follows the pointer's y even
    // when x is 48 pixels to the side, while the action stays unposted.
    auto vertical = make<qvlUISeparationLine>("<listItemSeparation x='100' y='10' width='2' height='300' "
                                              "grabbable='true' onMoved='f(mousex)'/>");
    master->clearDelayedActions();
    EXPECT_TRUE(vertical->mouseLeftButton(true, at(101, 500 - 200)));
    vertical->mouseMoved(at(150, 205));
    EXPECT_FLOAT_EQ(vertical->mMarkerY, 205);
    EXPECT_TRUE(master->delayedActions().empty()) << "vertical lines post nothing";

    auto fixed = make<qvlUISeparationLine>("<listItemSeparation x='50' y='300' width='200' height='2'/>");
    EXPECT_FALSE(fixed->mouseLeftButton(true, at(60, 301))) << "not grabbable";
    // The point tested is the line's own left end, which the margin of 10 pixels would otherwise
    // take in.
    auto empty = make<qvlUISeparationLine>("<listItemSeparation x='50' y='300' width='0' height='2' grabbable='true'/>");
    EXPECT_FALSE(empty->containsPoint(at(50, 301))) << "an empty line has no grab zone";
}
