// Text fields drawn for real with FTGL into a framebuffer object, directly
// and through their cached texture, and a panel of labels that settles.
// Cached text has alpha = coverage squared at glyph edges, so drawings are
// compared by their ink boxes, not pixel by pixel.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <FTGL/ftgl.h>

#include "BoxTestSupport.h"
#include "ui/text/Fonts.h"
#include "ui/text/TextField.h"

using namespace orvane;

namespace {

// The framebuffer and the view share this size, so coordinates in a field's markup are also the
// pixel coordinates read back from the target.
constexpr int kW = 240, kH = 120;

// Members are destroyed in reverse order: the owner box first, then the view, and the target last.
// Keep the target declared first so that it outlives whatever was drawn into it.
struct TextDrawing : testing::Test {
    TextDrawing() : target(kW, kH), view(kW, kH) { test::useViewerFonts(); }
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    // The owner box is made on the first call and shared by later fields of the same test. The
    // field gets its attributes through addRender, not by parsing them itself.
    std::shared_ptr<qvlUITextField> field(const std::string& attributes)
    {
        if (!owner) owner = test::makeBox(view.master, "");
        auto f = std::make_shared<qvlUITextField>(view.master, owner);
        const test::Markup markup("<textField " + attributes + "/>");
        owner->addRender(f, markup.element());
        return f;
    }
    test::GLTarget target;
    test::MasterFixture view;
    std::shared_ptr<qvlUIObjectRect> owner;
};

/// Throws from Render for one line, as a broken font might.
class ThrowingFont : public FTPixmapFont {
public:
    using FTPixmapFont::FTPixmapFont;
    using FTPixmapFont::Render;
    // Only a text equal to "bad" throws; other lines reach the real renderer. The using
    // declaration above keeps the base's other Render overloads visible, which this override would
    // hide.
    FTPoint Render(const wchar_t* text, const int len, FTPoint position, FTPoint spacing, int mode) override
    {
        if (std::wstring(text) == L"bad") throw std::runtime_error("glyph");
        return FTPixmapFont::Render(text, len, position, spacing, mode);
    }
};

} // namespace

TEST_F(TextDrawing, glyphsSitOnTheBaselineDirectlyAndFromTheCache)
{
    // With no margin, spacing or centring, the glyph's place follows from the field's rectangle
    // and the font alone.
    const std::string attributes = "x='10' y='20' width='100' height='30' backgroundMargin='0' "
                                   "centerVertically='false' spacing='0' color='white' text='H'";
    auto direct = field(attributes + " notexture='true'");
    direct->draw();
    // The box is {top, left, bottom, right}, with bottom and right one past the ink, so ink[2] - 1
    // is the last inked row.
    const auto ink = target.inkBox();
    (void)target.savePng(test::screenshotPath("text-direct.png"));
    EXPECT_EQ(ink[2] - 1, 30) << "last ink row just above the baseline at top + ascender (31)";
    EXPECT_EQ(ink[2] - ink[0], 9) << "an H of Liberation Sans 12 at 72 dpi";
    EXPECT_GE(ink[1], 10);

    target.clear();
    auto cached = field(attributes);
    ASSERT_TRUE(cached->rendersToTexture());
    cached->draw();
    EXPECT_NE(cached->textureId(), qvlUIRender::kNoId);
    EXPECT_FALSE(cached->isTextureDirty());
    EXPECT_EQ(target.inkBox(), ink) << "the texture holds the same glyph at the same place";
    (void)target.savePng(test::screenshotPath("text-cached.png"));

    // The frame after: from the texture, nothing laid out again.
    target.clear();
    // Emptying the cache by hand is the probe: a second layout would fill it again, so lines that
    // stay empty prove the texture alone was used.
    cached->mLineCache.lines.clear();
    cached->draw();
    EXPECT_TRUE(cached->mLineCache.lines.empty());
    EXPECT_EQ(target.inkBox(), ink);
}

TEST_F(TextDrawing, colourAndOpacity)
{
    auto label = field("x='10' y='20' width='200' height='30' backgroundMargin='0' centerVertically='false' "
                       "color='rgb(0%,100%,0%)' disabledColor='red' text='IIIIIIIIII' notexture='true'");
    label->draw();
    const auto ink = target.inkBox();
    // Three rows below the top of the ink, the scan crosses the upright stems. Taking the maximum
    // along the row avoids relying on the column where a stem has full coverage.
    const int row = ink[0] + 3;
    int greenest = 0;
    for (int x = ink[1]; x < ink[3]; ++x) greenest = std::max(greenest, target.pixel(x, row)[1]);
    EXPECT_GE(greenest, 250);

    target.clear();
    // Colour does not move the glyphs, so the ink box and row measured above still apply.
    label->setEnabled(false);
    label->draw();
    int reddest = 0;
    for (int x = ink[1]; x < ink[3]; ++x) reddest = std::max(reddest, target.pixel(x, row)[0]);
    EXPECT_GE(reddest, 250) << "disabled: the disabled colour";

    target.clear();
    label->setOpacity(0);
    label->draw();
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{0, 0, 0, 0})) << "opacity 0: invisible text";
}

TEST_F(TextDrawing, unknownAlignmentDrawsOnlyTheBackground)
{
    // Blue has no red in it and white has full red, so the red channel alone tells text from
    // background.
    auto label = field("x='20' y='20' width='100' height='30' background='true' backgroundColor='blue' "
                       "align='justify' text='HHHH' color='white' notexture='true'");
    label->draw();
    // The middle of the box: 20 + 100 / 2 = 70 and 20 + 30 / 2 = 35.
    const auto inside = target.pixel(70, 35);
    EXPECT_EQ(inside[2], 255) << "the background box";
    int whitest = 0;
    // The scan reaches beyond the box, which covers x 20 to 119 and y 20 to 49, so text spilling
    // over its edge would be found too.
    for (int y = 15; y < 60; ++y)
        for (int x = 15; x < 130; ++x) whitest = std::max(whitest, target.pixel(x, y)[0]);
    EXPECT_LT(whitest, 30) << "and no text";
}

TEST_F(TextDrawing, aFailingLineIsLoggedAndTheOthersDraw)
{
    test::DebugCapture log;
    const std::string path = findFontFile("arial.ttf");
    ASSERT_FALSE(path.empty());
    auto throwing = std::make_unique<ThrowingFont>(path.c_str());
    ASSERT_TRUE(throwing->FaceSize(12, 120));
    // The records below point to this local font without owning it. It is declared before the
    // label and therefore outlives it.
    const qvlFont font(std::move(throwing), 12, false, false, path);
    auto label = field("x='10' y='10' width='200' height='100' backgroundMargin='0' centerVertically='false' "
                       "color='white' text='bad&#10;good' notexture='true'");
    ASSERT_EQ(label->layoutText().size(), 2u);
    // Layout has already run with the field's own font; only the font used for drawing is swapped,
    // so the line positions stay real.
    for (qvlTextLineRecord& record : label->mLineCache.lines) record.font = &font;
    glColor4f(1, 1, 1, 1);
    // The call reports success although its first line throws: the exception is caught per line
    // and does not end the loop.
    ASSERT_TRUE(label->drawLineRecords(*label->getViewportRect()));
    EXPECT_TRUE(log.has("Exception rendering bad")) << log.text();
    const auto ink = target.inkBox();
    // The first line starts at 10 and a size 12 line is 15 high, so the second begins at 10 + 15 =
    // 25.
    EXPECT_GE(ink[0], 25) << "only the second line has ink";
    EXPECT_GT(ink[2], ink[0]);

    // The content pass draws the same cached lines.
    label->renderContent();
    EXPECT_EQ(log.count("Exception rendering bad"), 2);
}

TEST_F(TextDrawing, aPanelOfLabelsSettles)
{
    test::GLTarget screen(480, 720);
    ASSERT_TRUE(screen.ready());
    view.setView(480, 720);
    auto panel = test::makeBox(view.master, "color='black'");
    // Four columns 120 wide and 50 rows 14 high fill 480 by 700 pixels. Label 7, for instance, is
    // at x = 3 * 120 = 360 and y = 1 * 14 = 14.
    for (int i = 0; i < 200; ++i) {
        auto label = std::make_shared<qvlUITextField>(view.master, panel);
        const test::Markup markup("<textField x='" + std::to_string(i % 4 * 120) + "' y='" +
                                  std::to_string(i / 4 * 14) + "' width='116' height='14' fontSize='10' text='Label " +
                                  std::to_string(i) + "'/>");
        panel->addRender(label, markup.element());
        panel->mTextFields.push_back(label);
    }
    int redraws = 0;
    auto owner = std::make_shared<int>(0);
    // The callback captures locals by reference while the view outlives the test body, so idle
    // passes must run only inside this test.
    view.master->setMainThreadEventCallback(owner, [&](const std::shared_ptr<void>&) {
        ++redraws;
        panel->draw();
    });
    // Delayed actions run first, so a display request raised by one can be flushed in the same
    // pass.
    const auto idlePass = [&] {
        view.master->runDelayedActions();
        view.master->flushDisplayRequest();
    };
    idlePass(); // the labels' own request: the first frame, drawn into textures
    EXPECT_EQ(redraws, 1);
    std::vector<unsigned> textures;
    for (const auto& label : panel->mTextFields) {
        EXPECT_FALSE(label->isTextureDirty());
        textures.push_back(label->textureId());
    }
    idlePass(); // the one redraw the new textures ask for
    EXPECT_EQ(redraws, 2);
    // A label that asked for another frame whenever it was drawn would raise the count here, and a
    // texture made anew would show in the ids compared below.
    for (int pass = 0; pass < 100; ++pass) idlePass();
    EXPECT_EQ(redraws, 2) << "an idle panel redraws nothing";
    for (std::size_t i = 0; i < textures.size(); ++i) EXPECT_EQ(panel->mTextFields[i]->textureId(), textures[i]);
    (void)screen.savePng(test::screenshotPath("labels.png"));
}

TEST_F(TextDrawing, caretPlaces)
{
    // The local variable hides the fixture's method of the same name, hence the explicit this.
    auto field = this->field("x='10' y='20' width='200' height='60' backgroundMargin='0' centerVertically='false' "
                             "spacing='0' text='ab&#10;cd' notexture='true'");
    ASSERT_EQ(field->layoutText().size(), 2u);
    const qvlFont* font = field->getFont();
    const float lineTop = 20 + font->descender() + 2; // top + descender + 2 without centring
    struct Row {
        const char* why;
        int cursor;
        float x, top;
    };
    // The line feed counts as a character: 2 is still the end of "ab", 3 is the start of "cd", and
    // 5 is the end of the text. Thus 99 acts as 5 and -4 as 0.
    const Row rows[] = {
        {"after the last character of a line: its full advance", 2, 10 + font->advance(L"ab"), lineTop},
        {"the next line's start", 3, 10, lineTop + 15},
        {"past the end: the end of the last line", 99, 10 + font->advance(L"cd"), lineTop + 15},
        {"before the text", -4, 10, lineTop},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Without this, the ink box would also enclose the carets of earlier rows.
        target.clear();
        field->mDisplayedCursor = row.cursor;
        field->drawCaret();
        const auto ink = target.inkBox();
        EXPECT_NEAR(ink[1], row.x, 1.5);
        EXPECT_LE(ink[3] - ink[1], 3) << "one thin line";
        EXPECT_NEAR(ink[0], row.top, 1.5);
        EXPECT_NEAR(ink[2] - ink[0], 15, 2) << "a line high";
    }
}
