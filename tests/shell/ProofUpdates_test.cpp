/*
 * Feeds proof updates, read-only records and notes into a viewer instance built on fakes, then
 * compares the calls they make with an expected list. The fixture's session services and the fake
 * viewer write to one shared log, so a single comparison covers both which steps ran and their
 * order. SetUp ends with the pauses set and the log empty, and a test that sends a second update
 * often calls stopEverything() again, because the first has already lifted the pauses. Proof XML
 * travels as base64 text, while notes are passed as plain XML.
 */
#include <gtest/gtest.h>

#include "ViewerFakes.h"
#include "foundation/Base64.h"
#include "foundation/Timers.h"

namespace orvane {
namespace {

using test::FakeDocument;
using test::FakeViewerSide;

// A session model whose parse fails for XML without "<proof", and whose merge
// reports the image ids listed in the XML's "changed" text.
class Updates : public test::ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        SessionModelServices session;
        session.makeViewerParameters = [](const ViewerInstancePtr&) { return std::make_shared<test::FakeParameters>(); };
        // Permissions and versions are appended to the log entry, so an expected entry that ends
        // at the bracket also states that both arrived empty.
        session.parseViewerParms = [this](ViewerParameters& record, const std::string& xml, const std::string& perms,
                                          const std::string& versions) {
            side.log.push_back("parse(" + xml + ")" + perms + versions);
            // Stored even when the parse then fails. updateFrom searches this text for changed=2,
            // and a test reads it back from the read-only record.
            test::fake(record).xml = xml;
            // With position 0, rfind can match only at the start: "<proof/>" gives 0 and parses,
            // "garbage" gives npos and fails.
            return xml.rfind("<proof", 0) == 0;
        };
        session.updateFrom = [](ViewerParameters&, ViewerParameters& fresh) {
            return test::fake(fresh).xml.find("changed=2") != std::string::npos ? std::vector<int>{2} : std::vector<int>{};
        };
        session.proofImagePath = [](ViewerParameters& record, int id) -> std::optional<std::string> {
            for (const auto& [imageId, path] : test::fake(record).images)
                if (imageId == id) return path;
            return std::nullopt;
        };
        session.serverUrl = [](ViewerParameters& record) { return test::fake(record).serverUrl; };
        session.parseImageNotes = [this](ViewerParameters&, const std::string& xml) {
            side.log.push_back("parseImageNotes(" + xml + ")");
            return xml == "<notes/>";
        };
        session.loadImageNotes = [this](ShellViewer&) { side.log.push_back("loadImageNotes"); };
        setSessionModelServices(session);

        instance = createViewerInstance("Viewer");
        instance->createViewer();
        viewer = side.viewers.back();
        viewer->parameters.images = {{1, "img/one.tif"}, {2, "img/two.tif"}};
        // Document 3 has no entry in images, so proofImagePath returns nullopt for it and no
        // replaceImage call is expected.
        viewer->documents = {std::make_shared<FakeDocument>(1, "one"), std::make_shared<FakeDocument>(2, "two"),
                             std::make_shared<FakeDocument>(3, "three")};
        viewer->layoutMaster = std::make_shared<test::FakeLayerMaster>(side.log);
        viewer->layoutMaster->name = "layout";
        // Sets the pauses the tests expect to see lifted. The log is cleared after it, so each
        // test sees only its own calls.
        stopEverything();
        side.log.clear();
    }
    // True if even one flag is set. A false result therefore shows that all four are lifted, a
    // true result only that at least one remains.
    static bool paused()
    {
        const ViewerPauses& p = viewerPauses();
        return p.renderingPaused || p.downloadingPaused || p.measuringCancelled || p.editingCancelled;
    }

    // Declared first and so destroyed last, after the pointers to the viewer whose layer master
    // was handed side.log.
    FakeViewerSide side;
    ViewerInstancePtr instance;
    std::shared_ptr<test::FakeViewer> viewer;
};

TEST_F(Updates, aProofUpdateRefreshesTheViewerAndReplacesTheImagesItFinds)
{
    const std::string text = base64Encode("<proof changed=2/>");
    instance->buildThumbnails(text);
    EXPECT_EQ(side.log, (test::CallLog{"parse(<proof changed=2/>)", "toggleFX(two)", "dropTooltip:layout",
                                       "resetThumbnailBar", "createThumbnailBar(thumbnails,0,135,0)", "buildToolbar",
                                       "updateCalibrateButton(0)", "updateThumbnails", "setRestoreViewFlag",
                                       "replaceImage(https://server/img/one.tif,1)", "selectImage(new)",
                                       "replaceImage(https://server/img/two.tif,2)", "selectImage(new)",
                                       "togglePanel(notes)", "hideActivePopup", "setToolbarLock(3)"}));
    EXPECT_EQ(lastProofUpdate(), text);
    EXPECT_FALSE(paused());
}

TEST_F(Updates, anUpdateThatChangesNoImageSkipsOnlyTheEffects)
{
    instance->buildThumbnails(base64Encode("<proof/>"));
    // Counts by prefix because the entry also carries the document's name, as in "toggleFX(two)".
    EXPECT_EQ(std::count_if(side.log.begin(), side.log.end(), [](const std::string& s) { return s.rfind("toggleFX", 0) == 0; }), 0);
    EXPECT_EQ(side.count("buildToolbar"), 1u);
    EXPECT_EQ(side.count("selectImage(new)"), 2u);
}

TEST_F(Updates, anUnreadableUpdateChangesNothingButIsKeptAndLiftsThePauses)
{
    const std::string text = base64Encode("garbage");
    instance->buildThumbnails(text);
    EXPECT_EQ(side.log, (test::CallLog{"parse(garbage)"}));
    EXPECT_EQ(lastProofUpdate(), text);
    EXPECT_FALSE(paused());

    // The failed build has just lifted the pauses. They are set again so that the next check tests
    // reloadViewerParameters() itself.
    stopEverything();
    const ViewerParametersRef before = viewer->readOnly;
    instance->reloadViewerParameters(text);
    EXPECT_EQ(viewer->readOnly, before) << "the previous read-only record stays";
    EXPECT_FALSE(paused());
    instance->reloadViewerParameters(base64Encode("<proof ro/>"));
    ASSERT_TRUE(viewer->readOnly);
    EXPECT_EQ(test::fake(*viewer->readOnly).xml, "<proof ro/>");
}

TEST_F(Updates, updatesAfterTheViewerHasGoneOnlyLiftThePauses)
{
    instance->releaseViewer();
    instance->buildThumbnails(base64Encode("<proof/>"));
    EXPECT_FALSE(paused());
    stopEverything();
    instance->reloadViewerParameters(base64Encode("<proof/>"));
    EXPECT_FALSE(paused());
    EXPECT_TRUE(side.log.empty());
    // Unlike an unreadable update, one that arrives after the release is not kept.
    EXPECT_EQ(lastProofUpdate(), "");
}

TEST_F(Updates, notesReloadUnlessSomeoneIsTyping)
{
    bool typing = true;
    ToolkitServices toolkit;
    // Captures the flag by reference, so changing typing later takes effect without installing the
    // services again.
    toolkit.inputWindowsOpen = [&typing] { return typing; };
    setToolkitServices(toolkit);
    instance->reloadImageNotes("<notes/>");
    EXPECT_TRUE(side.log.empty());
    EXPECT_TRUE(paused()) << "a dropped notes update leaves the pauses as they are";

    typing = false;
    viewer->noteEdit = true;
    instance->reloadImageNotes("<notes/>");
    EXPECT_TRUE(side.log.empty());

    viewer->noteEdit = false;
    instance->reloadImageNotes("<notes/>");
    EXPECT_EQ(side.log, (test::CallLog{"parseImageNotes(<notes/>)", "queryCurrentImageAnnotations", "createNotesPanel",
                                       "loadImageNotes", "setToolbarLock(3)"}));
    EXPECT_FALSE(paused());
    // Notes that fail to parse must lift the pauses too, so they are set once more before the bad
    // text is sent.
    stopEverything();
    instance->reloadImageNotes("<bad");
    EXPECT_FALSE(paused());
}

TEST_F(Updates, theTimersArePausedWhileTheViewerRebuilds)
{
    int ticks = 0;
    static int* counter = nullptr;
    // The timer callback captures nothing and reaches the local count through this static pointer.
    counter = &ticks;
    TimerRecord timer(nullptr, 10, [](std::shared_ptr<int>) { ++*counter; }, std::make_shared<int>(0));
    timer.start();
    // Starts from the fixture's services and replaces only updateFrom, so parsing still succeeds
    // and the merge is reached.
    SessionModelServices session = sessionModelServices();
    session.updateFrom = [&timer](ViewerParameters&, ViewerParameters&) {
        // Runs in the middle of buildThumbnails(), the only point where the test can see the timer
        // disabled.
        EXPECT_TRUE(timer.isDisabled());
        return std::vector<int>{};
    };
    setSessionModelServices(session);
    instance->buildThumbnails(base64Encode("<proof/>"));
    EXPECT_FALSE(timer.isDisabled());
    // Stopped before ticks goes out of scope, since a later tick would write through counter to a
    // dead local.
    timer.stop();
}

} // namespace
} // namespace orvane
