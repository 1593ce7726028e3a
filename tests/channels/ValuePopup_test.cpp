// The point value popup: each field's check as text is typed, the window
// opened for a point with its ranges, and what OK and CANCEL leave behind.
#include <gtest/gtest.h>

#include "ChannelsFixture.h"
#include "channels/curves/FlexoValueEditWindow.h"

namespace orvane {
namespace {

// A wrong result is printed with the typed text as its label, which tells the rows apart.
TEST(ValueCheck, typedTextIsCheckedAgainstItsRange)
{
    struct Case {
        std::string text;
        float minimum, maximum;
        bool valid;
        std::string kept;
        std::string message;
    };
    // The wording depends on the range: with two different limits the message names both, and with
    // equal limits, as in the 100 to 100 rows, it says that the value can only be that one.
    const std::string between = "Must be between 10.1 And 19.9";
    // Text that is out of range is kept as typed and only reported, so 25 stays in the field. Only
    // a stray letter changes the text, and what is left is then checked.
    const Case cases[] = {
        {"25", 10.1f, 19.9f, false, "25", between},
        {"15", 10.1f, 19.9f, true, "15", ""},
        {"19.9", 10.1f, 19.9f, true, "19.9", ""},  // the limits are inclusive
        {"", 10.1f, 19.9f, false, "", between},
        {"1a", 0, 100, true, "1", ""},              // a letter before the cursor goes
        {"12x", 0, 100, true, "12", ""},
        {"  50", 0, 100, true, "  50", ""},         // blanks before the number are read past
        {"-", 0, 100, true, "-", ""},                // a lone sign reads 0
        {"99", 100, 100, false, "99", "Can only be 100"},
        {"100", 100, 100, true, "100", ""},
    };
    for (const Case& c : cases) {
        // The cursor is put at the end, where it stands after the last key. For 12x it is 3, the x
        // just before it is dropped, and the remaining 12 is checked against 0 to 100.
        const FlexoValueCheck check = checkFlexoValueText(c.text, int(c.text.size()), c.minimum, c.maximum);
        EXPECT_EQ(check.valid, c.valid) << c.text;
        EXPECT_EQ(check.text, c.kept) << c.text;
        EXPECT_EQ(check.message, c.message) << c.text;
    }
}

struct ValuePopup : testing::Test, test::ChannelsFixture {
    void SetUp() override
    {
        image = openFivePointCurveEditor();
        ASSERT_TRUE(dialog());
        runInputFieldPass(); // the main loop's pass: FLTK is its thread's from here
    }
    std::shared_ptr<qvlImg> image;
};

// The allowed percents stop a tenth short of 10 and of 20, so the edited point cannot land on a
// neighbour's percent.
TEST_F(ValuePopup, aMiddlePointTakesPercentsBetweenItsNeighbours)
{
    // Points count from 0, so 2 is the middle one of the five.
    route("editFlexoProcessPercentageStart(2)");
    FlexoValueEditWindow* popup = dialog()->mValueWindow.get();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->window()) << "no FLTK window: is the test running on a display of its own?";
    EXPECT_EQ(curveValueWindow(), popup);
    EXPECT_TRUE(dialog()->mBoxOpen);
    EXPECT_TRUE(dialog()->getObject("mask")->isVisible());
    EXPECT_EQ(popup->valueText(), "30");
    EXPECT_EQ(popup->percentText(), "15");
    EXPECT_EQ(popup->width, 300);
    EXPECT_EQ(popup->height, 200);

    popup->typePercent("25");
    EXPECT_EQ(popup->message(), "Must be between 10.1 And 19.9");
    EXPECT_FALSE(popup->okActive());
    EXPECT_EQ(popup->okColour(), 0x505050u);
    // The letter is removed before the range check, so 17x becomes a valid 17, and OK turns active
    // again and changes its colour.
    popup->typePercent("17x");
    EXPECT_EQ(popup->percentText(), "17");
    EXPECT_TRUE(popup->okActive());
    EXPECT_EQ(popup->okColour(), 0x282828u);

    // OK posts the done action; with auto-apply off it still renders.
    route("toggleAutoApplyFlexoCurve()");
    // Emptied so that a curve found here after OK can only come from that OK.
    views[0]->curves.clear();
    popup->typeValue("42");
    master->clearDelayedActions();
    // The press only posts the action. The popup still stands until the action is routed below,
    // which takes over both fields and drops the window, so the popup pointer must not be used
    // after that.
    popup->okPressed();
    EXPECT_EQ(master->delayedActions(), std::vector<std::string>{"editFlexoProcessValueDone()"});
    route("editFlexoProcessValueDone()");
    EXPECT_EQ(dialog()->mValues[2], 42.0f);
    EXPECT_EQ(dialog()->mPercents[2], 17.0f);
    EXPECT_FALSE(dialog()->mValueWindow);
    EXPECT_EQ(curveValueWindow(), nullptr);
    EXPECT_FALSE(dialog()->mBoxOpen);
    EXPECT_FALSE(dialog()->getObject("mask")->isVisible());
    EXPECT_FALSE(views[0]->curves.empty()) << "rendered at once";
    // The curve is stored as text, with each point's percent followed by its value, so the edited
    // point reads 17 and then 42.
    EXPECT_NE(proof(41).printProcess.curves["All"].find("17|42|"), std::string::npos);
}

TEST_F(ValuePopup, theLastPointCanOnlyBeAtTheEndAndCancelChangesNothing)
{
    route("editFlexoProcessPercentageStart(4)");
    FlexoValueEditWindow* popup = dialog()->mValueWindow.get();
    ASSERT_TRUE(popup && popup->window());
    popup->typePercent("99");
    EXPECT_EQ(popup->message(), "Can only be 100");
    // Copied after the typing and before the cancel, so the comparison covers what the cancel does
    // to the values.
    const std::vector<float> before = dialog()->mValues;
    popup->cancelPressed();
    route("editFlexoProcessValueCancel()");
    EXPECT_FALSE(dialog()->mValueWindow);
    EXPECT_EQ(dialog()->mValues, before);
}

TEST_F(ValuePopup, rgbImagesShowAndTakeValuesOfZeroTo255)
{
    const auto rgb = addImage(42, {"Red", "Green", "Blue"}, false, "Demo");
    select(rgb);
    editor().openCurveEditor(false);
    ASSERT_TRUE(dialog()->mIsRGB);
    // The dialog holds percents even for RGB: 50 % of 255 is 127.5, which the popup shows as 128.
    dialog()->mValues[3] = 50;
    route("editFlexoProcessPercentageStart(3)");
    FlexoValueEditWindow* popup = dialog()->mValueWindow.get();
    ASSERT_TRUE(popup && popup->window());
    EXPECT_EQ(popup->valueText(), "128");
    popup->typeValue("255");
    EXPECT_TRUE(popup->okActive());
    popup->typeValue("256");
    EXPECT_FALSE(popup->okActive());
    // 51 of 255 is 20 %, the value expected back in the dialog. It also makes the field valid
    // again after the refused 256.
    popup->typeValue("51");
    popup->okPressed();
    route("editFlexoProcessValueDone()");
    EXPECT_NEAR(dialog()->mValues[3], 20.0f, 1e-4) << "stored as a percent";
}

} // namespace
} // namespace orvane
