// The toolbar the viewer writes and the toolkit builds: which objects, in
// which order, for which rights and modes, the state a build leaves, and the
// pictures its buttons name.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "foundation/Base64.h"

#include "ViewerObjectSupport.h"
#include "ui/renders/UIImage.h"
#include "ui/renders/UIRender.h"
#include "ui/objects/UIObjectRect.h"

using namespace orvane;
using test::Log;

namespace {

// Joins the googletest fixture to the shared viewer fixture, so a test body reaches the viewer,
// its toolbar and the logs as members. Each test calls buildToolbar itself, after setting the
// config, rights or mode that the build has to read.
struct Toolbar : testing::Test, test::ViewerFixture {
    /// The source picture of a toolbar button.
    std::string pictureOf(const std::string& id)
    {
        // An unknown id, an object of another type, a button without pictures and a null first
        // picture all give an empty string, so the caller's comparison fails instead of the test
        // dereferencing null.
        const auto button = toolbar() ? std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar()->getObject(id)) : nullptr;
        if (!button || button->mImages.empty() || !button->mImages.front()) return {};
        return button->mImages.front()->source();
    }
};

// The 22 entries that open the toolbar in every row below, whatever the rights or the mode. The
// "-" entries are compared like the ids, so a dropped or doubled one fails the test too.
const Log kHead = {"dockLock", "refresh", "-", "GPU", "CPU", "-", "linkImages", "firstPage", "previousFile",
                   "previousPage", "-", "gotoBox", "-", "nextPage", "nextFile", "lastPage", "-", "rotate", "fit",
                   "lifeSize", "zoomSlider", "-"};
// Starts with its own "-", so a toolbar without the booth right loses that entry along with the
// four buttons and ends at email.
const Log kBooth = {"-", "boothBright", "boothDim", "boothProof", "boothUV"};

// Concatenates in argument order and keeps repeats. The compare row needs this: kHead ends in "-"
// and the next part starts with "-", so two in a row are expected there.
Log join(std::initializer_list<Log> parts)
{
    Log all;
    for (const Log& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST_F(Toolbar, theObjectsInOrderForEachSetOfRightsAndMode)
{
    // Each row changes the rights through a function pointer, which works because the lambdas
    // capture nothing. A right can remove part of a group: without calibration,
    // loadingProfileButton and OMIenabled go but calibrate stays, so 11 middle entries become 9.
    // With no rights at all, 22 + 4 = 26 entries remain.
    const struct {
        const char* name;
        bool compare;
        void (*rights)(RolePermissions&);
        Log ids;
    } rows[] = {
        {"every right", false, [](RolePermissions&) {},
         join({kHead,
               {"calibrate", "loadingProfileButton", "OMIenabled", "tic", "gamut", "measureButton", "measureUnits",
                "compareBut", "print", "download4Print", "email"},
               kBooth})},
        {"compare mode", true, [](RolePermissions&) {},
         join({kHead,
               {"-", "email", "compareFlash", "compareDifferent", "colorDiffPicker", "compareSimilar",
                "colorSimilarPicker"},
               kBooth, {"-", "goBack"}})},
        {"no booth", false, [](RolePermissions& r) { r.CanConnectViewbooth = false; },
         join({kHead,
               {"calibrate", "loadingProfileButton", "OMIenabled", "tic", "gamut", "measureButton", "measureUnits",
                "compareBut", "print", "download4Print", "email"}})},
        {"no calibration", false, [](RolePermissions& r) { r.CanCalibrateMonitor = false; },
         join({kHead,
               {"calibrate", "tic", "gamut", "measureButton", "measureUnits", "compareBut", "print",
                "download4Print", "email"},
               kBooth})},
        {"no rights", false, [](RolePermissions& r) { test::grantAll(r, false); },
         join({kHead, {"calibrate", "measureButton", "measureUnits", "-"}})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one viewer, so the rights are granted afresh before the row takes its own
        // away. Otherwise the booth right removed by the third row would still be gone in the
        // fourth.
        test::grantAll(viewer->proofParameters()->permissions);
        row.rights(viewer->proofParameters()->permissions);
        viewer->viewMode = row.compare ? "compare" : "";
        viewer->buildToolbar();
        EXPECT_EQ(toolbarIds(), row.ids);
        // Earlier rows have already built a toolbar on this layer, so a build that added a group
        // instead of replacing the old one would show 2 here on the second row.
        EXPECT_EQ(uiLayer()->groups().size(), 1u) << "each build replaces the toolbar";
        EXPECT_EQ(attribute("CPU", "visible"), "false") << "the CPU indicator is hidden after every build";
        EXPECT_TRUE(viewer->toolbarBuilt);
    }
}

TEST_F(Toolbar, theCalibrateButtonShowsTheManagedStateOrTheInfoOne)
{
    // No rights are set before this build, so the red picture depends on the fixture starting with
    // the calibration right.
    viewer->buildToolbar();
    EXPECT_EQ(pictureOf("calibrate"), "toolbar/but_calib_red.png");
    EXPECT_EQ(attribute("loadingProfileButton", "visible"), "false") << "the build resets the loading indicator";

    // Rights take effect at the next build only through buildToolbar, hence the rebuild. Without
    // the right the loading indicator is not merely hidden: the object does not exist and
    // getObject gives null.
    viewer->proofParameters()->permissions.CanCalibrateMonitor = false;
    viewer->buildToolbar();
    EXPECT_EQ(pictureOf("calibrate"), "toolbar/but_calib_info.png");
    EXPECT_FALSE(toolbar()->getObject("loadingProfileButton"));

    // Every display of the settings unmanaged: the info variant too.
    viewer->proofParameters()->permissions.CanCalibrateMonitor = true;
    // The right is back, so only the display lists can cause the info picture now. Both are
    // needed: one display in use, and its name among the unmanaged ones.
    viewer->config.displays = {0};
    viewer->config.unmanagedDisplays = {"unknown"}; // the name of every display without a calibrator
    viewer->buildToolbar();
    EXPECT_EQ(pictureOf("calibrate"), "toolbar/but_calib_info.png");
}

TEST_F(Toolbar, aBuildRestoresTheLockTheLinkAndTheBoothState)
{
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked);
        viewer->config.toolbarLocked = locked;
        // Set to the opposite of the lock, so a build that read one flag for both buttons would
        // fail in either pass.
        viewer->config.imagesSynchEnabled = !locked;
        viewer->buildToolbar();
        EXPECT_EQ(attribute("dockLock", "selected"), locked ? "true" : "false");
        // The fade is the inverse of the lock: a locked toolbar stays put, an unlocked one fades.
        EXPECT_EQ(toolbar()->mFadeEffect, !locked);
        EXPECT_EQ(attribute("linkImages", "selected"), locked ? "false" : "true");
        EXPECT_EQ(attribute("boothProof", "visible"), "true") << "monitor proofing, no command sent";
        EXPECT_EQ(attribute("boothBright", "visible"), "false");
        EXPECT_EQ(attribute("boothDim", "visible"), "false");
        EXPECT_TRUE(commands.empty());
    }
}

TEST_F(Toolbar, theBoothButtonsShowOneStateAtATime)
{
    viewer->buildToolbar();
    // States 0, 1 and 2 each select one button; 3 and -1 are outside that range and must change
    // nothing. Traced: dim, bright, bright, bright, proof.
    const struct {
        int state;
        const char* shown; // nullptr: as before
    } rows[] = {{0, "boothDim"}, {1, "boothBright"}, {3, nullptr}, {-1, nullptr}, {2, "boothProof"}};
    // Matches what a build leaves visible, and afterwards carries the last valid choice over the
    // rows with nullptr.
    std::string last = "boothProof";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        viewer->setBoothButtons(row.state);
        if (row.shown) last = row.shown;
        // All three buttons are checked each time, so showing the new one without hiding the old
        // one fails. The comparison with last is by text, since last is a std::string.
        for (const char* id : {"boothDim", "boothBright", "boothProof"})
            EXPECT_EQ(attribute(id, "visible"), id == last ? "true" : "false") << id;
    }

    // Without the booth right there are no booth buttons to change.
    viewer->proofParameters()->permissions.CanConnectViewbooth = false;
    // The booth buttons disappear only once the toolbar is rebuilt with the changed right. After
    // that, setBoothButtons must cope with ids it cannot find, and attribute answers with an empty
    // string for them.
    viewer->buildToolbar();
    const Log before = toolbarIds();
    viewer->setBoothButtons(1);
    EXPECT_EQ(toolbarIds(), before);
    EXPECT_EQ(attribute("boothBright", "visible"), "");
}

TEST_F(Toolbar, lockingWithOneImageMakesTheThumbnailBarTransparent)
{
    viewer->buildToolbar();
    const auto thumbnails = uiLayer()->createGroup("strip", "thumbnails", "<root><HBox/></root>", true);
    // The number of proof images decides how the thumbnail bar reacts to the lock, so one image is
    // added before locking and a second before unlocking.
    addProofImage(1, 100, 100);
    viewer->setToolbarLock(1);
    EXPECT_EQ(thumbnails->getProperty("opacity"), "0");
    EXPECT_FALSE(thumbnails->mFadeEffect);
    EXPECT_EQ(viewer->toolbarLock(), 1);

    addProofImage(2, 100, 100);
    viewer->setToolbarLock(0);
    EXPECT_TRUE(thumbnails->mFadeEffect) << "two images: the bar fades like the toolbar";
    EXPECT_EQ(viewer->toolbarLock(), 0);
}

TEST_F(Toolbar, hiddenBarsComeBackWithTheLock)
{
    // The lock must be in the config before the build, so that showing the bars again has a locked
    // state to return to.
    viewer->config.toolbarLocked = true;
    viewer->buildToolbar();
    viewer->setBarsHidden(true);
    EXPECT_EQ(toolbar()->getProperty("opacity"), "0");
    // Hiding needs the fade off as well as zero opacity, and both are checked while barsHidden is
    // set.
    EXPECT_FALSE(toolbar()->mFadeEffect);
    EXPECT_TRUE(viewer->barsHidden);
    viewer->setBarsHidden(false);
    EXPECT_FALSE(viewer->barsHidden);
    EXPECT_EQ(attribute("dockLock", "selected"), "true");
}

TEST_F(Toolbar, thePageFieldTheCPUIndicatorAndTheLinkButton)
{
    viewer->buildToolbar();
    // The editable field is a child of the box, not of the toolbar, so it is looked up through the
    // box. The assertions stop the test here because the lines below dereference both pointers.
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar()->getObject("gotoBox"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->getObjectById("goto"));
    viewer->updateGotoBox(7);
    EXPECT_EQ(box->getObjectById("goto")->getText(), "7");
    viewer->setGotoBoxEnabled(false);
    EXPECT_FALSE(box->getObjectById("goto")->mEditable) << "a single page: the field is read-only";
    viewer->setGotoBoxEnabled(true);
    EXPECT_TRUE(box->getObjectById("goto")->mEditable);

    // The argument and the resulting attribute are opposites: false shows the indicator and true
    // hides it.
    viewer->setCPUIndicatorVisible(false);
    EXPECT_EQ(attribute("CPU", "visible"), "true");
    viewer->setCPUIndicatorVisible(true);
    EXPECT_EQ(attribute("CPU", "visible"), "false");

    // The button's selected attribute is set first because toggleLinkImages takes the new setting
    // from it; the config has to follow the button.
    viewer->setObjectAttribute("linkImages", "selected", "false");
    viewer->toggleLinkImages();
    EXPECT_FALSE(viewer->config.imagesSynchEnabled);
    // Marks the end of the log before linking, so the check below sees the entries of the second
    // toggle alone and demands exactly one.
    const std::size_t mark = log.size();
    viewer->setObjectAttribute("linkImages", "selected", "true");
    viewer->toggleLinkImages();
    EXPECT_TRUE(viewer->config.imagesSynchEnabled);
    EXPECT_EQ(since(mark), Log{"updateImageLayoutRect"}) << "linked: the others follow the current image";
}

TEST_F(Toolbar, aToolbarThatShowsOrHidesLaysThePanelsOutAgain)
{
    viewer->buildToolbar();
    // The panel's own markup is base64 encoded because it contains apostrophes, which would end
    // the content attribute early.
    viewer->createGroupFromMarkup("<root><groupBox id='infos' content='" +
                                      base64Encode("<root><VBox x='100%-450' y='0' width='450' height='300'/></root>") +
                                      "' type='strip'/></root>",
                                  true);
    const auto infos = uiLayer()->getGroup("infos");
    ASSERT_TRUE(infos);
    for (const bool shown : {false, true}) {
        // A marker height that the layout has to overwrite. It is put back in each pass, so the
        // result of hiding cannot satisfy the check for showing. No layout call is made here;
        // setVisible alone must cause it.
        infos->setProperty("height", "1");
        toolbar()->setVisible(shown);
        EXPECT_TRUE(infos->mGeometry.heightExpr.starts_with("100%-")) << "the open panel is sized again";
    }
}

TEST_F(Toolbar, everyPictureTheButtonsNameIsAmongTheAssets)
{
    master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
    // The FX toggle is written when the server's FX database folder exists.
    const std::filesystem::path temporary = std::filesystem::temp_directory_path() / "toolbar-pictures-test";
    std::filesystem::create_directories(temporary / "FX" / "Database");
    viewer->proofParameters()->tempFolder = temporary.string();
    viewer->proofParameters()->permissions.CanUseFx = true;
    const struct {
        const char* name;
        bool compare;
        bool calibrate;
    } rows[] = {{"every right", false, true}, {"compare mode", true, true}, {"no calibration", false, false}};
    // Collects names over all three builds, since no single mode or set of rights writes every
    // button.
    std::set<std::string> named;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        viewer->viewMode = row.compare ? "compare" : "";
        viewer->proofParameters()->permissions.CanCalibrateMonitor = row.calibrate;
        viewer->buildToolbar();
        // A copy of the children serves as the work list, so nested objects can be appended
        // without touching the toolbar.
        std::vector<std::shared_ptr<qvlUIObject>> objects(toolbar()->children().begin(), toolbar()->children().end());
        // Walks by index and rereads the size, because the insert below grows the vector and may
        // invalidate iterators. Children appended at the end get their turn later, so boxes inside
        // boxes are reached at any depth.
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(objects[i]);
            if (!box) continue;
            objects.insert(objects.end(), box->mChildObjects.begin(), box->mChildObjects.end());
            for (const auto& image : box->mImages)
                for (const std::string& name : {image->source(), image->mDownImage, image->mDisabledImage}) {
                    // An empty name means the button has no picture for that state, which is
                    // allowed.
                    if (name.empty()) continue;
                    // Recorded before the lookup, so the list at the end tests what the buttons
                    // name, separately from whether the asset resolves.
                    named.insert(name);
                    std::string path;
                    EXPECT_TRUE(resolveAssetPath(master, name, path)) << box->mId << ": " << name;
                }
        }
    }
    // Reached even when a picture was not found, because EXPECT_TRUE records a failure and carries
    // on.
    std::filesystem::remove_all(temporary);
    // Hidden buttons and every state picture count too.
    for (const char* name : {"toolbar/CPU.png", "toolbar/but_actualsize.png", "toolbar/but_fx_lit.png",
                             "toolbar/but_compare_lit.png", "toolbar/but_booth_dim.png", "toolbar/OMI.png",
                             "warning.tif", "toolbar/but_calib_info_lit.png", "toolbar/uvOn.png",
                             "toolbar/but_nav_center_disabled.png"})
        EXPECT_TRUE(named.contains(name)) << name;
}
