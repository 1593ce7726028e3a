// The effects panel: its actions into the 3D view, the environment list, the
// panel's building, locking and pointer handling.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "EffectsFixture.h"
#include "ViewerObjectSupport.h"
#include "foundation/Base64.h"
#include "foundation/Path.h"
#include "shell/StartupExport.h"
#include "support/TempRoot.h"
#include "ui/lists/ComboBox.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

struct EffectsPanel : testing::Test, test::EffectsFixture {
    // Null when the panel has no object of that id or when the object is not a combo box.
    std::shared_ptr<qvlUIObjectComboBox> comboOf(const std::shared_ptr<qvlUIGroup>& panel, const std::string& id)
    {
        return std::dynamic_pointer_cast<qvlUIObjectComboBox>(panel->getObject(id));
    }
    // Each row as its shown text and the data its action carries, in list order.
    std::vector<std::pair<std::string, std::string>> rows(const std::shared_ptr<qvlUIObjectComboBox>& combo)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& row : combo->mRows) out.emplace_back(row->getText(), row->getData());
        return out;
    }
    fs::path userEnvironments()
    {
        // The tests compare these paths as text, so trailing slashes are cut first: "/tmp/x//"
        // gives "/tmp/x/FX/Environments" and not a path with doubled separators.
        std::string cache = getProductCacheFolder();
        while (!cache.empty() && cache.back() == '/') cache.pop_back();
        return fs::path(cache) / "FX" / "Environments";
    }
};

TEST_F(EffectsPanel, actionsAreTakenByTheirWholeNameAndReachTheObjectView)
{
    const auto panel = buildFx();
    ASSERT_TRUE(panel);
    struct Case {
        const char* action;
        bool taken;
    };
    // The first two names differ from a real action by one letter, one longer and one shorter, so
    // matching by prefix in either direction would fail here.
    for (const Case& c : {Case{"fxCurveSliderX()", false}, Case{"fxCurveSlide()", false}, Case{"fxCurveSlider()", true},
                          Case{"resetFxControl()", true}, Case{"effectsCombo.changedTo(Ink Only)", true}}) {
        const std::string name = c.action;
        // Splits the action at its first bracket. For "effectsCombo.changedTo(Ink Only)" the bare
        // name has 22 characters, and the inner part starts at 23 and is 32 - 22 - 2 = 8 long,
        // "Ink Only". Empty brackets become an empty argument list, not a list holding one empty
        // string.
        const std::string bare = name.substr(0, name.find('('));
        const std::string inner = name.substr(bare.size() + 1, name.size() - bare.size() - 2);
        EXPECT_EQ(parts.features->fxPanelAction(bare, inner.empty() ? test::Log{} : test::Log{inner}), c.taken)
            << c.action;
    }
    EXPECT_EQ(view->renderMode, "Ink Only");
    // Setting the render mode adds nothing to the calls, so the last entry is still the one from
    // resetFxControl, the case before it.
    EXPECT_EQ(view->calls.back(), "resetNavigation");

    // Slider positions become bends: 0.5 straight, the ends fully bent.
    for (const auto& [value, bend] : {std::pair{"0.25", -0.5f}, std::pair{"1", 1.0f}, std::pair{"0.5", 0.0f}}) {
        // The action has no argument; the position is read from the slider, which must therefore
        // be set first. The bend is 2 * value - 1, so 0.25 gives -0.5.
        panel->setObjectProperty("fxCurveSlider", "value", value);
        route("fxCurveSlider()");
        EXPECT_FLOAT_EQ(view->requestedBend, bend) << value;
    }
    panel->setObjectProperty("fxSpotGlossSlider", "value", "0.3");
    route("fxSpotGlossSlider()");
    EXPECT_FLOAT_EQ(view->spotGloss, 0.3f);

    // Reset: bend 0 asked for, the slider from the view's current bend.
    view->bend = 0.5f;
    route("resetFxCurve()");
    EXPECT_FLOAT_EQ(view->requestedBend, 0.0f);
    // The slider is placed at (bend + 1) / 2. The recorder still reports 0.5 after the request for
    // 0, hence 0.75 and not the middle.
    EXPECT_EQ(panel->getObjectProperty("fxCurveSlider", "value"), "0.75");

    route("fxViewControlSelected(Control Camera)");
    route("fxViewControlSelected(Control Object)");
    // Compares the last two calls, as earlier steps have already recorded others.
    EXPECT_EQ(std::vector<std::string>(view->calls.end() - 2, view->calls.end()),
              (std::vector<std::string>{"camera", "object"}));
    {
        test::DebugCapture debug;
        // A known action without the argument it needs counts as not taken and leaves one debug
        // message, so the two calls give a count of 2.
        EXPECT_FALSE(parts.features->fxPanelAction("fxViewControlSelected", {}));
        EXPECT_FALSE(parts.features->fxPanelAction("substrateCombo.changedTo", {}));
        EXPECT_EQ(debug.count("missing arguments"), 2);
    }
    route("shapesCombo.changedTo(Bottle)");
    route("substrateCombo.changedTo(Foil)");
    EXPECT_EQ(std::vector<std::string>(view->calls.end() - 2, view->calls.end()),
              (std::vector<std::string>{"selectPart Bottle", "setSubstrate Foil"}));

    // Without a 3D view the actions are still the panel's.
    image->objectView.reset();
    for (const char* name : {"resetFxControl", "resetFxCurve", "fxCurveSlider", "fxSpotOpacitySlider"})
        EXPECT_TRUE(parts.features->fxPanelAction(name, {})) << name;
    // With no view to ask, the reset puts the slider at 0.5, the position of bend 0, in place of
    // the 0.75 it had above.
    EXPECT_EQ(panel->getObjectProperty("fxCurveSlider", "value"), "0.5");
}

// The toolbar's "FX/3D mode" on an image that the 3D view cannot show: the
// viewer leaves the FX view at once and says why at the pointer. A spot
// image that is no clone enters it.
TEST_F(EffectsPanel, theFxButtonTurnsAwayAnImageWithoutSpotsAndACloneWithTheirAlerts)
{
    // The button is there with the 3D view's database.
    const fs::path session = test::freshDir("fxSession");
    fs::create_directories(session / "FX" / "Database");
    // Has to be set before the toolbar is built, since the button's presence is decided from this
    // folder.
    viewer->proofParameters()->tempFolder = session.string();
    viewer->buildToolbar();
    const auto bar = toolbar();
    ASSERT_TRUE(bar);
    // The button's bounds are read below to find its centre, so the children need their places
    // first.
    bar->arrangeChildren();
    const auto button = bar->getObject("fxtoggle");
    ASSERT_TRUE(button);
    const qvlRect b = button->getBounds(false);
    const int x = int((b.left + b.right) / 2), y = int((b.top + b.bottom) / 2);
    // A whole click at the button's centre: move (2), press (0), release (1). The posted actions
    // are then routed by hand, and the list is emptied before the first one runs, so anything
    // posted while routing does not disturb the loop.
    const auto press = [&] {
        (void)master->handleMouseEvent(2, x, y);
        (void)master->handleMouseEvent(0, x, y);
        (void)master->handleMouseEvent(1, x, y);
        // Several passes, because an action can come one pass after the redraw that was queued
        // before it.
        for (int pass = 0; pass < 3; ++pass) master->runDelayedActions();
        for (const std::string& action : std::exchange(posted, {})) route(action);
    };
    // A null alert marks the case that may enter the FX view; right is the edge expected of the
    // alert's box, 180 or 240 from the pointer depending on the message.
    struct Case {
        bool spots, clone;
        const char* alert;
        double right;
    };
    // A clone without spots meets both reasons, and the missing spots are the one reported. The
    // accepted case comes last because it leaves the FX view on, and the others expect to start
    // from the plain view.
    for (const Case& c : {Case{false, false, "Image requires spot", x + 180.0},
                          Case{true, true, "Select original image instead of clone", x + 240.0},
                          Case{false, true, "Image requires spot", x + 180.0}, Case{true, false, nullptr, 0}}) {
        SCOPED_TRACE(std::string(c.spots ? "spots" : "no spots") + (c.clone ? ", clone" : ""));
        image->hasSpotChannels = c.spots;
        proof(41).isClone = c.clone;
        // Emptied for each case, so that the count of one below belongs to this press alone.
        alerts.clear();
        press();
        if (!c.alert) {
            EXPECT_TRUE(viewer->fxMode);
            EXPECT_TRUE(image->fxOn);
            EXPECT_TRUE(alerts.empty());
            EXPECT_EQ(attribute("fxtoggle", "selected"), "true");
            break;
        }
        // Besides the mode itself, the image's flag, the button and the current panel must all be
        // back, or the toolbar would show a mode the viewer is not in.
        EXPECT_FALSE(viewer->fxMode) << "back in the plain view";
        EXPECT_FALSE(image->fxOn);
        EXPECT_EQ(attribute("fxtoggle", "selected"), "false");
        EXPECT_EQ(viewer->currentPanelName(), "infos");
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts.front().text, c.alert);
        EXPECT_EQ(alerts.front().rect.left, x) << "at the pointer";
        EXPECT_EQ(alerts.front().rect.right, c.right);
        EXPECT_EQ(alerts.front().rect.top, y - 4);
    }
}

TEST_F(EffectsPanel, environmentsComeFromBothRootsTheInstalledOneWinning)
{
    const fs::path data = test::freshDir("fxData");
    view->folder = data.string();
    const fs::path installed = data / "FX" / "Database" / "Environments";
    const fs::path user = userEnvironments();
    // This folder lies in the product's cache and is not made fresh by freshDir, so entries left
    // there would add rows to the list.
    fs::remove_all(user);
    test::writeFile(installed / "A" / "environment.tiff", "x");
    // A folder without an environment.tiff and, below, a loose file beside the folders: neither
    // may become a row.
    fs::create_directories(installed / "B");
    test::writeFile(installed / "file.txt", "x");
    test::writeFile(user / "A" / "environment.tiff", "x");
    test::writeFile(user / "C" / "environment.tiff", "x");

    const auto panel = buildFx();
    ASSERT_TRUE(panel);
    const auto combo = comboOf(panel, "viewEnvironmentCombo");
    const auto list = rows(combo);
    // Three rows: A once although both roots have it, C from the user's root, and the import entry
    // at the end.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (std::pair<std::string, std::string>{"A", (installed / "A").string()}));
    EXPECT_EQ(list[1], (std::pair<std::string, std::string>{"C", (user / "C").string()}));
    EXPECT_EQ(list[2], (std::pair<std::string, std::string>{"[Import Environment...]", "[Import Environment...]"}));
    ASSERT_TRUE(combo->getSelectedItem());
    // The second row is the one selected at the start, here C.
    EXPECT_EQ(combo->getSelectedItem()->getData(), (user / "C").string());
    master->runDelayedActions();
    // Selecting a row while the list is filled must not post the combo's change action, as if the
    // user had chosen it.
    for (const std::string& action : posted) EXPECT_EQ(action.find("viewEnvironmentCombo"), std::string::npos);

    // One environment: the second entry is the import one.
    fs::remove_all(user);
    // Fills the combo of the panel already built, so the pointer taken above stays good and shows
    // the new rows.
    effects().listFXEnvironments();
    EXPECT_EQ(rows(combo).size(), 2u);
    EXPECT_EQ(combo->getSelectedItem()->getData(), "[Import Environment...]");

    // Choosing the import entry changes nothing; a path names its last folder.
    route("viewEnvironmentCombo.changedTo([Import Environment...])");
    // Still the recorder's starting value, so neither filling the list nor the import entry handed
    // a name to the view.
    EXPECT_EQ(view->environment, "-");
    route("viewEnvironmentCombo.changedTo(/srv/FX/Database/Environments/Gray)");
    EXPECT_EQ(view->environment, "Gray");
    // The comma belongs to the folder's name: the argument must arrive whole and not be split into
    // two.
    route("viewEnvironmentCombo.changedTo(/srv/Environments/Studio, North)");
    EXPECT_EQ(view->environment, "Studio, North");
}

TEST_F(EffectsPanel, environmentNamesEnterTheListEscapedTheirFileInAnyCase)
{
    const fs::path data = test::freshDir("fxQuoted");
    view->folder = data.string();
    fs::remove_all(userEnvironments());
    // Holds the characters that would end an attribute or open a tag if they entered the row's
    // markup as they are; the text read back must equal the folder's name again.
    const std::string odd = "Sun' set<&>\"";
    test::writeFile(data / "FX" / "Database" / "Environments" / odd / "Environment.tiff", "x");
    const auto panel = buildFx();
    const auto list = rows(comboOf(panel, "viewEnvironmentCombo"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first, odd);
}

TEST_F(EffectsPanel, visibleChannelsGoToTheViewEmptyWhenAllAreShown)
{
    // The recorder starts with -5 in its list, so finding it empty proves that the call was made.
    effects().updateFxVisibleChannels();
    EXPECT_TRUE(view->visible.empty());
    // The flags say which channels are hidden: the true at index 1 leaves out M, and 0 and 2
    // remain.
    EXPECT_EQ(visibleChannelIndices({"C", "M", "Y"}, {false, true, false}), (std::vector<int>{0, 2}));
    route("toggleChannelVisibility(5)");
    EXPECT_EQ(view->visible, (std::vector<int>{0, 1, 2, 3, 4, 6}));
    EXPECT_TRUE(proof(41).isHiddenChannel("PANTONE 185 C"));
    ASSERT_EQ(scriptsHolding("updateProofImage('"), 1);
    const std::string& script = scripts.back();
    // The payload lies between the script's first and last apostrophe. Base64 has no apostrophe in
    // its alphabet, so it cannot be cut short.
    const std::size_t from = script.find('\'') + 1;
    EXPECT_NE(base64Decode(script.substr(from, script.rfind('\'') - from)).find("hiddenChannels"), std::string::npos);
    route("toggleChannelVisibility(5)");
    // With nothing hidden the list is empty again and does not name all seven indices.
    EXPECT_TRUE(view->visible.empty());
}

TEST_F(EffectsPanel, buildingTwiceKeepsOneGroupAndFollowsThePanelsLock)
{
    viewer->config.panelLocked = true;
    buildFx();
    const auto panel = buildFx();
    ASSERT_TRUE(panel);
    EXPECT_EQ(groupsWithId("fx"), 1);
    // A locked panel stands at full opacity at once. An unlocked one, built below, starts at
    // opacity 0 with the fade effect on.
    EXPECT_FALSE(panel->mFadeEffect);
    EXPECT_EQ(panel->getProperty("opacity"), "255");
    EXPECT_EQ(panel->header->getObjectProperty("panelsLockButton", "selected"), "true");

    viewer->config.panelLocked = false;
    const auto unlocked = buildFx();
    EXPECT_TRUE(unlocked->mFadeEffect);
    EXPECT_EQ(unlocked->getProperty("opacity"), "0");

    // The effect mode starts at "Substrate Only"; the metallic controls wait for a special channel.
    EXPECT_EQ(view->renderMode, "Substrate Only");
    EXPECT_EQ(unlocked->getObjectProperty("effectsCombo", "enabled"), "false");
    // Enabling the controls needs no rebuild; naming the special channel on the standing panel is
    // enough.
    unlocked->setSpecialChannel(5);
    EXPECT_EQ(unlocked->getObjectProperty("fxSpotGlossSlider", "enabled"), "true");
    // The rows of the channels are there, without their density.
    const auto row = std::dynamic_pointer_cast<qvlChannelItem>(unlocked->getObject("channelItem4"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->getChildProperty("density", "visible"), "false");
    // The header's drop-down (the thumbnails' sign-off filter) comes with no entries.
    const auto filter = test::filterDropdownOf(unlocked->header);
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->mRows.empty());
}

TEST_F(EffectsPanel, slidersShowTheViewOrTheirRestWithoutOne)
{
    // Bend -1 is the slider's left end, (-1 + 1) / 2 = 0. Gloss and opacity are shown unconverted,
    // as the recorder's 0.25 and 0.75.
    view->bend = -1.0f;
    auto panel = buildFx();
    EXPECT_EQ(panel->getObjectProperty("fxCurveSlider", "value"), "0");
    EXPECT_EQ(panel->getObjectProperty("fxSpotGlossSlider", "value"), "0.25");
    EXPECT_EQ(panel->getObjectProperty("fxSpotOpacitySlider", "value"), "0.75");
    image->objectView.reset();
    // The sliders take their values while the panel is built, so losing the view shows after
    // another build: the curve rests in the middle, the other two at 0.
    panel = buildFx();
    EXPECT_EQ(panel->getObjectProperty("fxCurveSlider", "value"), "0.5");
    EXPECT_EQ(panel->getObjectProperty("fxSpotGlossSlider", "value"), "0");
    EXPECT_EQ(panel->getObjectProperty("fxSpotOpacitySlider", "value"), "0");
}

TEST_F(EffectsPanel, pressesThatNoControlTakesPassMovesAndRightPressesAreSwallowed)
{
    viewer->config.panelLocked = true;
    image->channelNames.resize(4); // rows down to y 494
    const auto panel = buildFx();
    panel->setVisible(true);
    // The rectangle read next and the rows' places depend on this arrangement.
    panel->arrangeChildren();
    const qvlRect r = panel->getRect();
    ASSERT_GT(r.width(), 400);
    // Under the last channel row.
    qvlViewPoint empty;
    empty.x = float(r.left + 200);
    empty.y = 560;
    // A left press on bare panel is reported as not handled, while a move (2) and a right press
    // (4) at the same point are kept from whatever lies beneath.
    EXPECT_FALSE(panel->handleMouseEvent(0, empty));
    EXPECT_TRUE(panel->handleMouseEvent(2, empty));
    EXPECT_TRUE(panel->handleMouseEvent(4, empty));
    qvlViewPoint outside;
    outside.x = float(r.left - 50);
    outside.y = empty.y;
    // Swallowing ends at the panel's edge: the same move 50 pixels to its left is not taken.
    EXPECT_FALSE(panel->handleMouseEvent(2, outside));
    EXPECT_TRUE(alerts.empty());

    proof(41).locked = true;
    // The same press that passed before is now taken, because the proof is locked, and it raises a
    // single alert.
    EXPECT_TRUE(panel->handleMouseEvent(0, empty));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().text, "Image Locked");
}

TEST_F(EffectsPanel, withoutTheRightTheSourceComboIsShutAndShowsTheProfile)
{
    auto profile = std::make_unique<ProofProfile>();
    profile->Name = "ISO Coated v2";
    profile->ProfileID = 17;
    viewer->proofParameters()->profiles.push_back(std::move(profile));
    // Matches the profile's ProfileID above; the combo finds the name to show through this number.
    proof(41).srcProfID = 17;
    viewer->proofParameters()->permissions.CanEditSourceProfile = false;
    auto combo = comboOf(buildFx(), "sourceProfilesCombo");
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_EQ(combo->mDisabledText, "ISO Coated v2");
    viewer->proofParameters()->permissions.CanEditSourceProfile = true;
    // The right is looked at while the panel is built, so the combo has to be fetched anew from a
    // second build.
    combo = comboOf(buildFx(), "sourceProfilesCombo");
    EXPECT_TRUE(combo->isEnabled());
    // The row's data is the profile's number as text, whereas the shut combo shows the profile's
    // name.
    EXPECT_EQ(combo->getSelectedItem()->getData(), "17");
}

TEST_F(EffectsPanel, noProofImageBuildsNothing)
{
    // Must come before the build: without a current image there is no panel to return, and no
    // empty "fx" group may stay in the layer.
    viewer->currentProofImage = nullptr;
    EXPECT_FALSE(buildFx());
    EXPECT_EQ(groupsWithId("fx"), 0);
}

} // namespace
} // namespace orvane
