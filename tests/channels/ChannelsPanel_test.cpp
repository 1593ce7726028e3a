// The channels panel: its rows, a channel's FX info box with the effect
// record, presets and the custom edit box, and the colour-edit area.
#include <gtest/gtest.h>

#include <filesystem>

#include "EffectsFixture.h"
#include "RendererFixtures.h"
#include "documents/SpotTrial.h"
#include "support/TempRoot.h"
#include "tiles/QVLImage.h"
#include "ui/lists/ColorPickers.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/RadioControl.h"
#include "ui/renders/BoxRenders.h"
#include "ui/text/TextField.h"

namespace orvane {
namespace {

// Drives the channels panel, its FX info box and its colour-edit area with the action strings the
// UI sends, and checks what reaches the rows, the image's view, the presets and the renderer. A
// routed action changes a row's record or colour, and the view's recorded spotData and colours
// show what was passed on. The fixture builds the panel for seven channels before a test starts;
// the colour-edit tests extend that fixture. Several settings are read while the panel is built,
// so a test that changes one builds the panel again and must then use the new one.
MaterialPreset record(const std::string& name, bool substrate, float opacity, float gloss, float emboss,
                      const std::string& effect)
{
    MaterialPreset r;
    r.resetFlag = true;
    r.isSubstrate = substrate;
    r.name = name;
    r.opacity = opacity;
    r.gloss = gloss;
    r.emboss = emboss;
    // Not empty, so that a reset, which clears both extra texts, can be told from a record left
    // alone.
    r.extraText1 = "map";
    r.extraText2 = effect;
    return r;
}

struct ChannelsPanel : testing::Test, test::EffectsFixture {
    void SetUp() override
    {
        panel = buildChannels();
        ASSERT_TRUE(panel);
        ASSERT_EQ(panel->channelItems().size(), test::kSevenChannels.size());
    }
    std::shared_ptr<qvlChannelItem> row(int i) { return panel->getChannelItem(i); }
    // Goes through the router as a click would, so the box opens for this row and later info
    // actions apply to its channel.
    void openInfo(int i) { route("showChannelInfo(" + std::to_string(i) + ")"); }
    // Reads the combo of the panel the fixture holds now. The combo is used unchecked, so that
    // panel must have been built with one.
    std::vector<std::string> presetItems()
    {
        std::vector<std::string> items;
        const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(panel->getObject("channelFxCombo"));
        for (const auto& r : combo->mRows) items.push_back(r->getData());
        return items;
    }
    // Rows and boxes are looked up through this pointer. It doesn't follow a rebuild made by an
    // action, so a test has to assign the new panel itself.
    std::shared_ptr<qvlChannelsPanel> panel;
};

TEST_F(ChannelsPanel, rowsCarryTheirIndexColourAndTheRowControls)
{
    EXPECT_EQ(row(3)->channelIndex, 3);
    EXPECT_FLOAT_EQ(row(3)->colour[0], 0.3f);
    // The rows run from 0 to 6; one past the end gives null.
    EXPECT_FALSE(panel->getChannelItem(7));
    // The FX toggle only for spots, only in the FX mode.
    EXPECT_FALSE(row(5)->getChildObjectById("channelFx5"));
    // The FX toggles are made while the rows are built, so setting the mode shows only after the
    // rebuild below.
    viewer->fxMode = true;
    panel = buildChannels();
    EXPECT_TRUE(panel->getChannelItem(5)->getChildObjectById("channelFx5"));
    EXPECT_FALSE(panel->getChannelItem(1)->getChildObjectById("channelFx1"));
    EXPECT_TRUE(panel->getChannelItem(1)->getChildObjectById("channelEye1"));
    // "updateFxCombo()" waits in the queue until the panel is there.
    EXPECT_NE(std::find(posted.begin(), posted.end(), "updateFxCombo()"), posted.end());
}

TEST_F(ChannelsPanel, channelNamesEnterTheRowsEscaped)
{
    // Holds the characters that markup treats specially. The name read back has to equal the raw
    // one, so escaping must be undone exactly once on the way into the text field.
    image->channelNames[6] = "Tom's <White> & \"Co\"";
    panel = buildChannels();
    const auto name = std::dynamic_pointer_cast<qvlUITextField>(panel->getChannelItem(6)->findRenderById("name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->getText(), "Tom's <White> & \"Co\"");
}

TEST_F(ChannelsPanel, anAdaptedSpotsNameAndColourReachItsRowOpaqueThroughTheViewersPort)
{
    // Starts at alpha 0.5, so the 1.0 expected afterwards can only come from the update.
    row(5)->setColor(0.1f, 0.2f, 0.3f, 0.5f);
    viewer->featuresPort->updateChannelNameAndColor(5, "PANTONE 186 C", 0.75f, 0.125f, 0.25f);
    EXPECT_EQ(row(5)->colour, (std::array<float, 4>{0.75f, 0.125f, 0.25f, 1.0f}));
    const auto swatch = std::dynamic_pointer_cast<qvlUIRectRender>(row(5)->findRenderById("swatch"));
    ASSERT_TRUE(swatch);
    EXPECT_FLOAT_EQ(swatch->mColor.alpha, 1.0f);
    const auto name = std::dynamic_pointer_cast<qvlUITextField>(row(5)->findRenderById("name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->getText(), "PANTONE 186 C");
    // No row of that channel, and no panel: nothing.
    viewer->featuresPort->updateChannelNameAndColor(9, "None", 1, 1, 1);
    viewer->removeGroup("channels");
    viewer->featuresPort->updateChannelNameAndColor(5, "Gone", 1, 1, 1);
}

TEST_F(ChannelsPanel, theInkColoursReadAfterASetUpReachAnOpenPanelsRows)
{
    const std::weak_ptr<qvlChannelsPanel> shown = panel;
    // Kept to compare identity: a refresh that rebuilt the rows would give the same colours on
    // another object, and an open box would be lost with the old row.
    const auto cyan = row(0);
    // Colours are stored as text. 0.625 and 0.875 are exact in binary, so the parsed floats can be
    // compared without a tolerance.
    image->channelColorsRGB[0] = {{"R", "0"}, {"G", "0.625"}, {"B", "0.875"}};
    route("checkRefreshChannelsPanel()");
    EXPECT_EQ(panel->getChannelItem(0), cyan) << "the rows stay: an open info box or colour area stays with them";
    EXPECT_EQ(cyan->colour, (std::array<float, 4>{0.0f, 0.625f, 0.875f, 1.0f}));
    const auto swatch = std::dynamic_pointer_cast<qvlUIRectRender>(cyan->findRenderById("swatch"));
    ASSERT_TRUE(swatch);
    EXPECT_FLOAT_EQ(swatch->mColor.green, 0.625f);

    // Another set of channels after the set-up: the panel is built again for it.
    image->channelNames.pop_back();
    // Names and colours go in step, one of each per channel, leaving six. It is the differing
    // number of channels that makes the refresh rebuild rather than recolour.
    image->channelColorsRGB.pop_back();
    route("checkRefreshChannelsPanel()");
    const auto rebuilt = channels().getChannelsPanel();
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->channelItems().size(), image->channelNames.size());
    // Without a panel the check builds none.
    viewer->removeGroup("channels");
    route("checkRefreshChannelsPanel()");
    EXPECT_FALSE(channels().getChannelsPanel());
}

TEST_F(ChannelsPanel, theSpecialChannelIsOneAtATimeAndEnablesTheMetallicControls)
{
    viewer->fxMode = true;
    const auto fx = buildFx();
    route("toggleChannelFx(5)");
    EXPECT_TRUE(proof(41).isFxChannel("PANTONE 185 C"));
    EXPECT_EQ(fx->specialChannel, 5);
    EXPECT_EQ(fx->getObjectProperty("effectsCombo", "enabled"), "true");
    // Choosing channel 4 takes the flag from channel 5 without a separate switch-off. The same
    // action on the channel that already has it clears it, and specialChannel becomes -1.
    route("toggleChannelFx(4)");
    EXPECT_FALSE(proof(41).isFxChannel("PANTONE 185 C"));
    EXPECT_EQ(fx->specialChannel, 4);
    route("toggleChannelFx(4)");
    EXPECT_EQ(fx->specialChannel, -1);
    EXPECT_EQ(fx->getObjectProperty("fxSpotOpacitySlider", "enabled"), "false");
    EXPECT_EQ(proof(41).fxChannels, "");
}

TEST_F(ChannelsPanel, choosingSubstrateResetsTheEarlierSubstrateChannelsFromFourOn)
{
    // One scan per case: it starts at channel 4, resets each substrate row it meets and ends at
    // the first missing row; then the selected row is marked. With 6 marked, 4 selected and row 5
    // gone, the scan passes 4, stops at 5 and never reaches 6, so both 4 and 6 end up marked.
    struct Case {
        const char* name;
        std::vector<int> substrates; ///< before
        int selected;
        std::vector<int> rowsRemoved;
        std::vector<int> expected; ///< after
        std::vector<int> reset;
    };
    const Case cases[] = {
        {"four to six", {4}, 6, {}, {6}, {4}},
        {"a missing row stops the scan", {6}, 4, {5}, {4, 6}, {}},
        {"the same channel again", {6}, 6, {}, {6}, {6}},
        {"the process channels are never reset", {2}, 5, {}, {2, 5}, {}},
    };
    for (const Case& c : cases) {
        // A fresh panel for each case, since a case may have removed rows or left records behind.
        panel = buildChannels();
        // Opacity 0.4 and gloss 0.6 differ from the reset values 1 and 0, and each name carries
        // its index, so a reset row stands out from an untouched one.
        for (int i = 0; i < 7; ++i)
            row(i)->record = record("Fx" + std::to_string(i), false, 0.4f, 0.6f, 0.3f, "Dots");
        // Marked directly on the record. Going through the action would run the scan and disturb
        // the starting state.
        for (int i : c.substrates) row(i)->record.isSubstrate = true;
        for (int i : c.rowsRemoved) panel->removeObject(row(i));
        // Emptied so that the entry checked at the end of the case was put there by this choice of
        // Substrate.
        view->spotData.clear();
        openInfo(c.selected);
        route("channelInfoFXEditTypeSelected(Substrate)");
        for (int i = 0; i < 7; ++i) {
            const auto r = row(i);
            if (!r) continue;
            const bool substrate = std::find(c.expected.begin(), c.expected.end(), i) != c.expected.end();
            EXPECT_EQ(r->record.isSubstrate, substrate) << c.name << " channel " << i;
            const bool wasReset = std::find(c.reset.begin(), c.reset.end(), i) != c.reset.end();
            EXPECT_EQ(r->record.name, wasReset ? "New Fx" : "Fx" + std::to_string(i)) << c.name << " " << i;
            if (wasReset) {
                EXPECT_FLOAT_EQ(r->record.opacity, 1.0f);
                EXPECT_FLOAT_EQ(r->record.gloss, 0.0f);
                EXPECT_FLOAT_EQ(r->record.emboss, 0.3f) << "emboss is kept";
                EXPECT_EQ(r->record.extraText2, "");
                EXPECT_EQ(r->record.extraText1, "");
            }
        }
        ASSERT_TRUE(view->spotData.count(c.selected)) << c.name;
        EXPECT_TRUE(view->spotData[c.selected].isSubstrate) << c.name;
    }

    // "Ink" changes nothing.
    panel = buildChannels();
    // Row 4 is a marked spot that choosing Substrate on channel 5 would reset; with Ink it must
    // keep both its mark and its name, and nothing is sent to the view.
    row(4)->record = record("Gold", true, 0.4f, 0.6f, 0.3f, "Fans");
    openInfo(5);
    view->spotData.clear();
    route("channelInfoFXEditTypeSelected(Ink)");
    EXPECT_TRUE(row(4)->record.isSubstrate);
    EXPECT_EQ(row(4)->record.name, "Gold");
    EXPECT_TRUE(view->spotData.empty());
}

TEST_F(ChannelsPanel, presetsFillTheComboAndCopyIntoTheSelectedChannel)
{
    addMaterialPreset(record("Test Foil", false, 0.9f, 0.8f, 0.1f, "Tiny Dots"));
    route("updateFxCombo()");
    const auto items = presetItems();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items.front(), "None");
    EXPECT_NE(std::find(items.begin(), items.end(), "Test Foil"), items.end());

    openInfo(5);
    // Set after the box is open, so the None below meets a record with a name of its own: None
    // leaves the record alone and sends nothing to the view.
    row(5)->record = record("Mine", false, 0.2f, 0.2f, 0.2f, "");
    route("sourceFxCombo.changedTo(None)");
    EXPECT_EQ(row(5)->record.name, "Mine");
    EXPECT_FALSE(view->spotData.count(5));
    // The preset is copied to three places: the row's record, the view's data for that channel and
    // the slider in the edit box.
    route("sourceFxCombo.changedTo(Test Foil)");
    EXPECT_EQ(row(5)->record.name, "Test Foil");
    EXPECT_FLOAT_EQ(view->spotData[5].gloss, 0.8f);
    EXPECT_EQ(panel->getObjectProperty("channelFxEditGloss", "value"), "0.8");

    // Without a 3D view only "None" is offered.
    image->objectView.reset();
    route("updateFxCombo()");
    EXPECT_EQ(presetItems(), (std::vector<std::string>{"None"}));
}

TEST_F(ChannelsPanel, theInfoBoxOpensUnderItsRowAndCustomShowsTheEditBox)
{
    // Channel 2 is a process channel; the info box is not limited to spots.
    openInfo(2);
    EXPECT_EQ(panel->fxInfoChannel, 2);
    EXPECT_TRUE(row(2)->infoOpen);
    EXPECT_TRUE(panel->getObject("channelFxInfoHeader")->isVisible());
    EXPECT_FALSE(panel->getObject("channelFxEditBox")->isVisible());
    route("channelInfoFXSelected(Custom)");
    EXPECT_TRUE(panel->getObject("channelFxEditBox")->isVisible());
    EXPECT_TRUE(panel->getObject("channelFxEditName")->isVisible());
    // None both hides the edit box and disables the preset combo; Rendering Effect enables the
    // combo again.
    route("channelInfoFXSelected(None)");
    EXPECT_FALSE(panel->getObject("channelFxEditBox")->isVisible());
    EXPECT_FALSE(panel->getObject("channelFxCombo")->isEnabled());
    route("channelInfoFXSelected(Rendering Effect)");
    EXPECT_TRUE(panel->getObject("channelFxCombo")->isEnabled());

    // Another row moves the same box; CANCEL closes it and clears the flags.
    openInfo(5);
    // There is one box for the whole panel. Opening it elsewhere moves fxInfoChannel and clears
    // the earlier row's flag, and -1 stands for no open box.
    EXPECT_EQ(panel->fxInfoChannel, 5);
    EXPECT_FALSE(row(2)->infoOpen);
    route("cancelChannelInfo()");
    EXPECT_EQ(panel->fxInfoChannel, -1);
    EXPECT_FALSE(row(5)->infoOpen);
    EXPECT_FALSE(panel->getObject("channelFxInfoHeader")->isVisible());
    {
        test::DebugCapture debug;
        // Called directly so that an empty argument list reaches the handler, which must refuse it
        // with false and a single message rather than read a missing argument.
        EXPECT_FALSE(parts.features->channelsPanelAction("channelInfoFXSelected", {}));
        EXPECT_EQ(debug.count("missing arguments"), 1);
    }
}

TEST_F(ChannelsPanel, editSlidersAndTheEffectComboApplyAtOnceAndSaveKeepsThem)
{
    openInfo(6);
    route("channelInfoFXSelected(Custom)");
    // The action text carries no value, so the slider has to hold the new one before the action is
    // routed.
    panel->setObjectProperty("channelFxEditOpacity", "value", "0.4");
    route("fxEditOpacitySlider()");
    panel->setObjectProperty("channelFxEditEmboss", "value", "0.7");
    route("fxEditEmbossSlider()");
    route("fxEditEffectsCombo.changedTo(Fans)");
    EXPECT_FLOAT_EQ(view->spotData[6].opacity, 0.4f);
    EXPECT_FLOAT_EQ(view->spotData[6].emboss, 0.7f);
    EXPECT_EQ(view->spotData[6].extraText2, "Fans");

    // SAVE with a typed name adds the preset and offers it.
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(panel->getObject("channelFxEditName"));
    // The blanks around the typed name are trimmed: the preset is found as "Pearl White" below.
    std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById("fxName"))->setText("  Pearl White ");
    route("saveChannelFXInfo()");
    EXPECT_EQ(panel->fxInfoChannel, -1);
    EXPECT_FALSE(row(6)->infoOpen);
    const auto preset = findMaterialPreset("Pearl White");
    ASSERT_TRUE(preset);
    EXPECT_FLOAT_EQ(preset->opacity, 0.4f);
    const auto items = presetItems();
    EXPECT_NE(std::find(items.begin(), items.end(), "Pearl White"), items.end());
    EXPECT_FLOAT_EQ(view->spotData[6].opacity, 0.4f) << "kept after closing";

    // CANCEL keeps what was applied, too.
    openInfo(4);
    // CANCEL here only closes the box. Edits were applied as they were made and aren't rolled
    // back, unlike CANCEL in the colour-edit area.
    panel->setObjectProperty("channelFxEditGloss", "value", "0.9");
    route("fxEditGlossSlider()");
    route("cancelChannelInfo()");
    EXPECT_FLOAT_EQ(row(4)->record.gloss, 0.9f);
    EXPECT_FLOAT_EQ(view->spotData[4].gloss, 0.9f);
}

TEST_F(ChannelsPanel, restartingTheSetUpGoesBackAStepInFxModeElseRestoresTheView)
{
    image->setupState = 13;
    // Lowered first, so that finding it raised shows the restart did it. Outside FX mode that is
    // the only change and the state stays 13; in FX mode the state drops to 0.
    image->viewValuesPending = false;
    parts.features->restartImageSetup();
    EXPECT_TRUE(image->viewValuesPending);
    EXPECT_EQ(image->setupState, 13);
    viewer->fxMode = true;
    parts.features->restartImageSetup();
    EXPECT_EQ(image->setupState, 0);
}

// ---- the colour-edit area ----------------------------------------------------------------

struct ColourEdit : ChannelsPanel {
    // Returns the area of the panel held by the fixture. After a rebuild, panel must be set to the
    // new one first, or this looks at the old panel's area.
    std::shared_ptr<qvlEditColorArea> open(int channel)
    {
        route("showEditColor(" + std::to_string(channel) + ")");
        return panel->editGroup;
    }
    std::shared_ptr<qvlUIObjectHSLPicker> picker(const std::shared_ptr<qvlEditColorArea>& area)
    {
        return std::dynamic_pointer_cast<qvlUIObjectHSLPicker>(area->getObject("spotPicker"));
    }
};

TEST_F(ColourEdit, openingLoadsTheChannelsColourAndItsLightness)
{
    // Set before opening, because the area takes the channel's colour when it opens. Pure red has
    // the HSL lightness (1 + 0) / 2 = 0.5, the value expected in the slider.
    channels().setChannelDisplayColour(5, 1, 0, 0, 1);
    const auto area = open(5);
    ASSERT_TRUE(area);
    EXPECT_EQ(channels().currentEditChannel, 5);
    EXPECT_TRUE(area->stateFlag);
    EXPECT_EQ(area->getObjectProperty("LSlider", "value"), "0.5");
    EXPECT_FLOAT_EQ(area->lightness, 0.5f);
    EXPECT_TRUE(area->initialised);
    // The colour CANCEL goes back to, taken at opening.
    EXPECT_EQ(area->colourBeforeEdit, (std::array<float, 4>{1, 0, 0, 1}));

    // Above 1 the area keeps the number; the picker draws at 1.
    area->setPickerL(1.4f);
    EXPECT_FLOAT_EQ(area->lightness, 1.4f);
    const auto p = picker(area);
    ASSERT_TRUE(p && p->mPlaneBitmap);
    // At lightness 1 any hue and saturation give white, so a single pixel is enough to show that
    // the drawing stops at 1 while the area keeps 1.4.
    const std::uint8_t* pixel = p->mPlaneBitmap->pixel(100, 100);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 255);
}

TEST_F(ColourEdit, picksApplyAtOnceOpaqueAndCancelRestoresTheColourBeforeTheEdit)
{
    channels().setChannelDisplayColour(4, 0.2f, 0.4f, 0.6f, 0.8f);
    const auto area = open(4);
    ASSERT_TRUE(area);
    // Three forms of the same text: numbers up to 255 without alpha, percentages with alpha as a
    // fraction, and percentages with alpha as a percentage. The later pick replaces the earlier,
    // so blue with alpha 0.5 remains.
    route("selectedColorInAreaGroup(255,0,0)");
    route("selectedColorInAreaGroup(rgba(0%,100%,0%,0.5))");
    route("selectedColorInAreaGroup(rgba(0%,0%,100%,50%))");
    EXPECT_EQ(row(4)->colour, (std::array<float, 4>{0, 0, 1, 1})) << "applied with alpha 1";
    EXPECT_FLOAT_EQ(view->colours[4][2], 1.0f);
    // The picked alpha is kept in the area and shown in its sample swatch, while the row is given
    // an opaque colour.
    EXPECT_FLOAT_EQ(area->pickedColour[3], 0.5f);
    const auto sample = std::dynamic_pointer_cast<qvlUIObjectColorPicker>(area->getObject("sampleColor"));
    ASSERT_TRUE(sample && !sample->mSwatches.empty());
    EXPECT_FLOAT_EQ(sample->mSwatches.front()->mColor.alpha, 0.5f);
    EXPECT_FLOAT_EQ(area->getObject("sticker")->mColor.blue, 1.0f);

    route("cancelChannelEditColor()");
    // After three picks CANCEL goes back to the colour from before the first, its alpha 0.8
    // included.
    EXPECT_EQ(row(4)->colour, (std::array<float, 4>{0.2f, 0.4f, 0.6f, 0.8f}));
    EXPECT_EQ(channels().channelDisplayColour(4), (std::array<float, 4>{0.2f, 0.4f, 0.6f, 0.8f}));
    EXPECT_FALSE(area->stateFlag);

    // SAVE keeps the last pick; an unknown text is black.
    open(4);
    // Text that can't be parsed still counts as a pick: it becomes opaque black, and SAVE keeps
    // it.
    route("selectedColorInAreaGroup(no colour)");
    route("saveChannelEditColor()");
    EXPECT_EQ(row(4)->colour, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_FALSE(panel->editGroup->stateFlag);
}

TEST_F(ColourEdit, aSpotsPickReachesTheRenderersTrialDefinitionsAProcessChannelsDoesNot)
{
    namespace fs = std::filesystem;
    test::useBuiltResources();
    // The image's spots come with a definitions file.
    struct Spots : test::PatternProvider {
        // Seven channels, as many as the image has, so the spot at index 5 exists in this provider
        // too.
        Spots() : PatternProvider(64, 64, 64, 1, 7, 8) {}
        const std::string* getSpotDefinitionsPath() override { return &file; }
        std::string file;
    } spots;
    spots.file = test::writeSpotDefinitions(test::freshDir("channel-spots").string(), {{"PANTONE 185 C", 88, 40, 10}});
    QVLImage* tiled = image->imageView->getImage();
    ASSERT_TRUE(tiled && tiled->getRenderer());
    // The image holds its provider by bare pointer. The earlier one is kept so that it can go back
    // at the end, as spots is a local of this test.
    QVLImageProvider* kept = tiled->provider;
    tiled->provider = &spots;
    // The trial file's path is derived from the definitions file's path, and the file doesn't
    // exist until a spot is picked.
    const std::string trial = trialDefinitionsPath(spots.file);

    // The process channel has to come first: once the spot's pick has written the trial file, its
    // absence could no longer be checked.
    open(1);
    route("selectedColorInAreaGroup(255,0,0)");
    EXPECT_FALSE(fs::exists(trial)) << "Magenta is no spot";
    EXPECT_FALSE(tiled->getRenderer()->spotDefinitionsChanged);

    open(5);
    route("selectedColorInAreaGroup(200,30,60)");
    ASSERT_TRUE(fs::exists(trial));
    // Names in the file carry carets for blanks.
    EXPECT_NE(test::readFile(trial).find("PANTONE^185^C PAPER_100"), std::string::npos);
    EXPECT_TRUE(tiled->getRenderer()->spotDefinitionsChanged);
    EXPECT_TRUE(image->spotChannelsPending);
    tiled->provider = kept;
}

TEST_F(ColourEdit, theAreaGoesWithItsPanelAndOpensWhereTheNewPanelPutsIt)
{
    // FX mode is needed for the second way out, which toggles a spot's FX and rebuilds the panel.
    viewer->fxMode = true;
    viewer->config.panelSelected = "channels";
    panel = buildChannels();
    // Each way the panel goes: another tab, and the rebuild after a channel's FX.
    for (const char* leave : {"togglePanel(infos)", "toggleChannelFx(5)"}) {
        SCOPED_TRACE(leave);
        // The toggle is sent only when there is no panel. The FX way out leaves a rebuilt one in
        // place, which is used as it is.
        if (!channels().getChannelsPanel()) route("togglePanel(channels)");
        panel = channels().getChannelsPanel();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(open(4));
        ASSERT_EQ(groupsWithId("colorEditor"), 1);
        // Held weakly so as not to keep the area alive. The fixture still holds the old panel when
        // this is checked, so expiry means that the panel itself has let go of its area.
        const std::weak_ptr<qvlEditColorArea> earlier = panel->editGroup;
        route(leave);
        EXPECT_EQ(groupsWithId("colorEditor"), 0) << "no area left on screen without its panel";
        EXPECT_TRUE(earlier.expired());

        if (!channels().getChannelsPanel()) route("togglePanel(channels)");
        panel = channels().getChannelsPanel();
        ASSERT_TRUE(panel);
        const auto area = open(5);
        ASSERT_TRUE(area);
        EXPECT_EQ(groupsWithId("colorEditor"), 1);
        EXPECT_EQ(area->ownerPanel.lock(), panel);
        // The area gets its place when it is arranged, so its rectangle is read after this call.
        area->arrangeChildren();
        const qvlRect placed = area->getRect(), column = panel->getRect();
        EXPECT_EQ(placed.left, column.left) << "in the panel's column, not at the view's left edge";
        EXPECT_EQ(placed.right, column.right);
        // Closes the area, so the next way out starts without one.
        route("cancelChannelEditColor()");
    }
}

TEST_F(ColourEdit, theSliderSetsThePickersLightness)
{
    const auto area = open(3);
    area->setObjectProperty("LSlider", "value", "0.25");
    route("LSlider()");
    EXPECT_FLOAT_EQ(area->lightness, 0.25f);
}

TEST_F(ColourEdit, withoutAnAreaTheEditActionsDoNothing)
{
    // A pick doesn't open an area by itself, and the actions after it must cope with there being
    // none.
    route("selectedColorInAreaGroup(255,0,0)");
    route("cancelChannelEditColor()");
    route("saveChannelEditColor()");
    route("LSlider()");
    EXPECT_FALSE(panel->editGroup);
    // Parsing needs no area. Whole numbers are divided by 255, so 12 gives about 0.047, and a text
    // without alpha is opaque.
    EXPECT_EQ(parsePickedColour("12,255,0"), (std::array<float, 4>{12 / 255.0f, 1, 0, 1}));
}

} // namespace
} // namespace orvane
