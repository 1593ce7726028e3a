// The viewer object: page callbacks, closing a proof, releasing its UI,
// destroying its view, its group look-ups, and the shell's teardown of a
// real viewer.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "ConfigFolder.h"
#include "ViewerObjectSupport.h"
#include "foundation/Timers.h"
#include "ui/objects/UIObjectRect.h"
#include "shell/MainThreadTick.h"
#include "shell/SessionWiring.h"
#include "session/ProofNotes.h"
#include "session/SessionServices.h"

using namespace orvane;
using test::Log;

namespace {

// The config folder is the first base, so it is constructed before the viewer fixture and
// destroyed after it. The look-up in has() compares whole lines: "setClosing" does not match a
// longer line that starts with it.
struct ViewerObject : test::ConfigFolderTest, test::ViewerFixture {
    bool has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

} // namespace

TEST_F(ViewerObject, closeProofTellsThePageOfANewSignoffOnceAndSavesTheSettings)
{
    // The key and the proof id together name the layout file that is looked for at the end.
    viewer->config.layoutServerKey = "demo";
    viewer->config.layoutProofId = 1234;
    viewer->config.load(false, true);
    viewer->signoffAdded = true;
    layout->desktopView = true;
    // Together with desktopView this leads to the "setDesktopWindowState 1" line expected below.
    viewer->config.floating = false;

    viewer->closeProof();
    EXPECT_EQ(scripts, std::vector<std::string>{"closeProof(1234,1);"});
    EXPECT_FALSE(viewer->signoffAdded);
    // The flag was cleared by closeProof, so this second route to the page finds nothing left to
    // tell.
    viewer->onNotifyCloseProof();
    EXPECT_EQ(scripts.size(), 1u) << "the page has been told already";

    EXPECT_TRUE(has("setClosing"));
    EXPECT_TRUE(has("stopDownloads"));
    EXPECT_TRUE(has("setDesktopWindowState 1")) << "full screen: the window is told before it is let go";
    EXPECT_TRUE(has("detachDesktopView"));
    EXPECT_TRUE(has("clearSelectedImage"));
    EXPECT_TRUE(std::filesystem::exists(file("viewer.cfg")));
    EXPECT_TRUE(std::filesystem::exists(file(layoutFileName("demo", 1234))));
    EXPECT_EQ(viewer->pendingDisplayProfileState, -1000);
}

TEST_F(ViewerObject, closeProofWithoutASignoffOrParametersRunsNoScriptButStillSaves)
{
    // The round with parameters has to come first, because the other one removes them and nothing
    // sets them again.
    for (const bool withParameters : {true, false}) {
        SCOPED_TRACE(withParameters);
        // Without this the files saved in the first round would satisfy the checks of the second.
        std::filesystem::remove_all(configs());
        viewer->config.layoutServerKey = "demo";
        viewer->config.layoutProofId = 77;
        viewer->config.load(false, true);
        viewer->signoffAdded = !withParameters; // a flag without parameters calls nothing either
        if (!withParameters) viewer->setParameters(nullptr);
        viewer->closeProof();
        viewer->onNotifyCloseProof();
        // The scripts are not cleared between rounds, so the second check covers both.
        EXPECT_TRUE(scripts.empty());
        EXPECT_TRUE(std::filesystem::exists(file("viewer.cfg")));
        EXPECT_TRUE(std::filesystem::exists(file(layoutFileName("demo", 77))));
    }
}

TEST_F(ViewerObject, aLoginStatusOtherThanValidOpensTheQuitAlert)
{
    // A null alert means that the log must stay empty. The other strings are in the layout
    // recorder's form: title, message, size, position, button label and action, joined by "|".
    const struct {
        const char* status;
        const char* alert;
    } rows[] = {
        {"", nullptr},
        {"valid", nullptr},
        {"expired", "alert Orvane|expired|400x200|-1,-1|QUIT|exitViewer()"},
        // The text travels as data to the alert's builder, which escapes it.
        {"<x a='1'>", "alert Orvane|<x a='1'>|400x200|-1,-1|QUIT|exitViewer()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        // Each row is compared with the entire log, so lines of the row before must be gone.
        log.clear();
        viewer->onLoginStatus(row.status);
        if (row.alert)
            EXPECT_EQ(log, Log{row.alert});
        else
            EXPECT_TRUE(log.empty());
    }
}

TEST_F(ViewerObject, releaseUIRemovesTheViewersGroupsAndTheParametersOnce)
{
    const char* ids[] = {"imageContextMenu", "floatingBar", "thumbnails", "readOnlyThumbnails", "toolbar", "extrabar",
                         "topLevel",         "infos",       "channels",   "notes",              "signoffs", "fx"};
    // Made straight on the layer and not by the viewer, so releaseUI has to find them by id. The
    // group "someoneElses" has the same kind and markup and differs in its id alone.
    for (const char* id : ids) uiLayer()->createGroup("strip", id, "<root><HBox/></root>", true);
    uiLayer()->createGroup("strip", "someoneElses", "<root><HBox/></root>", true);
    ASSERT_TRUE(uiLayer()->createNavigation("proof"));
    addProofImage(5, 100, 100);

    viewer->releaseUI();
    for (const char* id : ids) EXPECT_FALSE(uiLayer()->getGroup(id)) << id;
    EXPECT_TRUE(uiLayer()->getGroup("someoneElses")) << "only the viewer's own groups go";
    EXPECT_FALSE(uiLayer()->findObject("navigation"));
    EXPECT_FALSE(viewer->proofParameters());
    // A count, since a plain look-up would also pass if overdraw were disabled twice.
    EXPECT_EQ(std::count(log.begin(), log.end(), "disableOverdraw"), 1);

    // This time there are no parameters and none of the groups; the call must cope with both.
    viewer->releaseUI();
    EXPECT_TRUE(uiLayer()->getGroup("someoneElses"));
    EXPECT_FALSE(viewer->proofParameters());
}

TEST_F(ViewerObject, anObjectAtLayerLevelIsFoundBeforeTheToolbarsOwn)
{
    const std::string box = "<root><HBox x='0' y='0' width='10' height='10'/></root>";
    const auto free = uiLayer()->addObject("rect", "twin", box, nullptr, true);
    const auto bar = uiLayer()->createGroup("strip", "toolbar", "<root><HBox/></root>", true);
    const auto inBar = uiLayer()->addObject("rect", "inBar", box, nullptr, true);
    bar->addObject(inBar, uiLayer(), -1);
    // The shared id is given only now, after both objects were added to the layer under different
    // ids.
    inBar->mId = "twin";
    // Opposite values show which of the two twins the look-up reached.
    free->setProperty("visible", "true");
    inBar->setProperty("visible", "false");
    EXPECT_EQ(viewer->getObjectAttribute("twin", "visible"), "true");

    // Only in the toolbar: found there; nowhere: empty.
    inBar->mId = "onlyInBar";
    EXPECT_EQ(viewer->getObjectAttribute("onlyInBar", "visible"), "false");
    // Setting follows the same path as reading: the change shows on the toolbar's object itself.
    viewer->setObjectAttribute("onlyInBar", "visible", "true");
    EXPECT_TRUE(inBar->isVisible());
    // An unknown id gives an empty string, which a caller can tell from "false".
    EXPECT_EQ(viewer->getObjectAttribute("nowhere", "visible"), "");
}

TEST_F(ViewerObject, withoutALayerMasterTheGroupOperationsDoNothing)
{
    // The null is the master: the layout is there and answers, but layerMaster() returns nothing.
    auto bare = std::make_shared<test::RecordingLayout>(log, nullptr);
    viewer->setLayoutPort(bare);
    EXPECT_FALSE(viewer->getUILayer());
    EXPECT_FALSE(viewer->createGroupFromMarkup("<root/>", true));
    viewer->removeGroup("toolbar");
    viewer->setGroupAttribute("toolbar", "opacity", "0");
    EXPECT_EQ(viewer->getObjectAttribute("dockLock", "selected"), "");
    viewer->buildToolbar();
    viewer->setBoothButtons(1);
    // The void calls above have no result to compare, so reaching this line is the check.
    SUCCEED();
}

TEST_F(ViewerObject, destroyViewDropsTheDesktopViewUnderTheLayoutLock)
{
    layout->desktopView = true;
    viewer->destroyView();
    // Meaningful because the fixture pointed the recorder's viewLock at this viewer's layoutLock.
    EXPECT_TRUE(layout->lockHeldWhileDropping);
    EXPECT_FALSE(viewer->layoutLock.isHeld());
    // The whole log is compared, so the order counts too: the view is dropped before the window
    // handle is cleared and OpenGL released.
    EXPECT_EQ(log, (Log{"dropDesktopView", "clearWindowHandle", "releaseOpenGL"}));
    log.clear();
    viewer->destroyView();
    EXPECT_EQ(log, (Log{"dropDesktopView", "clearWindowHandle", "releaseOpenGL"})) << "twice: nothing breaks";
}

TEST_F(ViewerObject, anUnownedViewerBuildsNothingAndStartsNoTimer)
{
    // Not in a shared_ptr: what needs the viewer's own reference declines.
    qvlViewer loose(instance);
    loose.setLayoutPort(layout);
    EXPECT_FALSE(loose.createGroupFromMarkup("<root><groupBox id='g' type='strip'/></root>", true));
    // Declining has to be quiet: no exception reaches the caller, and isFlashing() shows that no
    // flash began.
    EXPECT_NO_THROW(loose.startCompareFlash());
    EXPECT_FALSE(loose.isFlashing());
}

TEST_F(ViewerObject, theSessionSeesTheViewersParametersThroughItsInstance)
{
    installSessionModel();
    setWebServiceViewerInstance(instance);
    EXPECT_EQ(currentViewerInstance().get(), static_cast<SessionViewerInstance*>(instance.get()));
    // The fixture's viewer goes: the shell makes the instance's own here.
    instance->releaseViewer();
    EXPECT_EQ(instance->viewerParameters(), nullptr) << "the instance has no viewer yet";
    // The fixture has put the normal factory back, so this makes a new viewer, distinct from the
    // fixture's own, which the fixture still holds.
    const ShellViewerRef made = instance->createViewer();
    ASSERT_TRUE(made);
    auto real = std::dynamic_pointer_cast<qvlViewer>(made);
    ASSERT_TRUE(real) << "the shell makes the real viewer";
    real->setParameters(std::make_shared<ViewerParameters>());
    EXPECT_EQ(instance->viewerParameters(), real->proofParameters());

    // The notes slot loads the current image's notes into its annotations.
    real->setLayoutPort(layout);
    // Gives the layout a current image, without which it would offer no annotations to load notes
    // into.
    layout->setImages({5});
    real->currentProofImage = &addProofImage(5, 10, 10);
    // addProofImage files the record under the fixture's viewer, so it is moved to the new
    // viewer's parameters, and the current image is then taken from the list that owns it.
    real->proofParameters()->images.push_back(std::move(viewer->proofParameters()->images.back()));
    real->currentProofImage = real->proofParameters()->images.back().get();
    const auto services = sessionModelServices();
    ASSERT_TRUE(services.loadImageNotes);
    EXPECT_NO_THROW(services.loadImageNotes(*made));

    // The viewer goes first, then the session's link to the instance, then the session model, the
    // reverse of how they were set up.
    instance->releaseViewer();
    setWebServiceViewerInstance(nullptr);
    uninstallSessionModel();
}

namespace {

// The shell's teardown on a real viewer, over instances in the shell's list.
struct ShellTeardown : test::ConfigFolderTest {
    // The list of instances outlives a single test, so it is emptied both before and after each
    // one.
    ShellTeardown() { resetViewerInstancesForTest(); }
    ~ShellTeardown() override
    {
        resetPendingStart();
        resetViewerInstancesForTest();
    }
    void threeTicks()
    {
        clearPendingStartBlocks();
        for (int i = 0; i < 3; ++i) disconnectViewersOnMainThread();
    }
};

} // namespace

TEST_F(ShellTeardown, threeTicksFreeTheRealViewerAlsoWhileItFlashes)
{
    for (const bool flashing : {false, true}) {
        SCOPED_TRACE(flashing);
        const ViewerInstancePtr instance = createViewerInstance(flashing ? "Flashing" : "Viewer");
        // Declared outside the block below, whose end lets go of the test's own strong reference.
        // From there on, a viewer that stays alive is being held by something else.
        std::weak_ptr<qvlViewer> weak;
        {
            auto viewer = std::dynamic_pointer_cast<qvlViewer>(instance->createViewer());
            ASSERT_TRUE(viewer);
            weak = viewer;
            viewer->setParameters(std::make_shared<ViewerParameters>());
            if (flashing) {
                // A running flash is the harder case, since its timer must not keep the viewer
                // past the teardown.
                viewer->startCompareFlash();
                ASSERT_TRUE(viewer->isFlashing());
            }
        }
        threeTicks();
        EXPECT_FALSE(instance->getViewer());
        EXPECT_TRUE(weak.expired()) << "no timer or callback keeps the viewer alive";
        EXPECT_TRUE(timerRecords().empty());
        // Takes this round's instance off the shell's list before the next round adds its own.
        removeViewerInstance(instance);
    }
}

TEST_F(ViewerObject, aNotesShapesComeFromTheImageAndItsCommentStays)
{
    qvlProofNote note;
    note.NoteID = 42;
    note.markupXML = "<markup><shape kind='old'/><text>keep me</text></markup>";
    // The annotations are keyed by the note's id as text, so NoteID 42 is found under "42".
    layout->annotations->nodes["42"] = "<markup><shape kind='drawn'/></markup>";

    // No current image: nothing changes.
    EXPECT_EQ(viewer->updateNoteMarkup(&note), &note);
    EXPECT_NE(note.markupXML.find("old"), std::string::npos);

    layout->setImages({1});
    viewer->annotationEditing = true;
    viewer->endImageNoteEdit(&note);
    EXPECT_FALSE(viewer->annotationEditing);
    // The note was written with single quotes and is searched with double ones, because the merged
    // markup is written out anew.
    EXPECT_NE(note.markupXML.find("kind=\"drawn\""), std::string::npos) << note.markupXML;
    EXPECT_EQ(note.markupXML.find("old"), std::string::npos);
    EXPECT_EQ(note.getMarkupElementText("text", "markup"), "keep me");

    // A note the image has no node for keeps its markup.
    qvlProofNote other;
    // There is no node "7", so nodeMarkup gives nullopt and the markup must stay the same to the
    // last character.
    other.NoteID = 7;
    other.markupXML = "<markup><text>mine</text></markup>";
    viewer->updateNoteMarkup(&other);
    EXPECT_EQ(other.markupXML, "<markup><text>mine</text></markup>");
}

TEST_F(ViewerObject, withoutAPortTheViewerDrivesItsOwnImagesLayout)
{
    // Takes the recorder away; from here layout() answers from the viewer's own images layout,
    // which has no images yet.
    viewer->setLayoutPort(nullptr);
    viewer->layerMaster = master;
    // The master is assigned first and then published; the UI layer is looked up after both.
    viewer->publishLayerMaster();
    EXPECT_EQ(viewer->getUILayer(), uiLayer());
    viewer->buildToolbar();
    EXPECT_TRUE(toolbar());
    EXPECT_EQ(viewer->layout().imageCount(), 0);
    EXPECT_FALSE(viewer->layout().hasCurrentImage());
    viewer->releaseUI();
    EXPECT_FALSE(toolbar());
}
