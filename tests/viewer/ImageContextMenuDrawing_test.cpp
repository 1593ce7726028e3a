// The image context menu drawn for real on Mesa's software rasteriser: it
// opens at the pointer, and a left press outside it leaves the background.
#include <gtest/gtest.h>

#include "MarkupTestSupport.h"
#include "markup/MarkupWriter.h"
#include "viewer/ImageContextMenu.h"
#include "viewer/ImageViews.h"

namespace orvane {
namespace {

constexpr int kW = 640, kH = 480;

// Draws a layer into an off-screen target of the same size. The target is cleared to opaque black,
// and background() relies on exactly that colour.
struct MenuDrawing : testing::Test, test::LayerFixture {
    MenuDrawing() : test::LayerFixture(kW, kH, {}), target(kW, kH, {0, 0, 0, 1}) {}
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    // All three colour channels have to be above 200, so a coloured icon or dark text doesn't
    // count.
    bool light(int x, int y) const
    {
        const auto p = target.pixel(x, y);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
    bool background(int x, int y) const
    {
        const auto p = target.pixel(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
    test::GLTarget target;
};

TEST_F(MenuDrawing, OpensAtThePointerAndClosesOnAPressOutside)
{
    ImageMenuState state;
    state.x = 100;
    state.y = 40;
    state.imageId = "img1";
    ASSERT_TRUE(layer->createWidgetGroup(imageContextMenuParams(state)));
    const std::shared_ptr<qvlUIGroup> menu = layer->mCurrentGroup;
    ASSERT_TRUE(menu);
    // Opaque from the first frame, so that a single draw is enough for the brightness checks.
    menu->setProperty("opacity", "255");
    layer->draw();
    target.savePng(test::screenshotPath("viewer-image-context-menu.png"));

    // Rows start at the pointer and span 270 units.
    int lit = 0;
    // Samples 310 columns, of which the menu covers 270; asking for more than 200 leaves room for
    // the icon and the text.
    for (int x = 90; x < 400; ++x)
        lit += light(x, 40 + 13);
    EXPECT_GT(lit, 200) << "the first row is light across the menu";
    EXPECT_FALSE(light(100 + 290, 40 + 13)) << "nothing right of the menu";
    EXPECT_TRUE(background(40, 20));

    const qvlRect rect = menu->getRect();
    // This point lies inside the menu. Only a left press outside closes it, as the next two checks
    // show.
    EXPECT_FALSE(pressClosesContextMenu(mouseLeftDown, rect, 150, 60));
    EXPECT_FALSE(pressClosesContextMenu(mouseRightDown, rect, 20, 20));
    ASSERT_TRUE(pressClosesContextMenu(mouseLeftDown, rect, 20, 20));
    // The check above only answers the question; removing the group is the caller's part.
    layer->removeCurrentGroup();
    target.clear();
    layer->draw();
    EXPECT_TRUE(background(200, 53)) << "the next frame shows the background";
}

} // namespace
} // namespace orvane
