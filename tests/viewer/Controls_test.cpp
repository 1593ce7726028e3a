// The zoom, page, rotation, compare, booth and measure controls against the
// real toolbar and a recording layout.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "ViewerObjectSupport.h"
#include "foundation/Base64.h"
#include "foundation/TimerService.h"
#include "foundation/Timers.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"

using namespace orvane;
using test::Log;

namespace {

// Drives the viewer as the toolbar would, then reads the outcome from the toolbar objects, from
// view 0 or from the log of calls.
struct Controls : testing::Test, test::ViewerFixture {
    void SetUp() override
    {
        layout->setImages({11, 12});
        viewer->buildToolbar();
    }
    // The limit stays on until the test ends. In tables where 0 means not limited, those rows
    // therefore stand before the limited ones; placed later they would run under the last limit.
    void limit(int percent)
    {
        viewer->proofParameters()->permissions.CanLimitMagnification = true;
        viewer->proofParameters()->permissions.maxImageZoom = percent;
    }
    // The percent text is the first object inside the slider's rectangle. A missing slider or
    // field gives "(none)", which fails the comparison instead of following a null pointer.
    std::string percentField()
    {
        const auto slider = std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar()->getObject("zoomSlider"));
        const auto field = slider ? slider->getObjectAt(0) : nullptr;
        return field ? field->getText() : "(none)";
    }
    test::RecordingView& view() { return layout->view(0); }
};

} // namespace

TEST_F(Controls, theSliderMapsToMagnificationAndBack)
{
    const struct {
        int maximum;
        float value, magnification;
    } rows[] = {
        {550, 0.5f, 1.0f}, {550, 1.0f, 5.5f}, {550, 0.0f, 0.1f}, {550, 0.25f, 0.5f},
        {200, 0.75f, 1.5f}, {200, 1.0f, 2.0f},
        // No room above life size: the upper half is the maximum.
        {100, 0.75f, 1.0f}, {100, 0.5f, 1.0f}, {100, 0.25f, 0.5f}, {50, 0.9f, 0.5f}, {50, 0.4f, 0.5f},
        {0, 0.9f, 0.1f}, {-20, 0.1f, 0.1f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.maximum << " " << row.value);
        EXPECT_NEAR(magnificationOfSliderValue(row.value, row.maximum), row.magnification, 1e-6);
    }
    // The way back from 2 with 550 percent: 0.5 + 0.5 * (2 - 1) / (5.5 - 1) = 0.611111.
    EXPECT_NEAR(sliderValueOfMagnification(2, 550), 0.611111f, 1e-6);
    // With a maximum of 100 the whole upper half means 1, and the way back picks its right end,
    // not 0.5.
    EXPECT_EQ(sliderValueOfMagnification(1, 100), 1.0f);
    EXPECT_EQ(sliderValueOfMagnification(7, 100), 1.0f);
    EXPECT_EQ(sliderValueOfMagnification(0.5f, 100), 0.25f);
    // At 100 the upper half has no width, so plainly dividing by it would give an infinity or NaN.
    // Any input must still end up as a position from 0 to 1.
    for (const int maximum : {550, 100, 50, 0, -1})
        for (const float m : {-3.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()}) {
            const float v = sliderValueOfMagnification(m, maximum);
            EXPECT_TRUE(std::isfinite(v) && v >= 0 && v <= 1) << maximum << " " << m << " -> " << v;
        }
    EXPECT_EQ(magnificationOfSliderValue(std::numeric_limits<float>::quiet_NaN(), 550), 0.1f);
}

TEST_F(Controls, movingTheSliderSetsTheMagnificationAndThePercentField)
{
    const struct {
        int maximum; // 0: not limited
        const char* value;
        float magnification;
        const char* percent;
    } rows[] = {{0, "0.5", 1.0f, "100"}, {0, "1", 5.5f, "550"}, {0, "0", 0.1f, "10"}, {200, "0.75", 1.5f, "150"},
                {100, "0.75", 1.0f, "100"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        if (row.maximum) limit(row.maximum);
        viewer->setObjectAttribute("zoomSlider", "value", row.value);
        viewer->zoomSliderMoved();
        EXPECT_NEAR(viewer->getMagnification(), row.magnification, 1e-5);
        EXPECT_EQ(percentField(), row.percent);
    }
}

// The zoom changes in the view and the toolbar follows. In the last row the slider stops at its
// right end while the field shows the real 300, above the limit of 100.
TEST_F(Controls, theSliderFollowsTheMagnification)
{
    const struct {
        int maximum;
        float magnification;
        const char* value;
        const char* percent;
    } rows[] = {{0, 2.0f, "0.611111", "200"}, {0, 0.5f, "0.25", "50"}, {100, 1.0f, "1", "100"},
                {100, 3.0f, "1", "300"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.magnification);
        if (row.maximum) limit(row.maximum);
        // Magnification is the zoom relative to the view's life-size scale, hence the factor.
        view().zoom = row.magnification * view().lifeSize;
        viewer->setZoomSlider();
        EXPECT_EQ(attribute("zoomSlider", "value"), row.value);
        EXPECT_EQ(percentField(), row.percent);
    }
    layout->ready = false;
    viewer->setZoomSlider();
    EXPECT_EQ(attribute("zoomSlider", "value"), "0") << "no view: magnification 0";
}

// The typed percentage is cut to the maximum, 550 without a limit, and divided by 100. Results
// within the range carry a further 0.0049, so 150 gives 1.5049, while limits of 100 and 50 are met
// exactly. Text without a number counts as 0, and the slider's floor of 0.1 does not apply.
TEST_F(Controls, aTypedPercentageIsClampedToTheMaximum)
{
    const struct {
        int maximum;
        const char* typed;
        float magnification;
    } rows[] = {{0, "800", 5.5049f}, {0, "150", 1.5049f}, {0, "0", 0.0049f}, {200, "abc", 0.0049f},
                {100, "800", 1.0f}, {50, "800", 0.5f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        if (row.maximum) limit(row.maximum);
        viewer->magnificationFieldEdited("zoomSlider", base64Encode(row.typed));
        EXPECT_NEAR(viewer->getMagnification(), row.magnification, 1e-5);
    }
}

// Each command hides its own button and shows the other, so one of the two is visible at a time.
TEST_F(Controls, fitAndLifeSizeTakeTurns)
{
    viewer->scaleToFit();
    EXPECT_EQ(attribute("fit", "visible"), "false");
    EXPECT_EQ(attribute("lifeSize", "visible"), "true");
    EXPECT_EQ(view().zoom, view().fitScale);
    viewer->scaleToLifeSize();
    EXPECT_EQ(attribute("fit", "visible"), "true");
    EXPECT_EQ(attribute("lifeSize", "visible"), "false");
    EXPECT_NEAR(viewer->getMagnification(), 1.0f, 1e-6);
    EXPECT_EQ(attribute("zoomSlider", "value"), "0.5");

    // The material view takes object scale 1 whatever is asked.
    viewer->fxMode = true;
    const std::size_t mark = log.size();
    viewer->setScale(3);
    EXPECT_EQ(since(mark), Log{"view0 objectScale 1"});
}

// The fraction is dropped, then the remainder by 360 keeps the sign, as % does in C++: -450 gives
// -90. Converting a float beyond the int range is undefined, so the value has to be held at the
// int limit first: 1e20 reads as 2147483647 % 360 = 127.
TEST_F(Controls, rotationIsTruncatedAndSaturates)
{
    const struct {
        float stored;
        int read;
    } rows[] = {{90.7f, 90}, {-450, -90}, {720, 0}, {1e20f, 2147483647 % 360},
                {-1e20f, (-2147483647 - 1) % 360}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        view().degrees = row.stored;
        EXPECT_EQ(viewer->getImageRotation(), row.read);
    }
    viewer->setImageRotation(180);
    EXPECT_EQ(view().degrees, 180);
    // Without an image the 180 just set is not reported.
    layout->hasImage = false;
    EXPECT_EQ(viewer->getImageRotation(), 0);
}

// The number is held between 1 and the page count of 5, and an empty text means page 1. The field
// is rewritten with the resulting page; the thumbnail bar moves only if that page is not the
// image's own, 2.
TEST_F(Controls, goToPageKeepsWithinTheImagesPages)
{
    uiLayer()->createGroup("strip", "thumbnails", "<root><HBox/></root>", true);
    ProofImage& image = addProofImage(11, 100, 100, 5);
    image.folderID = 3;
    image.pageNumber = 2;
    viewer->goToPage(base64Encode("3"));
    EXPECT_EQ(viewer->currentProofImage, nullptr);
    viewer->currentProofImage = &image;
    const auto field = std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar()->getObject("gotoBox"))->getObjectById("goto");

    const struct {
        const char* typed;
        const char* shown;
        const char* thumbs; // nullptr: the bar is not moved
    } rows[] = {{"0", "1", "updateThumbs 3 1"}, {"99", "5", "updateThumbs 3 5"}, {"-4", "1", "updateThumbs 3 1"},
                {"2", "2", nullptr}, {"", "1", "updateThumbs 3 1"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const std::size_t mark = log.size();
        viewer->goToPage(base64Encode(row.typed));
        EXPECT_EQ(field->getText(), row.shown);
        EXPECT_EQ(since(mark), row.thumbs ? Log{row.thumbs} : Log{});
    }
}

// Hiding the button and leaving compare mode are separate outcomes: an id without a proof image
// hides the button but does not leave the mode.
TEST_F(Controls, theCompareButtonShowsForTwoImagesOfOneSize)
{
    addProofImage(11, 100, 80);
    addProofImage(12, 100, 80);
    addProofImage(13, 120, 80);
    const struct {
        const char* name;
        std::vector<int> ids;
        const char* visible;
        bool leaves;
    } rows[] = {{"same size", {11, 12}, "true", false},
                {"different sizes", {11, 13}, "false", true},
                {"three images", {11, 12, 13}, "false", true},
                {"an empty position", {11, -1}, "false", true},
                {"an unknown proof image", {11, 99}, "false", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        layout->setImages(row.ids);
        log.clear();
        viewer->updateCompareButtons();
        EXPECT_EQ(attribute("compareBut", "visible"), row.visible);
        EXPECT_EQ(std::count(log.begin(), log.end(), "leaveCompareMode"), row.leaves ? 1 : 0);
    }
}

// compareFlashClicked acts on the button's selected state, so the test sets it before each call:
// "true" starts the flash and "false" ends it. In the log, view 1 takes 0 as its second source,
// and -1 takes that source away again.
TEST_F(Controls, pressingFlashTwiceClearsTheModesAndStopsTheTimer)
{
    viewer->viewMode = "compare";
    viewer->buildToolbar();
    viewer->setObjectAttribute("compareDifferent", "selected", "true");
    viewer->setObjectAttribute("compareFlash", "selected", "true");
    log.clear();
    viewer->compareFlashClicked();
    EXPECT_EQ(log, (Log{"setSecondSource 1 0", "setImageShowMode 1 flash"}));
    EXPECT_EQ(attribute("compareDifferent", "selected"), "false");
    EXPECT_TRUE(viewer->isFlashing());

    viewer->setObjectAttribute("compareFlash", "selected", "false");
    log.clear();
    viewer->compareFlashClicked();
    EXPECT_EQ(log, (Log{"setSecondSource 1 -1", "setImageShowMode 1 showImage"}));
    EXPECT_FALSE(viewer->isFlashing());
    EXPECT_TRUE(timerRecords().empty());

    // A mask mode stops a running flash too.
    viewer->startCompareFlash();
    viewer->showCompareDifferences();
    EXPECT_FALSE(viewer->isFlashing());
    viewer->setCompareDiffColor("rgb(255,0,0)");
    EXPECT_EQ(log.back(), "setImageEffectColor 1 differences rgb(255,0,0)");
}

// The clock is the test's own, so no real time passes. The steps add up to changes at 1200, 2400
// and 3600 milliseconds, and to polls at 1199 and 1800 that change nothing.
TEST_F(Controls, theFlashAlternatesTheImagesEvery1200Milliseconds)
{
    platform::TimerService& timers = platform::TimerService::forThisThread();
    auto now = platform::TimerService::Clock::now();
    // Set before the flash starts, so that its first period is measured on this clock. The lambda
    // refers to the local variable, so the clock must be taken back before the test returns.
    timers.setClock([&] { return now; });
    viewer->startCompareFlash();
    log.clear();
    const struct {
        int advanceMs;
        const char* shown; // nullptr: nothing yet
    } steps[] = {{1199, nullptr}, {1, "showSecondImage"}, {600, nullptr}, {600, "showImage"}, {1200, "showSecondImage"}};
    for (const auto& step : steps) {
        now += std::chrono::milliseconds(step.advanceMs);
        timers.pollTimers();
        EXPECT_EQ(log, step.shown ? Log{std::string("setImageShowMode 1 ") + step.shown} : Log{}) << step.advanceMs;
        log.clear();
    }
    // Released while flashing: the timer goes with the UI.
    viewer->releaseUI();
    EXPECT_FALSE(viewer->isFlashing());
    now += std::chrono::milliseconds(5000);
    timers.pollTimers();
    // The last step showed the second image, so a timer still running would now log showImage.
    EXPECT_EQ(std::count(log.begin(), log.end(), "setImageShowMode 1 showImage"), 0);
    timers.setClock(nullptr);
}

TEST_F(Controls, theBoothCommandsAndTheButtonTheyLeave)
{
    const struct {
        void (qvlViewer::*operation)();
        const char* command;
        const char* shown;
    } rows[] = {{&qvlViewer::setBoothBright, "selectViewBoothHardcopyMode(true)", "boothBright"},
                {&qvlViewer::setBoothDim, "turnViewBoothOff()", "boothDim"},
                {&qvlViewer::setBoothProof, "selectViewBoothHardcopyMode(false)", "boothProof"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        commands.clear();
        ((*viewer).*row.operation)();
        EXPECT_EQ(commands, std::vector<std::string>{row.command});
        EXPECT_EQ(attribute(row.shown, "visible"), "true");
    }
}

// The button's state decides; without the button the stored setting does, and without a toolbar
// the mode goes on. The setting is false before the last step, so the true there cannot be a kept
// value.
TEST_F(Controls, toggleUVReadsTheButtonOrKeepsTheSetting)
{
    viewer->setObjectAttribute("boothUV", "selected", "false");
    viewer->toggleUV();
    EXPECT_EQ(commands.back(), "enableViewBoothUVMode(0)");
    EXPECT_FALSE(viewer->config.uvOn);

    // A toolbar without the UV button: the setting stays as it is.
    viewer->proofParameters()->permissions.CanConnectViewbooth = false;
    viewer->buildToolbar();
    viewer->toggleUV();
    EXPECT_EQ(commands.back(), "enableViewBoothUVMode(0)");
    EXPECT_FALSE(viewer->config.uvOn);

    // No toolbar at all: on.
    viewer->removeGroup("toolbar");
    viewer->toggleUV();
    EXPECT_EQ(commands.back(), "enableViewBoothUVMode(1)");
    EXPECT_TRUE(viewer->config.uvOn);
}

// The unit is stored both in the viewer and in the master's global property. Deselecting the
// button and toggling removes the temporary annotation again.
TEST_F(Controls, choosingAUnitStartsTheMeasureAnnotationInThatUnit)
{
    viewer->measureUnitsChanged("Inches");
    EXPECT_EQ(viewer->measureUnitName, "Inches");
    EXPECT_EQ(master->getGlobalProperty("measurementsUnit", ""), "Inches");
    EXPECT_EQ(attribute("measureButton", "selected"), "true");
    EXPECT_EQ(attribute("measureUnits", "visible"), "false");
    EXPECT_TRUE(viewer->annotationEditing) << "the temporary measure annotation is being drawn";

    log.clear();
    viewer->setObjectAttribute("measureButton", "selected", "false");
    viewer->toggleMeasureNote();
    EXPECT_EQ(log, Log{"deleteMarkup tempExclusive"});
    EXPECT_FALSE(viewer->annotationEditing);
}

// The ink limit is stored as a percentage and reaches the views as a fraction: 250 becomes 2.5.
TEST_F(Controls, theWarningsReachEveryView)
{
    viewer->proofParameters()->inkCoverage = 250;
    log.clear();
    viewer->ticWarning = true;
    viewer->applyTicWarning();
    viewer->gamutWarning = true;
    viewer->applyGamutWarning();
    EXPECT_EQ(log, (Log{"view0 tic on 2.5", "view1 tic on 2.5", "view0 gamut on", "view1 gamut on"}));
}
