// The self-calibrated display's linear profile: its name, its calibration
// record, where it is written and that it is installed, and the display's
// table linear again.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "foundation/Path.h"
#include "platform/FakeDisplays.h"
#include "support/TempRoot.h"
#include "widgets/displays/SelfCalibrationRecord.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Returns the text of the profile's private tag, or a bracketed phrase when the profile or tag is
// absent, so that a failed comparison shows which of the two it was.
std::string privateRecord(const std::string& path)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile) return "(no profile)";
    const cmsTagSignature pqvl = cmsTagSignature(0x7051564C);
    // Without a buffer, lcms2 returns just the tag's size, and 0 if there is no such tag.
    const cmsUInt32Number size = cmsReadRawTag(profile, pqvl, nullptr, 0);
    std::vector<char> bytes(size);
    cmsReadRawTag(profile, pqvl, bytes.data(), size);
    cmsCloseProfile(profile);
    if (bytes.size() < 8) return "(no record)";
    // An ICC tag starts with a four-byte type signature and four reserved bytes; the text follows,
    // and its closing zero bytes are cut off.
    std::string text(bytes.begin() + 8, bytes.end());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

class SelfCalibrationRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two heads side by side, the second starting at x = 1920. Ids and indexes differ: display
        // 1 in the tests is the head with id 22.
        fake = std::make_shared<platform::FakeDisplayBackend>(std::vector<platform::DisplayHead>{
            platform::FakeDisplayBackend::head(21, 0, 0, 1920, 1080, true, "DP-1"),
            platform::FakeDisplayBackend::head(22, 1920, 0, 1920, 1080, false, "DP-2")});
        platform::setDisplayBackend(fake);
        // The display list is refreshed after the backend is replaced, or it would still describe
        // the former displays. TearDown does the same once the fake is gone.
        getDisplayList().refresh(true);
        DisplayProfileServices services;
        // Stands in for the system's profile installation and notes display, linear flag and path
        // as one text, so a test can check the call without touching the system. It captures the
        // fixture, so TearDown must take it out again.
        services.setSystemProfile = [this](int display, const std::string& path, bool linear) {
            installed.push_back(std::to_string(display) + (linear ? " linear " : " ") + path);
            return 0;
        };
        setDisplayProfileServices(services);
        profileManager().useLocalProfileFolder = true;
    }
    void TearDown() override
    {
        profileManager().useLocalProfileFolder = false;
        setDisplayProfileServices({});
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    std::shared_ptr<platform::FakeDisplayBackend> fake;
    std::vector<std::string> installed;
};

TEST_F(SelfCalibrationRecordTest, anEizoTargetBecomesTheDisplaysLinearProfileWithItsRecord)
{
    // A corrected table first, which the self-calibration makes linear.
    platform::GammaRamp bent;
    // A flat table of 1000 is far from linear, so the linear ramp found at the end must come from
    // the call under test.
    bent.red.assign(256, 1000);
    bent.green.assign(256, 1000);
    bent.blue.assign(256, 1000);
    ASSERT_TRUE(fake->setGammaRamp(22, bent));

    // Display index 1 appears in the file name as the number 2.
    const std::string path = writeDisplayCalibrationSettings(1, "D65", 160, "CG2730", "Eizo");
    EXPECT_EQ(path, normalizeFolderPath(profileManager().getProfileFolder(1)) + "self_CG2730 2_D65_L160.icc")
        << "the local folder of display 1";
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(installed, (std::vector<std::string>{"1 linear " + path}));
    // The white's XYZ follows from x, y and the target luminance: X = 160 * 0.3127 / 0.329 =
    // 152.073, and Z = 160 * (1 - 0.3127 - 0.329) / 0.329 = 174.249.
    EXPECT_EQ(privateRecord(path), "version = 1\n"
                                   "displayName = CG2730\n"
                                   "monitorPlugin = Eizo\n"
                                   "whiteGammaCode = 5\n"
                                   "whiteGammaValue = 0\n"
                                   "whiteColTempCode = 3\n"
                                   "whiteDoMaxLuminance = 0\n"
                                   "whiteTargetx = 0.3127\n"
                                   "whiteTargety = 0.329\n"
                                   "whiteAfterCalibX = 152.073\n"
                                   "whiteAfterCalibY = 160\n"
                                   "whiteAfterCalibZ = 174.249\n"
                                   "whiteTargetY = 160\n"
                                   "averageDeltaE = 0\n"
                                   "maximumDeltaE = 0");
    const platform::GammaRamp ramp = fake->getGammaRamp(22).value();
    // A linear 16-bit ramp rises by 257 an entry, from 0 to 255 * 257 = 65535. Steps of 15 land on
    // both ends.
    for (int i = 0; i < 256; i += 15) EXPECT_EQ(ramp.green[std::size_t(i)], i * 257) << i;
}

TEST_F(SelfCalibrationRecordTest, namesAndCodesOfTheTargets)
{
    // An unknown white is recorded with D50's code and chromaticity, and the profile's name says
    // D50 as well, so the two agree.
    const std::string other = selfCalibrationRecord("5000K", 120, "X", "Eizo");
    EXPECT_NE(other.find("whiteColTempCode = 1\n"), std::string::npos);
    EXPECT_NE(other.find("whiteTargetx = 0.3457\nwhiteTargety = 0.3585\n"), std::string::npos);
    EXPECT_EQ(selfCalibrationProfileName(0, "5000K", 120, "CG279X"), "self_CG279X 1_D50_L120");
    EXPECT_EQ(selfCalibrationProfileName(0, "P3", 100, "CG279X"), "self_CG279X 1_P3_L100");

    // A luminance of 0 asks for the display's maximum. There is no figure to scale the white by,
    // so its XYZ stays 0, the flag is 1 and the name ends in LMax.
    const std::string maximum = selfCalibrationRecord("D50", 0, "CG279X", "Eizo");
    for (const char* line : {"whiteDoMaxLuminance = 1\n", "whiteAfterCalibX = 0\n", "whiteAfterCalibY = 0\n",
                             "whiteAfterCalibZ = 0\n", "whiteTargetY = 0\n"})
        EXPECT_NE(maximum.find(line), std::string::npos) << line;
    EXPECT_EQ(selfCalibrationProfileName(2, "D50", 0, "CG279X"), "self_CG279X 3_D50_LMax");

    EXPECT_EQ(selfCalibrationProfileName(1, "D65", 160, "CG2730 2"), "self_CG2730 2_D65_L160") << "numbered already";
    EXPECT_EQ(selfCalibrationProfileName(1, "D65", 160, "CG"), "self_CG_D65_L160") << "too short for a number";
    const std::string hostile = selfCalibrationProfileName(0, "D65", 160, "../../etc/x");
    EXPECT_EQ(hostile.find('/'), std::string::npos) << hostile;

    // The hostile name stays in the folder.
    const std::string path = writeDisplayCalibrationSettings(0, "D65", 160, "../../a/b", "Eizo");
    // The prefix alone would also accept a path that climbs out again through "..", so the
    // canonical parent folder is compared as well.
    EXPECT_EQ(path.rfind(normalizeFolderPath(profileManager().getProfileFolder(0)), 0), 0u);
    EXPECT_EQ(fs::path(path).filename().string().find('/'), std::string::npos);
    EXPECT_EQ(fs::weakly_canonical(path).parent_path(),
              fs::weakly_canonical(profileManager().getProfileFolder(0)));
    EXPECT_TRUE(fs::exists(path));
    // Position 12 is right behind "version = 1" and its line break. Only the file name is cleaned
    // of slashes; the record's text is not.
    EXPECT_EQ(privateRecord(path).find("displayName = ../../a/b\n"), 12u) << "the record keeps the name as given";
}

} // namespace
