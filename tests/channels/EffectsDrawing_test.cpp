// The effects panel, the channels panel with its swatches and a channel's FX
// info box, and the colour-edit area drawn for real on Mesa's software
// rasteriser and read back.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "EffectsFixture.h"
#include "RenderedProof.h"
#include "RendererFixtures.h"
#include "calibration/ui/measure/MeasMarkup.h"
#include "colour/ProfileManager.h"
#include "documents/SpotTrial.h"
#include "ui/lists/ColorPickers.h"
#include "ui/objects/ScrollBar.h"

namespace orvane {
namespace {

constexpr int kW = 800, kH = 600;

const std::vector<std::string> kLabel = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Violet"};

std::array<int, 3> bytesOf(const ChannelColor& colour)
{
    std::array<int, 3> rgb{};
    const char* keys[3] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c) {
        const auto at = colour.find(keys[c]);
        rgb[std::size_t(c)] = at == colour.end() ? -1 : int(std::lround(std::atof(at->second.c_str()) * 255.0));
    }
    return rgb;
}

/// Each process ink alone at 100 %, from the source profile to the display's, by lcms2.
std::vector<std::array<int, 3>> processInks(const std::string& source, const std::string& display)
{
    cmsHPROFILE in = cmsOpenProfileFromFile(source.c_str(), "r");
    cmsHPROFILE out = cmsOpenProfileFromFile(display.c_str(), "r");
    std::vector<std::array<int, 3>> inks;
    if (in && out)
        if (cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_CMYK_16, out, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0)) {
            for (int k = 0; k < 4; ++k) {
                cmsUInt16Number cmyk[4] = {0, 0, 0, 0}, rgb[3];
                cmyk[k] = 0xFFFF;
                cmsDoTransform(t, cmyk, rgb, 1);
                inks.push_back({int(std::lround(rgb[0] / 257.0)), int(std::lround(rgb[1] / 257.0)),
                                int(std::lround(rgb[2] / 257.0))});
            }
            cmsDeleteTransform(t);
        }
    if (in) cmsCloseProfile(in);
    if (out) cmsCloseProfile(out);
    return inks;
}

struct EffectsDrawing : testing::Test, test::EffectsFixture {
    EffectsDrawing() : target(kW, kH, {0, 0, 0, 1}) {}
    void SetUp() override
    {
        ASSERT_TRUE(target.ready()) << "no GL context: is the test running on a display of its own?";
        master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
        viewer->config.panelLocked = true;
    }
    void draw()
    {
        for (int frame = 0; frame < 3; ++frame) {
            target.clear();
            uiLayer()->draw();
        }
    }
    /// The actions the controls posted, handed to the viewer's router.
    void routePosted()
    {
        master->runDelayedActions();
        const std::vector<std::string> actions = std::move(posted);
        posted.clear();
        for (const std::string& action : actions) route(action);
    }
    qvlViewPoint at(double x, double y) const { return qvlViewPoint(float(x), float(y), false, false, master); }
    std::array<int, 3> pixel(int x, int y) const
    {
        const auto p = target.pixel(x, y);
        return {p[0], p[1], p[2]};
    }

    test::GLTarget target;
};

TEST_F(EffectsDrawing, theSlidersThumbsSitHalfwayAlongTheirTracks)
{
    view->bend = 0.0f;
    view->spotGloss = 0.5f;
    view->spotOpacity = 0.5f;
    const auto panel = buildFx();
    ASSERT_TRUE(panel);
    panel->enableMetallicControls(true);
    draw();
    target.savePng(test::screenshotPath("effects-panel-drawing.png"));
    for (const char* id : {"fxCurveSlider", "fxSpotGlossSlider", "fxSpotOpacitySlider"}) {
        const auto scroller = std::dynamic_pointer_cast<qvlUIObjectScroller>(panel->getObject(id));
        ASSERT_TRUE(scroller) << id;
        const auto bar = scroller->getFirstScrollBar();
        ASSERT_TRUE(bar) << id;
        const qvlRect box = scroller->getBounds(true);
        EXPECT_EQ(box.width(), 270) << id;
        EXPECT_EQ(box.left, kW - 280) << id;
        // The thumb is the lightest column along the track.
        const qvlRect track = bar->trackRect();
        ASSERT_GT(track.width(), 100) << id;
        // Off the track's one-pixel line, through the thumb.
        const int cy = int((track.top + track.bottom) / 2) - 4;
        int lightest = -1, at = 0;
        for (int x = int(track.left); x < int(track.right); ++x) {
            const auto p = pixel(x, cy);
            if (p[0] + p[1] + p[2] > lightest) lightest = p[0] + p[1] + p[2], at = x;
        }
        EXPECT_NEAR((at - track.left) / track.width(), 0.5, 0.04) << id << " thumb at " << at;
        const auto beside = pixel(int(box.left) - 20, cy);
        EXPECT_GT(lightest, beside[0] + beside[1] + beside[2] + 60) << id;
    }
}

TEST_F(EffectsDrawing, theChannelRowsShowTheirSwatchesAndTheInfoBoxOpensUnderTheRow)
{
    const auto panel = buildChannels();
    ASSERT_TRUE(panel);
    draw();
    const auto row = panel->getChannelItem(4);
    const qvlRect r = row->getBounds(true);
    // The swatch of channel 4 is (0.4, 0.5, 1).
    const auto swatch = pixel(int(r.left) + 46, int(r.top) + 17);
    EXPECT_NEAR(swatch[0], 102, 2);
    EXPECT_NEAR(swatch[1], 128, 2);
    EXPECT_NEAR(swatch[2], 255, 2);

    route("showChannelInfo(2)");
    route("channelInfoFXSelected(Custom)");
    draw();
    target.savePng(test::screenshotPath("channels-fx-info-drawing.png"));
    const auto infoHeader = panel->getObject("channelFxInfoHeader");
    const qvlRect h = infoHeader->getBounds(true);
    const qvlRect above = panel->getChannelItem(2)->getBounds(true);
    EXPECT_NEAR(h.top, above.bottom + 2, 1);
    // The header's grey (25 %) where its title leaves it plain.
    const auto grey = pixel(int(h.left) + 20, int(h.top) + 3);
    EXPECT_NEAR(grey[0], 64, 3);
    EXPECT_TRUE(panel->getObject("channelFxEditBox")->isVisible());
    // The rows below make room for the box.
    EXPECT_GT(panel->getChannelItem(3)->getBounds(true).top, panel->getObject("channelFxInfoLow")->getBounds(true).top);
}

// Each ink as the proof draws it at full strength: the process inks through
// the source profile (against lcms2), the spots as the renderer draws their
// solids; the measurement panel's spot list shows the same colours.
TEST_F(EffectsDrawing, eachSwatchOfACmykProofWithTwoSpotsShowsItsInkAsTheProofDrawsIt)
{
    test::useBuiltResources();
    const std::string press = std::string(ORVANE_VIEWER_RESOURCES) + "/OVS.icc";
    const std::string definitions =
        test::writeSpotDefinitions(test::freshDir("label-spots").string(), {{"Orange", 88, 70, 55}, {"Violet", 88, 30, 8}});
    test::RenderedProof label(viewer, kLabel, press, false, definitions);
    ASSERT_TRUE(label.loaded);
    qvlImg& document = *label.image;
    // The set-up's steps: the source profile's channels, then the frame's
    // spot set-up and channel colours.
    document.readProfileChannels(press);
    document.setupSpotChannels();
    document.refreshChannelColors();
    ASSERT_EQ(document.channelColors.size(), kLabel.size()) << "the renderer's colours were read back";
    // The spots given the colours of their names, as a colour edit gives them:
    // the renderer draws the solids of the trial file from then on.
    ASSERT_TRUE(giveSpotDisplayColor(document, 4, 0.95f, 0.5f, 0.1f));
    ASSERT_TRUE(giveSpotDisplayColor(document, 5, 0.4f, 0.2f, 0.6f));
    document.setupSpotChannels();
    document.refreshChannelColors();
    ASSERT_FALSE(document.channelColorsDirty);

    viewer->config.panelSelected.clear();
    route("togglePanel(channels)");
    const auto panel = channels().getChannelsPanel();
    ASSERT_TRUE(panel);
    draw();
    target.savePng(test::screenshotPath("channels-label-swatches.png"));

    const std::vector<std::array<int, 3>> process =
        processInks(press, getDisplayProfilePathParts(viewer->getDisplayId()));
    ASSERT_EQ(process.size(), 4u);
    const std::vector<measSpotEntry> listed = imageSpotEntries(document);
    ASSERT_EQ(listed.size(), 2u);
    for (std::size_t i = 0; i < kLabel.size(); ++i) {
        const auto row = panel->getChannelItem(int(i));
        ASSERT_TRUE(row) << kLabel[i];
        const qvlRect r = row->getBounds(true);
        const std::array<int, 3> shown = pixel(int(r.left) + 46, int(r.top) + 17);
        const std::array<int, 3> ink = i < 4 ? process[i] : bytesOf(document.channelColors[i]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(shown[std::size_t(c)], ink[std::size_t(c)], 3)
                << kLabel[i] << " channel " << c << ": shown " << shown[0] << "," << shown[1] << "," << shown[2]
                << ", drawn " << ink[0] << "," << ink[1] << "," << ink[2];
        if (i >= 4) {
            const measSpotEntry& entry = listed[i - 4];
            EXPECT_EQ(entry.name, kLabel[i]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(entry.rgb[std::size_t(c)], float(shown[std::size_t(c)]), 3.0f) << kLabel[i] << " listed";
        }
    }
    // The process inks are what they are: cyan is blue-green, yellow no blue.
    EXPECT_GT(process[0][2], process[0][0] + 60);
    EXPECT_GT(process[2][0], process[2][2] + 100);

    // A set-up that starts again reads the source profile before the renderer:
    // the spots keep their solids meanwhile.
    document.readProfileChannels(press);
    ASSERT_EQ(document.channelColorsRGB.size(), kLabel.size());
    for (std::size_t i = 4; i < kLabel.size(); ++i)
        EXPECT_EQ(bytesOf(document.channelColorsRGB[i]), bytesOf(document.channelColors[i])) << kLabel[i];
}

TEST_F(EffectsDrawing, pressesOnTheHeadersTabAndTheRowsButtonsReachTheirActions)
{
    buildFx();
    draw();
    // A press and release as a pointer gives them, the actions as the
    // client's passes deliver them (a redraw first, then the action).
    const auto click = [this](double x, double y) {
        posted.clear();
        uiLayer()->mouseMoved(at(x, y));
        uiLayer()->mouseButton(true, at(x, y));
        uiLayer()->mouseButton(false, at(x, y));
        for (int pass = 0; pass < 3; ++pass) master->runDelayedActions();
        return posted;
    };
    const auto has = [](const std::vector<std::string>& actions, const std::string& action) {
        return std::find(actions.begin(), actions.end(), action) != actions.end();
    };
    // The channels tab (26 pixels square, 400 from the view's right edge),
    // also in the corner its hidden warning sign covers.
    for (const auto& [x, y] : {std::pair{kW - 400 + 13, 36 + 13}, std::pair{kW - 400 + 4, 36 + 4}}) {
        const std::vector<std::string> actions = click(x, y);
        EXPECT_TRUE(has(actions, "togglePanel(channels)")) << x << "," << y << ": " << testing::PrintToString(actions);
    }

    // The tab's panel in place of the effects panel, as the side panels switch them.
    viewer->removeGroup("fx");
    const auto panel = buildChannels();
    ASSERT_TRUE(panel);
    draw();
    struct Press {
        int channel;
        const char* button;
        std::string action;
    };
    // The edit button after the info box opened under its row.
    const Press presses[] = {{1, "channelEye1", "toggleChannelVisibility(1)"},
                             {4, "channelInfo4", "showChannelInfo(4)"},
                             {4, "channelEdit4", "showEditColor(4)"}};
    for (const Press& press : presses) {
        const auto row = panel->getChannelItem(press.channel);
        ASSERT_TRUE(row) << press.button;
        const auto button = row->getChildObjectById(press.button);
        ASSERT_TRUE(button) << press.button;
        const qvlRect b = button->getBounds(true);
        const std::vector<std::string> actions = click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
        EXPECT_TRUE(has(actions, press.action)) << press.button << ": " << testing::PrintToString(actions);
        for (const std::string& action : actions) route(action);
        draw();
    }
    EXPECT_TRUE(proof(41).isHiddenChannel("Magenta"));
    ASSERT_TRUE(panel->editGroup);
    EXPECT_TRUE(panel->editGroup->isVisible());
    EXPECT_EQ(channels().currentEditChannel, 4);
    EXPECT_EQ(panel->fxInfoChannel, 4);
}

// The eye is a switch picture: blue track with the knob right while the
// channel shows, grey with the knob left while it is hidden. It was chosen
// when the row was built, and a toggle only pressed the button, so a hidden
// channel kept its blue eye until the panel was built again.
TEST_F(EffectsDrawing, aChannelsEyeShowsWhetherItIsHiddenAfterEveryToggle)
{
    proof(41).setHiddenChannel("Yellow", true);
    const auto panel = buildChannels();
    ASSERT_TRUE(panel);
    // The eye's pixels of the switch's blue track.
    const auto bluePixels = [&](int channel) {
        const auto row = panel->getChannelItem(channel);
        const auto eye = row ? row->getChildObjectById("channelEye" + std::to_string(channel)) : nullptr;
        if (!eye) return -1;
        const qvlRect b = eye->getBounds(true);
        int blue = 0;
        for (int y = int(b.top); y < int(b.bottom); ++y)
            for (int x = int(b.left); x < int(b.right); ++x) {
                const std::array<int, 3> p = pixel(x, y);
                blue += p[2] > p[0] + 100;
            }
        return blue;
    };
    draw();
    EXPECT_GT(bluePixels(1), 40) << "Magenta shows";
    EXPECT_EQ(bluePixels(2), 0) << "Yellow was hidden when the panel was built";

    struct Step {
        const char* why;
        int channel;
        bool hiddenAfter;
    };
    const Step steps[] = {{"Magenta hidden", 1, true},
                          {"Magenta shown again", 1, false},
                          {"Yellow shown", 2, false},
                          {"Yellow hidden again", 2, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        route("toggleChannelVisibility(" + std::to_string(step.channel) + ")");
        draw();
        EXPECT_EQ(proof(41).isHiddenChannel(step.channel == 1 ? "Magenta" : "Yellow"), step.hiddenAfter);
        if (step.hiddenAfter)
            EXPECT_EQ(bluePixels(step.channel), 0);
        else
            EXPECT_GT(bluePixels(step.channel), 40);
        if (step.channel == 1 && step.hiddenAfter)
            target.savePng(test::screenshotPath("channels-eye-hidden.png"));
    }
    EXPECT_EQ(panel, channels().getChannelsPanel()) << "the rows stayed; no rebuild showed the state";
}

TEST_F(EffectsDrawing, aPickInTheFieldColoursTheStickerBesideThePanel)
{
    const auto panel = buildChannels();
    route("showEditColor(5)");
    const auto area = panel->editGroup;
    ASSERT_TRUE(area);
    draw();
    const auto picker = std::dynamic_pointer_cast<qvlUIObjectHSLPicker>(area->getObject("spotPicker"));
    ASSERT_TRUE(picker);
    const qvlRect field = picker->getBounds(false);
    EXPECT_EQ(field.width(), 360);
    EXPECT_EQ(field.height(), 360);
    ASSERT_TRUE(picker->mPlaneBitmap);

    // A press a third across and a quarter down the field.
    const double x = field.left + 120, y = field.top + 90;
    uiLayer()->mouseButton(true, at(x, y));
    uiLayer()->mouseButton(false, at(x, y));
    routePosted();
    const std::array<float, 4> picked = area->pickedColour;
    EXPECT_GT(picked[0] + picked[1] + picked[2], 0.0f) << "a colour was picked";
    draw();
    target.savePng(test::screenshotPath("channels-colour-drawing.png"));
    const auto sticker = area->getObject("sticker");
    ASSERT_TRUE(sticker);
    const qvlRect s = sticker->getBounds(true);
    EXPECT_EQ(s.width(), 200);
    EXPECT_LT(s.right, panel->getRect().left) << "left of the panel";
    // A sticker's place is its centre.
    ASSERT_TRUE(sticker->mPositionCentered);
    const auto seen = pixel(int(s.left), int(s.top));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen[std::size_t(c)], picked[std::size_t(c)] * 255.0f, 1.0f) << c;
    EXPECT_EQ(panel->getChannelItem(5)->colour[3], 1.0f);
}

} // namespace
} // namespace orvane
