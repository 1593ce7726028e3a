// The annotations layer's nodes and events: ids, the current node,
// activation, editing, visibility, bounds and what reaches the page.

#include "AnnotationTestSupport.h"

#include "support/DebugCapture.h"

namespace orvane {
namespace {

using test::AnnotationFixture;
using test::Events;

// A generated id is one past the largest number among the existing ids, so "1", "7" and "abc" give
// 8. A set mNoteId goes before that count: with the same 1 and 7 present and "42" set, the node
// becomes 42.
TEST(AnnotationLayer, newNodesTakeTheNoteIdOrTheNextFreeNumber)
{
    const struct {
        const char* why;
        std::vector<std::string> existing;
        const char* noteId;
        const char* expected;
    } cases[] = {
        {"an empty layer starts at 1", {}, "", "1"},
        {"past the largest number; letters count as 0", {"1", "7", "abc"}, "", "8"},
        {"the note's id when one is set", {"1", "7"}, "42", "42"},
        // Server text read as atoi reads it would overflow here.
        {"the largest int still has a successor", {"2147483647"}, "", "2147483648"},
        {"beyond the int range reads as the largest", {"99999999999999999999"}, "", "2147483648"},
        {"negative and leading blanks as atoi", {" 12", "-40"}, "", "13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        AnnotationFixture f;
        // The existing nodes go in before mNoteId is set, because a new node takes over the
        // layer's mNoteId of that moment and they would carry it too.
        for (const std::string& id : c.existing) f.layer->addNode(id);
        f.layer->mNoteId = c.noteId;
        // Adding the existing nodes sent created events of its own. They are dropped here, and the
        // debug capture starts only now, so the checks below see exactly one event and one log
        // line.
        f.events.clear();
        test::DebugCapture debug;
        EXPECT_TRUE(f.layer->addNode(""));
        const auto node = f.layer->mCurrentNode.lock();
        // A failed ASSERT returns from the whole test, so the cases after it do not run either.
        ASSERT_TRUE(node);
        EXPECT_EQ(node->mMarkupId, c.expected);
        EXPECT_EQ(node->mNoteId, c.noteId);
        EXPECT_EQ(debug.text(), "notif:created\n");
        EXPECT_EQ(f.events, Events{std::string(c.expected) + " created"});
        // The stamp is the time of the run, so only its shape can be checked: 20 characters ending
        // in Z.
        EXPECT_EQ(node->mCreated.size(), std::string("2025-01-01T00:00:00Z").size());
        EXPECT_EQ(node->mCreated.back(), 'Z');
    }
}

// Adding a known id still answers true. The current node moves from 8 back to 7 and the list stays
// at two.
TEST(AnnotationLayer, anExistingIdOnlyBecomesCurrent)
{
    AnnotationFixture f;
    f.layer->addNode("7");
    f.layer->addNode("8");
    f.events.clear();
    EXPECT_TRUE(f.layer->addNode("7"));
    EXPECT_EQ(f.layer->mNodes.size(), 2u);
    EXPECT_EQ(f.layer->mCurrentNode.lock()->mMarkupId, "7");
    EXPECT_TRUE(f.events.empty()) << "no second created";
}

// The id "5" is used once as a note id and once as a markup id. Whichever was added first answers
// to it, so the test runs both orders.
TEST(AnnotationLayer, findNodeTakesTheEarlierOfNoteAndMarkupId)
{
    for (const bool noteFirst : {true, false}) {
        AnnotationFixture f;
        const auto add = [&](const std::string& markupId, const std::string& noteId) {
            // Set on every call, also to the empty string, or the note id of an earlier call would
            // pass to the next node.
            f.layer->mNoteId = noteId;
            f.layer->addNode(markupId);
            return f.layer->mCurrentNode.lock();
        };
        std::shared_ptr<qvlAnnotationNode> a, b;
        if (noteFirst) {
            a = add("100", "5");
            b = add("5", "");
        } else {
            b = add("5", "");
            a = add("100", "5");
        }
        EXPECT_EQ(f.layer->findNode("5"), noteFirst ? a : b);
        EXPECT_EQ(f.layer->findNode("100"), a);
        EXPECT_EQ(f.layer->findNode("6"), nullptr);
    }
}

// The return value tells whether the id was known. A successful delete sends one event, takes the
// node out of mNodes and leaves the weak mCurrentNode with nothing to lock.
TEST(AnnotationLayer, deletingSendsDeletedOnlyForAKnownId)
{
    AnnotationFixture f;
    f.addRect("3", 0, 0, 50, 50);
    f.events.clear();
    test::DebugCapture debug;
    EXPECT_FALSE(f.layer->deleteMarkup("4"));
    EXPECT_TRUE(f.events.empty());
    EXPECT_TRUE(f.layer->deleteMarkup("3"));
    EXPECT_EQ(f.events, Events{"3 deleted"});
    EXPECT_TRUE(f.layer->mNodes.empty());
    EXPECT_FALSE(f.layer->mCurrentNode.lock());

    // Without a callback the event is only logged.
    f.layer->setNoteToolCallback(nullptr, nullptr);
    f.addRect("9", 0, 0, 50, 50);
    // Drops what the setup logged, so the comparison below sees only the line of sendEvent itself.
    // That line is written even though the call answers false.
    debug.clear();
    EXPECT_FALSE(f.layer->sendEvent(f.layer->findNode("9"), "deleted"));
    EXPECT_EQ(debug.text(), "notif:deleted\n");
    EXPECT_FALSE(f.layer->sendEvent(nullptr, "deleted"));
}

TEST(AnnotationLayer, theEventTargetIsHeldWeakly)
{
    AnnotationFixture f;
    f.layer->addNode("1");
    // The callback stays set and only its owner goes. A strong reference in the layer would keep
    // the target alive and the event would still arrive.
    f.eventOwner.reset();
    f.events.clear();
    EXPECT_FALSE(f.layer->sendEvent(f.layer->findNode("1"), "shown"));
    EXPECT_TRUE(f.events.empty());
}

TEST(AnnotationLayer, activationChangesTheCurrentNodeOnce)
{
    AnnotationFixture f;
    const auto a = f.addRect("1", 0, 0, 50, 50);
    f.addRect("2", 100, 100, 150, 150);
    // Node 2 was added last and is current, so the measure goes into it and not into node 1.
    auto measure = std::dynamic_pointer_cast<qvlAnnotationMeasure>(f.layer->createAnnotation("measure", {0, 0, 40, 30}));
    ASSERT_TRUE(measure);
    f.layer->setSelected(measure);
    // Adding node 2 had made it current already. Emptying this gives the activation below a real
    // change to make.
    f.layer->mCurrentNode.reset();

    // The first flag switches the activation on or off, the second becomes the node's mReadOnly.
    f.layer->activateMarkup("2", true, true);
    const auto node2 = f.layer->findNode("2");
    EXPECT_EQ(f.layer->mCurrentNode.lock(), node2);
    EXPECT_TRUE(node2->mReadOnly);
    EXPECT_FALSE(f.layer->getSelected()) << "activation drops the selection";
    EXPECT_TRUE(f.layer->hasCurrentNodeItems()) << "read-only with annotations";
    // An ASSERT, because the next line indexes the child and must not run on an empty list.
    ASSERT_EQ(measure->mChildren.size(), 1u) << "the measure's label is made when it is activated";
    EXPECT_TRUE(measure->mChildren[0]->mActive);

    // The same again changes nothing, not even a read-only flag.
    f.layer->activateMarkup("2", true, false);
    EXPECT_TRUE(node2->mReadOnly);

    // Deactivating clears mReadOnly as well, and with no current node hasCurrentNodeItems()
    // answers false although node 2 still has its annotations.
    f.layer->activateMarkup("2", false, false);
    EXPECT_FALSE(f.layer->mCurrentNode.lock());
    EXPECT_FALSE(node2->mReadOnly);
    EXPECT_FALSE(measure->mChildren[0]->mActive) << "deactivated: the label hides";
    EXPECT_FALSE(f.layer->hasCurrentNodeItems());
    EXPECT_TRUE(a->mActive) << "activation is not visibility";
}

TEST(AnnotationLayer, editingAnotherNodeKeepsTheCurrentOneButStopsItsEditing)
{
    AnnotationFixture f;
    const auto a = f.addRect("A", 0, 0, 50, 50);
    const auto b = f.addRect("B", 100, 100, 150, 150);
    f.layer->setEditedMarkup("A", true);
    const auto nodeA = f.layer->findNode("A");
    // addRect left B current, so A is made current by hand to pull "current" and "edited" apart
    // for the next step.
    f.layer->mCurrentNode = nodeA;
    ASSERT_TRUE(nodeA->mEditing);
    ASSERT_TRUE(a->isEditing());

    // Only one of the two is edited at a time. Moving to B switches editing off on node A and on
    // the annotation inside it, while mCurrentNode is left alone.
    f.layer->setEditedMarkup("B", true);
    const auto nodeB = f.layer->findNode("B");
    EXPECT_EQ(f.layer->mCurrentNode.lock(), nodeA) << "A stays current";
    EXPECT_FALSE(nodeA->mEditing);
    EXPECT_FALSE(a->isEditing());
    EXPECT_TRUE(nodeB->mEditing);
    EXPECT_TRUE(b->isEditing());
    EXPECT_FALSE(nodeB->mReadOnly);

    // Without a current node the edited one becomes current.
    f.layer->mCurrentNode.reset();
    f.layer->setEditedMarkup("A", true);
    EXPECT_EQ(f.layer->mCurrentNode.lock(), nodeA);
    f.layer->setEditedMarkup("A", false);
    EXPECT_TRUE(nodeA->mReadOnly) << "no longer edited: shown read-only";
}

TEST(AnnotationLayer, hiddenMarkupIsNeitherDrawnNorHit)
{
    AnnotationFixture f;
    const auto rect = f.addRect("5", 100, 100, 200, 300);
    f.events.clear();
    f.layer->setMarkupVisible("5", false);
    EXPECT_EQ(f.events, Events{"5 hidden"});
    EXPECT_FALSE(rect->mActive);
    // The point lies on an edge of the frame, and the same press is repeated after the markup is
    // shown again. Only the visibility differs between the two results.
    EXPECT_FALSE(f.mouse(0, 100, 150)) << "a press on its edge takes nothing";
    EXPECT_FALSE(f.layer->getSelected());

    f.layer->setMarkupVisible("5", true);
    EXPECT_EQ(f.events.back(), "5 shown");
    EXPECT_TRUE(f.mouse(0, 100, 150));
    EXPECT_EQ(f.layer->getSelected(), rect);

    f.events.clear();
    f.layer->setMarkupVisible("nope", false);
    EXPECT_TRUE(f.events.empty());
}

TEST(AnnotationLayer, boundsAreTheFirstAnnotationsFrameOrFourTimesMinusOne)
{
    AnnotationFixture f;
    f.layer->addNode("empty");
    // A node without annotations and an unknown id give the same four values, so a caller cannot
    // tell them apart by the bounds.
    EXPECT_EQ(f.layer->getMarkupBounds("empty"), (qvlRect{-1.0, -1.0, -1.0, -1.0}));
    EXPECT_EQ(f.layer->getMarkupBounds("missing"), (qvlRect{-1.0, -1.0, -1.0, -1.0}));
    // The corners are given backwards, from 200, 300 to 50, 100, and come back ordered. The oval
    // joins the same node; a union of both frames would start at 0, 0, so the expected value shows
    // that only the first one counts.
    f.addRect("r", 200, 300, 50, 100);
    f.layer->createAnnotation("oval", {0, 0, 10, 10});
    EXPECT_EQ(f.layer->getMarkupBounds("r"), (qvlRect{50, 100, 200, 300})) << "ordered, the first annotation's";
}

TEST(AnnotationLayer, removingThePendingPenForgetsItWhereverItGoes)
{
    AnnotationFixture f;
    f.layer->addNode("1");
    const auto pen = f.layer->createAnnotation("pen", {});
    ASSERT_TRUE(pen);
    EXPECT_EQ(f.layer->mPending, pen);
    // The layer holds mPending besides the node's own list. If removal left it set, the layer
    // would keep a pen that belongs to no node.
    f.layer->findNode("1")->removeItem(pen);
    EXPECT_FALSE(f.layer->mPending);
    EXPECT_FALSE(f.layer->getSelected());

    // Node 1 lost its pen but is still there and current, so this second pen can go into it
    // without another addNode.
    f.layer->createAnnotation("pen", {});
    ASSERT_TRUE(f.layer->mPending);
    f.layer->clearNodes();
    EXPECT_FALSE(f.layer->mPending) << "the node's end takes the pending pen along";
    EXPECT_TRUE(f.events.back() == "1 created") << "clearing sends nothing";
}

TEST(AnnotationLayer, deselectingDeactivatesEveryNode)
{
    AnnotationFixture f;
    f.addRect("1", 0, 0, 50, 50);
    f.layer->activateMarkup("1", true, true);
    // Like a deactivation, this clears the current node and its read-only flag, but the node stays
    // in the layer and can still be found.
    f.layer->deselectAll();
    EXPECT_FALSE(f.layer->mCurrentNode.lock());
    EXPECT_FALSE(f.layer->findNode("1")->mReadOnly);
    EXPECT_FALSE(f.layer->hasCurrentNodeItems());
}

} // namespace
} // namespace orvane
