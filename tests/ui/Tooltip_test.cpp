// Tooltips drawn for real with FTGL into a framebuffer object, and their
// runs laid out without drawing: wrapping, cut-off starts, centring, bad
// markup and the side a tooltip takes beside its owner.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "BoxTestSupport.h"
#include "markup/MarkupWriter.h"
#include "ui/text/Fonts.h"
#include "ui/widgets/Tooltip.h"

using namespace orvane;

namespace {

constexpr int kW = 200, kH = 100;

struct Tooltips : testing::Test {
    Tooltips() : target(kW, kH, {0, 0, 0, 1}), view(kW, kH) { test::useViewerFonts(); }
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    std::shared_ptr<qvlTooltip> tip(const std::string& markup, float x = 20, float y = 30)
    {
        auto t = std::make_shared<qvlTooltip>(view.master);
        t->setPosition(qvlViewPoint(x, y, false, false, view.master), false);
        t->parseMarkup(markup);
        t->readBoxSize();
        return t;
    }
    static float width(const qvlFont* font, const std::u16string& text) { return measureTextWidth(font, text.c_str(), false); }
    test::GLTarget target;
    test::MasterFixture view;
};

} // namespace

TEST_F(Tooltips, theBadgeFillsItsBoxWithTheTextCentred)
{
    auto t = tip("<root boxWidth='30' boxHeight='16'><textField align='center' x='0' y='0' width='30' "
                 "text='123'/></root>");
    t->setColours({0.1f, 0.1f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1});
    t->setWrap(false);
    EXPECT_EQ(t->scaledBox(), (qvlRect{0, 0, 16, 30}));
    t->draw();
    (void)target.savePng(test::screenshotPath("tooltip-badge.png"));

    // The fill (white at 0.8 over black) covers the box (x 20..49, y 30..45,
    // its top row under the dark border); the faint shadow lies beyond.
    for (const auto& [x, y] : {std::pair{20, 31}, {48, 31}, {21, 44}, {48, 44}, {35, 33}})
        EXPECT_EQ(target.pixel(x, y)[0], 204) << x << "," << y;
    EXPECT_LT(target.pixel(35, 30)[0], 120) << "the border";
    EXPECT_LT(target.pixel(49, 38)[0], 120) << "the border";
    for (const auto& [x, y] : {std::pair{51, 31}, {21, 47}, {19, 29}, {18, 38}})
        EXPECT_LT(target.pixel(x, y)[0], 20) << x << "," << y;

    // Dark text on the fill: its ink is centred in the box's width.
    int left = kW, right = -1;
    for (int y = 31; y < 45; ++y)
        for (int x = 21; x < 49; ++x)
            if (target.pixel(x, y)[0] < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left) << "no text drawn";
    EXPECT_NEAR((left + right + 1) / 2.0, 35.0, 1.5) << left << ".." << right;
}

TEST_F(Tooltips, runsByAlignment)
{
    auto t = tip("<root/>");
    const qvlFont* font = t->runFont();
    ASSERT_NE(font, nullptr);
    const float face = float(font->faceSize());
    const float startX = 20 + 4, startY = 30 + 4; // position plus the inset

    // Left: two words in a run too narrow for both, the second one face size
    // lower at the same x.
    const float one = width(font, u"Hello");
    t->parseMarkup("<root><textField align='left' width='" + std::to_string(int(one + 12)) +
                   "' text='Hello world'/></root>");
    auto pieces = t->layoutRuns(font);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, u"Hello");
    EXPECT_EQ(pieces[1].text, u"world");
    EXPECT_FLOAT_EQ(pieces[0].x, startX);
    EXPECT_FLOAT_EQ(pieces[1].x, startX);
    EXPECT_FLOAT_EQ(pieces[1].y - pieces[0].y, face);

    // Without wrap the same run stays on one line.
    t->setWrap(false);
    pieces = t->layoutRuns(font);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].text, u"Hello world");
    t->setWrap(true);

    // Right: too long for its width, it loses characters at its start and
    // ends one inset before the run's end.
    t->parseMarkup("<root><textField align='right' width='40' text='abcdefghijklmnop'/></root>");
    pieces = t->layoutRuns(font);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_LT(pieces[0].text.size(), 16u);
    EXPECT_EQ(std::u16string(u"abcdefghijklmnop").substr(16 - pieces[0].text.size()), pieces[0].text);
    EXPECT_LE(width(font, pieces[0].text), 40 - 8);
    EXPECT_FLOAT_EQ(pieces[0].x + width(font, pieces[0].text), startX + 40 - 4);

    // "middle" draws nothing and leaves the pen: the next run starts where
    // it would have without it; "endl" starts a new line.
    t->parseMarkup("<root><textField align='middle' width='50' text='gone'/>"
                   "<textField align='left' width='60' text='A' endl='true'/>"
                   "<textField align='left' width='60' text='B'/></root>");
    pieces = t->layoutRuns(font);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, u"A");
    EXPECT_FLOAT_EQ(pieces[0].x, startX);
    EXPECT_FLOAT_EQ(pieces[1].x, startX);
    EXPECT_FLOAT_EQ(pieces[1].y, startY + face);

    // A run without a text is skipped; "x" and "y" move the pen.
    t->parseMarkup("<root><textField align='left' width='60'/>"
                   "<textField align='left' x='5' y='3' width='60' text='C'/></root>");
    pieces = t->layoutRuns(font);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_FLOAT_EQ(pieces[0].x, startX + 5);
    EXPECT_FLOAT_EQ(pieces[0].y, startY + 3);
}

TEST_F(Tooltips, markupThatDoesNotParseShowsTheErrorText)
{
    for (const std::string& bad : std::vector<std::string>{"", "no markup at all", "<<<>", std::string("\0\0", 2)}) {
        auto t = tip(bad);
        t->setWrap(false); // no box: a wrapping run would break at every space
        const auto pieces = t->layoutRuns(t->runFont());
        ASSERT_EQ(pieces.size(), 1u) << bad;
        EXPECT_EQ(pieces[0].text, u"ERROR PARSING TEXT") << bad;
        EXPECT_EQ(t->mMarkup, bad);
    }
    // Damage libxml2 recovers from keeps what it could read.
    auto t = tip("<root boxWidth='40' boxHeight='20'><textField align='left' width='40' text='ok'/>");
    const auto pieces = t->layoutRuns(t->runFont());
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].text, u"ok");
    EXPECT_EQ(t->scaledBox(), (qvlRect{0, 0, 20, 40}));

    // Drawn for real, the error text lands inside the box.
    auto shown = tip("<<<>", 10, 10);
    shown->setFrameValues({0, 0, 20, 150});
    shown->setWrap(false);
    shown->draw();
    (void)target.savePng(test::screenshotPath("tooltip-error.png"));
    const auto ink = target.inkBox();
    EXPECT_NEAR(ink[0], 10, 1);
    EXPECT_NEAR(ink[1], 10, 1);
    // The text's dark ink inside the white box.
    int dark = 0;
    for (int x = 12; x < 158; ++x) dark += target.pixel(x, 17)[0] < 100 ? 1 : 0;
    EXPECT_GT(dark, 10);
}

TEST_F(Tooltips, aBoxWithoutAFontStillDrawsAndAGoneMasterDrawsNothing)
{
    auto t = tip("<root boxWidth='30' boxHeight='16'><textField align='center' width='30' text='1'/></root>");
    t->setActive(false);
    t->draw();
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0})) << "inactive and not forced";
    t->setFadeIn(true);
    t->draw();
    EXPECT_NE(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0})) << "forced";

    target.clear();
    auto orphan = std::make_shared<qvlTooltip>(std::shared_ptr<qvlLayerMaster>{});
    orphan->parseMarkup("<root boxWidth='30' boxHeight='16'/>");
    orphan->draw();
    EXPECT_EQ(orphan->runFont(), nullptr);
    EXPECT_TRUE(orphan->layoutRuns(nullptr).empty());
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(Tooltips, autoPlacementKeepsItsSideNearTheCentre)
{
    view.setView(1000, 800);
    struct Owner : qvlLayerItem {
        using qvlLayerItem::qvlLayerItem;
    };
    auto owner = std::make_shared<Owner>(view.master);
    auto t = tip("<root boxWidth='40' boxHeight='20'/>");
    t->setOwner(owner, {0, 0, 20, 40}, true);

    struct Row {
        int ownerX, ownerY;
        bool left, above;
        const char* why;
    } rows[] = {
        {100, 100, false, false, "top left: right of and below the owner"},
        {800, 700, true, true, "bottom right: left of and above"},
        {600, 500, true, true, "right of the centre by less than 200: the side stays"},
        {400, 300, true, true, "left of the centre by less than 200: the side stays"},
        {250, 150, false, false, "beyond 200 left and up: right and below again"},
    };
    for (const Row& row : rows) {
        owner->moveTo(row.ownerX, row.ownerY, false);
        // The tooltip's own position decides the side; it follows the owner.
        t->moveTo(row.ownerX, row.ownerY, false);
        t->layout();
        EXPECT_EQ(t->mOnLeft, row.left) << row.why;
        EXPECT_EQ(t->mAbove, row.above) << row.why;
        const float dx = row.left ? -40 - 10 : 10, dy = row.above ? -20 - 10 : 10;
        EXPECT_FLOAT_EQ(t->mPosition.x, float(row.ownerX) + dx) << row.why;
        EXPECT_FLOAT_EQ(t->mPosition.y, float(row.ownerY) + dy) << row.why;
    }
    t->clearPlacement();
    EXPECT_FALSE(t->mOnLeft);
    EXPECT_FALSE(t->mAbove);
}
