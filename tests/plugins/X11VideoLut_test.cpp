// The video LUT and the display object on a real X server (Xvfb, 1920x1080).
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "colour/DisplayList.h"
#include "platform/Displays.h"
#include "plugins/framework/UUDisplay.h"
#include "plugins/monitors/UUPluginMonitor.h"

using namespace orvane;

// Sets a ramp through the display backend, resets through the plugin call and reads back through
// the backend, so the check rests on what the X server holds, not on the call's return value
// alone.
TEST(X11VideoLut, resetToLinearReadsBackFromTheCrtc)
{
    auto heads = platform::displayBackend().listHeads();
    ASSERT_TRUE(heads && !heads->empty()) << "no X display: is this running under Xvfb?";
    // Something else first, so the reset has to change it.
    platform::GammaRamp dark{std::vector<std::uint16_t>(256, 100), std::vector<std::uint16_t>(256, 100),
                             std::vector<std::uint16_t>(256, 100)};
    ASSERT_TRUE(platform::displayBackend().setGammaRamp(heads->front().id, dark));
    // Index 0 here and the first listed head must be the same display, or the read-back below
    // would show the dark ramp.
    ASSERT_EQ(resetVideoLUTToLinear(0), 0);
    auto back = platform::displayBackend().getGammaRamp(heads->front().id);
    ASSERT_TRUE(back);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // Multiplying by 257 spreads 8-bit steps over the full 16-bit range: 0 stays 0, 128 gives
        // 32896, 255 gives 65535.
        ASSERT_EQ(back->red[std::size_t(i)], i * 257);
        ASSERT_EQ(back->green[std::size_t(i)], i * 257);
        ASSERT_EQ(back->blue[std::size_t(i)], i * 257);
    }
}

TEST(X11VideoLut, theDisplayObjectNamesItsTargetFolder)
{
    const auto data = test::freshDir("Displays");
    UUDisplay display;
    display.setDataFolder(data.c_str());
    ASSERT_EQ(display.selectDisplay(0), 0);
    // The rect runs top, left, bottom, right, so the width is [3] - [1] and the height [2] - [0].
    EXPECT_EQ(display.rect[3] - display.rect[1], 1920);
    EXPECT_EQ(display.rect[2] - display.rect[0], 1080);
    EXPECT_EQ(display.dpi[0], 72.0) << "Xvfb reports 0 mm";
    EXPECT_EQ(display.displayName, "Legacy Display 1");
    EXPECT_EQ(display.displayFolder, data.string() + "/Legacy Display 1/");
    EXPECT_EQ(display.targetFolder, display.displayFolder + "Max_D65_1920x1080/");
    EXPECT_TRUE(std::filesystem::is_directory(display.targetFolder));
    EXPECT_EQ(display.record.newRecord, 1) << "no Settings file yet";
    EXPECT_EQ(display.selectDisplay(5), kUUERR_invalidObject);
    EXPECT_EQ(display.selectDisplay(-1), kUUERR_invalidIndex);
    // Both refused indices must leave the earlier selection standing.
    EXPECT_EQ(display.selected, 0);
}
