// Layer widgets: which picture each state shows, frames taken from the
// picture, and pictures drawn for real into a framebuffer object, as
// textured quads (the watermark, the delete button) and as raw pixels.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "BoxTestSupport.h"
#include "support/TempRoot.h"
#include "support/TiffFile.h"
#include "tiles/OSBitmap.h"
#include "ui/layers/Layer.h"
#include "ui/renders/TextureRegistry.h"
#include "ui/widgets/LayerWidget.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

using Colour = std::array<std::uint8_t, 4>;
constexpr Colour kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kGrey{128, 128, 128, 255};

// The first pixel of the picture the widget shows: which file it came from.
Colour shownColour(const std::shared_ptr<qvlWidgetImage>& image)
{
    // With no picture to read, the result is transparent black. It equals none of the four opaque
    // colours above, so a comparison fails instead of reading through a null pointer.
    if (!image || !image->picture || !image->picture->bitmap) return {0, 0, 0, 0};
    const std::uint8_t* p = image->picture->bitmap->data;
    return {p[0], p[1], p[2], p[3]};
}

// (w c + (255 - w) b) / 255 per channel: a colour over the background at opacity w.
std::array<int, 3> over(const Colour& c, std::array<int, 3> b, int w)
{
    // Integer division drops the fraction: 200 over 51 at w = 200 is (200 * 200 + 55 * 51) / 255 =
    // 42805 / 255 = 167.9, which gives 167. Callers that compare blended pixels therefore allow a
    // difference of 1.
    std::array<int, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) out[i] = (w * c[i] + (255 - w) * b[i]) / 255;
    return out;
}

// The tolerance is inclusive, and got's fourth channel, alpha, is not compared, because want has
// none.
bool near(const std::array<int, 4>& got, const std::array<int, 3>& want, int tolerance)
{
    for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > tolerance) return false;
    return true;
}

std::string show(const std::array<int, 4>& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

} // namespace

TEST(LayerWidgets, statesShowTheirPictures)
{
    // Each state's file gets a colour of its own, so the first pixel alone tells which file is on
    // show.
    const fs::path dir = test::freshDir("states");
    ASSERT_TRUE(test::writeSolidTiff(dir / "stem_up.tif", 8, 4, kRed));
    ASSERT_TRUE(test::writeSolidTiff(dir / "stem_down.tif", 8, 4, kGreen));
    ASSERT_TRUE(test::writeSolidTiff(dir / "stem_over.tif", 8, 4, kBlue));
    ASSERT_TRUE(test::writeSolidTiff(dir / "stem_up_neutral.tif", 8, 4, kGrey));
    test::MasterFixture view;
    auto widget = std::make_shared<qvlLayerWidget>(view.master);
    // With true, the path is a stem that the state suffixes are added to. The calls below that
    // pass false name one whole file.
    ASSERT_TRUE(widget->loadStateImages({}, (dir / "stem").string(), true, 0));

    // The names are the other way round from what they say, and kept so:
    // a widget rests on "_down" and a press shows "_up".
    EXPECT_EQ(widget->state(), 2);
    EXPECT_EQ(shownColour(widget->currentImage()), kGreen) << "rests on stem_down.tif";
    widget->press();
    EXPECT_EQ(shownColour(widget->currentImage()), kRed) << "press shows stem_up.tif";
    EXPECT_TRUE(widget->isDown());
    // The hover starts from the pressed state, not the resting one. That is why restoreState has
    // to come back to 1 and red, where 2 and green would mean it went to the resting state.
    widget->enterOverState();
    EXPECT_EQ(shownColour(widget->currentImage()), kBlue);
    EXPECT_TRUE(widget->isMouseOver());
    widget->restoreState();
    EXPECT_EQ(widget->state(), 1) << "back to the state before the hover";
    EXPECT_EQ(shownColour(widget->currentImage()), kRed);

    // stem_up_neutral.tif is there and grey, so red also shows that the neutral picture does not
    // stand in for a disabled one.
    widget->setStateDisabled();
    EXPECT_EQ(shownColour(widget->currentImage()), kRed) << "no _disabled.tif: the picture stays";
    EXPECT_EQ(widget->getWidth(), 8) << "a zero-width frame takes the picture's size";

    // A widget made in the middle of a frame is drawn by that frame: taking
    // its state asks for no further one, where setState does.
    view.master->flushDisplayRequest();
    // The state changes above may have left a redraw request pending. It has to be flushed first,
    // or the check after takeState could not tell an old request from a new one.
    ASSERT_FALSE(view.master->needsDisplay());
    EXPECT_TRUE(widget->takeState(qvlLayerWidget::kStateOver));
    EXPECT_EQ(shownColour(widget->currentImage()), kBlue);
    EXPECT_FALSE(view.master->needsDisplay());
    EXPECT_FALSE(widget->takeState(qvlLayerWidget::kStateOver)) << "already in that state";
    widget->setState(qvlLayerWidget::kStateUp);
    EXPECT_EQ(shownColour(widget->currentImage()), kRed);
    EXPECT_TRUE(view.master->needsDisplay());

    // The up and down pictures stay on disk, so the failed load below is down to the over picture
    // alone.
    fs::remove(dir / "stem_over.tif");
    auto partial = std::make_shared<qvlLayerWidget>(view.master);
    EXPECT_FALSE(partial->loadStateImages({}, (dir / "stem").string(), true, 0)) << "_over is needed";
    EXPECT_EQ(partial->state(), -1) << "and the state stays unset";
    EXPECT_FALSE(partial->loadStateImages({}, (dir / "missing.tif").string(), false, 0));
}

TEST(LayerWidgets, aZeroWidthFrameTakesThePicturesScaledSize)
{
    const fs::path dir = test::freshDir("scaled");
    ASSERT_TRUE(test::writeSolidTiff(dir / "Icon.tif", 40, 20, kRed));
    test::PinnedUIScale scale(150);
    test::MasterFixture view;
    auto widget = std::make_shared<qvlLayerWidget>(view.master);
    ASSERT_TRUE(widget->loadStateImages({5, 10, 5, 10}, (dir / "icon.tif").string(), false, 0))
        << "a name in another case finds the file";
    // Rectangles are top, left, bottom, right. At 150 % the 40 x 20 picture measures 60 x 30, so
    // the bottom is 5 + 30 = 35 and the right edge is 10 + 60 = 70.
    EXPECT_EQ(widget->mFrame, (qvlRect{5, 10, 35, 70}));
    EXPECT_EQ(widget->getWidth(), 60);
    EXPECT_EQ(widget->getHeight(), 30);
    auto framed = std::make_shared<qvlLayerWidget>(view.master);
    ASSERT_TRUE(framed->loadStateImages({0, 0, 16, 16}, (dir / "Icon.tif").string(), false, 0));
    EXPECT_EQ(framed->getWidth(), 16) << "a frame with a width keeps it";
}

// The target is declared before the view, so it is built first and destroyed last, and the view
// goes while the target still exists. A failed assertion in SetUp keeps the test body from
// running.
struct WidgetDrawing : testing::Test {
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    // This is the target's clear colour in bytes: 0.2, 0.4 and 0.6 times 255. The two have to
    // change together.
    static constexpr std::array<int, 3> kBackground{51, 102, 153};
    test::GLTarget target{1000, 600, {0.2f, 0.4f, 0.6f, 1}};
    test::MasterFixture view{1000, 600};
};

TEST_F(WidgetDrawing, theWatermarkTilesTheViewAtItsOpacity)
{
    const fs::path resources = test::freshDir("watermark");
    const Colour c{200, 40, 120, 255};
    ASSERT_TRUE(test::writeSolidTiff(resources / "assets" / "watermark.tif", 512, 512, c));
    view.master->setResourcesFolder(resources.string());
    // At opacity 200 the expected pixel is 167, 53, 127.
    const std::array<int, 3> want = over(c, kBackground, 200);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame == 0 ? "first frame" : "second frame: the step is still the picture's width");
        target.clear();
        view.master->drawWatermark();
        // With 512-pixel tiles in a 1000 x 600 view, x = 768 lies in the second column and y = 556
        // in the second row. The last two points check that the tiling reaches the corners.
        for (const auto& [x, y] : {std::pair{256, 256}, {768, 256}, {256, 556}, {768, 556}, {990, 590}, {3, 3}})
            EXPECT_TRUE(near(target.pixel(x, y), want, 1)) << x << "," << y << ": " << show(target.pixel(x, y));
    }
    (void)target.savePng(test::screenshotPath("watermark.png"));
}

// An item whose pointer state the test sets.
struct HoverItem : qvlLayerItem {
    using qvlLayerItem::qvlLayerItem;
    bool isMouseOver() override { return over; }
    bool over = false;
};

TEST_F(WidgetDrawing, theDeleteButtonSitsRightOfTheItemAndLingers)
{
    const fs::path resources = test::freshDir("delete");
    const Colour d{250, 250, 20, 255};
    ASSERT_TRUE(test::writeSolidTiff(resources / "assets" / "delete.tif", 50, 50, d));
    view.master->setResourcesFolder(resources.string());
    test::FakeTimerClock clock;
    clock.advance(1000);
    auto layer = std::make_shared<qvlLayer>(view.master);
    auto item = std::make_shared<HoverItem>(view.master);
    item->setLayer(layer);
    // The top-right corner is x = 300, y = 100, which puts the button's centre at 300 + 40 = 340
    // and 100 - 5 = 95.
    item->setFrame({100, 200, 200, 300}, false, true);
    ASSERT_TRUE(item->createDeleteButton());
    // The button's centre: 40 right of and 5 above the top-right corner.
    const int cx = 340, cy = 95;
    // Each call draws exactly one frame. The checks at the end count frames, so an extra call
    // there would change what they see.
    const auto frame = [&] {
        target.clear();
        item->draw();
        return target.pixel(cx, cy);
    };

    EXPECT_TRUE(near(frame(), {kBackground[0], kBackground[1], kBackground[2]}, 0)) << "not shown without the pointer";
    item->over = true;
    EXPECT_TRUE(near(frame(), over(d, kBackground, 150), 1)) << show(target.pixel(cx, cy));
    // The box is top, left, bottom, right: 95 - 25, 340 - 25, 95 + 25, 340 + 25.
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{70, 315, 120, 365})) << "50 x 50 round its centre";
    layer->mLastMousePosition = {float(cx), float(cy)};
    EXPECT_TRUE(near(frame(), over(d, kBackground, 255), 1)) << "under the pointer: opaque";
    (void)target.savePng(test::screenshotPath("delete-button.png"));

    // Both changes are needed: the position takes the pointer off the button, which brings the
    // opacity back to 150, and the flag takes it off the item, which starts the linger.
    layer->mLastMousePosition = {0, 0};
    item->over = false;
    clock.advance(390);
    EXPECT_TRUE(near(frame(), over(d, kBackground, 150), 1)) << "390 ms after the pointer left";
    // This makes 410 ms in all, so the linger ends somewhere between 390 and 410 ms. The frame
    // that finds it over still draws the button, and the next one does not.
    clock.advance(20);
    EXPECT_TRUE(near(frame(), over(d, kBackground, 150), 1)) << "the frame that ends it still shows it";
    EXPECT_TRUE(near(frame(), kBackground, 0)) << "then it is gone";
}

TEST_F(WidgetDrawing, rasterModeLeavesOutTheRowsBelowTheView)
{
    // Top 5 rows red, bottom 5 green: the picture's orientation shows.
    std::vector<std::uint8_t> pixels = test::solidPixels(20, 10, kRed);
    // The second half starts at byte 20 * 5 * 4 = 400 of 800. Only red and green are rewritten, so
    // blue and alpha keep their values.
    for (std::size_t i = std::size_t(20 * 5 * 4); i < pixels.size(); i += 4) pixels[i] = 0, pixels[i + 1] = 255;
    const fs::path dir = test::freshDir("raster");
    ASSERT_TRUE(test::writeTiff(dir / "rows.tif", 20, 10, 4, pixels));
    auto widget = std::make_shared<qvlLayerWidget>(view.master);
    widget->mTextureMode = false;
    ASSERT_TRUE(widget->loadStateImages({}, (dir / "rows.tif").string(), false, 0));
    widget->setFrameInsets(view.instance->viewport.rect);
    const auto placeAt = [&](int x, int y) {
        widget->setPosition(qvlViewPoint(float(x), float(y), false, false, view.master), false);
        // Clearing after each move keeps the last placement's pixels out of inkBox.
        target.clear();
        widget->draw();
    };

    placeAt(100, 100);
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{100, 100, 110, 120}));
    EXPECT_EQ(target.pixel(105, 100)[0], 255) << "the top row is red";
    EXPECT_EQ(target.pixel(105, 109)[1], 255) << "the bottom row is green";

    placeAt(100, 595); // 5 rows below the view's bottom
    EXPECT_EQ(target.inkBox(), (std::array<int, 4>{595, 100, 600, 120})) << "only the rows inside";
    // The rows inside are the picture's first five, all red. Green here would mean that the rows
    // were cut from the wrong end.
    for (int y = 595; y < 600; ++y) EXPECT_EQ(target.pixel(105, y)[0], 255) << "row " << y << " is one of the red";
    (void)target.savePng(test::screenshotPath("raster-widget.png"));
}

TEST_F(WidgetDrawing, texturesAreKeptAcrossFramesAndLeftToAGoneContext)
{
    const fs::path dir = test::freshDir("textures");
    ASSERT_TRUE(test::writeSolidTiff(dir / "a.tif", 16, 16, kBlue));
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "context gone" : "context alive");
        auto widget = std::make_shared<qvlLayerWidget>(view.master);
        widget->mTextureMode = true;
        ASSERT_TRUE(widget->loadStateImages({}, (dir / "a.tif").string(), false, 0));
        widget->draw();
        const unsigned name = widget->mainTexture().name;
        ASSERT_NE(name, 0u);
        widget->draw();
        EXPECT_EQ(widget->mainTexture().name, name) << "the same picture keeps its texture";
        EXPECT_TRUE(textureRegistry().contains(name));
        // The flag is set only after the draws have made a texture. The real context stays
        // current, so glIsTexture can still answer below.
        view.master->setGLContextGone(gone);
        widget->release();
        EXPECT_FALSE(textureRegistry().contains(name));
        EXPECT_EQ(bool(glIsTexture(name)), gone) << "a gone context's names are not deleted";
        // The widget left this name alone, so the test deletes it, or the texture would outlive
        // the test's use of it.
        if (gone) {
            const GLuint held = name;
            glDeleteTextures(1, &held);
        }
        // The flag belongs to the shared view, so it is put back before the next pass and before
        // the fixture is torn down.
        view.master->setGLContextGone(false);
    }
}
