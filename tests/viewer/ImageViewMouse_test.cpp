/*
 * Feeds mouse events and resizes to a view and checks who receives them: the UI layer of its layer
 * master is asked first, then one of the owner's callbacks. The fixture builds a viewer instance
 * and a shared view whose plain callback is set, and the callbacks append to one list, seen, which
 * the tests read. A test that needs a UI layer calls addMaster after the setup, since a view
 * starts without a layer master. Factories and viewer instances are process-wide, so they are
 * reset around each test.
 */
#include <gtest/gtest.h>

#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"
#include "ui/layers/Factories.h"
#include "ui/layers/LayerMaster.h"
#include "markup/UIObjectsLayer.h"
#include "ui/objects/UIObject.h"
#include "viewer/ViewerTestSupport.h"

using namespace orvane;
using orvane::test::CountingView;

namespace {

/// A UI layer that takes every event.
class TakingLayer : public qvlUIObjectsLayer {
public:
    using qvlUIObjectsLayer::qvlUIObjectsLayer;
    bool mouseMoved(const qvlViewPoint&) override { return true; }
    bool mouseButton(bool, const qvlViewPoint&) override { return true; }
    bool rightMouseDown(bool, const qvlViewPoint&) override { return true; }
};

struct Seen {
    // Tag of the callback that ran: 'P' for the one set in SetUp, a letter or a digit computed by
    // the others from the arguments they were given.
    char callback;
    int type, x, y;
};

class ImageViewMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetViewerInstancesForTest();
        instance = makeSharedViewerInstance("Viewer");
        // The corners go top, left, bottom, right, so this viewport is 800 wide and 600 high.
        instance->viewport.rect = qvlRect{0, 0, 600, 800};
        // The view has to be owned by a shared_ptr: one that nobody holds refuses its events, as
        // the loose view below shows.
        view = std::make_shared<CountingView>(instance);
        view->setEventCallback(
            [this](void*, int type, int x, int y, int, int, int) { seen.push_back({'P', type, x, y}); }, nullptr);
    }
    void TearDown() override
    {
        // An empty set replaces the factory addMaster installed, otherwise later tests in the
        // process would get a TakingLayer too.
        setToolkitFactories({});
        resetViewerInstancesForTest();
    }

    /// Gives the view a layer master whose UI layer takes (or leaves) every event.
    void addMaster(bool taking)
    {
        installUiArea();
        ToolkitFactories factories;
        // When taking is false the factory stays unset and the toolkit builds its ordinary layer,
        // which has no objects here and so leaves the events alone.
        if (taking)
            factories.uiObjectsLayer = [](const std::shared_ptr<qvlLayerMaster>& master) {
                return std::make_shared<TakingLayer>(master);
            };
        setToolkitFactories(factories);
        auto master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "view", 0));
        // A failed ASSERT returns from this helper alone; the calling test carries on without a UI
        // layer.
        ASSERT_NE(master, nullptr);
        master->createUIObjectsLayer(0);
    }

    std::shared_ptr<qvlViewerInstance> instance;
    std::shared_ptr<CountingView> view;
    std::vector<Seen> seen;
};

} // namespace

TEST_F(ImageViewMouse, whatTheUILayerTakesStopsThereButButtonUps)
{
    addMaster(true);
    struct Row {
        int type;
        bool forwardRightClick;
        bool reachesCallback;
    };
    const Row rows[] = {
        {2, false, false}, // a move taken by the UI stops there
        {0, false, false}, // a press too
        {1, false, true},  // a release still reaches the owner, which may be dragging
        {4, false, false},
        {4, true, true},   // right presses go on when asked
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " forward " << row.forwardRightClick);
        // Both records are cleared for each row, so the counts below belong to a single event.
        seen.clear();
        view->redrawRequests = 0;
        // The flag matters for type 4, the right press: the last two rows differ in nothing else,
        // and the callback is reached just when it is set.
        view->setFlag(row.forwardRightClick);
        EXPECT_TRUE(view->handleMouse(row.type, 10, 20, 110, 120));
        EXPECT_EQ(view->redrawRequests, 1) << "a taken event repaints";
        EXPECT_EQ(!seen.empty(), row.reachesCallback);
    }
}

TEST_F(ImageViewMouse, untakenEventsGoToTheFirstCallbackSet)
{
    addMaster(false);
    // False means that the UI layer did not take the event; the callback has still received it.
    EXPECT_FALSE(view->handleMouse(2, 5, 6, 0, 0));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].callback, 'P');

    // The tag works out as 'A' + 0 + (-1) + 1 = 'A', so a wrong value or a wrong extra argument
    // would show up as another letter.
    view->setEventCallbackA([this](int value, const std::shared_ptr<void>&, int type, int x, int y, int, int,
                                   int extra) { seen.push_back({char('A' + value + extra + 1), type, x, y}); },
                            0, nullptr);
    auto owner = std::make_shared<int>(7);
    // The owner comes back as the first argument, and its 7 gives the tag '7'. Adding the two
    // coordinate pairs proves both arrive: 1 + 100 = 101 and 2 + 200 = 202.
    view->setMouseCallback(owner, [this](const std::shared_ptr<void>& who, int type, int x, int y, int sx, int sy) {
        seen.push_back({char('0' + *std::static_pointer_cast<int>(who)), type, x + sx, y + sy});
    });
    seen.clear();
    view->handleMouse(0, 1, 2, 100, 200);
    ASSERT_EQ(seen.size(), 1u) << "B first, and only B";
    EXPECT_EQ(seen[0].callback, '7');
    EXPECT_EQ(seen[0].x, 101);
    EXPECT_EQ(seen[0].y, 202);

    // With this callback cleared the next in line is A. The 'P' callback from SetUp is still set
    // but stays silent, which the size of 1 confirms.
    view->setMouseCallback(nullptr, nullptr);
    seen.clear();
    view->handleMouse(0, 1, 2, 0, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].callback, 'A') << "A with its value and the -1";
}

TEST_F(ImageViewMouse, aViewNoOneHoldsTakesNoEvents)
{
    // Lives on the stack, with no shared_ptr owning it.
    CountingView loose(instance);
    EXPECT_FALSE(loose.handleMouse(0, 1, 1, 1, 1));
}

namespace {

/// A free UI object that counts the times it is told to build again.
class DirtyCounter : public qvlUIObject {
public:
    using qvlUIObject::qvlUIObject;
    // Counts without calling the base, so a mark has no other effect on the object.
    void markDirty() override { ++marks; }
    int marks = 0;
};

} // namespace

TEST_F(ImageViewMouse, aResizeRefitsAndUpdatesTheUILayer)
{
    test::giveImageOfSize(*view, 4000, 2000);
    view->setViewSize(800, 800);
    // A zoom of -1 asks for fit mode, which later resizes must keep following.
    view->setZoom(-1);
    view->onResize(); // no layer master yet: nothing to update
    addMaster(false);
    auto master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->getLayerMaster(view));
    ASSERT_NE(master, nullptr);
    auto layer = master->getUIObjectsLayer();
    layer->registerObjectType("counter", [](const std::shared_ptr<qvlLayerMaster>& m) {
        return std::make_shared<DirtyCounter>(m, nullptr);
    });
    auto counter = std::dynamic_pointer_cast<DirtyCounter>(layer->addObject("counter", "c", "", nullptr, true));
    ASSERT_NE(counter, nullptr);
    // Building and adding the object may already have marked it; from here on the count belongs to
    // the resize.
    counter->marks = 0;
    view->setViewSize(400, 400);
    // The fit is the smaller of 400 / 4000 = 0.1 and 400 / 2000 = 0.2.
    view->onResize();
    EXPECT_FLOAT_EQ(view->zoom, 0.1f) << "fit mode fits again";
    EXPECT_EQ(counter->marks, 1) << "the UI layer updates its objects";
    view->setZoom(1);
    view->onResize();
    EXPECT_FLOAT_EQ(view->zoom, 1.0f) << "out of fit mode the zoom stays";
}
