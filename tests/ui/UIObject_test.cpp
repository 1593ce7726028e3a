// The UI object base: states, properties, visibility, group drags, keeping
// inside the view, and the action placeholders.

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "markup/UIGroup.h"
#include "ui/objects/UIObject.h"
#include "ui/renders/UIRender.h"

using namespace orvane;

namespace {

/// An object whose box is its absolute rectangle.
class Box : public qvlUIObject {
public:
    using qvlUIObject::qvlUIObject;
    // Left and top edges belong to the box, right and bottom ones do not. Only the absolute
    // rectangle is looked at, so a fixed rectangle or a scroll has no effect on this test.
    bool containsEvent(const qvlViewPoint& p) override
    {
        const qvlRect& r = mGeometry.absoluteRect;
        return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
    }
    void updateAppearance() override
    {
        // Counted before the base does its work, so a state change that refreshes the object shows
        // up as one more.
        ++appearances;
        qvlUIObject::updateAppearance();
    }
    int appearances = 0;
};

struct Objects : testing::Test, test::MasterFixture {
    // The owner is only named to the new object and gets no entry for it in its own lists.
    std::shared_ptr<Box> make(const std::shared_ptr<qvlUIObject>& owner = nullptr)
    {
        return std::make_shared<Box>(master, owner);
    }
};

} // namespace

TEST_F(Objects, visualStates)
{
    auto box = make();
    EXPECT_EQ(box->mVisualState, qvlUIObject::kNormal);
    box->enterOverState();
    box->enterOverState();
    EXPECT_EQ(box->mVisualState, qvlUIObject::kOver);
    EXPECT_EQ(box->appearances, 1) << "already over: nothing";
    box->restoreState();
    EXPECT_EQ(box->mVisualState, qvlUIObject::kNormal);
    box->press();
    EXPECT_TRUE(box->isDown());
    box->enterOverState();
    box->restoreState();
    // Compare the first hover, which came back to normal: the state before the hover decides, and
    // a press is remembered as released.
    EXPECT_EQ(box->mVisualState, qvlUIObject::kReleased) << "the hover during a press comes back to released";
    box->unpress();
    EXPECT_EQ(box->appearances, 5);
}

TEST_F(Objects, propertiesAndVisibility)
{
    auto box = make();
    auto group = std::make_shared<test::RecordingGroup>();
    box->setGroup(group);
    struct Row {
        const char* value;
        // Only the exact texts true and 1 mean true. The comparison is case-sensitive, and other
        // text, empty included, means false rather than being ignored.
        bool visible;
    } rows[] = {{"true", true}, {"yes", false}, {"1", true}, {"TRUE", false}, {"", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        box->setProperty("visible", row.value);
        EXPECT_EQ(box->isVisible(), row.visible);
        EXPECT_EQ(box->getProperty("visible"), row.visible ? "true" : "false");
    }
    box->setProperty("enabled", "0");
    EXPECT_EQ(box->getProperty("enabled"), "false");
    EXPECT_EQ(box->getProperty("color"), "");

    // The last row left the object hidden, so the next call is a real change. Both flags start at
    // the value it has to flip.
    box->mClipped = true;
    group->mNeedsLayout = false;
    box->setVisible(true);
    EXPECT_FALSE(box->mClipped);
    EXPECT_TRUE(group->mNeedsLayout);
    // Clears the redraw asked for by that change, so that a new request can only come from the
    // repeated call.
    master->flushDisplayRequest();
    box->setVisible(true);
    EXPECT_FALSE(master->needsDisplay()) << "no change, no redraw";
}

TEST_F(Objects, anObjectOfADraggableGroupDragsTheGroup)
{
    auto box = make();
    auto group = std::make_shared<test::RecordingGroup>();
    box->setGroup(group);
    box->beginImageDrag(1, 2);
    box->dragTo(3, 4);
    EXPECT_TRUE(box->isImageAnchored()) << "a plain group: the object drags itself";
    EXPECT_TRUE(box->mMoved);
    box->cancelDrag();
    EXPECT_FALSE(box->isImageAnchored());
    EXPECT_TRUE(group->calls.empty());
    // Reset so that the last check can be failed only by the drag of the group.
    box->mMoved = false;

    group->mDraggable = true;
    box->beginImageDrag(1, 2);
    // The object counts as anchored although the group does the dragging, so callers need not know
    // which of the two moves.
    EXPECT_TRUE(box->isImageAnchored());
    box->dragTo(3, 4);
    box->cancelDrag();
    EXPECT_EQ(group->calls, (std::vector<std::string>{"begin 1,2", "to 3,4", "end"}));
    EXPECT_FALSE(box->mMoved) << "the object never moved itself";
}

TEST_F(Objects, mouseOverFollowsTheMastersLastPoint)
{
    auto box = make();
    box->setParentRect({0, 0, 50, 50}, false);
    // This only allows the object to be over; the master's last point decides. 10,10 lies in the
    // 50 x 50 rectangle and 80,10 does not.
    box->setMouseOver(true);
    master->handleMouseEvent(2, 10, 10);
    EXPECT_TRUE(box->isMouseOver());
    master->handleMouseEvent(2, 80, 10);
    EXPECT_FALSE(box->isMouseOver());
    box->setMouseOver(false);
    master->handleMouseEvent(2, 10, 10);
    EXPECT_FALSE(box->isMouseOver()) << "not over at the last move";
}

TEST_F(Objects, keptInsideTheViewWhenDragged)
{
    auto box = make();
    box->mDraggable = true;
    box->mKeepInsideImage = true;
    // Top, left, bottom, right: the box is 40 wide and 20 high.
    box->setFixedRect(0, 0, 20, 40);
    box->setPosition(qvlViewPoint(190, -5, false, false, master), false);
    // At x = 190 the right edge would be 230, 30 past the view, so the left goes back to 160. The
    // top of -5 goes up to 0.
    EXPECT_EQ(box->getBounds(), (qvlRect{0, 160, 20, 200})) << "shifted back into the 200 x 100 view";
    // The position is corrected along with the rectangle, or the two would disagree at the next
    // move.
    EXPECT_FLOAT_EQ(box->mPosition.x, 160);

    setView(0, 0);
    box->setFixedRect(-10, -10, 10, 30);
    EXPECT_FALSE(box->fitToViewport()) << "an empty view moves nothing";
    EXPECT_EQ(box->getBounds(), (qvlRect{-10, -10, 10, 30}));
}

TEST_F(Objects, parentObjectAndPlaceholders)
{
    auto list = make();
    auto item = make(list);
    auto row = make(item);
    auto group = std::make_shared<test::RecordingGroup>();
    group->mId = "G";
    list->setGroup(group);
    list->mId = "L";
    EXPECT_EQ(row->getParentObject(), group) << "through the owners";
    // The item between has neither id nor group and is passed over, so the search climbs to the
    // list.
    EXPECT_EQ(expandActionPlaceholders(row, "f(?#,?*)", "V"), "f(G,L,V)");
    EXPECT_EQ(expandActionPlaceholders(row, "f(?*,?*)", "V"), "f(V,?*)") << "only the first is replaced";
    // The list has an id and a group itself, but the chain starts at the owner and not at the
    // object.
    EXPECT_EQ(expandActionPlaceholders(list, "?#", "V"), "") << "no owner: empty";
    auto outer = make();
    auto inner = make(outer);
    EXPECT_EQ(ownerIdChain(inner), "null,null");
    auto render = std::make_shared<qvlUIRender>(master, item);
    // A render goes through its owner in the same way and ends at the same list and group.
    EXPECT_EQ(qvlUIRender::expandRenderAction(render, "pick(?#,?*)", "7"), "pick(G,L,7)");
}

TEST_F(Objects, releaseLeavesNothingLinked)
{
    auto owner = make();
    auto box = make(owner);
    // The two now refer to each other, the attached object having the box as its owner, and
    // release has to undo the box's side.
    box->mAttachedObjects.push_back(make(box));
    box->mMarkupDocument = std::make_shared<myXmlDoc>("<root/>");
    box->mMarkupDocument->keepDocument = true;
    box->release();
    EXPECT_EQ(box->getOwner(), nullptr);
    EXPECT_EQ(box->getLayerMaster(), nullptr);
    EXPECT_TRUE(box->mAttachedObjects.empty());
    EXPECT_EQ(box->mMarkupDocument, nullptr) << "and the document is freed with it (ASan would see it leak)";
}
