// Geometry expressions and the UI scale.

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "ui/objects/Geometry.h"
#include "shell/BrowserApp.h"
#include "ui/objects/UIScale.h"

using namespace orvane;

namespace {

// Checks how a rectangle is worked out from a parent rectangle, expression strings, a margin and
// offsets, and how logical pixels turn into device pixels. The helper fills in the inputs first
// and hands over the parent rectangle last; the cases then read the computed rectangles.
// Rectangles are written top, left, bottom, right, so {10, 20, 410, 420} has its left edge at 20.
qvlUIGeometry inParent(const qvlRect& parent, const char* x, const char* y, const char* width, const char* height,
                       int margin = 0)
{
    qvlUIGeometry g;
    g.xExpr = x;
    g.yExpr = y;
    g.widthExpr = width;
    g.heightExpr = height;
    g.margin = margin;
    g.setParentRect(parent);
    return g;
}

} // namespace

TEST(Geometry, expressionsAtScaleOneAndAHalf)
{
    test::PinnedUIScale scale(150);
    ASSERT_FLOAT_EQ(ui::uiScale(), 1.5f);
    const qvlRect parent{10, 20, 410, 420};
    // The parent is 420 - 20 = 400 wide. Percentages follow that width as it is, while plain terms
    // are multiplied by 1.5, so 50%-10 gives 200 - 15 = 185. An empty width takes all 400.
    struct Row {
        const char* width;
        double expected;
    } rows[] = {{"100", 150}, {"50%", 200}, {"50%-10", 185}, {"", 400}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        const qvlUIGeometry g = inParent(parent, "", "", row.width, "");
        EXPECT_DOUBLE_EQ(g.absoluteRect.width(), row.expected);
        EXPECT_DOUBLE_EQ(g.absoluteRect.left, 20);
    }
    qvlUIGeometry g = inParent(parent, "10", "", "", "");
    EXPECT_DOUBLE_EQ(g.absoluteRect.left, 35) << "terms are logical pixels";
    // 151 device pixels are about 100.67 logical ones, stored rounded as 101, so the width comes
    // back as 101 * 1.5 = 151.5.
    g.setWidth(151, true);
    EXPECT_EQ(g.widthExpr, "101");
    EXPECT_DOUBLE_EQ(g.absoluteRect.width(), 151.5);
    EXPECT_EQ(ui::uiUnscaleInt(10), 7);
}

TEST(Geometry, marginsOffsetsAndTheFixedRectangle)
{
    qvlUIGeometry g = inParent({0, 0, 100, 200}, "", "", "", "", 5);
    // No expressions: the left and top edges move in by the margin, the
    // right and bottom by twice that.
    EXPECT_EQ(g.absoluteRect, (qvlRect{5, 5, 90, 190}));
    // Offsets shift both edges of an axis and keep the size: top 5 - 2 = 3 and bottom 90 - 2 = 88,
    // left 5 + 3 = 8 and right 190 + 3 = 193.
    g.offsetFromParentX = 3;
    g.offsetFromParentY = -2;
    g.update(false);
    EXPECT_EQ(g.relativeRect, (qvlRect{3, 8, 88, 193}));

    qvlUIGeometry empty = inParent({10, 40, 10, 40}, "4", "", "", "");
    EXPECT_EQ(empty.absoluteRect, (qvlRect{10, 44, 10, 44})) << "a parent of no width gives none";

    // The right edge comes out at 50 - 20 = 30, left of the start at 50.
    qvlUIGeometry swapped = inParent({0, 0, 100, 100}, "50", "", "-20", "");
    EXPECT_EQ(swapped.relativeRect.left, 30) << "left and right swap when inverted";
    EXPECT_EQ(swapped.relativeRect.right, 50);

    qvlUIGeometry fixed = inParent({0, 0, 100, 100}, "", "", "", "");
    // Left and right are both 7, so the parent's rectangle stays in force.
    fixed.setFixedRect({5, 7, 50, 7}, false);
    EXPECT_EQ(fixed.absoluteRect, (qvlRect{0, 0, 100, 100})) << "zero width: no fixed rectangle";
    fixed.setFixedRect({5, 7, 50, 70}, false);
    EXPECT_EQ(fixed.absoluteRect, (qvlRect{5, 7, 50, 70}));
    EXPECT_FALSE(fixed.update(false)) << "nothing changed";
}

TEST(Geometry, verboseUpdatesLog)
{
    test::DebugCapture log;
    qvlUIGeometry g = inParent({10, 0, 110, 100}, "", "", "", "");
    g.update(true);
    EXPECT_TRUE(log.has("update: parentHeight=100, offsetFromParent=0, relativeTop=0, parentTop=10\n")) << log.text();
    EXPECT_TRUE(log.has("mAbsolute: left=0, right=100, top=10, bottom=110\n"));
}

TEST(UIScale, followsTheDisplayInHighDPIModeOnly)
{
    {
        test::DebugCapture log;
        test::PinnedUIScale scale(144);
        EXPECT_FLOAT_EQ(ui::uiScale(), 1.44f) << "the divisor is 100, not 96";
        EXPECT_TRUE(log.has("(HIGHDPI) dpi = 144.000000 scale set to 1.440000\n")) << log.text();
        // Only the scale falls back to 1; the reported DPI stays at 144.
        ui::setHighDPIMode(false);
        EXPECT_FLOAT_EQ(ui::uiScale(), 1.0f);
        EXPECT_FLOAT_EQ(ui::screenDPI(), 144.0f);
        EXPECT_TRUE(log.has("scale set to 1\n"));
    }
    test::PinnedUIScale scale(125);
    EXPECT_EQ(ui::uiScaleInt(10), 12) << "12.5 + 0.49 truncated";
    EXPECT_EQ(ui::uiScaleInt(2147483647), 2147483647) << "saturates";
    EXPECT_EQ(ui::uiScaleRect({4, 8, 12, 16}), (qvlRect{5, 10, 15, 20}));
    EXPECT_DOUBLE_EQ(ui::uiUnscaleFloat(5.0), 4.0);
    EXPECT_FLOAT_EQ(currentUiScale(), 1.25f) << "the shell sees the toolkit's scale";
}
