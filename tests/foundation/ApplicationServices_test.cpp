/*
 * Exercises the helpers that read and write text, line and binary files, the translation table,
 * the string store below the program data folder and the names composed for display profiles. The
 * table and language code belong to the whole process: the first test needs them untouched, and
 * later ones load their own table before looking anything up. Debug output, log level, resources
 * folder and calibrator are shared in the same way, so a test that sets one resets it before it
 * ends. The store tests empty the store folder first, because its path is fixed and entries would
 * otherwise carry over.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "support/TempRoot.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Lets the tests look at the store's files directly, so they can check the exact bytes and plant
// content that the store's own functions would not write.
fs::path storeFolder() { return fs::path(getProgramDataPath()) / "OV" / "strings"; }

// Keeps the lines it is handed and marks each translation with "cal:", so a test can tell whether
// the text went through the calibrator or came back unchanged.
class FakeCalibrator : public CalibratorTranslations {
public:
    void setTranslationSet(const std::vector<std::string>& lines) override { received = lines; }
    std::string translate(const std::string& text) override { return "cal:" + text; }
    Lines received;
};

} // namespace

// Runs first: nothing has chosen a language yet.
TEST(Translations, startsEmptyInEnUs)
{
    EXPECT_EQ(languageCode(), "en-US");
    EXPECT_EQ(translationCount(), 0u);
    // Text without an entry comes back as itself, so a caller can show the result without checking
    // for a missing translation.
    EXPECT_EQ(translateString("Cancel"), "Cancel");
}

TEST(TextFiles, readLinesTakesCrLfAndLfAlike)
{
    const fs::path dir = test::freshDir("lines");
    struct Case {
        const char* why;
        std::string bytes;
        Lines expected;
    };
    // For "v \r\n" the CR LF goes as the line end, which leaves "v ", and then one trailing blank
    // goes, which leaves "v". A line of a single character is not trimmed, so " " and a lone tab
    // survive.
    const Case cases[] = {
        {"CR LF line ends", "one\r\ntwo\r\n", {"one", "two"}},
        {"LF line ends, last line without one", "one\ntwo", {"one", "two"}},
        {"a trailing blank goes, a lone blank stays", "a \n \n", {"a", " "}},
        {"one character of each kind stays whole", "x\n\t\n", {"x", "\t"}},
        {"blank before CR LF: only one character goes", "v \r\n", {"v"}},
        {"a UTF-8 last character keeps its bytes", "caf\xc3\xa9\r\n", {"caf\xc3\xa9"}},
        {"an empty line in the middle stays", "a\n\nb\n", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        test::writeFile(dir / "f.txt", c.bytes);
        // The old entry proves that the lines replace the vector's content instead of being
        // appended to it.
        Lines lines{"stale"};
        ASSERT_TRUE(readLines((dir / "f.txt").string(), lines));
        EXPECT_EQ(lines, c.expected);
    }

    Lines lines{"stale"};
    test::writeFile(dir / "empty.txt", "");
    EXPECT_TRUE(readLines((dir / "empty.txt").string(), lines));
    EXPECT_TRUE(lines.empty());
    lines = {"stale"};
    // A failed read also empties the vector, so a caller that ignores the result does not go on
    // with old lines.
    EXPECT_FALSE(readLines((dir / "missing.txt").string(), lines));
    EXPECT_TRUE(lines.empty());
    // Linux lets a folder be opened for reading and fails only at the read itself, so a successful
    // open is not enough to return true.
    EXPECT_FALSE(readLines(dir.string(), lines)) << "a folder is no text file";
}

TEST(TextFiles, textAndBinaryFiles)
{
    const fs::path dir = test::freshDir("files");
    const std::string text = (dir / "t.txt").string();

    ASSERT_TRUE(writeTextFile(text, "a\nb\n"));
    EXPECT_EQ(test::readFile(text), "a\r\nb\r\n") << "text files keep their CR LF line ends";
    ASSERT_TRUE(writeLines(text, {"x", "y"}));
    EXPECT_EQ(test::readFile(text), "x\r\ny\r\n");

    // The length is passed because the constructor would otherwise stop at the embedded zero.
    // Reading the five bytes back gives "ab": the text ends at the first zero byte.
    test::writeFile(text, std::string("ab\0cd", 5));
    std::string read = "stale";
    EXPECT_TRUE(readTextFile(text, read));
    EXPECT_EQ(read, "ab");
    // Unlike readLines, a missing file counts as success here and gives empty text, so the result
    // does not tell a missing file from an empty one.
    EXPECT_TRUE(readTextFile((dir / "missing").string(), read));
    EXPECT_EQ(read, "");
    EXPECT_FALSE(writeTextFile((dir / "no/such/folder.txt").string(), "x"));

    const unsigned char bytes[] = {0, 1, 2, 0xff};
    const std::string bin = (dir / "b.bin").string();
    ASSERT_TRUE(ApplicationServices::writeBinaryFile(bin, bytes, sizeof bytes));
    std::unique_ptr<unsigned char[]> back;
    std::size_t length = 0;
    ASSERT_TRUE(ApplicationServices::readBinaryFile(bin, back, length));
    ASSERT_EQ(length, sizeof bytes);
    EXPECT_EQ(std::memcmp(back.get(), bytes, sizeof bytes), 0);

    test::writeFile(dir / "zero.bin", "");
    // Success with no bytes gives a null pointer, so a caller must look at the length before
    // touching the data. The pointer still held the four bytes read above, which shows that it is
    // reset.
    EXPECT_TRUE(ApplicationServices::readBinaryFile((dir / "zero.bin").string(), back, length));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(back, nullptr);
    EXPECT_FALSE(ApplicationServices::readBinaryFile((dir / "missing.bin").string(), back, length));
    EXPECT_FALSE(ApplicationServices::readBinaryFile(dir.string(), back, length)) << "a folder has no size to read";
    EXPECT_FALSE(ApplicationServices::writeBinaryFile((dir / "no/such/b.bin").string(), bytes, 1));
}

// A device is no file to replace (a full disk itself: AtomicFile_test): the
// writers refuse it, and as root they must not rename a file over it either.
TEST(TextFiles, aDeviceIsRefusedAndStaysADevice)
{
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const unsigned char bytes[] = {1, 2, 3};
    EXPECT_FALSE(ApplicationServices::writeBinaryFile("/dev/full", bytes, sizeof bytes));
    EXPECT_FALSE(writeTextFile("/dev/full", "a\n"));
    EXPECT_FALSE(writeLines("/dev/full", {"x"}));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(TextFiles, keyValueFileTakesOnlyLinesWithOneEquals)
{
    const fs::path file = test::freshDir("kv") / "kv.txt";
    // "a=" is dropped for its empty value, "b=1=2" for its second equals sign and "none" for
    // having none. "=x" stays under an empty key, and "c=4" replaces "c=3", so two entries remain.
    test::writeFile(file, "a=\r\nb=1=2\r\n=x\r\nc=3\r\nc=4\r\nnone\r\n");
    std::map<std::string, std::string> values;
    EXPECT_TRUE(readKeyValueFile(file.string(), values));
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"", "x"}, {"c", "4"}}));
    EXPECT_FALSE(readKeyValueFile((file.parent_path() / "missing").string(), values));
}

TEST(TextFiles, rgbHexText)
{
    EXPECT_EQ(rgbHexText(255, 128, 0), "FF8000");
    // 10.9 becomes 10 and prints as 0A, where rounding would give 0B; 0.5 becomes 0 and prints as
    // 00.
    EXPECT_EQ(rgbHexText(10.9f, 0.5f, 15), "0A000F") << "values are truncated";
}

TEST(Translations, tableFromLines)
{
    std::vector<std::string> debug;
    // The callback writes into a local vector, so it has to be removed before this test returns.
    setDebugOutput([&](std::string_view text) { debug.emplace_back(text); });
    logLevel = 2; // the services channel is off below that
    // A line is split at its first equals sign, so "a=b=c" maps "a" to "b=c". An empty key or an
    // empty value is accepted; only the two lines without an equals sign are reported, each with
    // its text. The keys "a", "" and "k" make the count 3.
    parseTranslationSet({"a=b=c", "=x", "k=", "", "no equals", "k=second"}, "de-DE");
    logLevel = -1;
    setDebugOutput({});
    EXPECT_EQ(debug, (Lines{"TranslationSet-->code=de-DE\n", "ApplicationServices-->setTranslationSet invalid entry:\n",
                            "ApplicationServices-->setTranslationSet invalid entry:no equals\n"}));
    EXPECT_EQ(languageCode(), "de-DE");
    EXPECT_EQ(translateString("a"), "b=c");
    EXPECT_EQ(translateString(""), "x");
    EXPECT_EQ(translateString("k"), "second") << "a later line wins";
    EXPECT_EQ(translateString("no equals"), "no equals");
    EXPECT_EQ(translationCount(), 3u);

    // A new set replaces the whole table and is not merged into it, even when only the language
    // changes.
    parseTranslationSet({"other=Andere"}, "en-US");
    EXPECT_EQ(translateString("a"), "a") << "the first list is gone";
    EXPECT_EQ(translateString("other"), "Andere");
}

TEST(Translations, languageFile)
{
    const fs::path resources = test::freshDir("appres");
    setAppResourcesFolder(resources.string());
    // The broken line stands between two good ones, to show that it is skipped without ending the
    // load.
    test::writeFile(resources / "lang" / "English.txt", "Cancel=Abbrechen\r\nbroken\r\nOK=Gut\r\n");

    parseTranslationSet({"before=1"}, "en-US");
    loadLanguageFile("missing");
    EXPECT_EQ(translateString("before"), "1") << "a missing file leaves the table";

    loadLanguageFile("english"); // written for Windows, where names ignore case
    EXPECT_EQ(translateString("Cancel"), "Abbrechen");
    EXPECT_EQ(translateString("OK"), "Gut");
    EXPECT_EQ(translateString("before"), "before");

    // This file lies one level above the lang folder, just where "../secret" would lead if the
    // name were joined to the folder unchecked.
    test::writeFile(resources / "secret.txt", "Cancel=leaked\n");
    loadLanguageFile("../secret");
    EXPECT_EQ(translateString("Cancel"), "Abbrechen") << "a language names a file, never a path";
    setAppResourcesFolder("");
}

TEST(Translations, exportsGoThroughTheCalibrator)
{
    std::vector<std::string> debug;
    setDebugOutput([&](std::string_view text) { debug.emplace_back(text); });
    parseTranslationSet({"x=1"}, "en-US");
    // Drops whatever the parse may have logged, so that the check below sees only the message from
    // setTranslationSet.
    debug.clear();
    setTranslationSet({"x=2"});
    EXPECT_EQ(translateString("x"), "1") << "without a calibrator nothing changes";
    EXPECT_EQ(debug, (Lines{"Cannot send Translation set\n"}));
    EXPECT_EQ(translate("Hello"), "Hello");

    FakeCalibrator calibrator;
    setCalibratorTranslations(&calibrator);
    setTranslationSet({"x=3", "bad"});
    // The calibrator receives the list as given, with "bad" still in it; leaving out invalid lines
    // is up to the table.
    EXPECT_EQ(calibrator.received, (Lines{"x=3", "bad"}));
    EXPECT_EQ(translateString("x"), "3");
    EXPECT_EQ(translate("Hello"), "cal:Hello");
    // The calibrator is a local object registered by pointer, so it must be unregistered before it
    // goes out of scope.
    setCalibratorTranslations(nullptr);
    setDebugOutput({});
}

TEST(LocalStrings, keysMatchOnlyWithTheirComma)
{
    fs::remove_all(storeFolder());
    // "kk,1" comes first so that a search for "k" that ignored the comma, or matched in the middle
    // of a line, would hit the wrong entry.
    ASSERT_TRUE(writeLocalStringFile("prefs", {"kk,1", "k,2"}));
    EXPECT_EQ(test::readFile(storeFolder() / "prefs"), "kk,1\r\nk,2\r\n");

    // Only the first comma separates key from value, so the value may hold commas itself. The
    // entry is replaced in place and keeps its position in the file.
    ASSERT_TRUE(saveLocalString("prefs", "k", "3,with comma "));
    EXPECT_EQ(readLocalStringFile("prefs"), (Lines{"kk,1", "k,3,with comma"})) << "the trailing blank goes";
    // The whole entry is returned, key and comma included, and not the value alone; an unknown key
    // gives an empty string.
    EXPECT_EQ(loadLocalString("prefs", "k"), "k,3,with comma");
    EXPECT_EQ(loadLocalString("prefs", "kk"), "kk,1");
    EXPECT_EQ(loadLocalString("prefs", "K"), "") << "keys are case-sensitive";

    // An empty value is still stored, as "new,", so the key shows up in the list.
    ASSERT_TRUE(saveLocalString("prefs", "new", ""));
    EXPECT_EQ(getLocalStringList("prefs"), (Lines{"kk", "k", "new"}));
    ASSERT_TRUE(deleteLocalString("prefs", "k"));
    EXPECT_EQ(readLocalStringFile("prefs"), (Lines{"kk,1", "new,"}));
}

TEST(LocalStrings, missingFilesReadEmpty)
{
    fs::remove_all(storeFolder());
    EXPECT_TRUE(readLocalStringFile("none").empty());
    EXPECT_TRUE(getLocalStringList("none").empty());
    EXPECT_EQ(loadLocalString("none", "k"), "");
    EXPECT_FALSE(deleteLocalString("none", "k"));
    EXPECT_FALSE(fs::exists(storeFolder() / "none")) << "deleting from nothing writes nothing";
    // The store folder was removed above, so saving has to make the folder as well as the file.
    EXPECT_TRUE(saveLocalString("none", "k", "v"));
    EXPECT_EQ(test::readFile(storeFolder() / "none"), "k,v\r\n");

    test::writeFile(storeFolder() / "nocomma", "plain\r\nk,v\r\n");
    EXPECT_EQ(getLocalStringList("nocomma"), (Lines{"k"}));
}

TEST(LocalStrings, storeNeverLeavesItsFolder)
{
    fs::remove_all(storeFolder());
    const fs::path outside = fs::path(getProgramDataPath()) / "OV" / "victim";
    // The file sits one level above the store, exactly where "../victim" would land, so its
    // unchanged content shows that nothing got out.
    test::writeFile(outside, "k,kept\n");
    // The check is stricter than the file system needs: a backslash is an ordinary character in a
    // Linux file name, and "x..y" names a plain file, yet both are refused.
    for (const char* name : {"../victim", "..", "a/b", "a\\b", "", "x..y"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(saveLocalString(name, "k", "evil"));
        EXPECT_FALSE(writeLocalStringFile(name, {"k,evil"}));
        EXPECT_FALSE(deleteLocalString(name, "k"));
        EXPECT_TRUE(readLocalStringFile(name).empty());
        EXPECT_EQ(loadLocalString(name, "k"), "");
    }
    EXPECT_EQ(test::readFile(outside), "k,kept\n");
    EXPECT_FALSE(saveLocalString(nullptr, "k", "v"));
    EXPECT_FALSE(saveLocalString("ok", nullptr, "v"));

    // A line break would add an entry that nobody saved.
    EXPECT_FALSE(saveLocalString("ok", "k", "v\nadmin,1"));
    EXPECT_FALSE(saveLocalString("ok", "k\r", "v"));
    // Shows that the refused saves wrote no part of their entry either.
    EXPECT_TRUE(getLocalStringList("ok").empty());
}

TEST(ProfileNames, MakeProfileString)
{
    struct Case {
        const char* expected;
        profileNameParts parts;
    };
    auto parts = [](std::string display, int kind, int luminance, float gamma, bool absolute) {
        profileNameParts p;
        p.displayName = std::move(display);
        p.whitePointKind = kind;
        p.luminance = luminance;
        p.gamma = gamma;
        p.absoluteBlackPoint = absolute;
        return p;
    };
    // A gamma of -2 prints as "G(sRGB)", while 0 and -1 in the cases below print no gamma part at
    // all. The relative black point is cut to a whole number, so 0.9 gives "Rel0".
    profileNameParts full = parts("SW2700PT", 11, 80, -2.0f, false);
    full.kelvin = 6500;
    full.relativeBlackPoint = 0.9f;
    full.selfCalibration = true;
    full.extraText = "print";
    profileNameParts named = parts("EV2785", 6, 100, 1.8f, true);
    named.whitePointName = "Paper";
    profileNameParts chroma = parts("CG", 12, 160, 2.4f, true);
    // The coordinates are scaled by 10000 and cut, not rounded: this value gives 3126, and 0.329,
    // which a float holds slightly too low, gives 3289.
    chroma.whiteX = std::nextafter(0.3127f, 0.0f); // stored just below 0.3127
    chroma.whiteY = 0.329f;
    // The model "SW2700" gains "PT" even before a suffix, as in "SW2700PTX", but not a second
    // time. Luminance 0 prints as "LMax", gamma 2.2 as "G22", and an unknown white point kind such
    // as 99 leaves its part empty, hence the double underscore in "X__L90".
    const Case cases[] = {
        {"SW2700PT_D65_L120_G22", parts("SW2700", 6, 120, 2.2f, true)},
        {"SW2700PT_D50_LMax_G22", parts("SW2700", 4, 0, 2.2f, true)},
        {"SW2700PTX_P3_L100", parts("SW2700X", 8, 100, -1.0f, true)},
        {"SW2700PT_Native_L100", parts("SW2700PT", 10, 100, 0.0f, true)},
        {"X_K5400_L90_G18_Rel0", parts("X", 7, 90, 1.8f, false)},
        {"X__L90", parts("X", 99, 90, 0.0f, true)},
        {"self_SW2700PT_K6500_print_L80_G(sRGB)_Rel0", full},
        {"EV2785_Paper_L100_G18", named},
        {"CG_WP(3126-3289)_L160_G24", chroma},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeProfileString(c.parts), c.expected);
}
