// The simulated BenQ: its set-up in devices.json and how it reads back the
// tables written into it.
#include <gtest/gtest.h>

#include "colour/DisplayList.h"
#include "devices/sim/SimBenQ.h"
#include "devices/sim/SimBenQTables.h"
#include "platform/Displays.h"
#include "platform/FakeDisplays.h"

using namespace orvane;

namespace {

TEST(SimBenQConfig, theSetUpNamesItsDevices)
{
    // The j delimiter is needed because the key GetLUTInfo() is followed by a quote, and that pair
    // of characters would end a plain raw string.
    const auto choice = parseBenQConfig(R"j({"benq": {"backend": "sim", "results": {"GetLUTInfo()": [3588]},
        "devices": [{"name": "BenQ SW2700PT", "scalerId": "RTD2556", "tables": "rtkSlow", "brightness": 40,
                     "answers": {"GetDisplayName": ["", "BenQ SW2700PT_2"]}},
                    {"scalerId": "MST9U", "handle": 77}]}})j");
    ASSERT_TRUE(choice);
    EXPECT_TRUE(choice->simulated);
    ASSERT_EQ(choice->sim.devices.size(), 2u);
    const SimBenQDeviceSettings& a = choice->sim.devices[0];
    // The first device gives no handle and gets this default; the second keeps its own 77.
    EXPECT_EQ(a.handle, 0x1001u);
    EXPECT_EQ(a.tables, SimBenQTableFormat::rtkSlow);
    EXPECT_EQ(a.lutInfo, SimBenQDeviceSettings::rtkLutInfo()) << "an RTK scaler's geometry by default";
    EXPECT_EQ(a.answers.at("GetDisplayName").size(), 2u);
    EXPECT_EQ(choice->sim.devices[1].handle, 77u);
    // The scaler's ID picks the default geometry, so the two devices differ without either giving
    // a lutInfo.
    EXPECT_EQ(choice->sim.devices[1].lutInfo, SimBenQDeviceSettings::mstLutInfo());
    EXPECT_EQ(choice->sim.results.at("GetLUTInfo()").front(), 3588);

    // A simulated BenQ without a list has one display of the defaults; none or no member, no display.
    const auto one = parseBenQConfig(R"({"benq": {"backend": "sim"}})");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->sim.devices.size(), 1u);
    // With the backend set to none, even a device that is listed is dropped.
    for (const char* text : {R"({"benq": {"backend": "none", "devices": [{}]}})", R"({"displays": []})"}) {
        const auto none = parseBenQConfig(text);
        ASSERT_TRUE(none) << text;
        EXPECT_FALSE(none->simulated);
        EXPECT_TRUE(none->sim.devices.empty());
    }
}

TEST(SimBenQConfig, aMalformedValueIsNamed)
{
    // Indexes in the messages count from 0: in the third row the first device is fine and the
    // second is reported as devices[1]. As with the instruments, broken JSON is reported under the
    // file's name.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"benq": {"backend": "usb"}})", "benq.backend"},
        {R"({"benq": {"backend": "sim", "devices": [{"lutInfo": [1, 2, 3]}]}})", "benq.devices[0].lutInfo"},
        {R"({"benq": {"backend": "sim", "devices": [{}, {"brightness": 101}]}})", "benq.devices[1].brightness"},
        {R"({"benq": {"backend": "sim", "devices": [{"tables": "mstt"}]}})", "benq.devices[0].tables"},
        {R"({"benq": {"backend": "sim", "devices": [{"brightnessRange": [300, 25]}]}})", "brightnessRange"},
        {R"({"benq": {"backend": "sim", "devices": [{"answers": {"GetDisplayName": "x"}}]}})", "answers.GetDisplayName"},
        {R"({"benq": )", "devices.json"},
    };
    for (const auto& [text, named] : cases) {
        const auto r = parseBenQConfig(text);
        ASSERT_FALSE(r) << text;
        EXPECT_NE(r.error().message.find(named), std::string::npos) << r.error().message;
    }
}

TEST(SimBenQ, oneDisplayIsOpenAndTheLibraryAnswersForIt)
{
    SimBenQSettings settings;
    // The first device keeps the default handle 0x1001, which the refused open below relies on.
    settings.devices.resize(2);
    settings.devices[1].handle = 0x2002;
    settings.devices[1].name = "BenQ SW321C";
    SimBenQ sim(settings);
    char buffer[kBenQTextSize] = {};
    EXPECT_EQ(sim.text(BenQBackend::Text::name, buffer), benqError::commandNoResponse) << "no open port";
    EXPECT_EQ(sim.openPort(0x2002), 0);
    // This device exists; it is refused because the port of the other one is still open.
    EXPECT_EQ(sim.openPort(0x1001), benqError::usbToI2cOpenFail);
    EXPECT_EQ(sim.text(BenQBackend::Text::name, buffer), 0);
    EXPECT_STREQ(buffer, "BenQ SW321C");
    // Indexes run from 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(sim.setCalibModeIndex(3), benqError::commandDataError) << "three modes";
    EXPECT_EQ(sim.setPictureAdjustment(16, 101), benqError::commandDataError);
    EXPECT_EQ(sim.closePort(), 0);
    // The port is free again here, so this failure comes from the unknown handle alone.
    EXPECT_EQ(sim.openPort(0x3003), benqError::usbToI2cOpenFail);
}

// Connects the simulated BenQ to the simulated display: a brightness set through the library must
// change what a reading of that display returns.
TEST(SimBenQ, theSetUpsDisplayShowsTheBacklight)
{
    // Display 0 on a head whose table is linear, whatever the X server has.
    auto heads = std::make_shared<platform::FakeDisplayBackend>(std::vector<platform::DisplayHead>{
        platform::FakeDisplayBackend::head(31, 0, 0, 2560, 1440, true, "DP-1")});
    platform::GammaRamp linear;
    // 257 stretches 8 bits exactly over 16: 255 * 257 = 65535.
    for (int i = 0; i < 256; ++i) linear.red.push_back(std::uint16_t(i * 257));
    linear.green = linear.blue = linear.red;
    (void)heads->setGammaRamp(31, linear);
    platform::setDisplayBackend(heads);
    // The display list has to be refreshed after each change of backend, or it would still
    // describe the old heads.
    getDisplayList().refresh(true);

    SimBenQSettings settings;
    settings.devices.resize(1);
    // With no light at the bottom of the range, a setting of 50 is half the light. With a floor of
    // 25 under a top of 300 it would be 162.5 / 300 = 0.54, outside the tolerance.
    settings.devices[0].brightnessRange[0] = 0;
    SimBenQ sim(settings);
    sim.attachSetUpDisplays();
    const float white[3] = {255, 255, 255};
    float full[3], half[3];
    // Read before any adjustment, so it shows the default brightness; the ratio of one half below
    // relies on that being the maximum.
    readSimulatedDisplay(0, white, full);
    ASSERT_EQ(sim.openPort(0x1001), 0);
    ASSERT_EQ(sim.setPictureAdjustment(16, 50), 0);
    readSimulatedDisplay(0, white, half);
    EXPECT_NEAR(half[1] / full[1], 0.5, 0.02);
    // The display backend is shared by the whole process, so it is put back for the tests that
    // follow.
    platform::setDisplayBackend(nullptr);
    getDisplayList().refresh(true);
}

TEST(SimBenQTables, aTableIsReadBackOnlyWhenWholeAndItsChecksumHolds)
{
    // Two entries of 12 bits a channel in one page each, the checksum after channel 2.
    const std::uint8_t values[12] = {0, 0, 0x0F, 0xFF, 0, 1, 0x08, 0, 0, 2, 0x04, 0};
    SimBenQPages pages;
    // Four bytes a channel make two entries of 16 bits, high byte first: 0 and 4095 for channel 0,
    // 1 and 0x800 for channel 1, 2 and 0x400 for channel 2.
    for (int c = 0; c < 3; ++c) pages[std::size_t(c)][0].assign(values + 4 * c, values + 4 * c + 4);
    // One sum covers the 12 bytes of all three channels, in channel order, and is stored high byte
    // first.
    const std::uint16_t sum = benqChecksum(values, 12);
    pages[2][0].push_back(std::uint8_t(sum >> 8));
    pages[2][0].push_back(std::uint8_t(sum));
    SimBenQDecodedTable t = decodeMstTable(pages, 2, 12);
    ASSERT_TRUE(t.present);
    EXPECT_TRUE(t.checksumOk);
    EXPECT_EQ(t.channels[1], (std::vector<std::uint32_t>{1, 0x800}));
    // Halfway between the two entries lies 2047.5, and 2047.5 / 4095 is 0.5.
    EXPECT_NEAR(t.at(0, 0.5), 0.5 * 4095 / 4095, 1e-9);

    // Flips one bit of the stored sum and leaves the entries alone, so only the checksum can fail.
    pages[2][0].back() ^= 1;
    t = decodeMstTable(pages, 2, 12);
    EXPECT_FALSE(t.checksumOk);
    EXPECT_EQ(t.at(0, 0.3), 0.3) << "a bad table passes the signal through";
    // A channel without pages makes the whole table absent, which is a different result from a
    // wrong checksum.
    pages[1].clear();
    EXPECT_FALSE(decodeMstTable(pages, 2, 12).present);
    // The same few bytes, with channel 1 missing, are no table for the RTK decoders either.
    EXPECT_FALSE(decodeRtkPostGamma(pages, 2200, 0, 14).present);
    EXPECT_FALSE(decodeRtkPreGamma(pages, 150, false).present);
}

} // namespace
