/*
 * Checks how the generic Lab and XYZ profile files are made, reopened and replaced, which
 * colorants belong to named primaries, and how linear display profiles are built and installed.
 * The tests write real files into fresh folders, inspect them byte by byte and use lcms2 as the
 * reference for colour results. The profile manager and the display services are shared by the
 * tests, so a test that redirects the folder or fakes the services sets them again at its end. The
 * fakes capture local variables by reference and must be replaced before those go out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ColourTestUtil.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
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
    // Held as a string of its own, so the old folder name outlives the call that changes the
    // folder.
    const std::string saved = pm.profileFolder();
    pm.setProfileFolder(dir.c_str());
    ASSERT_EQ(cmMakeGenericLabProfile(0), 0);
    const fs::path lab = dir / "Generic Lab Profile.icc";
    ASSERT_TRUE(fs::exists(lab));
    EXPECT_EQ(fs::file_size(lab), 99264u);
    ASSERT_NE(pm.genericLabProfile(), nullptr);
    // Only bits 16 and 17 of the header flags are looked at: 17 must be set and 16 clear. Other
    // flag bits may take any value.
    EXPECT_EQ(cmsGetHeaderFlags(pm.genericLabProfile()) & 0x30000u, 0x20000u);

    // A file already there is only reopened, whatever it holds.
    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    // An RGB profile under the Lab name makes the two outcomes distinguishable: a rewrite would
    // change the bytes, and a handle kept from before would still report Lab.
    fs::copy_file(dir / "rgb.icc", lab, fs::copy_options::overwrite_existing);
    const auto marker = fileBytes(lab);
    ASSERT_EQ(pm.makeGenericLabProfile(), 0);
    EXPECT_EQ(fileBytes(lab), marker);
    EXPECT_EQ(std::uint32_t(cmsGetColorSpace(pm.genericLabProfile())), sig("RGB "));

    ASSERT_EQ(pm.ensureGenericXYZProfile(), 0);
    EXPECT_EQ(test::iccdumpProblems(dir / "Generic XYZ Profile.icc"), "");
    // Releases both handles at once; the getters then give null until a profile is made or opened
    // again.
    cmFreeGenericProfiles();
    EXPECT_EQ(pm.genericLabProfile(), nullptr);
    EXPECT_EQ(pm.genericXYZProfile(), nullptr);

    // No folder to write into: the making fails, nothing half-written stays.
    pm.setProfileFolder((dir / "missing").c_str());
    EXPECT_EQ(pm.makeGenericLabProfile(), 1);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    pm.setProfileFolder(saved.c_str());
}

// "Generic XYZ Profile.icc" as earlier versions wrote it: 32768 (1.0) at the
// high grid node and tables of i x 16, which halve every value.
std::vector<std::uint8_t> halvingXyzProfile(std::vector<std::uint8_t> b)
{
    // Start offsets of the two 16-bit LUT tags. Each takes 52 header bytes, 24576 for the input
    // tables, 48 for the grid and 24576 for the output tables, 49252 in all; so 760 leads to
    // 50012, and 50012 to the file size of 99264.
    for (std::size_t lut : {760u, 50012u}) {
        // The input tables follow the 52-byte header; the output tables follow the grid, at 52 +
        // 24576 + 48 = 24676. Both hold three channels of 4096 words.
        for (std::size_t table : {lut + 52, lut + 24676})
            for (std::size_t i = 0; i < 3 * 4096; ++i) {
                // The index restarts for each channel, and words are stored high byte first. Entry
                // 4095 becomes 65520, stored as 0xFF 0xF0.
                b[table + 2 * i] = std::uint8_t((i % 4096) * 16 >> 8);
                b[table + 2 * i + 1] = std::uint8_t((i % 4096) * 16);
            }
        // The grid has 2 x 2 x 2 nodes of three words, 48 bytes. Only words at full scale change;
        // the zeros stay.
        for (std::size_t at = lut + 24628; at < lut + 24628 + 48; at += 2)
            if (be16(&b[at]) == 65535) b[at] = 0x80, b[at + 1] = 0;
    }
    return b;
}

TEST(GenericProfiles, xyzProfileOfAnEarlierRunIsReplacedOnce)
{
    const fs::path dir = freshDir("generic-xyz");
    ProfileManager& pm = profileManager();
    const std::string savedFolder = pm.profileFolder();
    pm.setProfileFolder(dir.c_str());
    const fs::path path = dir / "Generic XYZ Profile.icc";
    ASSERT_EQ(pm.ensureGenericXYZProfile(), 0);
    // Drops the open handle before the file is swapped, so the next use has to look at what is on
    // disk.
    cmFreeGenericProfiles();
    test::putBytes(path, halvingXyzProfile(fileBytes(path)));

    ASSERT_TRUE(test::makeRgbProfile(dir / "display.icc"));
    DisplayProfileServices fake;
    // Answers with the same profile for whichever display number is asked; 0 reports success.
    fake.systemProfilePath = [&](int, std::string& p) {
        p = (dir / "display.icc").string();
        return 0;
    };
    setDisplayProfileServices(fake);
    // Replacement must also happen on this route, where the XYZ profile is needed as the source of
    // a display transform and not requested directly.
    ASSERT_EQ(cmCreateXYZToDisplay(), 0);
    cmFreeXYZToDisplay();
    setDisplayProfileServices(systemDisplayServices());
    const auto made = fileBytes(path);
    ASSERT_EQ(made.size(), 99264u);
    // Byte 42 of the grid is word 21, the first channel of the last node (21 = 3 x 7). The halving
    // file held 32768 there.
    EXPECT_EQ(be16(&made[760 + 24628 + 42]), 65535);

    // XYZ (0x8000 = 1.0) reaches the display as through lcms2's own XYZ
    // profile: D50 white as white, not a grey.
    cmsHPROFILE display = pm.openProfileFile((dir / "display.icc").c_str());
    cmsHPROFILE lcmsXyz = cmsCreateXYZProfile();
    // Both chains end in the same display profile, so a difference can only come from the XYZ
    // side. The manager keeps ownership of its generic handle; the other two are closed below,
    // each by the library that opened it.
    cmsHPROFILE ours[2] = {pm.genericXYZProfile(), display}, reference[2] = {lcmsXyz, display};
    cmsHTRANSFORM viaOurs = nullptr, viaReference = nullptr;
    ASSERT_EQ(pm.createTransform(ours, 2, &viaOurs, 0), 0);
    ASSERT_EQ(pm.createTransform(reference, 2, &viaReference, 0), 0);
    // The white is scaled by 32768 and rounded: X 0.9642 becomes 31595 and Z 0.8249 becomes 27030.
    // Pixels are four words wide, and the fourth is not compared.
    const std::uint16_t xyzPixels[3][4] = {
        {std::uint16_t(0.9642 * 32768 + 0.5), 32768, std::uint16_t(0.8249 * 32768 + 0.5), 0},
        {9000, 12000, 3000, 0},
        {16000, 8000, 20000, 0}};
    for (const auto& px : xyzPixels) {
        std::uint16_t got[4] = {}, want[4] = {};
        EXPECT_EQ(pm.applyTransform(px, got, 1, viaOurs), 0);
        pm.applyTransform(px, want, 1, viaReference);
        // Table interpolation may differ from the direct calculation by a few steps of 65535; a
        // halved input would be far outside that.
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], want[ch], 3) << px[0] << " " << ch;
    }
    pm.deleteTransform(viaOurs);
    pm.deleteTransform(viaReference);
    cmsCloseProfile(lcmsXyz);
    pm.closeProfile(display);

    // The made profile is an identity of XYZ; lcms2 reads it from the manager's handle.
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM t = cmsCreateTransform(pm.genericXYZProfile(), TYPE_XYZ_DBL, xyz, TYPE_XYZ_DBL, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(t, nullptr);
    const double in[3] = {0.9642, 1.0, 0.8249};
    double out[3];
    cmsDoTransform(t, in, out, 1);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(out[ch], in[ch], 1e-4) << ch;
    cmsDeleteTransform(t);
    cmsCloseProfile(xyz);

    // Once: a file of the current kind is only reopened.
    auto marked = made;
    // Byte 412 lies before the tables at 760, so the file still counts as the current kind, yet a
    // rewrite would undo the mark.
    marked[404 + 8] = 'M';
    test::putBytes(path, marked);
    ASSERT_EQ(pm.ensureGenericXYZProfile(), 0);
    EXPECT_EQ(fileBytes(path), marked);
    cmFreeGenericProfiles();
    pm.setProfileFolder(savedFolder.c_str());
}

TEST(GenericProfiles, targetsForNamedPrimaries)
{
    // Red starts at -1 to show that an empty primaries name leaves the colorants alone while the
    // white is still computed: X = 0.3457 / 0.3585 = 0.9643 and Z = (1 - 0.3457 - 0.3585) / 0.3585
    // = 0.8251.
    float white[3], r[3] = {-1, -1, -1}, g[3], b[3];
    EXPECT_EQ(lcms_calculateProperTargets(0.3457, 0.3585, 1.0, "", white, r, g, b, false), 0);
    EXPECT_FLOAT_EQ(r[0], -1);  // untouched
    EXPECT_NEAR(white[0], 0.9643, 1e-3);
    EXPECT_NEAR(white[2], 0.8251, 1e-3);
    struct Row {
        const char* name;
        // Expected X of the red colorant. "Rec. 709" shares the sRGB set, and a non-empty name
        // that is not recognised falls back to the Adobe RGB values.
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
    // Returns a copy of the whole tag, type signature included, or an empty vector when the tag is
    // absent. Callers check the size before indexing.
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
    // Eight bytes of room for the tag's type and reserved words come before the text. As they are
    // zero, the record's length cannot be measured from its start; the text begins at offset 8.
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
    // 18 header bytes and 3 x 256 two-byte entries make 1554; two more bytes bring the tag to a
    // multiple of four.
    ASSERT_EQ(vcgt.size(), 1556u);
    EXPECT_EQ(be32(&vcgt[8]), 0u);
    EXPECT_EQ(be16(&vcgt[12]), 3);
    EXPECT_EQ(be16(&vcgt[14]), 256);
    EXPECT_EQ(be16(&vcgt[16]), 2);
    // Steps of 51 hit both ends of the ramp. Multiplying by 257 spreads 8 bits over 16: 51 gives
    // 13107 and 255 gives 65535.
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 256; i += 51) EXPECT_EQ(be16(&vcgt[18 + 2 * (256 * ch + i)]), i * 257);

    const auto chad = p.tag("chad");
    // Eight header bytes and nine four-byte matrix coefficients.
    ASSERT_EQ(chad.size(), 44u);
    EXPECT_EQ(std::memcmp(chad.data(), "sf32", 4), 0);
    // Bradford from D65 to D50: the first coefficient is about 1.0479.
    EXPECT_NEAR(std::int32_t(be32(&chad[8])) / 65536.0, 1.0479, 2e-3);

    // Rec. 709 takes the sRGB colorants; gamma 1 gives three linear 1024-entry curves.
    const auto rXYZ = p.tag("rXYZ");
    ASSERT_EQ(rXYZ.size(), 20u);
    // These numbers are signed 16.16 fixed point. The cast to a signed integer has to come before
    // the division, or negative values would turn into large positive ones.
    EXPECT_NEAR(std::int32_t(be32(&rXYZ[8])) / 65536.0, 0.436, 1e-3);
    for (const auto& trc : {p.tag("rTRC"), p.tag("gTRC"), p.tag("bTRC")}) {
        ASSERT_EQ(trc.size(), 12u + 2048u);
        EXPECT_EQ(be32(&trc[8]), 1024u);
        // Checks rounding as well as linearity: 512 / 1023 x 65535 is 32799.53, stored as 32800.
        EXPECT_EQ(be16(&trc[12 + 2 * 512]), std::uint16_t(std::lround(512 / 1023.0 * 65535)));
        EXPECT_EQ(trc, p.tag("rTRC"));
    }
    const auto lumi = p.tag("lumi");
    ASSERT_EQ(lumi.size(), 20u);
    // Offset 12 is the second of the three numbers, Y, which carries the luminance passed in as
    // 160.
    EXPECT_NEAR(std::int32_t(be32(&lumi[12])) / 65536.0, 160.0, 1e-3);
    const auto wtpt = p.tag("wtpt");
    EXPECT_NEAR(std::int32_t(be32(&wtpt[8])) / 65536.0, 0.9643, 1e-3);
    const auto pqvl = p.tag("pQVL");
    // Type header, the 18 characters of the record line and a terminator.
    ASSERT_EQ(pqvl.size(), 8u + 18u + 1u);
    EXPECT_EQ(std::memcmp(pqvl.data(), "text", 4), 0);
    EXPECT_EQ(p.tag("cprt").empty(), false);

    const auto desc = p.tag("desc");
    ASSERT_FALSE(desc.empty());
    // The description is taken from the file name without its extension.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&desc[12])), "Linear Test");

    // DCI-P3 is built with the Adobe RGB (native) colorants; version 4 on request.
    const fs::path p3 = dir / "p3.icc";
    // lcms_calculateProperTargets gives 0.515 for this name, so the 0.61 below shows that profile
    // building picks other colorants. The null record leaves out the private tag.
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
    // Starts as true, so the later check for false also proves that the fake was called.
    bool localDuringInstall = true;
    DisplayProfileServices fake;
    fake.setSystemProfile = [&](int display, const std::string& path, bool linear) {
        EXPECT_EQ(display, 1);
        EXPECT_TRUE(linear);
        // Records the flag at the moment of installing: it has to be off during the call and back
        // to its former value afterwards.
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
    // The count of installed paths stays at 1, so a failed write must return before it reaches the
    // install step.
    EXPECT_NE(writeLinearDisplayProfile(request), 0);
    EXPECT_EQ(installed.size(), 1u);

    // A bare name goes to the program's temporary folder.
    request.fullPath = false;
    request.profileName = "Bare Name.icc";
    EXPECT_EQ(writeLinearDisplayProfile(request), 0);
    ASSERT_EQ(installed.size(), 2u);
    // rfind with position 0 can match only at the start, so a result of 0 means the path begins
    // with the temporary root.
    EXPECT_EQ(installed[1].rfind(test::tempRoot().string(), 0), 0u) << installed[1];
    EXPECT_TRUE(fs::exists(installed[1]));
    pm.useLocalProfileFolder = false;
    setDisplayProfileServices({});
}

} // namespace
} // namespace orvane
