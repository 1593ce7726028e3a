/*
 * Checks lcms_direct, which reads and edits single tags of an ICC profile file, together with the
 * builder for description tags. Most inputs are lcms2's own sRGB profile, saved with extra raw
 * tags or with a patched header, so each test controls the exact bytes being read. Edits are
 * verified through the same object, by reopening the file or by comparing raw tag bytes. Objects
 * with nothing open are tested too: they must answer with false, null or zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ColourTestUtil.h"
#include "colour/LcmsDirect.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::be32;
using test::fileBytes;
using test::freshDir;
using test::sig;

// An sRGB profile with optional raw tags added in file order.
fs::path profileWith(const fs::path& path, const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& tags,
                     std::uint32_t space = 0)
{
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(h, 2.1);
    for (const auto& [s, bytes] : tags)
        cmsWriteRawTag(h, cmsTagSignature(s), bytes.data(), cmsUInt32Number(bytes.size()));
    EXPECT_TRUE(test::saveProfileFile(h, path));
    // The colour space is patched into header bytes 16 to 19 of the saved file, high byte first,
    // so that lcms2 does not have to write a profile with that space. Zero keeps RGB.
    if (space) {
        auto b = fileBytes(path);
        b[16] = std::uint8_t(space >> 24), b[17] = std::uint8_t(space >> 16), b[18] = std::uint8_t(space >> 8),
        b[19] = std::uint8_t(space);
        test::putBytes(path, b);
    }
    return path;
}

std::vector<std::uint8_t> textTag(const std::string& text, bool terminated = true)
{
    // Four letters of type, four reserved zero bytes, the text and, if wanted, a zero terminator.
    std::vector<std::uint8_t> t(8 + text.size() + (terminated ? 1 : 0), 0);
    std::memcpy(t.data(), "text", 4);
    std::memcpy(t.data() + 8, text.data(), text.size());
    return t;
}

TEST(LcmsDirect, privateRecordLinesAndCalibrationEndPoints)
{
    const fs::path dir = freshDir("record");
    struct Row {
        const char* why;
        std::string record;
        // Expected green value. White origins are percentages, so 95 becomes 0.95, while end
        // points are used as they stand. One blank end point discards all three, which is why
        // green has no partial result.
        float expected;
    } const rows[] = {
        {"end points win", "lutEndPointR = 0.5\nlutEndPointG = 0.6\nlutEndPointB = 0.7\nwhiteOriginR = 95\n", 0.6f},
        {"empty G falls to the white origin",
         "lutEndPointR = 0.5\nlutEndPointG =\nlutEndPointB = 0.7\nwhiteOriginR = 95\nwhiteOriginG = 95\nwhiteOriginB = 95\n",
         0.95f},
        {"nothing usable", "other = 1\n", 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Older files store the record without its terminator: the read stops at the tag's end.
        const fs::path path = profileWith(dir / "p.icc", {{sig("pQVL"), textTag(row.record, false)}});
        lcms_direct d;
        ASSERT_TRUE(d.open(path.c_str()));
        float r, g, b;
        d.readCalibrationValues(r, g, b);
        EXPECT_FLOAT_EQ(g, row.expected);
    }

    // Covers the parsing rules in one record: blanks around name and value are dropped, a line
    // without an equals sign is skipped, a repeated name keeps its last value, and the final line
    // needs no line feed.
    const fs::path path = profileWith(dir / "blanks.icc", {{sig("pQVL"), textTag("  name  =  some value  \nno equals\nname = later\nx=1")}});
    lcms_direct d;
    ASSERT_TRUE(d.open(path.c_str()));
    std::map<std::string, std::string> values;
    ASSERT_TRUE(d.readPrivateTagValues(values));
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values["name"], "later");
    EXPECT_EQ(values["x"], "1");
}

TEST(LcmsDirect, vcgtEndPointsAndShortTables)
{
    const fs::path dir = freshDir("vcgt");
    std::vector<std::uint8_t> vcgt(1556, 0);
    std::memcpy(vcgt.data(), "vcgt", 4);
    // Three channels, 256 entries (high byte 1) and two bytes per entry; the zero table type is
    // already there.
    vcgt[13] = 3, vcgt[14] = 1, vcgt[17] = 2;
    // Sets the last entry of each channel only: 18 + 2 x 255 = 528 for red, 1040 for green and
    // 1552 for blue. Reading another entry would give 0.
    vcgt[528] = 0x80, vcgt[1040] = 0xFF, vcgt[1041] = 0xFF, vcgt[1552] = 0x40;
    lcms_direct d;
    ASSERT_TRUE(d.open(profileWith(dir / "v.icc", {{sig("vcgt"), vcgt}}).c_str()));
    float r, g, b;
    d.readCalibrationValues(r, g, b);
    EXPECT_NEAR(r, 0x8000 / 65535.0, 1e-6);
    EXPECT_FLOAT_EQ(g, 1.0f);
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    EXPECT_TRUE(d.getVcgt(&data, &size));
    EXPECT_EQ(size, 1556u);

    // The cut falls inside the green table, which runs from 530 to 1041. Red's last entry is still
    // present, yet all three values must be 0, so a short table counts as no table.
    vcgt.resize(1000);
    lcms_direct shortOne;
    ASSERT_TRUE(shortOne.open(profileWith(dir / "s.icc", {{sig("vcgt"), vcgt}}).c_str()));
    shortOne.readCalibrationValues(r, g, b);
    EXPECT_EQ(r + g + b, 0.0f);

    lcms_direct none;
    ASSERT_TRUE(none.open(profileWith(dir / "n.icc", {}).c_str()));
    none.readCalibrationValues(r, g, b);
    EXPECT_EQ(r + g + b, 0.0f);
    EXPECT_FALSE(none.getVcgt(&data, &size));
    EXPECT_FALSE(none.open((dir / "missing.icc").c_str()));
    // Longer than the 128-byte header, so the file is refused for its content and not for its
    // size.
    test::writeFile(dir / "garbage.icc", std::string(300, 'g'));
    lcms_direct garbage;
    EXPECT_FALSE(garbage.open((dir / "garbage.icc").c_str()));
    EXPECT_EQ(garbage.findTag(sig("wtpt"), &size), nullptr);
    EXPECT_EQ(garbage.getChannelCount(), 0);
}

TEST(LcmsDirect, channelCountsAndLutInfo)
{
    const fs::path dir = freshDir("channels");
    struct Row {
        const char* space;
        int channels;
    } const rows[] = {{"GRAY", 1}, {"2CLR", 2}, {"Lab ", 3}, {"CMYK", 4}, {"6CLR", 6}, {"FCLR", 15}, {"abcd", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.space);
        lcms_direct d;
        d.open(profileWith(dir / "c.icc", {}, test::sigOf(row.space)).c_str());
        EXPECT_EQ(d.getChannelCount(), row.channels);
    }
    lcms_direct d;
    d.open(profileWith(dir / "six.icc", {}, sig("6CLR")).c_str());
    std::uint32_t space = 0;
    int channels = -1, grid = -1;
    // This file is an sRGB matrix profile with a changed header and has no lookup table, so the
    // grid size of 10 is not read from the file.
    ASSERT_TRUE(d.getLutInfo(0, &space, &channels, &grid));
    EXPECT_EQ(space, sig("6CLR"));
    EXPECT_EQ(channels, 6);
    EXPECT_EQ(grid, 10);

    ASSERT_TRUE(test::makeCmykProfile(dir / "cmyk.icc", 5));
    lcms_direct cmyk;
    ASSERT_TRUE(cmyk.open((dir / "cmyk.icc").c_str()));
    // The 5 given to the profile maker comes back for table 0; a table that cannot be supplied and
    // an index out of range both give 0.
    EXPECT_EQ(cmyk.readA2BLut(0), 5);
    EXPECT_EQ(cmyk.readA2BLut(1), 0);
    EXPECT_EQ(cmyk.readA2BLut(4), 0);
    lcms_direct empty;
    EXPECT_FALSE(empty.getLutInfo(0, &space, &channels, &grid));
}

TEST(LcmsDirect, descriptionTags)
{
    cmsHPROFILE v2 = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(v2, 2.1);
    std::vector<std::uint8_t> tag;
    ASSERT_TRUE(buildDescriptionTag(v2, "0123456789", tag));
    // The ASCII count of 11 includes the terminator. The parts add up to 12 + 11 + 8 + 70 = 101
    // bytes, padded to 104.
    EXPECT_EQ(tag.size(), 104u);
    EXPECT_EQ(std::memcmp(tag.data(), "desc", 4), 0);
    EXPECT_EQ(be32(&tag[8]), 11u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&tag[12]), "0123456789");
    cmsSetProfileVersion(v2, 4.3);
    ASSERT_TRUE(buildDescriptionTag(v2, "abc", tag));
    // 16 header bytes, one 12-byte record and 6 bytes of text make 34, padded to 36. The text is
    // big-endian UTF-16 from byte 28, so the letter itself is in byte 29.
    EXPECT_EQ(tag.size(), 36u);
    EXPECT_EQ(std::memcmp(tag.data(), "mluc", 4), 0);
    EXPECT_EQ(std::memcmp(&tag[16], "enUS", 4), 0);
    EXPECT_EQ(be32(&tag[20]), 6u);
    EXPECT_EQ(tag[29], 'a');
    cmsCloseProfile(v2);

    const fs::path dir = freshDir("desc");
    ASSERT_TRUE(test::makeRgbProfile(dir / "p.icc"));
    const auto before = fileBytes(dir / "p.icc");
    lcms_direct d;
    ASSERT_TRUE(d.open((dir / "p.icc").c_str()));
    const std::string old = d.getDescription();
    ASSERT_FALSE(old.empty());
    // The same length first (replaced in place), then a longer text (tags behind it move).
    ASSERT_TRUE(d.setDescription(std::string(old.size(), 'Z').c_str()));
    // Opened again after each change so that the description comes from the file on disk.
    ASSERT_TRUE(d.open((dir / "p.icc").c_str()));
    EXPECT_EQ(d.getDescription(), std::string(old.size(), 'Z'));
    ASSERT_TRUE(d.setDescription("A much longer description than the one before it was"));
    ASSERT_TRUE(d.open((dir / "p.icc").c_str()));
    EXPECT_EQ(d.getDescription(), "A much longer description than the one before it was");
    const auto after = fileBytes(dir / "p.icc");
    for (const char* name : {"rXYZ", "rTRC", "wtpt", "cprt", "chad"}) {
        SCOPED_TRACE(name);
        // Tags are located through each file's own tag table, because a longer description shifts
        // those behind it; their contents must stay the same.
        const auto a = test::findTag(before, test::sigOf(name)), b = test::findTag(after, test::sigOf(name));
        ASSERT_TRUE(a.found && b.found);
        EXPECT_TRUE(std::equal(before.begin() + a.offset, before.begin() + a.offset + a.size, after.begin() + b.offset));
    }
    EXPECT_EQ(test::iccdumpProblems(dir / "p.icc"), "");
    // Only the outer blanks go. A single blank becomes empty, but a longer run of nothing but
    // blanks comes back unchanged.
    EXPECT_EQ(trimBlanks("  a b  "), "a b");
    EXPECT_EQ(trimBlanks(" "), "");
    EXPECT_EQ(trimBlanks("   "), "   ");
}

TEST(LcmsDirect, whitePointInPlaceOrAppended)
{
    const fs::path dir = freshDir("white");
    ASSERT_TRUE(test::makeRgbProfile(dir / "p.icc"));
    lcms_direct d;
    ASSERT_TRUE(d.open((dir / "p.icc").c_str()));
    float x, y, z;
    d.getWhitePoint(x, y, z);
    EXPECT_NEAR(y, 1.0f, 1e-4);
    ASSERT_TRUE(d.setWhitePoint(0.95f, 1.0f, 1.09f));
    d.getWhitePoint(x, y, z);
    EXPECT_NEAR(z, 1.09f, 1e-4);
    // Values beyond s15Fixed16 saturate instead of wrapping to the other sign.
    ASSERT_TRUE(d.setWhitePoint(40000.0f, -40000.0f, std::nanf("")));
    d.getWhitePoint(x, y, z);
    EXPECT_NEAR(x, 32768.0f, 1e-3);
    EXPECT_EQ(y, -32768.0f);
    EXPECT_EQ(z, 0.0f);

    // Without a 'wtpt' the tag is appended and the copy written beside the file.
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(h, 2.1);
    // Writing a null pointer makes lcms2 delete the tag.
    cmsWriteTag(h, cmsSigMediaWhitePointTag, nullptr);
    ASSERT_TRUE(test::saveProfileFile(h, dir / "nowhite.icc"));
    lcms_direct n;
    ASSERT_TRUE(n.open((dir / "nowhite.icc").c_str()));
    n.getWhitePoint(x, y, z);
    EXPECT_EQ(x + y + z, 0.0f);
    ASSERT_TRUE(n.setWhitePoint(0.9642f, 1.0f, 0.8249f));
    // The object must still hold an open profile after the append, and the new white is read
    // through it without another open().
    ASSERT_NE(n.profile, nullptr);
    n.getWhitePoint(x, y, z);
    EXPECT_NEAR(x, 0.9642f, 1e-4);
    // The copy's name is the full original name with another ".icc" behind it.
    EXPECT_TRUE(fs::exists(dir / "nowhite.icc.icc"));
    EXPECT_EQ(test::iccdumpProblems(dir / "nowhite.icc.icc"), "");
    lcms_direct empty;
    EXPECT_FALSE(empty.setWhitePoint(1, 1, 1));
    EXPECT_FALSE(empty.writeFile("/tmp/x"));
    EXPECT_FALSE(empty.saveToOwnFile());
}

} // namespace
} // namespace orvane
