#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ColourTestUtil.h"
#include "colour/ProfileManager.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::be16;
using test::be32;
using test::fileBytes;
using test::freshDir;
using test::sig;

TEST(GenericProfiles, madeOnceThenOnlyReopened)
{
    const fs::path dir = freshDir("generic");
    ProfileManager& pm = profileManager();
    const std::string saved = pm.profileFolder;
    pm.setProfileFolder(dir.c_str());
    ASSERT_EQ(cmMakeGenericLabProfile(0), 0);
    const fs::path lab = dir / "Generic Lab Profile.icc";
    ASSERT_TRUE(fs::exists(lab));
    EXPECT_EQ(fs::file_size(lab), 99264u);
    ASSERT_NE(pm.genericLabProfile(), nullptr);
    EXPECT_EQ(cmsGetHeaderFlags(pm.genericLabProfile()) & 0x30000u, 0x20000u);

    // A file already there is only reopened, whatever it holds.
    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    fs::copy_file(dir / "rgb.icc", lab, fs::copy_options::overwrite_existing);
    const auto marker = fileBytes(lab);
    ASSERT_EQ(pm.makeGenericLabProfile(), 0);
    EXPECT_EQ(fileBytes(lab), marker);
    EXPECT_EQ(std::uint32_t(cmsGetColorSpace(pm.genericLabProfile())), sig("RGB "));

    ASSERT_EQ(pm.ensureGenericXYZProfile(), 0);
    EXPECT_EQ(test::iccdumpProblems(dir / "Generic XYZ Profile.icc"), "");
    cmFreeGenericProfiles();
    EXPECT_EQ(pm.genericLabProfile(), nullptr);
    EXPECT_EQ(pm.genericXYZProfile(), nullptr);

    // No folder to write into: the making fails, nothing half-written stays.
    pm.setProfileFolder((dir / "missing").c_str());
    EXPECT_EQ(pm.makeGenericLabProfile(), 1);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    pm.profileFolder = saved;
}

TEST(GenericProfiles, targetsForNamedPrimaries)
{
    float white[3], r[3] = {-1, -1, -1}, g[3], b[3];
    EXPECT_EQ(lcms_calculateProperTargets(0.3457, 0.3585, 1.0, "", white, r, g, b, false), 0);
    EXPECT_FLOAT_EQ(r[0], -1);  // untouched
    EXPECT_NEAR(white[0], 0.9643, 1e-3);
    EXPECT_NEAR(white[2], 0.8251, 1e-3);
    struct Row {
        const char* name;
        float red0;
    } const rows[] = {{"Adobe RGB", 0.61f}, {"sRGB", 0.436f}, {"Rec. 709", 0.436f}, {"DCI-P3", 0.515f}, {"Other", 0.61f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        lcms_calculateProperTargets(0.3127, 0.329, 1.0, row.name, white, r, g, b, false);
        EXPECT_FLOAT_EQ(r[0], row.red0);
    }
    profileManager().getNativeGamut("anything", r, g, b);
    EXPECT_FLOAT_EQ(b[2], 0.745f);
}

struct LinearProfile {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> tag(const char (&name)[5]) const
    {
        const test::TagSpan t = test::findTag(bytes, sig(name));
        if (!t.found) return {};
        return std::vector<std::uint8_t>(bytes.begin() + t.offset, bytes.begin() + t.offset + t.size);
    }
};

TEST(GenericProfiles, linearDisplayProfileLayout)
{
    const fs::path dir = freshDir("linear");
    const fs::path path = dir / "Linear Test.icc";
    std::string record(8, '\0');
    record += "whiteOriginR = 95\n";
    ASSERT_EQ(createLinearProfile(0.3127, 0.329, 1.0, "Rec. 709", 160.0f, 1.0f, 0, path.c_str(), "", record.c_str()), 0);
    EXPECT_EQ(test::iccdumpProblems(path), "");
    LinearProfile p{fileBytes(path)};
    ASSERT_GT(p.bytes.size(), 128u);
    EXPECT_EQ(std::memcmp(&p.bytes[12], "mntrRGB XYZ ", 12), 0);
    EXPECT_EQ(be32(&p.bytes[8]), 0x02000000u);
    EXPECT_EQ(std::memcmp(&p.bytes[80], "OV  ", 4), 0);

    const auto vcgt = p.tag("vcgt");
    ASSERT_EQ(vcgt.size(), 1556u);
    EXPECT_EQ(be32(&vcgt[8]), 0u);
    EXPECT_EQ(be16(&vcgt[12]), 3);
    EXPECT_EQ(be16(&vcgt[14]), 256);
    EXPECT_EQ(be16(&vcgt[16]), 2);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 256; i += 51) EXPECT_EQ(be16(&vcgt[18 + 2 * (256 * ch + i)]), i * 257);

    const auto chad = p.tag("chad");
    ASSERT_EQ(chad.size(), 44u);
    EXPECT_EQ(std::memcmp(chad.data(), "sf32", 4), 0);
    // Bradford from D65 to D50: the first coefficient is about 1.0479.
    EXPECT_NEAR(std::int32_t(be32(&chad[8])) / 65536.0, 1.0479, 2e-3);

    // Rec. 709 takes the sRGB colorants; gamma 1 gives three linear 1024-entry curves.
    const auto rXYZ = p.tag("rXYZ");
    ASSERT_EQ(rXYZ.size(), 20u);
    EXPECT_NEAR(std::int32_t(be32(&rXYZ[8])) / 65536.0, 0.436, 1e-3);
    for (const auto& trc : {p.tag("rTRC"), p.tag("gTRC"), p.tag("bTRC")}) {
        ASSERT_EQ(trc.size(), 12u + 2048u);
        EXPECT_EQ(be32(&trc[8]), 1024u);
        EXPECT_EQ(be16(&trc[12 + 2 * 512]), std::uint16_t(std::lround(512 / 1023.0 * 65535)));
        EXPECT_EQ(trc, p.tag("rTRC"));
    }
    const auto lumi = p.tag("lumi");
    ASSERT_EQ(lumi.size(), 20u);
    EXPECT_NEAR(std::int32_t(be32(&lumi[12])) / 65536.0, 160.0, 1e-3);
    const auto wtpt = p.tag("wtpt");
    EXPECT_NEAR(std::int32_t(be32(&wtpt[8])) / 65536.0, 0.9643, 1e-3);
    const auto pqvl = p.tag("pQVL");
    ASSERT_EQ(pqvl.size(), 8u + 18u + 1u);
    EXPECT_EQ(std::memcmp(pqvl.data(), "text", 4), 0);
    EXPECT_EQ(p.tag("cprt").empty(), false);

    const auto desc = p.tag("desc");
    ASSERT_FALSE(desc.empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&desc[12])), "Linear Test");

    // DCI-P3 is built with the Adobe RGB (native) colorants; version 4 on request.
    const fs::path p3 = dir / "p3.icc";
    ASSERT_EQ(createLinearProfile(0.3127, 0.329, 1.0, "DCI-P3", 100.0f, 2.2f, 1, p3.c_str(), "", nullptr), 0);
    LinearProfile q{fileBytes(p3)};
    EXPECT_EQ(be32(&q.bytes[8]), 0x04000000u);
    EXPECT_NEAR(std::int32_t(be32(&q.tag("rXYZ")[8])) / 65536.0, 0.61, 1e-3);
    EXPECT_TRUE(q.tag("pQVL").empty());
    cmsHPROFILE back = cmsOpenProfileFromFile(p3.c_str(), "r");
    EXPECT_NE(back, nullptr);
    if (back) cmsCloseProfile(back);

    EXPECT_EQ(createLinearProfile(0.3127, 0.329, 1.0, "sRGB", 100, 2.2f, 0, (dir / "no/folder/x.icc").c_str(), "", nullptr), 1);
}

TEST(GenericProfiles, writingAndInstallingALinearProfile)
{
    const fs::path dir = freshDir("install");
    ProfileManager& pm = profileManager();
    std::vector<std::string> installed;
    bool localDuringInstall = true;
    DisplayProfileServices fake;
    fake.setSystemProfile = [&](int display, const std::string& path, bool linear) {
        EXPECT_EQ(display, 1);
        EXPECT_TRUE(linear);
        localDuringInstall = pm.useLocalProfileFolder;
        installed.push_back(path);
        return 0;
    };
    setDisplayProfileServices(fake);
    pm.useLocalProfileFolder = true;
    LinearProfileRequest request;
    request.displayNumber = 1;
    request.primaries = "sRGB";
    request.profileName = (dir / "display1.icc").string();
    request.fullPath = true;
    EXPECT_EQ(writeLinearDisplayProfile(request), 0);
    EXPECT_EQ(installed, std::vector<std::string>{request.profileName});
    EXPECT_FALSE(localDuringInstall);
    EXPECT_TRUE(pm.useLocalProfileFolder);

    // A profile that cannot be written is not installed.
    request.profileName = (dir / "no/folder/x.icc").string();
    EXPECT_NE(writeLinearDisplayProfile(request), 0);
    EXPECT_EQ(installed.size(), 1u);

    // A bare name goes to the program's temporary folder.
    request.fullPath = false;
    request.profileName = "Bare Name.icc";
    EXPECT_EQ(writeLinearDisplayProfile(request), 0);
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[1].rfind(test::tempRoot().string(), 0), 0u) << installed[1];
    EXPECT_TRUE(fs::exists(installed[1]));
    pm.useLocalProfileFolder = false;
    setDisplayProfileServices({});
}

} // namespace
} // namespace orvane
