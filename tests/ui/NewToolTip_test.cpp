// The tip for cut-off texts: the width check at UI scales 1 and 2, the hover
// wait on the toolkit's clock, and the box showNear puts beside an anchor.

#include <gtest/gtest.h>

#include <cmath>

#include "BoxTestSupport.h"
#include "foundation/TimerService.h"
#include "markup/MarkupWriter.h"
#include "ui/text/Fonts.h"
#include "ui/text/NewToolTip.h"

using namespace orvane;

namespace {

struct NewToolTips : testing::Test {
    NewToolTips() : target(400, 200, {0, 0, 0, 1}), view(400, 200) { test::useViewerFonts(); }
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    void TearDown() override { ui::setHighDPIMode(false); }
    std::shared_ptr<qvlNewToolTip> tip(const std::string& text)
    {
        if (!owner) owner = test::makeBox(view.master, "");
        auto t = std::make_shared<qvlNewToolTip>(view.master, owner);
        t->setText(text);
        return t;
    }
    // The measure the tip uses: the advance plus the byte count.
    static float measured(const qvlNewToolTip& t, const std::string& text)
    {
        const qvlFont* font = getCachedFont(t.mFontSize, true, false);
        return measureTextWidthUtf8(font, text.c_str(), false) + float(text.size());
    }
    test::GLTarget target;
    test::MasterFixture view;
    std::shared_ptr<qvlUIObjectRect> owner;
};

} // namespace

TEST_F(NewToolTips, aTextThatFitsIsEmptiedAtEveryScale)
{
    for (const float dpi : {100.0f, 200.0f}) {
        test::PinnedUIScale scale(dpi);
        ASSERT_FLOAT_EQ(ui::uiScale(), dpi / 100);
        auto t = tip("Proof 12");
        EXPECT_EQ(t->mFontSize, int(dpi / 10)) << "10 at scale 1, 20 at scale 2";
        EXPECT_FALSE(t->isVisible());
        const float w = measured(*t, "Proof 12");
        const float margin = 24 * dpi / 100;

        // One pixel more than the text and its margin: fits, emptied.
        const double roomy = std::ceil(w + margin) + 1;
        t->updateLayout({0, 0, 20, roomy}, false);
        EXPECT_EQ(t->getText(), "") << "scale " << dpi / 100;
        EXPECT_EQ(t->mLayoutRect, (qvlRect{0, 0, 20, roomy}));

        // One pixel short: kept (the check compares device pixels, so at
        // scale 2 a row that cannot hold the text still gets its tip).
        auto cut = tip("Proof 12");
        cut->updateLayout({0, 0, 20, double(std::floor(w + margin)) - 1}, false);
        EXPECT_EQ(cut->getText(), "Proof 12") << "scale " << dpi / 100;

        // The check runs once per text.
        cut->updateLayout({0, 0, 20, 1000}, false);
        EXPECT_EQ(cut->getText(), "Proof 12");
        ui::setHighDPIMode(false);
    }
}

TEST_F(NewToolTips, hoveringShowsTheTipBetweenTwoHundredAndAThousandMilliseconds)
{
    using Clock = platform::TimerService::Clock;
    // Ahead: the toolkit's clock counts from its first reading, and zero
    // means "not hovering".
    const Clock::time_point start = Clock::now() + std::chrono::seconds(5);
    std::chrono::milliseconds elapsed{0};
    platform::TimerService::forThisThread().setClock([&] { return start + elapsed; });

    auto t = tip("A very long row text that cannot fit");
    t->updateLayout({10, 10, 30, 60}, false);
    ASSERT_FALSE(t->getText().empty());
    const qvlViewPoint over(20, 20, false, false, view.master), away(200, 150, false, false, view.master);
    const auto at = [&](int ms, const qvlViewPoint& point) {
        elapsed = std::chrono::milliseconds(ms);
        t->updateTooltipHover(point);
        return t->isVisible();
    };
    EXPECT_FALSE(at(0, over));
    EXPECT_FALSE(at(200, over)) << "not at 200 ms";
    EXPECT_TRUE(at(201, over));

    // A pointer that leaves restarts the wait.
    t->setVisible(false);
    EXPECT_FALSE(at(3000, away));
    EXPECT_FALSE(at(3100, over));
    EXPECT_FALSE(at(3250, over));
    EXPECT_TRUE(at(3301, over));

    // Resting past the window without moving in between shows nothing.
    auto late = tip("Another very long row text that cannot fit");
    late->updateLayout({10, 10, 30, 60}, false);
    elapsed = std::chrono::milliseconds(5000);
    late->updateTooltipHover(over);
    elapsed = std::chrono::milliseconds(6000);
    late->updateTooltipHover(over);
    EXPECT_FALSE(late->isVisible()) << "1000 ms is past the window";

    // An empty (fitting) tip never shows.
    auto fits = tip("ok");
    fits->updateLayout({0, 0, 20, 300}, false);
    elapsed = std::chrono::milliseconds(7000);
    fits->updateTooltipHover(over);
    elapsed = std::chrono::milliseconds(7300);
    fits->updateTooltipHover(over);
    EXPECT_FALSE(fits->isVisible());
    platform::TimerService::forThisThread().setClock({});
}

TEST_F(NewToolTips, showNearPlacesTheBoxBesideTheAnchor)
{
    const qvlRect anchor{100, 150, 120, 190};
    struct Row {
        std::string text;
        bool below;
    } rows[] = {{"Medium cut-off", true}, {"Medium cut-off", false},
                {"A long label that runs far past its forty pixels of room", true}};
    for (const Row& row : rows) {
        auto t = tip(row.text);
        const int o = std::min(int(measured(*t, row.text) + 30), 100);
        EXPECT_TRUE(t->showNear(anchor, row.below));
        EXPECT_TRUE(t->isVisible());
        const qvlRect& box = t->mTipRect;
        EXPECT_EQ(box.bottom - box.top, 35) << row.text;
        EXPECT_EQ(box.top, row.below ? 120 : 65) << row.text;
        EXPECT_EQ(box.left, 150 - (2 * o) / 3) << row.text;
        EXPECT_EQ(box.right, 190 + o / 3) << row.text;
        EXPECT_EQ(t->mAnchorRect, anchor);
    }
    // The long text's o is 100: 66 left and 33 right, 99 wider in all.
    auto longTip = tip(rows[2].text);
    longTip->showNear(anchor, true);
    EXPECT_EQ(longTip->mTipRect.left, 84);
    EXPECT_EQ(longTip->mTipRect.right, 223);

    // A text that fits the anchor is dropped and stays hidden.
    auto fits = tip("ok");
    fits->showNear({0, 0, 20, 300}, true);
    EXPECT_EQ(fits->getText(), "");
    EXPECT_FALSE(fits->isVisible());
}

TEST_F(NewToolTips, aShownTipIsALightYellowBoxWithItsText)
{
    auto t = tip("A long label that runs far past its forty pixels of room");
    ASSERT_TRUE(t->showNear({100, 150, 120, 190}, true));
    t->setRendersToTexture(false);
    t->draw();
    (void)target.savePng(test::screenshotPath("new-tooltip.png"));
    const qvlRect box = t->getExtraRect();
    // The fill (1, 1, 0.6) at the tip's right end, dark bold text inside.
    const auto fill = target.pixel(int(box.right) - 3, int(box.top) + 3);
    EXPECT_EQ(fill[0], 255);
    EXPECT_EQ(fill[1], 255);
    EXPECT_NEAR(fill[2], 153, 1);
    int dark = 0;
    for (int y = int(box.top); y < int(box.bottom); ++y)
        for (int x = int(box.left); x < int(box.right); ++x) dark += target.pixel(x, y)[0] < 80 ? 1 : 0;
    EXPECT_GT(dark, 30);
    EXPECT_EQ(target.pixel(int(box.left) - 20, int(box.top) + 3)[0], 0) << "nothing beside the tip";
}
