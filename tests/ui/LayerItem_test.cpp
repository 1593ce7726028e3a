// Layer items: frames, drags, the delete button, the badge, children and
// their GL helpers.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <chrono>

#include "UITestSupport.h"
#include "foundation/TimerService.h"
#include "ui/layers/Layer.h"
#include "ui/layers/LayerItem.h"
#include "ui/objects/UIObject.h"

using namespace orvane;
using Clock = platform::TimerService::Clock;

namespace {

/// An item whose hover the test sets, noting its draws.
class Item : public qvlLayerItem {
public:
    using qvlLayerItem::qvlLayerItem;
    // Replaces the real hit test, so a test can put the pointer on or off the item without sending
    // mouse events.
    bool isMouseOver() override { return over; }
    void draw() override
    {
        // Counted before the base class decides what to paint, so the counter also rises for a
        // draw in which the base shows nothing.
        ++draws;
        qvlLayerItem::draw();
    }
    bool over = false;
    int draws = 0;
};

/// A layer drawing its items.
class ItemsLayer : public qvlLayer {
public:
    using qvlLayer::qvlLayer;
    void draw() override
    {
        for (const auto& item : items) item->draw();
    }
    std::vector<std::shared_ptr<qvlLayerItem>> items;
};

// Gives each test a fresh master for a view 400 wide and 300 high. Rectangles in these tests read
// top, left, bottom, right, while positions and offsets read x, y.
struct Items : testing::Test, test::MasterFixture {
    Items() : MasterFixture(400, 300) {}
    // Items are held by shared_ptr because showTooltip needs an owning pointer to hand to the
    // tooltip; an item on the stack gets no tooltip.
    std::shared_ptr<Item> make() { return std::make_shared<Item>(master); }
};

} // namespace

TEST_F(Items, framesKeepTheirSizeAndFollowTheirPosition)
{
    auto item = make();
    item->mFrame = {10, 20, 0, 0};
    // The offset sets the far edges from the near ones: bottom is 10 + 40 = 50 and right is 20 +
    // 100 = 120. With false as the last argument the position is left alone.
    item->setOffset(100, 40, false);
    EXPECT_EQ(item->mFrame, (qvlRect{10, 20, 50, 120}));
    EXPECT_FLOAT_EQ(item->mPosition.x, 0) << "no move";

    // Width 100 and height 40 survive the move: left 30 gives right 130, and top 60 gives bottom
    // 100. The saved frame is updated along with it and a redraw is requested.
    item->moveTo(30, 60, true);
    EXPECT_EQ(item->mFrame, (qvlRect{60, 30, 100, 130}));
    EXPECT_EQ(item->mSavedFrame, item->mFrame);
    EXPECT_TRUE(master->needsDisplay());
    float size[2];
    item->getSize(size);
    EXPECT_EQ(size[0], 130.0f);

    // An image drag moves the item by the pointer's travel from the starting point. From (100,
    // 100) to (110, 130) is 10 and 30, so (30, 60) becomes (40, 90).
    item->beginImageDrag(100, 100);
    item->dragTo(110, 130);
    EXPECT_EQ(item->getX(), 40);
    EXPECT_EQ(item->getY(), 90);
    EXPECT_TRUE(item->mMoved);
    EXPECT_TRUE(item->isImageAnchored());
    item->cancelDrag();
    item->mHandlePoint = {5, 6};
    // The drag start is taken from the handle point, (5, 6), and not from the (0, 0) passed in.
    item->beginDrag(0, 0);
    EXPECT_EQ(item->mDragStart, (std::array<int, 2>{5, 6}));
    item->dragTo(7, 8);
    EXPECT_EQ(item->getX(), 7) << "a plain drag follows the pointer";
    item->endDrag();
    EXPECT_FALSE(item->isDragging());
    // The absolute position adds the offset to the item's own: 7 + 3 = 10.
    item->mOffset = {3, 4};
    EXPECT_EQ(item->getAbsoluteX(), 10);
}

TEST_F(Items, theDeleteButtonLingersFourHundredMilliseconds)
{
    // Must be in place before the button is created, since the cast to RecordingWidget below
    // relies on these factories having built it.
    test::RecordingFactories factories;
    const Clock::time_point start = Clock::now() + std::chrono::seconds(1);
    std::chrono::milliseconds elapsed{0};
    // Time now stands still at start and advances only when the test changes elapsed, so the edge
    // between 400 and 401 milliseconds can be hit exactly.
    platform::TimerService::forThisThread().setClock([&] { return start + elapsed; });
    master->setResourcesFolder("/res");
    auto layer = std::make_shared<ItemsLayer>(master);
    auto item = make();
    item->setLayer(layer);
    item->setFrame({100, 100, 150, 200}, false, true);
    ASSERT_TRUE(item->createDeleteButton());
    auto button = std::static_pointer_cast<test::RecordingWidget>(item->mDeleteButton);
    EXPECT_EQ(button->loadedName, "/res/assets/delete.tif");
    EXPECT_EQ(button->mOpacity, 150);
    EXPECT_EQ(button->mDrawOffset, (std::array<float, 2>{-25, -25}));

    item->draw();
    EXPECT_TRUE(button->drawnAt.empty()) << "not over, never was";
    // This draw shows the button and starts the linger time that the later draws measure, at
    // elapsed 0.
    item->over = true;
    item->draw();
    ASSERT_EQ(button->drawnAt.size(), 1u);
    EXPECT_EQ(button->drawnAt[0], (std::array<float, 3>{240, 95, 150})) << "40 right of and 5 above the corner";
    EXPECT_FALSE(master->needsDisplay()) << "under the pointer its moves bring the frames";
    item->over = false;
    // Exactly 400 milliseconds still counts as lingering. At 401 the button is drawn a last time
    // and one more frame is requested, because without it the old pixels would stay on screen.
    elapsed = std::chrono::milliseconds(400);
    item->draw();
    EXPECT_TRUE(master->needsDisplay()) << "lingering, it asks for the frames that take it away";
    master->flushDisplayRequest();
    elapsed = std::chrono::milliseconds(401);
    item->draw();
    EXPECT_EQ(button->drawnAt.size(), 3u) << "still drawn in the frame the time runs out";
    EXPECT_TRUE(master->needsDisplay()) << "and one more frame clears it";
    master->flushDisplayRequest();
    item->draw();
    EXPECT_EQ(button->drawnAt.size(), 3u);
    EXPECT_FALSE(master->needsDisplay()) << "gone: no further frame";

    // The same point at which the button was last drawn, so the layer's stored mouse position
    // counts as being on the button and its opacity rises from 150 to 255.
    layer->mLastMousePosition = {240, 95};
    item->over = true;
    item->draw();
    EXPECT_EQ(button->drawnAt.back()[2], 255) << "the pointer on the button lights it";
    item->showDeleteButton(false);
    EXPECT_EQ(item->mDeleteButton, nullptr);
    // The installed clock reads start and elapsed by reference, so it is replaced while those
    // locals still exist.
    platform::TimerService::forThisThread().setClock({});

    auto lonely = std::make_shared<Item>(nullptr);
    EXPECT_FALSE(lonely->createDeleteButton()) << "no master";
}

TEST_F(Items, theBadgeShowsTheNumberAtTheCorner)
{
    struct Row {
        int number;
        int width;
    } rows[] = {{7, 16}, {12, 23}, {999, 30}, {1000, 37}, {12345, 44}};
    // The box is 16 wide for one digit and grows by 7 for each further one, so 12345 needs 16 + 4
    // * 7 = 44.
    for (const Row& row : rows) EXPECT_EQ(badgeBoxWidth(row.number), row.width) << row.number;

    test::RecordingFactories factories;
    auto item = make();
    // Top left corner at (100, 100). The badge lands 8 left of it and 12 above it, at (92, 88).
    item->setFrame({100, 100, 150, 200}, false, true);
    item->mBadgeNumber = 12345;
    item->showTooltip();
    auto tip = std::static_pointer_cast<test::RecordingTooltip>(item->mTooltip);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->mMarkup, "<root boxWidth='44' boxHeight='16'><textField align='center' x='0' y='0' width='44' "
                            "text='12345'/></root>");
    EXPECT_EQ(tip->mOwner.lock(), item);
    EXPECT_EQ(tip->draws, 1);
    EXPECT_FLOAT_EQ(tip->mPosition.x, 92);
    EXPECT_FLOAT_EQ(tip->mPosition.y, 88);

    // Here right is 120 and bottom is 60, giving 120 - 8 = 112 and 60 - 4 = 56. The second call
    // repositions the existing tooltip, which is why the old tip pointer sees the new place.
    item->setFrame({20, 50, 60, 120}, false, true);
    item->showTooltip();
    EXPECT_FLOAT_EQ(tip->mPosition.x, 112) << "near the left edge: from the right edge";
    EXPECT_FLOAT_EQ(tip->mPosition.y, 56) << "near the top: below, 4 up from the bottom edge";

    Item unowned(master);
    unowned.showTooltip();
    EXPECT_EQ(unowned.mTooltip, nullptr) << "not held by a shared_ptr: nothing";
}

TEST_F(Items, offScreenFramesDrawNoItems)
{
    test::GLTarget target(64, 32);
    ASSERT_TRUE(target.ready());
    auto layer = std::make_shared<ItemsLayer>(master);
    auto parent = make();
    auto child = make();
    parent->mChildren.push_back(child);
    layer->items.push_back(parent);
    master->addLayer(layer);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    qvlLayerMaster::renderLayersForView(view, false, 0, 0, 64, 32, false, 0, 0, 0, 0, 1, 72, identity);
    EXPECT_EQ(child->draws, 1);
    // Only the second argument differs from the call above. The parent's draw is still entered,
    // which raises its counter to 2, but it stops before reaching the child.
    qvlLayerMaster::renderLayersForView(view, true, 0, 0, 64, 32, false, 0, 0, 0, 0, 1, 72, identity);
    EXPECT_EQ(parent->draws, 2);
    EXPECT_EQ(child->draws, 1) << "a flipped item draws neither itself nor its children";

    parent->release();
    EXPECT_TRUE(parent->mChildren.empty());
    EXPECT_EQ(child->getLayerMaster(), nullptr) << "children are released with it";
}

TEST_F(Items, lineWidthsAndTheSelectionFrame)
{
    test::GLTarget target(400, 300);
    ASSERT_TRUE(target.ready());
    auto item = make();
    GLfloat width = 0;
    item->setScaledLineWidth(0.5f);
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 1) << "never below one pixel";
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Sets a display scale of 2, the last argument. From here a width of 1.5 becomes 3 and
    // scaled(4) becomes 8.
    master->setFrameGeometry({0, 0, 300, 400}, 1, {0, 0}, {0, 0}, identity, 2);
    item->setScaledLineWidth(1.5f);
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 3);
    EXPECT_FLOAT_EQ(item->scaled(4), 8);

    auto orphan = std::make_shared<Item>(nullptr);
    // A width below 1 is ignored without a master, so the query still reads the 3 set earlier.
    orphan->setScaledLineWidth(0.5f);
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 3) << "without a master only widths from 1 up";
    EXPECT_FLOAT_EQ(orphan->scaled(4), 4);

    item->drawSelectionFrame(10, 100, 300, 100, 1, {0.3f, 0.3f, 0.3f, 1}, {0.3f, 0.3f, 0.3f, 1});
    // The colours passed in reach only about 77 of 255, so a red value above 128 has to come from
    // the white line.
    EXPECT_GT(target.pixel(150, 100)[0], 128) << "the white line";
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    // OpenGL may write a front and a back mode for this query, so there must be room for two
    // values.
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
}

TEST_F(Items, deactivatingChildrenClearsTheirHover)
{
    auto parent = make();
    auto object = std::make_shared<qvlUIObject>(master, nullptr);
    object->setMouseOver(true);
    parent->mChildren.push_back(object);
    // An empty slot among the children must be skipped, not dereferenced.
    parent->mChildren.push_back(nullptr);
    parent->setChildrenActive(false);
    EXPECT_FALSE(object->mActive);
    EXPECT_FALSE(object->mMouseOver);
    parent->setChildrenActive(true);
    EXPECT_TRUE(object->mActive);
}
