// A display session's history entries and validation result files: what they
// hold byte for byte, where they go and what reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "calibration/run/DisplaySession.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::freshDir;
using test::readFile;
using test::writeFile;

/// A session whose history folder is a fresh folder, with the run's targets.
class CalibrationFiles : public ::testing::Test {
protected:
    // Gives the session the two things its file names depend on here: an existing history folder
    // and, through the host, the run's targets. D65 and 120 are what make "D65_L120" in the
    // validation file's name, so changing either one breaks the expected names below.
    void SetUp() override
    {
        folder = freshDir("History");
        (void)session.setHistoryFolder(folder.string() + "/");
        params.whiteTarget.setD65();
        params.luminanceTarget = 120;
        // Host and session hold plain pointers to other members of the fixture. This works because
        // `params` and `host` are declared before `session` and so outlive it.
        host.calibrationParams = &params;
        session.host = &host;
    }

    // Only the monitor, the two luminances and the display name are filled in. The luminances are
    // exact in binary, so they come back from their decimal text bit for bit and can be compared
    // with EXPECT_EQ.
    static historyRecord sampleHistory(const std::string& monitor)
    {
        historyRecord r;
        r.monitor = monitor;
        r.record.whiteBeforeCalibY = 150.5f;
        r.record.whiteAfterCalibY = 120.25f;
        std::snprintf(r.record.displayName, sizeof r.record.displayName, "%s", "LCD 1");
        return r;
    }

    // Two rows chosen to exercise the number formatting. The summary agrees with them: (0.75 +
    // 0.07) / 2 = 0.41 is the average and 0.75 the maximum.
    static validationResultSet sampleResults()
    {
        validationResultSet s;
        s.count = 2;
        // Fourteen digits are too many for 32 bits or for a six-digit default format, which would
        // give 2.02612e+13. The writer has to print such dates in full.
        s.runDate = 20261227103045;
        s.monitor = "LCD";
        s.profileDate = 20260101080000;
        s.averageDeltaE = 0.41;
        s.maximumDeltaE = 0.75;
        s.blackPoint = {0.125f, 0.25f, 0.5f};
        qvlResultEntry& white = s.entries[0];
        // The bit pattern of -1 in 16 bits is that of 65535. The file must show the unsigned
        // value, as it must for 32896 in the grey row, which is also above the signed 16-bit
        // maximum of 32767.
        white.rgb[0] = white.rgb[1] = white.rgb[2] = std::int16_t(-1); // 65535
        white.displayed[0] = white.displayed[1] = white.displayed[2] = 255;
        white.targetLab[0] = 100;
        white.lab[0] = 99.5f, white.lab[1] = 0.25f, white.lab[2] = -0.5f;
        white.deltaE = 0.75;
        // The sample's only 120.5, so this is where the file's LUMINANCE line gets its value.
        // Without entries that line is left out.
        white.xyz[1] = 120.5f;
        qvlResultEntry& grey = s.entries[1];
        grey.rgb[0] = grey.rgb[1] = grey.rgb[2] = 32896;
        grey.displayed[0] = grey.displayed[1] = grey.displayed[2] = 128.5f;
        // Written with six significant digits as 53.1235, which is off by about 0.00004. That is
        // why the target Lab is compared within 1e-4 after reading, while the other values must be
        // equal.
        grey.targetLab[0] = 53.1234567f;
        // Small enough to be written in exponent form, 1e-07, which the reader must understand as
        // well.
        grey.lab[0] = 53, grey.lab[1] = -0.125f, grey.lab[2] = 1e-7f;
        grey.deltaE = 0.07;
        return s;
    }

    fs::path folder;
    qvlCalibrationParams params;
    qvlSessionHost host;
    qvlDisplaySession session{0};
};

// Checks the header byte for byte, then passes the rest to the calibration record's own reader.
// The DEL character in the name becomes '?' in the file name only; the MONITOR line keeps it as it
// is.
TEST_F(CalibrationFiles, historyEntryIsSixLinesThenTheRecordUnderTheMonitorsName)
{
    historyRecord record = sampleHistory("Mon\x7fitor");
    ASSERT_EQ(session.writeHistoryEntry(record, "", ""), 0);
    const std::string file = readFile(folder / "Mon?itor.txt");
    // The date was never set, so it is written as 0, and an empty profile still gets its key and
    // the space after it. Luminances have six decimals here, unlike the shorter numbers of the
    // validation file.
    const std::string lines = "DATE: 0\r\nMONITOR: Mon\x7fitor\r\nUCM: 0\r\nPROFILE: \r\nLUM_BEFORE: 150.500000\r\n"
                              "LUM_AFTER: 120.250000\r\n";
    ASSERT_EQ(file.substr(0, lines.size()), lines);
    EXPECT_EQ(file.find("\r\r"), std::string::npos) << "line ends are not doubled";
    EXPECT_NE(readFile(fs::path(getLogFolder()) / "calibrator.log").rfind("written " + (folder / "Mon?itor.txt").string()),
              std::string::npos);

    // The record follows, stamped when it was written.
    std::string text = file.substr(lines.size());
    // Erases the carriage return of each pair and leaves the line feed, so the record reader gets
    // plain line feeds. Each pass shortens the text by one character, so the loop ends.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    calibrationRecord back{};
    ASSERT_EQ(readCalibrationRecord(text.c_str(), 0, back), 0);
    EXPECT_STREQ(back.displayName, "LCD 1");
    EXPECT_EQ(back.whiteAfterCalibY, 120.25f);
    EXPECT_NE(back.dateTime, 0);

    // Every monitor name stays one file of the history folder.
    const struct {
        // Slashes, backslashes, control characters and bytes outside ASCII each become one '?'.
        // The accented letter is two bytes in UTF-8 and so gives two. Its literal is split because
        // the 'c' that follows is a hex digit and would otherwise be read as part of the escape
        // \x89.
        const char* monitor;
        const char* file;
    } names[] = {{"a/b", "a?b.txt"}, {"a\\b", "a?b.txt"}, {"..", "...txt"}, {"../x", "..?x.txt"},
                 {"\xc3\x89" "cran\t2", "??cran?2.txt"}};
    for (const auto& name : names) {
        SCOPED_TRACE(name.monitor);
        EXPECT_EQ(historyFileName(name.monitor), name.file);
        historyRecord r = sampleHistory(name.monitor);
        ASSERT_EQ(session.writeHistoryEntry(r, "", ""), 0);
        EXPECT_TRUE(fs::is_regular_file(folder / name.file));
    }
    // Where "../x" would have landed, one level above the history folder, had its slash been kept.
    EXPECT_FALSE(fs::exists(folder.parent_path() / "x.txt"));
}

TEST_F(CalibrationFiles, historyReadsBackWhateverTheLineEnds)
{
    // A date of fourteen digits, a long monitor name, the flag: written, then read.
    historyRecord record = sampleHistory(std::string(600, 'M'));
    record.date = 20261227103045;
    record.ucm = true;
    record.profile = "LCD 1_D65_L120.icc";
    // A file name given here takes the place of the one made from the monitor's name, so 600
    // characters never have to serve as a file name.
    ASSERT_EQ(session.writeHistoryEntry(record, "entry.txt", ""), 0);
    historyRecord back;
    ASSERT_EQ(session.readHistory((folder / "entry.txt").string(), back), 0);
    EXPECT_EQ(back.date, 20261227103045.0);
    // The other 345 characters must be dropped without disturbing the lines after them. The flag
    // and the profile checked next come later in the file and show that they are still found.
    EXPECT_EQ(back.monitor, std::string(255, 'M')) << "a value keeps 255 characters";
    EXPECT_TRUE(back.ucm) << "a cut line keeps its line end";
    EXPECT_EQ(back.profile, "LCD 1_D65_L120.icc");
    EXPECT_EQ(back.record.whiteBeforeCalibY, 150.5f);
    EXPECT_EQ(back.record.whiteAfterCalibY, 120.25f);
    EXPECT_STREQ(back.record.displayName, "") << "the record lines are not read back";

    // A lone carriage return must end a line too. The last line of the text is no header key and
    // stands for the record that follows the header in a real entry.
    for (const char* end : {"\r\n", "\r", "\n"}) {
        SCOPED_TRACE(::testing::PrintToString(end));
        std::string text;
        for (const char* line : {"DATE: 20260102030405", "MONITOR: SW271C", "UCM: 1", "PROFILE: p.icc",
                                 "LUM_BEFORE: 160.5", "LUM_AFTER: 119.75", "whiteGammaValue = 2.2"})
            text += std::string(line) + end;
        writeFile(folder / "ends.txt", text);
        historyRecord r;
        ASSERT_EQ(session.readHistory((folder / "ends.txt").string(), r), 0);
        EXPECT_EQ(r.date, 20260102030405.0);
        EXPECT_EQ(r.monitor, "SW271C");
        EXPECT_TRUE(r.ucm);
        EXPECT_EQ(r.profile, "p.icc");
        EXPECT_EQ(r.record.whiteBeforeCalibY, 160.5f);
        EXPECT_EQ(r.record.whiteAfterCalibY, 119.75f);
    }

    // Values that are no numbers read 0; missing keys read empty.
    writeFile(folder / "odd.txt", "DATE: soon\nLUM_AFTER: -\nMONITOR: X\n");
    // Starts as a full copy of the record written above, so the zeros and empty strings below can
    // only come from the reader clearing what it was given. The profile, for example, goes from a
    // name to "".
    historyRecord odd = record;
    ASSERT_EQ(session.readHistory((folder / "odd.txt").string(), odd), 0);
    EXPECT_EQ(odd.date, 0);
    EXPECT_EQ(odd.record.whiteAfterCalibY, 0);
    EXPECT_EQ(odd.monitor, "X");
    EXPECT_EQ(odd.profile, "");
    EXPECT_FALSE(odd.ucm);

    // No file: an error, and the record is reset.
    historyRecord none = record;
    EXPECT_NE(session.readHistory((folder / "missing.txt").string(), none), 0);
    EXPECT_EQ(none.monitor, "");
    EXPECT_EQ(none.date, 0);
}

// Neither setting the folder nor writing to it may create it. Both writers report the failure, the
// history entry with a nonzero code and the validation results with false.
TEST_F(CalibrationFiles, aHistoryFolderThatIsNotThereIsReported)
{
    (void)session.setHistoryFolder((folder / "gone").string() + "/");
    historyRecord record = sampleHistory("LCD");
    EXPECT_NE(session.writeHistoryEntry(record, "", ""), 0);
    EXPECT_FALSE(fs::exists(folder / "gone"));
    EXPECT_NE(readFile(fs::path(getLogFolder()) / "calibrator.log").rfind("history not written"), std::string::npos);
    validationResultSet results = sampleResults();
    EXPECT_FALSE(session.writeValidationResults(results));

    // Without any folder nothing goes to the working folder.
    qvlDisplaySession bare(1);
    // With an empty folder the path would be just "LCD.txt", which the system resolves against the
    // working folder. The write has to be refused instead.
    EXPECT_NE(bare.writeHistoryEntry(record, "", ""), 0);
    EXPECT_FALSE(fs::exists(fs::current_path() / "LCD.txt"));
}

TEST_F(CalibrationFiles, validationFileIsExactAndReadsBackEqual)
{
    const validationResultSet results = sampleResults();
    ASSERT_TRUE(session.writeValidationResults(results));
    const fs::path file = folder / "validation_LCD_D65_L120.txt";
    EXPECT_EQ(session.validationResultsPath("LCD"), file.string());
    // Each row has thirteen numbers: `displayed`, `targetLab` and `lab` with three each, one
    // `deltaE`, then the three 16-bit `rgb` values. The reader goes by this order, so a change
    // here has to be made on both sides.
    EXPECT_EQ(readFile(file), "RUN_DATE: 20261227103045\r\n"
                              "MONITOR: LCD\r\n"
                              "PROFILE: LCD_D65_L120\r\n"
                              "PROFILE_DATE: 20260101080000\r\n"
                              "AVG_DE: 0.41\r\n"
                              "MAX_DE: 0.75\r\n"
                              "LUMINANCE: 120.5\r\n"
                              "BLACK_POINT_X: 0.125\r\n"
                              "BLACK_POINT_Y: 0.25\r\n"
                              "BLACK_POINT_Z: 0.5\r\n"
                              "NUM: 2\r\n"
                              "\r\n# Following are RGB, target Lab, measured Lab, dE values, RGB color\r\n\r\n"
                              "> 255 255 255 100 0 0 99.5 0.25 -0.5 0.75 65535 65535 65535\r\n"
                              "> 128.5 128.5 128.5 53.1235 0 0 53 -0.125 1e-07 0.07 32896 32896 32896\r\n");

    // The set's monitor must be filled in before reading, since the file's name is made from it
    // and from the session's targets.
    validationResultSet back;
    back.monitor = "LCD";
    ASSERT_TRUE(session.readValidationResults(back));
    EXPECT_EQ(back.count, 2u);
    EXPECT_EQ(back.runDate, results.runDate);
    EXPECT_EQ(back.profileDate, results.profileDate);
    EXPECT_EQ(back.monitor, "LCD");
    EXPECT_EQ(back.averageDeltaE, 0.41);
    EXPECT_EQ(back.maximumDeltaE, 0.75);
    EXPECT_EQ(back.blackPoint, results.blackPoint);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const qvlResultEntry &a = results.entries[std::size_t(i)], &b = back.entries[std::size_t(i)];
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(a.rgb[c], b.rgb[c]);
            EXPECT_EQ(a.displayed[c], b.displayed[c]);
            EXPECT_NEAR(a.targetLab[c], b.targetLab[c], 1e-4);
            EXPECT_EQ(a.lab[c], b.lab[c]);
        }
        EXPECT_EQ(a.deltaE, b.deltaE);
    }

    // Other targets, other file; no targets at all, "validation.txt" with an empty profile line.
    params.luminanceTarget = 0;
    // A luminance target of 0 is named "LMax" instead of "L0". The next line shows that the
    // monitor part is cleaned as in history file names.
    EXPECT_EQ(fs::path(session.validationResultsPath("LCD")).filename(), "validation_LCD_D65_LMax.txt");
    EXPECT_EQ(fs::path(session.validationResultsPath("a/b")).filename(), "validation_a?b_D65_LMax.txt");
    session.host = nullptr;
    validationResultSet empty;
    empty.monitor = "LCD";
    ASSERT_TRUE(session.writeValidationResults(empty));
    const std::string plain = readFile(folder / "validation.txt");
    EXPECT_NE(plain.find("PROFILE: \r\n"), std::string::npos);
    EXPECT_EQ(plain.find("LUMINANCE: "), std::string::npos) << "no entries, no luminance";
    EXPECT_NE(plain.find("NUM: 0\r\n"), std::string::npos);
}

// Callers index `entries` by `count`, so whatever the NUM line says, the count must stay between 0
// and 200.
TEST_F(CalibrationFiles, validationReaderKeepsTheCountInRange)
{
    session.host = nullptr; // "validation.txt"
    const fs::path file = folder / "validation.txt";
    std::string rows;
    // Five rows more than the set keeps, each with its own index as the first number so that a
    // stored row can be told apart.
    for (int i = 0; i < 205; ++i) rows += "> " + std::to_string(i) + " 0 0 50 0 0 50 0 0 0.5 1 2 3\n";
    const struct {
        const char* num;
        std::uint32_t count;
    } cases[] = {{"250", 200}, {"-3", 0}, {"17", 17}, {"x", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.num);
        writeFile(file, std::string("MONITOR: LCD\nNUM: ") + c.num + "\n" + rows);
        validationResultSet set;
        set.averageDeltaE = 9; // no AVG_DE line: kept
        ASSERT_TRUE(session.readValidationResults(set));
        EXPECT_EQ(set.count, c.count);
        EXPECT_EQ(set.averageDeltaE, 9);
        // Rows are stored whatever NUM says: entry 199 is filled even where the count reads 0 or
        // 17. Had rows 200 to 204 overwritten the last place, this would read 204.
        EXPECT_EQ(set.entries[199].displayed[0], 199) << "the first 200 rows";
        EXPECT_EQ(set.entries[199].rgb[2], 3);
    }

    // A short row fills what it has; a long monitor keeps 255 characters.
    writeFile(file, "MONITOR: " + std::string(300, 'x') + "\n> 1 2\n> 1 2 3 4 5 6 7 8 9 0.5 70000 -1 4\n");
    validationResultSet set;
    // A marker in the field the short row "> 1 2" does not reach. It must survive, since missing
    // numbers leave the entry as it was.
    set.entries[0].displayed[2] = 42;
    ASSERT_TRUE(session.readValidationResults(set));
    EXPECT_EQ(set.monitor.size(), 255u);
    EXPECT_EQ(set.entries[0].displayed[1], 2);
    EXPECT_EQ(set.entries[0].displayed[2], 42);
    // 70000 - 65536 = 4464: a value too large for 16 bits wraps and is not clamped to 65535. In
    // the same way -1 reads as 65535.
    EXPECT_EQ(std::uint16_t(set.entries[1].rgb[0]), 70000 % 65536) << "kept as 16 bits";
    EXPECT_EQ(std::uint16_t(set.entries[1].rgb[1]), 65535);
    EXPECT_EQ(set.entries[1].deltaE, 0.5);

    // No file: false, logged, the set as it was.
    fs::remove(file);
    set.count = 7;
    EXPECT_FALSE(session.readValidationResults(set));
    EXPECT_EQ(set.count, 7u);
}

} // namespace
} // namespace orvane
