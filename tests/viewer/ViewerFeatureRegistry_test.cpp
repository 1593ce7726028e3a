// The viewer's feature registry: two areas register a part each and every
// new viewer keeps both, in the start-up's order, and reaches them by the
// registry's four rules. Neither registration replaces the other.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/ViewerInstance.h"
#include "viewer/ActionRouter.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatureRegistry.h"

namespace orvane {
namespace {

using Args = ViewerFeaturesPort::Args;

/// One area's part of both ports: it logs what reaches it, takes the actions
/// it is told to and gives the answers it is told to.
class RecordingPart : public ViewerFeaturesPort, public ViewerPanelsPort {
public:
    // The log is held by reference and shared by the parts, which makes the order of calls across
    // them visible; it has to outlive each part.
    RecordingPart(std::string name, std::vector<std::string>& log) : myName(std::move(name)), myLog(log) {}

    // Holds the kind and the name as logged, such as "notes pin", so a notes action and a channels
    // action of the same name stay distinct.
    std::string takes;       ///< the action this part answers true
    bool docked = false;     ///< its splineEditorDocked answer

    bool notesAction(const std::string& name, const Args&) override { return record("notes " + name); }
    bool channelsPanelAction(const std::string& name, const Args&) override { return record("channels " + name); }
    void updateFloatingBar() override { myLog.push_back(myName + " updateFloatingBar"); }
    void buildPanel(const std::string& name) override { myLog.push_back(myName + " buildPanel " + name); }
    bool splineEditorDocked() override
    {
        myLog.push_back(myName + " splineEditorDocked");
        return docked;
    }

private:
    // Logs before it answers, so a declined action shows up too. With takes set to "notes pin",
    // the call "notes pin" returns true and "channels pin" returns false.
    bool record(const std::string& call)
    {
        myLog.push_back(myName + " " + call);
        return call == takes;
    }
    std::string myName;
    std::vector<std::string>& myLog;
};

// Registers two makers, then creates a viewer, which calls each maker once and so fills first and
// second. The tests call through the viewer's ports and read the shared log.
class FeatureRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry outlives a single test, so entries left by another one would add parts to
        // this viewer.
        clearViewerFeaturesForTest();
        // As two feature areas' start-ups do.
        registerViewerFeature("annotations", [this](qvlViewer&) { return partFor(first); });
        registerViewerFeature("channels", [this](qvlViewer&) { return partFor(second); });
        viewer = makeSharedViewer(makeSharedViewerInstance("Viewer"));
        ASSERT_TRUE(viewer);
        ASSERT_TRUE(first && second) << "a new viewer asks each maker for its part";
    }
    // The registered makers capture this fixture, so they must be gone before it is destroyed.
    void TearDown() override { clearViewerFeaturesForTest(); }

    ViewerFeaturePart partFor(std::shared_ptr<RecordingPart>& slot)
    {
        // The address of the slot tells which maker is running and so which name the part logs
        // under.
        slot = std::make_shared<RecordingPart>(&slot == &first ? "first" : "second", log);
        // One object serves as both halves, features and panels.
        return {slot, slot};
    }

    // Declared first and so destroyed last, after the parts and the viewer that refer to it.
    std::vector<std::string> log;
    std::shared_ptr<RecordingPart> first, second;
    std::shared_ptr<qvlViewer> viewer;
};

TEST_F(FeatureRegistry, bothPartsAreKeptInTheStartUpsOrder)
{
    EXPECT_EQ(registeredViewerFeatures(), (std::vector<std::string>{"annotations", "channels"}));
    EXPECT_EQ(viewer->featuresPort->size(), 2u);

    // An area's start-up run again takes its own place, not another's.
    registerViewerFeature("annotations", [this](qvlViewer&) { return partFor(first); });
    EXPECT_EQ(registeredViewerFeatures(), (std::vector<std::string>{"annotations", "channels"}));
    // A viewer created after the repeated registration still gets two parts, not three.
    const auto again = makeSharedViewer(makeSharedViewerInstance("Viewer"));
    EXPECT_EQ(again->featuresPort->size(), 2u);
}

TEST_F(FeatureRegistry, eachKindOfMemberReachesThePartsByItsRule)
{
    // One call on a port, the answers prepared for it and the log it must leave.
    struct Case {
        const char* why;
        std::function<void()> setUp;
        std::function<void()> call;
        std::vector<std::string> reached;
    };
    const std::vector<Case> cases = {
        {"an action goes on while the parts decline it",
         [] {}, [&] { EXPECT_FALSE(viewer->featuresPort->notesAction("pin", {})); },
         {"first notes pin", "second notes pin"}},
        {"the second part takes what the first declines",
         [&] { second->takes = "notes pin"; }, [&] { EXPECT_TRUE(viewer->featuresPort->notesAction("pin", {})); },
         {"first notes pin", "second notes pin"}},
        {"the first part that takes an action ends it",
         [&] { first->takes = second->takes = "notes pin"; },
         [&] { EXPECT_TRUE(viewer->featuresPort->notesAction("pin", {})); }, {"first notes pin"}},
        {"a void member of the features port reaches every part",
         [] {}, [&] { viewer->featuresPort->updateFloatingBar(); },
         {"first updateFloatingBar", "second updateFloatingBar"}},
        {"a void member of the panels port reaches every part",
         [] {}, [&] { viewer->panels().buildPanel("channels"); },
         {"first buildPanel channels", "second buildPanel channels"}},
        {"a bool query is true when the second part says so",
         [&] { second->docked = true; }, [&] { EXPECT_TRUE(viewer->panels().splineEditorDocked()); },
         {"first splineEditorDocked", "second splineEditorDocked"}},
        {"a bool query is false when no part says so",
         [] {}, [&] { EXPECT_FALSE(viewer->panels().splineEditorDocked()); },
         {"first splineEditorDocked", "second splineEditorDocked"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        first->takes = second->takes = "";
        first->docked = second->docked = false;
        // Emptied after the answers are reset and before the case sets its own, so the log holds
        // this case's call alone.
        log.clear();
        c.setUp();
        c.call();
        EXPECT_EQ(log, c.reached);
    }
}

TEST_F(FeatureRegistry, theActionRouterReachesTheSecondPartThroughTheFirst)
{
    // Accepted only as a channels action, so both parts must first decline the name as a notes
    // action.
    second->takes = "channels registryProbe";
    // The parts are given the name in front of the parenthesis; the 2 is not part of what they
    // log.
    viewerActionRouter(viewer, "registryProbe(2)", 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"first notes registryProbe", "second notes registryProbe",
                                             "first channels registryProbe", "second channels registryProbe"}))
        << "the router asks the notes handlers before the channels ones, each of both parts";
}

TEST_F(FeatureRegistry, aPartAddedLaterComesAfterTheRegisteredOnes)
{
    auto third = std::make_shared<RecordingPart>("third", log);
    // Only the features half is set, so the bar update reaches three parts and buildPanel two.
    viewer->addFeaturePart({third, nullptr});
    viewer->featuresPort->updateFloatingBar();
    viewer->panels().buildPanel("infos");
    EXPECT_EQ(log, (std::vector<std::string>{"first updateFloatingBar", "second updateFloatingBar",
                                             "third updateFloatingBar", "first buildPanel infos",
                                             "second buildPanel infos"}))
        << "its null panels half adds nothing to panels()";
}

} // namespace
} // namespace orvane
