// The viewer object with its side panels, header, thumbnail search, context
// menu, commands and input wired: real groups in a real objects layer, the
// panels' own builders, the page and the dialogs recorded.
#include <gtest/gtest.h>

#include "TestImageView.h"
#include "ViewerObjectSupport.h"
#include "documents/ImageDocument.h"
#include "foundation/Base64.h"
#include "markup/AttributeValues.h"
#include "session/AsyncCalls.h"
#include "session/SessionServices.h"
#include "shell/ViewerPorts.h"
#include "ui/lists/ListView.h"
#include "ui/objects/Buttons.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"
#include "viewer/DesktopView.h"
#include "viewer/DocumentImageView.h"
#include "viewer/ImageViews.h"

namespace orvane {
namespace {

using test::Log;

// The panels' builders: each panel is its header and a plain 450 wide box,
// built through the viewer as the real builders do.
class BuildingPanels : public ViewerPanelsPort {
public:
    explicit BuildingPanels(Log& log) : myLog(log) {}
    // Weak, so this object does not keep alive the viewer it is attached to. Once the viewer is
    // gone, buildPanel still logs its line and then returns.
    std::weak_ptr<qvlViewer> viewer;
    bool docked = false;

    void buildPanel(const std::string& name) override
    {
        myLog.push_back("buildPanel " + name);
        const auto v = viewer.lock();
        if (!v) return;
        // Only the notes box asks for the fade effect, which the test of the lock button relies
        // on. The box is markup inside an attribute of other markup, so it is base64 encoded below
        // to keep its quotes and brackets from ending that attribute.
        const std::string box = "<root><VBox x='100%-450' y='0' width='450' height='500' fadeEffect='" +
                                std::string(name == "notes" ? "true" : "false") + "'/></root>";
        // The header and the panel's group go through one call under one root. That is how the
        // header's controls, such as filterDropdown, can later be looked up in the panel's group.
        v->createGroupFromMarkup("<root>" + v->buildPanelHeader("infoHeader", 450, 78, "cover.tif", name) +
                                     "<groupBox id='" + name + "' content='" + base64Encode(box) +
                                     "' type='strip'/></root>",
                                 true);
    }
    bool hasPanel(const std::string&) override { return true; }
    void refreshChannelsPanel() override { myLog.push_back("refreshChannelsPanel"); }
    void updateThumbnails() override { myLog.push_back("updateThumbnails"); }
    void updateThumbnailStatusBadges() override { myLog.push_back("badges"); }
    bool splineEditorDocked() override { return docked; }
    void perform(const std::string& operation, const std::vector<std::string>& args) override
    {
        // Arguments follow the operation, each after a single space. With none the line ends at
        // the name, which is the form the command tests compare against.
        std::string line = "perform " + operation;
        for (const std::string& a : args) line += " " + a;
        myLog.push_back(line);
    }
    void startCalibrationThread(bool validation) override
    {
        myLog.push_back(validation ? "start validation" : "start calibration");
    }
    void finishPanelTextEditing() override { myLog.push_back("finishPanelTextEditing"); }
    void updateCalibrateButtonLight() override { myLog.push_back("updateCalibrateButtonLight"); }

private:
    Log& myLog;
};

// The layout's docking and stacking, recorded.
class DockingLayout : public test::RecordingLayout {
public:
    using RecordingLayout::RecordingLayout;
    void setDockInsets(float top, float left, float bottom, float right) override
    {
        // Stored as top, left, bottom, right, so index 3 is the side where the panels stand.
        insets = {top, left, bottom, right};
    }
    void setDesktopZOrder(bool top) override { zOrder.push_back(top ? "top" : "bottom"); }
    std::optional<qvlRect> selectedImageRect() override { return rect; }
    // Starts at -1 so that a layout that was never told its insets differs from one told to use
    // zero.
    std::array<float, 4> insets{-1, -1, -1, -1};
    std::vector<std::string> zOrder;
    std::optional<qvlRect> rect;
};

// The viewer the instance itself made (so the page's answers reach it), with
// the panels building for real.
struct Wiring : testing::Test, test::ViewerFixture {
    Wiring()
    {
        // The viewer comes from the instance and is not constructed directly, because the instance
        // must know it for answers arriving through the instance to find it.
        viewer = std::dynamic_pointer_cast<qvlViewer>(instance->createViewer());
        docking = std::make_shared<DockingLayout>(log, master);
        building = std::make_shared<BuildingPanels>(log);
        // The builder needs the viewer before the first panel opens; without it buildPanel would
        // log and build nothing.
        building->viewer = viewer;
        viewer->setLayoutPort(docking);
        viewer->addFeaturePart({nullptr, building});
        // The parameters must be in place before the next lines write the proof id and the
        // permissions through proofParameters().
        viewer->setParameters(std::make_shared<ViewerParameters>());
        viewer->proofParameters()->proofID = 1234;
        test::grantAll(viewer->proofParameters()->permissions);
        // The runner captures the fixture, so the destructor has to remove it. Returning true
        // reports each script as run, while the text is only collected.
        setPageScriptRunner([this](const std::string& script) {
            pageScripts.push_back(script);
            return true;
        });
    }
    ~Wiring() override
    {
        // Both hooks live outside the fixture and hold lambdas that point into it, so they are
        // cleared before its members go. The instance source is set by only some tests, but
        // clearing it here covers them all.
        setPageScriptRunner(nullptr);
        setViewerInstanceSource(nullptr);
        // The instance and its viewer hold each other until the viewer goes.
        viewer.reset();
        instance->releaseViewer();
    }
    std::shared_ptr<qvlUIGroup> group(const std::string& id) { return uiLayer()->getGroup(id); }
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    /// The actions the master's queue holds, run through the fixture's callback.
    std::vector<std::string> runQueue()
    {
        // A chain comes apart one action a pass.
        posted.clear();
        // Four passes leave room for a chain of up to four actions; the proof refresh, the longest
        // here, queues two. Because posted is emptied first, a call returns only what ran during
        // that call.
        for (int pass = 0; pass < 4; ++pass) master->runDelayedActions();
        return posted;
    }

    std::shared_ptr<DockingLayout> docking;
    std::shared_ptr<BuildingPanels> building;
    std::vector<std::string> pageScripts;
};

TEST_F(Wiring, aTabOpensItsPanelUnderTheHeaderWithTheFilterInForce)
{
    viewer->proofParameters()->serverPrefs.signoffModel = "6.2";
    // Set before the panel opens, since the header is built during togglePanel and shows the
    // filter in force at that moment.
    viewer->config.thumbSignoffFilter = "Approved";
    viewer->togglePanel("notes", false);

    const auto notes = group("notes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(viewer->config.panelSelected, "notes");
    EXPECT_EQ(viewer->currentPanelName(), "notes");
    const auto dropdown = std::dynamic_pointer_cast<qvlUIObjectListView>(notes->getObject("filterDropdown"));
    ASSERT_TRUE(dropdown) << "the header's drop-down is in the panel";
    ASSERT_TRUE(dropdown->getSelectedItem());
    EXPECT_EQ(dropdown->getSelectedItem()->getData(), "Approved") << "selected by data, not by label";
    EXPECT_EQ(notes->getProperty("y"), "0");
    EXPECT_EQ(notes->mGeometry.heightExpr, "100%-0") << "no toolbar: the whole height";
    // The last value equals the 450 width of the box that BuildingPanels creates.
    EXPECT_EQ(docking->insets, (std::array<float, 4>{0, 0, 0, 450})) << "locked: the panel's column stays clear";

    // Without the right the measurement tab opens the information panel.
    viewer->proofParameters()->permissions.CanEditSourceProfile = false;
    // Asks for "meas" with the permission withdrawn, so the name that ends up in the config
    // differs from the name requested.
    viewer->togglePanel("meas", false);
    EXPECT_EQ(viewer->config.panelSelected, "infos");
    EXPECT_TRUE(group("infos"));
    EXPECT_FALSE(group("notes")) << "one panel at a time";

    // The tab of the open panel only refreshes the channels panel.
    log.clear();
    // The log was emptied just before, so a buildPanel line could only come from this second
    // request for the panel already open.
    viewer->togglePanel("infos", false);
    EXPECT_FALSE(logged("buildPanel infos"));
}

TEST_F(Wiring, theLockButtonDocksAndAnUnlockedFadingPanelHides)
{
    viewer->togglePanel("notes", true);
    const auto notes = group("notes");
    ASSERT_TRUE(notes);
    // setPanelsLock takes no argument, so the button's state is changed first, as a click on it
    // would have done.
    notes->setObjectProperty("panelsLockButton", "selected", "false");
    viewer->setPanelsLock();
    EXPECT_FALSE(viewer->config.panelLocked);
    EXPECT_EQ(docking->insets[3], 0) << "unlocked: the images take the whole width";
    EXPECT_TRUE(notes->mFadeEffect);

    // 200 is neither hidden nor fully opaque, so both outcomes below, a drop to 0 and an unchanged
    // value, are clearly visible.
    notes->setAlpha(200);
    viewer->hideActivePopup();
    EXPECT_EQ(notes->getAlpha(), 0.0f);

    // Only the config flag changes here. The group still has its fade effect, so the different
    // outcome comes from the flag alone.
    viewer->config.panelLocked = true;
    notes->setAlpha(200);
    viewer->hideActivePopup();
    EXPECT_EQ(notes->getAlpha(), 200.0f) << "a locked panel stays";
}

TEST_F(Wiring, theSearchFieldAndTheFilterFollowTheHeader)
{
    viewer->togglePanel("infos", true);
    ProofImage& image = addProofImage(7, 100, 100);
    image.name = "cover.tif";
    // The current image points into the proof record, so it is valid only as long as the record
    // keeps that image.
    viewer->currentProofImage = &image;

    log.clear();
    viewer->copyPasteImageName();
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(group("infos")->getObject("searchImages"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getObjectById("search")->getText(), "cover.tif");
    EXPECT_EQ(viewer->config.thumbSearchText, "cover.tif");
    EXPECT_TRUE(logged("updateThumbnails"));

    // The filter text arrives base64 encoded and is stored decoded, while copyPasteImageName above
    // stores the plain name.
    viewer->setThumbSearchFilter(base64Encode("proof"));
    EXPECT_EQ(viewer->config.thumbSearchText, "proof");
    viewer->clearImageSearchField();
    EXPECT_EQ(viewer->config.thumbSearchText, "");
    EXPECT_EQ(box->getObjectById("search")->getText(), "");

    // An ordinary status is set first, so the next call can show that it survives.
    viewer->setThumbSignoffFilter("Rejected");
    EXPECT_EQ(viewer->config.thumbSignoffFilter, "Rejected");
    scripts.clear();
    // This entry of the same drop-down sends a script to the page and leaves the stored filter
    // alone. Only the start of the script is compared, as its later arguments are not the subject
    // here.
    viewer->setThumbSignoffFilter("Projects List");
    EXPECT_EQ(viewer->config.thumbSignoffFilter, "Rejected") << "the project list is no filter";
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(scripts[0].starts_with("showProofList(1, ")) << scripts[0];
}

TEST_F(Wiring, aSignoffCalculationReachesTheParametersAndTheBadges)
{
    addProofImage(7, 100, 100);
    // Both arguments are text: the proof image's id, then the status. The same call is made again
    // below, so the thumbnails group is the only difference between the two results.
    viewer->onSignoffCalculated({"7", "Approved"});
    EXPECT_FALSE(logged("badges")) << "no thumbnails bar";
    // A group with the id "thumbnails" is enough for the viewer to treat the bar as present; its
    // content does not matter to this test.
    viewer->createGroupFromMarkup("<root><groupBox id='thumbnails' content='" +
                                      base64Encode("<root><VBox x='0' y='0' width='100%' height='135'/></root>") +
                                      "' type='strip'/></root>",
                                  true);
    viewer->onSignoffCalculated({"7", "Approved"});
    EXPECT_TRUE(logged("badges"));
}

TEST_F(Wiring, commandsReachTheViewerTheDialogsAndTheWindow)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        bool answer;
        std::string logLine; // empty: nothing from the dialogs
    };
    const Case cases[] = {
        {"openPrintDialog", {}, true, "perform createPrintDialog"},
        {"cancelCalibrateSensor", {}, true, "perform refreshDisplayPlacement"},
        {"goToPage", {}, false, ""},
        {"toggleNotes", {}, false, ""},
        {"measureUnitsChanged", {"Inches"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The expected answer is the command's return value, which is separate from what the
        // command does: goToPage and toggleNotes without arguments answer false here.
        EXPECT_EQ(viewer->commandActions(c.name, c.args), c.answer);
        if (!c.logLine.empty()) {
            EXPECT_TRUE(logged(c.logLine));
        }
    }
    EXPECT_EQ(viewer->measureUnitName, "Inches");

    // Rotation through the current image's view.
    docking->setImages({7});
    // Each turn adds 90 degrees, so four pass through 90, 180 and 270 and must come back to 0, not
    // 360.
    for (int turn = 0; turn < 4; ++turn) viewer->commandActions("rotate", {});
    EXPECT_EQ(docking->view(0).degrees, 0.0f);

    // The window's stacking: bottom only with a desktop view.
    viewer->commandActions("setNormalLevel", {});
    // The setNormalLevel before this line ran without a desktop view and must leave no entry,
    // which is why two entries are expected from three commands.
    docking->desktopView = true;
    viewer->commandActions("setTopLevel", {});
    viewer->commandActions("setNormalLevel", {});
    EXPECT_EQ(docking->zOrder, (std::vector<std::string>{"top", "bottom"}));

    // The curve editor holds the calibration dialogs back.
    viewer->createGroupFromMarkup("<root><groupBox id='splineEditor' content='" +
                                      base64Encode("<root><VBox x='0' y='0' width='100' height='100'/></root>") +
                                      "' type='strip'/></root>",
                                  true);
    log.clear();
    // The command answers true even while it is held back, so only the log tells whether the
    // dialog was opened.
    EXPECT_TRUE(viewer->commandActions("calibrate", {}));
    EXPECT_FALSE(logged("perform openMonitorStatusDialog"));
    viewer->removeGroup("splineEditor");
    EXPECT_TRUE(viewer->commandActions("calibrate", {}));
    EXPECT_TRUE(logged("perform openMonitorStatusDialog"));
}

TEST_F(Wiring, theCalibrationLaunchReselectsTheSensorThenStartsTheRun)
{
    // These services are shared by the whole process. The test changes a copy, so the functions it
    // does not replace keep working, and puts the saved set back before checking the log.
    const CalibratorServices saved = calibratorServices();
    CalibratorServices calibrator = saved;
    calibrator.exists = [] { return true; };
    calibrator.reselectSensorPlugin = [this] { log.push_back("reselectSensorPlugin"); };
    setCalibratorServices(calibrator);
    log.clear();
    EXPECT_TRUE(viewer->commandActions("launchValidation", {}));
    setCalibratorServices(saved);
    // Comparing the whole log proves the order and also that no other logged call was made.
    EXPECT_EQ(log, (Log{"reselectSensorPlugin", "start validation"}));
}

TEST_F(Wiring, notesAreNotRefreshedWhileAnAnnotationIsEdited)
{
    ProofImage& image = addProofImage(7, 100, 100);
    viewer->currentProofImage = &image;
    viewer->annotationEditing = true;
    // The command is dropped while the flag is set and not kept for later: after the flag clears,
    // the second command yields exactly one script.
    viewer->commandActions("refreshNotesCurrentImage", {});
    EXPECT_TRUE(scripts.empty());
    viewer->annotationEditing = false;
    viewer->commandActions("refreshNotesCurrentImage", {});
    EXPECT_EQ(scripts, (std::vector<std::string>{"refreshImageNotes(7)"}));
}

TEST_F(Wiring, theRefreshAnswerRebuildsTheViewerFromTheNewProof)
{
    // startGetProof is given only the XML and no viewer, so the instance is made available through
    // this source.
    setViewerInstanceSource([this] { return ViewerInstanceRef(instance); });
    std::vector<std::string> parsed;
    const SessionModelServices saved = sessionModelServices();
    SessionModelServices session = saved;
    session.makeViewerParameters = [](const ViewerInstancePtr&) { return std::make_shared<ViewerParameters>(); };
    // Keeps the XML exactly as it reaches the parser and reports success, so the update goes on
    // without real parsing.
    session.parseViewerParms = [&](ViewerParameters&, const std::string& xml, const std::string&, const std::string&) {
        parsed.push_back(xml);
        return true;
    };
    setSessionModelServices(session);

    ASSERT_TRUE(viewer->commandActions("refreshProof", {}));
    ASSERT_EQ(pageScripts.size(), 1u);
    EXPECT_NE(pageScripts[0].find("S_APIGetCompleteProofXMLString"), std::string::npos);
    EXPECT_NE(pageScripts[0].find("1234"), std::string::npos);

    // The quotes, brackets and escaped ampersand must survive being packed into the text of a
    // queued action and split out again; the parsed text is compared with this string below.
    const std::string proof = "<proof id='1234'><image name='a &amp; b.tif'/></proof>";
    startGetProof(proof);
    const std::vector<std::string> queued = runQueue();
    // Stops the test on any other count, since the lines below index both entries.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], "stopEverything()");
    const std::string last = queued[1];
    ASSERT_EQ(getActionName(last), "updateProofCallback");
    log.clear();
    // runQueue only hands back the text of the actions, so the test splits the last one into name
    // and arguments and runs it itself. The log was emptied just before, so the panel build found
    // later belongs to this step.
    EXPECT_TRUE(viewer->commandActions(getActionName(last), splitActionArguments(last)));
    setSessionModelServices(saved);

    EXPECT_EQ(parsed, (std::vector<std::string>{proof}));
    EXPECT_TRUE(group("toolbar")) << "the toolbar is rebuilt";
    EXPECT_TRUE(logged("buildPanel infos")) << "the open panel is rebuilt";
}

// A proof update (the colour-space reset after a calibration asks for one)
// replaces the record's proof images: the current one is then the new
// record's image of its id, not the freed old one.
TEST_F(Wiring, aProofUpdateLeavesTheCurrentProofImageOnItsSuccessor)
{
    setViewerInstanceSource([this] { return ViewerInstanceRef(instance); });
    // The old record holds 6 and then 7, while the new one below holds 7 and then 6. Following the
    // position would therefore land on six.tif; only a match by id finds new.tif.
    addProofImage(6, 100, 100).name = "six.tif";
    viewer->currentProofImage = &addProofImage(7, 100, 100);
    viewer->currentProofImage->name = "old.tif";
    const SessionModelServices saved = sessionModelServices();
    SessionModelServices session = saved;
    session.makeViewerParameters = [](const ViewerInstancePtr&) { return std::make_shared<ViewerParameters>(); };
    session.parseViewerParms = [](ViewerParameters& fresh, const std::string&, const std::string&, const std::string&) {
        for (const auto& [id, name] : {std::pair{7, "new.tif"}, std::pair{6, "six.tif"}}) {
            auto image = std::make_unique<ProofImage>();
            image->proofImageID = id;
            image->name = name;
            fresh.images.push_back(std::move(image));
        }
        return true;
    };
    // Runs the real merge of the two records, so the images are actually replaced, and reports an
    // empty list in place of its result.
    session.updateFrom = [](ViewerParameters& current, ViewerParameters& fresh) {
        (void)updateFrom(current, fresh);
        return std::vector<int>{};
    };
    setSessionModelServices(session);

    ASSERT_TRUE(viewer->commandActions("refreshProof", {}));
    startGetProof("<proof id='1234'/>");
    const std::vector<std::string> queued = runQueue();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_TRUE(viewer->commandActions(getActionName(queued[1]), splitActionArguments(queued[1])));
    setSessionModelServices(saved);

    ASSERT_NE(viewer->currentProofImage, nullptr);
    // Compares addresses, not just ids, so the pointer must be to the object the record holds now.
    // The name then shows that its data is the new one.
    EXPECT_EQ(viewer->currentProofImage, findProofImageById(viewer->proofParameters(), 7));
    EXPECT_EQ(viewer->currentProofImage->name, "new.tif");
}

TEST_F(Wiring, theContextMenuOpensAtThePointerAndFollowsItsToggles)
{
    viewer->buildImageContextMenu(nullptr, 100, 40);
    const auto menu = group("imageContextMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->getAlpha(), 255.0f) << "no fade-in";
    EXPECT_EQ(menu->getProperty("x"), "100");

    // The starting value is read, not assumed, so the check holds whichever way the setting
    // begins.
    const bool before = viewer->config.thumbnailsBarEnabled;
    viewer->toggleThumbnailsBarFromMenu();
    EXPECT_NE(viewer->config.thumbnailsBarEnabled, before);
    const auto entry = std::dynamic_pointer_cast<qvlUIObjectRect>(menu->getObject("menuThumbnails"));
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->mImages.size(), 1u);
    EXPECT_EQ(entry->mImages[0]->mIsDown, viewer->config.thumbnailsBarEnabled) << "the toggle shows the setting";

    const auto caching = std::dynamic_pointer_cast<qvlUIObjectRect>(menu->getObject("menuGLCaching"));
    ASSERT_TRUE(caching);
    // Sent twice with the same values and then with -1. The exact text expected at the end shows
    // that repeated updates leave nothing behind after the plain label.
    viewer->updateGLCachingMenuLabel(42, 3);
    viewer->updateGLCachingMenuLabel(42, 3);
    const auto label = caching->getObjectAt(0);
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->getText().ends_with("(42 % L=3)")) << label->getText();
    viewer->updateGLCachingMenuLabel(-1, 0);
    EXPECT_EQ(label->getText(), "Optimized Caching");

    // Presses: inside and right ones keep it, a left one outside closes it.
    const qvlRect rect = menu->getRect();
    // The point is taken from the menu's real rectangle, 5 in from its corner, so it stays inside
    // if the menu is moved to fit. The last two arguments are the view's size, which viewWidth is
    // checked against at the end.
    viewer->onMouseEvent(mouseLeftDown, int(rect.left) + 5, int(rect.top) + 5, 800, 600);
    // The menu was opened at x 100, so x 5 is outside it. The same point closes the menu two lines
    // down, which leaves the button as the only difference.
    viewer->onMouseEvent(mouseRightDown, 5, 5, 800, 600);
    EXPECT_TRUE(group("imageContextMenu"));
    viewer->onMouseEvent(mouseLeftDown, 5, 5, 800, 600);
    EXPECT_FALSE(group("imageContextMenu"));
    EXPECT_EQ(viewer->viewWidth, 800.0f);
}

TEST_F(Wiring, theWhitePointSwitchRelabelsOnlyBetweenTheTwoStandards)
{
    viewer->proofParameters()->illuminantCode = 4;
    viewer->toggleSwitchProofWhitePoint();
    EXPECT_EQ(viewer->proofParameters()->getViewBoothIlluminant(), "dStandard: D65");
    EXPECT_TRUE(viewer->menuState[1]);
    viewer->proofParameters()->illuminantCode = 7; // a colour temperature
    // Code 7 is not one of the two standards, so the label still reads as a temperature after the
    // switch.
    viewer->toggleSwitchProofWhitePoint();
    EXPECT_EQ(viewer->proofParameters()->getViewBoothIlluminant(), "kelvin: 5400");
}

TEST_F(Wiring, escapeLeavesFullScreenOnlyAndTextEntriesEndBeforeTheKeyboardGoes)
{
    viewer->config.floating = false;
    // Escape counts as handled in both modes. The difference is in the queue: the restore action
    // is posted only when the viewer is not floating.
    EXPECT_TRUE(viewer->onKey(kEscapeKey));
    EXPECT_EQ(runQueue(), (std::vector<std::string>{"restoreFloatingViewer()"}));
    viewer->config.floating = true;
    EXPECT_TRUE(viewer->onKey(kEscapeKey));
    EXPECT_TRUE(runQueue().empty());
    EXPECT_FALSE(viewer->onKey('a')) << "no selected image's view takes it";

    const ToolkitServices saved = toolkitServices();
    ToolkitServices toolkit = saved;
    bool open = false;
    // Captured by reference, so changing the local variable between the two calls below changes
    // what the viewer is told.
    toolkit.inputWindowsOpen = [&] { return open; };
    toolkit.closeAllInputIfPending = [&] {
        log.push_back("closeAllInputIfPending");
        return true;
    };
    setToolkitServices(toolkit);
    log.clear();
    EXPECT_FALSE(instance->closePendingTextInput());
    open = true;
    EXPECT_TRUE(instance->closePendingTextInput());
    setToolkitServices(saved);
    // The log covers both calls yet holds each entry once, with the panel's own text editing
    // finished before the input windows are closed.
    EXPECT_EQ(log, (Log{"finishPanelTextEditing", "closeAllInputIfPending"}));
}

TEST_F(Wiring, anImageGetsItsRememberedViewBackAndDepartedEntriesLoseTheirPlace)
{
    auto view = std::make_shared<test::TestImageView>();
    view->viewSize = {400, 200};
    view->image = std::make_unique<QVLImage>();
    view->image->fullWidth = 800;
    view->image->fullHeight = 400; // fit zoom 0.5
    const auto image = std::make_shared<qvlImg>(viewer);
    image->imageView = view;
    image->proofImageId = 7;
    image->serverFolder = "http://server/a";
    // The place and centre are filled with values other than the defaults, so a reset or a
    // restored centre can be told from a field nobody touched.
    auto entry = [](std::int32_t id, const std::string& url, float zoom, int rotation) {
        auto e = newImagePosition();
        e->proofImageID = id;
        e->url = url;
        e->zoomFactor = zoom;
        e->rotation = rotation;
        e->x = 10;
        e->y = 20;
        e->indexInLayout = 3;
        e->row = 1;
        e->column = 2;
        return e;
    };

    // No entry, a magnification that differs only in case: nothing changes.
    viewer->proofParameters()->magnification = "best fit";
    viewer->restoreImageView(image);
    EXPECT_EQ(view->zoom, 1.0f);

    viewer->config.imagePositions.push_back(entry(7, "http://server/a", 2.0f, 0));
    // Shares its id and address with the entry before it, so the result shows which of the two
    // wins. 0.5004 is 0.0004 from the fit zoom of 0.5 and becomes -1, the value for fit mode; the
    // earlier entry would have given 2.
    viewer->config.imagePositions.push_back(entry(7, "http://server/a", 0.5004f, 90));
    viewer->restoreImageView(image);
    EXPECT_EQ(view->zoom, -1.0f) << "the later entry, within 0.001 of the fit zoom";
    EXPECT_EQ(view->centerX, 0.0) << "no centre in fit mode";
    EXPECT_EQ(view->rotation, 90.0f);

    // 2.0 is far from the fit zoom, so this time the zoom is taken as it is and the stored centre
    // is applied with it.
    viewer->config.imagePositions.back()->zoomFactor = 2.0f;
    viewer->restoreImageView(image);
    EXPECT_EQ(view->zoom, 2.0f);
    EXPECT_EQ(view->centerX, 10.0);

    {
        // The image list is changed under positionsLock, and the braces release the lock before
        // storeImageView is called.
        myMutexLock lock(viewer->positionsLock);
        viewer->images.push_back(image);
    }
    // No image in the viewer's list has id 8, so storing the other image's view must treat this
    // entry as departed.
    viewer->config.imagePositions.push_back(entry(8, "http://server/gone", 3.0f, 0));
    view->zoom = 1.5f;
    viewer->storeImageView(image);
    const imagePositionEntry* mine = findImagePosition(viewer->config, 7);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->zoomFactor, 1.5f);
    EXPECT_EQ(mine->url, "http://server/a");
    const imagePositionEntry* gone = findImagePosition(viewer->config, 8);
    ASSERT_TRUE(gone);
    // The position in the layout becomes -1, while row and column go back to 0. The zoom stays, so
    // the image can get its view back if it returns.
    EXPECT_EQ(gone->indexInLayout, -1);
    EXPECT_EQ(gone->row, 0);
    EXPECT_EQ(gone->column, 0);
    EXPECT_EQ(gone->zoomFactor, 3.0f) << "zoom and place kept";
    {
        myMutexLock lock(viewer->positionsLock);
        viewer->images.clear();
    }
}

TEST_F(Wiring, theOwnLayoutsControlsReachTheSelectedImagesDesktopView)
{
    // Takes the fixture's recording layout away, so the viewer falls back on its own and the
    // commands go through real views.
    viewer->setLayoutPort(nullptr);
    auto desktop = std::make_shared<QVLImageView_Desktop>(instance);
    desktop->image = std::make_unique<QVLImage>(); // the rotation is the image's
    const auto image = std::make_shared<qvlImg>(viewer);
    // The image holds the desktop view through a document view. The test keeps its own pointer to
    // the inner one to see whether the rotation gets through the wrapper.
    image->imageView = std::make_shared<DesktopDocumentView>(desktop);
    image->cellIndex = 0;
    {
        myMutexLock lock(viewer->positionsLock);
        viewer->images.push_back(image);
        viewer->selected = image;
    }
    ASSERT_TRUE(viewer->layout().currentView());
    viewer->commandActions("rotate", {});
    viewer->commandActions("rotate", {});
    // Two quarter turns add up to 180, read once from the desktop view itself and once through the
    // viewer's own getter.
    EXPECT_EQ(desktop->rotation, 180.0f);
    EXPECT_EQ(viewer->getImageRotation(), 180);
    {
        myMutexLock lock(viewer->positionsLock);
        // The selection is a reference of its own beside the list, so both are emptied; after that
        // the layout has no current view.
        viewer->selected.reset();
        viewer->images.clear();
    }
    EXPECT_FALSE(viewer->layout().currentView());
}

TEST_F(Wiring, theLayoutsOwnGroupCallsReachTheViewersLayer)
{
    // What the images and the alerts call on their layout.
    qvlImagesLayout& asLayout = *viewer;
    // Called through the base type with the markup alone, the form that code knowing only the
    // layout uses, and still expected to reach the viewer's own layer.
    asLayout.createGroupFromMarkup("<root><groupBox id='alertDialogLast' content='" +
                                   base64Encode("<root><VBox x='0' y='0' width='100' height='100'/></root>") +
                                   "' type='strip'/></root>");
    EXPECT_TRUE(group("alertDialogLast"));
    asLayout.removeGroup("alertDialogLast");
    EXPECT_FALSE(group("alertDialogLast"));
}

TEST_F(Wiring, theImageControlsFollowTheSelectedImageOnceItsViewIsReady)
{
    viewer->buildToolbar();
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar()->getObject("gotoBox"));
    ASSERT_TRUE(box);
    ProofImage& image = addProofImage(7, 100, 100, 3);
    viewer->currentProofImage = &image;
    // Switched on while no view exists, so the view that appears later can only learn of it from
    // updateImageControls.
    viewer->gamutWarning = true;

    log.clear();
    viewer->updateImageControls();
    // The image is already current in the record, but without a view the update must leave before
    // it logs anything.
    EXPECT_TRUE(log.empty()) << "no view ready: nothing";

    docking->setImages({7});
    log.clear();
    viewer->updateImageControls();
    EXPECT_TRUE(logged("updateImageLayoutRect"));
    EXPECT_TRUE(logged("view0 gamut on")) << "a new view gets the warning in force";
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("view0 tic off"); }));
    EXPECT_TRUE(box->getObjectById("goto")->mEditable) << "three pages: the page field takes a number";
}

TEST_F(Wiring, anImageOfNoProofImageIsNotSelected)
{
    const auto image = std::make_shared<qvlImg>(viewer);
    image->proofImageId = 99;
    // Gives the record an image with another id, so the selection is refused because 99 is not
    // found and not because the record is empty.
    addProofImage(7, 100, 100);
    viewer->selectImage(image);
    EXPECT_EQ(viewer->currentProofImage, nullptr);
    EXPECT_FALSE(viewer->getSelected());
}

} // namespace
} // namespace orvane
