/*
 * Builds display profiles in a temporary folder and compares the written bytes with the ICC layout
 * worked out by hand, with iccdump, lcms2 and md5sum as outside checks. Fixture fills a
 * profileSpec, constructs the writer on it and loads a video table; its write() returns the
 * finished file as bytes for the tests to pick apart. The writer keeps working on that same spec,
 * so a test may change it after construction and see the change in the file. ProfileWriter pins
 * the clock and time zone, which the header date depends on. The remaining tests cover the name,
 * file and HLS helpers and the tables the constructor fills.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ColourTestUtil.h"
#include "VirtualClock.h"
#include "calibration/engine/DisplayProfileWriter.h"
#include "colour/BigEndian.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::be16;
using test::be32;
using test::findTag;
using test::sig;

constexpr std::uint32_t kCreator = 0x4F562020; // 'OV  '

// A complete profileSpec: colorants, tone curves, tables and a video table.
struct Fixture {
    // Declared before the writer so that it is destroyed after it: the writer still reads this
    // spec when write() is called.
    profileSpec spec;
    std::unique_ptr<displayProfileWriter> writer;

    // Connection space, table type and the A2B1 flag go in before the writer is constructed,
    // because the constructor fills the lookup tables by them.
    explicit Fixture(std::uint32_t pcs = kSigXyzSpace, std::uint32_t lutType = kSigMft2, bool relative = false)
    {
        spec.hasA2B1 = relative;
        // Backslashes and two dots on purpose: the description must drop the folder and only the
        // last extension, giving "My Display.old".
        std::snprintf(spec.name, sizeof spec.name, "C:\\Profiles\\My Display.old.icc");
        spec.pcs = pcs;
        spec.A2B0.type = spec.B2A0.type = lutType;
        const float red[3] = {0.4361f, 0.2225f, 0.0139f}, green[3] = {0.3851f, 0.7169f, 0.0971f},
                    blue[3] = {0.1431f, 0.0606f, 0.7139f};
        std::copy(red, red + 3, spec.red);
        std::copy(green, green + 3, spec.green);
        std::copy(blue, blue + 3, spec.blue);
        // Only the 120 comes back in the file, as the Y of 'lumi'. The 'wtpt' tag holds D50
        // whatever is set here.
        spec.white[0] = 114;
        spec.white[1] = 120;
        spec.white[2] = 130;
        spec.black[0] = 0.002f;
        spec.black[1] = -0.001f;
        spec.black[2] = 0.003f;
        // In a 3 x 3 matrix stored by rows, i % 4 == 0 picks the diagonal entries 0, 4 and 8.
        for (int i = 0; i < 9; ++i) spec.adaptationMatrix[i] = i % 4 == 0 ? 1.0f : 0.0f;
        spec.adaptationMatrix[1] = -0.5f;
        // A diagonal of 2 against 1 in the adaptation matrix lets the tests tell from one number
        // which matrix a table carries.
        for (int i = 0; i < 9; ++i) spec.inverseMatrix[i] = i % 4 == 0 ? 2.0f : 0.0f;
        // Starts at 1 so that the check below fails if the constructor leaves the code unset.
        std::int16_t error = 1;
        writer = std::make_unique<displayProfileWriter>(spec, &error);
        EXPECT_EQ(error, 0);
        for (int c = 0; c < 3; ++c) {
            // A count of one makes the single entry a gamma in thousandths, 2200 for 2.2, instead
            // of a sampled curve.
            spec.toneCounts[c] = 1;
            spec.toneTables[std::size_t(c)][0] = 2200;
        }
        spec.toneTables[1][0] = 1800;
        LUTRecord* video = allocLUTRecord(3, 256, 2, 65535);
        auto* data = static_cast<std::uint16_t*>(video->data);
        // 257 stretches a byte over the full 16-bit range: 255 x 257 = 65535. The modulo restarts
        // the ramp for each of the three channels.
        for (int i = 0; i < 3 * 256; ++i) data[i] = std::uint16_t((i % 256) * 257);
        EXPECT_EQ(writer->setVideoLut(video, true), 0);
        // Released before anything is written, so setVideoLut has to take over the contents and
        // not just the pointer; the 'vcgt' checks read them back from the file.
        freeLUTRecord(video);
    }

    std::vector<std::uint8_t> write(const fs::path& path, bool matrixOnly = false, bool v4 = false,
                                    const DisplayControlRecord* block = nullptr)
    {
        // The writer takes the control block before the version flag, the reverse of this helper.
        // A failed write is reported here, and the caller still gets whatever bytes the path
        // holds.
        EXPECT_EQ(writer->write(path.string(), kCreator, "Copyright test", matrixOnly, block, v4), 0);
        return test::fileBytes(path);
    }
};

// The clock is shared by the whole process, so it is set before each test and taken out
// afterwards. TZ is already in place by then, since members are constructed before SetUp runs.
class ProfileWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 2024-03-09 16:00:00 UTC; local fields follow TZ.
        setEngineClock(std::make_shared<test::VirtualClock>(std::time_t(1710000000)));
    }
    void TearDown() override { setEngineClock(nullptr); }

    test::ScopedEnv tz{"TZ", "UTC"};
    fs::path dir = test::freshDir("writer");
};

// Tag names in file order. The count is at byte 128 and the entries follow from 132, 12 bytes
// each: signature, offset, size. Entries reserved beyond the count are not seen here.
std::vector<std::string> tagOrder(const std::vector<std::uint8_t>& b)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < be32(&b[128]); ++i) names.emplace_back(reinterpret_cast<const char*>(&b[132 + 12 * i]), 4);
    return names;
}

TEST_F(ProfileWriter, headerTagTableAndFixedTags)
{
    // Makes the C library take up the TZ set by the fixture; the hour of 16 expected below is the
    // UTC one.
    tzset();
    Fixture f;
    const auto b = f.write(dir / "display.icc");
    ASSERT_GT(b.size(), 132u);
    EXPECT_EQ(be32(&b[0]), b.size());
    EXPECT_EQ(std::memcmp(&b[4], "appl", 4), 0);
    EXPECT_EQ(be32(&b[8]), 0x02000000u);
    // Three header fields in one comparison: device class 'mntr', colour space 'RGB ' and
    // connection space 'XYZ '.
    EXPECT_EQ(std::memcmp(&b[12], "mntrRGB XYZ ", 12), 0);
    const std::uint16_t date[6] = {2024, 3, 9, 16, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(be16(&b[24 + 2 * i]), date[i]);
    EXPECT_EQ(std::memcmp(&b[36], "acspAPPL", 8), 0);
    EXPECT_EQ(be32(&b[44]), 0u);
    EXPECT_EQ(be32(&b[64]), 0u);
    // D50 in s15Fixed16, the value times 65536: 0.9642 gives 0xF6D6, 1 gives 0x10000 and 0.8249
    // gives 0xD32D.
    EXPECT_EQ(be32(&b[68]), 0x0000F6D6u);
    EXPECT_EQ(be32(&b[72]), 0x00010000u);
    EXPECT_EQ(be32(&b[76]), 0x0000D32Du);
    EXPECT_EQ(be32(&b[80]), kCreator);
    // Version 2 leaves the profile ID at 84-99 zero, like the reserved bytes after it.
    for (int i = 84; i < 128; ++i) EXPECT_EQ(b[std::size_t(i)], 0) << i;

    const std::vector<std::string> order = {"desc", "cprt", "wtpt", "bkpt", "rXYZ", "gXYZ", "bXYZ",
                                            "lumi", "rTRC", "gTRC", "bTRC", "chad", "A2B0", "A2B1",
                                            "A2B2", "B2A0", "B2A1", "B2A2", "gamt", "vcgt"};
    EXPECT_EQ(tagOrder(b), order);
    // Data starts right after the table reserved for 20 entries; each tag is padded to 4.
    const std::uint32_t dataStart = 128 + 4 + 12 * 20;
    EXPECT_EQ(findTag(b, sig("desc")).offset, dataStart);
    for (std::uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(be32(&b[136 + 12 * i]) % 4, 0u);
        EXPECT_EQ(be32(&b[140 + 12 * i]) % 4, 0u);
    }

    // 'desc': the file name of the last backslash part without its extension.
    const auto desc = findTag(b, sig("desc"));
    const std::string name = "My Display.old";
    // The 91 is 8 of type header, 4 of count, 1 NUL, 8 for the empty Unicode part, 3 of ScriptCode
    // head and the fixed 67-byte field. With 14 characters that is 105, padded to 108, and the
    // table records the padded size.
    EXPECT_EQ(desc.size, (name.size() + 91 + 3) / 4 * 4);
    const std::uint8_t* d = &b[desc.offset];
    EXPECT_EQ(be32(d + 8), name.size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 12)), name);
    const std::uint8_t* script = d + 12 + name.size() + 1 + 8;
    EXPECT_EQ(be16(script), 0);
    EXPECT_EQ(script[2], name.size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(script + 3)), name);

    // Returns a copy with the padding included, so the byte lists below end in the padding zeros.
    // Where the result is indexed directly, the temporary lives until the surrounding call has
    // read it.
    const auto bytesOf = [&](const char* tag) {
        const auto t = findTag(b, test::sigOf(tag));
        return std::vector<std::uint8_t>(b.begin() + t.offset, b.begin() + t.offset + t.size);
    };
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(bytesOf("wtpt"), (Bytes{'X', 'Y', 'Z', ' ', 0, 0, 0, 0, 0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D}));
    // A negative black component is written as 0.
    EXPECT_EQ(be32(&bytesOf("bkpt")[12]), 0u);
    // 0.002 x 65536 = 131.07, stored as 131.
    EXPECT_EQ(be32(&bytesOf("bkpt")[8]), 131u); // 0.002
    EXPECT_EQ(bytesOf("lumi"), (Bytes{'X', 'Y', 'Z', ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 120, 0, 0, 0, 0, 0, 0}));
    // Gamma 2.2 is 02 33 (51/256 = 0.199), 1.8 is 01 CD: the fraction in 256ths, rounded.
    EXPECT_EQ(bytesOf("rTRC"), (Bytes{'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 1, 0x02, 0x33, 0, 0}));
    EXPECT_EQ(bytesOf("gTRC"), (Bytes{'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 1, 0x01, 0xCD, 0, 0}));
    const Bytes chad = bytesOf("chad");
    // 8 bytes of type header and nine 4-byte numbers.
    ASSERT_EQ(chad.size(), 44u);
    EXPECT_EQ(std::memcmp(chad.data(), "sf32", 4), 0);
    EXPECT_EQ(be32(&chad[8]), 0x00010000u);
    // Negative numbers are two's complement: -0.5 x 65536 = -32768, which is 0xFFFF8000.
    EXPECT_EQ(be32(&chad[12]), 0xFFFF8000u); // -0.5
    const Bytes vcgt = bytesOf("vcgt");
    // 18 of head and 1536 of entries make 1554, so 2 bytes of padding bring it to 1556.
    EXPECT_EQ(vcgt.size(), 18u + 3 * 256 * 2 + 2);
    EXPECT_EQ(std::memcmp(vcgt.data(), "vcgt", 4), 0);
    EXPECT_EQ(be32(&vcgt[4]), 0u);
    EXPECT_EQ(be32(&vcgt[8]), 0u);
    EXPECT_EQ(be16(&vcgt[12]), 3);
    EXPECT_EQ(be16(&vcgt[14]), 256);
    EXPECT_EQ(be16(&vcgt[16]), 2);
    EXPECT_EQ(be16(&vcgt[18 + 2 * 255]), 65535);
    // The XYZ connection space: the PCS-side tables carry the inverse matrix.
    EXPECT_EQ(be32(&bytesOf("B2A0")[12]), 0x00020000u);
    // The device-side table keeps the identity; only the direction coming from XYZ is given the
    // inverse matrix.
    EXPECT_EQ(be32(&bytesOf("A2B0")[12]), 0x00010000u);
    // Absent variants share the perceptual table's data.
    EXPECT_EQ(findTag(b, sig("A2B1")).offset, findTag(b, sig("A2B0")).offset);
    EXPECT_EQ(findTag(b, sig("B2A2")).size, findTag(b, sig("B2A0")).size);
    // lut16 of 17 points: 52-byte head, three 4096-entry tables each way.
    EXPECT_EQ(findTag(b, sig("A2B0")).size, (52u + 2 * 3 * 4096 * 2 + 17 * 17 * 17 * 3 * 2 + 3) / 4 * 4);
    // The gamut table is 8-bit even beside 16-bit tables and has one output: 48 + 768 + 4913 + 256
    // = 5985, padded to 5988.
    EXPECT_EQ(findTag(b, sig("gamt")).size, (48u + 3 * 256 + 17 * 17 * 17 + 256 + 3) / 4 * 4);

    EXPECT_EQ(test::iccdumpProblems(dir / "display.icc"), "");
    cmsHPROFILE h = cmsOpenProfileFromMem(b.data(), cmsUInt32Number(b.size()));
    ASSERT_NE(h, nullptr);
    const auto* red = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, cmsSigRedColorantTag));
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(red->X, 0.4361, 1e-4);
    EXPECT_NEAR(red->Z, 0.0139, 1e-4);
    cmsCloseProfile(h);
    tzset();
}

TEST_F(ProfileWriter, optionalTagsAndTheirLayout)
{
    Fixture f(kSigLabSpace, kSigMft1, true);
    // Measurement text is optional: a missing file counts as success and only leaves the flag off,
    // so no 'targ' tag is written.
    ASSERT_EQ(f.writer->loadMeasurementText((dir / "missing.CIE").string()), 0);
    EXPECT_FALSE(f.spec.hasMeasurementText);
    test::writeFile(dir / "MonData.CIE", "BEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R\nEND_DATA_FORMAT\n");
    ASSERT_EQ(f.writer->loadMeasurementText((dir / "MonData.CIE").string()), 0);
    const std::string record = "version = 1\ndisplayName = Left\n";
    // The length includes the NUL, which the reading of 'pQVL' below relies on to find the end of
    // the text.
    ASSERT_EQ(f.writer->setCalibrationText(record.c_str(), std::int32_t(record.size() + 1)), 0);
    // One channel of single bytes, unlike the video table. The 4095 reappears in the second word
    // of 'mogt', a word that is 0 in 'vcgt'.
    LUTRecord* monitor = allocLUTRecord(1, 256, 1, 4095);
    for (int i = 0; i < 256; ++i) static_cast<std::uint8_t*>(monitor->data)[i] = std::uint8_t(i);
    ASSERT_EQ(f.writer->setVideoLut(monitor, false), 0);
    freeLUTRecord(monitor);
    DisplayControlRecord block;
    block.curves.greyCount = 33;
    block.curves.channelCount = 13;
    block.curves.channelGamma[0] = 2.2f;
    // The last float of the curves. Finding it at byte 924 proves that nothing before it was
    // skipped or padded.
    block.curves.channelOut[2][20] = -1.5f;
    // Four different bytes, so that a swap of the byte order would show.
    block.plugin[0] = 0x01020304;

    // A2B1 of its own, an 8-bit connection space of Lab.
    const auto b = f.write(dir / "full.icc", false, false, &block);
    const std::vector<std::string> order = {"desc", "targ", "cprt", "wtpt", "bkpt", "rXYZ", "gXYZ", "bXYZ",
                                            "lumi", "rTRC", "gTRC", "bTRC", "chad", "A2B0", "A2B1", "A2B2",
                                            "B2A0", "B2A1", "B2A2", "gamt", "vcgt", "mogt", "pQVL", "pMC "};
    EXPECT_EQ(tagOrder(b), order);
    EXPECT_EQ(findTag(b, sig("desc")).offset, 128u + 4 + 12 * 24);
    EXPECT_NE(findTag(b, sig("A2B1")).offset, findTag(b, sig("A2B0")).offset);
    EXPECT_EQ(std::memcmp(&b[findTag(b, sig("A2B0")).offset], "mft1", 4), 0);
    // Lab: every lookup table has the identity matrix.
    EXPECT_EQ(be32(&b[findTag(b, sig("B2A0")).offset + 12]), 0x00010000u);
    const auto pqvl = findTag(b, sig("pQVL"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[pqvl.offset + 8])), record);
    const std::uint8_t* mogt = &b[findTag(b, sig("mogt")).offset];
    // The tag is listed as 'mogt', but its data carries the type signature 'vcgt'.
    EXPECT_EQ(std::memcmp(mogt, "vcgt", 4), 0);
    EXPECT_EQ(be32(mogt + 4), 4095u);
    EXPECT_EQ(be16(mogt + 16), 1);
    EXPECT_EQ(mogt[18 + 200], 200);
    const auto pmc = findTag(b, sig("pMC "));
    // 8 of type header, 928 of curves and 64 of plug-in data.
    ASSERT_EQ(pmc.size, 1000u);
    const std::uint8_t* p = &b[pmc.offset];
    EXPECT_EQ(std::memcmp(p, "pMC ", 4), 0);
    EXPECT_EQ(be16(p + 8), 33);
    EXPECT_EQ(be16(p + 10), 13);
    float gamma;
    const std::uint32_t gammaBits = be32(p + 12);
    std::memcpy(&gamma, &gammaBits, 4);
    // Exact equality is right here: the float's bits are only reordered, never converted.
    EXPECT_EQ(gamma, 2.2f);
    const std::uint32_t lastBits = be32(p + 8 + 924);
    float last;
    std::memcpy(&last, &lastBits, 4);
    EXPECT_EQ(last, -1.5f);
    // The plug-in's 64 bytes as they stand.
    std::uint32_t word0;
    // Copied without be32: the plug-in bytes keep the machine's own order, while the curves before
    // them are big-endian.
    std::memcpy(&word0, p + 8 + 928, 4);
    EXPECT_EQ(word0, 0x01020304u);
    EXPECT_EQ(test::iccdumpProblems(dir / "full.icc"), "");
    cmsHPROFILE h = cmsOpenProfileFromFile((dir / "full.icc").c_str(), "r");
    EXPECT_NE(h, nullptr);
    if (h) cmsCloseProfile(h);
}

TEST_F(ProfileWriter, matrixOnlyAndVersion4)
{
    // Lab is asked for so that the XYZ found in the header can only come from the matrix-only
    // flag.
    Fixture f(kSigLabSpace);
    const auto b = f.write(dir / "v4.icc", true, true);
    EXPECT_EQ(be32(&b[8]), 0x04000000u);
    EXPECT_EQ(std::memcmp(&b[20], "XYZ ", 4), 0) << "matrix-only forces the XYZ connection space";
    const std::vector<std::string> order = {"desc", "dscm", "cprt", "wtpt", "bkpt", "rXYZ", "gXYZ",
                                            "bXYZ", "lumi", "rTRC", "gTRC", "bTRC", "chad", "vcgt"};
    EXPECT_EQ(tagOrder(b), order);
    // The entries of the seven lookup tables stay reserved and zero.
    EXPECT_EQ(findTag(b, sig("desc")).offset, 128u + 4 + 12 * 21);
    for (std::uint32_t i = 14; i < 21; ++i)
        for (int k = 0; k < 12; ++k) EXPECT_EQ(b[132 + 12 * i + std::size_t(k)], 0);
    const std::uint8_t* dscm = &b[findTag(b, sig("dscm")).offset];
    EXPECT_EQ(std::memcmp(dscm, "mluc", 4), 0);
    EXPECT_EQ(be32(dscm + 8), 1u);
    EXPECT_EQ(be32(dscm + 12), 12u);
    EXPECT_EQ(std::memcmp(dscm + 16, "enUS", 4), 0);
    // Length in bytes of the UTF-16 text: "My Display.old" has 14 characters. The text itself
    // starts at 28, after the 16-byte head and one 12-byte record.
    EXPECT_EQ(be32(dscm + 20), 2u * 14);
    EXPECT_EQ(be16(dscm + 28), 'M');

    // The identifier is the MD5 of the file with bytes 84-99 zeroed, here by md5sum.
    std::vector<std::uint8_t> zeroed = b;
    // The ICC rule also zeroes the flags and the rendering intent; clearing the ID alone gives the
    // same digest as long as those two fields are 0 in the file.
    std::fill(zeroed.begin() + 84, zeroed.begin() + 100, 0);
    test::putBytes(dir / "zeroed.bin", zeroed);
    const std::string command = "md5sum '" + (dir / "zeroed.bin").string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char hex[33] = {};
    // md5sum prints the 32 hex digits before the file name; the 33rd byte of the array stays NUL
    // and ends the string.
    ASSERT_EQ(std::fread(hex, 1, 32, pipe), 32u);
    pclose(pipe);
    char stored[33] = {};
    // Each call writes two lower-case digits and a NUL, which the next call overwrites.
    for (int i = 0; i < 16; ++i) std::snprintf(stored + 2 * i, 3, "%02x", b[84 + std::size_t(i)]);
    EXPECT_STREQ(stored, hex);

    // Debian's iccdump reads version 2 only: lcms2 checks this one.
    cmsHPROFILE h = cmsOpenProfileFromMem(b.data(), cmsUInt32Number(b.size()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cmsGetEncodedICCversion(h), 0x04000000u);
    const auto* blue = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, cmsSigBlueColorantTag));
    ASSERT_NE(blue, nullptr);
    EXPECT_NEAR(blue->Z, 0.7139, 1e-4);
    cmsCloseProfile(h);
}

TEST_F(ProfileWriter, swapsColorantsOfPlasmaPanels)
{
    Fixture f;
    // Blue X above red X and red Z above blue Z: the panel reported them crossed.
    const float red[3] = {0.14f, 0.06f, 0.9f}, blue[3] = {0.43f, 0.22f, 0.01f};
    // Set after construction, so the swap has to happen while writing.
    std::copy(red, red + 3, f.spec.red);
    std::copy(blue, blue + 3, f.spec.blue);
    const auto b = f.write(dir / "pdp.icc");
    EXPECT_EQ(be32(&b[findTag(b, sig("rXYZ")).offset + 8]), detail::s15Fixed16(0.43f));
    EXPECT_EQ(be32(&b[findTag(b, sig("bXYZ")).offset + 8]), detail::s15Fixed16(0.14f));
}

TEST_F(ProfileWriter, longNamesAndFailures)
{
    {
        // 80 characters: the ScriptCode field holds 66 and its NUL, count 67.
        Fixture f;
        const std::string name(80, 'a');
        std::snprintf(f.spec.name, sizeof f.spec.name, "%s", name.c_str());
        const auto b = f.write(dir / "long.icc");
        const std::uint8_t* d = &b[findTag(b, sig("desc")).offset];
        // The ASCII part keeps the whole name, 80 characters and the NUL; only the ScriptCode copy
        // is cut.
        EXPECT_EQ(be32(d + 8), 81u);
        const std::uint8_t* script = d + 12 + 81 + 8;
        EXPECT_EQ(script[2], 67);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(script + 3)), std::string(66, 'a'));
        EXPECT_EQ(test::iccdumpProblems(dir / "long.icc"), "");
    }
    test::writeFile(dir / "kept.icc", "an earlier profile");
    {
        // Entries of 4 bytes: -32756, and the file there is left whole.
        Fixture f;
        LUTRecord* odd = allocLUTRecord(3, 256, 4, 0);
        // Accepted at this point: the unsupported entry size is reported by write(), not by
        // setVideoLut.
        ASSERT_EQ(f.writer->setVideoLut(odd, true), 0);
        freeLUTRecord(odd);
        EXPECT_EQ(f.writer->write((dir / "kept.icc").string(), kCreator, "c", false, nullptr, false), -32756);
    }
    {
        // A profile beyond the buffer fails instead of running past it.
        Fixture f;
        // The text alone is as large as the profile buffer, so together with the header and the
        // tag table it cannot fit.
        test::writeFile(dir / "huge.CIE", std::string(kProfileBufferSize, 'x'));
        ASSERT_EQ(f.writer->loadMeasurementText((dir / "huge.CIE").string()), 0);
        EXPECT_EQ(f.writer->write((dir / "kept.icc").string(), kCreator, "c", false, nullptr, false), 1);
    }
    {
        Fixture f;
        EXPECT_EQ(f.writer->write((dir / "no-such-folder" / "x.icc").string(), kCreator, "c", false, nullptr, false), 1);
    }
    // Checked after both failures above. createProfileFile empties an existing file, so a profile
    // that cannot be built has to be refused before its target is opened.
    EXPECT_EQ(test::readFile(dir / "kept.icc"), "an earlier profile");
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

TEST(ProfileNames, descriptionAndFolder)
{
    EXPECT_EQ(profileDescriptionName("C:\\Profiles\\My Display.old.icc"), "My Display.old");
    EXPECT_EQ(profileDescriptionName("/home/u/.local/share/icc/Left 2024.icc"), "Left 2024");
    EXPECT_EQ(profileDescriptionName("Plain Name"), "Plain Name");
    EXPECT_EQ(profileDescriptionName("a.b.c"), "a.b");
    EXPECT_EQ(profileFilePath("/tmp/x.icc"), "/tmp/x.icc");
    // "bare.icc" is 8 characters, so starting at size - 8 means that the result ends in it; the
    // next check makes sure a folder was put in front.
    EXPECT_EQ(profileFilePath("bare.icc").rfind("bare.icc"), profileFilePath("bare.icc").size() - 8);
    EXPECT_NE(profileFilePath("bare.icc"), "bare.icc");

    const fs::path dir = test::freshDir("create");
    test::writeFile(dir / "old.icc", "old");
    std::FILE* file = nullptr;
    // The existing file is emptied at once, and the open handle belongs to the caller, who must
    // close it.
    ASSERT_EQ(createProfileFile((dir / "old.icc").string(), &file), 0);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(fs::file_size(dir / "old.icc"), 0u);
    EXPECT_EQ(createProfileFile((dir / "none" / "x.icc").string(), &file), 1);
}

TEST(HlsHelpers, eightAndSixteenBitAgree)
{
    struct Case {
        int r, g, b, h, l, s;
    };
    // Hue spreads the full circle over 0 to 255, so green is at 85 and blue at 170. For 200, 150,
    // 100: lightness (200 + 100) / 2 = 150, saturation 100 x 255 / (510 - 300) = 121.4, hue 42.5 x
    // 50 / 100 = 21.25, kept as 121 and 21. A grey has neither hue nor saturation and gets 0 for
    // both.
    const Case cases[] = {
        {255, 0, 0, 0, 127, 255},  {0, 255, 0, 85, 127, 255}, {0, 0, 255, 170, 127, 255},
        {128, 128, 128, 0, 128, 0}, {255, 0, 128, 234, 127, 255}, {200, 150, 100, 21, 150, 121},
    };
    for (const Case& c : cases) {
        int h, l, s;
        rgbToHls8(c.r, c.g, c.b, &h, &l, &s);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(l, c.l);
        EXPECT_EQ(s, c.s);
        std::uint16_t h16, l16, s16;
        rgbToHls16(std::uint16_t(c.r * 257), std::uint16_t(c.g * 257), std::uint16_t(c.b * 257), &h16, &l16, &s16);
        // The 16-bit results must be the 8-bit ones widened, not finer values: a saturation of
        // 121.4 is expected as 121 x 257 = 31097, where full precision would give about 31207.
        EXPECT_EQ(h16, c.h * 257);
        EXPECT_EQ(l16, c.l * 257);
        EXPECT_EQ(s16, c.s * 257);
    }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(ProfileWriterTables, identityRampsAndTheBlackCurve)
{
    for (std::uint32_t type : {kSigMft1, kSigMft2}) {
        SCOPED_TRACE(type == kSigMft1 ? "8-bit" : "16-bit");
        profileSpec spec;
        spec.A2B0.type = spec.B2A0.type = type;
        // Set before construction, since that is when a present variant receives its copy of the
        // perceptual table.
        spec.hasB2A2 = true;
        std::int16_t error = 1;
        displayProfileWriter writer(spec, &error);
        ASSERT_EQ(error, 0);
        EXPECT_EQ(spec.pcs, kSigLabSpace) << "no connection space given: Lab";
        // A reference to the live table: each call of shapeBlackInputCurve below changes what t
        // shows.
        const lutSpec& t = spec.B2A0;
        const int n = type == kSigMft1 ? 256 : 4096, top = type == kSigMft1 ? 255 : 65535;
        ASSERT_EQ(int(t.inputTables[0].size()), n);
        // Identity means entry i is i x top / (n - 1): 128 of 255 in the 8-bit table, about 32775
        // at entry 2048 of the 16-bit one.
        EXPECT_NEAR(t.inputTables[1][std::size_t(n / 2)], double(n / 2) * top / (n - 1), top / 1000.0);
        EXPECT_EQ(spec.gamut.type, kSigMft1);
        EXPECT_EQ(spec.gamut.grid.size(), 17u * 17 * 17);
        EXPECT_EQ(spec.B2A2.grid.size(), t.grid.size()) << "a present variant is a copy";

        // A black of L* 10 (Y 1.13 of 100): the curve starts at 0 and meets L* 10
        // at twice 100 x 10 / 110; an L* beyond 15 counts as 15.
        const float white[3] = {96.42f, 100, 82.49f};
        // White's X and Z proportions scaled down to Y 1.13, so the black is neutral and differs
        // from white in lightness alone.
        const float black10[3] = {1.13f * 0.9642f, 1.13f, 1.13f * 0.8249f};
        ASSERT_EQ(writer.shapeBlackInputCurve(black10, white), 0);
        // A copy, because the next call overwrites the table.
        const std::vector<std::uint16_t> ten = t.inputTables[0];
        EXPECT_NEAR(ten[0], 0, top / 500.0);
        EXPECT_EQ(ten.back(), top);
        // 2 x 100 x 10 / 110 is L* 18.18, which falls on entry 46 of 256 or 745 of 4096; the curve
        // should read 10 percent of the top value there.
        const double at = 2 * 100.0 * 10 / 110 / 100 * (n - 1);
        EXPECT_NEAR(ten[std::size_t(std::lround(at))], 0.10 * top, 0.01 * top);
        // Y 6.42 is about L* 30.4 and Y 1.9843 about L* 15.4. Both lie beyond 15, so both have to
        // produce the same curve, to within one step.
        const float black30[3] = {6.42f * 0.9642f, 6.42f, 6.42f * 0.8249f};
        const float black15[3] = {1.9843f * 0.9642f, 1.9843f, 1.9843f * 0.8249f};
        ASSERT_EQ(writer.shapeBlackInputCurve(black30, white), 0);
        const std::vector<std::uint16_t> thirty = t.inputTables[0];
        ASSERT_EQ(writer.shapeBlackInputCurve(black15, white), 0);
        for (std::size_t i = 0; i < thirty.size(); ++i) EXPECT_NEAR(t.inputTables[0][i], thirty[i], 1) << i;
        // Still the identity after three calls: with Lab the first input is L*, and the black
        // curve must leave a* and b* alone.
        EXPECT_NEAR(t.inputTables[1][std::size_t(n / 10)], double(n / 10) * top / (n - 1), top / 1000.0)
            << "only the first table";
    }
}

} // namespace
} // namespace orvane
