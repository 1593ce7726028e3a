/*
 * Checks how profiles become transforms and what those do to pixels of known colour such as white
 * and black. The fixture writes an RGB, a CMYK and a gray profile once and points the shared
 * profile manager at a folder for generic profiles. The cm calls work on slots that outlive a
 * single test: a create call fills a slot, an apply call reads it and a free call empties it, so
 * their order matters. Tests that use the manager or a TransformChain directly hold the handles
 * themselves and release them at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ColourTestUtil.h"
#include "colour/ProfileManager.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::freshDir;
using test::sig;

// One folder of test profiles and the generic profiles, shared by the tests.
class Transforms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new fs::path(freshDir("transforms"));
        ASSERT_TRUE(test::makeRgbProfile(*dir / "rgb.icc"));
        ASSERT_TRUE(test::makeCmykProfile(*dir / "cmyk.icc"));
        ASSERT_TRUE(test::makeGrayProfile(*dir / "gray.icc"));
        profileManager().setProfileFolder((*dir / "generic").c_str());
        // Only the directory is made here. The generic profiles that tests later look for in it
        // have to come from the create calls.
        fs::create_directories(*dir / "generic");
    }
    static void TearDownTestSuite()
    {
        cmFreeGenericProfiles();
        delete dir;
    }
    static std::string path(const char* name) { return (*dir / name).string(); }
    static fs::path* dir;
};
fs::path* Transforms::dir = nullptr;

TEST(PixelFormat, followsTheProfileColourSpace)
{
    struct Row {
        const char* space;
        // extra counts the unused channels after the colour ones and bytes is the size of one
        // channel. RGB is (3 + 1) x 2 = 8 bytes a pixel and CMYK (4 + 0) x 2 = 8 as well, while
        // 6CLR is 6 x 1 = 6 and ACLR (10 + 1) x 2 = 22.
        int type, channels, extra, bytes;
    } const rows[] = {
        {"GRAY", PT_GRAY, 3, 1, 2}, {"RGB ", PT_RGB, 3, 1, 2}, {"Lab ", PT_LabV2, 3, 1, 2},
        {"XYZ ", PT_XYZ, 3, 1, 2},  {"CMYK", PT_CMYK, 4, 0, 2}, {"4CLR", PT_CMYK, 4, 0, 2},
        {"6CLR", PT_ANY, 6, 0, 1},  {"MCH8", PT_ANY, 8, 0, 1}, {"YCbr", PT_ANY, 3, 1, 2},
        {"2CLR", PT_ANY, 3, 1, 2},  {"ACLR", PT_ANY, 10, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.space);
        const cmsUInt32Number f = profilePixelFormat(test::sigOf(row.space));
        EXPECT_EQ(int(T_COLORSPACE(f)), row.type);
        EXPECT_EQ(int(T_CHANNELS(f)), row.channels);
        EXPECT_EQ(int(T_EXTRA(f)), row.extra);
        EXPECT_EQ(int(T_BYTES(f)), row.bytes);
    }
}

TEST_F(Transforms, emptySlotsGiveOneAndWriteNothing)
{
    // The slots may still be filled by an earlier test, or be empty already when this test runs
    // alone, so the free calls must cope with both.
    cmFreeDeviceToLab();
    cmFreeProfileToProfile();
    cmFreeLabToDisplay();
    freeOpenProfileTransform();
    // The 9s differ from every input word, so a copy of the input would show. All four calls share
    // the buffer, so one check at the end covers them.
    std::uint16_t in[4] = {1, 2, 3, 4}, out[4] = {9, 9, 9, 9};
    EXPECT_EQ(cmApplyDeviceToLab(in, out, 1), 1);
    EXPECT_EQ(cmApplyProfileToProfile(in, out, 1), 1);
    EXPECT_EQ(cmApplyLabToDisplay(in, out, 1), 1);
    EXPECT_EQ(cmApplyOpenProfileTransform(in, out, 1), 1);
    EXPECT_EQ(out[0], 9);
}

TEST_F(Transforms, cmykDeviceToLabUsesFourWordPixelsAndTheV2LabEncoding)
{
    std::uint32_t space = 0;
    ASSERT_EQ(cmCreateDeviceToLab(path("cmyk.icc").c_str(), &space, 0, -1), 0);
    // The create call reports the colour space of the device profile, from which a caller can tell
    // how to lay out its pixels.
    EXPECT_EQ(space, sig("CMYK"));
    EXPECT_TRUE(fs::exists(*dir / "generic" / "Generic Lab Profile.icc"));
    EXPECT_EQ(test::iccdumpProblems(*dir / "generic" / "Generic Lab Profile.icc"), "");
    // Paper white and solid black, 4 x 16 bits in; Lab 3 words + 1 extra out.
    const std::uint16_t in[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 65535}};
    std::uint16_t out[2][4] = {};
    ASSERT_EQ(cmApplyDeviceToLab(in, out, 2), 0);
    EXPECT_GT(out[0][0], 0xFF00 - 0x300);   // L near 100 in the v2 encoding (0xFF00)
    // The upper bound tells the encodings apart: version 2 puts L = 100 at 0xFF00 (65280), version
    // 4 at 0xFFFF, which would fail here. The lower bound, 0xFC00, is about L = 98.8.
    EXPECT_LT(out[0][0], 0xFF00 + 0x80);
    // One unit of a is 256 codes around 0x8000, so 0x300 allows a cast of 3 units.
    EXPECT_NEAR(out[0][1], 0x8000, 0x300);  // a near 0
    // 0x1000 is 4096 / 652.8, about L = 6.3: solid black ink need not reach zero.
    EXPECT_LT(out[1][0], 0x1000);
    cmFreeDeviceToLab();
    EXPECT_EQ(cmApplyDeviceToLab(in, out, 1), 1);
}

TEST_F(Transforms, labToDeviceAndProofing)
{
    std::uint32_t space = 0;
    ASSERT_EQ(cmCreateLabToDevice(path("rgb.icc").c_str(), &space, 0, 0), 0);
    EXPECT_EQ(space, sig("RGB "));
    // White in the version 2 encoding: L = 100, a = b = 0. The fourth word is the extra channel
    // and carries no colour.
    const std::uint16_t lab[4] = {0xFF00, 0x8000, 0x8000, 0};
    std::uint16_t rgb[4] = {};
    ASSERT_EQ(cmApplyLabToDevice(lab, rgb, 1), 0);
    EXPECT_GT(rgb[0], 65000);
    EXPECT_GT(rgb[2], 65000);

    ASSERT_EQ(cmCreateProfileToProfile2(path("rgb.icc").c_str(), path("cmyk.icc").c_str(), &space, 0, 0, 1), 0);
    // Here the signature is that of the second path. cmCreateProfileToProfile reports the first
    // path's instead, as the next test shows.
    EXPECT_EQ(space, sig("CMYK"));
    const std::uint16_t white[4] = {65535, 65535, 65535, 0};
    std::uint16_t proofed[4] = {};
    ASSERT_EQ(cmApplyProfileToProfile2(white, proofed, 1), 0);
    // Paper white is all zeros as ink amounts, so a high first word shows that the output is a
    // light value and not CMYK.
    EXPECT_GT(proofed[0], 0xE000);
}

TEST_F(Transforms, profileToProfileWithAnUnreadablePathLeavesTheSlotEmpty)
{
    std::uint32_t space = 0;
    ASSERT_EQ(cmCreateProfileToProfile(path("cmyk.icc").c_str(), path("rgb.icc").c_str(), &space, 0), 0);
    EXPECT_EQ(space, sig("CMYK"));
    // No ink on any channel, which has to come out as near-white RGB.
    const std::uint16_t in[4] = {0, 0, 0, 0};
    std::uint16_t out[4] = {};
    EXPECT_EQ(cmApplyProfileToProfile(in, out, 1), 0);
    EXPECT_GT(out[0], 60000);
    EXPECT_EQ(cmCreateProfileToProfile(path("cmyk.icc").c_str(), path("missing.icc").c_str(), &space, 0), 1);
    // The slot held a working transform a moment ago. Getting 1 now proves that the failed create
    // call emptied it instead of leaving the old transform to be applied by mistake.
    EXPECT_EQ(cmApplyProfileToProfile(in, out, 1), 1);
}

TEST_F(Transforms, grayProfilesUseTheRgbLayout)
{
    ProfileManager& pm = profileManager();
    cmsHPROFILE profiles[2] = {pm.openProfileFile(path("gray.icc").c_str()), pm.openProfileFile(path("rgb.icc").c_str())};
    ASSERT_TRUE(profiles[0] && profiles[1]);
    cmsHTRANSFORM t = nullptr;
    ASSERT_EQ(pm.createTransform(profiles, 2, &t, -1), 0);
    // A gray pixel still takes four words, with the gray value in the first and the rest unused.
    // With a stride of one word the second pixel would be read from the wrong place.
    const std::uint16_t gray[2][4] = {{65535, 0, 0, 0}, {0, 0, 0, 0}};
    std::uint16_t rgb[2][4] = {};
    EXPECT_EQ(pm.applyTransform(gray, rgb, 2, t), 0);
    // The middle channel is checked, which also shows that the single gray value spreads beyond
    // the first output word.
    EXPECT_GT(rgb[0][1], 65000);
    EXPECT_LT(rgb[1][1], 1000);
    // createTransform does not take over the profiles: the test deletes the transform and closes
    // both handles itself.
    pm.deleteTransform(t);
    pm.closeProfile(profiles[0]);
    pm.closeProfile(profiles[1]);
}

TEST_F(Transforms, openProfileTransformReadsThroughGenericLab)
{
    ProfileManager& pm = profileManager();
    // A null profile is refused with 1 and needs no earlier set-up.
    EXPECT_EQ(cmCreateOpenProfileTransform(nullptr), 1);
    cmsHPROFILE rgb = pm.openProfileFile(path("rgb.icc").c_str());
    ASSERT_EQ(cmCreateOpenProfileTransform(rgb), 0);
    ASSERT_NE(pm.openProfileTransform(), nullptr);
    ASSERT_EQ(cmCreateOpenProfileTransform(rgb), 0);  // the old one is freed, not lost
    const std::uint16_t black[4] = {0, 0, 0, 0};
    std::uint16_t lab[4] = {};
    EXPECT_EQ(cmApplyOpenProfileTransform(black, lab, 1), 0);
    // 0x400 is 1024 / 652.8, about L = 1.6.
    EXPECT_LT(lab[0], 0x400);
    freeOpenProfileTransform();
    // The handle served two create calls and is still the test's to close; freeing the transform
    // does not close it.
    pm.closeProfile(rgb);
}

TEST_F(Transforms, displayTransformsAskForDisplayZero)
{
    std::vector<int> asked;
    DisplayProfileServices fake;
    fake.systemProfilePath = [&](int display, std::string& p) {
        asked.push_back(display);
        p = path("rgb.icc");
        return 0;
    };
    setDisplayProfileServices(fake);
    ASSERT_EQ(cmCreateLabToDisplay(), 0);
    ASSERT_EQ(cmCreateXYZToDisplay(), 0);
    // Exactly one request from each create call, both for display 0. A cached path or a second
    // lookup would change the list.
    EXPECT_EQ(asked, (std::vector<int>{0, 0}));
    EXPECT_TRUE(fs::exists(*dir / "generic" / "Generic XYZ Profile.icc"));
    const std::uint16_t lab[4] = {0xFF00, 0x8000, 0x8000, 0};
    std::uint16_t rgb[4] = {};
    EXPECT_EQ(cmApplyLabToDisplay(lab, rgb, 1), 0);
    EXPECT_GT(rgb[1], 65000);
    cmFreeLabToDisplay();
    cmFreeXYZToDisplay();

    // A display profile that cannot be opened is a failure.
    fake.systemProfilePath = [&](int, std::string& p) {
        p = path("missing.icc");
        return 0;
    };
    setDisplayProfileServices(fake);
    EXPECT_EQ(cmCreateLabToDisplay(), 1);
    // Without a callback there is no display profile, so the create call fails too. This also
    // replaces the lambdas, which capture this test's locals by reference and must not be called
    // after it returns.
    setDisplayProfileServices({});
    EXPECT_EQ(cmCreateLabToDisplay(), 1);
}

TEST_F(Transforms, profilesMoveBetweenThreads)
{
    // Opened on a thread that then ends, used and closed here: each thread has
    // its own lcms2 context, and the contexts outlive their threads.
    ProfileManager& pm = profileManager();
    cmsHPROFILE opened = nullptr;
    // The join ends the opening thread before the handle is read, so the write to opened is
    // visible here and the thread's own context is no longer in use by it.
    std::thread([&] { opened = pm.openProfileFile(path("rgb.icc").c_str()); }).join();
    ASSERT_NE(opened, nullptr);
    cmsHPROFILE list[2] = {opened, pm.openProfileFile(path("cmyk.icc").c_str())};
    cmsHTRANSFORM t = nullptr;
    ASSERT_EQ(pm.createTransform(list, 2, &t, 0), 0);
    pm.deleteTransform(t);
    EXPECT_EQ(pm.closeProfile(list[0]), 0);
    EXPECT_EQ(pm.closeProfile(list[1]), 0);
}

TEST_F(Transforms, transformChainOwnsItsProfiles)
{
    TransformChain chain;
    chain.clear();
    // With no profiles added, build fails and leaves transform null, and apply then reports -1
    // instead of using it.
    EXPECT_EQ(chain.build(), -1);
    EXPECT_EQ(chain.transform, nullptr);
    std::uint16_t px[4] = {};
    EXPECT_EQ(chain.apply(px, 1), -1);
    // A failed add must leave no entry behind, or the build below would see more than the three
    // good profiles.
    EXPECT_EQ(chain.addProfile(path("missing.icc").c_str(), 0), -1);
    ASSERT_EQ(chain.addProfile(path("rgb.icc").c_str(), 0), 0);
    ASSERT_EQ(chain.addProfile(path("cmyk.icc").c_str(), 1), 0);
    ASSERT_EQ(chain.addProfile(path("rgb.icc").c_str(), 0), 0);
    ASSERT_EQ(chain.build(), 0);  // three profiles: a proofing transform
    std::uint16_t white[4] = {65535, 65535, 65535, 0};
    // The pixel is converted in place. That works because the first and last profiles are both
    // RGB, so input and output have the same four-word size.
    EXPECT_EQ(chain.apply(white, 1), 0);
    // Closing drops the handles, their ownership flags and the transform together, so the lists
    // stay in step and nothing built from the closed profiles is left.
    chain.closeOwnedProfiles();
    EXPECT_TRUE(chain.profiles.empty());
    EXPECT_TRUE(chain.ownedFlags.empty());
    EXPECT_EQ(chain.transform, nullptr);
    chain.reset(3);
    EXPECT_EQ(chain.intent, 3);
    // destroy has to accept a chain that was just reset and holds no profiles or transform.
    chain.destroy();
}

} // namespace
} // namespace orvane
