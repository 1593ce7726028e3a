/*
 * Checks how single tags look in the three places they pass through: the source file, the
 * manager's in-memory form and the saved file. Tags usually enter as raw bytes or through addTag,
 * are read back with readTag, and are then compared with the big-endian bytes that a save writes.
 * The last argument of readTag chooses whether the 8-byte tag head is included, and its size
 * argument is the buffer's capacity on the way in and the tag's size on the way out. Known
 * signatures each have their own cached form, while unknown ones are refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ColourTestUtil.h"
#include "colour/LcmsDirect.h"
#include "colour/Lut16.h"
#include "colour/ProfileManager.h"
#include "colour/detail/Lcms.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::be16;
using test::be32;
using test::fileBytes;
using test::freshDir;
using test::sig;

// Reads the word in the byte order of the machine, where be32 reads file order. Comparing the
// result with sig(...) therefore shows that a tag was converted. memcpy avoids an unaligned
// access.
std::uint32_t hostWord(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t hostShort(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// A 'vcgt' table in file byte order: 3 x 256 entries, entry i = i x 200.
std::vector<std::uint8_t> fileOrderVcgt()
{
    // The head and counts take 18 bytes and the entries 3 x 256 x 2 = 1536, together 1554; the
    // last two bytes remain zero.
    std::vector<std::uint8_t> v(1556, 0);
    std::memcpy(v.data(), "vcgt", 4);
    const std::uint8_t counts[6] = {0, 3, 1, 0, 0, 2};
    std::memcpy(v.data() + 12, counts, 6);
    for (int i = 0; i < 768; ++i) {
        // The ramp starts again for each channel. Its top value, 255 x 200 = 51000, fits 16 bits
        // but not a signed short, so a signed conversion would show. Entry 257 is 200 again,
        // stored as the bytes 0 and 200.
        const std::uint16_t value = std::uint16_t((i % 256) * 200);
        v[18 + 2 * i] = std::uint8_t(value >> 8);
        v[19 + 2 * i] = std::uint8_t(value);
    }
    return v;
}

fs::path rgbWithVcgt(const fs::path& dir)
{
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(h, 2.1);
    const auto vcgt = fileOrderVcgt();
    // A raw write stores the bytes as given, which is why the table has to be built in file order.
    cmsWriteRawTag(h, cmsTagSignature(sig("vcgt")), vcgt.data(), cmsUInt32Number(vcgt.size()));
    const fs::path path = dir / "vcgt.icc";
    EXPECT_TRUE(test::saveProfileFile(h, path));
    return path;
}

TEST(ProfileTags, vcgtIsHostOrderInMemoryAndBigEndianOnDisk)
{
    const fs::path dir = freshDir("vcgt");
    const fs::path path = rgbWithVcgt(dir);
    ProfileManager& pm = profileManager();
    cmsHPROFILE h = pm.openProfileFile(path.c_str());
    ASSERT_NE(h, nullptr);
    std::vector<std::uint8_t> cached(1556);
    std::uint32_t size = std::uint32_t(cached.size());
    ASSERT_TRUE(pm.readTag(h, sig("vcgt"), cached.data(), &size, true));
    ASSERT_EQ(size, 1556u);
    EXPECT_EQ(hostWord(cached.data()), sig("vcgt"));
    EXPECT_EQ(hostShort(&cached[12]), 3);
    EXPECT_EQ(hostShort(&cached[14]), 256);
    EXPECT_EQ(hostShort(&cached[16]), 2);
    EXPECT_EQ(hostShort(&cached[18 + 2 * 255]), 255 * 200);

    // Change one entry and save: the file is big-endian, the cache stays host order.
    const std::uint16_t changed = 1234;
    // Changes the first entry of the first channel, in host order like the rest of the cached
    // copy.
    std::memcpy(&cached[18], &changed, 2);
    ASSERT_TRUE(pm.addTag(h, sig("vcgt"), cached.data()));
    const fs::path out = dir / "saved.icc";
    ASSERT_EQ(pm.saveProfile(h, out.c_str()), 0);
    std::vector<std::uint8_t> again(1556);
    size = std::uint32_t(again.size());
    // Read from the same handle after the save. If the save swapped the cached table for writing
    // and left it that way, the count would no longer read 3.
    ASSERT_TRUE(pm.readTag(h, sig("vcgt"), again.data(), &size, true));
    EXPECT_EQ(hostShort(&again[12]), 3);
    EXPECT_EQ(hostShort(&again[18]), 1234);
    pm.closeProfile(h);

    const auto bytes = fileBytes(out);
    const test::TagSpan tag = test::findTag(bytes, sig("vcgt"));
    ASSERT_TRUE(tag.found);
    EXPECT_EQ(tag.size, 1556u);
    EXPECT_EQ(std::memcmp(&bytes[tag.offset], "vcgt", 4), 0);
    EXPECT_EQ(be16(&bytes[tag.offset + 12]), 3);
    EXPECT_EQ(be16(&bytes[tag.offset + 14]), 256);
    EXPECT_EQ(be16(&bytes[tag.offset + 18]), 1234);
    // An entry that was not edited, the last of the first channel, must reach the file with its
    // old value.
    EXPECT_EQ(be16(&bytes[tag.offset + 18 + 2 * 255]), 255 * 200);
    EXPECT_EQ(test::iccdumpProblems(out), "");
}

TEST(ProfileTags, vcgtSizeIsTheSameInEitherByteOrder)
{
    auto file = fileOrderVcgt();
    auto host = file;
    fixTagByteOrder(sig("vcgt"), host.data(), std::uint32_t(host.size()));
    // No size is passed, so the length has to come from the counts in the tag, whichever order
    // they are in. On a little-endian machine, 3, 256 and 2 read the wrong way round are 768, 1
    // and 512.
    EXPECT_EQ(rawTagStoredSize(sig("vcgt"), file.data()), 1556u);
    EXPECT_EQ(rawTagStoredSize(sig("vcgt"), host.data()), 1556u);
    // The treatment is its own inverse.
    fixTagByteOrder(sig("vcgt"), host.data(), std::uint32_t(host.size()));
    EXPECT_EQ(host, file);
    // A short tag is only touched within its size.
    std::vector<std::uint8_t> shortTag(file.begin(), file.begin() + 40);
    fixTagByteOrder(sig("vcgt"), shortTag.data(), std::uint32_t(shortTag.size()));
    EXPECT_EQ(hostShort(&shortTag[12]), 3);
}

TEST(ProfileTags, privateTextTagKeepsItsTerminatorAndSurvivesSaveAndReopen)
{
    const fs::path dir = freshDir("pqvl");
    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    ProfileManager& pm = profileManager();
    cmsHPROFILE h = pm.openProfileFile((dir / "rgb.icc").c_str());
    ASSERT_NE(h, nullptr);
    std::string text = "lutEndPointR = 0.9\nlutEndPointG = 0.8\nlutEndPointB = 0.7\n";
    // Padding to exactly 500 characters gives a known length, and the text then ends without a
    // newline, so only the terminator marks its end.
    text += std::string(500 - text.size(), 'x');
    ASSERT_EQ(text.size(), 500u);
    // Eight zero bytes for the head, then the text and a zero. addTag receives just a pointer, so
    // the text must be terminated for its length to be found.
    std::vector<char> record(8 + text.size() + 1, 0);
    std::memcpy(record.data() + 8, text.data(), text.size());
    ASSERT_TRUE(pm.addTag(h, sig("pQVL"), record.data()));
    std::uint32_t size = 0;
    // A null buffer asks for the size alone.
    ASSERT_TRUE(pm.readTag(h, sig("pQVL"), nullptr, &size, true));
    // 8 + 500 characters + the terminator an ICC 'text' must carry.
    EXPECT_EQ(size, 509u);
    const fs::path out = dir / "with-pqvl.icc";
    ASSERT_EQ(pm.saveProfile(h, out.c_str()), 0);
    pm.closeProfile(h);

    const auto bytes = fileBytes(out);
    const test::TagSpan tag = test::findTag(bytes, sig("pQVL"));
    ASSERT_TRUE(tag.found);
    EXPECT_EQ(tag.size, 509u);
    // The record was passed in with an empty head; the type 'text' must be there in the file all
    // the same.
    EXPECT_EQ(std::memcmp(&bytes[tag.offset], "text", 4), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[tag.offset + 8]), 500), text);
    EXPECT_EQ(bytes[tag.offset + 508], 0);
    EXPECT_EQ(test::iccdumpProblems(out), "");

    // Reads the saved file through the second access class, first as text values and then as
    // parsed floats, so both ways must understand the record the manager wrote.
    lcms_direct direct;
    ASSERT_TRUE(direct.open(out.c_str()));
    std::map<std::string, std::string> values;
    ASSERT_TRUE(direct.readPrivateTagValues(values));
    EXPECT_EQ(values["lutEndPointG"], "0.8");
    float r = 0, g = 0, b = 0;
    direct.readCalibrationValues(r, g, b);
    EXPECT_FLOAT_EQ(g, 0.8f);
}

TEST(ProfileTags, unknownSignaturesAreRefused)
{
    const fs::path dir = freshDir("unknown");
    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    ProfileManager& pm = profileManager();
    cmsHPROFILE h = pm.openProfileFile((dir / "rgb.icc").c_str());
    ASSERT_NE(h, nullptr);
    const std::uint8_t data[16] = {};
    EXPECT_FALSE(pm.addTag(h, sig("zzzz"), data));
    EXPECT_FALSE(pm.hasTag(h, sig("zzzz")));
    EXPECT_FALSE(pm.addTag(nullptr, sig("pQVL"), data));
    // Starts at 99 to show that a refused read sets the size to 0.
    std::uint32_t size = 99;
    EXPECT_FALSE(pm.readTag(h, sig("zzzz"), nullptr, &size, true));
    EXPECT_EQ(size, 0u);
    // Signature 0 is a special case: it succeeds even with no buffer and no size.
    EXPECT_TRUE(pm.readTag(h, 0, nullptr, nullptr, false));
    pm.closeProfile(h);
}

TEST(ProfileTags, cachedFormsBySignature)
{
    const fs::path dir = freshDir("forms");
    cmsHPROFILE src = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(src, 2.1);
    const std::string cgats = "CGATS.17\r\nNUMBER_OF_FIELDS 1\r\n";
    // Built as a complete ICC text tag: 8 bytes of head, the text and its terminator.
    std::vector<std::uint8_t> targ(8 + cgats.size() + 1, 0);
    std::memcpy(targ.data(), "text", 4);
    std::memcpy(targ.data() + 8, cgats.data(), cgats.size());
    cmsWriteRawTag(src, cmsTagSignature(sig("targ")), targ.data(), cmsUInt32Number(targ.size()));
    ASSERT_TRUE(test::saveProfileFile(src, dir / "forms.icc"));

    ProfileManager& pm = profileManager();
    cmsHPROFILE h = pm.openProfileFile((dir / "forms.icc").c_str());
    ASSERT_NE(h, nullptr);

    // CGATS text loses its CRs.
    char text[256] = {};
    std::uint32_t size = sizeof text;
    ASSERT_TRUE(pm.readTag(h, sig("targ"), text, &size, false));
    EXPECT_STREQ(text, "CGATS.17\nNUMBER_OF_FIELDS 1\n");

    // XYZ: three doubles, or with the head 'XYZ ' and s15Fixed16 words.
    double xyz[3];
    size = sizeof xyz;
    ASSERT_TRUE(pm.readTag(h, sig("wtpt"), xyz, &size, false));
    EXPECT_NEAR(xyz[1], 1.0, 1e-4);
    // 20 bytes: the 8-byte head and three 4-byte numbers, X at 8, Y at 12 and Z at 16.
    std::uint8_t headed[20];
    size = sizeof headed;
    ASSERT_TRUE(pm.readTag(h, sig("wtpt"), headed, &size, true));
    EXPECT_EQ(hostWord(headed), sig("XYZ "));
    EXPECT_EQ(hostWord(headed + 4), 0u);
    // The cast to a signed type comes first because s15Fixed16 is signed. The Y of a white point
    // is 1.0, stored as 65536.
    EXPECT_NEAR(std::int32_t(hostWord(headed + 12)) / 65536.0, 1.0, 1e-3);

    // Curves: count and entries; 'curv' in front with the head.
    std::uint32_t curveSize = 0;
    ASSERT_TRUE(pm.readTag(h, sig("rTRC"), nullptr, &curveSize, false));
    std::vector<std::uint8_t> curve(curveSize);
    ASSERT_TRUE(pm.readTag(h, sig("rTRC"), curve.data(), &curveSize, false));
    const std::uint32_t entries = hostWord(curve.data());
    // A 4-byte count followed by 2 bytes per entry: 1024 entries take 2052 bytes.
    EXPECT_EQ(curveSize, entries * 2 + 4);
    // The last entry of the table is full scale.
    EXPECT_EQ(hostShort(&curve[4 + 2 * (entries - 1)]), 65535);

    // Text tags: the text; with the head, type 'desc'.
    char desc[300] = {};
    size = sizeof desc;
    ASSERT_TRUE(pm.readTag(h, sig("desc"), desc, &size, true));
    EXPECT_EQ(hostWord(reinterpret_cast<std::uint8_t*>(desc)), sig("desc"));
    EXPECT_NE(std::string(desc + 8).find("sRGB"), std::string::npos);
    pm.closeProfile(h);
}

TEST(ProfileTags, aSingleGammaCurveIsHandedOutAsOneU8Fixed8Value)
{
    // A v4 'para' may store any s15Fixed16 gamma; the 8.8 form holds 0 .. 255.996.
    const struct {
        double gamma, version;
        std::uint16_t expected;
    } cases[] = {{2.2, 2.1, 563 /* 2.2 x 256 */}, {300.0, 4.3, 0xFFFF}, {-2.2, 4.3, 0}};
    const fs::path dir = freshDir("gamma");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gamma);
        cmsToneCurve* g = cmsBuildGamma(nullptr, c.gamma);
        cmsHPROFILE made = cmsCreateGrayProfile(cmsD50_xyY(), g);
        cmsFreeToneCurve(g);
        cmsSetProfileVersion(made, c.version);
        ASSERT_TRUE(test::saveProfileFile(made, dir / "gray.icc"));
        ProfileManager& pm = profileManager();
        cmsHPROFILE h = pm.openProfileFile((dir / "gray.icc").c_str());
        ASSERT_NE(h, nullptr);
        std::uint8_t curve[16] = {};
        std::uint32_t size = sizeof curve;
        ASSERT_TRUE(pm.readTag(h, sig("kTRC"), curve, &size, true));
        // 8 bytes of head, a 4-byte count of 1 and the 2-byte gamma.
        EXPECT_EQ(size, 14u);
        EXPECT_EQ(hostWord(curve), sig("curv"));
        EXPECT_EQ(hostWord(curve + 8), 1u);
        EXPECT_EQ(hostShort(curve + 12), c.expected);
        pm.closeProfile(h);
    }
}

TEST(ProfileTags, rawLutReadGivesHostOrderHeadAndFileOrderBody)
{
    const fs::path dir = freshDir("lut");
    ASSERT_TRUE(test::makeCmykProfile(dir / "cmyk.icc", 3));
    const auto bytes = fileBytes(dir / "cmyk.icc");
    const test::TagSpan tag = test::findTag(bytes, sig("A2B0"));
    ASSERT_TRUE(tag.found);
    ProfileManager& pm = profileManager();
    cmsHPROFILE h = pm.openProfileFile((dir / "cmyk.icc").c_str());
    ASSERT_NE(h, nullptr);
    // The raw form read below depends on this flag of the shared manager, so the test makes sure
    // of it first.
    ASSERT_TRUE(pm.rawLutTags);
    std::vector<std::uint8_t> raw(tag.size);
    std::uint32_t size = tag.size;
    ASSERT_TRUE(pm.readTag(h, sig("A2B0"), raw.data(), &size, true));
    EXPECT_EQ(hostWord(raw.data()), sig("mft2"));
    // Only the type word at the front is converted; from byte 8 on the data is exactly what the
    // file holds. Code that reads the body must therefore treat it as big-endian.
    EXPECT_TRUE(std::equal(raw.begin() + 8, raw.end(), bytes.begin() + tag.offset + 8));

    Lut16 lut;
    ASSERT_TRUE(pm.readLut(h, sig("A2B0"), lut));
    // Four inputs with 3 grid points each give 3^4 = 81 nodes, and three 16-bit outputs per node
    // make a colour table of 486 bytes.
    EXPECT_EQ(lut.inputChannels, 4);
    EXPECT_EQ(lut.outputChannels, 3);
    EXPECT_EQ(lut.gridPoints, 3);
    // Parsing and serialising must give back the exact bytes of the tag, so neither step may drop
    // or round anything.
    EXPECT_EQ(serializeLut16(lut), std::vector<std::uint8_t>(bytes.begin() + tag.offset,
                                                             bytes.begin() + tag.offset + tag.size));
    pm.closeProfile(h);
}

TEST(ProfileTags, unreadableTextTagIsDroppedAndLeftOutOfTheSave)
{
    const fs::path dir = freshDir("badtext");
    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    auto bytes = fileBytes(dir / "rgb.icc");
    const test::TagSpan cprt = test::findTag(bytes, sig("cprt"));
    ASSERT_TRUE(cprt.found);
    // The table entry stays valid and only the type at the start of the data is unknown, so the
    // profile opens and the trouble is limited to this tag.
    std::memcpy(&bytes[cprt.offset], "junk", 4);
    ProfileManager& pm = profileManager();
    detail::setLcmsMessagesPrinted(false);
    cmsHPROFILE h = pm.openProfileFromMemory(bytes.data(), std::uint32_t(bytes.size()));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(pm.loadAllTags(h));
    std::uint32_t size = 5;
    // The read of a dropped tag still returns true, with size 0. Callers have to look at the size
    // to know whether there is any text.
    EXPECT_TRUE(pm.readTag(h, sig("cprt"), nullptr, &size, false));
    EXPECT_EQ(size, 0u);
    const fs::path out = dir / "out.icc";
    // An unreadable text tag does not stop the save, unlike the unreadable curve in
    // ProfileManager_test.cpp, where saveProfile returns 1.
    EXPECT_EQ(pm.saveProfile(h, out.c_str()), 0);
    pm.closeProfile(h);
    detail::setLcmsMessagesPrinted(true);
    EXPECT_FALSE(test::findTag(fileBytes(out), sig("cprt")).found);
    EXPECT_TRUE(test::findTag(fileBytes(out), sig("rTRC")).found);
}

TEST(ProfileTags, updatingTheProfileRewritesItsOwnFileWhole)
{
    const fs::path dir = freshDir("update");
    ASSERT_TRUE(test::makeRgbProfile(dir / "display.icc"));
    const auto before = fileBytes(dir / "display.icc");
    ProfileManager& pm = profileManager();
    cmsHPROFILE h = pm.openProfileFile((dir / "display.icc").c_str());
    ASSERT_NE(h, nullptr);
    std::string record(8, '\0');
    record += "dateTime = 1\n";
    EXPECT_EQ(commonCMUpdateProfile(h, sig("pQVL"), record.c_str()), 0);
    pm.closeProfile(h);
    const auto after = fileBytes(dir / "display.icc");
    EXPECT_TRUE(test::findTag(after, sig("pQVL")).found);
    // Every tag of the old file is still there with the same bytes.
    for (const char* name : {"rXYZ", "gXYZ", "bXYZ", "rTRC", "wtpt", "desc"}) {
        SCOPED_TRACE(name);
        const auto a = test::findTag(before, test::sigOf(name)), b = test::findTag(after, test::sigOf(name));
        ASSERT_TRUE(b.found);
        // Compared by content at each file's own offset, because tags may move when the file is
        // rewritten.
        EXPECT_TRUE(std::equal(before.begin() + a.offset, before.begin() + a.offset + a.size, after.begin() + b.offset));
    }
    EXPECT_EQ(test::iccdumpProblems(dir / "display.icc"), "");

    // A profile opened from memory has no file to update.
    cmsHPROFILE mem = pm.openProfileFromMemory(after.data(), std::uint32_t(after.size()));
    // Without a file name there is nowhere to write, so the update returns 1, as it does for a
    // null handle.
    EXPECT_EQ(commonCMUpdateProfile(mem, sig("pQVL"), record.c_str()), 1);
    pm.closeProfile(mem);
    EXPECT_EQ(commonCMUpdateProfile(nullptr, sig("pQVL"), record.c_str()), 1);
}

TEST(ProfileTags, readProfileTagDataChecksTheSize)
{
    const fs::path dir = freshDir("tagdata");
    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    ProfileManager& pm = profileManager();
    cmsHPROFILE h = pm.openProfileFile((dir / "rgb.icc").c_str());
    std::uint8_t buffer[20];
    EXPECT_EQ(readProfileTagData(h, sig("wtpt"), buffer, 20), 0);
    // The caller's size must equal the stored size, 20 bytes for this tag. The buffer holds only
    // 20, so the mismatch has to be found before anything is copied. The other codes are 2 for a
    // tag that is not there and 1 for a null handle.
    EXPECT_EQ(readProfileTagData(h, sig("wtpt"), buffer, 24), 3);
    EXPECT_EQ(readProfileTagData(h, sig("vcgt"), buffer, 20), 2);
    EXPECT_EQ(readProfileTagData(nullptr, sig("wtpt"), buffer, 20), 1);
    pm.closeProfile(h);
}

} // namespace
} // namespace orvane
