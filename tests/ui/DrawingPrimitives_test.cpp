// Rounded fills, borders and shadows, drawn for real and read back.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>

#include "UITestSupport.h"
#include "ui/objects/DrawingPrimitives.h"
#include "ui/objects/UIObjectRect.h"

using namespace orvane;

namespace {

constexpr int kW = 100, kH = 80;
// The tests expect untouched pixels to read as this colour. Its blue of 64 lets dark drawing show
// up too: a shadow lowers blue even where it adds little red or green.
const std::array<int, 4> kBackground{0, 0, 64, 255};

struct Primitives : testing::Test {
    // Members initialise in declaration order, so target and view exist before box takes
    // view.master. Keep that order when adding fields.
    Primitives() : target(kW, kH), view(kW, kH), box(std::make_shared<qvlUIObjectRect>(view.master, nullptr)) {}
    // A fatal assertion here makes gtest skip the test body, so no test draws without a context.
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    std::array<int, 3> rgb(int x, int y) const
    {
        const auto p = target.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    test::GLTarget target;
    test::MasterFixture view;
    std::shared_ptr<qvlUIObjectRect> box;
};

// The tolerance is inclusive and applies to each channel separately, so differences do not add up.
bool near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[std::size_t(c)] - want[std::size_t(c)]) > tolerance) return false;
    return true;
}

} // namespace

TEST_F(Primitives, squareFillCoversExactlyItsPixels)
{
    // The box is top, left, bottom, right, while rgb takes x before y. Bottom and right are
    // exclusive: columns 30 to 69 and rows 20 to 59 are filled.
    box->fillRoundedRect({20, 30, 60, 70}, {1, 0, 0, 1}, 0);
    EXPECT_EQ(rgb(50, 40), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(30, 20), (std::array<int, 3>{255, 0, 0})) << "top-left pixel in";
    EXPECT_EQ(rgb(69, 59), (std::array<int, 3>{255, 0, 0})) << "bottom-right pixel in";
    // One probe just past each edge: left, right, top, bottom.
    for (auto [x, y] : {std::pair{29, 40}, {70, 40}, {50, 19}, {50, 60}})
        EXPECT_EQ(target.pixel(x, y), kBackground) << x << "," << y;
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(Primitives, translucentFillsBlendOpaqueOnesCover)
{
    box->fillRoundedRect({20, 30, 60, 70}, {1, 0, 0, 0.5f}, 4);
    // Half of red 255 rounds to 128, and half of the background's blue 64 is 32.
    EXPECT_TRUE(near(rgb(50, 40), {128, 0, 32}, 1)) << "half red over the background";
    // Painted over the half-red box without clearing, so any leftover red or blue would show.
    box->fillRoundedRect({20, 30, 60, 70}, {0, 1, 0, 1}, 4);
    EXPECT_EQ(rgb(50, 40), (std::array<int, 3>{0, 255, 0}));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(Primitives, roundedFillLeavesItsCorners)
{
    box->fillRoundedRect({20, 30, 60, 70}, {0, 1, 0, 1}, 10);
    // The corner arc is centred on (40, 30). This pixel's centre is about 12 away, beyond the
    // radius of 10; that of (34, 24) below is about 7.8 away.
    EXPECT_EQ(target.pixel(31, 21), kBackground) << "inside the box, outside the arc";
    EXPECT_EQ(rgb(50, 40), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(rgb(40, 21), (std::array<int, 3>{0, 255, 0})) << "the top band";
    EXPECT_EQ(rgb(34, 24), (std::array<int, 3>{0, 255, 0})) << "inside the corner fan";
}

TEST_F(Primitives, bordersAreNeverPureBlack)
{
    // Switched on first so that the next check proves the border call turns blending off.
    glEnable(GL_BLEND);
    box->drawRoundedBorder({20, 30, 60, 70}, {0, 0, 0, 1}, 0, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    bool found = false;
    // The line may land on a row beside the edge, so one matching row is enough.
    for (int y = 18; y <= 21; ++y) found = found || near(rgb(50, y), {3, 3, 3}, 1);
    EXPECT_TRUE(found) << "the top edge reads (3, 3, 3)";
    EXPECT_EQ(target.pixel(50, 40), kBackground) << "a border fills nothing";

    // inkBox would otherwise still find the black border drawn above.
    target.clear();
    box->drawRoundedBorder({20, 30, 60, 70}, {1, 1, 1, 1}, 0, 0);
    box->drawRoundedBorder({20, 30, 60, 70}, {1, 1, 1, 1}, 0, -2);
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0})) << "widths below 1 draw nothing";

    box->drawRoundedBorder({20, 30, 60, 70}, {1, 1, 1, 1}, 6, 2);
    const auto ink = target.inkBox();
    EXPECT_NEAR(ink[1], 29, 1);
    EXPECT_NEAR(ink[3], 71, 1);
}

TEST_F(Primitives, shadowFallsRightAndDownNotLeft)
{
    box->drawRoundedShadow({20, 30, 60, 70}, {0.1f, 0.1f, 0.1f, 1}, 0, 8);
    const auto right = rgb(75, 40); // 5 of 8 pixels out: 3/8 of the shadow left
    // 0.1 * 255 * 3/8 is about 10. Blue keeps 5/8 of 64 and gains the same 10, about 50, hence the
    // limit of 55.
    EXPECT_NEAR(right[0], 10, 3);
    EXPECT_LT(right[2], 55);
    EXPECT_EQ(target.pixel(25, 40), kBackground) << "the shadow reaches only 4 pixels to the left";
    EXPECT_EQ(target.pixel(50, 40), kBackground) << "nothing inside the box";
    EXPECT_LT(rgb(50, 63)[2], 55) << "and below";
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(Primitives, boxDrawingFlags)
{
    box->drawRoundedRect({20, 30, 60, 70}, {1, 0, 0, 1}, {1, 1, 1, 1}, 0.75f, 0, 8, 0);
    box->drawRoundedRect({20, 30, 60, 70}, {1, 0, 0, 1}, {1, 1, 1, 1}, 0.75f, 0, 0, kDrawShadow);
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0})) << "no flags, or a shadow of size 0: nothing";

    // The border width comes from this field, not from an argument of drawRoundedRect.
    box->mBorderWidth = 3;
    box->drawRoundedRect({20, 30, 60, 70}, {1, 0, 0, 1}, {1, 1, 1, 1}, 0.75f, 4, 8,
                         kDrawFill | kDrawBorder | kDrawShadow);
    EXPECT_EQ(rgb(50, 40), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(50, 20), (std::array<int, 3>{255, 255, 255})) << "the border over the fill, 3 pixels wide";
    EXPECT_LT(rgb(75, 40)[2], 60);
    EXPECT_TRUE(target.savePng(test::screenshotPath("ui_box.png")));
}

TEST_F(Primitives, radiiFromMarkupThatAreNoLengths)
{
    // 3e38 is close to the largest float, so even doubling it overflows to infinity. Only the
    // blend state is checked; the pixels are left open.
    for (float radius : {NAN, -3.0f, 3e38f}) {
        SCOPED_TRACE(radius);
        target.clear();
        box->fillRoundedRect({20, 30, 60, 70}, {1, 0, 0, 1}, radius);
        box->drawRoundedBorder({20, 30, 60, 70}, {1, 1, 1, 1}, radius, 1);
        box->drawRoundedShadow({20, 30, 60, 70}, {0.1f, 0.1f, 0.1f, 1}, radius, 8);
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "drawn, whatever they drew, without a fault";
    }
}

TEST_F(Primitives, anItemWithoutAMasterDrawsNothingAndLeavesGLAlone)
{
    auto orphan = std::make_shared<qvlUIObjectRect>(nullptr, nullptr);
    glEnable(GL_BLEND);
    // A colour unlike the red passed below: a leaked red would turn green from 0.5 to 0.
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    orphan->fillRoundedRect({0, 0, 80, 100}, {1, 0, 0, 1}, 0);
    orphan->drawRoundedBorder({0, 0, 80, 100}, {1, 0, 0, 1}, 0, 1);
    orphan->drawRoundedShadow({0, 0, 80, 100}, {1, 0, 0, 1}, 0, 8);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0}));
    glDisable(GL_BLEND);

    setColor4f(0, 1, 0, 0.5f);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[3], 0.5f);
    // The alpha of 0.5 set above must return to 1: red 1 plus alpha 1 is 2, where a kept alpha
    // would give 1.5.
    setColor3f(1, 0, 0);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0] + colour[3], 2.0f);
}
