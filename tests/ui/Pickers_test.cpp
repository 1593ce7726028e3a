// Colour pickers, colour marks, the navigator and the smaller boxes: the HSL
// plane's bytes, the picker's visibility and swatch reuse, the mark of a
// colour, the navigator's hiding and printing, dialogs, spacers, stickers.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>

#include "BoxTestSupport.h"
#include "foundation/Constants.h"
#include "foundation/TextConv.h"
#include "support/TempRoot.h"
#include "markup/AttributeValues.h"
#include "markup/UIGroup.h"
#include "ui/lists/ImageStrip.h"
#include "ui/layers/PrintFlag.h"
#include "ui/lists/ColorPickers.h"
#include "ui/lists/Navigator.h"
#include "ui/objects/Dialogs.h"
#include "ui/renders/BoxRenders.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"
#include "ui/widgets/LayerWidget.h"
#include "ui/widgets/TitleBar.h"

using namespace orvane;

namespace {

using Texts = std::vector<std::string>;

// Fixture for the tests below. The GL target, the view and the rectangle that build() lays objects
// out in all measure 400 by 400, so a point given to at(), a position in the markup and a pixel
// read from the target share one set of coordinates.
struct Pickers : testing::Test {
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    // Makes an object on the fixture's master, reads its markup and then gives it its parent's
    // rectangle. The layout comes last because the positions and percent sizes it works from are
    // in the markup.
    template <class Object>
    std::shared_ptr<Object> build(const std::string& markup)
    {
        auto object = std::make_shared<Object>(view.master, nullptr);
        object->loadFromMarkup(markup);
        object->setParentRect({0, 0, 400, 400}, true);
        return object;
    }
    qvlViewPoint at(double x, double y) const { return qvlViewPoint(float(x), float(y), false, false, view.master); }

    test::GLTarget target{400, 400};
    test::MasterFixture view{400, 400};
    // Declared after the view because its initialiser uses the view's master. The tests read
    // posted actions from the master's delayedActions() queue.
    std::shared_ptr<std::vector<std::string>> received = test::receiveActions(*view.master);
};

// A plane pixel's row is its hue in degrees and its column its saturation out of 360;
// setLightness() makes the plane at one lightness. Presses and moves then read the colour under
// the pointer.
TEST_F(Pickers, theHslPlaneHoldsHueDownAndSaturationAcross)
{
    auto picker = build<qvlUIObjectHSLPicker>(
        "<root><HBox x='0' y='0' width='360' height='360' colorChanged='picked(?*)'/></root>");
    EXPECT_EQ(picker->getInfoText(), "0,0,0") << "no plane yet";
    picker->setLightness(0.5f);
    ASSERT_TRUE(picker->mPlaneBitmap);
    ASSERT_TRUE(picker->mPlane);
    // Takes the row first, while pixel() takes the column first, so a call reads as hue, then
    // saturation.
    const auto byte = [&](int row, int column) {
        const std::uint8_t* p = picker->mPlaneBitmap->pixel(column, row);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // With lightness 0.5 and saturation 180/360 = 0.5, the channels run from 0.25 to 0.75. Times
    // 255 that is 63.75 and 191.25, cut to 63 and 191; hue 120 puts the high one in green.
    EXPECT_EQ(byte(120, 180), (std::array<int, 3>{63, 191, 63})) << "hue 120, saturation 0.5";
    EXPECT_EQ(byte(0, 0), (std::array<int, 3>{127, 127, 127})) << "no saturation: the lightness";
    // Saturation 359/360 stops just short of full: the red channel is about 0.9986, or 254.6 of
    // 255, cut to 254. The last column therefore never reaches 255.
    EXPECT_EQ(byte(0, 359), (std::array<int, 3>{254, 0, 0}));

    picker->mouseLeftButton(true, at(0, 0));
    EXPECT_EQ(view.master->delayedActions().back(), "picked(127,127,127)") << "the top-left corner";
    // x is the saturation and y the hue, so this is the pixel read above as byte(120, 180).
    picker->mouseLeftButton(true, at(180, 120));
    EXPECT_EQ(picker->getInfoText(), "63,191,63");
    EXPECT_EQ(view.master->delayedActions().back(), "picked(63,191,63)");
    // The point lies inside the 400 by 400 view but outside the 360 by 360 plane.
    picker->mouseLeftButton(false, at(390, 390));
    EXPECT_TRUE(picker->mDragging) << "a release off the plane leaves the drag on";
    // No new press is needed: the drag left on makes a plain move pick the colour at row 0, column
    // 359.
    picker->mouseMoved(at(359, 0));
    EXPECT_EQ(picker->getInfoText(), "254,0,0");
    target.clear();
    picker->draw();
    EXPECT_EQ(target.pixel(180, 120)[1], 191) << "the plane is drawn at the picker's corner";
    target.savePng(test::freshDir("pickers") / "hsl.png");
    // The reading stays at the plane's 254; the red asked for here would have given 255.
    picker->setProperty("color", "red");
    EXPECT_EQ(picker->getInfoText(), "254,0,0") << "colour has no effect";

    // Hiding resets the picked colour and the drag along with the plane, so a picker shown again
    // doesn't carry on an old drag.
    picker->setVisible(false);
    EXPECT_EQ(picker->getInfoText(), "0,0,0");
    EXPECT_FALSE(picker->mPlane) << "hiding drops the plane";
    EXPECT_FALSE(picker->mDragging);
    picker->setLightness(std::nanf(""));
    picker->setVisible(true);
    EXPECT_EQ(picker->getInfoText(), "0,0,0") << "a lightness that is no number reads 0: black";
}

// setFromRGB() returns the lightness and leaves hue and saturation in the picker, on the plane's
// own scales: degrees, and 0 to 360. No markup or plane is needed for it.
TEST_F(Pickers, setFromRgbGivesHueSaturationAndLightness)
{
    qvlUIObjectHSLPicker picker(view.master, nullptr);
    struct Case {
        float r, g, b;
        float hue, saturation, lightness;
    };
    // The grey's 0.5 becomes 127/255, the byte 127.5 cut to 127. For red with half blue the hue is
    // 60 * (0 - 0.5) = -30, wrapped round to 330. A full colour has lightness (1 + 0) / 2 = 0.5.
    for (const Case& c : {Case{0.5f, 0.5f, 0.5f, 0, 0, 127.0f / 255}, Case{0, 0, 1, 240, 360, 0.5f},
                          Case{1, 0, 0, 0, 360, 0.5f}, Case{1, 0, 0.5f, 330, 360, 0.5f}, Case{0, 1, 0, 120, 360, 0.5f}}) {
        const float l = picker.setFromRGB(c.r, c.g, c.b);
        EXPECT_NEAR(l, c.lightness, 1e-6) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(picker.mHue, c.hue) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(picker.mSaturation, c.saturation) << c.r << "," << c.g << "," << c.b;
    }
}

TEST_F(Pickers, colourMarksByColour)
{
    struct Case {
        const char* colour;
        const char* mark;
    };
    // The mark is chosen by the colour meant, not by its spelling: a name in any of these cases
    // and its rgb() form give the same file. An unknown name, an empty one and a colour without a
    // mark fall back to Alpha.
    for (const Case& c : {Case{"Red", "Red"}, Case{"red", "Red"}, Case{"rgb(255,0,0)", "Red"}, Case{"GREY", "Grey"},
                          Case{"rgb(0,0,255)", "Blue"}, Case{"no such colour", "Alpha"}, Case{"", "Alpha"},
                          Case{"rgb(1,2,3)", "Alpha"}})
        EXPECT_EQ(colorMarkImagePath(c.colour), std::string("/assets/toolbar/colorMark") + c.mark + ".png") << c.colour;
}

TEST_F(Pickers, splitStringToVectorCutsAsTheFoundationDoes)
{
    // An empty piece between two separators is kept, but the one after a closing separator is
    // dropped.
    EXPECT_EQ(splitStringToVector("a||b|", '|'), (Texts{"a", "", "b"}));
    EXPECT_TRUE(splitStringToVector("", '|').empty());
    Texts pieces{"x"};
    // This form appends to the caller's vector and doesn't clear it first.
    splitStringToVector("y|z", '|', pieces);
    EXPECT_EQ(pieces, (Texts{"x", "y", "z"}));
}

TEST_F(Pickers, aColourPickerPostsOnVisibleAndHidesAfterAChoice)
{
    const std::string markup = "<root><HBox x='0' y='0' width='200' height='40' onVisible='shown()'/>"
                               "<colorSwatch x='0' y='0' width='20' height='20' color='red' onClick='mark(?*)'/>"
                               "<colorSwatch x='30' y='0' width='20' height='20' color='blue'/></root>";
    auto picker = build<qvlUIObjectColorPicker>(markup);
    ASSERT_EQ(picker->mSwatches.size(), 2u);
    // A second read must end with two swatches, not four.
    picker->loadFromMarkup(markup);
    EXPECT_EQ(picker->mSwatches.size(), 2u) << "markup read again reuses the swatches";
    // With nothing clicked yet, the colour read is the first swatch's.
    EXPECT_EQ(picker->getProperty("color"), "rgb(100%,0%,0%)");

    picker->setProperty("visible", "false");
    // The whole queue is compared, so this also shows that building the picker and reading its
    // markup twice posted nothing.
    EXPECT_EQ(view.master->delayedActions(), Texts{"shown()"}) << "posted whatever the value";
    EXPECT_FALSE(picker->isVisible());
    picker->setProperty("visible", "true");
    picker->setProperty("color", "green");
    picker->draw();
    // x 40 falls in the second swatch, which spans 30 to 50, hence index 1. The colour read
    // afterwards is that swatch's blue, not the green set before the click.
    EXPECT_TRUE(picker->mouseClicked(at(40, 10), true));
    EXPECT_EQ(picker->mSelectedIndex, 1);
    EXPECT_EQ(picker->getProperty("color"), "rgb(0%,0%,100%)");
    EXPECT_FALSE(picker->isVisible()) << "dismissed by the choice";

    auto staying = build<qvlUIObjectColorPicker>(
        "<root><HBox x='0' y='0' width='200' height='40' dismissOnClick='false'/>"
        "<colorSwatch x='0' y='0' width='20' height='20' color='red'/></root>");
    staying->draw();
    EXPECT_TRUE(staying->mouseClicked(at(10, 10), true));
    EXPECT_TRUE(staying->isVisible());
    auto empty = build<qvlUIObjectColorPicker>("<root><HBox x='0' y='0' width='20' height='20'/></root>");
    // With no swatches there is a fixed fallback colour. It is compared as text, and its last part
    // has no percent sign.
    EXPECT_EQ(empty->getProperty("color"), "rgb(100%,100%,0)");
}

TEST_F(Pickers, theColourStripDrawsItsCursorOnlyAtASwatch)
{
    auto strip = build<qvlUIObjectColorStrip>(
        "<root><HBox x='0' y='0' width='200' height='40' spacing='3'/><swatchCollection>"
        "<colorSwatch x='0' y='0' width='20' height='20' color='red'/>"
        "<colorSwatch x='30' y='0' width='20' height='20' color='blue'/></swatchCollection>"
        "<image x='0' y='0' width='10' height='10'/><image x='0' y='0' width='10' height='10'/></root>");
    // The swatches come from the swatchCollection element; the two images beside it become the
    // cursor and the alternate cursor.
    ASSERT_EQ(strip->mSwatches.size(), 2u);
    ASSERT_TRUE(strip->mCursor);
    ASSERT_TRUE(strip->mAlternateCursor);
    strip->mSelectedIndex = 1;
    strip->draw();
    const qvlRect swatch = strip->mSwatches[1]->mGeometry.absoluteRect;
    const qvlRect cursor = strip->mCursor->mGeometry.fixedRect;
    // The markup's spacing of 3 is the margin by which the cursor reaches past the swatch on each
    // side. Since y grows downwards, the bottom edge is 3 more, not less.
    EXPECT_EQ(cursor.left, swatch.left - 3);
    EXPECT_EQ(cursor.bottom, swatch.bottom + 3);
    strip->mSelectedIndex = 5;
    // The earlier draw left a rectangle here. Clearing it lets a width of 0 prove that this draw,
    // with index 5 and two swatches, placed no cursor.
    strip->mCursor->mGeometry.fixedRect = {};
    strip->draw();
    EXPECT_EQ(strip->mCursor->mGeometry.fixedRect.width(), 0) << "no swatch there: no cursor";
}

TEST_F(Pickers, theNavigatorHidesWhileTheWholeImageShowsAndWhilePrinting)
{
    auto navigator = build<qvlUIObjectNavigator>("<root><HBox x='10' y='10' width='150' height='120'/>"
                                                 "<image x='0' y='0' width='100%' height='100%'/></root>");
    ASSERT_TRUE(navigator->mNavigation);
    EXPECT_EQ(navigator->mImageRotation, 1) << "no imageRotation: 1";
    // The first four numbers tell which part of the image is visible, as fractions with 0, 0, 1, 1
    // the whole; then come the zoom and the rotation in degrees. The test changes the vector in
    // place, and the next draw reads the new values.
    auto area = std::make_shared<std::vector<double>>(std::vector<double>{0, 0, 1, 1, 1, 0});
    view.master->setVisibleAreaProvider(area, [](const std::shared_ptr<void>& owner) {
        return *static_cast<std::vector<double>*>(owner.get());
    });
    navigator->draw();
    EXPECT_FALSE(navigator->mActive) << "the whole image is visible";
    navigator->draw();
    EXPECT_FALSE(navigator->mActive) << "until the zoom changes";

    *area = {0.2, 0.2, 0.5, 0.5, 2, 90};
    // Drawing is what reads the area and updates the state. The zoom going from 1 to 2 with part
    // of the image visible makes the navigator active again, with the zoom kept as a percentage.
    navigator->draw();
    EXPECT_TRUE(navigator->mActive);
    EXPECT_EQ(navigator->mZoomPercent, 200);
    EXPECT_EQ(navigator->mPreviewRotation, 90);

    target.clear();
    navigator->draw();
    EXPECT_NE(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0})) << "part of the image: the navigator shows";
    // The flag is set through a free function and not on the fixture, so it must be turned off
    // again before the test goes on.
    setPrintRendering(true);
    target.clear();
    navigator->draw();
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0})) << "nothing drawn while printing";
    *area = {0, 0, 1, 1, 3, 90};
    // The area now shows the whole image at a new zoom, which would hide the navigator, but a draw
    // while printing leaves its state as it was. The same area takes effect at the first draw
    // after printing.
    navigator->draw();
    EXPECT_TRUE(navigator->mActive) << "printing: nothing looked at";
    setPrintRendering(false);
    navigator->draw();
    EXPECT_FALSE(navigator->mActive);

    // A press takes the control's drag, a move moves it, a release ends it.
    EXPECT_TRUE(navigator->mouseLeftButton(true, at(50, 50)));
    EXPECT_TRUE(navigator->isDraggingView());
    EXPECT_TRUE(navigator->mouseMoved(at(60, 55)));
    EXPECT_EQ(navigator->mNavigation->mLastPoint.x, 60);
    // The navigator spans 10 to 160 across and 10 to 130 down, so this point is well outside. The
    // release isn't taken, yet it still ends the drag.
    EXPECT_FALSE(navigator->mouseLeftButton(false, at(300, 300)));
    EXPECT_FALSE(navigator->isDraggingView()) << "a release outside ends the drag";
}

// The caption of the navigator's title bar follows the owner's
// magnification, which nothing but the navigator's own drawing sets: the
// view's zoom, truncated to a whole percent.
TEST_F(Pickers, theNavigatorsTitleShowsTheViewsZoom)
{
    auto navigator = build<qvlUIObjectNavigator>(wideToUtf8String(kNavigationThumbnailMarkup));
    ASSERT_TRUE(navigator->mTitleBar);
    ASSERT_TRUE(navigator->mTitleBar->caption());
    // Starts empty and is filled before each draw, since drawing is what asks for the area.
    auto area = std::make_shared<std::vector<double>>();
    view.master->setVisibleAreaProvider(area, [](const std::shared_ptr<void>& owner) {
        return *static_cast<std::vector<double>*>(owner.get());
    });
    struct Case {
        double zoom;
        const char* title;
    };
    // Percentages are cut, not rounded: 0.999 gives 99.9 and shows 99%, 0.125 gives 12.5 and shows
    // 12%. Only part of the image is visible in each case, so the navigator stays active even at
    // zoom 1.
    const Case cases[] = {{4, "400%"}, {0.999, "99%"}, {1, "100%"}, {0.125, "12%"}, {5.5, "550%"}};
    std::vector<std::vector<std::uint8_t>> captions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        *area = {0.25, 0.25, 0.5, 0.5, c.zoom, 0};
        target.clear();
        navigator->draw();
        EXPECT_TRUE(navigator->mActive);
        EXPECT_EQ(navigator->mTitleBar->caption()->getText(), c.title);
        // The title bar's strip as drawn: the caption's own pixels.
        const qvlRect bar = navigator->mTitleBar->mGeometry.absoluteRect;
        // An empty strip would make the comparison of pixels below meaningless.
        ASSERT_GT(bar.width(), 100);
        const std::vector<std::uint8_t> all = target.pixels();
        // Copies red, green and blue of the bar's pixels and leaves out the fourth channel. The
        // 400 in the index is the target's width, so it must change with the fixture's size.
        std::vector<std::uint8_t> strip;
        for (int y = int(bar.top); y < int(bar.bottom); ++y)
            for (int x = int(bar.left); x < int(bar.right); ++x)
                for (int k = 0; k < 3; ++k)
                    strip.push_back(all[(std::size_t(y) * 400 + std::size_t(x)) * 4 + std::size_t(k)]);
        // Comparing with all earlier strips, not just the last, also catches a caption whose text
        // has changed while its drawn image is an old one.
        for (const auto& earlier : captions)
            EXPECT_TRUE(strip != earlier) << "each zoom draws a caption of its own";
        captions.push_back(strip);
        if (c.zoom == 4) (void)target.savePng(test::screenshotPath("navigator-title-400.png"));
    }
}

TEST_F(Pickers, dialogsSpacersAndStickers)
{
    auto dialog = build<qvlUIObjectDialog>("<root><HBox x='0' y='0' width='200' height='100'/></root>");
    EXPECT_FALSE(dialog->mouseLeftButton(true, at(50, 50))) << "a press on the body goes on below";
    EXPECT_FALSE(dialog->mouseClicked(at(50, 50), true));
    dialog->mouseLeftButton(false, at(50, 50));

    auto spacer = build<qvlUIObjectSpacer>("<root><HBox x='0' y='0' width='50' height='10' dynamic='true'/></root>");
    EXPECT_TRUE(spacer->isDynamic());
    target.clear();
    spacer->draw();
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0})) << "a spacer is never drawn";
    // Though nothing is drawn, the spacer still has its width, which is what it adds to a layout.
    EXPECT_EQ(spacer->getBounds(true).width(), 50);

    auto sticker = build<qvlUIObjectSticker>("<root><HBox x='0' y='0' width='50' height='50'/></root>");
    EXPECT_FALSE(sticker->mouseLeftButton(false, at(10, 10))) << "a release is ignored";
    // Once draggable, the sticker takes the press and is anchored to the image until the release.
    // The release ends that but still returns false, as it does without a drag.
    sticker->mDraggable = true;
    EXPECT_TRUE(sticker->mouseLeftButton(true, at(10, 10)));
    EXPECT_TRUE(sticker->isImageAnchored());
    EXPECT_FALSE(sticker->mouseLeftButton(false, at(10, 10)));
    EXPECT_FALSE(sticker->isImageAnchored());
    const uiColor before = sticker->mColor;
    sticker->setProperty("color", "red");
    EXPECT_EQ(sticker->mColor, before);
}

// The button knows its picker only by the id in its colorPicker attribute, so both are put in one
// group and the picker is given that id by hand.
TEST_F(Pickers, aSwatchButtonOpensItsPickerAndTheStripCountsOnlyShownImages)
{
    auto group = std::make_shared<qvlUIGroup>(view.master);
    auto picker = build<qvlUIObjectColorPicker>("<root><HBox x='0' y='100' width='200' height='40' visible='false' "
                                                "onVisible='shown()'/></root>");
    picker->mId = "palette";
    group->addObject(picker, nullptr);
    auto button = build<qvlUIObjectColorSwatch>("<root><HBox x='0' y='0' width='40' height='20' colorPicker='palette'/>"
                                                "<colorSwatch x='0' y='0' width='40' height='20' color='red' "
                                                "onClick='swatch()'/></root>");
    group->addObject(button, nullptr);
    button->draw();
    // Makes sure the picker is hidden right before the click, so that its being visible afterwards
    // is the click's doing.
    picker->setVisible(false);
    EXPECT_TRUE(button->mouseClicked(at(10, 10), true));
    EXPECT_TRUE(picker->isVisible()) << "the swatch opened its picker";
    button->setProperty("color", "blue");
    // A colour set on the button is passed on to the swatch inside it.
    EXPECT_EQ(button->mSwatch->mColor, parseColor("blue"));

    auto strip = build<qvlUIObjectImageStrip>(
        "<root><HBox x='0' y='0' width='200' height='20' imageIds='a|b'/><imageCollection>"
        "<image x='0' y='0' width='16' height='16' onClick='first()'/>"
        "<image x='0' y='0' width='16' height='16' onClick='second()'/></imageCollection></root>");
    ASSERT_EQ(strip->mImages.size(), 2u);
    // The names are cut from imageIds at each bar and belong to the images by position, so showing
    // "b" alone hides the first image.
    EXPECT_EQ(strip->mImageNames, (Texts{"a", "b"}));
    strip->showImages({"b"});
    // An index no image has, so a click that selects nothing can be told from one that selects
    // image 0.
    strip->mSelectedIndex = 7;
    strip->draw();
    // Set after the draw, so that the point (5, 5) lies in the first image alone. Whether the
    // click counts then depends on that image's visibility.
    strip->mImages[0]->mGeometry.absoluteRect = {0, 0, 16, 16};
    strip->mImages[1]->mGeometry.absoluteRect = {0, 100, 16, 116};
    strip->mouseClicked(at(5, 5), true);
    EXPECT_EQ(strip->mSelectedIndex, 7) << "a hidden image never takes the click";
    strip->mImages[0]->setVisible(true);
    strip->mouseClicked(at(5, 5), true);
    EXPECT_EQ(strip->mSelectedIndex, 0) << "a shown one does";
}

// The base image is held apart from the box's list, which leaves the animated image as the list's
// only entry. release() must let go of the base image too.
TEST_F(Pickers, theAnimationKeepsItsBaseAndAnimatedImages)
{
    auto animation = build<qvlUIObjectAnimation>(
        "<root><HBox x='0' y='0' width='40' height='40'/><baseImage x='0' y='0' width='40' height='40'/>"
        "<animatedImage x='0' y='0' width='40' height='40' source='busy'/></root>");
    EXPECT_TRUE(animation->mBaseImage);
    EXPECT_TRUE(animation->mHasAnimation);
    ASSERT_EQ(animation->mImages.size(), 1u) << "the base image is not one of the box's images";
    EXPECT_EQ(animation->mAnimatedImage, animation->mImages.front());
    animation->draw();
    animation->release();
    EXPECT_FALSE(animation->mBaseImage);
}

} // namespace
