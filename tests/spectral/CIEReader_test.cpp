/*
 * Checks how CollectTheData turns CGATS-style text into a CIEData table, along with the text
 * helpers, the comment reader and the spectral probe from the same header. Most tests pass a
 * string to read, which writes it to a temporary file and returns the code and the table together.
 * Files from other programs are checked against a second, much simpler parser in this file:
 * plainFirstTable splits the text and expectReadAsCGATS compares the values column by column. That
 * parser must stay independent of the reader, or both could share a mistake. Tests that need
 * argyll's files or its targen program fail when these are absent.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colour/Colorimetry.h"
#include "spectral/CIEFile.h"
#include "support/CommaLocale.h"
#include "support/TempRoot.h"

using namespace orvane;

namespace {

// The folder is made on the first call and shared by the later ones. A name used again overwrites
// the earlier file, so tests that need two files at once must give them different names.
std::string fixture(const std::string& name, const std::string& text)
{
    static const std::filesystem::path dir = test::freshDir("cie");
    const std::filesystem::path file = dir / name;
    test::writeFile(file, text);
    return file.string();
}

// Keeps the return code beside the table, so a test can check both after a failed read.
struct Read {
    std::int16_t code;
    CIEData table;
};

// Every call without a name writes the same t.CIE. That works because the table is filled before
// the next call replaces the text.
Read read(const std::string& text, const std::string& name = "t.CIE")
{
    Read r;
    r.code = CollectTheData(fixture(name, text), r.table);
    return r;
}

// Writes two patches with one column per wavelength, the end included: 380 to 730 by 10 gives 36
// columns. The first row is flat; the second has half the value below 550 nm, so it isn't the same
// colour.
std::string spectralFile(int start, int end, int step, double value)
{
    std::string fields = "SAMPLE_ID", row1 = "1", row2 = "2";
    for (int nm = start; nm <= end; nm += step) {
        fields.append(" R_").append(std::to_string(nm));
        row1.append(" ").append(std::to_string(value));
        row2.append(" ").append(std::to_string(value * (nm < 550 ? 0.5 : 1.0)));
    }
    return "BEGIN_DATA_FORMAT\n" + fields + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + row1 + "\n" + row2 + "\nEND_DATA\n";
}

// Samples are numbered from 1 and have a separate location name, which lets the tests tell number,
// name and row index apart.
const char kRGBFile[] = "NUMBER_OF_FIELDS 5\n"
                        "BEGIN_DATA_FORMAT\n"
                        "SAMPLE_ID SAMPLE_LOC RGB_R RGB_G RGB_B\n"
                        "END_DATA_FORMAT\n"
                        "BEGIN_DATA\n"
                        "1 A1 255 0 0\n"
                        "2 A2 0 255 0\n"
                        "3 A3 0 0 255\n"
                        "END_DATA\n";

const std::filesystem::path kArgyllRef = "/usr/share/color/argyll/ref";

} // namespace

TEST(CIEText, helpers)
{
    // The comparison runs over the shorter of the two strings, so either argument may be the
    // prefix. An empty string therefore matches everything.
    EXPECT_TRUE(namePrefixEquals("R_", "R_380"));
    EXPECT_TRUE(namePrefixEquals("RGB_R", "RGB_"));
    EXPECT_FALSE(namePrefixEquals("RGB_R", "RGB_G"));
    EXPECT_TRUE(namePrefixEquals("", "anything"));
    EXPECT_TRUE(namePrefixEquals(std::string(300, 'a') + "x", std::string(300, 'a') + "y")); // capped at 255

    std::string value;
    const std::string quoted = "KEYWORD\t\"SAMPLE_LOC\"  \nnext";
    // The value may follow a tab and stand in quotes; the quotes and the blanks after them are not
    // part of it.
    EXPECT_TRUE(matchKeyword({quoted.data(), quoted.size()}, "KEYWORD", &value));
    EXPECT_EQ(value, "SAMPLE_LOC");
    const std::string plain = "SPECTRUM_START 380 nm";
    // An unquoted value ends at the first blank, so the unit is left out.
    EXPECT_TRUE(matchKeyword({plain.data(), plain.size()}, "SPECTRUM_START", &value));
    EXPECT_EQ(value, "380");
    const std::string alone = "KEYWORD\nSAMPLE_ID";
    // A keyword with nothing after it still matches and gives an empty value. It must not keep the
    // earlier 380 or take SAMPLE_ID from the next line.
    EXPECT_TRUE(matchKeyword({alone.data(), alone.size()}, "KEYWORD", &value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(matchKeyword({plain.data(), plain.size()}, "KEYWORD", &value));

    // LF, CR LF, LF LF and CR LF CR LF are one break each; leading blanks go too.
    for (const char* text : {"a\n  b", "a\r\n\tb", "a\n\nb", "a\r\n\r\nb"}) {
        TextCursor c{text, std::strlen(text)};
        // nextLine returns false when it has reached another line and true when the text has run
        // out, as for the single line below.
        EXPECT_FALSE(nextLine(c)) << text;
        EXPECT_EQ(*c.at, 'b') << text;
    }
    const char* last = "only line";
    TextCursor c{last, std::strlen(last)};
    EXPECT_TRUE(nextLine(c));
}

// Covers a file with device columns alone: there is no measurement space, and the number of
// measurement components is 0.
TEST(CIEReader, sampleNumbersNamesAndDeviceSpace)
{
    Read r = read(kRGBFile);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.table.patchCount, 3);
    EXPECT_EQ(r.table.colourSpace, kSigRGB);
    EXPECT_EQ(r.table.measurementSpace, kSigNone);
    EXPECT_EQ(r.table.channelCount, 3);
    EXPECT_EQ(r.table.measurementComponents, 0);
    // Numbers that start at 1 are lowered by one, so 1, 2, 3 in the file become 0, 1, 2 and equal
    // the row index.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.table.patches[i].sampleNumber, i);
    EXPECT_STREQ(r.table.patches[1].name, "A2");
    EXPECT_EQ(r.table.patches[1].device[1], 255.0f);
    // A channel the table doesn't have holds -1, which can't be mistaken for a device value of 0.
    EXPECT_EQ(r.table.patches[1].device[3], -1.0f);
    EXPECT_STREQ(r.table.channelNames[2], "RGB_B");

    // A sample numbered 0 keeps every number as written.
    std::string zero = kRGBFile;
    // The sample numbers now read 1, 0, 3. Lowering them would turn the 0 into -1, so they stay
    // unchanged.
    zero.replace(zero.find("2 A2"), 1, "0");
    r = read(zero);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.patches[0].sampleNumber, 1);
    EXPECT_EQ(r.table.patches[1].sampleNumber, 0);
    EXPECT_EQ(r.table.patches[2].sampleNumber, 3);
}

// Which colour columns a file has decides colourSpace, measurementSpace and whether the other
// colorimetry is worked out. Each read below changes the set of columns.
TEST(CIEReader, colorimetricColumns)
{
    Read r = read("BEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n"
                  "BEGIN_DATA\nP1 10 20 30 40 50 60\nEND_DATA\n");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.colourSpace, kSigRGB);
    EXPECT_EQ(r.table.measurementSpace, kSigXYZ);
    EXPECT_EQ(r.table.measurementComponents, 3);
    EXPECT_EQ(r.table.patches[0].XYZ[2], 60.0f);
    // Beside device columns the Lab values are not derived from XYZ but keep their marks. The a
    // and b marks are -999 because -1 is an ordinary value there.
    EXPECT_EQ(r.table.patches[0].Lab[0], -1.0f);
    EXPECT_EQ(r.table.patches[0].Lab[1], -999.0f);
    EXPECT_EQ(r.table.patches[0].Lab[2], -999.0f);
    // Without a SAMPLE_LOC column the patch is named after its SAMPLE_ID.
    EXPECT_STREQ(r.table.patches[0].name, "P1");

    // XYZ alone with a patch brighter than 100: Lab relative to that patch.
    r = read("BEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n"
             "BEGIN_DATA\n1 20 25 30\n2 240 250 210\n3 240 250 210\nEND_DATA\n");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.colourSpace, kSigXYZ);
    EXPECT_NEAR(r.table.patches[1].Lab[0], 100.0f, 1e-4f);
    EXPECT_NEAR(r.table.patches[1].Lab[1], 0.0f, 1e-4f);
    EXPECT_NEAR(r.table.patches[0].Lab[0], 37.84f, 0.01f); // 116 (25/250)^(1/3) - 16

    // xyY and Lab columns.
    r = read("BEGIN_DATA_FORMAT\nSAMPLE_ID xyY_x xyY_y xyY_Y\nEND_DATA_FORMAT\nBEGIN_DATA\n1 0.3457 0.3585 100\nEND_DATA\n");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.colourSpace, kSigXYZ);
    // X = x * Y / y = 0.3457 * 100 / 0.3585 = 96.43.
    EXPECT_NEAR(r.table.patches[0].XYZ[0], 96.43f, 0.01f);
    r = read("BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n1 100 0 0\nEND_DATA\n");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.colourSpace, kSigLab);
    // L = 100 with a = b = 0 is the D50 white, whose Z is 82.49, so XYZ is filled in from Lab.
    EXPECT_NEAR(r.table.patches[0].XYZ[2], 82.49f, 0.01f);
}

// Spectral files may hold fractions or percent and may use different steps and column names. The
// table is expected to hold percent, at 10 nm for the steps used here.
TEST(CIEReader, spectralColumns)
{
    Read r = read(spectralFile(380, 730, 10, 0.5));
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.table.patchCount, 2);
    EXPECT_TRUE(r.table.spectral);
    EXPECT_EQ(r.table.colourSpace, kSigLab);
    const CIEPatch& p = r.table.patches[0];
    EXPECT_EQ(p.spectrum.start, 380);
    EXPECT_EQ(p.spectrum.end, 730);
    EXPECT_EQ(p.spectrum.interval, 10);
    // The file's fraction 0.5 is stored as 50. XYZ and Lab are then worked out from the scaled
    // spectrum, as the checks below show.
    EXPECT_DOUBLE_EQ(p.spectrum.values[0], 50.0);
    EXPECT_DOUBLE_EQ(p.spectrum.values[35], 50.0);
    float xyz[3], lab[3];
    spectrumToXYZ_D50Builtin(&p.spectrum, xyz);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.XYZ[k], xyz[k], 1e-3f);
    EXPECT_GT(p.XYZ[1], 30.0f); // 0..100 scale, not 0..1
    XYZ2Lab_D50(p.XYZ, lab);
    EXPECT_FLOAT_EQ(p.Lab[0], lab[0]);

    // Percent values stay as they are.
    r = read(spectralFile(400, 700, 10, 50.0));
    ASSERT_EQ(r.code, 0);
    EXPECT_DOUBLE_EQ(r.table.patches[0].spectrum.values[3], 50.0);

    // 20 nm columns give 10 nm rows.
    r = read(spectralFile(380, 780, 20, 0.4));
    ASSERT_EQ(r.code, 0);
    const CIEPatch& q = r.table.patches[1];
    EXPECT_EQ(q.spectrum.interval, 10);
    // The file has 21 columns from 380 to 780 nm; filling the gaps gives 41 samples.
    EXPECT_EQ(spectrumCount(q.spectrum), 41);
    // Sample 17 is 550 nm, a wavelength the file lacks. It lies on the step in the second row,
    // between 20 at 540 nm and 40 at 560 nm, so it must be their mean, 30.
    EXPECT_DOUBLE_EQ(q.spectrum.values[17], (q.spectrum.values[16] + q.spectrum.values[18]) / 2);
    spectrumToXYZ_D50Builtin(&q.spectrum, xyz);
    EXPECT_NEAR(q.XYZ[1], xyz[1], 1e-3f);

    // Spectral names of the other forms.
    r = read("BEGIN_DATA_FORMAT\nSAMPLE_ID SPECTRAL_NM_400 SPECTRAL_NM_410 nm420\nEND_DATA_FORMAT\n"
             "BEGIN_DATA\n1 10 20 30\nEND_DATA\n");
    // The three columns use two naming forms and still join into one range from 400 to 420 nm.
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.patches[0].spectrum.end, 420);
    EXPECT_DOUBLE_EQ(r.table.patches[0].spectrum.values[2], 30.0);
}

// A file may be stored with every bit inverted. Inverting a byte twice restores it, so the twin
// must give the same table as the plain text.
TEST(CIEReader, invertedFileReadsAsItsTwin)
{
    const std::string text = spectralFile(380, 730, 10, 0.25) + "KEYWORD MY_NOTE\n";
    std::string inverted = text;
    for (char& c : inverted) c = char(~static_cast<unsigned char>(c));
    const Read plain = read(text, "twin.CIE");
    const Read twin = read(inverted, "twin.cieX");
    ASSERT_EQ(plain.code, 0);
    ASSERT_EQ(twin.code, 0);
    ASSERT_EQ(twin.table.patchCount, plain.table.patchCount);
    EXPECT_EQ(twin.table.colourSpace, plain.table.colourSpace);
    EXPECT_EQ(twin.table.spectral, plain.table.spectral);
    // The comparison covers whole rows, including unused bytes behind short names. It holds only
    // while the reader leaves no byte of a row undefined.
    for (std::int32_t i = 0; i < plain.table.patchCount; ++i)
        EXPECT_EQ(std::memcmp(&twin.table.patches[i], &plain.table.patches[i], sizeof(CIEPatch)), 0) << i;
}

// Covers channels outside RGB and CMYK: numbered CLR columns, which are renamed from 6CLR_1 to
// CLR1, and a column declared by KEYWORD.
TEST(CIEReader, multiChannelAndExtraColumns)
{
    Read r = read("BEGIN_DATA_FORMAT\nSAMPLE_ID 6CLR_1 6CLR_2 6CLR_3 6CLR_4 6CLR_5 6CLR_6\nEND_DATA_FORMAT\n"
                  "BEGIN_DATA\n1 10 20 30 40 50 60\nEND_DATA\n");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.colourSpace, multiChannelSignature(6));
    EXPECT_EQ(r.table.channelCount, 6);
    EXPECT_STREQ(r.table.channelNames[0], "CLR1");
    EXPECT_STREQ(r.table.channelNames[5], "CLR6");
    EXPECT_EQ(r.table.patches[0].device[5], 60.0f);

    // The declared column becomes the fourth channel after RGB, so channelCount is 3 + 1. The two
    // tokens beyond the last field are dropped and don't start a new row.
    const std::string extra = "KEYWORD MY_FIELD\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B MY_FIELD\n"
                              "END_DATA_FORMAT\nBEGIN_DATA\n1 1 2 3 4 surplus tokens\nEND_DATA\n";
    r = read(extra);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.channelCount, 4);
    EXPECT_EQ(r.table.extraColumnCount, 1);
    EXPECT_STREQ(r.table.channelNames[3], "MY_FIELD");
    EXPECT_EQ(r.table.patches[0].device[3], 4.0f);
    ASSERT_EQ(r.table.patchCount, 1);

    // With a spectrum header in front, the same extra column is no longer a device channel, and
    // the fourth slot keeps its -1.
    r = read("BEGIN_SPECTRUM\nSPECTRUM_START 380\nSPECTRUM_END 730\nSPECTRUM_INC 10\n" + extra);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.channelCount, 3);
    EXPECT_EQ(r.table.patches[0].device[3], -1.0f);
}

TEST(CIEReader, onlyTheStartOfALineOpensTheDataBlock)
{
    // The quoted and the commented BEGIN_DATA must not open the block, nor may BEGIN_DATA_FORMAT,
    // which starts with the same letters. The real one is indented, so leading blanks are allowed.
    // The row after END_DATA is not read, which leaves two patches.
    Read r = read("DESCRIPTOR \"not BEGIN_DATA here\"\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K\n"
                  "END_DATA_FORMAT\n# comment BEGIN_DATA\n  BEGIN_DATA\r\n1 0 0 0 0\r\n# a comment\r\n2 100 0 0 0\r\n"
                  "END_DATA\r\n3 50 50 50 50\n");
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.table.patchCount, 2);
    EXPECT_EQ(r.table.colourSpace, kSigCMYK);
    EXPECT_EQ(r.table.patches[1].device[0], 100.0f);
}

// Without BEGIN_DATA_FORMAT, the line that starts with SAMPLE_ID names the columns. CONTROL has a
// field of its own in the row, so although KEYWORD declares it, it doesn't count as an extra
// column.
TEST(CIEReader, implicitFieldLineAndControlKeyword)
{
    Read r = read("KEYWORD CONTROL\nSAMPLE_ID CONTROL RGB_R RGB_G RGB_B R_400 R_410 R_420\nBEGIN_DATA\n"
                  "1 W 255 255 255 90 91 92\n2 AVERYLONGCONTROLCODE 0 0 0 5 6 7\nEND_DATA\n");
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.table.patchCount, 2);
    EXPECT_STREQ(r.table.patches[0].control, "W");
    EXPECT_STREQ(r.table.patches[1].control, "AVERYLONGCO"); // 11 characters
    EXPECT_EQ(r.table.patches[0].spectrum.start, 400);
    EXPECT_EQ(r.table.patches[0].spectrum.end, 420);
    EXPECT_EQ(r.table.patches[0].spectrum.interval, 10);
    EXPECT_DOUBLE_EQ(r.table.patches[1].spectrum.values[2], 7.0);
    EXPECT_EQ(r.table.extraColumnCount, 0);
}

TEST(CIEReader, malformedFilesGiveMinusOneAndAnEmptyTable)
{
    std::string tooMany = "BEGIN_DATA_FORMAT\n";
    // With 121 fields the list is longer than the reader accepts, and it must stop there and not
    // write past its column records.
    for (int i = 0; i < 121; ++i) tooMany.append("F").append(std::to_string(i)).append(" ");
    tooMany += "\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n";
    // 62 columns over 121 nm: a 1 nm interval that would need 122 samples.
    std::string beyond = "BEGIN_DATA_FORMAT\n";
    // The loop gives 61 names and R_421 is the 62nd. The samples would run from 300 to 421 nm,
    // both included, which makes 122.
    for (int nm = 300; nm <= 360; ++nm) beyond += "R_" + std::to_string(nm) + " ";
    beyond += "R_421\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n";
    struct Case {
        const char* why;
        std::string text;
    };
    // The spectral cases leave no usable interval: one column has no neighbour, two equal
    // wavelengths give 0, and descending ones give -10. The cut texts end where the reader still
    // expects more.
    const Case cases[] = {
        {"one spectral column", "BEGIN_DATA_FORMAT\nSAMPLE_ID R_500\nEND_DATA_FORMAT\nBEGIN_DATA\n1 0.5\nEND_DATA\n"},
        {"two columns of one wavelength", "BEGIN_DATA_FORMAT\nR_500 R_500\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n"},
        {"spectral range beyond a record", beyond},
        {"one implicit spectral column", "SAMPLE_ID R_500\nBEGIN_DATA\n1 0.5\nEND_DATA\n"},
        {"implicit columns stepping down", "SAMPLE_ID R_500 R_490\nBEGIN_DATA\n1 0.5 0.4\nEND_DATA\n"},
        {"ends inside the field list", "BEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R"},
        {"ends on the implicit field line", "SAMPLE_ID RGB_R RGB_G RGB_B"},
        {"comment as the last line of the data", "SAMPLE_ID RGB_R\nBEGIN_DATA\n1 2\n# cut"},
        {"more fields than a row holds", tooMany},
    };
    for (const Case& c : cases) {
        // The cases share one file name and one set of checks, so the trace is what tells which of
        // them failed.
        SCOPED_TRACE(c.why);
        Read r = read(c.text);
        EXPECT_EQ(r.code, -1);
        EXPECT_EQ(r.table.patchCount, 0);
        // A failed read must also release the rows, not just set the count to 0.
        EXPECT_FALSE(r.table.patches);
    }
    CIEData table;
    // A file that can't be opened gives the same code as a malformed one.
    EXPECT_EQ(CollectTheData((test::tempRoot() / "missing.CIE").string(), table), -1);
}

// The text ends right after the last token, with no line break and no END_DATA. That is still a
// successful read with two rows, the second of them left empty.
TEST(CIEReader, cutRowsAndLongTokensStayInsideTheirFields)
{
    const std::string longName(300, 'n');
    Read r = read("KEYWORD SAMPLE_NAME\nBEGIN_DATA_FORMAT\nSAMPLE_NAME " + std::string(80, 'F') +
                  "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + longName + " 1\n" + longName + " 2");
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.table.patchCount, 2);
    EXPECT_EQ(std::strlen(r.table.patches[0].name), 100u); // a token is read to 100 characters
    EXPECT_EQ(std::strlen(r.table.channelNames[0]), 63u);
    // The 200 characters cut from the name are skipped. If they were read as the next token, the
    // device value would not be 1.
    EXPECT_EQ(r.table.patches[0].device[0], 1.0f);
    // The row that the end of the text cuts short stays zero-filled.
    EXPECT_EQ(r.table.patches[1].name[0], '\0');
}

// In a locale with a decimal comma the C library's number functions stop at a point and would read
// 50.25 as 50. The values in this test have fractions to show that.
TEST(CIEReader, numbersAreReadWithAPointInAnyLocale)
{
    Read r;
    {
        // The block limits the comma locale to the read, so the checks run after it has ended; r
        // is declared outside to outlive it.
        test::CommaLocale german;
        // Without this check the test would pass in an ordinary locale and prove nothing.
        ASSERT_TRUE(test::CommaLocale::active()) << "no comma locale could be made (localedef, de_DE)";
        r = read("BEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n1 12.5 50.25 7.125\nEND_DATA\n");
    }
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.patches[0].XYZ[1], 50.25f);
    EXPECT_EQ(r.table.patches[0].XYZ[2], 7.125f);
}

TEST(CIEReader, commentAndSpectralProbe)
{
    const std::string withComment =
        fixture("comment.CIE", "Reference File\nBEGIN_COMMENT\n  42 and more\n   END_COMMENT\nBEGIN_DATA\n");
    std::string comment;
    ASSERT_EQ(readCIEComment(withComment, &comment), 0);
    // Blanks before the comment are dropped, but the line break and the blanks before END_COMMENT
    // belong to the text returned.
    EXPECT_EQ(comment, "42 and more\n   ");
    // A comment that is never closed is an error, not a comment up to the end of the file.
    EXPECT_EQ(readCIEComment(fixture("short.CIE", "BEGIN_COMMENT\nonly\n"), &comment), -1);
    EXPECT_EQ(readCIEComment((test::tempRoot() / "none.CIE").string(), &comment), -1);

    EXPECT_TRUE(isSpectralCIEFile(fixture("s1.CIE", "BEGIN_DATA_FORMAT\nSAMPLE_ID R_380 R_390\nEND_DATA_FORMAT\n")));
    EXPECT_TRUE(isSpectralCIEFile(fixture("s2.CIE", "BEGIN_DATA_FORMAT\nSAMPLE_ID\tnm380\nEND_DATA_FORMAT\n")));
    EXPECT_FALSE(isSpectralCIEFile(fixture("s3.CIE", kRGBFile)));
    // The probe stops at the data block, so a field list that comes after it doesn't make the file
    // spectral.
    EXPECT_FALSE(isSpectralCIEFile(fixture("s4.CIE", "BEGIN_DATA\n\nBEGIN_DATA_FORMAT\nSAMPLE_ID R_380\n")));
    EXPECT_FALSE(isSpectralCIEFile((test::tempRoot() / "none.CIE").string()));
}

// Characterisation and chart files written by other programs (Debian's argyll
// package, which scripts/setup installs).
TEST(CIEReader, readsOtherProgramsCGATSFiles)
{
    ASSERT_TRUE(std::filesystem::exists(kArgyllRef / "ColorChecker.cie"))
        << "argyll's reference files are missing: run scripts/setup";

    // One table takes all four files in turn, so each read must replace the rows, spaces and
    // channel count of the one before: 24 rows, then 30, 570 and 1539.
    CIEData table;
    ASSERT_EQ(CollectTheData((kArgyllRef / "ColorChecker.cie").string(), table), 0);
    ASSERT_EQ(table.patchCount, 24);
    EXPECT_EQ(table.colourSpace, kSigLab);
    EXPECT_STREQ(table.patches[0].name, "A01");
    EXPECT_EQ(table.patches[23].sampleNumber, 23);
    EXPECT_FLOAT_EQ(table.patches[0].Lab[0], 37.99f);
    float xyz[3];
    Lab2XYZ_D50(table.patches[0].Lab, xyz);
    // The file has Lab only, so XYZ must be the conversion of the Lab values just read.
    EXPECT_FLOAT_EQ(table.patches[0].XYZ[1], xyz[1]);

    ASSERT_EQ(CollectTheData((kArgyllRef / "QPcard_201.cie").string(), table), 0);
    ASSERT_EQ(table.patchCount, 30);
    EXPECT_EQ(table.colourSpace, kSigXYZ);
    EXPECT_FLOAT_EQ(table.patches[1].XYZ[2], 27.6f);
    // The reverse case: the file has XYZ only, and Lab is filled in from it.
    EXPECT_GT(table.patches[0].Lab[0], 0.0f);

    ASSERT_EQ(CollectTheData((kArgyllRef / "CMP_Digital_Target-4.cie").string(), table), 0);
    ASSERT_EQ(table.patchCount, 570);
    EXPECT_EQ(table.colourSpace, kSigRGB);
    EXPECT_EQ(table.measurementSpace, kSigXYZ);
    EXPECT_EQ(table.channelCount, 3);
    EXPECT_EQ(table.patches[0].sampleNumber, 0);
    EXPECT_EQ(table.patches[569].sampleNumber, 569);
    EXPECT_STREQ(table.patches[0].name, "A1");
    EXPECT_FLOAT_EQ(table.patches[0].device[0], 106.60f);
    EXPECT_FLOAT_EQ(table.patches[0].XYZ[2], 27.886f);

    ASSERT_EQ(CollectTheData((kArgyllRef / "ECI2002.ti2").string(), table), 0);
    ASSERT_EQ(table.patchCount, 1539);
    EXPECT_EQ(table.colourSpace, kSigCMYK);
    EXPECT_EQ(table.channelCount, 4);
    EXPECT_FLOAT_EQ(table.patches[1].device[1], 10.196f);
    EXPECT_FLOAT_EQ(table.patches[0].XYZ[1], 85.77f);
}

namespace {

// A plain split of a CGATS file's first table: its field names and the
// tokens of its rows, a quoted value taken as one token without its quotes.
struct PlainTable {
    // fields[c] names the column of rows[r][c]. A row may hold more or fewer tokens than there are
    // fields; expectReadAsCGATS checks that before it indexes.
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;
};

std::vector<std::string> cgatsTokens(const std::string& line)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        // getline leaves the carriage return of a CR LF file at the end of the line, so it counts
        // as a blank here.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
        } else if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            // If the quote isn't closed, find gives npos and the length becomes huge; substr cuts
            // it to the rest of the line. An empty pair of quotes gives an empty token, which
            // keeps the later columns in place.
            tokens.push_back(line.substr(i + 1, close - i - 1));
            i = close == std::string::npos ? line.size() : close + 1;
        } else {
            const std::size_t end = line.find_first_of(" \t\r", i);
            tokens.push_back(line.substr(i, end - i));
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return tokens;
}

// Walks the lines with three states. END_DATA_FORMAT leads back to header, where BEGIN_DATA is
// recognised, and END_DATA ends the loop, so later tables are not seen.
PlainTable plainFirstTable(const std::string& text)
{
    PlainTable table;
    std::istringstream lines(text);
    std::string line;
    enum { header, format, data } state = header;
    while (std::getline(lines, line)) {
        const std::vector<std::string> tokens = cgatsTokens(line);
        // The tests below look at tokens[0], which a blank line doesn't have.
        if (tokens.empty()) continue;
        if (state == header && tokens[0] == "BEGIN_DATA_FORMAT") {
            state = format;
        } else if (state == format) {
            // All tokens of the line are looked at, because the field list may span several lines
            // and END_DATA_FORMAT may follow names on the same line.
            for (const std::string& t : tokens) {
                if (t == "END_DATA_FORMAT") state = header;
                else table.fields.push_back(t);
            }
        } else if (state == header && tokens[0] == "BEGIN_DATA") {
            state = data;
        } else if (state == data) {
            if (tokens[0] == "END_DATA") break;
            // The first token may be an empty quoted value; index 0 of an empty string gives the
            // terminating zero, so such a row is kept.
            if (tokens[0][0] != '#') table.rows.push_back(tokens);
        }
    }
    return table;
}

// RGB and CMYK share the slots from 0 on, as in a patch's device array: RGB_G and CMYK_M are both
// 1. The two arrays run in parallel, so a new name needs its slot at the same place. Other fields
// give -1.
int slotOf(const std::string& field)
{
    static const char* const names[] = {"RGB_R", "RGB_G", "RGB_B", "CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    static const int slots[] = {0, 1, 2, 0, 1, 2, 3};
    for (int k = 0; k < 7; ++k)
        if (field == names[k]) return slots[k];
    return -1;
}

int indexIn(const std::string& field, const char* x, const char* y, const char* z)
{
    return field == x ? 0 : field == y ? 1 : field == z ? 2 : -1;
}

// Every value the reader took from the first table equals the plain split's;
// a file's mismatches are counted and the first one is shown.
void expectReadAsCGATS(const std::filesystem::path& file)
{
    SCOPED_TRACE(file.string());
    const PlainTable plain = plainFirstTable(test::readFile(file));
    // With no rows the loops below would compare nothing and the check would pass.
    ASSERT_FALSE(plain.rows.empty());
    CIEData table;
    ASSERT_EQ(CollectTheData(file.string(), table), 0);
    ASSERT_EQ(table.patchCount, std::int32_t(plain.rows.size()));
    ASSERT_FALSE(table.spectral);
    const std::vector<std::string>& f = plain.fields;
    int mismatches = 0;
    std::string first;
    // Counts every mismatch but builds the text for the first one alone, so a file that is read
    // wrongly throughout gives one short message.
    const auto expect = [&](bool same, std::size_t r, std::size_t c, const std::string& read) {
        if (same) return;
        if (mismatches++ == 0)
            first = "row " + std::to_string(r) + " " + f[c] + ": read " + read + ", file " + plain.rows[r][c];
    };
    for (std::size_t r = 0; r < plain.rows.size(); ++r) {
        const CIEPatch& patch = table.patches[r];
        const std::vector<std::string>& tokens = plain.rows[r];
        // The loop below indexes tokens by field, so a shorter row has to end the check here.
        ASSERT_GE(tokens.size(), f.size()) << "row " << r;
        for (std::size_t c = 0; c < f.size(); ++c) {
            const float value = std::strtof(tokens[c].c_str(), nullptr);
            // A SAMPLE_LOC directly after SAMPLE_ID gives the patch its name; otherwise SAMPLE_ID
            // does. The columns "SAMPLE_ID SAMPLE_LOC" with "1" and "A1" name the patch A1.
            const bool idThenLoc = f[c] == "SAMPLE_ID" && c + 1 < f.size() && f[c + 1] == "SAMPLE_LOC";
            if ((f[c] == "SAMPLE_LOC" && c > 0 && f[c - 1] == "SAMPLE_ID") || (f[c] == "SAMPLE_ID" && !idThenLoc))
                expect(patch.name == tokens[c], r, c, patch.name);
            // Floats are compared exactly: both sides start from the same digits, so the reader
            // has to round as strtof does.
            if (const int slot = slotOf(f[c]); slot >= 0)
                expect(patch.device[slot] == value, r, c, std::to_string(patch.device[slot]));
            // In a table whose space is Lab the XYZ values are derived, so they are not held
            // against the file's columns. The Lab check below leaves out XYZ tables for the same
            // reason.
            if (const int k = indexIn(f[c], "XYZ_X", "XYZ_Y", "XYZ_Z"); k >= 0 && table.colourSpace != kSigLab)
                expect(patch.XYZ[k] == value, r, c, std::to_string(patch.XYZ[k]));
            if (const int k = indexIn(f[c], "LAB_L", "LAB_A", "LAB_B"); k >= 0 && table.colourSpace != kSigXYZ)
                expect(patch.Lab[k] == value, r, c, std::to_string(patch.Lab[k]));
        }
    }
    EXPECT_EQ(mismatches, 0) << first;
}

} // namespace

// Chart, target and characterisation files of other programs: quoted values
// lose their quotes, and a file of several tables reads its first table with
// that table's own fields (later tables are other data, never more rows).
TEST(CIEReader, firstTableOfOtherProgramsFilesReadsAsCGATSHasIt)
{
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& folder : {kArgyllRef, std::filesystem::path("/usr/share/color/icc")}) {
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder << " is missing: run scripts/setup";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".ti1" || ext == ".ti2" || ext == ".ti3" || ext == ".cie") files.push_back(entry.path());
        }
    }
    // Guards against a folder that exists but holds few charts, where the loop would pass with
    // hardly any work done.
    EXPECT_GE(files.size(), 25u);
    for (const std::filesystem::path& file : files) expectReadAsCGATS(file);

    CIEData table;
    ASSERT_EQ(CollectTheData((kArgyllRef / "ColorChecker.ti2").string(), table), 0);
    EXPECT_STREQ(table.patches[0].name, "A1");
    EXPECT_STREQ(table.patches[23].name, "D6");

    // FograStrip2.ti1 holds three tables of 46, 8 and 9 rows.
    ASSERT_EQ(CollectTheData((kArgyllRef / "FograStrip2.ti1").string(), table), 0);
    // Reading on past the first END_DATA would give 46 + 8 + 9 = 63 rows.
    EXPECT_EQ(table.patchCount, 46);
    EXPECT_EQ(table.colourSpace, kSigCMYK);
    EXPECT_EQ(table.channelCount, 4);
    EXPECT_STREQ(table.patches[45].name, "46");
    EXPECT_FLOAT_EQ(table.patches[45].XYZ[2], 8.39f);
}

// targen's six-colour chart: unknown colorant columns are channels in field
// order, and the density and combination tables after it are not rows.
TEST(CIEReader, sixColourChartOfTargen)
{
    const std::filesystem::path dir = test::freshDir("targen");
    // The output of targen is thrown away, so its exit status is the one sign of a failure. The
    // quotes keep a folder name with blanks in one piece.
    const std::string command = "cd '" + dir.string() + "' && targen -d 6 -f 30 six >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "targen (argyll) is missing: run scripts/setup";
    const std::filesystem::path file = dir / "six.ti1";
    expectReadAsCGATS(file);

    const PlainTable plain = plainFirstTable(test::readFile(file));
    CIEData table;
    ASSERT_EQ(CollectTheData(file.string(), table), 0);
    ASSERT_EQ(table.patchCount, 30);
    EXPECT_EQ(table.channelCount, 6);
    EXPECT_STREQ(table.channelNames[0], "CMYKcm_C");
    // The names differ from their light counterparts in case alone, so the spelling must be kept
    // exactly.
    EXPECT_STREQ(table.channelNames[5], "CMYKcm_m");
    // The six columns count as channels but don't name a known device space, so the table takes
    // the space of its measurements.
    EXPECT_EQ(table.colourSpace, kSigXYZ);
    // Token 0 of a row is the sample number, 1 to 6 are the inks and 7 to 9 are XYZ. Hence the k +
    // 1 for the inks and the 8 for Y.
    for (std::int32_t r = 0; r < table.patchCount; ++r) {
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(table.patches[r].device[k], std::strtof(plain.rows[r][k + 1].c_str(), nullptr)) << r << " " << k;
        EXPECT_EQ(table.patches[r].XYZ[1], std::strtof(plain.rows[r][8].c_str(), nullptr)) << r;
    }
}

// Quotes are handled in keywords, numbers, names and control codes, and a second table with other
// fields follows the first.
TEST(CIEReader, quotedValuesAndLaterTables)
{
    // A quoted value is one token, blanks and all; an unclosed quote stays as written.
    Read r = read("KEYWORD \"SAMPLE_NAME\"\nKEYWORD \"CONTROL\"\nBEGIN_DATA_FORMAT\n"
                  "SAMPLE_ID SAMPLE_NAME CONTROL RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
                  "1 \"Patch one\" \"W\" 10 20 30\n"
                  "\"2\" \"\" PAPER_50 40 50 60\n"
                  "3 \"open 70 80 90 100\n"
                  "END_DATA\n"
                  "BEGIN_DATA_FORMAT\nINDEX XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n0 1 2 3\n1 4 5 6\nEND_DATA\n");
    ASSERT_EQ(r.code, 0);
    // The two rows of the second table would make it five.
    ASSERT_EQ(r.table.patchCount, 3);
    EXPECT_EQ(r.table.colourSpace, kSigRGB);
    EXPECT_EQ(r.table.measurementSpace, kSigNone) << "the second table's XYZ is no column of the first";
    EXPECT_EQ(r.table.channelCount, 3);
    EXPECT_STREQ(r.table.patches[0].name, "Patch one");
    EXPECT_STREQ(r.table.patches[0].control, "W");
    EXPECT_EQ(r.table.patches[0].device[2], 30.0f);
    // The empty quotes still take up a column. If they were skipped, PAPER_50 would become the
    // name and the numbers would shift.
    EXPECT_STREQ(r.table.patches[1].name, "");
    EXPECT_STREQ(r.table.patches[1].control, "PAPER_50");
    EXPECT_EQ(r.table.patches[1].device[0], 40.0f);
    // The unclosed quote ends at the blank like any other token, so 70 goes to the control column
    // and 80 is the first device value.
    EXPECT_STREQ(r.table.patches[2].name, "\"open");
    EXPECT_EQ(r.table.patches[2].device[0], 80.0f);
}
