/*
 * Builds small measurement tables in memory, writes them to disk through the different writers,
 * and checks the exact text, the status code or both. Several tests then pass the written file to
 * CollectTheData and compare the resulting table with the source, so writer and reader are held to
 * the same format. A table is sized with allocate before its patches are filled. The files share
 * one folder, and a test often writes the same path again, so each check applies to the latest
 * write only. The table writers return 0 on success, while writeRGBReadingsFile returns true.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "colour/Colorimetry.h"
#include "spectral/CIEFile.h"
#include "support/CommaLocale.h"
#include "support/TempRoot.h"

using namespace orvane;

namespace {

// The static folder is set up once, on the first call, and then shared by every test in the
// process. Tests therefore use different file names, unless they mean to overwrite.
std::string path(const std::string& name)
{
    static const std::filesystem::path dir = test::freshDir("written");
    return (dir / name).string();
}

CIEData rgbTable()
{
    CIEData t;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(t.allocate(2), 0);
    t.colourSpace = kSigRGB;
    t.measurementSpace = kSigXYZ;
    t.channelCount = 3;
    // One, two and three digits before the point, so the rows below show both padded and unpadded
    // columns. The values need at most two decimals here and three in XYZ, the precision the
    // reference file keeps.
    const float rgb[2][3] = {{255, 12.5f, 0}, {0.25f, 128, 64}};
    const float xyz[2][3] = {{41.246f, 21.267f, 1.933f}, {18.05f, 30.5f, 20.125f}};
    for (int i = 0; i < 2; ++i) {
        t.patches[i].sampleNumber = i;
        std::copy(rgb[i], rgb[i] + 3, t.patches[i].device);
        std::copy(xyz[i], xyz[i] + 3, t.patches[i].XYZ);
    }
    return t;
}

// Returns the first line that starts with the given text, without its newline, or "" if there is
// none. The search includes the preceding newline, so the very first line of a file is never
// found. In "a\nC1\tx\n", looking for "C1" gives at = 1 and the next newline at 6, so 4 characters
// are taken from index 2: "C1\tx".
std::string line(const std::string& text, const std::string& startingWith)
{
    const std::size_t at = text.find("\n" + startingWith);
    if (at == std::string::npos) return "";
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

} // namespace

TEST(CIEWriters, referenceFileColumnsAndRows)
{
    const CIEData t = rgbTable();
    const std::string file = path("ref.CIE");
    ASSERT_EQ(t.writeReferenceFile(file, 0x002A, -1, nullptr), 0);
    const std::string text = test::readFile(file);
    // rfind with position 0 can match only at the start, so this checks that the file begins with
    // exactly this header.
    EXPECT_EQ(text.rfind("Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\nPATCHES 2\n\n", 0), 0u);
    EXPECT_EQ(line(text, "SAMPLE_ID"), "SAMPLE_ID\tRGB_R\tRGB_G\tRGB_B\tXYZ_X\tXYZ_Y\tXYZ_Z\t");
    // Device values have two decimals and are padded to 5 characters, XYZ has three decimals and
    // is padded to 6: 0 becomes " 0.00" and 1.933 becomes " 1.933". Each row also ends in a tab.
    EXPECT_EQ(line(text, "0000"), "0000\t255.00\t12.50\t 0.00\t41.246\t21.267\t 1.933\t");
    EXPECT_EQ(line(text, "0001"), "0001\t 0.25\t128.00\t64.00\t18.050\t30.500\t20.125\t");
    EXPECT_NE(text.find("\nEND_DATA\n"), std::string::npos);

    // Names instead of numbers, or the row number when a patch has none.
    CIEData named = rgbTable();
    std::strcpy(named.patches[1].name, "B7");
    ASSERT_EQ(named.writeReferenceFile(file, 0x0029, -1, "DESCRIPTOR \"two\""), 0);
    const std::string byName = test::readFile(file);
    // Patch 0 has no name, so its row number stands in. That number counts from 1, unlike
    // sampleNumber, which starts at 0.
    EXPECT_EQ(line(byName, "1\t").substr(0, 2), "1\t");
    EXPECT_EQ(line(byName, "B7").substr(0, 3), "B7\t");
    EXPECT_NE(byName.find("\nDESCRIPTOR \"two\"\n"), std::string::npos);
}

TEST(CIEWriters, writtenFileReadsBackWithTheSameValues)
{
    const CIEData t = rgbTable();
    const std::string file = path("roundtrip.CIE");
    ASSERT_EQ(t.writeReferenceFile(file, 0x002A, -1, nullptr), 0);
    CIEData back;
    ASSERT_EQ(CollectTheData(file, back), 0);
    ASSERT_EQ(back.patchCount, t.patchCount);
    EXPECT_EQ(back.colourSpace, kSigRGB);
    EXPECT_EQ(back.measurementSpace, kSigXYZ);
    EXPECT_EQ(back.channelCount, 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back.patches[i].sampleNumber, i);
        // The table had no names; the reader takes the text of the sample column as the name as
        // well as the number.
        EXPECT_STREQ(back.patches[i].name, i == 0 ? "0000" : "0001");
        for (int k = 0; k < 3; ++k) {
            // The tolerances are half of the last written digit: 0.005 for two decimals, 0.0005
            // for three.
            EXPECT_NEAR(back.patches[i].device[k], t.patches[i].device[k], 0.005f);
            EXPECT_NEAR(back.patches[i].XYZ[k], t.patches[i].XYZ[k], 0.0005f);
        }
    }
}

TEST(CIEWriters, spectraControlAndIgnoredRows)
{
    CIEData t;
    ASSERT_EQ(t.allocate(3), 0);
    t.spectral = 1;
    for (int i = 0; i < 3; ++i) {
        SpectrumRecord& s = t.patches[i].spectrum;
        s.start = 380;
        s.end = 780;
        s.interval = 5;
        // 380 to 780 in steps of 5 is 400 / 5 + 1 = 81 samples. The last one of patch 2 is 10 + 2
        // + 0.8 = 12.8, which is checked after reading back.
        for (int k = 0; k < 81; ++k) s.values[k] = 10.0 + i + k * 0.01;
        t.patches[i].sampleNumber = i;
    }
    std::strcpy(t.patches[1].control, "I");
    const std::string file = path("spectral.CIE");
    ASSERT_EQ(t.writeReferenceFile(file, 0x8406, -1, nullptr), 0);
    const std::string text = test::readFile(file);
    EXPECT_NE(text.find("PATCHES 3\n"), std::string::npos); // the ignored row still counts here
    EXPECT_NE(text.find("R_380\tR_385\t"), std::string::npos);
    EXPECT_NE(text.find("R_780\t\n"), std::string::npos);
    // The row marked "I" is left out of the data. A patch with an empty control field is written
    // as "N".
    EXPECT_EQ(line(text, "0001"), "");
    EXPECT_EQ(line(text, "0002").substr(0, 19), "0002\tN\t12.0000\t12.0");

    CIEData back;
    ASSERT_EQ(CollectTheData(file, back), 0);
    ASSERT_EQ(back.patchCount, 2);
    // Index 1 is the former patch 2, since the ignored row never reached the file.
    EXPECT_EQ(back.patches[1].spectrum.interval, 5);
    EXPECT_NEAR(back.patches[1].spectrum.values[80], 12.8, 1e-4);
    EXPECT_STREQ(back.patches[0].control, "N");

    // Row 0 without a spectral range: no spectral columns despite the flag.
    t.patches[0].spectrum.end = 0;
    // Patches 1 and 2 still hold 380 to 780, so row 0 alone decides whether there are spectral
    // columns.
    ASSERT_EQ(t.writeReferenceFile(file, 0x0006, -1, nullptr), 0);
    EXPECT_EQ(test::readFile(file).find("R_"), std::string::npos);

    // 121 samples do not fit the reader's field list.
    t.patches[0].spectrum.start = 300;
    t.patches[0].spectrum.end = 900;
    // The interval is still 5, so (900 - 300) / 5 + 1 = 121.
    EXPECT_EQ(t.writeReferenceFile(file, 0x0006, -1, nullptr), cie::badGridSpacing);

    CIEData empty;
    EXPECT_EQ(empty.writeReferenceFile(path("empty.CIE"), 0x002A, -1, nullptr), cie::noPatches);
    // An empty table is refused before the file is created.
    EXPECT_FALSE(std::filesystem::exists(path("empty.CIE")));
    EXPECT_EQ(t.writeReferenceFile(path("no/such/folder.CIE"), 0x002A, -1, nullptr), cie::fileError);
}

TEST(CIEWriters, extraAndFurtherChannels)
{
    CIEData t;
    ASSERT_EQ(t.allocate(1), 0);
    t.colourSpace = kSigCMYK;
    t.channelCount = 7;
    t.extraColumnCount = 1;
    // Index 6 is the last of the seven channels, the one counted by extraColumnCount. Its value,
    // 70, appears twice in the row: under MCH3 and again under MY_FIELD.
    std::strcpy(t.channelNames[6], "MY_FIELD");
    for (int k = 0; k < 7; ++k) t.patches[0].device[k] = float(10 * (k + 1));
    t.patches[0].deltaE = 1.25f;
    const std::string file = path("channels.CIE");
    ASSERT_EQ(t.writeReferenceFile(file, 0x4D42, -1, nullptr), 0);
    const std::string text = test::readFile(file);
    EXPECT_NE(text.find("KEYWORD\tMY_FIELD\n\nPATCHES 1"), std::string::npos);
    EXPECT_EQ(line(text, "SAMPLE_ID"), "SAMPLE_ID\tCONTROL\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tMCH1\tMCH2\tMCH3\tDE2000\tMY_FIELD\t");
    EXPECT_EQ(line(text, "0000"), "0000\tN\t10.00\t20.00\t30.00\t40.00\t50.00\t60.00\t70.00\t 1.25\t70.00\t");

    CIEData back;
    ASSERT_EQ(CollectTheData(file, back), 0);
    EXPECT_EQ(back.extraColumnCount, 1);
    EXPECT_FLOAT_EQ(back.patches[0].device[3], 40.0f);
}

TEST(CIEWriters, rgbReferenceFile)
{
    CIEData t = rgbTable();
    const std::string file = path("rgbref.CIE");
    ASSERT_EQ(writeRGBReferenceFile(t, file), 0);
    std::string text = test::readFile(file);
    EXPECT_EQ(text.rfind("Reference File\nNUMBER_OF_FIELDS\t4\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tRGB_R\tRGB_G\tRGB_B\n", 0), 0u);
    // Rows are labelled "C" plus the index from 0, and unlike the reference file they have no
    // trailing tab.
    EXPECT_EQ(line(text, "C1"), "C1\t 0.25\t128.00\t64.00");

    // A CMYK table with Lab: the seven-field form, XYZ from the stored Lab.
    CIEData cmyk;
    ASSERT_EQ(cmyk.allocate(1), 0);
    cmyk.colourSpace = kSigCMYK;
    cmyk.measurementSpace = kSigLab;
    cmyk.patches[0].Lab[0] = 100.0f;
    ASSERT_EQ(writeRGBReferenceFile(cmyk, file), 0);
    text = test::readFile(file);
    EXPECT_NE(text.find("NUMBER_OF_FIELDS\t7\n"), std::string::npos);
    // L* 100 with a and b at 0 is the D50 white itself, so XYZ comes out as 96.42, 100, 82.49,
    // followed by the stored Lab.
    EXPECT_EQ(line(text, "C0"), "C0\t96.42\t100.00\t82.49\t100.00\t 0.00\t 0.00");

    cmyk.measurementSpace = kSigLch;
    EXPECT_EQ(writeRGBReferenceFile(cmyk, file), cie::wrongColourSpace);
    // The refusal comes after the file was opened and its first line written, so the earlier
    // contents are lost even though the call fails.
    EXPECT_EQ(test::readFile(file), "Reference File\n");
}

TEST(CIEWriters, spaceSeparatedFile)
{
    CIEData t;
    ASSERT_EQ(t.allocate(2), 0);
    for (int i = 0; i < 2; ++i) {
        SpectrumRecord& s = t.patches[i].spectrum;
        s.start = 400;
        s.end = 420;
        s.interval = 10;
        s.values[0] = 1.5;
        s.values[1] = 2.25 + i;
        s.values[2] = 100;
    }
    std::strcpy(t.patches[0].name, "PAPER_0");
    const std::string file = path("spaces.CIE");
    ASSERT_EQ(t.writeSpaceSeparatedFile(file, 0x0405), 0);
    const std::string text = test::readFile(file);
    EXPECT_NE(text.find("BEGIN_DATA_FORMAT\nSAMPLE_LOC\nCONTROL R_400 R_410 R_420\nEND_DATA_FORMAT\n"), std::string::npos);
    // The first spectral value is padded to 7 characters, which gives two blanks after "N". The
    // reader has to take such a run as one separator for the read below to work.
    EXPECT_EQ(line(text, "PAPER_0"), "PAPER_0 N  1.5000 2.2500 100.0000");
    EXPECT_EQ(line(text, "2 N"), "2 N  1.5000 3.2500 100.0000");

    CIEData back;
    ASSERT_EQ(CollectTheData(file, back), 0);
    ASSERT_EQ(back.patchCount, 2);
    EXPECT_STREQ(back.patches[0].name, "PAPER_0");
    // 3.25 is exact both in four decimals and in binary, so no tolerance is needed.
    EXPECT_DOUBLE_EQ(back.patches[1].spectrum.values[1], 3.25);
    EXPECT_EQ(CIEData().writeSpaceSeparatedFile(file, 0x0405), cie::noPatches);
}

// Spot names carry blanks; both writers must keep such a name one column.
TEST(CIEWriters, namesWithBlanksReadBackWhole)
{
    CIEData t;
    ASSERT_EQ(t.allocate(2), 0);
    for (int i = 0; i < 2; ++i) {
        SpectrumRecord& s = t.patches[i].spectrum;
        s.start = 400;
        s.end = 410;
        s.interval = 10;
        s.values[0] = 10 + i;
        s.values[1] = 20 + i;
    }
    std::strcpy(t.patches[0].name, "PANTONE 185 C");
    // A tab is the column separator of the reference file, as a blank is for the other writer, so
    // each writer meets its own separator inside a name.
    std::strcpy(t.patches[1].name, "Cool\tGray");
    const std::string file = path("blanks.CIE");
    for (int writer = 0; writer < 2; ++writer) {
        SCOPED_TRACE(writer);
        ASSERT_EQ(writer == 0 ? t.writeSpaceSeparatedFile(file, 0x0405) : t.writeReferenceFile(file, 0x0405, -1, nullptr), 0);
        CIEData back;
        ASSERT_EQ(CollectTheData(file, back), 0);
        ASSERT_EQ(back.patchCount, 2);
        EXPECT_STREQ(back.patches[0].name, "PANTONE 185 C");
        EXPECT_STREQ(back.patches[1].name, "Cool\tGray");
        EXPECT_DOUBLE_EQ(back.patches[0].spectrum.values[1], 20);
        EXPECT_DOUBLE_EQ(back.patches[1].spectrum.values[0], 11);
    }
}

// /dev/full takes the open and the buffered bytes; the disk-full error comes
// at the close, and every writer must report it.
TEST(CIEWriters, aFullDiskIsAFileError)
{
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const CIEData t = rgbTable();
    EXPECT_EQ(t.writeReferenceFile("/dev/full", 0x002A, -1, nullptr), cie::fileError);
    EXPECT_EQ(writeRGBReferenceFile(t, "/dev/full"), cie::fileError);
    EXPECT_EQ(t.writeSpaceSeparatedFile("/dev/full", 0x0405), cie::fileError);
}

TEST(CIEWriters, numbersCarryAPointInACommaLocale)
{
    const CIEData t = rgbTable();
    const std::string reference = path("locale.CIE"), rgb = path("locale-rgb.CIE"), spaces = path("locale-sp.CIE");
    {
        test::CommaLocale german;
        // Without this check the test would pass under a locale with a decimal point and prove
        // nothing.
        ASSERT_TRUE(test::CommaLocale::active()) << "no comma locale could be made (localedef, de_DE)";
        ASSERT_EQ(t.writeReferenceFile(reference, 0x002A, -1, nullptr), 0);
        ASSERT_EQ(writeRGBReferenceFile(t, rgb), 0);
        ASSERT_EQ(t.writeSpaceSeparatedFile(spaces, 0x0429), 0);
    }
    EXPECT_NE(test::readFile(reference).find("12.50\t"), std::string::npos);
    EXPECT_NE(test::readFile(rgb).find("12.50"), std::string::npos);
    EXPECT_NE(test::readFile(spaces).find("12.5000"), std::string::npos);
    for (const std::string& file : {reference, rgb, spaces}) EXPECT_EQ(test::readFile(file).find(','), std::string::npos) << file;
}

TEST(CIEWriters, readingsReadBackAsTheSameFloats)
{
    // Values a fixed number of decimals would round: a replay of the
    // readings must give the very numbers the run had.
    const std::vector<RGBReading> readings = {
        {{255, 255, 255}, {95.0473f, 100.000008f, 108.8830f}},
        {{127.5f, 1.0f / 3.0f, 0}, {1e-7f, 0.1f, 16777215.0f}},
        {{0, 0, 0}, {-0.0021f, 0.25f, 3.4e38f}},
    };
    const std::string file = path("readings.CIE");
    {
        test::CommaLocale german;
        ASSERT_TRUE(writeRGBReadingsFile(readings, file));
    }
    EXPECT_EQ(test::readFile(file).find(','), std::string::npos);
    CIEData back;
    ASSERT_EQ(CollectTheData(file, back), 0);
    EXPECT_EQ(back.colourSpace, kSigRGB);
    EXPECT_EQ(back.measurementSpace, kSigXYZ);
    ASSERT_EQ(back.patchCount, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.patches[i].sampleNumber, i);
        for (int k = 0; k < 3; ++k) {
            // Compared without tolerance. 100.000008f is the float next above 100 and would return
            // as 100 from three decimals, and 1e-7f would return as 0.
            EXPECT_EQ(back.patches[i].device[k], readings[std::size_t(i)].rgb[k]) << k;
            EXPECT_EQ(back.patches[i].XYZ[k], readings[std::size_t(i)].XYZ[k]) << k;
        }
    }

    // No readings yet: a table of no rows, which reads.
    ASSERT_TRUE(writeRGBReadingsFile({}, file));
    ASSERT_EQ(CollectTheData(file, back), 0);
    // The table held three patches from the earlier read, so reading must also reset the count.
    EXPECT_EQ(back.patchCount, 0);

    // No folder to write into, and a folder in the file's place.
    EXPECT_FALSE(writeRGBReadingsFile(readings, path("no folder") + "/readings.CIE"));
    EXPECT_FALSE(writeRGBReadingsFile(readings, test::freshDir("a folder").string()));
}
