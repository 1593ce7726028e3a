/*
 * Shows pictures in real overlay windows and asks the platform layer for their place, depth and
 * pixels, so a display is needed. Each test writes its own PNG files to a fresh folder, loads them
 * with showImage and checks the window or the loaded frames. A "#" in the name loads a numbered
 * sequence.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PictureFixtures.h"
#include "support/TempRoot.h"
#include "tiles/DisplayOverlay.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

std::string writePicture(const fs::path& path, int width, int height)
{
    // A non-fatal check, because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(test::writePng(path, width, height, 3, test::rgbPattern(width, height)));
    return path.string();
}

void expectPlaced(qvlDisplayID& overlay, int x, int y, int width, int height)
{
    int sx = 0, sy = 0, w = 0, h = 0;
    // A failure here leaves this helper but not the calling test; the null check comes first so
    // that no handle is asked of a missing window.
    ASSERT_TRUE(overlay.window && platform::windowRect(overlay.window->getHandle(), sx, sy, w, h));
    EXPECT_EQ(sx, x);
    EXPECT_EQ(sy, y);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
}

} // namespace

TEST(DisplayOverlay, isCentredOnThePoint)
{
    auto dir = test::freshDir("overlay");
    qvlDisplayID odd(0);
    ASSERT_TRUE(odd.showImage(writePicture(dir / "odd.png", 201, 101), 960, 540))
        << "is the test running under xvfb-run?";
    // Half sizes round down: 960 - 201 / 2 = 860 and 540 - 101 / 2 = 490, the same corner as for
    // 200 x 100.
    expectPlaced(odd, 860, 490, 201, 101);
    qvlDisplayID even(1);
    ASSERT_TRUE(even.showImage(writePicture(dir / "even.png", 200, 100), 960, 540));
    expectPlaced(even, 860, 490, 200, 100);
    EXPECT_EQ(even.displayNumber, 1);

    const auto handle = odd.window->getHandle();
    EXPECT_EQ(odd.window->alpha, 200);
    EXPECT_TRUE(platform::isMouseTransparent(handle));
    EXPECT_EQ(platform::windowDepth(handle), 32) << "per-pixel alpha";
    EXPECT_FALSE(platform::isWindowShown(handle)) << "created hidden";
}

TEST(DisplayOverlay, paintsThePictureWithTheWindowAlpha)
{
    auto dir = test::freshDir("paint");
    qvlDisplayID overlay(0);
    ASSERT_TRUE(overlay.showImage(writePicture(dir / "p.png", 8, 4), 100, 100));
    overlay.setVisible(true);
    overlay.setAlpha(255);
    EXPECT_TRUE(overlay.redraw());
    auto pixels = platform::readPixels(overlay.window->getHandle(), 0, 0, 8, 4);
    ASSERT_EQ(pixels.size(), 32u);
    // Row 1, column 3 of 8 is index 11. Alpha is the top byte, then red 21, green 11 and blue 4:
    // 0xFF150B04.
    EXPECT_EQ(pixels[1 * 8 + 3], 0xFF000000u | (3u * 7 << 16) | (11u << 8) | 4u);

    overlay.setAlpha(10);
    overlay.pumpMessages(100);
    pixels = platform::readPixels(overlay.window->getHandle(), 0, 0, 8, 4);
    EXPECT_EQ(pixels[1 * 8 + 3] >> 24, 10u) << "the constant alpha scales the picture";

    overlay.enabled = false;
    overlay.setAlpha(255);
    overlay.redraw();
    // The 10 is left from the earlier paint, though the alpha was set to 255 since.
    EXPECT_EQ(platform::readPixels(overlay.window->getHandle(), 0, 0, 8, 4)[1 * 8 + 3] >> 24, 10u)
        << "a disabled overlay paints nothing";
}

TEST(DisplayOverlay, sequencesLoadUntilTheFirstMissingNumber)
{
    auto dir = test::freshDir("sequence");
    writePicture(dir / "count0.png", 6, 4);
    writePicture(dir / "count1.png", 6, 4);
    writePicture(dir / "count2.png", 6, 4);
    writePicture(dir / "count4.png", 6, 4);
    qvlDisplayID overlay(0);
    ASSERT_TRUE(overlay.showImage((dir / "count#.png").string(), 50, 50));
    // count3.png is absent, so count4.png is never reached.
    EXPECT_EQ(overlay.frames.size(), 3u);
    EXPECT_EQ(overlay.current, overlay.frames.front().get());
    EXPECT_TRUE(overlay.current->stretchToWindow);

    auto single = test::freshDir("single");
    writePicture(single / "only0.png", 6, 4);
    writePicture(single / "0.png", 6, 4);
    writePicture(single / "1.png", 6, 4);
    qvlDisplayID one(0);
    ASSERT_TRUE(one.showImage((single / "only#.png").string(), 50, 50));
    // The text before "#" has to match: 0.png and 1.png in the same folder do not join this
    // sequence, but form the one below.
    EXPECT_EQ(one.frames.size(), 1u);
    qvlDisplayID lone(0);
    ASSERT_TRUE(lone.showImage((single / "#.png").string(), 50, 50));
    EXPECT_EQ(lone.frames.size(), 2u);
    lone.close();
    EXPECT_FALSE(lone.window);
    EXPECT_TRUE(lone.frames.empty());
    EXPECT_EQ(lone.pumpMessages(10), 0);
}

TEST(DisplayOverlay, aMissingPictureMakesNoWindow)
{
    qvlDisplayID overlay(0);
    EXPECT_FALSE(overlay.showImage((test::tempRoot() / "missing.png").string(), 10, 10));
    // The window object exists after the failure but has no native window, and paint must cope
    // with that.
    EXPECT_FALSE(overlay.window->isCreated());
    overlay.paint();
    EXPECT_FALSE(overlay.showImage((test::tempRoot() / "nothing#.png").string(), 10, 10));
}
