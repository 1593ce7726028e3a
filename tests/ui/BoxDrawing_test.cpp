// Boxes, rect renders, swatches and separation lines drawn for real into a
// framebuffer object and read back.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "BoxTestSupport.h"
#include "markup/UIGroup.h"
#include "ui/renders/BoxRenders.h"

using namespace orvane;

namespace {

// The target and the view have the same size, so a view coordinate is also the pixel to read. kH
// also turns y round for the GL scissor checks.
constexpr int kW = 200, kH = 120;

// The target is declared before the view, so it is built first and destroyed last. A fatal failure
// in SetUp makes gtest skip the test body, so nothing is drawn without a context.
struct BoxDrawing : testing::Test {
    BoxDrawing() : target(kW, kH), view(kW, kH) {}
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    std::array<int, 3> rgb(int x, int y) const
    {
        const auto p = target.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    // Makes a render of the given type and lets the owner read its attributes from the markup. The
    // element belongs to the local Markup, so it can be used only until this function returns.
    template <class Render>
    std::shared_ptr<Render> render(const std::string& markup, const std::shared_ptr<qvlUIObjectRect>& owner)
    {
        auto r = std::make_shared<Render>(view.master, owner);
        const test::Markup element(markup);
        owner->addRender(r, element.element());
        return r;
    }
    test::GLTarget target;
    test::MasterFixture view;
};

// Compares channel by channel with an inclusive tolerance: 254 against 255 passes with a tolerance
// of 1, 253 does not.
bool near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance)
{
    for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > tolerance) return false;
    return true;
}

} // namespace

TEST_F(BoxDrawing, fillBorderAndDisabledColours)
{
    auto box = test::makeBox(view.master,
                             "x='40' y='30' width='100' height='40' color='rgba(0%,0%,100%,100%)' borderColor='red'");
    box->draw();
    EXPECT_EQ(rgb(90, 50), (std::array<int, 3>{0, 0, 255})) << "inside";
    // A line along y = 30 may be rasterised into the row on either side, so rows 29 to 31 are
    // searched and one red pixel is enough.
    bool redEdge = false;
    for (int y = 29; y <= 31; ++y) redEdge = redEdge || near(rgb(90, y), {255, 0, 0}, 1);
    EXPECT_TRUE(redEdge) << "the top edge row is the border's";
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    (void)target.savePng(test::screenshotPath("box.png"));

    target.clear();
    box->setEnabled(false);
    box->draw();
    // 0.7 of 255 is 178.5, so the tolerance of 1 accepts either way of rounding it.
    EXPECT_TRUE(near(rgb(90, 50), {0, 0, 178}, 1)) << "disabled: 0.7 of the blue";

    target.clear();
    // The box is enabled again before it is hidden, so the empty ink box can come only from the
    // visibility.
    box->setEnabled(true);
    box->setVisible(false);
    box->draw();
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0})) << "a hidden box draws nothing";
}

TEST_F(BoxDrawing, shadowOnlyForExactlyOn)
{
    // Shadows darken 5 pixels right of the box; a white fill on a white view shows them.
    test::GLTarget white(kW, kH, {1, 1, 1, 1});
    // The value is matched by exact case and spelling. The box covers x 40 to 140, so x = 145 lies
    // within the 8 pixel shadow and x = 35 on the side that stays white.
    for (const auto& [value, shadowed] : {std::pair{"on", true}, {"On", false}, {"true", false}, {"off", false}}) {
        SCOPED_TRACE(value);
        white.clear();
        auto box = test::makeBox(view.master, std::string("x='40' y='30' width='100' height='40' color='white' "
                                                          "shadow='") + value + "' shadowSize='8'");
        box->draw();
        const auto right = white.pixel(145, 50);
        EXPECT_EQ(right[0] < 250, shadowed) << "5 px right of the box: " << right[0];
        EXPECT_GE(white.pixel(35, 50)[0], 250) << "never 5 px left";
    }
}

TEST_F(BoxDrawing, rectsAndSwatches)
{
    auto box = test::makeBox(view.master, "color='black' borderColor='black'");
    auto plain = render<qvlUIRectRender>("<rect x='10' y='10' width='60' height='30' color='rgb(0%,100%,0%)' borderColor='red'/>",
                                         box);
    auto bordered = render<qvlUIRectRender>(
        "<rect x='100' y='10' width='60' height='30' color='rgb(0%,100%,0%)' borderColor='red' hasBorder='true'/>", box);
    // The list is set outright, so it holds exactly these two rects, and box->draw() reaches them
    // through it.
    box->mRects = {plain, bordered};
    box->draw();
    // Row 10 is the rect's own top row. A border drawn by mistake would colour it red, although
    // borderColor is given in the markup.
    EXPECT_EQ(rgb(40, 10), (std::array<int, 3>{0, 255, 0})) << "no hasBorder: the fill on the edge row";
    bool redEdge = false;
    for (int y = 9; y <= 11; ++y) redEdge = redEdge || near(rgb(130, y), {255, 0, 0}, 1);
    EXPECT_TRUE(redEdge) << "with hasBorder the edge is red";

    target.clear();
    auto swatch = std::make_shared<qvlUIColorSwatch>(view.master, box);
    const test::Markup element("<swatch x='20' y='50' width='30' height='30' color='rgb(100%,50%,0%)'/>");
    box->addRender(swatch, element.element());
    swatch->setSelected(true);
    // The swatch is drawn directly and not through its box. Half of 255 is 127.5, hence the
    // tolerance on green.
    swatch->draw();
    EXPECT_TRUE(near(rgb(35, 65), {255, 127, 0}, 1)) << "the swatch's colour";
    bool whiteEdge = false;
    for (int y = 49; y <= 51; ++y) whiteEdge = whiteEdge || near(rgb(35, y), {255, 255, 255}, 1);
    EXPECT_TRUE(whiteEdge) << "a selected swatch is ringed in white";
}

TEST_F(BoxDrawing, separationLineMarker)
{
    auto box = test::makeBox(view.master, "");
    auto line = render<qvlUISeparationLine>(
        "<listItemSeparation x='20' y='60' width='160' height='2' color='white' grabbable='true'/>", box);
    line->draw();
    // The ink box reads top, left, bottom, right, with the last two exclusive: y 60 and height 2
    // end at 62, x 20 and width 160 end at 180.
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{60, 20, 62, 180}));

    target.clear();
    // The pointer is 2 pixels above the line and still counts as hovering, which brings up the
    // marker. Its centre is x = 100 from the pointer and y = 61 from the line, so it covers x 80
    // to 120 and y 56 to 66.
    line->mouseMoved(qvlViewPoint(100, 58, false, false, view.master));
    ASSERT_TRUE(line->mHovering);
    line->draw();
    const auto ink = target.inkBox();
    EXPECT_EQ(ink[0], 56) << "a 40 x 10 marker centred on the line";
    EXPECT_NEAR(ink[2], 66, 1) << "its border may light the row below";
    // 85 and 115 both lie 15 pixels from x = 100, so equal values show that the marker is centred
    // there. x = 75 is already outside and must match the untouched corner.
    EXPECT_EQ(rgb(85, 57)[0], rgb(115, 57)[0]) << "at the pointer's x";
    EXPECT_GT(rgb(85, 57)[0], 0);
    EXPECT_EQ(target.pixel(75, 57), target.pixel(10, 10)) << "not wider";
}

TEST_F(BoxDrawing, scissorBoxes)
{
    auto box = test::makeBox(view.master, "spacing='3'");
    GLint scissor[4] = {};
    box->setScissor(true, {10, 20, 50, 120});
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The rectangle {10, 20, 50, 120} is top, left, bottom, right. A spacing of 3 makes it {13,
    // 23, 47, 117}, which is 94 wide and 34 high. GL counts y from the bottom, so the box starts
    // at 120 - 47 = 73.
    EXPECT_EQ((std::array<GLint, 4>{scissor[0], scissor[1], scissor[2], scissor[3]}),
              (std::array<GLint, 4>{23, kH - 47, 94, 34}))
        << "shrunk by the spacing, y up";
    box->setScissor(false, {});
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    box->setClipping(true);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "no group, no clipping";
    auto group = std::make_shared<qvlUIGroup>();
    group->mSavedRect = {5, 10, 45, 110};
    box->setGroup(group);
    box->setClipping(true);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    // Here the spacing of 3 is not taken off: {5, 10, 45, 110} gives x 10, y 120 - 45 = 75, width
    // 100 and height 40.
    EXPECT_EQ((std::array<GLint, 4>{scissor[0], scissor[1], scissor[2], scissor[3]}),
              (std::array<GLint, 4>{10, kH - 45, 100, 40}))
        << "the group's rectangle";
    box->setClipping(false);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}
