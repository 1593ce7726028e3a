/*
 * Writes small list, page and reference files into a fresh folder for each test and checks what
 * the colour library readers make of them. Names and paths come back in two vectors kept in step,
 * and a result of true may still mean that nothing was found. The spot value test also depends on
 * state shared by the whole program, the resources folder and the reference table loaded from it,
 * so its steps must keep their order.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/ColourLibraries.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"

using namespace orvane;
namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

using Wide = std::vector<std::u16string>;

// Puts lastLine on line number `lines`, which must be at least 2: for 20, the html line and 18
// fillers come before it.
std::string htmlPage(int lines, const std::string& lastLine)
{
    std::string text = "<html>\r\n";
    for (int i = 2; i < lines; ++i) text += "<p>filler line</p>\r\n";
    return text + lastLine + "\r\n";
}

// libxml2 reports unreadable files on standard error; the tests need not see it.
bool quietly(bool (*read)(const std::string&, const std::string&, Wide&, Wide&), const fs::path& file, Wide& a,
             Wide& b)
{
    // The capture has to end before the return, since googletest allows one stderr capture at a
    // time and a second start would abort the run.
    CaptureStderr();
    const bool result = read(file.string(), "cache/", a, b);
    GetCapturedStderr();
    return result;
}

// readSpotLibraryList also takes a fifth argument, so this wrapper gives it the four-parameter
// signature that quietly's function pointer needs.
bool readSpots(const std::string& path, const std::string& prefix, Wide& names, Wide& paths)
{
    return readSpotLibraryList(path, prefix, names, paths);
}

} // namespace

TEST(ColourLibraries, httpErrorPageIsRecognisedInItsFirstTwentyLines)
{
    const fs::path dir = test::freshDir("http");
    struct Case {
        const char* why;
        std::string bytes;
        bool expected;
    };
    const Case cases[] = {
        {"'>404 ' on line 20", htmlPage(20, "<h1>404 </h1>"), true},
        {"the same on line 21", htmlPage(21, "<h1>404 </h1>"), false},
        {"Not Found", "<html><title>404 Not Found</title></html>", true},
        {"not found, LF only", "<!DOCTYPE html>\n<body>Error 404 not found</body>\n", true},
        {"first line is no tag", "Error\n<b>404 Not Found</b>\n", false},
        {"a list is no error page", "<list><spotlib name=\"404 Lib\"/></list>", false},
        {"empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        test::writeFile(dir / "page.xml", c.bytes);
        EXPECT_EQ(isHttpErrorFile((dir / "page.xml").c_str()), c.expected);
    }
    // A missing file, a folder and a null path all answer false, so false does not prove that a
    // readable file exists.
    EXPECT_FALSE(isHttpErrorFile((dir / "missing.xml").c_str()));
    EXPECT_FALSE(isHttpErrorFile(dir.c_str()));
    EXPECT_FALSE(isHttpErrorFile(nullptr));
}

TEST(ColourLibraries, spotAndSubstrateLists)
{
    const fs::path dir = test::freshDir("lists");
    test::writeFile(dir / "spots.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<libs>\n"
                                       "  <spotlib name=\"Solid Coated\"/>\n  <other name=\"x\"/>\n"
                                       "  <spotlib name=\"Caf\xc3\xa9\"/>\n  <spotlib name=\"Solid Coated\"/>\n</libs>\n");
    // The old entry shows that the reader appends, so a caller who wants a new list must clear
    // both vectors first.
    Wide names{u"old"}, paths{u"old"};
    ASSERT_TRUE(readSpotLibraryList((dir / "spots.xml").string(), "cache/", names, paths));
    EXPECT_EQ(names, (Wide{u"old", u"Solid Coated", u"Caf\u00e9", u"Solid Coated"})) << "duplicates stay";
    EXPECT_EQ(paths, (Wide{u"old", u"cache/Solid Coated", u"cache/Caf\u00e9", u"cache/Solid Coated"}));

    // Names already known are left out, here both Solid Coated entries, and their paths go with
    // them to keep the vectors in step.
    const Wide known{u"Solid Coated"};
    names.clear();
    paths.clear();
    ASSERT_TRUE(readSpotLibraryList((dir / "spots.xml").string(), "", names, paths, &known));
    EXPECT_EQ(names, (Wide{u"Caf\u00e9"}));
    EXPECT_EQ(paths, (Wide{u"Caf\u00e9"}));

    test::writeFile(dir / "paper.xml", "<papers><substrate name=\"Gloss\" folder=\"p/gloss\"/>"
                                       "<spotlib name=\"no\"/><substrate name=\"Matt\"/></papers>");
    Wide folders;
    names.clear();
    ASSERT_TRUE(readSubstrateLibraryList((dir / "paper.xml").string(), "lib/", names, folders));
    EXPECT_EQ(names, (Wide{u"Gloss", u"Matt"}));
    // Matt has no folder attribute, so its entry is the bare prefix; it is still added, which
    // keeps folders[i] belonging to names[i].
    EXPECT_EQ(folders, (Wide{u"lib/p/gloss", u"lib/"}));
}

TEST(ColourLibraries, listsThatAreNoListsGiveNothing)
{
    const fs::path dir = test::freshDir("badlists");
    struct Case {
        const char* why;
        std::string bytes;
        bool expected;
    };
    // Only the error page gives false. Empty, unparsable and missing files count as read with no
    // entries, and broken markup does not even yield the name that precedes the break.
    const Case cases[] = {
        {"a 404 page", "<html><body><h1>404 Not Found</h1></body></html>\n", false},
        {"an empty file", "", true},
        {"plain text", "spotlib name=x\n", true},
        {"broken markup", "<libs><spotlib name=\"a\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        test::writeFile(dir / "list.xml", c.bytes);
        Wide names, paths;
        EXPECT_EQ(quietly(readSpots, dir / "list.xml", names, paths), c.expected);
        EXPECT_TRUE(names.empty());
        EXPECT_TRUE(paths.empty());
        EXPECT_EQ(quietly(readSubstrateLibraryList, dir / "list.xml", names, paths), c.expected);
        EXPECT_TRUE(names.empty());
    }
    Wide names, paths;
    EXPECT_TRUE(quietly(readSpots, dir / "missing.xml", names, paths));
    EXPECT_TRUE(names.empty());
}

TEST(ColourLibraries, spotValuesFromNumbersOrTheReference)
{
    const fs::path resources = test::freshDir("viewerres");
    setViewerResourcesFolder(resources.string());
    const fs::path reference = resources / "Verification" / "Spot_PANTONE_Ref.txt";

    // No reference file yet: only numbers give Lab, and the table stays empty.
    float lab[3] = {7, 7, 7};
    float values[4] = {7, 7, 7, 7};
    bool fromReference = true;
    EXPECT_FALSE(parseSeparatedValues("PANTONE^185^C", lab, &fromReference, values));
    EXPECT_FALSE(fromReference);
    EXPECT_EQ(lab[0], 7.0f) << "a miss leaves the outputs";
    EXPECT_TRUE(spotReferenceTable().empty());

    // A good row is a code, four values and three Lab numbers, parted by bars. The three rows
    // after the first fail on field count, on letters for numbers and on three values instead of
    // four. The lookup above found no file, yet the cases below do find these rows, so a failed
    // load must not be remembered as final.
    test::writeFile(reference, "PANTONE^185^C|0,91,76,0|47.5,70.2,45.1\r\n"
                               "too|few\r\n"
                               "BAD|a,b,c,d|1,2,3\r\n"
                               "SHORT|1,2,3|1,2,3\r\n"
                               "PANTONE^185^C|9,9,9,9|1,1,1\r\n"
                               "Spot^0^0^0|1,2,3,4|11,12,13\r\n");

    struct Case {
        const char* text;
        bool found;
        bool fromReference;
        float lab[3];
        float first;
    };
    // A first value of -1 marks Lab taken from the text's own numbers. Text from _++_ on is
    // ignored, and spaces match the carets of a code, so "PANTONE 185 C_++_7f3a" finds
    // PANTONE^185^C; of its two rows the first wins, giving 47.5 and not 1. "Spot 0 0 0" is
    // answered by the reference despite its three numbers, and a lower-case c misses.
    const Case cases[] = {
        {"Spot 52.3 -20 31", true, false, {52.3f, -20, 31}, -1},
        {"10,20,30", true, false, {10, 20, 30}, -1},
        {"a|b|60|1|2", true, false, {60, 1, 2}, -1},
        {"Spot 52.3 -20 31_++_abc", true, false, {52.3f, -20, 31}, -1},
        {"PANTONE^185^C", true, true, {47.5f, 70.2f, 45.1f}, 0},
        {"PANTONE 185 C_++_7f3a", true, true, {47.5f, 70.2f, 45.1f}, 0},
        {"Spot 0 0 0", true, true, {11, 12, 13}, 1},
        {"PANTONE 185 c", false, false, {}, 0},
        {"Spot 52.3 -20", false, false, {}, 0},
        {"Spot 150 0 0", false, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float l[3] = {0, 0, 0};
        float v[4] = {5, 5, 5, 5};
        // Starts as true so that the rows expecting false prove the flag is written, on a miss
        // too.
        bool ref = true;
        EXPECT_EQ(parseSeparatedValues(c.text, l, &ref, v), c.found);
        EXPECT_EQ(ref, c.fromReference);
        if (!c.found) continue;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(l[i], c.lab[i]) << i;
        EXPECT_FLOAT_EQ(v[0], c.first);
    }
    EXPECT_TRUE(parseSeparatedValues("10 20 30", nullptr, nullptr, nullptr)) << "every output may be null";

    const std::vector<SpotReference> table = spotReferenceTable();
    ASSERT_EQ(table.size(), 3u) << "bad lines are skipped, duplicates kept";
    EXPECT_EQ(table[0].name, "PANTONE 185 C");
    EXPECT_EQ(table[0].code, "PANTONE^185^C");
    EXPECT_FLOAT_EQ(table[0].values[1], 91);
    EXPECT_FLOAT_EQ(table[1].lab[0], 1);

    // Loading again with the file gone must empty the table rather than keep the old rows. The
    // folder is then reset because later tests in this process share it.
    fs::remove(reference);
    loadPantoneReference();
    EXPECT_TRUE(spotReferenceTable().empty());
    setViewerResourcesFolder("");
}
