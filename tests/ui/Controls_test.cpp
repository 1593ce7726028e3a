// The simple controls: scroll bars and the scroller, buttons, check boxes
// and toggles, radio controls, the progress bar (drawn for real), the title
// bar and the animated image on a fake clock.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>

#include "BoxTestSupport.h"
#include "support/TempRoot.h"
#include "support/TiffFile.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/RadioControl.h"
#include "ui/objects/ScrollBar.h"
#include "ui/renders/AnimatedImage.h"
#include "ui/renders/ProgressBar.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"
#include "ui/widgets/LayerWidget.h"
#include "ui/widgets/TitleBar.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// The members are ready when the constructor body runs, so the master can be given the resources
// folder there. The tests write their pictures to its assets folder and name them in markup by
// file name alone.
struct Controls : testing::Test {
    Controls() { view.master->setResourcesFolder(resources.string()); }
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    // Takes a whole <root> document and makes an object without an owner. Pictures are not needed
    // at this point, but they must be on disk before the object's first draw.
    template <class Object>
    std::shared_ptr<Object> build(const std::string& markup)
    {
        auto object = std::make_shared<Object>(view.master, nullptr);
        object->loadFromMarkup(markup);
        return object;
    }
    // Adds a bar to an existing box from attributes alone. The bar starts with a visible ratio of
    // 1, so a test has to lower the ratio before there is anything to scroll, and call drawBar
    // before it reads the thumb.
    std::shared_ptr<qvlUIScrollBarInRect> bar(const std::shared_ptr<qvlUIObjectRect>& owner, const std::string& attributes)
    {
        auto made = makeUIScrollBarInRect(view.master, owner);
        const test::Markup markup("<scrollBar " + attributes + "/>");
        owner->addRender(made, markup.element());
        return made;
    }
    qvlViewPoint at(float x, float y) const { return qvlViewPoint(x, y, false, false, view.master); }
    // A failed assertion here leaves only this helper. The calling test is marked as failed but
    // goes on.
    static void png(const fs::path& path, int w, int h, std::array<std::uint8_t, 4> colour)
    {
        ASSERT_TRUE(test::writePng(path, w, h, 4, test::solidPixels(w, h, colour)));
    }

    test::GLTarget target{300, 120};
    test::MasterFixture view{300, 120};
    fs::path resources = test::freshDir("resources");
};

} // namespace

// First in this program: the process-wide id counter starts here.
TEST_F(Controls, barsGiveOwnersWithoutIdANamedFocus)
{
    // The ids asserted below start at 100. A test that ran earlier and named an object would shift
    // them, so this test has to stay ahead of the others.
    auto group = std::make_shared<test::RecordingGroup>();
    auto first = test::makeBox(view.master, "x='0' y='0' width='200' height='20'");
    auto second = test::makeBox(view.master, "x='0' y='40' width='200' height='20'");
    first->setGroup(group);
    second->setGroup(group);
    for (const auto& [box, expected] : {std::pair{first, "namedObject100"}, {second, "namedObject101"}}) {
        auto scroll = bar(box, "x='0' y='0' width='200' height='16'");
        // The ratio makes the bar scrollable and drawBar places the thumb. Both must happen before
        // the press, which aims 2 pixels inside the thumb's corner.
        scroll->setVisibleRatio(0.5f);
        scroll->drawBar();
        const qvlRect& thumb = scroll->thumbRect();
        EXPECT_TRUE(scroll->mouseLeftButton(true, at(float(thumb.left + 2), float(thumb.top + 2))));
        // The box was given no id in its markup. The press creates one, because the group records
        // its focused object by id.
        EXPECT_EQ(box->mId, expected);
        EXPECT_EQ(group->mFocusedObject, expected);
        scroll->mouseLeftButton(false, at(float(thumb.left + 2), float(thumb.top + 2)));
        EXPECT_FALSE(scroll->mouseLeftButton(true, at(250, 110))) << "a press elsewhere";
        EXPECT_EQ(group->mFocusedObject, "") << "gives the focus up";
    }
}

TEST_F(Controls, visibleRatioStepsAndPages)
{
    auto owner = test::makeBox(view.master, "x='0' y='0' width='300' height='120'");
    auto scroll = bar(owner, "x='0' y='0' width='200' height='16'");
    EXPECT_FALSE(scroll->isVisible()) << "everything fits";
    // The return value tells whether the bar appeared or went away, not whether the ratio changed:
    // 1 to 0.5 returns true, 0.5 to 0.4 returns false.
    EXPECT_TRUE(scroll->setVisibleRatio(0.5f));
    EXPECT_TRUE(scroll->mVisibilityChanged) << "0.5 after 1: the bar appears";
    EXPECT_FALSE(scroll->setVisibleRatio(0.4f)) << "0.4 after 0.5: no change of visibility";
    EXPECT_FALSE(scroll->mVisibilityChanged);
    EXPECT_FLOAT_EQ(scroll->mMaxValue, 1);
    // A comparison with a NaN is false, so a plain range check would let it through. It is stored
    // as 1, which hides the bar and therefore counts as a change.
    EXPECT_TRUE(scroll->setVisibleRatio(std::nanf(""))) << "not a number: everything fits, the bar goes";
    EXPECT_EQ(scroll->mVisibleRatio, 1);
    scroll->setVisibleRatio(0.5f);

    // Track presses page by a fifth towards the press.
    scroll->drawBar();
    const qvlRect t = scroll->thumbRect();
    EXPECT_GE(t.width(), 10);
    EXPECT_EQ(t.height(), scroll->trackRect().height() - 4) << "4 px thinner than the track";
    // One page is 0.2. The press at the left end of the track goes from 0.9 to 0.7, and the one at
    // the right end would reach 1.1 and is held at 1.
    scroll->mValue = 0.9f;
    EXPECT_TRUE(scroll->mouseClicked(at(1, 8), true));
    EXPECT_FLOAT_EQ(scroll->mValue, 0.7f);
    scroll->mValue = 0.9f;
    // The value was set directly, so the bar is drawn again to move the thumb there. A press that
    // hit the thumb would start a drag instead of paging.
    scroll->drawBar();
    scroll->mouseClicked(at(199, 8), true);
    EXPECT_FLOAT_EQ(scroll->mValue, 1.0f) << "clamped";

    // Arrow buttons step by a twentieth.
    png(resources / "assets" / "minus.png", 16, 16, {200, 0, 0, 255});
    png(resources / "assets" / "plus.png", 16, 16, {0, 200, 0, 255});
    auto arrows = bar(owner, "x='0' y='30' width='200' height='16' minusButton='minus.png' plusButton='plus.png' "
                             "change='scrolled()'");
    arrows->setVisibleRatio(0.5f);
    arrows->drawBar();
    auto received = test::receiveActions(*view.master);
    // A full click at the given x, at the middle of a bar that covers y 30 to 46. x = 195 falls on
    // the plus button at the right end and x = 5 on the minus button at the left.
    const auto value = [&](float x) {
        arrows->mouseLeftButton(true, at(x, 38));
        arrows->mouseLeftButton(false, at(x, 38));
        return arrows->mValue;
    };
    EXPECT_FLOAT_EQ(value(195), 0.05f);
    EXPECT_FLOAT_EQ(value(195), 0.1f);
    EXPECT_FLOAT_EQ(value(5), 0.05f);
    EXPECT_FLOAT_EQ(value(5), 0.0f);
    EXPECT_FLOAT_EQ(value(5), 0.0f) << "clamped at 0";
    // Five clicks leave one entry, since they all post the same text.
    EXPECT_EQ(view.master->delayedActions(), (std::vector<std::string>{"scrolled()"}))
        << "the change as it stands (the queue keeps one of a kind)";
    (void)target.savePng(test::screenshotPath("scroll-bars.png"));
}

TEST_F(Controls, aThumbWithoutTravelScrollsNothing)
{
    auto owner = test::makeBox(view.master, "x='0' y='0' width='300' height='120'");
    auto sticky = bar(owner, "x='0' y='0' width='200' height='16'");
    sticky->mSticky = true;
    // The ratio is left at 1, so the thumb has nowhere to go and travel() is 0.
    sticky->drawBar();
    EXPECT_EQ(sticky->travel(), 0);
    const qvlRect t = sticky->thumbRect();
    ASSERT_TRUE(sticky->mouseClicked(at(float(t.left + 5), 8), true));
    EXPECT_TRUE(sticky->isDragging());
    // A drag turns the pointer's distance into a share of the travel. With a travel of 0, a plain
    // division would give infinity or NaN, so the value must stay a finite 0.
    EXPECT_TRUE(sticky->mouseMoved(at(150, 8)));
    EXPECT_TRUE(std::isfinite(sticky->mValue));
    EXPECT_EQ(sticky->mValue, 0) << "nothing to scroll";
}

TEST_F(Controls, theScrollersValueIsItsBars)
{
    auto scroller = build<qvlUIObjectScroller>("<root><HBox width='200' height='30'/><scrollBar height='16'/>"
                                               "<textField text='0'/></root>");
    ASSERT_NE(scroller->mHorizontalScrollBar, nullptr);
    scroller->mHorizontalScrollBar->mValue = 0.25f;
    EXPECT_EQ(scroller->getProperty("value"), "0.25");
    // The setter stores 2 as it stands and the limit is applied only in getProperty. Code that
    // reads mValue directly can therefore see a value above 1.
    scroller->setProperty("value", "2");
    EXPECT_FLOAT_EQ(scroller->mHorizontalScrollBar->mValue, 2.0f) << "not clamped when set";
    EXPECT_EQ(scroller->getProperty("value"), "1") << "clamped when read";
    EXPECT_TRUE(scroller->mTextFields[0]->getUserFlag());
}

TEST_F(Controls, buttonsAndCheckBoxesAnswerTheirSelection)
{
    png(resources / "assets" / "box_off.png", 12, 12, {90, 90, 90, 255});
    png(resources / "assets" / "box_on.png", 12, 12, {0, 160, 0, 255});
    const std::string check = "<root><HBox x='10' y='10' width='40' height='20' onRelease='picked(?*)' toggle='true'/>"
                              "<image source='box_off.png' down='box_on.png'/></root>";
    auto box = build<qvlUIObjectCheckBox>(check);
    // The first draw loads the pictures. A button without one cannot be selected, so the clicks
    // below depend on this draw.
    box->draw();
    ASSERT_TRUE(box->mImages[0]->hasImage());
    EXPECT_EQ(box->getInfoText(), "false");
    EXPECT_EQ(box->getValueText(), "0");
    auto received = test::receiveActions(*view.master);
    box->mouseLeftButton(true, at(20, 20));
    box->mouseLeftButton(false, at(20, 20));
    EXPECT_EQ(box->getInfoText(), "true");
    EXPECT_EQ(box->getValueText(), "1");
    // ?* is expanded to the info text after the change, so the action carries "true". The prefix
    // in the queued text is the redraw request, which a swatch's action goes without.
    EXPECT_EQ(view.master->delayedActions(), (std::vector<std::string>{"~setNeedsDisplay~picked(true)"}));
    box->mouseLeftButton(true, at(20, 20));
    EXPECT_EQ(box->getProperty("selected"), "false") << "a toggle's second press";

    for (const auto& [value, selected] :
         {std::pair{"1", true}, {"true", true}, {"TRUE", false}, {"yes", false}, {"", false}}) {
        SCOPED_TRACE(value);
        // The selection is cleared before each value, so a row that should not select cannot pass
        // or fail on what the row before it left behind.
        box->setProperty("selected", "0");
        box->setProperty("selected", value);
        EXPECT_EQ(box->isSelected(), selected);
    }

    // The same pictures without toggle: the selection lasts only from press to release, whereas
    // the check box above keeps it until the next press.
    auto plain = build<qvlUIObjectButton>("<root><HBox x='10' y='40' width='40' height='20'/>"
                                          "<image source='box_off.png' down='box_on.png'/></root>");
    plain->draw();
    plain->mouseClicked(at(20, 50), true);
    EXPECT_TRUE(plain->isSelected()) << "while pressed";
    plain->mouseClicked(at(20, 50), false);
    EXPECT_FALSE(plain->isSelected());

    auto bare = build<qvlUIObjectButton>("<root><HBox width='10' height='10'/></root>");
    bare->setSelected(true);
    EXPECT_EQ(bare->getProperty("selected"), "false") << "no image: never selected";

    auto early = build<qvlUIObjectButton>(check);
    // There is no picture to change before the first draw, so the request is only remembered in
    // mDisablePending and carried out by draw().
    early->setEnabled(false);
    EXPECT_TRUE(early->mDisablePending);
    early->draw();
    EXPECT_EQ(early->mImages[0]->widget()->state(), 4) << "disabled at its first draw";
    // Keeping the picture from before the second draw shows whether it was loaded again: a reload
    // would replace it with another one.
    const auto downPicture = early->mImages[0]->widget()->stateImage(2);
    early->draw();
    EXPECT_EQ(early->mImages[0]->widget()->stateImage(2), downPicture) << "a disabled box reads no file again";
    early->setEnabled(true);
    EXPECT_EQ(early->mImages[0]->widget()->state(), 1);
    // The selected attribute has the same timing problem as the early disable: it is read before
    // the picture exists and must still show after the first draw.
    auto selectedToggle = build<qvlUIObjectButton>(
        "<root><HBox width='40' height='20' toggle='true' selected='true'/><image source='box_off.png' "
        "down='box_on.png'/></root>");
    selectedToggle->draw();
    EXPECT_TRUE(selectedToggle->isSelected()) << "shown selected from its first draw";
}

TEST_F(Controls, radioControlsSelectOneAndPostItsData)
{
    auto radio = build<qvlUIObjectRadioControl>(
        "<root><HBox x='0' y='0' width='200' height='60' onChanged='chose(?*)'/>"
        "<radioButton x='0' y='0' width='100' height='20' text='One' data='1'/>"
        "<radioButton x='0' y='20' width='100' height='20' text='Two' selected='true'/>"
        "<radioButton x='0' y='40' width='100' height='20'/></root>");
    ASSERT_EQ(radio->buttons().size(), 3u);
    // mSelection counts from 0, so the second button is 1. It carries no data attribute, which is
    // why the info text falls back to its label.
    EXPECT_EQ(radio->mSelection, 1) << "the marked button";
    EXPECT_EQ(radio->getInfoText(), "Two") << "no data: the label's text";
    auto received = test::receiveActions(*view.master);
    // y = 5 falls in the first button, which covers y 0 to 20. The action posts that button's
    // data, "1", and not its index, which is 0.
    EXPECT_TRUE(radio->mouseClicked(at(10, 5), true));
    EXPECT_EQ(radio->getCheckedButton(), radio->buttons()[0]);
    EXPECT_FALSE(radio->buttons()[1]->isSelected());
    EXPECT_FALSE(radio->mouseClicked(at(10, 5), false)) << "a release changes nothing";
    EXPECT_EQ(view.master->delayedActions(), (std::vector<std::string>{"chose(1)"}));

    radio->selectByText("Two");
    EXPECT_EQ(radio->getCheckedButton(), radio->buttons()[1]);
    // An unknown label keeps the present selection, unlike selectIndex(-1), which clears it.
    radio->selectByText("Three");
    EXPECT_EQ(radio->mSelection, 1) << "no such label: nothing changes";
    radio->selectIndex(-1);
    EXPECT_EQ(radio->getCheckedButton(), nullptr);
    EXPECT_EQ(radio->getInfoText(), "");
    // 3 is one past the last of the three buttons, so no button may be looked up for it.
    radio->selectIndex(3);
    EXPECT_EQ(radio->getCheckedButton(), nullptr);
    EXPECT_EQ(radio->buttons()[2]->label(), nullptr) << "no text, no label";
    // Drawing has to cope with no selection and with a button that has no label.
    radio->draw();
}

TEST_F(Controls, aProgressBarFillsItsShareOfTheTrack)
{
    auto box = build<qvlUIObjectRect>(
        "<root><HBox x='10' y='10' width='200' height='20' color='rgba(0%,0%,0%,0%)'/>"
        "<progressBar width='100%' height='100%' range='200' value='50' showPercentage='true' color='rgb(0%,100%,0%)' "
        "background='rgb(50%,50%,50%)'/></root>");
    // The markup's progress bar ends up as the box's background render, so it is fetched from
    // there. The cast gives null if another kind of render was made.
    auto bar = std::dynamic_pointer_cast<qvlUIProgressBar>(box->mBackground);
    ASSERT_NE(bar, nullptr);
    box->draw();
    EXPECT_EQ(bar->percentText(), "25%");
    const qvlRect& fill = bar->barRect();
    // The track is set in by 4 pixels on each side of the box, from 14 to 206. A quarter of these
    // 192 pixels is 48, so the fill ends at 62.
    const double trackLeft = 10 + 4, trackRight = 210 - 4;
    EXPECT_DOUBLE_EQ(fill.left, trackLeft);
    EXPECT_DOUBLE_EQ(fill.right, trackLeft + (trackRight - trackLeft) / 4) << "a quarter along the track";
    const int y = 20, end = int(fill.right);
    // Two pixels to either side of the fill's end stay clear of a blended edge. A quarter of 255
    // is 63.75, hence 64 for the unfilled part.
    EXPECT_EQ(target.pixel(end - 2, y)[1], 255) << "filled";
    EXPECT_NEAR(target.pixel(end + 2, y)[1], 64, 1) << "the dark track: a quarter of the colour";
    // The area right of the box is searched for a strong red channel. The green fill has none and
    // the grey background has only half, so a hit can only be the text.
    bool percentInk = false;
    for (int x = 211; x < 268; ++x)
        for (int row = 11; row < 30; ++row) percentInk = percentInk || target.pixel(x, row)[0] > 200;
    EXPECT_TRUE(percentInk) << "the percentage stands right of the bar";
    (void)target.savePng(test::screenshotPath("progress-bar.png"));

    // A range of 0 is raised to 1, so the share never divides by zero. The value is cut to a whole
    // number, 33.9 to 33, and is not limited to the range.
    auto odd = build<qvlUIObjectRect>("<root><HBox/><progressBar range='0' value='33.9'/></root>");
    auto oddBar = std::static_pointer_cast<qvlUIProgressBar>(odd->mBackground);
    EXPECT_EQ(oddBar->mRange, 1);
    EXPECT_EQ(oddBar->mValue, 33);
}

TEST_F(Controls, theTitleBarsButtonAndCaption)
{
    // The hide button takes one picture for each of its three states, and they must be there
    // before the bar is drawn.
    for (const char* state : {"up", "down", "over"})
        ASSERT_TRUE(test::writeSolidTiff(resources / "assets" / (std::string("hide_") + state + ".tif"), 16, 16,
                                         {255, 255, 255, 255}));
    png(resources / "assets" / "toolbar" / "fullscreen.png", 16, 16, {0, 0, 0, 255});
    auto owner = test::makeBox(view.master, "x='0' y='0' width='300' height='24'");
    // With updateType set to magnification, the caption shows this value in place of the text
    // "Title". It is cut and not rounded, so 99.9 reads "99%".
    owner->mMagnification = 99.9f;
    auto titleBar = makeTitleBar(view.master, owner);
    const test::Markup markup("<titleBar hideButton='true' maximizeButton='true' text='Title' "
                              "updateType='magnification' background='rgb(20%,20%,60%)' x='0'/>");
    owner->addRender(titleBar, markup.element());
    // The rectangle is top, left, bottom, right: a bar 300 wide and 24 high.
    titleBar->mGeometry.setFixedRect({0, 0, 24, 300}, false);
    titleBar->drawTitleBar();
    // The button is centred in the height, (24 - 16) / 2 = 4. With a margin of 2 its right edge is
    // 300 - 4 = 296, and its left edge is 280.
    EXPECT_EQ(titleBar->buttonBox(), (qvlRect{4, 280, 20, 296})) << "16 x 16, 2 x margin from the right";
    ASSERT_NE(titleBar->mHideButton, nullptr);
    // The markup asks for both buttons. They would share the same place, and the hide button wins.
    EXPECT_EQ(titleBar->mMaximizeButton, nullptr) << "only the hide button";
    EXPECT_EQ(titleBar->mHideButton->mViewRect, (qvlRect{4, 280, 20, 296}));
    EXPECT_EQ(titleBar->caption()->getText(), "99%");
    EXPECT_EQ(titleBar->caption()->mGeometry.xExpr, "8");
    EXPECT_EQ(titleBar->caption()->mGeometry.absoluteRect.left, 10) << "8 and the margin";
    (void)target.savePng(test::screenshotPath("title-bar.png"));

    // (288, 12) is the centre of the button box. The owner is hidden by the press itself, before
    // the release arrives.
    EXPECT_TRUE(titleBar->mouseLeftButton(true, at(288, 12)));
    EXPECT_FALSE(owner->mActive) << "the hide button hides the owner";
    EXPECT_EQ(titleBar->mHideButton->state(), 1);
    titleBar->mouseLeftButton(false, at(288, 12));
    EXPECT_EQ(titleBar->mHideButton->state(), 2);
}

// The clock is the last member, so it is destroyed first and the timer service no longer calls
// into it while the box, the view and the target are torn down.
struct Animation : Controls {
    // Writes f0.png, f1.png and so on, the names the animation is built from. properties.xml is
    // written only when text is given, so a test can also cover a folder without one.
    void frames(const fs::path& folder, int count, const std::string& properties)
    {
        for (int i = 0; i < count; ++i)
            png(folder / (std::string("f") + std::to_string(i) + ".png"), 8, 8, {40, 80, 120, 255});
        if (!properties.empty()) test::writeFile(folder / "properties.xml", properties);
    }
    // Only f0.png is named in the markup, and the other frames are found beside it. drawImage
    // loads them, so frames() can be checked before start(). Each call replaces box with a new
    // one.
    std::shared_ptr<qvlUIAnimatedImage> make(const fs::path& folder)
    {
        box = test::makeBox(view.master, "x='0' y='0' width='50' height='50'");
        auto image = makeUIAnimatedImage(view.master, box);
        const test::Markup markup("<animatedImage source='" + (folder / "f0.png").string() + "'/>");
        box->addRender(image, markup.element());
        image->drawImage();
        return image;
    }
    std::shared_ptr<qvlUIObjectRect> box;
    test::FakeTimerClock clock;
};

TEST_F(Animation, framesFollowTheClock)
{
    const fs::path folder = test::freshDir("busy");
    frames(folder, 3, "<properties version='1' loop='true' timeLength='0.3'/>");
    auto image = make(folder);
    ASSERT_EQ(image->frames().size(), 3u);
    // The box lays out the renders in its lists, so the image has to be in mImages for the two
    // passes to reach it. Loading on each pass would leave more than 3 frames.
    box->mImages.push_back(image);
    box->layoutRenders();
    box->layoutRenders();
    EXPECT_EQ(image->frames().size(), 3u) << "laid out again: the frames are loaded once";
    EXPECT_NEAR(image->mTimeLength, 0.3, 1e-6);
    image->start();
    EXPECT_TRUE(image->hasTimer());
    EXPECT_EQ(image->frameIndex(), -1) << "nothing until the first tick";
    // Three frames in 0.3 s give 0.1 s each. The clock reads 0.02, 0.15, 0.25 and 0.35 s at the
    // four checks, and the last wraps to 0.05 s, which is frame 0 again.
    clock.advance(20);
    EXPECT_EQ(image->frameIndex(), 0);
    clock.advance(130);
    EXPECT_EQ(image->frameIndex(), 1) << "at 0.15 s";
    clock.advance(100);
    EXPECT_EQ(image->frameIndex(), 2);
    clock.advance(100);
    EXPECT_EQ(image->frameIndex(), 0) << "looped";

    image->fadeOut(1);
    int ticks = 0;
    // The limit of 100 ticks ends the loop even if the fade never stops its timer. At 20 ms a tick
    // the second takes 50 ticks, with one more allowed for the last step.
    while (image->hasTimer() && ticks < 100) {
        clock.advance(20);
        ++ticks;
        if (ticks == 25) {
            // 25 ticks are 0.5 s, and half of 255 is 127.5, so the tolerance allows for the cut
            // and for a small lag.
            EXPECT_NEAR(image->mOpacity, 127, 1) << "half way";
        }
    }
    EXPECT_LE(image->mOpacity, 5) << "about 0 after the second";
    EXPECT_GE(ticks, 50);
    EXPECT_LE(ticks, 51) << "the fade is over: the timer stops";
    image->releaseTexture();
}

TEST_F(Animation, defaultsOneShotsAndPassesOfNoLength)
{
    const fs::path loose = test::freshDir("loose");
    frames(loose, 2, "");
    auto looping = make(loose);
    looping->start();
    clock.advance(20);
    // Without properties, two frames share a pass of 0.5 s, 0.25 s each: 0.3 s falls in frame 1,
    // and 0.6 s wraps to 0.1 s, in frame 0.
    clock.advance(280);
    EXPECT_EQ(looping->frameIndex(), 1) << "0.5 s a pass without properties";
    clock.advance(300);
    EXPECT_EQ(looping->frameIndex(), 0) << "and it loops at 0.5 s";
    looping->releaseTexture();
    EXPECT_FALSE(looping->hasTimer()) << "a released animation keeps no timer";

    const fs::path once = test::freshDir("once");
    frames(once, 3, "<p timeLength='0.3'/>");
    auto oneShot = make(once);
    oneShot->start();
    // One jump of 0.6 s is twice the length of the pass. The index has to be held at the last
    // frame, 2, and must not run past the end.
    clock.advance(600);
    EXPECT_EQ(oneShot->frameIndex(), 2) << "without loop it stays on its last frame";
    oneShot->releaseTexture();

    const fs::path still = test::freshDir("still");
    // With a length of 0 the position in the pass cannot be found by division, so frame 0 is
    // shown, even though loop is set.
    frames(still, 3, "<p loop='true' timeLength='0'/>");
    auto none = make(still);
    none->start();
    clock.advance(20);
    EXPECT_EQ(none->frameIndex(), 0) << "a pass of no length shows frame 0";
    // The same holds for the fade: the first tick after it sets the opacity to 0 and stops the
    // timer.
    none->fadeOut(0);
    clock.advance(20);
    EXPECT_EQ(none->mOpacity, 0);
    EXPECT_FALSE(none->hasTimer()) << "a fade of no length ends at once";
    none->releaseTexture();

    // Uses the "once" folder again, whose frames are still on disk. Only start() sets up a timer,
    // so drawing alone must not.
    auto idle = make(once);
    idle->draw();
    EXPECT_FALSE(idle->hasTimer()) << "never started: no timer, nothing drawn";
    idle->releaseTexture();
}
