// Group backgrounds drawn for real on Mesa's software rasteriser and read
// back from an RGBA8 framebuffer.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "MarkupTestSupport.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"

using namespace orvane;

namespace {

constexpr int kW = 200, kH = 120;

// The layer and the framebuffer share one size, so a group's x and y are also the pixel to read
// back.
struct Drawing : testing::Test, test::LayerFixture {
    Drawing() : test::LayerFixture(kW, kH), target(kW, kH, {0, 0, 0, 1}) {}
    // The check sits in SetUp because a fatal failure here keeps the test body from running
    // without a context.
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    // The alpha of the pixel is dropped; the expectations compare colour alone.
    std::array<int, 3> rgb(int x, int y) const
    {
        const auto p = target.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    test::GLTarget target;
};

// Each channel may differ by the tolerance, so rounding in the blend does not fail a test.
bool near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance)
{
    for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > tolerance) return false;
    return true;
}

} // namespace

TEST_F(Drawing, backgrounds)
{
    group("opaque", "x='10' y='10' width='80' height='40' color='rgba(100%,0%,0%,100%)' "
                    "slightlyTransparentBackground='false'");
    // No slightlyTransparentBackground is given here, so the red is blended: 255 * 0.75 is about
    // 191.
    group("default", "x='110' y='10' width='80' height='40' color='rgba(100%,0%,0%,100%)'");
    const auto hidden = group("hidden", "x='10' y='70' width='80' height='40' color='rgb(0%,100%,0%)'");
    hidden->setVisible(false);
    group("invisible", "x='110' y='70' width='80' height='40' color='white' visible='false'");
    layer->draw();
    target.savePng(test::screenshotPath("markup-group-backgrounds.png"));

    EXPECT_EQ(rgb(50, 30), (std::array<int, 3>{255, 0, 0}));
    EXPECT_TRUE(near(rgb(150, 30), {191, 0, 0}, 2)) << "three quarters of the colour over black: " << rgb(150, 30)[0];
    EXPECT_EQ(rgb(50, 90), (std::array<int, 3>{0, 0, 0})) << "a hidden group leaves the background";
    EXPECT_EQ(rgb(150, 90), (std::array<int, 3>{0, 0, 0})) << "so does one that is not visible";
    EXPECT_EQ(rgb(100, 30), (std::array<int, 3>{0, 0, 0})) << "between the two";

    // Requests left over from setting up are flushed first, so needsDisplay then speaks for the
    // second draw alone.
    master->flushDisplayRequest();
    layer->draw();
    EXPECT_FALSE(master->needsDisplay()) << "a frame with nothing changed asks for no other";
}

TEST_F(Drawing, theHigherPriorityShowsWhereGroupsOverlap)
{
    // Added top first: the layer sorts them before drawing.
    group("top", "x='60' y='20' width='100' height='60' color='blue' slightlyTransparentBackground='false' "
                 "priority='5'");
    group("bottom", "x='20' y='40' width='100' height='60' color='green' slightlyTransparentBackground='false' "
                    "priority='1'");
    layer->draw();
    target.savePng(test::screenshotPath("markup-group-priorities.png"));
    // The groups share x 60 to 120 and y 40 to 80, and this point lies inside. The next point is
    // covered by the bottom group alone and the last by the top group alone.
    EXPECT_EQ(rgb(90, 60), (std::array<int, 3>{0, 0, 255})) << "the overlap";
    EXPECT_EQ(rgb(30, 90), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(rgb(150, 25), (std::array<int, 3>{0, 0, 255}));
}
