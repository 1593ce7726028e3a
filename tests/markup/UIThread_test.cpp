// The UI thread: what a frame walks changes only on the thread that draws it.
// A drawing thread here does what the viewer's does (it takes the master's
// UI thread, then draws a frame, offers it a pointer move and runs the
// queued UI work, again and again), while the test's own thread stands for
// the main loop: it hands each change over as the page's answers and the
// other threads do, and runs its pass as the main loop does. Each row is one
// of the changes that used to run on the main loop beside a frame: under
// AddressSanitizer the list changes crashed there, under ThreadSanitizer
// every row raced.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MarkupTestSupport.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "markup/WriterRecords.h"
#include "ui/objects/UIObject.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"

using namespace orvane;

namespace {

constexpr int kW = 320, kH = 240;

std::string panelDocument(int round)
{
    std::vector<test::Object64> objects;
    for (int i = 0; i < 6; ++i)
        objects.push_back({"rect", "row" + std::to_string(i),
                           "<root><HBox x='0' y='" + std::to_string(i * 20) + "' width='120' height='18' "
                           "backgroundVisible='true' color='gray'/><textField text='row " + std::to_string(round) +
                               "' x='2' y='2' width='100' height='14'/></root>"});
    return test::groupDocument("strip", "panel",
                               "<root><HBox x='10' y='10' width='140' height='140' backgroundVisible='true' "
                               "color='blue'/></root>",
                               objects);
}

struct UIThread : testing::Test, test::LayerFixture {
    UIThread() : test::LayerFixture(kW, kH) {}

    /// As another thread hands a change over, then the main loop's pass.
    void fromMainLoop(const std::function<void()>& change)
    {
        master->runOnUIThread(change);
        master->runDelayedActions();
    }

    // As the viewer's: a frame, a pointer move offered, the queued UI work.
    test::DrawingThread drawing{master, kW, kH, [this] {
                                    master->drawLayers();
                                    layer->mouseMoved(at(40, 40));
                                }};
};

struct Row {
    const char* change;
    std::function<void(UIThread&, int round)> run;
};

const Row kRows[] = {
    {"a panel built from its group document: listed, then filled with its rows",
     [](UIThread& t, int round) {
         t.layer->CreateGroup(panelDocument(round), true, nullptr, {});
         if (round % 2) t.layer->removeGroup(t.layer->getGroup("panel"));
     }},
    {"children added to and taken out of a listed group",
     [](UIThread& t, int round) {
         std::shared_ptr<qvlUIGroup> group = t.layer->getGroup("strip");
         if (!group) group = t.group("strip", "x='0' y='160' width='300' height='40' backgroundVisible='true'");
         const auto child =
             t.layer->addObject("rect", "cell" + std::to_string(round % 4),
                                "<root><HBox width='30' height='30' backgroundVisible='true'/></root>", nullptr, true);
         group->addObject(child, t.layer, 0);
         group->requestLayout();
         if (round % 3 == 0)
             for (const auto& c : std::vector(group->children())) group->removeObject(c);
     }},
    {"a listed group's markup read again, its scroll bars replaced",
     [](UIThread& t, int round) {
         t.layer->createGroup("strip", "scrolled",
                              "<root><VBox x='160' y='10' width='100' height='" + std::to_string(60 + round % 5) +
                                  "' backgroundVisible='true'/><scrollBar orientation='vertical'/>"
                                  "<scrollBar orientation='horizontal'/></root>",
                              true);
     }},
    {"the text of a field that is drawn set again",
     [](UIThread& t, int round) {
         auto label = std::dynamic_pointer_cast<qvlUIObjectRect>(t.layer->findObject("label"));
         if (!label)
             label = std::dynamic_pointer_cast<qvlUIObjectRect>(
                 t.layer->addObject("rect", "label",
                                    "<root><HBox x='180' y='120' width='120' height='20'/><textField "
                                    "text='first' x='0' y='0' width='120' height='20'/></root>",
                                    nullptr, true));
         ASSERT_TRUE(label && label->getObjectAt(0));
         label->getObjectAt(0)->setText("text " + std::to_string(round));
         label->getObjectAt(0)->setTextureDirty(true);
     }},
    {"a free object released while the frame's copy of the list holds it",
     [](UIThread& t, int round) {
         const auto object = t.layer->addObject(
             "rect", "free" + std::to_string(round % 3),
             "<root><HBox x='200' y='200' width='40' height='20' backgroundVisible='true'/><textField text='free' "
             "x='0' y='0' width='40' height='20'/></root>",
             nullptr, true);
         if (round % 2) t.layer->removeObject(object);
     }},
    {"the pop-up menu opened in place of the open one, and closed",
     [](UIThread& t, int round) {
         contextMenuParams menu;
         menu.id = "menu";
         menu.items = {contextMenuItem("fit", "Fit", "fit()", true, false),
                       contextMenuItem("close", "Close", "close()", round % 2 == 0, true)};
         t.layer->createWidgetGroup(menu);
         if (round % 3 == 0) t.layer->removeCurrentGroup();
     }},
    {"a group's geometry expressions set",
     [](UIThread& t, int round) {
         std::shared_ptr<qvlUIGroup> group = t.layer->getGroup("moving");
         if (!group) group = t.group("moving", "x='0' y='0' width='50' height='50' backgroundVisible='true'");
         group->setProperty("x", std::to_string(round % 50) + "%");
         group->setProperty("width", std::to_string(20 + round % 30));
         group->setProperty("opacity", std::to_string(128 + round % 128));
     }},
};

} // namespace

TEST_F(UIThread, changesHandedOverRunBetweenFramesOnTheDrawingThread)
{
    ASSERT_TRUE(drawing.start()) << "no GL context: is the test running under xvfb-run?";
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.change);
        const std::thread::id drawer = master->drawingThread();
        ASSERT_NE(drawer, std::this_thread::get_id());
        for (int round = 0; round < 60; ++round) {
            // A frame between each change and the next, and one after the last.
            fromMainLoop([this, &row, round, drawer] {
                EXPECT_EQ(std::this_thread::get_id(), drawer)
                    << "handed over, it runs where the frames are drawn";
                row.run(*this, round);
            });
            drawing.waitPasses(2);
        }
    }
}

// The main loop's pass runs nothing of a view that a drawing thread has
// taken; given back, the queue is the main loop's again.
TEST_F(UIThread, theMainLoopRunsTheQueueOnlyWhileNoDrawingThreadHasIt)
{
    std::vector<std::string> ran;
    master->setActionCallback(receiver, [&ran](const std::shared_ptr<void>&, const char* action, int, int) {
        ran.push_back(action);
    });
    master->addDelayedAction("before()");
    master->runDelayedActions();
    EXPECT_EQ(ran, std::vector<std::string>{"before()"}) << "no drawing thread: the main loop runs it";

    std::atomic<bool> taken = false, release = false;
    std::thread drawing([&] {
        master->takeUIThread();
        taken = true;
        while (!release) std::this_thread::yield();
        master->runDelayedActions();
        master->giveUIThreadBack();
    });
    while (!taken) std::this_thread::yield();
    master->addDelayedAction("during()");
    bool ranHere = false;
    master->runOnUIThread([&ranHere] { ranHere = true; });
    master->runDelayedActions();
    EXPECT_EQ(ran.size(), 1u) << "the main loop's pass leaves the drawing thread's queue";
    EXPECT_FALSE(ranHere);
    release = true;
    drawing.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"before()", "during()"}));
    EXPECT_TRUE(ranHere);

    master->runOnUIThread([&ranHere] { ranHere = false; });
    EXPECT_FALSE(ranHere) << "given back: on the main loop's thread a task runs at once";
}
