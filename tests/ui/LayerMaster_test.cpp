// The layer master: its layers and callbacks, the deferred-action queue,
// redraw requests, global properties and mouse dispatch.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "UITestSupport.h"
#include "shell/MainThreadTick.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/Layer.h"
#include "ui/layers/LayerMaster.h"

using namespace orvane;
using test::MasterFixture;
using List = std::vector<std::string>;

namespace {

/// An owner for the callbacks and what it heard.
struct Receiver {
    List actions;
    int redraws = 0;
};

// Installs both callbacks on the master and collects what they deliver in one receiver. The master
// hands the owner back as an untyped pointer, so the cast in each callback must name the type that
// was registered.
struct Actions : testing::Test, MasterFixture {
    Actions()
    {
        master->setActionCallback(receiver, [](const std::shared_ptr<void>& owner, const char* action, int, int) {
            static_cast<Receiver*>(owner.get())->actions.push_back(action);
        });
        master->setMainThreadEventCallback(receiver, [](const std::shared_ptr<void>& owner) {
            ++static_cast<Receiver*>(owner.get())->redraws;
        });
    }
    /// One idle pass, as the main loop makes it.
    List pass()
    {
        // Cleared first, so the returned copy holds just what this pass delivered. Actions run
        // before the display request is flushed, as a single idle pass does both.
        receiver->actions.clear();
        master->runDelayedActions();
        master->flushDisplayRequest();
        return receiver->actions;
    }
    // Member initialisers run before the constructor body, so the receiver exists by the time the
    // callbacks are registered, although it is declared last.
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

/// A layer that notes its draws and releases in a shared list.
class NotingLayer : public qvlLayer {
public:
    // Keeps a reference to the caller's list, so that list has to outlive the layer and its
    // release.
    NotingLayer(const std::shared_ptr<qvlLayerMaster>& master, std::string label, List& notes)
        : qvlLayer(master), myNotes(notes)
    {
        setName(std::move(label));
    }
    void draw() override
    {
        myNotes.push_back("draw " + name());
        // Runs after the note is written, so anything the hook causes to be drawn appears later in
        // the list than this layer.
        if (onDraw) onDraw();
    }
    // Only notes the call and does not pass it on to the base class, so the list shows the order
    // in which the master lets its layers go.
    void release() override { myNotes.push_back("release " + name()); }
    std::function<void()> onDraw;

private:
    List& myNotes;
};

} // namespace

TEST_F(Actions, deliveryFormsOverIdlePasses)
{
    // A is still queued when the next action arrives. That one carries the flush marker, which
    // removes A at the moment of posting, not at delivery.
    master->addDelayedAction("A");
    master->addDelayedAction("~flushDelayedActions~B");
    EXPECT_EQ(master->delayedActions(), List({"~flushDelayedActions~B"})) << "the flush marker empties the queue";
    // A leading tilde delivers the text up to the next tilde and puts the remainder back for a
    // later pass, so one string plays out over two passes.
    EXPECT_EQ(pass(), List({"flushDelayedActions"}));
    EXPECT_EQ(pass(), List({"B"}));
    EXPECT_EQ(pass(), List());

    // The remainder can itself start with a tilde. After setNeedsDisplay it is "~H~B", which
    // yields H in the second pass and leaves B for the third.
    master->addDelayedAction("~setNeedsDisplay~~H~B");
    EXPECT_EQ(pass(), List({"setNeedsDisplay"}));
    EXPECT_EQ(pass(), List({"H"}));
    EXPECT_EQ(pass(), List({"B"}));

    // With nothing between the two tildes there is no first part to deliver, so B goes out at
    // once. A tilde without a second one has no remainder, and the text is delivered whole, tilde
    // included.
    master->addDelayedAction("~~B");
    master->addDelayedAction("~lonely");
    master->addDelayedAction("x(~flush)"); // shorter than the marker: empties nothing
    EXPECT_EQ(pass(), List({"B", "~lonely", "x(~flush)"}));

    master->addDelayedAction("D");
    master->addDelayedAction("D");
    master->addDelayedAction("");
    EXPECT_EQ(pass(), List({"D"})) << "a duplicate is queued once, an empty action never";
    // Duplicates are compared only with what is still waiting; a delivered action no longer blocks
    // an equal one.
    master->addDelayedAction("D");
    EXPECT_EQ(pass(), List({"D"})) << "after the pass it is new again";
}

TEST_F(Actions, actionsPostedByTheCallbackWaitForTheNextPass)
{
    // Posts from inside a delivery. The pass must therefore hand out only what was queued when it
    // began and must allow new posts while the callback runs; otherwise a callback that keeps
    // posting could hold up the idle loop.
    master->setActionCallback(receiver, [this](const std::shared_ptr<void>& owner, const char* action, int, int) {
        static_cast<Receiver*>(owner.get())->actions.push_back(action);
        if (std::string(action) == "first") master->addDelayedAction("second");
    });
    master->addDelayedAction("first");
    EXPECT_EQ(pass(), List({"first"}));
    EXPECT_EQ(pass(), List({"second"}));
}

TEST_F(Actions, anyThreadPostsAndTheIdlePassDeliversInOrder)
{
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([this, t, &finished] {
            // Every text is unique, such as "t2(17)", because equal waiting actions are merged and
            // the total of 4 * 500 = 2000 would then fall short.
            for (int i = 0; i < 500; ++i)
                master->addDelayedAction(std::string("t").append(std::to_string(t)).append("(").append(
                    std::to_string(i)).append(")"));
            // Counted after the thread's last post, so once the counter reads 4 everything has
            // been queued, though the last pass may have run too early to collect it.
            ++finished;
        });
    List all;
    const auto drain = [&] {
        const List got = pass();
        all.insert(all.end(), got.begin(), got.end());
    };
    while (finished < 4) drain(); // passes run while the threads post
    for (std::thread& p : posters) p.join();
    // Collects what was posted between the last pass of the loop and the end of the threads.
    drain();
    ASSERT_EQ(all.size(), 2000u);
    // Holds the next number expected from each thread. Posts of different threads may interleave
    // freely, so order is checked only within each thread.
    std::vector<int> next(4, 0);
    for (const std::string& action : all) {
        // With four threads the number is a single digit, so the second character is enough to
        // identify the poster.
        const int t = action[1] - '0';
        EXPECT_EQ(action, "t" + std::to_string(t) + "(" + std::to_string(next[std::size_t(t)]++) + ")");
    }
}

TEST_F(Actions, withoutAReceiverActionsAreDroppedOrWait)
{
    // A master of its own, because the one in this fixture already has callbacks from the
    // constructor.
    MasterFixture bare;
    bare.master->addDelayedAction("lost");
    EXPECT_TRUE(bare.master->delayedActions().empty()) << "no callback installed: dropped";
    EXPECT_TRUE(bare.master->needsDisplay()) << "the redraw is still asked for";

    // A callback whose owner has gone leaves the queue for a later receiver.
    auto gone = std::make_shared<Receiver>();
    master->setActionCallback(gone, [](const std::shared_ptr<void>& owner, const char* action, int, int) {
        static_cast<Receiver*>(owner.get())->actions.push_back(action);
    });
    master->addDelayedAction("waiting");
    // The master does not keep the owner alive, so this ends the receiver's life. The action was
    // accepted while the owner existed and has to survive the pass below undelivered.
    gone.reset();
    master->runDelayedActions();
    EXPECT_EQ(master->delayedActions(), List({"waiting"}));
    auto widget = std::make_shared<Receiver>();
    // A second callback slot beside the ordinary one. It receives the queue here because the
    // ordinary callback's owner is gone.
    master->setSharedActionCallback(widget, [](const std::shared_ptr<void>& owner, const char* action, int, int) {
        static_cast<Receiver*>(owner.get())->actions.push_back(action);
    });
    master->runDelayedActions();
    EXPECT_EQ(widget->actions, List({"waiting"})) << "the floating widget's callback takes over";
}

TEST_F(Actions, redrawRequests)
{
    // Uses up any request left from the setup, so the counts below start from a quiet master.
    pass();
    receiver->redraws = 0;
    master->setNeedsDisplayLater();
    pass();
    EXPECT_EQ(receiver->redraws, 0);
    pass();
    EXPECT_EQ(receiver->redraws, 1) << "a later request redraws one pass later";
    pass();
    EXPECT_EQ(receiver->redraws, 1);

    // A request made while the redraw is delivered is kept, not overwritten.
    master->setMainThreadEventCallback(receiver, [this](const std::shared_ptr<void>& owner) {
        if (++static_cast<Receiver*>(owner.get())->redraws == 2) master->setNeedsDisplay();
    });
    master->setNeedsDisplay();
    pass();
    EXPECT_EQ(receiver->redraws, 2);
    pass();
    EXPECT_EQ(receiver->redraws, 3);

    // A redraw asked for from inside one is not delivered twice at once.
    master->setMainThreadEventCallback(receiver, [this](const std::shared_ptr<void>& owner) {
        ++static_cast<Receiver*>(owner.get())->redraws;
        master->sendRedraw();
    });
    master->sendRedraw();
    EXPECT_EQ(receiver->redraws, 4);
}

TEST_F(Actions, idlePassesOfAQuietViewCallNothing)
{
    pass();
    receiver->redraws = 0;
    for (int i = 0; i < 100; ++i) pass();
    EXPECT_EQ(receiver->redraws, 0);
}

TEST_F(Actions, globalProperties)
{
    test::DebugCapture log;
    // An unset property yields the fallback given by the caller.
    EXPECT_EQ(master->getGlobalProperty("imageDPI", "72"), "72");
    master->setGlobalProperty("imageDPI", "300.000000");
    // Setting the same value again is not logged, so the count below stays at 1.
    master->setGlobalProperty("imageDPI", "300.000000");
    EXPECT_EQ(log.count("_____Global Property set: imageDPI to 300.000000\n"), 1);
    EXPECT_EQ(master->getGlobalProperty("imageDPI", "72"), "300.000000");

    test::RecordingFactories factories;
    auto layer = std::static_pointer_cast<test::RecordingAnnotationsLayer>(master->createAnnotationsLayer(0));
    // New annotations go to the current node, so it is chosen before any are created; the items
    // are later read from this same node.
    layer->mCurrentNode = layer->findNode("n1");
    layer->createAnnotation("measure", {});
    layer->createAnnotation("rect", {});
    // A change of unit refreshes the labels of existing measurements, because their text depends
    // on it. The rectangle is left alone.
    master->setGlobalProperty("measurementsUnit", "Inches");
    const auto& items = layer->nodes["n1"]->mItems;
    EXPECT_EQ(std::static_pointer_cast<test::RecordingAnnotation>(items[0])->labels.size(), 1u);
    EXPECT_TRUE(std::static_pointer_cast<test::RecordingAnnotation>(items[1])->labels.empty());
    EXPECT_FALSE(log.has("measurementsUnit")) << "the unit is not logged";
}

TEST(LayerMaster, layersDrawInOrderAndGoInOrder)
{
    MasterFixture f;
    List notes;
    auto a = std::make_shared<NotingLayer>(f.master, "a", notes);
    auto b = std::make_shared<NotingLayer>(f.master, "b", notes);
    auto late = std::make_shared<NotingLayer>(f.master, "late", notes);
    f.master->addLayer(a);
    f.master->addLayer(b);
    // Adding a layer twice keeps its first place and adds no second entry, so it is drawn and
    // released once.
    f.master->addLayer(a);
    EXPECT_EQ(f.master->layers().size(), 2u);
    // Adds to the master's layers while they are being drawn, so the drawing loop must cope with a
    // list that grows under it.
    b->onDraw = [&] {
        f.master->addLayer(late);
        b->onDraw = nullptr;
    };
    f.master->drawLayers();
    EXPECT_EQ(notes, List({"draw a", "draw b", "draw late"})) << "a layer added while drawing is drawn too";
    notes.clear();
    f.master->release();
    f.master->release();
    EXPECT_EQ(notes, List({"release a", "release b", "release late"})) << "a second release finds nothing";
    EXPECT_TRUE(f.master->layers().empty());
}

TEST(LayerMaster, createdLayersAreKeptAndNeedAnOwner)
{
    MasterFixture f;
    auto ui = f.master->createUIObjectsLayer(1);
    auto annotations = f.master->createAnnotationsLayer(0);
    EXPECT_EQ(f.master->getUIObjectsLayer(), ui);
    EXPECT_EQ(annotations->name(), "annotations");
    EXPECT_EQ(ui->useViewRect(), 1);
    EXPECT_EQ(f.master->layers().size(), 2u);
    EXPECT_EQ(ui->getLayerMaster(), f.master) << "layers see their master";

    // Lives on the stack with no shared_ptr behind it, so it cannot give its layers a pointer to
    // itself. Creating a layer throws, and even a move, event type 2, is refused.
    qvlLayerMaster unowned(f.instance, f.view);
    EXPECT_THROW(unowned.createUIObjectsLayer(0), std::bad_weak_ptr);
    EXPECT_FALSE(unowned.handleMouseEvent(2, 1, 1)) << "an unowned master refuses every event";
}

TEST(LayerMaster, withoutItsInstanceTheMasterUsesItsOwnViewport)
{
    MasterFixture f;
    f.instance->viewport.rect = {1, 2, 3, 4};
    EXPECT_EQ(f.master->getViewportRect(), &f.instance->viewport);
    // The fixture and the view both let go of the instance, leaving the master without one. It
    // then answers with its own zeroed viewport, and the values 1 to 4 set above are not carried
    // over.
    f.instance.reset();
    f.view->instance.reset();
    EXPECT_EQ(f.master->getViewportRect()->rect, qvlRect{}) << "all zero";
    EXPECT_EQ(f.master->getViewer(), nullptr);
}

TEST(LayerMaster, framesStoreTheirGeometry)
{
    List notes; // outlives the master, whose release notes into it
    // Viewer instances are shared by the whole process, so the test clears them at its start and
    // again at its end.
    resetViewerInstancesForTest();
    const auto instance = createViewerInstance("Viewer");
    auto view = std::make_shared<ShellView>();
    view->instance = instance;
    view->window = 77;
    // The instance makes the master through the viewer services the toolkit installed.
    const auto master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "image", 0));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->viewWindowHandle(), 77u);
    const float matrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Left 10 and width 300 give right 310; top 20 and height 200 give bottom 220. The vertical
    // view offset is stored with its sign turned, 6 becoming -6, while the image origin 7, 8 is
    // kept as given. The scale is 36 / 72 = 0.5.
    qvlLayerMaster::renderLayersForView(view, false, 10, 20, 300, 200, false, 5, 6, 7, 8, 2, 36, matrix);
    EXPECT_EQ(master->viewRect(), (qvlRect{20, 10, 220, 310}));
    EXPECT_EQ(master->viewOffset(), (std::array<float, 2>{5, -6}));
    EXPECT_EQ(master->imageOrigin(), (std::array<float, 2>{7, 8}));
    EXPECT_FLOAT_EQ(master->zoom(), 2);
    EXPECT_FLOAT_EQ(master->displayScale(), 0.5f) << "on screen: dpi / 72";
    EXPECT_FLOAT_EQ(master->viewMatrix()[0], 2);
    EXPECT_FLOAT_EQ(master->inverseViewMatrix()[0], 0.5f);

    bool flippedWhileDrawing = false;
    auto layer = std::make_shared<NotingLayer>(master, "l", notes);
    // Reads the flag during the draw, since the master clears it again once the frame is finished.
    layer->onDraw = [&] { flippedWhileDrawing = layer->isFlipped(); };
    master->addLayer(layer);
    // The same 36 dpi would give 0.5 again, but off screen the scale is raised to 1. The
    // instance's viewport also takes on this frame's size, bottom 32 and right 64.
    qvlLayerMaster::renderLayersForView(view, true, 0, 0, 64, 32, true, 0, 0, 0, 0, 1, 36, matrix);
    EXPECT_FLOAT_EQ(master->displayScale(), 1.0f) << "off screen never below 1";
    EXPECT_TRUE(flippedWhileDrawing);
    EXPECT_FALSE(master->flipped());
    EXPECT_EQ(instance->viewport.rect, (qvlRect{0, 0, 32, 64}));
    EXPECT_EQ(instance->viewport.windowRect, (qvlRect{0, 0, 32, 64}));

    auto stray = std::make_shared<ShellView>();
    qvlLayerMaster::renderLayersForView(stray, false, 0, 0, 1, 1, false, 0, 0, 0, 0, 1, 72, matrix);
    // The one note comes from the layer's draw in the frame before.
    EXPECT_EQ(notes.size(), 1u) << "a view without an instance draws nothing";

    // The idle pass reaches the master through the instance.
    auto receiver = std::make_shared<Receiver>();
    master->setActionCallback(receiver, [](const std::shared_ptr<void>& owner, const char* action, int, int) {
        static_cast<Receiver*>(owner.get())->actions.push_back(action);
    });
    master->addDelayedAction("fromAnyThread()");
    // Runs the idle pass without naming the master; it is found through the instance created
    // above.
    tickImageViews();
    EXPECT_EQ(receiver->actions, List({"fromAnyThread()"}));
    resetViewerInstancesForTest();
}

TEST(LayerMaster, mouseGoesToTheObjectsThenTheAnnotations)
{
    test::RecordingFactories factories;
    MasterFixture f(100, 50);
    const float zoom2[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The view is 100 wide and 50 high, with zoom 2 and view offset (10, 10). A pointer at (100,
    // 10) therefore maps to 100 / 2 + 10 = 60 and 10 / 2 + 10 = 15 in the image.
    f.master->setFrameGeometry({0, 0, 50, 100}, 2, {10, 10}, {0, 0}, zoom2, 1);
    auto objects = std::static_pointer_cast<test::RecordingObjectsLayer>(f.master->createUIObjectsLayer(0));
    auto annotations = std::static_pointer_cast<test::RecordingAnnotationsLayer>(f.master->createAnnotationsLayer(0));

    // The right and bottom edges are exclusive for presses, so 99 and 49 are the last coordinates
    // inside. The refused presses reach no layer.
    EXPECT_FALSE(f.master->handleMouseEvent(0, 100, 10)) << "a press at x = right is outside";
    EXPECT_FALSE(f.master->handleMouseEvent(4, 10, 50)) << "a right press at y = bottom too";
    EXPECT_TRUE(objects->calls.empty());
    // A move has to pass even outside the view, so that a drag can continue beyond its edge. The
    // objects layer does not consume it, so the annotations see it as well.
    EXPECT_TRUE(f.master->handleMouseEvent(2, 100, 10)) << "moves are never refused";
    EXPECT_EQ(objects->calls, List({"move 100,10"}));
    EXPECT_EQ(annotations->calls, List({"drag 60.000000,15.000000"})) << "annotations get image coordinates";
    EXPECT_FLOAT_EQ(f.master->lastMousePoint().x, 100);
    EXPECT_FALSE(f.master->lastMousePoint().isImage);

    objects->consume = true;
    objects->calls.clear();
    annotations->calls.clear();
    EXPECT_TRUE(f.master->handleMouseEvent(0, 20, 20));
    EXPECT_TRUE(f.master->handleMouseEvent(4, 20, 20));
    // Type 7 has no meaning of its own and falls back to 1, a release.
    EXPECT_TRUE(f.master->handleMouseEvent(7, 20, 20));
    EXPECT_EQ(objects->calls, List({"press 20,20", "right 20,20", "release 20,20"})) << "other types count as 1";
    EXPECT_TRUE(annotations->calls.empty()) << "a consumed event never reaches the annotations";

    // Each master keeps its own last point.
    MasterFixture other;
    other.master->handleMouseEvent(2, 3, 4);
    EXPECT_FLOAT_EQ(f.master->lastMousePoint().x, 20);
    EXPECT_FLOAT_EQ(other.master->lastMousePoint().x, 3);
}

TEST(LayerMaster, annotationsStartFinishAndDelete)
{
    test::RecordingFactories factories;
    MasterFixture f;
    auto layer = std::static_pointer_cast<test::RecordingAnnotationsLayer>(f.master->createAnnotationsLayer(0));
    // The tool, note and colour are taken over even when no annotation of that kind can be made.
    f.master->startAnnotation("n1", "text", {1, 0, 0, 1});
    EXPECT_EQ(layer->mNoteId, "n1") << "new nodes belong to the tool's note";
    EXPECT_EQ(layer->mCurrentTool, "text");
    EXPECT_TRUE(layer->nodes["n1"]->mItems.empty()) << "an unknown kind creates nothing";
    EXPECT_EQ(layer->mDrawingColour, (uiColor{1, 0, 0, 1}));

    f.master->startAnnotation("n1", "rect", {0, 1, 0, 1});
    ASSERT_EQ(layer->nodes["n1"]->mItems.size(), 1u);
    EXPECT_TRUE(layer->getSelected()->mInCreation);
    layer->calls.clear();
    // Finishing sends a closing release at (0, 0) with events silenced, then drops the annotation
    // because it was never dragged.
    f.master->finishCurrentAnnotation();
    EXPECT_TRUE(layer->nodes["n1"]->mItems.empty()) << "never dragged out: discarded";
    EXPECT_EQ(layer->calls, List({"release 0,0 silenced"})) << "the closing release reports nothing to the page";
    EXPECT_FALSE(layer->mEventsSilenced) << "and events are reported again";
    EXPECT_EQ(layer->mCurrentTool, "");

    f.master->startAnnotation("n1", "measure", {0, 1, 0, 1});
    auto measure = std::static_pointer_cast<test::RecordingAnnotation>(layer->getSelected());
    EXPECT_EQ(measure->presses, 1);
    // This drag is what makes the annotation count as drawn, so finishing keeps it and only ends
    // its creation.
    measure->dragTo(5, 5);
    f.master->finishCurrentAnnotation();
    EXPECT_EQ(layer->nodes["n1"]->mItems.size(), 1u) << "a dragged annotation stays";
    EXPECT_FALSE(measure->mInCreation);

    f.master->startAnnotation("n1", "pen", {0, 0, 1, 1});
    // The pen is found as the pending annotation and already sits in the node beside the kept
    // measurement, which makes two items.
    auto pen = std::static_pointer_cast<test::RecordingAnnotation>(layer->mPending);
    EXPECT_EQ(pen->labels, std::vector<bool>({true})) << "the pen starts drawing";
    // With false the call leaves both items in place; only true removes the selected one and
    // clears the selection.
    f.master->deleteSelectedAnnotation(false);
    EXPECT_EQ(layer->nodes["n1"]->mItems.size(), 2u);
    f.master->deleteSelectedAnnotation(true);
    EXPECT_EQ(layer->nodes["n1"]->mItems.size(), 1u);
    EXPECT_EQ(layer->getSelected(), nullptr);
}

TEST(LayerMaster, watermarkDrawsTwoByTwoTilesOnAThousandBySixHundredView)
{
    std::shared_ptr<test::RecordingWidget> widget;
    ToolkitFactories record;
    // Stores each widget the master asks for in the test's own variable, so after a reset it
    // points to the new widget and not the old one.
    record.layerWidget = [&widget](const std::shared_ptr<qvlLayerMaster>& m) {
        widget = std::make_shared<test::RecordingWidget>(m);
        return widget;
    };
    setToolkitFactories(record);
    MasterFixture f(1000, 600);
    f.master->setResourcesFolder("/res");
    // A static switch shared by all recording widgets, so it is turned back on further down.
    test::RecordingWidget::loads = false;
    f.master->drawWatermark();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->drawnAt.empty());
    EXPECT_FALSE(f.master->createWatermarkWidget()) << "a picture that does not load is tried again";
    test::RecordingWidget::loads = true;
    f.master->drawWatermark();
    EXPECT_EQ(widget->loadedName, "/res/assets/watermark.tif");
    // Tiles start every 512 units while the start lies inside the view: 0 and 512 across 1000, and
    // 0 and 512 down 600, since 1024 is past both. Each column is filled downwards before the next
    // one begins.
    const std::vector<std::array<float, 3>> expected = {
        {0, 0, 200}, {0, 512, 200}, {512, 0, 200}, {512, 512, 200}};
    EXPECT_EQ(widget->drawnAt, expected);
    EXPECT_TRUE(widget->mActive);
    f.master->resetWatermark();
    f.master->drawWatermark();
    // The new widget holds four draws of its own; a reused one would show eight.
    EXPECT_EQ(widget->drawnAt.size(), 4u) << "a reset builds a new widget";
    // The factory refers to the local widget variable, so it is removed before that variable goes
    // away.
    setToolkitFactories({});
}
