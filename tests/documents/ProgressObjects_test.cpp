// Quick notifications and progress objects of the images layout: the
// notification's timer on the thread's timer service (a clock the test
// moves), where a progress object puts its parts, what it draws, the
// layout's animation, and an image's own progress object.

#include "documents/ProgressObjects.h"

#include <gtest/gtest.h>

#include <chrono>

#include "../tiles/gpu/GLTestSupport.h"
#include "MasterLayout.h"
#include "documents/ImageDocument.h"
#include "foundation/Timers.h"
#include "tiles/TilesCaching.h"
#include "ui/layers/Viewport.h"
#include "ui/renders/UIImage.h"

namespace orvane {
namespace {

using test::MasterLayout;

// Replaces the clock of this thread's timer service for the length of a test. The installed
// function reads now through this, so the object must stay where it was made, and the destructor
// takes the function out before now is gone.
class FakeClock {
public:
    FakeClock()
    {
        timers().setClock([this] { return now; });
    }
    ~FakeClock() { timers().setClock(nullptr); }
    // The poll comes after the clock has moved, so a timer that has become due runs inside this
    // call, on the test's own thread.
    void advance(int milliseconds)
    {
        now += std::chrono::milliseconds(milliseconds);
        timers().pollTimers();
    }
    static platform::TimerService& timers() { return platform::TimerService::forThisThread(); }
    platform::TimerService::Clock::time_point now = platform::TimerService::Clock::now();
};

InfoBox box(float seconds)
{
    InfoBox b;
    // Rectangles are top, left, bottom, right: this one is 30 high and 200 wide.
    b.rect = {100, 100, 130, 300};
    b.text = "Image Locked";
    b.fontSize = 14;
    b.textColour = {0.1f, 0.1f, 0.1f, 1};
    b.background = {1, 1, 0.6f, 1};
    b.border = {0.5f, 0.5f, 0.5f, 1};
    b.opacity = 242;
    b.seconds = seconds;
    b.cornerSize = 4;
    return b;
}

TEST(QuickNotification, itEndsOnTheFirstTickAfterItsTimeAndIsFreedWithItsTimer)
{
    FakeClock clock;
    const auto layout = std::make_shared<MasterLayout>();
    // The records are not the layout's own, so the test compares with the number found at the
    // start instead of expecting zero.
    const std::size_t recordsBefore = timerRecords().size();
    layout->showImageInfo(box(2.0f));
    layout->showImageInfo(box(0.0f));
    ASSERT_EQ(layout->notifications.size(), 2u);
    auto timed = std::dynamic_pointer_cast<qvlQuickNotification>(layout->notifications[0]);
    const auto lasting = std::dynamic_pointer_cast<qvlQuickNotification>(layout->notifications[1]);
    ASSERT_TRUE(timed && lasting) << "the layout's own notification without a factory";
    EXPECT_EQ(timed->getText(), "Image Locked");
    EXPECT_EQ(timed->mOpacity, 242);
    EXPECT_EQ(timed->mFontSize, 14);
    EXPECT_EQ(timed->mAlign, "center");
    EXPECT_EQ(timed->mGeometry.absoluteRect, (qvlRect{100, 100, 130, 300}));
    ASSERT_NE(timed->timerRecord(), nullptr);
    EXPECT_EQ(timed->timerRecord()->period(), 2000);
    EXPECT_EQ(lasting->timerRecord(), nullptr) << "0 seconds: no timer";
    EXPECT_EQ(timerRecords().size(), recordsBefore + 1);

    const std::weak_ptr<qvlQuickNotification> watch = timed;
    // Kept for its address only, to tell which of the two notifications was taken out; it is not
    // followed.
    const auto* timedEntry = timed.get();
    // One millisecond short of the 2000 ms period, so the poll must leave the list and the redraw
    // count alone; the next millisecond reaches it.
    clock.advance(1999);
    EXPECT_EQ(layout->notifications.size(), 2u);
    EXPECT_EQ(layout->redraws, 0);
    clock.advance(1);
    ASSERT_EQ(layout->notifications.size(), 1u);
    EXPECT_NE(layout->notifications[0].get(), static_cast<const LayoutNotification*>(timedEntry));
    EXPECT_EQ(layout->redraws, 1);

    // Nothing else holds it now: the notification and its record are gone
    // (with a strong reference in the record they would live for ever).
    timed.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(timerRecords().size(), recordsBefore);

    // The long wait also shows that the ended timer does not fire again, as the redraw count stays
    // at 1.
    clock.advance(60000);
    EXPECT_EQ(layout->notifications.size(), 1u) << "a notification of 0 seconds stays";
    EXPECT_EQ(layout->redraws, 1);
}

TEST(QuickNotification, removingOneThatIsNotListedChangesNothingAndWithoutAMasterNoneIsMade)
{
    FakeClock clock;
    const auto layout = std::make_shared<MasterLayout>();
    layout->showImageInfo(box(1.0f));
    // Made for the same layout but never put in its list, so removal has to go by identity and not
    // by the layout it belongs to.
    const auto stranger = std::make_shared<qvlQuickNotification>(layout->layerMaster, layout);
    layout->removeNotification(stranger);
    EXPECT_EQ(layout->notifications.size(), 1u);

    // A notification whose master has gone neither shows nor expires into the layout.
    std::shared_ptr<qvlQuickNotification> orphan;
    {
        // The master lives only in this block. The notification does not keep it alive, so show()
        // finds none and returns before it sets a text or a timer.
        auto master = std::make_shared<qvlLayerMaster>(nullptr, nullptr);
        orphan = std::make_shared<qvlQuickNotification>(master, layout);
    }
    orphan->show(box(1.0f));
    EXPECT_EQ(orphan->timerRecord(), nullptr);
    EXPECT_TRUE(orphan->getText().empty());

    // Now the layout itself loses its master: the next call adds nothing, while the notification
    // already listed keeps its timer and still leaves after its second.
    layout->layerMaster.reset();
    layout->showImageInfo(box(1.0f));
    EXPECT_EQ(layout->notifications.size(), 1u);
    clock.advance(1000);
    EXPECT_TRUE(layout->notifications.empty()) << "the first one still ends";
}

TEST(ProgressPlacement, theUnitFollowsTheWidthAndEveryPartIsCentred)
{
    struct Case {
        qvlRect rect;
        int value;
        bool percent;
        int unit;
        std::string text;
        qvlRect icon, download, textRect;
    };
    const Case cases[] = {
        // 1600 x 900: unit 64, a 256 icon in the centre, "12%" 192 x 64.
        {{0, 0, 900, 1600},
         12,
         true,
         64,
         "12%",
         {322, 672, 578, 928},
         {482, 768, 546, 832},
         {402, 704, 466, 896}},
        // At most 300 wide the unit is an eighth: 200 gives 25.
        {{50, 100, 250, 300},
         7,
         false,
         25,
         "7",
         {100, 150, 200, 250},
         {162.5, 188, 187.5, 213},
         {131.5, 187.5, 156.5, 212.5}},
        {{0, 0, 100, 301},
         100,
         true,
         12,
         "100%",
         {26, 126.5, 74, 174.5},
         {56, 144.5, 68, 156.5},
         {41, 126.5, 53, 174.5}},
    };
    for (const Case& c : cases) {
        // The unit is a whole number: a width of 200 gives 200 / 8 = 25, while the wider cases fit
        // width / 25 with the remainder dropped, 1600 giving 64 and 301 giving 12. The ring is 4
        // units square, the download icon sits one unit below the centre, and the text is one unit
        // wide per character. Its middle lies a quarter unit, rounded down, above the centre: for
        // 25 that is 6, so 150 - 6 = 144, which gives 131.5 to 156.5.
        const ProgressPlacement p = placeProgress(c.rect, c.value, c.percent);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(p.unit, c.unit);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.progressIcon, c.icon);
        EXPECT_EQ(p.downloadIcon, c.download);
        EXPECT_EQ(p.textRect, c.textRect);
    }
}

class ProgressDrawing : public test::GLTest {};

TEST_F(ProgressDrawing, theIconAndTheNumberAreDrawnInTheRectangle)
{
    constexpr int kW = 400, kH = 300;
    test::Framebuffer frame(kW, kH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto layout = std::make_shared<MasterLayout>();
    // The pointer leads to the master's own record, so writing through it sets the size that the
    // layout sees; height comes before width here too.
    qvlViewportRect* record = layout->layerMaster->getViewportRect();
    record->windowRect = record->rect = {0, 0, kH, kW};

    const auto progress = std::dynamic_pointer_cast<progressObject>(layout->createProgressObject());
    ASSERT_TRUE(progress);
    ASSERT_TRUE(progress->setIcon(0, 0, 256, 256));
    ASSERT_TRUE(progress->progressIcon && progress->progressIcon->hasImage())
        << "progress.png from the assets";
    ASSERT_TRUE(progress->downloadIcon && progress->downloadIcon->hasImage())
        << "download.png from the assets";
    // A 16 pixel square centred across the 256 pixel width: (256 - 16) / 2 = 120.
    EXPECT_EQ(progress->downloadIcon->mImageRect, (qvlRect{160, 120, 176, 136}));
    progress->setEnabled(false);
    EXPECT_FALSE(progress->enabled);
    EXPECT_TRUE(progress->isEnabled()) << "the text field's own flag stays";
    progress->setValue(42);
    progress->drawPercent({0, 0, kH, kW});
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Unit 16: the ring's 64 x 64 square at (118, 168), the number 48 x 16 at (176, 138).
    const auto pixels = frame.read();
    // Counts the pixels of a window rectangle whose first byte of four is above 60. The rows were
    // read from the bottom up, so window row y is found at kH - 1 - y: row 0 is the last of the
    // 300.
    const auto lit = [&](int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (pixels[(std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4] > 60) ++count;
        return count;
    };
    EXPECT_GT(lit(168, 118, 232, 182), 100) << "the ring";
    // This corner and the one below lie outside both the ring and the number, so they must keep
    // the black of the clear.
    EXPECT_EQ(lit(0, 0, 160, 110), 0);
    EXPECT_EQ(lit(240, 190, kW, kH), 0);
    EXPECT_EQ(progress->getText(), "42%");
    // Three characters of 16 make 48, centred on 200: 176 to 224. The middle is 150 - 16 / 4 =
    // 146, so the text runs from 138 to 154.
    EXPECT_EQ(progress->mGeometry.absoluteRect, (qvlRect{138, 176, 154, 224}));
    EXPECT_EQ(progress->mFontSize, 16);

    // Releasing drops both icons and the link to the master, which is why a later setIcon() fails
    // instead of loading them again.
    progress->release();
    EXPECT_FALSE(progress->progressIcon || progress->downloadIcon);
    EXPECT_FALSE(progress->setIcon(0, 0, 256, 256)) << "released: no master";
}

// A percentage the layout waits on (an environment's lighting build) in the
// first object, beside a download's: a frame for each new number only.
TEST_F(ProgressDrawing, aPercentageTakesTheFirstObjectAndLeavesTheDownloadsOne)
{
    const auto layout = std::make_shared<MasterLayout>();
    layout->showDownloadProgress();
    const auto download = layout->progressB;
    ASSERT_TRUE(download);
    // Taken after the download's object was made, so that only the redraws of the percentage calls
    // are counted.
    const int before = layout->redraws;
    // The first 0 makes the object and asks for a frame; a repeated number, the second 0 included,
    // asks for none.
    for (const int percent : {0, 0, 12, 12, 12, 40}) layout->showProgressPercent(percent);
    EXPECT_EQ(layout->progressB, download) << "the download's stays";
    const auto first = std::dynamic_pointer_cast<progressObject>(layout->progressA);
    ASSERT_TRUE(first && first->progressIcon);
    EXPECT_EQ(first->value, 40);
    EXPECT_TRUE(first->showPercentSign);
    EXPECT_EQ(layout->redraws - before, 3) << "made, 12, 40";
    layout->hideProgressPercent();
    EXPECT_FALSE(layout->progressA);
    // The test's own pointer keeps the object alive after the layout let go of it, so the missing
    // icon shows a real release and not just a dropped pointer.
    EXPECT_FALSE(first->progressIcon) << "released";
    EXPECT_EQ(layout->progressB, download);

    layout->layerMaster.reset();
    layout->showProgressPercent(50);
    EXPECT_FALSE(layout->progressA) << "no master: no progress object";
}

TEST_F(ProgressDrawing, theLayoutAnimatesItsObjectsEveryTenFramesAndGoesOnCounting)
{
    const auto layout = std::make_shared<MasterLayout>();
    // With false only the first object is made; the calls with true further down also fill the
    // second, which is the one that gets animated.
    layout->showProgress(false);
    ASSERT_TRUE(layout->progressA);
    EXPECT_FALSE(layout->progressB);
    EXPECT_TRUE(std::dynamic_pointer_cast<progressObject>(layout->progressA)->progressIcon);
    layout->animateProgress();
    EXPECT_TRUE(std::dynamic_pointer_cast<progressObject>(layout->progressA)->showPercentSign)
        << "only the second object animates the two";

    layout->showDownloadProgress();
    EXPECT_FALSE(layout->progressA) << "both are replaced";
    const auto second = std::dynamic_pointer_cast<progressObject>(layout->progressB);
    ASSERT_TRUE(second);
    std::vector<int> shown;
    for (int frame = 0; frame < 21; ++frame) {
        // Cleared before each call, so the check below proves that the animation itself switches
        // the object on again.
        second->enabled = false;
        layout->animateProgress();
        shown.push_back(second->value);
        EXPECT_FALSE(second->showPercentSign);
        EXPECT_TRUE(second->enabled);
    }
    // The value is the number of calls divided by ten, rounded down: the 10th call gives 1 and the
    // 20th gives 2. The earlier call without a second object did not count, or the 1 would come
    // one place sooner.
    const std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    EXPECT_EQ(shown, expected);
    // Ten frames with 1 and two with 2.
    EXPECT_EQ(layout->redraws, 12) << "a redraw for every value not 0";

    layout->hideProgress();
    EXPECT_FALSE(layout->progressA || layout->progressB);
    EXPECT_FALSE(second->progressIcon) << "released";
    layout->showProgress(true);
    // 21 calls before and 9 now make 30, hence 3: hiding and replacing the objects does not reset
    // the counter, which therefore belongs to no single object.
    for (int frame = 0; frame < 9; ++frame)
        layout->animateProgress();
    EXPECT_EQ(std::dynamic_pointer_cast<progressObject>(layout->progressB)->value, 3) << "the count goes on";

    layout->layerMaster.reset();
    // The previous objects are taken away even though no new ones can be made.
    layout->showProgress(true);
    EXPECT_FALSE(layout->progressA || layout->progressB) << "no master: no progress object";
}

TEST_F(ProgressDrawing, anImageShowsItsOwnProgressAndThePreRenderPassGetsOne)
{
    const auto layout = std::make_shared<MasterLayout>();
    const auto image = makeSharedImg(layout);
    layout->images.push_back(image);
    image->setProgressValue(5, true, true);
    EXPECT_EQ(layout->redraws, 0) << "no progress object yet";

    image->showProgress();
    const auto own = std::dynamic_pointer_cast<progressObject>(image->imageProgress);
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->showDownloadIcon);
    EXPECT_TRUE(own->progressIcon);
    // The second argument sets the percent sign, the third asks for a redraw.
    image->setProgressValue(5, false, true);
    EXPECT_EQ(own->value, 5);
    EXPECT_FALSE(own->showPercentSign);
    EXPECT_EQ(layout->redraws, 1);
    image->setProgressValue(0, true, true);
    // The value is stored even when no redraw is asked for.
    image->setProgressValue(7, true, false);
    EXPECT_EQ(layout->redraws, 1) << "a value of 0 or no redraw asked: none";
    EXPECT_EQ(own->value, 7);

    // Showing again makes a new object; own still holds the old one, so its release can be
    // checked.
    image->showProgress();
    EXPECT_NE(image->imageProgress, own) << "replaced";
    EXPECT_FALSE(own->progressIcon) << "the old one released";
    image->hideProgress();
    EXPECT_FALSE(image->imageProgress);

    // The tile pre-render pass and the tiles progress get real objects too.
    EXPECT_TRUE(image->cachingOwner()->makeProgress());
    layout->tilesProgress = true;
    // This object goes into progress, a different member from the imageProgress used above.
    image->resetProgressObject();
    EXPECT_TRUE(std::dynamic_pointer_cast<progressObject>(image->progress));
    image->detach();
}

} // namespace
} // namespace orvane
