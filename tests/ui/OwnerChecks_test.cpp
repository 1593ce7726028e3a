// The owner checks of a view's UI and of the viewer's record: a thread has
// taken the master's UI thread (as the viewer thread does), and this test's
// thread, marked as the main loop, reaches into what that thread owns. Every
// reach is reported with its place; the same calls handed to the owner are
// not. The objects were made on this thread before the take, as the viewer's
// UI is built on the main loop before its thread starts.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OwnerCheckSupport.h"
#include "UITestSupport.h"
#include "foundation/LoopWake.h"
#include "foundation/ThreadOwner.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/ServerPrefs.h"
#include "session/SessionServices.h"
#include "shell/ViewerFakes.h"
#include "support/WrongThreadReports.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/lists/ListView.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"

using namespace orvane;

namespace {

using test::OwnerThread;
using Reports = test::WrongThreadReports;

struct OwnerChecks : testing::Test, test::MasterFixture {
    OwnerChecks()
    {
        markMainLoopThread();

        master->setActionCallback(receiver, [](const std::shared_ptr<void>&, const char*, int, int) {});
        layer = master->createUIObjectsLayer(0);
        annotations = master->createAnnotationsLayer(0);
        group = layer->createGroup("strip", "panel",
                                   "<root><HBox x='0' y='0' width='100' height='40'/></root>", true);
        box = std::dynamic_pointer_cast<qvlUIObjectRect>(
            layer->addObject("rect", "label",
                             "<root><HBox x='0' y='0' width='120' height='20'/><textField text='first' x='0' "
                             "y='0' width='120' "
                             "height='20'/></root>",
                             nullptr, true));
        list = std::dynamic_pointer_cast<qvlUIObjectListView>(layer->addObject(
            "listView", "list", "<root><VBox x='0' y='40' width='120' height='80'/></root>", nullptr, true));
    }
    test::CallLog log;
    // The instance's viewer runs the images layout through this master.
    std::shared_ptr<test::FakeViewer> viewer = [this] {
        auto made = std::make_shared<test::FakeViewer>(log);
        made->layoutMaster = master;
        return made;
    }();
    test::InstanceViewer instanceViewer{instance, viewer};
    std::shared_ptr<int> receiver = std::make_shared<int>(0);
    std::shared_ptr<qvlUIObjectsLayer> layer;
    std::shared_ptr<qvlAnnotationsLayer> annotations;
    std::shared_ptr<qvlUIGroup> group;
    std::shared_ptr<qvlUIObjectRect> box;
    std::shared_ptr<qvlUIObjectListView> list;
    OwnerThread owner{master};
};

struct Reach {
    const char* what;
    const char* owned; // the report's "what"
    const char* place; // in the report's place: the checked function, or this file for the record
    std::function<void(OwnerChecks&)> call;
};

const Reach kReaches[] = {
    {"an object hidden", "a view's UI", "setVisible", [](OwnerChecks& t) { t.box->setVisible(false); }},
    {"an object scrolled", "a view's UI", "setScrollY", [](OwnerChecks& t) { t.box->setScrollY(4); }},
    {"a group's opacity", "a view's UI", "setAlpha", [](OwnerChecks& t) { t.group->setAlpha(100); }},
    {"a child added to a group", "a view's UI", "addObject",
     [](OwnerChecks& t) { t.group->addObject(t.box, t.layer); }},
    {"a list's rows set", "a view's UI", "setRows",
     [](OwnerChecks& t) {
         t.list->setRows({"one", "two"}, {"1", "2"}, {"", ""}, "100", 20, "gray", "gray", "white", 12);
     }},
    {"a list's selection", "a view's UI", "selectIndex",
     [](OwnerChecks& t) { t.list->selectIndex(0, false); }},
    {"an object added to the objects layer", "a view's UI", "addObject",
     [](OwnerChecks& t) {
         t.layer->addObject("rect", "more", "<root><HBox width='10' height='10'/></root>", nullptr, true);
     }},
    {"the annotations deselected", "a view's UI", "deselectAll",
     [](OwnerChecks& t) { t.annotations->deselectAll(); }},
    {"a text field's text", "a view's UI", "setText",
     [](OwnerChecks& t) { t.box->getObjectAt(0)->setText("second"); }},
    {"a text field's colour", "a view's UI", "setTextColor",
     [](OwnerChecks& t) { t.box->getObjectAt(0)->setTextColor(1, 0, 0, 1); }},
    {"the master's layers", "a view's UI", "addLayer",
     [](OwnerChecks& t) { t.master->addLayer(std::make_shared<qvlLayer>(t.master)); }},
    {"the master's properties", "a view's UI", "setGlobalProperty",
     [](OwnerChecks& t) { t.master->setGlobalProperty("mode", "proof"); }},
    {"the viewer's parameters", "the viewer's record", "OwnerChecks_test.cpp",
     [](OwnerChecks& t) { EXPECT_NE(t.instance->viewerParameters(), nullptr); }},
    {"the instance's server preferences", "the viewer's record", "OwnerChecks_test.cpp",
     [](OwnerChecks& t) { (void)t.instance->getServerPrefs(); }},
    {"the current viewer's server preferences", "the viewer's record", "OwnerChecks_test.cpp",
     [](OwnerChecks& t) { EXPECT_EQ(&getServerPrefs(), &t.viewer->parameters.serverPrefs); }},
    // Last: what they take down, the rows above use.
    {"a group taken out of the objects layer", "a view's UI", "removeGroup",
     [](OwnerChecks& t) { t.layer->removeGroup(t.group); }},
    {"an object released", "a view's UI", "release", [](OwnerChecks& t) { t.box->release(); }},
};

} // namespace

TEST_F(OwnerChecks, eachReachFromTheMainLoopIsReportedWithItsPlaceAndTheOwnersCallIsNot)
{
    Reports reports;
    owner.start();
    for (const Reach& reach : kReaches) {
        SCOPED_TRACE(reach.what);
        test::expectReportedOffTheOwner(owner, reports, [&] { reach.call(*this); }, reach.owned, reach.place);
    }
}

// Objects outlive their masters at times: the copy of the owner record they
// took when made still names the thread that had the master.
TEST_F(OwnerChecks, anObjectKeepsItsMastersCheckOnceTheMasterHasGone)
{
    Reports reports;
    auto other = std::make_shared<qvlLayerMaster>(instance, view);
    auto field = std::make_shared<qvlUITextField>(other, nullptr);
    std::atomic<int> step = 0;
    std::thread drawer([&] {
        other->takeUIThread();
        other.reset(); // the master goes on its own thread
        step = 1;
        while (step != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        field->setText("owner");
        field.reset();
    });
    const std::thread::id drawerId = drawer.get_id();
    while (step != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    field->setText("late");
    const std::vector<WrongThreadReport> seen = reports.take();
    step = 2;
    drawer.join();
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.front().where.find("setText"), std::string::npos) << seen.front().where;
    EXPECT_EQ(seen.front().owner, drawerId);
    EXPECT_TRUE(reports.take().empty()) << "the owner's own call and release";
}

TEST_F(OwnerChecks, theRecordIsTheMainLoopsAgainOnceTheViewerThreadGivesItBack)
{
    Reports reports;
    owner.start();
    (void)instance->viewerParameters();
    EXPECT_EQ(reports.take().size(), 1u) << "the viewer thread's while it runs";
    owner.stop();
    (void)instance->viewerParameters();
    box->setVisible(false);
    EXPECT_TRUE(reports.take().empty()) << "the main loop's once given back";
}

TEST_F(OwnerChecks, aMasterOtherThanTheLayoutsLeavesTheRecordAlone)
{
    Reports reports;
    viewer->layoutMaster = nullptr;
    owner.start();
    (void)instance->viewerParameters();
    box->setVisible(false);
    const std::vector<WrongThreadReport> seen = reports.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].what, "a view's UI");
}

// The viewer thread makes its images' masters in a frame and builds their
// layers there, before any pass of its loop could take them. Until a thread
// takes it, such a master is its builder's as well as the main loop's, whose
// passes still run its actions; once taken, it is the taker's alone.
TEST_F(OwnerChecks, aMasterNoThreadHasTakenIsItsBuildersToo)
{
    Reports reports;
    std::shared_ptr<qvlLayerMaster> made;
    std::shared_ptr<qvlUIObjectsLayer> itsLayer;
    std::atomic<int> step = 0;
    const auto waitFor = [&step](int wanted) {
        while (step != wanted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::thread builder([&] {
        made = std::make_shared<qvlLayerMaster>(instance, view);
        itsLayer = made->createUIObjectsLayer(0);
        itsLayer->addObject("rect", "built", "<root><HBox width='10' height='10'/></root>", nullptr, true);
        step = 1;
        waitFor(2);
        itsLayer->findObject("built")->setVisible(false); // after another thread took the master
        step = 3;
    });
    waitFor(1);
    EXPECT_TRUE(reports.take().empty()) << "built on the thread that made it";
    itsLayer->findObject("built")->setVisible(true);
    EXPECT_TRUE(reports.take().empty()) << "the main loop's while no thread has taken it";
    EXPECT_TRUE(made->onUIThread()) << "its actions still run on the main loop's pass";

    std::thread taker([&] { made->takeUIThread(); });
    taker.join();
    step = 2;
    waitFor(3);
    builder.join();
    const std::vector<WrongThreadReport> seen = reports.take();
    ASSERT_EQ(seen.size(), 1u) << "the builder, once another thread has taken the master";
    EXPECT_NE(seen.front().where.find("setVisible"), std::string::npos) << seen.front().where;

    made->release();
    EXPECT_FALSE(reports.take().empty()) << "the main loop, once another thread has taken the master";
}
