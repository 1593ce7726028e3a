/*
 * Checks how a path's text splits into folder, file name and query and is put together again, how
 * text moves between UTF-8, Windows-1252 and UTF-16, and how files are copied, found and deleted.
 * The split also looks at the disk, so a name with a dot counts as a file name or as part of the
 * folder depending on whether a folder of that name exists. Tests that touch files build them
 * under a folder from test::freshDir. The CopyFile fixture writes its source anew before each of
 * its tests and keeps the same bytes in memory, so target and source can both be compared with
 * them.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/Path.h"
#include "support/TempRoot.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// The parts expected of one text. A last part without a dot is taken as folder, so
// "C:/data/proofs" lands there whole, with no slash added and the three name fields empty.
struct SplitRow {
    const char* text;
    const char* folder;
    const char* fileName;
    const char* baseName;
    // Starts at the last dot and includes it: "archive.tar.gz" gives ".gz" and leaves
    // "archive.tar" as base name. A leading dot counts too, so ".hidden" is all extension with an
    // empty base name.
    const char* extension;
    const char* query;
};

// None of these names exists, so the split sees only the text.
const SplitRow kSplits[] = {
    {"", "", "", "", "", ""},
    {"C:\\data\\proof.tif", "C:/data/", "proof.tif", "proof", ".tif", ""},
    {"C:/data/proofs", "C:/data/proofs", "", "", "", ""},
    {"C:/data/my.folder", "C:/data/", "my.folder", "my", ".folder", ""},
    {"C:file.txt", "C:", "file.txt", "file", ".txt", ""},
    {"C:/data/x.y/", "C:/data/x.y/", "", "", "", ""},
    {"archive.tar.gz", "", "archive.tar.gz", "archive.tar", ".gz", ""},
    {".hidden", "", ".hidden", "", ".hidden", ""},
    {"a/../b/c.txt", "a/../b/", "c.txt", "c", ".txt", ""},
    {"./readme", "./readme", "", "", "", ""},
    {"http://host/dir/img.png?x=1&y=2", "http://host/dir/", "img.png", "img", ".png", "?x=1&y=2"},
    {"http://host/a?b?c", "http://host/a", "", "", "", "?b?c"},
    {"\\\\server\\share\\f.icc", "//server/share/", "f.icc", "f", ".icc", ""},
    // The split does not know URLs: a bare host with a dot looks like a file.
    {"http://www.host.com", "http://", "www.host.com", "www.host", ".com", ""},
};

} // namespace

TEST(myPath, splitsTextIntoParts)
{
    for (const SplitRow& row : kSplits) {
        SCOPED_TRACE(row.text);
        const myPath path(row.text);
        EXPECT_EQ(path.folder, row.folder);
        EXPECT_EQ(path.fileName(), row.fileName);
        EXPECT_EQ(path.baseName(), row.baseName);
        EXPECT_EQ(path.extension(), row.extension);
        EXPECT_EQ(path.query, row.query);
        EXPECT_EQ(path.fullPath(), path.folder + path.fileName());
        // The given text keeps its backslashes and its query, though the parts have forward
        // slashes and the full path has no query.
        EXPECT_EQ(path.givenText(), row.text);
    }
    EXPECT_EQ(myPath("http://host/dir/img.png?x=1&y=2").fullPath(), "http://host/dir/img.png");
    EXPECT_FALSE(myPath("").exists());
}

TEST(myPath, existingFolderWithDotHasNoFilePartUnlessForced)
{
    // The folder has to exist before the split: "C:/data/my.folder" in the table, which does not
    // exist, gives the file name "my.folder".
    const fs::path dir = test::freshDir("dotted") / "my.folder";
    fs::create_directories(dir);
    const myPath folder(dir.string());
    EXPECT_EQ(folder.folder, dir.string());
    EXPECT_EQ(folder.fileName(), "");

    myPath forced;
    // Set before split(), which reads it: the last part then becomes the file name although a
    // folder of that name is on the disk.
    forced.forceFile = true;
    forced.split(dir.c_str());
    EXPECT_EQ(forced.fileName(), "my.folder");
    EXPECT_EQ(forced.extension(), ".folder");

    forced.parse(dir.string()); // a parse resets the flag
    EXPECT_FALSE(forced.forceFile);
    EXPECT_EQ(forced.fileName(), "");
}

TEST(myPath, hostOfUrls)
{
    const std::pair<const char*, const char*> rows[] = {
        {"http://host/dir/img.png?x=1&y=2", "host/"},
        {"http://server/proofs/a.tif", "server/"},
        {"https://host", "host"},
        {"https://h/", "h/"},
        {"http://", ""},
        {"file:///home/a.tif", ""},
        {"C:/data/a.tif", "localhost/"},
        {"HTTP://host/", "localhost/"},
    };
    for (const auto& [text, host] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(myPath(text).host(), host);
    }
}

TEST(myPath, setterRebuildsAndKeepsGivenText)
{
    // The setters change the parts and the full path; givenText() stays what the constructor
    // received.
    myPath path("C:/p/a.icc");
    path.setExtension(".icm");
    EXPECT_EQ(path.fullPath(), "C:/p/a.icm");
    EXPECT_EQ(path.givenText(), "C:/p/a.icc");

    path.setBaseName("b");
    EXPECT_EQ(path.fullPath(), "C:/p/b.icm");
    // The folder is normalized on the way in: "D:\q" becomes "D:/q/". Without the added slash the
    // full path would run together as "D:/qb.icm".
    path.setFolder("D:\\q");
    EXPECT_EQ(path.fullPath(), "D:/q/b.icm");
    EXPECT_EQ(path.folder, "D:/q/");

    // Only the file name is escaped; the space in "my dir" stays.
    myPath spaced("C:/my dir/my file.txt");
    spaced.escapeSpaces();
    EXPECT_EQ(spaced.fullPath(), "C:/my dir/my%20file.txt");

    myPath slashes("C:/p/a.icc");
    // Changes the stored folder as well as the full path, so the two still agree afterwards.
    slashes.useBackslashes();
    EXPECT_EQ(slashes.fullPath(), "C:\\p\\a.icc");
    EXPECT_EQ(slashes.folder, "C:\\p\\");
    EXPECT_EQ(slashes.fileName(), "a.icc");
}

TEST(PathText, normalizeAndJoin)
{
    EXPECT_EQ(normalizeFolderPath("C:\\data"), "C:/data/");
    EXPECT_EQ(normalizeFolderPath(std::string("C:/data/")), "C:/data/");
    // A null folder counts as an empty one. The cast gives the null the type of a C string.
    EXPECT_EQ(normalizeFolderPath(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(normalizeFolderPath(""), "");
    EXPECT_EQ(joinPath("C:/data", "f.txt"), "C:/data/f.txt");
    EXPECT_EQ(joinPath("C:\\data\\", "f.txt"), "C:/data/f.txt");
    // An empty folder adds no slash, which would turn the relative "f.txt" into "/f.txt" at the
    // root.
    EXPECT_EQ(joinPath("", "f.txt"), "f.txt");
    EXPECT_EQ(joinPath("C:/data", "f.txt?v=2"), "C:/data/f.txt");

    std::string text = "a\\b/c";
    replaceSeparators(text, '|');
    EXPECT_EQ(text, "a|b|c");
}

TEST(myPath, createFoldersResolvesDotDotWithoutMakingTheSkippedLevel)
{
    const fs::path root = test::freshDir("create");
    // The level "y" does not exist. ".." is resolved in the text before folders are made, so
    // "x/y/../z/" creates only "x" and "x/z".
    myPath path(root.string() + "/x/y/../z/");
    EXPECT_TRUE(path.createFolders());
    EXPECT_TRUE(fs::is_directory(root / "x" / "z"));
    EXPECT_FALSE(fs::exists(root / "x" / "y"));
    EXPECT_EQ(path.fullPath(), root.string() + "/x/z/");
    EXPECT_EQ(path.components().back(), "z/"); // as split, before ".." is resolved

    const fs::path oldCwd = fs::current_path();
    // Were the URL taken for a relative path, a folder "http:" would appear in the working folder.
    // Moving there first makes that visible under root.
    fs::current_path(root);
    myPath url("http://host/dir/");
    EXPECT_FALSE(url.createFolders());
    EXPECT_EQ(url.fullPath(), "http://host/dir/");
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(oldCwd);
    EXPECT_FALSE(fs::exists(root / "http:"));

    EXPECT_TRUE(createFolder(root.string(), "sub"));
    EXPECT_TRUE(fs::is_directory(root / "sub"));
    EXPECT_TRUE(myPath(root.string() + "/sub").exists());
}

TEST(myPath, existsAndIsFile)
{
    const fs::path root = test::freshDir("exists");
    test::writeFile(root / "a.txt", "x");
    test::writeFile(root / "noext", "x");
    EXPECT_TRUE(myPath((root / "a.txt").string()).isFile());
    EXPECT_FALSE(myPath((root / "noext").string()).isFile()); // no extension
    EXPECT_TRUE(myPath((root / "noext").string()).exists());
    EXPECT_FALSE(myPath((root / "missing.txt").string()).exists());
    // The query is not part of the file name.
    EXPECT_TRUE(myPath((root / "a.txt").string() + "?v=1").isFile());
    EXPECT_TRUE(fileExists((root / "a.txt").string()));
}

// The encoding is chosen for the whole text, not for each byte: "\xE9" alone is read as
// Windows-1252, but the same byte in a text taken as UTF-8 becomes U+FFFD.
TEST(WideText, chooseUtf8OrWindows1252)
{
    EXPECT_EQ(toWideString(""), u"");
    EXPECT_EQ(toWideString("abc"), u"abc");
    EXPECT_EQ(toWideString("\xC3\xA9"), u"\u00E9");         // é in UTF-8: one character
    EXPECT_EQ(toWideString("\xE9"), u"\u00E9");             // é in Windows-1252
    EXPECT_EQ(toWideString("\x80 \x9F"), u"\u20AC \u0178"); // the 1252 block that differs from Latin-1
    EXPECT_EQ(toWideString("caf\xE9 \xC3\xA9"), u"caf\uFFFD \u00E9"); // mostly UTF-8 wins; the stray byte is replaced
    EXPECT_EQ(toWideString("\xF0\x9F\x8E\xA8"), u"\U0001F3A8");        // a surrogate pair
    // The length 3 is given because a string built from the bare literal would already end at the
    // zero.
    EXPECT_EQ(toWideString(std::string("a\0b", 3)), u"a");             // up to the first zero
    // An encoded surrogate and a cut sequence are no UTF-8: read as 1252.
    EXPECT_EQ(toWideString("\xED\xA0\x80\xE2\x82"), u"\u00ED\u00A0\u20AC\u00E2\u201A");
}

TEST(WideText, backToUtf8ReplacesUnpairedSurrogates)
{
    EXPECT_EQ(wideToUtf8(u""), "");
    EXPECT_EQ(wideToUtf8(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(wideToUtf8(u"\U0001F3A8"), "\xF0\x9F\x8E\xA8");
    EXPECT_EQ(wideToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(wideToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    for (const char* text : {"plain", "\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC"})
        EXPECT_EQ(wideToUtf8(toWideString(text)), text);
}

TEST(FileAccess, windows1252NameOpensTheUtf8File)
{
    const fs::path root = test::freshDir("ansi");
    // A lone E9 byte is not valid UTF-8, so the name is read as Windows-1252 and the file appears
    // on the disk under the UTF-8 spelling, C3 A9.
    const std::string ansiName = root.string() + "/caf\xE9.txt";
    std::FILE* file = fileOpenUtf8(ansiName.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("x", file);
    std::fclose(file);
    EXPECT_TRUE(fs::exists(root / "caf\xC3\xA9.txt"));
    EXPECT_EQ(fileAccessUtf8((root.string() + "/caf\xC3\xA9.txt").c_str(), 4), 0);

    FileStatus status;
    EXPECT_EQ(fileStatUtf8(root.c_str(), &status), 0);
    // The mask keeps the file type bits of the mode; 0x4000 marks a directory.
    EXPECT_EQ(status.mode & 0xF000, 0x4000u);
    EXPECT_EQ(fileStatUtf8((root.string() + "/none").c_str(), &status), -1);
    EXPECT_EQ(fileAccessUtf8(nullptr, 0), -1);
    EXPECT_EQ(fileOpenUtf8((root.string() + "/none").c_str(), "rb"), nullptr);
}

class CopyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test::freshDir("copy");
        source = root / "source.bin";
        // The size, 2109497 bytes, is odd, so the last read into a buffer of even size is a
        // partial one.
        content.resize((1u << 20) * 2 + 12345); // more than the copy buffer
        // i * 31 alone repeats every 256 bytes, and swapped blocks would look alike. Adding i / 7
        // stretches the period to 1792 bytes, which divides no power of two, so a misplaced block
        // of such a size shows.
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + i / 7);
        test::writeFile(source, content);
    }
    fs::path root, source;
    std::string content;
};

TEST_F(CopyFile, copiesEveryByte)
{
    const fs::path target = root / "target.bin";
    test::writeFile(target, std::string(5u << 20, 'x')); // a longer old target is cut
    // The target comes first, the source second.
    EXPECT_TRUE(copyFile(target.c_str(), source.c_str()));
    EXPECT_EQ(test::readFile(target), content);
}

// The same file under another spelling must not be emptied before it is read.
TEST_F(CopyFile, sameFileUnderAnotherSpellingKeepsItsBytes)
{
    fs::create_symlink(source, root / "link.bin");
    // A hard link has a resolved path of its own, so comparing paths would miss it; only the
    // file's identity tells that both are one.
    fs::create_hard_link(source, root / "hard.bin");
    const std::string spellings[] = {root.string() + "/./source.bin", root.string() + "//source.bin",
                                     (root / "link.bin").string(), (root / "hard.bin").string(),
                                     root.string() + "/sub/../source.bin"};
    // "sub/.." is resolved through the real folder, so it must exist before the copies start.
    fs::create_directories(root / "sub");
    for (const std::string& target : spellings) {
        SCOPED_TRACE(target);
        // Copying a file onto itself counts as success and leaves it as it was.
        EXPECT_TRUE(copyFile(target.c_str(), source.c_str()));
        EXPECT_EQ(test::readFile(source), content);
    }
    EXPECT_TRUE(copyFile(source.c_str(), source.c_str()));
    EXPECT_EQ(test::readFile(source), content);
}

TEST_F(CopyFile, failuresAreReported)
{
    const fs::path target = root / "kept.bin";
    // The old bytes show that a missing source is noticed before the target is emptied.
    test::writeFile(target, "old");
    EXPECT_FALSE(copyFile(target.c_str(), (root / "missing.bin").c_str()));
    EXPECT_EQ(test::readFile(target), "old");
    EXPECT_FALSE(copyFile((root / "no/such/folder/t.bin").c_str(), source.c_str()));
    // /dev/full accepts the open and fails every write: a short write is a failure.
    if (::access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(copyFile("/dev/full", source.c_str()));
        // Three bytes can sit in an output buffer until it is flushed or closed, so the write
        // error may surface only there, and must still be reported.
        const fs::path small = root / "small.txt";
        test::writeFile(small, "abc");
        EXPECT_FALSE(copyFile("/dev/full", small.c_str()));
    }
}

TEST(DeleteFolders, removeTreesAndReportMissingOnes)
{
    const fs::path root = test::freshDir("delete");
    test::writeFile(root / "a/b/c.txt", "x");
    deleteFolderTree((root / "a").string());
    EXPECT_FALSE(fs::exists(root / "a"));
    deleteFolderTree((root / "a").string()); // silent when missing

    test::writeFile(root / "d/e.txt", "x");
    // Unlike deleteFolderTree, this answers whether there was something to remove: true here,
    // false once the folder is gone.
    EXPECT_TRUE(shellFileOperation((root / "d").string()));
    EXPECT_FALSE(fs::exists(root / "d"));
    EXPECT_FALSE(shellFileOperation((root / "d").string()));
}

TEST(FileAccess, findFileIgnoringCase)
{
    const fs::path root = test::freshDir("case");
    test::writeFile(root / "Splash.PNG", "x");
    EXPECT_EQ(findFileIgnoringCase((root / "Splash.PNG").string()), (root / "Splash.PNG").string());
    // The answer carries the spelling on the disk, not the one asked for.
    EXPECT_EQ(findFileIgnoringCase((root / "splash.png").string()), (root / "Splash.PNG").string());
    EXPECT_EQ(findFileIgnoringCase((root / "other.png").string()), "");
    // A missing folder gives the empty text too, as a missing file does.
    EXPECT_EQ(findFileIgnoringCase((root / "missing/splash.png").string()), "");
    EXPECT_EQ(findFileIgnoringCase(root.string() + "/"), root.string() + "/"); // exists as it is
}
