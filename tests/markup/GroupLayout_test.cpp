// A group's box attributes, its row layout and its scrolling.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "MarkupTestSupport.h"
#include "markup/UIGroup.h"
#include "ui/objects/ScrollBar.h"

using namespace orvane;
using test::RecordingObject;

namespace {

struct Groups : testing::Test, test::LayerFixture {};

// A child with automatic set to false does not push its successors on: in the absolute row the
// second child lies at 50 + 5 = 55, but the third again starts from 50.
struct Child {
    const char* box;           ///< the child's own box attributes
    const char* kind = "widget";
    bool automatic = true;     ///< needsAutomaticHorizontalAlignment
    bool aligned = true;       ///< needsAlignment
};

// One group, its children and the places they must get. The overlay row shows how to read it: a
// child 20 wide is centred on one 40 wide, at 10, and the next follows the first at 40.
struct LayoutRow {
    const char* why;
    const char* group; ///< the group's box attributes (R: left 10, top 20)
    std::vector<Child> children;
    /// Each child's left edge relative to R.left, or none for a child the
    /// row does not place (it keeps no layout rectangle).
    std::vector<std::optional<double>> lefts;
    // Left empty when the widths are not checked; otherwise it needs one entry for each child.
    std::vector<double> widths = {};
    // A negative value means that the row does not check the alignment.
    int alignmentAfter = -1;
};

// Shared by the rows so that R starts at left 10, top 20; the loop relies on that left edge.
const std::string kAt = "x='10' y='20' height='40' ";

// Centred in 200: 50 + 70 and a spacing of 4 for each child make 128, and half of the remaining 72
// puts the first at 36. Two spacers in 300: the fixed widths 60, 20 and 20 leave 200, so each gets
// 100 and the spacing of 4 is not applied. The child with automatic false counts against that room
// but does not move the next one, which is why the first spacer also lies at 60.
const LayoutRow kLayouts[] = {
    {"relative: one after the other with the spacing",
     "width='300' align='relative' spacing='4'",
     {{"width='50' height='20'"}, {"width='70' height='20'"}},
     {0, 54}},
    {"right: from the right edge, the last child first",
     "width='300' align='right' spacing='4'",
     {{"width='50' height='20'"}, {"width='70' height='20'"}},
     {300 - 124, 300 - 70}},
    {"center: the total counts both spacings",
     "width='200' align='center' spacing='4'",
     {{"width='50' height='20'"}, {"width='70' height='20'"}},
     {36, 90}},
    {"center in too little room starts at the left",
     "width='100' align='center' spacing='4'",
     {{"width='50' height='20'"}, {"width='70' height='20'"}},
     {0, 54}},
    {"hidden and unaligned children are not placed",
     "width='300' align='left' spacing='4'",
     {{"width='50'"}, {"width='30' visible='false'"}, {"width='20'", "widget", true, false}, {"width='70'"}},
     {0, std::nullopt, std::nullopt, 54}},
    {"two dynamic spacers share the room left; the row becomes absolute",
     "width='300' align='relative' spacing='4'",
     {{"width='60'"},
      {"width='20'", "widget", false},
      {"width='0' dynamic='true'", "spacer"},
      {"width='20'"},
      {"width='0' dynamic='true'", "spacer"}},
     {0, 60, 60, 160, 180},
     {60, 20, 100, 20, 100},
     qvlUIGroup::kAlignAbsolute},
    {"no room left: a spacer takes nothing",
     "width='50' align='left'",
     {{"width='80'"}, {"dynamic='true' width='10'", "spacer"}},
     {0, 80},
     {80, 0},
     qvlUIGroup::kAlignAbsolute},
    {"absolute: each child at the cursor plus its own x",
     "width='300' align='absolute' spacing='4'",
     {{"x='5' width='50'"}, {"x='5' width='50'", "widget", false}, {"x='0' width='10'"}},
     {5, 55, 50}},
    {"laid over the one before: centred, and the next follows the first",
     "width='300' align='left' spacing='0'",
     {{"width='40' height='40'"}, {"width='20' height='20' maskOverPrevious='true'"}, {"width='30'"}},
     {0, 10, 40}},
};

} // namespace

TEST_F(Groups, rowLayouts)
{
    for (const LayoutRow& row : kLayouts) {
        SCOPED_TRACE(row.why);
        // Drops the group of the row before, whose id "g" is used again.
        layer->release();
        const auto group = this->group("g", kAt + row.group);
        std::vector<std::shared_ptr<RecordingObject>> children;
        for (std::size_t i = 0; i < row.children.size(); ++i) {
            const Child& c = row.children[i];
            const auto object = add(group, std::string("c") + std::to_string(i), c.box, c.kind);
            // Both flags are set before arrangeChildren, which reads them to choose who is placed.
            object->mNeedsAutomaticHorizontalAlignment = c.automatic;
            object->mInArrangement = c.aligned;
            children.push_back(object);
        }
        group->arrangeChildren();
        const qvlRect R = group->getRect();
        // Fatal, because each expected left edge below is relative to this one.
        ASSERT_EQ(R.left, 10);
        for (std::size_t i = 0; i < children.size(); ++i) {
            SCOPED_TRACE("child " + std::to_string(i));
            // The rectangle the layout assigned, as opposed to the bounds a child computes from
            // its own expressions. Its width stays 0 when the layout passed the child over.
            const qvlRect& placed = children[i]->mGeometry.fixedRect;
            if (!row.lefts[i]) {
                EXPECT_EQ(placed.width(), 0) << "not placed";
                continue;
            }
            EXPECT_EQ(placed.left - R.left, *row.lefts[i]);
            if (!row.widths.empty()) {
                EXPECT_EQ(placed.width(), row.widths[i]);
            }
        }
        // Dynamic spacers turn the group's alignment into the absolute one while it is arranged,
        // so this has to be read afterwards.
        if (row.alignmentAfter >= 0) {
            EXPECT_EQ(group->mAlignment, row.alignmentAfter);
        }
    }
}

TEST_F(Groups, rowTopsAndColumns)
{
    const auto row = group("row", kAt + "width='300' align='left'");
    const auto tall = add(row, "tall", "y='3' width='40' height='40'");
    const auto over = add(row, "over", "y='3' width='20' height='20' maskOverPrevious='true'");
    row->arrangeChildren();
    // Top 20 + 3 = 23 and left 10, in the order top, left, bottom, right.
    EXPECT_EQ(tall->mGeometry.fixedRect, (qvlRect{23, 10, 63, 50})) << "R.top + its own y";
    // Centred on the tall child: top 23 + 10 = 33 and left 10 + 10 = 20. Its own y of 3 is not
    // added.
    EXPECT_EQ(over->mGeometry.fixedRect, (qvlRect{33, 20, 53, 40})) << "centred in both directions";

    // The right alignment and the spacing of 50 are there to show that a column ignores both.
    const auto column = group("column", kAt + "width='300' align='right' spacing='50'", "VBox");
    const auto first = add(column, "first", "x='5' y='7' width='50' height='10'");
    const auto second = add(column, "second", "x='5' y='27' width='50' height='10'");
    column->arrangeChildren();
    for (const auto& child : {first, second}) {
        EXPECT_EQ(child->mGeometry.fixedRect.width(), 0) << "a column assigns no rectangle";
        EXPECT_EQ(child->mGeometry.parentRect, column->getRect()) << "only the parent rectangle";
    }
    // Top 20 + 27 and left 10 + 5, from the column's corner and the child's own x and y.
    EXPECT_EQ(second->getBounds(), (qvlRect{47, 15, 57, 65})) << "where its own expressions put it";
}

TEST_F(Groups, boxAttributes)
{
    struct Row {
        const char* why;
        const char* markup;
        // Visibility, background and alpha are kept apart: a fading group counts as visible with
        // its background on, although its alpha is 0.
        bool visible, background;
        float alpha;
        int alignment, priority;
    } rows[] = {
        {"defaults", "<root><HBox/></root>", true, true, 255, qvlUIGroup::kAlignStart, 0},
        {"background follows visible", "<root><HBox visible='false'/></root>", false, false, 255, 0, 0},
        {"background of its own", "<root><HBox visible='0' backgroundVisible='1'/></root>", false, true, 255, 0, 0},
        {"fading starts hidden", "<root><HBox fadeEffect='true' priority='7'/></root>", true, true, 0, 0, 7},
        {"unknown alignment keeps the absolute one", "<root><HBox align='diagonal'/></root>", true, true, 255,
         qvlUIGroup::kAlignAbsolute, 0},
        {"a later box overwrites", "<root><HBox align='center' priority='2'/><VBox align='right'/></root>", true, true,
         255, qvlUIGroup::kAlignEnd, 0},
        {"priority is read as an integer", "<root><HBox priority='12.9'/></root>", true, true, 255, 0, 12},
    };
    // In the row with two boxes the second names no priority, yet the 2 from the first is gone:
    // each box sets all these attributes, using defaults for those it lacks.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Built straight on the master without a layer, which is enough for reading attributes.
        qvlUIGroup group(master);
        ASSERT_TRUE(group.loadMarkup(row.markup));
        EXPECT_EQ(group.isVisible(), row.visible);
        EXPECT_EQ(group.mBackgroundVisible, row.background);
        EXPECT_EQ(group.getAlpha(), row.alpha);
        EXPECT_EQ(group.mAlignment, row.alignment);
        EXPECT_EQ(group.mPriority, row.priority);
        EXPECT_TRUE(group.mNeedsLayout);
    }

    qvlUIGroup group(master);
    ASSERT_TRUE(group.loadMarkup("<root><HBox color='red' shadowSize='5' spacing='3' clip='true'/></root>"));
    EXPECT_EQ(group.mColor, (uiColor{1, 0, 0, 1}));
    EXPECT_EQ(group.mBorderColor, group.mColor) << "the border colour defaults to the colour";
    EXPECT_EQ(group.mShadowSize, 5);
    EXPECT_EQ(group.mSpacing, 3);
    EXPECT_TRUE(group.mClip);
    EXPECT_TRUE(group.mHorizontal);
    // The same group is loaded again, so colour and spacing have to return to their defaults
    // instead of keeping red and 3.
    ASSERT_TRUE(group.loadMarkup("<root><VBox/></root>"));
    EXPECT_EQ(group.mColor, (uiColor{1, 1, 1, 1})) << "white by default";
    EXPECT_EQ(group.mSpacing, 0);
    EXPECT_FALSE(group.mHorizontal);

    // A value no default produces, so finding 40 after the failed load shows that the load left it
    // alone.
    group.setAlpha(40);
    EXPECT_FALSE(group.loadMarkup("")) << "unparsable";
    EXPECT_FALSE(group.mDocument);
    EXPECT_EQ(group.getAlpha(), 40) << "the alpha stays";
    group.arrangeChildren();
    EXPECT_FALSE(group.mArranged) << "nothing to lay out without a document";
}

TEST_F(Groups, positionAndOffsets)
{
    // Half of 800 less 100 puts the left edge at 300.
    const auto g = group("g", "x='50%-100' y='10' width='200' height='100'");
    EXPECT_EQ(g->getRect(), (qvlRect{10, 300, 110, 500})) << "against the view, 800 wide";
    g->setOffsetX(7);
    g->setOffsetY(-3);
    g->arrangeChildren();
    // 300 + 7 and 10 - 3; width and height are unchanged.
    EXPECT_EQ(g->getRect(), (qvlRect{7, 307, 107, 507})) << "offsets apply at the next layout";
    setView(400, 300);
    g->arrangeChildren();
    // The expression is resolved again at each layout: half of 400 less 100, plus the offset of 7,
    // is 107.
    EXPECT_EQ(g->getRect(), (qvlRect{7, 107, 107, 307})) << "a smaller view";
}

TEST_F(Groups, lengthsBeyondWholePixels)
{
    // Far beyond what an int can hold, for the group as well as for its children.
    const std::string huge = "99999999999999999999999";
    const auto g = group("g", "x='-" + huge + "' y='0' width='" + huge + "' height='" + huge + "' align='center'");
    // Takes the oversized widths through the ordinary, overlay and spacer paths of the layout in
    // turn.
    for (const char* box : {"width='99999999999999' height='5'", "width='99999999999999' maskOverPrevious='true'",
                            "width='0' dynamic='true'"})
        add(g, "c", box, std::string(box).find("dynamic") != std::string::npos ? "spacer" : "widget");
    g->arrangeChildren();
    EXPECT_EQ(g->getProperty("width"), "2147483647") << "saturated, not wrapped";
    EXPECT_EQ(g->getProperty("x"), "-2147483648");
    g->updateScrollBars();
    g->beginDrag(0, 0);
    g->dragTo(2147483647, -2147483647);
    // The group's x stopped at -2147483648, so grabbing at 0 remembers an offset of 2147483648 and
    // the left edge ends at -1. The doubles keep that number from overflowing an int here too.
    EXPECT_EQ(g->mGeometry.parentRect.left, 2147483647.0 - 2147483648.0) << "the drag origin saturates too";
}

TEST_F(Groups, themeColours)
{
    // An index such as -1 or 15 still yields a usable colour name, black, and no empty text.
    struct Row {
        int index;
        const char* colour;
    } rows[] = {{0, "rgb(80%,80%,80%)"},         {1, "rgba(50%,50%,50%,60%)"}, {2, "rgba(100%,100%,100%,100%)"},
                {3, "rgba(100%,100%,100%,100%)"}, {9, "black"},                  {14, "black"},
                {15, "black"},                     {-1, "black"}};
    for (const Row& row : rows) EXPECT_EQ(getThemeColor(row.index), row.colour) << row.index;
}

TEST_F(Groups, scrollingMovesTheChildren)
{
    const auto g = layer->createGroup(
        "strip", "list",
        "<root><HBox x='0' y='0' width='400' height='40' align='left' backgroundVisible='false'/>"
        "<scrollBar orientation='horizontal'/><scrollBar orientation='vertical' sticky='true'/></root>",
        true);
    ASSERT_TRUE(g->mHorizontalScrollBar);
    ASSERT_TRUE(g->mVerticalScrollBar);
    EXPECT_TRUE(g->mVerticalScrollBar->mSticky);
    std::vector<std::shared_ptr<RecordingObject>> items;
    // Ten children of 100 make a row of 1000 in a group 400 wide.
    for (int i = 0; i < 10; ++i)
        items.push_back(add(g, std::string("i") + std::to_string(i), "width='100' height='40'"));
    // The bars are computed from the arranged children, so this must come before updateScrollBars.
    g->arrangeChildren();
    EXPECT_TRUE(g->updateScrollBars()) << "the bar appeared";
    // 1000 of content less the 400 that fit; the visible ratio is 400 / 1000 = 0.4.
    EXPECT_EQ(g->mOverflowX, 600);
    EXPECT_FLOAT_EQ(g->mHorizontalScrollBar->mVisibleRatio, 0.4f);
    EXPECT_EQ(g->mOverflowY, 0) << "everything fits across";
    EXPECT_FLOAT_EQ(g->mVerticalScrollBar->mVisibleRatio, 1);
    // The result reports a change, and without a new arrangement there is none.
    EXPECT_FALSE(g->updateScrollBars()) << "not arranged since";

    // Half of the overflow of 600 scrolls by 300 when the group is drawn: the first child moves
    // from 0 to -300 and the last from 900 to 600.
    g->mHorizontalScrollBar->mValue = 0.5f;
    g->draw();
    EXPECT_EQ(g->mScrollX, 300);
    EXPECT_EQ(items[0]->getBounds().left, -300);
    EXPECT_EQ(items[9]->getBounds().left, 600);
    // The last child now starts beyond the group's 400, but it is still drawn; being scrolled out
    // of sight does not skip a child.
    EXPECT_EQ(RecordingObject::drawn.size(), 10u) << "every visible child drawn";

    g->mHorizontalScrollBar->mValue = 7; // beyond the end: clamped
    g->draw();
    // The shift stops at the whole overflow of 600.
    EXPECT_EQ(items[0]->getBounds().left, -600);
    // With a maximum of 0 the value gives no usable fraction, so the last offset stays.
    g->mHorizontalScrollBar->mMaxValue = 0; // a bar that cannot move scrolls nothing
    g->mHorizontalScrollBar->mValue = 0;
    g->draw();
    EXPECT_EQ(items[0]->getBounds().left, -600);

    g->mExtraContentLength = 200;
    g->arrangeChildren();
    g->updateScrollBars();
    // 1000 + 200 - 400.
    EXPECT_EQ(g->mOverflowX, 800) << "a panel's extra length counts";
}

TEST_F(Groups, childrenComeAndGo)
{
    const auto g = group("g", kAt + "width='300'");
    const auto a = add(g, "a", "width='10'");
    const auto b = add(g, "b", "width='10'");
    g->addObject(a, layer, 0);
    EXPECT_EQ(g->children(), (std::vector<std::shared_ptr<qvlUIObject>>{a, b})) << "a child is added once";
    // Created in the layer first; adding it to the group together with the layer moves it out of
    // the layer's own list.
    const auto c = std::dynamic_pointer_cast<RecordingObject>(layer->addObject("widget", "c", "", nullptr, true));
    // Set before c joins: the present children are told at once, and the newcomer takes on the
    // same 90 when it is added.
    g->setAlpha(90);
    g->addObject(c, layer, 1);
    EXPECT_EQ(g->children(), (std::vector<std::shared_ptr<qvlUIObject>>{a, c, b}));
    EXPECT_EQ(c->getGroup(), g);
    EXPECT_EQ(c->displayed, 90);
    EXPECT_EQ(a->displayed, 90);
    EXPECT_TRUE(layer->objects().empty());
    // With no layer to tell, the object ends up in both lists.
    g->addObject(layer->addObject("widget", "d", "", nullptr, true), nullptr, 99);
    EXPECT_EQ(g->children().back()->mId, "d") << "an index past the end appends";
    EXPECT_EQ(layer->objects().size(), 1u) << "no layer given: the layer keeps its own";

    g->setObjectProperty("a", "visible", "false");
    EXPECT_EQ(g->getObjectProperty("a", "visible"), "false");
    EXPECT_EQ(g->getObjectProperty("nobody", "visible"), "");
    EXPECT_TRUE(g->mNeedsLayout) << "a child that hides asks for a layout";

    // Removing takes the child out of the group and leaves it usable, while removeGroup below
    // releases the children still inside.
    g->removeObject(c);
    EXPECT_EQ(g->findObject("c"), nullptr);
    EXPECT_EQ(c->releases, 0) << "removing is no release";
    layer->removeGroup(g);
    EXPECT_EQ(a->releases, 1);
    EXPECT_TRUE(g->children().empty());
    // The shared_ptr in this test keeps the group alive, but its link to the master is cut.
    EXPECT_FALSE(g->getLayerMaster());
    g->draw(); // a removed group someone still holds draws nothing
    EXPECT_TRUE(RecordingObject::drawn.empty());
}

TEST_F(Groups, theOpenChildIsDrawnAfterItsSiblings)
{
    // A combo's open list reaches over the children after it.
    const auto g = group("g", "x='0' y='0' width='400' height='200' backgroundVisible='false'", "VBox");
    // The combo is not last, so drawing it on top needs a change of order.
    for (const char* id : {"a", "combo", "b", "c"}) add(g, id, "width='100' height='40'");
    g->draw();
    EXPECT_EQ(RecordingObject::drawn, (std::vector<std::string>{"a", "combo", "b", "c"})) << "closed: in order";

    g->setOpenObject("combo", false);
    // The list of drawn ids is shared by all recording objects and grows with each draw, so it is
    // emptied before each new check.
    RecordingObject::drawn.clear();
    g->draw();
    // The others keep their order; just the open one moves to the end.
    EXPECT_EQ(RecordingObject::drawn, (std::vector<std::string>{"a", "b", "c", "combo"}));

    // An empty id means that nothing is open, and the order of adding applies again.
    g->setOpenObject("", false);
    RecordingObject::drawn.clear();
    g->draw();
    EXPECT_EQ(RecordingObject::drawn, (std::vector<std::string>{"a", "combo", "b", "c"})) << "closed again";
}
