// The UI-objects layer: drawing order, the offer of mouse events to groups
// and free objects, the navigation window and removal.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "MarkupTestSupport.h"
#include "foundation/Constants.h"
#include "markup/AttributeValues.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"

using namespace orvane;
using test::RecordingObject;

namespace {

/// A group that records its drawing and the events it is offered.
class RecordingGroup : public qvlUIGroup {
public:
    // The log is passed in by reference and shared between groups, so one list shows the order of
    // calls across them.
    RecordingGroup(const std::shared_ptr<qvlLayerMaster>& m, std::vector<std::string>& log) : qvlUIGroup(m), myLog(log) {}
    void draw() override { myLog.push_back("draw " + mId); }
    // Nothing is taken from the markup here, so a priority has to be set by hand after loading.
    void readAttributes() override { myLog.push_back("read " + mId); }
    bool mouseMoved(const qvlViewPoint&) override { return record("move"); }
    bool mouseLeftButton(bool, const qvlViewPoint&) override { return record("press"); }
    // The flag is spelled out when true, so a plain "right" in the log proves that the layer
    // passed false.
    bool mouseRightButton(bool flag, const qvlViewPoint&) override { return record(flag ? "right true" : "right"); }
    bool drawsInSecondPass() const override { return secondPass; }
    // Logs the offer and answers with takes, which lets a test decide whether the group swallows
    // the event.
    bool record(const std::string& what)
    {
        myLog.push_back(what + " " + mId);
        return takes;
    }
    bool takes = false;
    bool secondPass = false;

private:
    std::vector<std::string>& myLog;
};

/// A group that notes, each time its markup is read, whether its layer
/// already lists it: a listed group is one the drawing thread reads too.
class WatchingGroup : public qvlUIGroup {
public:
    WatchingGroup(const std::shared_ptr<qvlLayerMaster>& m, std::vector<bool>& listed) : qvlUIGroup(m), myListed(listed) {}
    // The note is made before the base class reads, since the question is whether the group was
    // listed when the reading began. Calls with nothing pending are passed over. Without a layer
    // there is nothing to ask and no entry is made.
    void readAttributes() override
    {
        if (mAttributesPending)
            if (const std::shared_ptr<qvlUIObjectsLayer> layer = getLayer()) myListed.push_back(bool(layer->getGroup(mId)));
        qvlUIGroup::readAttributes();
    }

private:
    std::vector<bool>& myListed;
};

// The layer itself comes from LayerFixture; this adds a group type whose instances write to log.
struct Layer : testing::Test, test::LayerFixture {
    Layer()
    {
        layer->registerGroupType("recording", [this](const std::shared_ptr<qvlLayerMaster>& m) {
            return std::make_shared<RecordingGroup>(m, log);
        });
    }
    std::shared_ptr<RecordingGroup> recording(const std::string& id, int priority)
    {
        // Creating the group logs a read. Remembering the length and cutting back to it drops that
        // entry and keeps what was logged before.
        const std::size_t before = log.size();
        // The cast is unchecked; it holds because the factory above makes a RecordingGroup for
        // this type.
        auto g = std::static_pointer_cast<RecordingGroup>(layer->createGroup("recording", id, "<root><HBox/></root>", true));
        g->setProperty("priority", std::to_string(priority));
        log.resize(before); // the load's own reading
        return g;
    }
    std::shared_ptr<RecordingObject> freeObject(const std::string& id)
    {
        // A checked cast: the result is null if the layer made some other kind of object.
        return std::dynamic_pointer_cast<RecordingObject>(layer->addObject("widget", id, "", nullptr, true));
    }
    std::vector<std::string> log;
};

} // namespace

TEST_F(Layer, groupsDrawByPriorityAndTheTopmostIsAskedFirst)
{
    // Created with priorities 5, 1, 1, so the drawing order below can only come from sorting, and
    // the two equal ones show that the sort keeps their order.
    const auto five = recording("five", 5);
    const auto one = recording("one", 1);
    const auto alsoOne = recording("alsoOne", 1);
    const auto tool = freeObject("tool");
    layer->draw();
    // Reading is a round of its own: the attributes of all three groups are read before the first
    // one is drawn, and both rounds follow the sorted order.
    EXPECT_EQ(log, (std::vector<std::string>{"read one", "read alsoOne", "read five", "draw one", "draw alsoOne",
                                             "draw five"}))
        << "ascending, equal priorities in their order";
    EXPECT_EQ(RecordingObject::drawn, (std::vector<std::string>{"tool"})) << "free objects after the groups";
    // draw sorts the layer's own list rather than a copy, so one, created second, now stands
    // first.
    EXPECT_EQ(layer->groups().front(), one) << "the sorted order stays";

    log.clear();
    EXPECT_FALSE(layer->mouseMoved(at(1, 1)));
    // The reverse of the drawing order, since the group drawn last lies on top. All three decline,
    // so the offer goes on to the free object.
    EXPECT_EQ(log, (std::vector<std::string>{"move five", "move alsoOne", "move one"}));
    EXPECT_EQ(tool->events, (std::vector<std::string>{"move 1,1"})) << "no group took it";

    log.clear();
    tool->events.clear();
    // Once five takes the move the offer stops there, and neither alsoOne nor one is asked.
    five->takes = true;
    EXPECT_TRUE(layer->mouseMoved(at(1, 1)));
    EXPECT_EQ(log, (std::vector<std::string>{"move five"}));
    EXPECT_TRUE(tool->events.empty()) << "a move a group took goes to no free object";

    log.clear();
    EXPECT_TRUE(layer->rightMouseDown(true, at(1, 1)));
    EXPECT_EQ(log, (std::vector<std::string>{"right five"})) << "groups are handed false";
}

TEST_F(Layer, hiddenGroupsGetNoEventButStillFade)
{
    const auto hidden = recording("hidden", 0);
    // If the group were offered an event, the layer would return true, so the false results below
    // count as much as the empty log.
    hidden->takes = true;
    hidden->setAlpha(0);
    // The bar covers x from 0 to 40 and its detection area is not expanded, so 300,300 lies
    // outside and 10,300 inside. With fadeEffect it starts at alpha 0.
    const auto bar = group("bar", "x='0' y='0' width='40' height='600' fadeEffect='true' detectionRectExpanded='false'");
    ASSERT_EQ(bar->getAlpha(), 0);
    EXPECT_FALSE(layer->mouseMoved(at(300, 300)));
    EXPECT_FALSE(layer->mouseButton(true, at(300, 300)));
    EXPECT_TRUE(log.empty()) << "alpha 0: nothing offered";
    // The bar is hidden at this point, yet the move has to reach its fade tracking, or a faded bar
    // could not come back.
    layer->mouseMoved(at(10, 300));
    EXPECT_EQ(bar->getAlpha(), 255) << "the fade tracking ran";
    EXPECT_TRUE(log.empty());
}

TEST_F(Layer, aFreeObjectThatTakesAPressKeepsItFromTheGroups)
{
    const auto g = recording("g", 0);
    g->takes = true;
    const auto a = freeObject("a");
    const auto b = freeObject("b");
    const auto c = freeObject("c");
    // b takes the press and a declines it, yet both receive it. g would take it too but is not
    // asked.
    b->takes = true;
    c->setActive(false);
    EXPECT_TRUE(layer->mouseButton(true, at(5, 6)));
    EXPECT_EQ(a->events, (std::vector<std::string>{"press 5,6"})) << "every free object gets it";
    EXPECT_EQ(b->events, (std::vector<std::string>{"press 5,6"}));
    EXPECT_TRUE(c->events.empty()) << "not an inactive one";
    EXPECT_TRUE(log.empty()) << "no group";

    // With b hidden and c inactive, a is the one free object left to ask. It declines, so the
    // press goes on to g, which takes it.
    b->takes = false;
    b->setVisible(false);
    EXPECT_TRUE(layer->mouseButton(false, at(5, 6)));
    EXPECT_EQ(b->events.size(), 1u) << "not a hidden one";
    EXPECT_EQ(log, (std::vector<std::string>{"press g"}));
    // A right press is offered to free objects too, even with a group present that would take it.
    EXPECT_TRUE(layer->rightMouseDown(true, at(5, 6)));
    EXPECT_EQ(a->events.back(), "right 5,6");

    // An object a group holds is the group's, even while the layer lists it.
    const auto owned = freeObject("owned");
    // Belonging to a group takes the object out of the layer's own rounds: it is neither drawn nor
    // offered the press below.
    owned->setGroup(g);
    owned->takes = true;
    layer->draw();
    // The hidden b and the inactive c are among the drawn: visibility and activity decide who is
    // offered events, not whom the layer asks to draw.
    EXPECT_EQ(RecordingObject::drawn, (std::vector<std::string>{"a", "b", "c"}));
    layer->mouseButton(true, at(5, 6));
    EXPECT_TRUE(owned->events.empty());
}

TEST_F(Layer, aNewGroupIsListedOnlyOnceItsMarkupIsRead)
{
    // The viewer thread draws the layer and reads a listed group's pending
    // attributes as it does; a panel built on the main thread was listed
    // before its own read, so both threads read it at once and the drawing
    // one released the scroll bar pictures the other was loading.
    std::vector<bool> listed;
    layer->registerGroupType("watching", [&listed](const std::shared_ptr<qvlLayerMaster>& m) {
        return std::make_shared<WatchingGroup>(m, listed);
    });
    const std::shared_ptr<qvlUIGroup> group = layer->createGroup("watching", "panel", "<root><HBox/></root>", true);
    ASSERT_TRUE(group);
    // A single false means that creation read the markup once, while the layer did not yet know
    // the id.
    EXPECT_EQ(listed, std::vector<bool>{false}) << "listed while its markup was read";
    EXPECT_EQ(layer->getGroup("panel"), group) << "and listed once read";

    // Read again, the group stays where it is, once.
    EXPECT_EQ(layer->createGroup("watching", "panel", "<root><HBox/></root>", true), group);
    // The same id gives back the same group and reads the markup into it again. By then it is
    // listed, so the second entry is true.
    EXPECT_EQ(listed, (std::vector<bool>{false, true}));
    // One copy serves both begin and end, which have to come from the same vector.
    const std::vector<std::shared_ptr<qvlUIGroup>> groups = layer->groups();
    EXPECT_EQ(std::count(groups.begin(), groups.end(), group), 1);
    // Not for the layer: made and read, never listed.
    EXPECT_TRUE(layer->createGroup("watching", "loose", "<root><HBox/></root>", false));
    EXPECT_FALSE(layer->getGroup("loose"));
}

TEST_F(Layer, theSecondDrawingPass)
{
    const auto plain = recording("plain", 0);
    const auto floating = recording("floating", 1);
    floating->secondPass = true;
    freeObject("tool");
    // The flag is set by a free function, not on the layer, so it is lowered straight after the
    // draw, before the checks, and does not linger for later tests.
    setSecondDrawingPass(true);
    layer->draw();
    setSecondDrawingPass(false);
    // Reading is not tied to the pass: both groups have their attributes read, but only the one
    // that answers true to drawsInSecondPass is drawn.
    EXPECT_EQ(log, (std::vector<std::string>{"read plain", "read floating", "draw floating"}));
    EXPECT_TRUE(RecordingObject::drawn.empty());
}

TEST_F(Layer, theNavigationWindow)
{
    // Both calls return true: a navigation window that already exists counts as success.
    EXPECT_TRUE(layer->createNavigation("Proof 12"));
    EXPECT_TRUE(layer->createNavigation("Other"));
    ASSERT_EQ(layer->objects().size(), 1u);
    const auto navigation = std::dynamic_pointer_cast<RecordingObject>(layer->findObject("navigation"));
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->titles, (std::vector<std::string>{"Proof 12"})) << "the second call changes nothing";
    // It starts inactive, and an inactive object is passed over when presses are offered.
    EXPECT_FALSE(navigation->mActive);
    EXPECT_EQ(navigation->mKind, "navigation");
    // The constant is wide text while the object records what it loaded as narrow text, hence the
    // conversion before comparing.
    EXPECT_EQ(navigation->loaded, (std::vector<std::string>{wideToUtf8String(kNavigationThumbnailMarkup)}));
    EXPECT_NE(navigation->loaded[0].find("fadeEffect='true'"), std::string::npos);
    layer->removeNavigation();
    EXPECT_TRUE(layer->objects().empty());
    EXPECT_EQ(navigation->releases, 1);

    EXPECT_TRUE(layer->createNavigation(""));
    EXPECT_TRUE(std::dynamic_pointer_cast<RecordingObject>(layer->findObject("navigation"))->titles.empty())
        << "no title: the markup's";
}

TEST_F(Layer, removal)
{
    const auto a = recording("a", 0);
    const auto b = recording("b", 0);
    const auto c = recording("c", 0);
    // It shares the master but was not added to the layer's list, which is what removeGroup goes
    // by.
    auto stranger = std::make_shared<qvlUIGroup>(master);
    layer->removeGroup(stranger);
    layer->removeGroup(nullptr);
    EXPECT_EQ(layer->groups(), (std::vector<std::shared_ptr<qvlUIGroup>>{a, b, c}));
    EXPECT_EQ(stranger->getLayerMaster(), master) << "a group not in the list is left alone";
    layer->removeGroup(b);
    EXPECT_EQ(layer->groups(), (std::vector<std::shared_ptr<qvlUIGroup>>{a, c}));
    // Clearing makes a group let go of its master, which is how this test tells a cleared group
    // from an untouched one.
    EXPECT_FALSE(b->getLayerMaster()) << "cleared";

    // c is both listed and current, so removeCurrentGroup has two things to do: take it off the
    // list and empty mCurrentGroup.
    layer->mCurrentGroup = c;
    layer->removeCurrentGroup();
    EXPECT_FALSE(layer->mCurrentGroup);
    EXPECT_EQ(layer->groups(), (std::vector<std::shared_ptr<qvlUIGroup>>{a}));

    const auto x = freeObject("x");
    const auto y = freeObject("y");
    layer->removeObject(x);
    EXPECT_EQ(x->releases, 1);
    EXPECT_EQ(layer->findObject("y"), y);

    // This group is current but not listed, so release has to reach it through mCurrentGroup.
    layer->mCurrentGroup = std::make_shared<qvlUIGroup>(master);
    layer->release();
    EXPECT_TRUE(layer->groups().empty());
    EXPECT_TRUE(layer->objects().empty());
    EXPECT_EQ(y->releases, 1);
    EXPECT_FALSE(a->getLayerMaster());
    ASSERT_TRUE(layer->mCurrentGroup) << "the current group stays referenced";
    EXPECT_FALSE(layer->mCurrentGroup->getLayerMaster()) << "but cleared";
}

TEST_F(Layer, updateAllMarksEverything)
{
    const auto g = group("g", "width='10'");
    const auto tool = freeObject("tool");
    // Both flags are lowered by hand, so finding them raised afterwards is the work of updateAll.
    g->mNeedsLayout = false;
    tool->mNeedsBuild = false;
    layer->updateAll();
    EXPECT_TRUE(g->mNeedsLayout);
    EXPECT_TRUE(tool->mNeedsBuild);
}

TEST_F(Layer, masterEventsReachTheLayer)
{
    const auto g = recording("g", 0);
    g->takes = true;
    // The log below shows how the codes arrive: 2 as a move, 0 as a press and 4 as a right press.
    // g takes whatever it is offered, so the false for the press at x 900 means it was not asked.
    EXPECT_TRUE(master->handleMouseEvent(2, 10, 10));
    EXPECT_TRUE(master->handleMouseEvent(0, 10, 10));
    EXPECT_TRUE(master->handleMouseEvent(4, 10, 10));
    EXPECT_FALSE(master->handleMouseEvent(0, 900, 10)) << "a press outside the view";
    EXPECT_EQ(log, (std::vector<std::string>{"move g", "press g", "right g"}));
}

/// A group with nothing of its own to draw or offer.
class QuietGroup : public qvlUIGroup {
public:
    using qvlUIGroup::qvlUIGroup;
    // Drawing and reading are emptied so that the test below exercises the layer's lists, not the
    // groups' own work.
    void draw() override {}
    void readAttributes() override {}
    bool mouseMoved(const qvlViewPoint&) override { return false; }
};

// The main thread hands the drawing thread the viewer's actions, which add
// and remove groups and objects; the drawing thread runs them between its
// frames and pointer moves, many rounds over.
TEST_F(Layer, groupsComeAndGoBetweenTheDrawingThreadsFrames)
{
    layer->registerGroupType("quiet", [](const std::shared_ptr<qvlLayerMaster>& m) {
        return std::make_shared<QuietGroup>(m);
    });
    std::atomic<bool> done = false, taken = false;
    std::thread drawing([&] {
        master->takeUIThread();
        // Raised once this thread owns the master. The main thread waits for it before posting, so
        // the actions fall to the drawing thread.
        taken = true;
        while (!done) {
            // Actions, drawing and moves take turns on this one thread, so the lists do not change
            // while a draw or a move walks them.
            master->runDelayedActions();
            layer->draw();
            layer->mouseMoved(qvlViewPoint());
        }
        // Picks up actions queued after the loop's last run, before the master is handed back.
        master->runDelayedActions();
        master->giveUIThreadBack();
    });
    while (!taken) std::this_thread::yield();
    std::atomic<int> rounds = 0;
    // Each action makes eight groups and one object and removes them again, so a round leaves the
    // lists as it found them. 300 rounds make 2400 groups.
    for (int round = 0; round < 300; ++round)
        master->runOnUIThread([&] {
            std::vector<std::shared_ptr<qvlUIGroup>> made;
            for (const char* id : {"g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7"})
                made.push_back(layer->createGroup("quiet", id, "<root><HBox/></root>", true));
            layer->addObject("widget", "tool", "", nullptr, true);
            for (const std::shared_ptr<qvlUIGroup>& group : made) layer->removeGroup(group);
            layer->removeObject(layer->findObject("tool"));
            // Counted as the action's last step, so 300 means every round has run to its end. What
            // the action captured by reference has to live until then.
            ++rounds;
        });
    while (rounds < 300) std::this_thread::yield();
    done = true;
    // After the join no other thread touches the layer, so the checks can read its lists.
    drawing.join();
    EXPECT_TRUE(layer->groups().empty());
    EXPECT_TRUE(layer->objects().empty());
}

/// A group that takes its time to draw and notes whether it was cleared
/// while a draw of it was under way.
class SlowGroup : public qvlUIGroup {
public:
    using qvlUIGroup::qvlUIGroup;
    void draw() override
    {
        // The flag is up for the whole sleep, which gives the main thread 20 milliseconds to ask
        // for the removal during a draw.
        drawing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        drawing = false;
        ++draws;
    }
    void readAttributes() override {}
    void clear() override
    {
        // Once true it stays true, so a later clear cannot hide an earlier one that came during a
        // draw.
        clearedMidDraw = clearedMidDraw || drawing;
        // The thread is noted before the count goes up, so whoever sees clears above 0 also sees
        // who did it.
        clearedOn = std::this_thread::get_id();
        ++clears;
        qvlUIGroup::clear();
    }
    std::atomic<bool> drawing = false, clearedMidDraw = false;
    std::atomic<int> draws = 0, clears = 0;
    std::atomic<std::thread::id> clearedOn{};
};

// A group the main thread takes out while a drawing thread that does not own
// the master (a first frame before its thread takes it) draws it is cleared
// after that draw, not under it, and by the main thread, whose UI it is: the
// owner check found the drawing thread clearing it.
TEST_F(Layer, aGroupTakenOutWhileItIsDrawnIsClearedAfterTheDraw)
{
    layer->registerGroupType("slow", [](const std::shared_ptr<qvlLayerMaster>& m) {
        return std::make_shared<SlowGroup>(m);
    });
    const auto slow = std::static_pointer_cast<SlowGroup>(layer->createGroup("slow", "slow", "<root><HBox/></root>", true));
    ASSERT_TRUE(slow);
    std::atomic<bool> done = false;
    // This thread does not call takeUIThread, so the master stays with the main thread.
    std::thread drawing([&] {
        while (!done) layer->draw();
    });
    while (!slow->drawing) std::this_thread::yield();
    // Read while a draw is under way and not yet counted, which accounts for the one extra draw
    // allowed at the end.
    const int drawnBefore = slow->draws;
    // The group leaves the list at once, but its clearing may have to wait for the draw to end.
    // The loop below runs delayed actions on this thread until the clear has happened.
    layer->removeGroup(slow);
    EXPECT_FALSE(layer->getGroup("slow"));
    while (slow->clears == 0) {
        master->runDelayedActions();
        std::this_thread::yield();
    }
    done = true;
    drawing.join();
    EXPECT_FALSE(slow->clearedMidDraw);
    EXPECT_EQ(slow->clears, 1);
    EXPECT_EQ(slow->clearedOn.load(), std::this_thread::get_id());
    EXPECT_LE(slow->draws, drawnBefore + 1) << "only the draw under way, none after";
}
