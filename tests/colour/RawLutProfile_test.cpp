/*
 * Checks the writer of the generic Lab and XYZ profiles, first byte by byte against a fixed file
 * layout and then through lcms2, which has to read the tables as an identity mapping. writeGeneric
 * makes the files for these tests with a fixed time, so the header date is predictable. The
 * remaining tests cover texts longer than their fields, failed output and the byte-order helpers
 * that big-endian profile data depends on.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ColourTestUtil.h"
#include "colour/RawLutProfile.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::be16;
using test::be32;

// std::tm counts years from 1900 and months from 0, so the stored 124 and 2 must appear in the
// header as 2024 and 3.
std::tm fixedTime()
{
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 9;
    t.tm_hour = 13;
    t.tm_min = 5;
    t.tm_sec = 59;
    return t;
}

// The file name depends only on xyz, so a second call for the same kind and folder overwrites the
// first file. Checks here are EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value.
fs::path writeGeneric(const fs::path& dir, bool xyz, const char* description, const char* copyright = "Notice")
{
    const fs::path path = dir / (xyz ? "xyz.icc" : "lab.icc");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    // The writer closes the file, so there is no fclose here and the bytes can be read back as
    // soon as this returns.
    EXPECT_EQ(detail::writeRawLutProfileAt(file, xyz, description, 96.42f, 100.0f, 82.49f, copyright, fixedTime()), 0);
    return path;
}

TEST(RawLutProfile, fixedLayoutOfBothWriters)
{
    const fs::path dir = test::freshDir("rawlut");
    for (bool xyz : {false, true}) {
        SCOPED_TRACE(xyz ? "XYZ" : "Lab");
        const fs::path path = writeGeneric(dir, xyz, "Generic Lab Profile.icc");
        const auto b = test::fileBytes(path);
        // The B2A0 table comes last and ends the file: 50012 + 49252 = 99264.
        ASSERT_EQ(b.size(), 99264u);
        EXPECT_EQ(be32(&b[0]), 99264u);
        EXPECT_EQ(std::memcmp(&b[4], "appl", 4), 0);
        EXPECT_EQ(be32(&b[8]), 0x02000000u);
        EXPECT_EQ(std::memcmp(&b[12], "spac", 4), 0);
        EXPECT_EQ(std::memcmp(&b[16], xyz ? "XYZ XYZ " : "Lab Lab ", 8), 0);
        // The date is six 16-bit words from offset 24: year, month, day, hour, minute, second. The
        // seconds are therefore at 24 + 5 x 2 = 34.
        EXPECT_EQ(be16(&b[24]), 2024);
        EXPECT_EQ(be16(&b[26]), 3);
        EXPECT_EQ(be16(&b[34]), 59);
        EXPECT_EQ(std::memcmp(&b[40], "MSFT", 4), 0);
        EXPECT_EQ(std::memcmp(&b[48], "QVLE", 4), 0);
        // Signed 16.16 fixed point: 0.9642 x 65536 rounds to 63190 = 0xF6D6, and 0.8249 x 65536 to
        // 54061 = 0xD32D.
        EXPECT_EQ(be32(&b[68]), 0x0000F6D6u);
        EXPECT_EQ(be32(&b[72]), 0x00010000u);
        EXPECT_EQ(be32(&b[76]), 0x0000D32Du);
        EXPECT_EQ(be32(&b[80]), 0u);
        // The white (96.42, 100, 82.49) / 100 gives the header's D50.
        EXPECT_EQ(std::memcmp(&b[384 + 8], &b[68], 12), 0);
        EXPECT_EQ(be32(&b[128]), 5u);
        // The data does not follow the order of the entries: wtpt comes first at 384, then cprt at
        // 404, desc at 492 and the two tables.
        const struct {
            const char* sig;
            std::uint32_t offset, size;
        } table[] = {{"desc", 492, 260}, {"A2B0", 760, 49252}, {"B2A0", 50012, 49252}, {"wtpt", 384, 20}, {"cprt", 404, 88}};
        // Entries are 12 bytes each after the count at 128: signature, offset, size. A2B0 (i = 1)
        // has its signature at 144, its offset at 148 and its size at 152.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(std::memcmp(&b[132 + 12 * i], table[i].sig, 4), 0);
            EXPECT_EQ(be32(&b[136 + 12 * i]), table[i].offset);
            EXPECT_EQ(be32(&b[140 + 12 * i]), table[i].size);
        }
        // Both the ASCII and the Unicode count are the fixed field length of 32, although this
        // description has only 23 characters. The second count sits at 12 + 32 + 4 = 48.
        EXPECT_EQ(be32(&b[492 + 8]), 32u);
        EXPECT_EQ(be32(&b[492 + 48]), 32u);
        // Last grid node of A2B0: every channel at its high node, 0xFFFF in
        // both encodings; the XYZ tables run to the top of the code range.
        const std::size_t grid = 760 + 24628;
        // The table has 52 bytes of header and 3 x 4096 two-byte input entries, so the grid starts
        // at 52 + 24576 = 24628. It has 2 x 2 x 2 nodes of 6 bytes, and the last starts at 7 x 6 =
        // 42.
        EXPECT_EQ(be16(&b[grid + 42]), 65535);
        EXPECT_EQ(be16(&b[grid + 0]), 0);
        EXPECT_EQ(be16(&b[760 + 52 + 2 * 4095]), xyz ? 65535 : 4095 * 16);
        // Lab steps by 16, so entry 2048 lands exactly on 0x8000, the code for a = b = 0. XYZ is
        // stretched to the full range: 2048 x 65535 / 4095 = 32775.5, rounded up to 32776.
        EXPECT_EQ(be16(&b[760 + 52 + 2 * 2048]), xyz ? 32776 : 2048 * 16);
        EXPECT_EQ(test::iccdumpProblems(path), "");
    }
}

TEST(RawLutProfile, bothProfilesMapTheConnectionSpaceOntoItself)
{
    // Through lcms2, both tables: generic -> lcms2's own PCS profile and back.
    const fs::path dir = test::freshDir("identity");
    struct Case {
        bool xyz;
        double tolerance;
        std::vector<std::array<double, 3>> values;
    } const cases[] = {
        {true, 1e-4, {{0.9642, 1.0, 0.8249}, {0, 0, 0}, {0.5, 0.2, 0.1}, {0.05, 0.9, 0.3}, {1.5, 1.2, 1.9}, {1.99, 0.01, 1.0}}},
        {false, 0.2, {{100, 0, 0}, {0, 0, 0}, {50, 60, -40}, {20, -120, 120}, {75, 127, -128}, {33.3, -5.5, 7.25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xyz ? "XYZ" : "Lab");
        const fs::path path = writeGeneric(dir, c.xyz, "Generic.icc");
        cmsHPROFILE generic = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(generic, nullptr);
        // The built-in Lab profile is version 4 and the generic one version 2, so their codes
        // differ. Reading 0xFF00 on the version 4 scale would give L = 99.6, which misses 100 by
        // more than the 0.2 allowed.
        cmsHPROFILE pcs = c.xyz ? cmsCreateXYZProfile() : cmsCreateLab4Profile(nullptr);
        const cmsUInt32Number format = c.xyz ? TYPE_XYZ_DBL : TYPE_Lab_DBL;
        // As the source, the generic profile is read through A2B0; as the destination, in the next
        // line, through B2A0. Together the two cover both tables.
        cmsHTRANSFORM forward = cmsCreateTransform(generic, format, pcs, format, INTENT_PERCEPTUAL, 0);
        cmsHTRANSFORM back = cmsCreateTransform(pcs, format, generic, format, INTENT_PERCEPTUAL, 0);
        ASSERT_NE(forward, nullptr);
        ASSERT_NE(back, nullptr);
        for (const auto& v : c.values) {
            for (cmsHTRANSFORM t : {forward, back}) {
                double out[3];
                cmsDoTransform(t, v.data(), out, 1);
                for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(out[ch], v[ch], c.tolerance) << v[0] << " " << v[1] << " " << v[2];
            }
        }
        cmsDeleteTransform(forward);
        cmsDeleteTransform(back);
        cmsCloseProfile(pcs);
        cmsCloseProfile(generic);
    }
}

TEST(RawLutProfile, longTextsAreCutToTheirFields)
{
    const fs::path dir = test::freshDir("texts");
    // 31 characters and a terminator fill the 32-byte description exactly. 40 and 100 characters
    // overflow their fields.
    const std::string desc31(31, 'd'), desc40(40, 'e'), copy100(100, 'c');
    const auto fits = test::fileBytes(writeGeneric(dir, false, desc31.c_str()));
    // Building a string from the raw pointer stops at the first zero byte, so equality also proves
    // that the text is terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fits[492 + 12])), desc31);
    const fs::path cut = writeGeneric(dir, true, desc40.c_str(), copy100.c_str());
    const auto b = test::fileBytes(cut);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[492 + 12])), std::string(31, 'e'));
    // The 88-byte cprt tag has 8 bytes of type header, which leaves 80: 79 characters and the
    // terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[404 + 8])), std::string(79, 'c'));
    EXPECT_EQ(test::iccdumpProblems(cut), "");
}

TEST(RawLutProfile, aFailedWriteReportsOne)
{
    // /dev/full opens normally on Linux, but writes to it fail as on a full disk.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // The writer closes the file itself, in every case.
    EXPECT_EQ(writeRawLutProfile(full, "x", 96.42f, 100, 82.49f, "c"), 1);
    // A null file, as a failed fopen returns, is reported with the same 1 as a failed write.
    EXPECT_EQ(writeRawLutProfile(nullptr, "x", 96.42f, 100, 82.49f, "c"), 1);
}

TEST(RawLutProfile, byteOrderHelpers)
{
    std::uint16_t shorts[2] = {0x0102, 0x0304};
    // The second argument is the length in bytes and the third the element size. The bytes are
    // then read one at a time, so the check holds on hosts of either byte order.
    swapArrayToBigEndian(shorts, sizeof shorts, 2);
    const auto* p = reinterpret_cast<const std::uint8_t*>(shorts);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[3], 4);
    std::uint32_t word = 0x01020304;
    // An element size of 3 is not handled, and the data must stay untouched.
    swapArrayToBigEndian(&word, 4, 3);
    EXPECT_EQ(word, 0x01020304u);
    // The converted value is stored in word first because be32 reads bytes from memory.
    EXPECT_EQ(be32(reinterpret_cast<const std::uint8_t*>(&(word = hostToNetLong(0x0A0B0C0D)))), 0x0A0B0C0Du);
    const std::uint16_t s = hostToNetShort(0x0A0B);
    EXPECT_EQ(be16(reinterpret_cast<const std::uint8_t*>(&s)), 0x0A0B);
}

} // namespace
} // namespace orvane
