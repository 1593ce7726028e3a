/*
 * Checks table resampling and EDID lookup without a display, the X11 backend against a live X
 * server, and the fake backend on its own. The X11Displays fixture opens a second connection
 * beside the backend's, so what the backend reports or sets can be compared with what Xlib itself
 * returns. Gamma ramps go in with 256 entries and are compared with the CRTC's table after the
 * same resampling.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Displays.h"
#include "platform/FakeDisplays.h"
#include "support/TempRoot.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

using namespace orvane::platform;

TEST(Resample, keepsEndsAndInterpolates)
{
    std::vector<std::uint16_t> ramp(256);
    // Multiplying by 257 spreads 0..255 over the whole 16-bit range: 255 * 257 is 65535, the last
    // entry expected below.
    for (int i = 0; i < 256; ++i) ramp[std::size_t(i)] = std::uint16_t(i * 257);
    auto wide = resampleTable(ramp, 1024);
    ASSERT_EQ(wide.size(), 1024u);
    EXPECT_EQ(wide.front(), 0);
    EXPECT_EQ(wide.back(), 65535);
    EXPECT_EQ(resampleTable(wide, 256), ramp) << "a linear ramp survives the round trip";
    // A single entry fills the whole result, and an empty table gives zeros of the wanted length.
    EXPECT_EQ(resampleTable({7}, 3), (std::vector<std::uint16_t>{7, 7, 7}));
    EXPECT_TRUE(resampleTable({}, 4) == std::vector<std::uint16_t>(4, 0));
}

TEST(DrmEdid, matchesConnectorNamesWithoutTheTypeLetter)
{
    auto root = orvane::test::freshDir("drm");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    orvane::test::writeFile(root / "card0-HDMI-A-1" / "edid", std::string("\x00\xff\xff", 3));
    orvane::test::writeFile(root / "card0-DP-2" / "edid", std::string("dp"));
    std::filesystem::create_directories(root / "card0-DP-3");
    // The folder set here stays in force for later lookups, so the end of the test puts the
    // system's path back.
    setDrmFolder(root.string());
    // Both the name without the type letter and the full connector name find the folder
    // card0-HDMI-A-1.
    EXPECT_EQ(edidFromDrm("HDMI-1").size(), 3u);
    EXPECT_EQ(edidFromDrm("HDMI-A-1").size(), 3u);
    EXPECT_EQ(edidFromDrm("DP-2"), (std::vector<std::uint8_t>{'d', 'p'}));
    EXPECT_TRUE(edidFromDrm("DP-3").empty()) << "a connector without an EDID file";
    EXPECT_TRUE(edidFromDrm("VGA-1").empty());
    setDrmFolder("/sys/class/drm");
}

class X11Displays : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display: is the test running under xvfb-run?";
    }
    void TearDown() override
    {
        // TearDown also runs after the assertion in SetUp has failed, when display is still null.
        if (display) XCloseDisplay(display);
    }
    Display* display = nullptr;
    std::shared_ptr<DisplayBackend> backend = makeX11DisplayBackend();
};

TEST_F(X11Displays, listsTheVirtualScreenAsOneHead)
{
    auto heads = backend->listHeads();
    ASSERT_TRUE(heads) << heads.error().message;
    ASSERT_EQ(heads->size(), 1u);
    const DisplayHead& head = heads->front();
    EXPECT_EQ(head.x, 0);
    EXPECT_EQ(head.y, 0);
    EXPECT_EQ(head.width, DisplayWidth(display, DefaultScreen(display)));
    EXPECT_EQ(head.height, DisplayHeight(display, DefaultScreen(display)));
    EXPECT_TRUE(head.primary);
    ASSERT_FALSE(head.outputs.empty());
    EXPECT_GT(head.gammaSize, 1);
}

TEST_F(X11Displays, gammaRampReachesTheCrtcResampledToItsSize)
{
    auto heads = backend->listHeads();
    ASSERT_TRUE(heads && !heads->empty());
    const DisplayHead& head = heads->front();
    GammaRamp ramp;
    // Each channel gets its own curve, so swapped channels would show: red rises to 65535, green
    // falls from 65535 to 0, blue rises to 32640.
    for (int i = 0; i < 256; ++i) {
        ramp.red.push_back(std::uint16_t(i * 257));
        ramp.green.push_back(std::uint16_t(65535 - i * 257));
        ramp.blue.push_back(std::uint16_t(i * 128));
    }
    ASSERT_TRUE(backend->setGammaRamp(head.id, ramp));

    // The head's id is used directly as the RandR CRTC id.
    XRRCrtcGamma* gamma = XRRGetCrtcGamma(display, RRCrtc(head.id));
    ASSERT_NE(gamma, nullptr);
    ASSERT_EQ(gamma->size, head.gammaSize);
    std::vector<std::uint16_t> red(gamma->red, gamma->red + gamma->size);
    std::vector<std::uint16_t> green(gamma->green, gamma->green + gamma->size);
    XRRFreeGamma(gamma);
    EXPECT_EQ(red, resampleTable(ramp.red, std::size_t(head.gammaSize)));
    EXPECT_EQ(green, resampleTable(ramp.green, std::size_t(head.gammaSize)));

    auto back = backend->getGammaRamp(head.id);
    ASSERT_TRUE(back);
    // The ramp comes back with its 256 original entries, whatever size the CRTC's own table has.
    EXPECT_EQ(back->red, ramp.red);
    EXPECT_EQ(back->blue, ramp.blue);
}

TEST_F(X11Displays, gammaOfAnUnknownHeadFails)
{
    GammaRamp ramp{std::vector<std::uint16_t>(256, 0), std::vector<std::uint16_t>(256, 0),
                   std::vector<std::uint16_t>(256, 0)};
    EXPECT_FALSE(backend->setGammaRamp(0x7fffff, ramp));
    EXPECT_FALSE(backend->getGammaRamp(0x7fffff));
}

TEST_F(X11Displays, rootPropertyHoldsTheBytesAndIsDeletedByEmptyBytes)
{
    std::vector<std::uint8_t> bytes(70000);
    // The values wrap at 256, and as 7 is odd each run of 256 bytes holds every byte value, zero
    // included.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 7);
    ASSERT_TRUE(backend->setRootProperty("_ORVANE_TEST", bytes));
    auto back = backend->getRootProperty("_ORVANE_TEST");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bytes);
    ASSERT_TRUE(backend->setRootProperty("_ORVANE_TEST", {}));
    // A deleted property is an error with notFound, not a success with no bytes.
    auto gone = backend->getRootProperty("_ORVANE_TEST");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().code, orvane::Errc::notFound);
}

TEST(FakeDisplays, countsListingsAndRefusesGammaWhenTold)
{
    FakeDisplayBackend fake({FakeDisplayBackend::head(1, 0, 0, 1920, 1080, true)});
    ASSERT_TRUE(fake.listHeads());
    EXPECT_EQ(fake.listCalls(), 1);
    GammaRamp ramp{std::vector<std::uint16_t>(256, 9), std::vector<std::uint16_t>(256, 9),
                   std::vector<std::uint16_t>(256, 9)};
    EXPECT_TRUE(fake.setGammaRamp(1, ramp));
    EXPECT_EQ(fake.getGammaRamp(1)->red[5], 9);
    fake.failGammaWrites(true);
    EXPECT_FALSE(fake.setGammaRamp(1, ramp));
    EXPECT_FALSE(fake.setGammaRamp(2, ramp)) << "no such head";
}
