/*
 * Exercises a file object against real files in temporary folders: path texts, moves, streams,
 * type detection, deletion, shortcuts and the profile chooser. One object usually serves a whole
 * test, with setPath aiming it at the next file before the operation under test. Results are
 * checked on disk as well as through the returned code, so a call that reports an error must also
 * have left the files alone. Stream calls need create and then openUpdate, or openRead, first. The
 * chooser dialog is a callback that stays installed until it is replaced.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ColourTestUtil.h"
#include "colour/UUFile.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::freshDir;
using test::readFile;
using test::writeFile;

TEST(UUFile, pathTexts)
{
    UUFile f;
    EXPECT_STREQ(f.className, "UUFile_Win");
    std::string folder, name, joined;
    f.splitPath("C:\\folder\\file.icc", &folder, &name);
    EXPECT_EQ(folder, "C:\\folder\\");
    EXPECT_EQ(name, "file.icc");
    // With no separator, the whole text comes back as both folder and name; the folder is not
    // empty in that case.
    f.splitPath("file.icc", &folder, &name);
    EXPECT_EQ(folder, "file.icc");
    EXPECT_EQ(name, "file.icc");
    f.splitPath(nullptr, &folder, &name);
    EXPECT_EQ(folder + name, "");

    f.joinPath("/data/profiles", "x.icc", joined);
    EXPECT_EQ(joined, "/data/profiles/x.icc");
    // Backslashes become forward slashes, and a folder that already ends in one gets no second
    // separator.
    f.joinPath("C:\\data\\", "x.icc", joined);
    EXPECT_EQ(joined, "C:/data/x.icc");
    f.joinPath("", "x.icc", joined);
    EXPECT_EQ(joined, "x.icc");

    std::string ext;
    f.getExtension("/a.b/name.icm", ext);
    EXPECT_EQ(ext, ".icm");
    // The dot in the folder "a.b" must not count: the extension is looked for in the last path
    // component only.
    f.getExtension("/a.b/name", ext);
    EXPECT_EQ(ext, "");
    f.setPath("/a/b/name.tar.gz");
    // Null makes the call work on the object's own name. Only the last extension goes, so
    // "name.tar.gz" becomes "name.tar".
    f.stripExtension(nullptr);
    EXPECT_EQ(f.name, "name.tar");

    // The slash stays as it is, so a whole path can be escaped in one call, while "~" is escaped
    // to %7E.
    f.urlEscape("a b~Z9/&", joined);
    EXPECT_EQ(joined, "a%20b%7EZ9/%26");

    const std::string pair[2] = {"/one/first.txt", "/two/"};
    f.setPathPair(pair);
    EXPECT_EQ(f.path, "/one/first.txt");  // the second has no name
    EXPECT_EQ(f.hasPathPair, 1);
    f.setPath("/x");
    EXPECT_EQ(f.hasPathPair, 0);
}

TEST(UUFile, uniqueNamesAndMoves)
{
    const fs::path dir = freshDir("unique");
    writeFile(dir / "x.icc", "a");
    writeFile(dir / "x 1.icc", "b");
    UUFile f;
    std::string unique;
    // Both "x.icc" and "x 1.icc" exist, so 2 is the first free number; it goes before the
    // extension, after a space.
    f.makeUniquePath(dir.c_str(), "x.icc", unique);
    EXPECT_EQ(unique, (dir / "x 2.icc").string());

    // Moving into a folder that holds the name renames first, never overwrites.
    const fs::path target = dir / "target";
    fs::create_directories(target);
    writeFile(target / "x.icc", "old");
    f.setPath((dir / "x.icc").c_str());
    EXPECT_EQ(f.moveToFolder(target.c_str()), 0);
    EXPECT_EQ(readFile(target / "x.icc"), "old");
    EXPECT_EQ(readFile(target / "x 2.icc"), "a");  // "x 1.icc" is taken beside the file
    EXPECT_FALSE(fs::exists(dir / "x.icc"));

    f.setPath((dir / "x 1.icc").c_str());
    writeFile(dir / "taken.icc", "keep");
    EXPECT_NE(f.rename("taken.icc"), 0);
    EXPECT_EQ(readFile(dir / "taken.icc"), "keep");
    // The refused rename left the object on "x 1.icc", so this second try moves that same file, as
    // its content "b" shows.
    EXPECT_EQ(f.rename("free.icc"), 0);
    EXPECT_EQ(readFile(dir / "free.icc"), "b");
    f.setPath((dir / "free.icc").c_str());
    EXPECT_EQ(f.moveTo((dir / "new").c_str()), 0);  // one level made on the way
    EXPECT_TRUE(fs::exists(dir / "new/free.icc"));
}

TEST(UUFile, streamsReportTheirFailures)
{
    const fs::path dir = freshDir("streams");
    UUFile f;
    f.setPath((dir / "data.bin").c_str());
    ASSERT_EQ(f.create(), 0);
    EXPECT_EQ(f.write("abc", 3), kUUERR_fileNotOpen);  // create alone does not open for writing
    ASSERT_EQ(f.openUpdate(), 0);
    EXPECT_EQ(f.fill(8), 0);
    std::uint64_t size = 0;
    EXPECT_EQ(f.getSize(&size), 0);
    EXPECT_EQ(size, 8u);
    // These three bytes land at offset 0, so fill leaves the position at the start of its eight
    // zero bytes. The file stays 8 bytes long.
    EXPECT_EQ(f.write("xyz", 3), 0);
    EXPECT_EQ(f.close(), 0);
    // The explicit length 8 is needed because the string would otherwise end at its first zero
    // byte.
    EXPECT_EQ(readFile(dir / "data.bin"), std::string("xyz\0\0\0\0\0", 8));
    // The closed stream is reported even though the buffer is null as well.
    EXPECT_EQ(f.read(nullptr, 1), kUUERR_fileNotOpen);
    EXPECT_EQ(f.seek(0), kUUERR_fileNotOpen);

    f.setPath("");
    EXPECT_EQ(f.openRead(), kUUERR_fileNotOpen);
    f.setPath((dir / "missing").c_str());
    EXPECT_EQ(f.openRead(), kUUERR_fileNotOpen);

    writeFile(dir / "lines.txt", "one\r\n\r\ntwo");
    f.setPath((dir / "lines.txt").c_str());
    char lines[4][512];
    int count = -1;
    // The blank line is skipped and the last line counts without a line end, which makes two lines
    // out of three.
    EXPECT_EQ(f.readLines(4, lines, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(lines[1], "two");
    writeFile(dir / "long.txt", std::string(600, 'x') + "\nshort\n");
    f.setPath((dir / "long.txt").c_str());
    // A line of 600 characters does not fit a 512-byte row. The row keeps 511 characters and the
    // terminator, but the line is not counted and "short" is not reached, so count is 0 although
    // the call returns 0.
    EXPECT_EQ(f.readLines(4, lines, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::strlen(lines[0]), 511u);

    UUFile source, target;
    writeFile(dir / "src.bin", "0123456789");
    source.setPath((dir / "src.bin").c_str());
    ASSERT_EQ(source.openRead(), 0);
    target.setPath((dir / "dst.bin").c_str());
    ASSERT_EQ(target.create(), 0);
    ASSERT_EQ(target.openUpdate(), 0);
    // Copying starts at offset 4 of the source, and with 0 as the last value it runs to the end: 6
    // of the 10 bytes.
    EXPECT_EQ(target.copyFrom({&source, 4, 0}), 0);
    target.close();
    EXPECT_EQ(readFile(dir / "dst.bin"), "456789");
    // The target is closed by now, yet the missing source is what gets reported.
    EXPECT_EQ(target.copyFrom({nullptr, 0, 0}), kUUERR_invalidObject);
}

TEST(UUFile, fileTypes)
{
    const fs::path dir = freshDir("types");
    // The content decides for the first four rows, whose ".bin" name says nothing; the next two
    // have no known signature and are told by extension, in upper or lower case. Byte strings that
    // hold a zero are built with an explicit length so that they are not cut there.
    struct Row {
        const char* name;
        std::string bytes;
        int type;
    } const rows[] = {
        {"a.bin", std::string("\xFF\xD8\xFF\xE1", 4) + "0123456", 2},
        {"b.bin", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), 2},
        {"c.bin", "%PDF-1.4 xx", 3},
        {"d.bin", std::string("MM\x00*000000", 10), 1},
        {"e.TIFF", "0123456789", 1},
        {"f.png", "0123456789", 8},
        {"g.bin", "0123456789", 0},
        {"h.jpg", "012345678", 0},  // 9 bytes: too short to tell
    };
    UUFile f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(dir / row.name, row.bytes);
        EXPECT_EQ(f.getFileTypeOf((dir / row.name).c_str()), row.type);
    }
}

TEST(UUFile, deletionStaysInsideTheProgramsFolders)
{
    const fs::path own = fs::path(getTempFolder("cleanup"));
    writeFile(own / "a.ICC", "1");
    writeFile(own / "keep.txt", "2");
    writeFile(own / "sub/b.icc", "3");
    writeFile(own / "sub/.icc", "4");  // not longer than the suffix
    UUFile f;
    f.setPath(own.c_str());
    // The suffix is compared without regard to case and subfolders are searched too, but the
    // folders themselves stay.
    EXPECT_EQ(f.deleteMatching(".icc"), 0);
    EXPECT_FALSE(fs::exists(own / "a.ICC"));
    EXPECT_FALSE(fs::exists(own / "sub/b.icc"));
    EXPECT_TRUE(fs::exists(own / "sub/.icc"));
    EXPECT_TRUE(fs::exists(own / "keep.txt"));
    EXPECT_TRUE(fs::is_directory(own / "sub"));
    EXPECT_EQ(f.deleteAll(), 0);
    EXPECT_FALSE(fs::exists(own / "keep.txt"));

    // The home folder, the root, system folders and a way out by ".." are refused.
    const fs::path outside = freshDir("outside");
    writeFile(outside / "x.icc", "keep");
    writeFile(test::tempRoot() / "home/mine.icc", "keep");
    // The ".." entry starts inside the permitted folder, so a plain comparison of the path's
    // beginning would let it through.
    const std::string refused[] = {"/", "/etc", "/usr/share", std::getenv("HOME"), outside.string(),
                                   (own / "../../../../..").string(), "/tmp/x"};
    for (const std::string& p : refused) {
        SCOPED_TRACE(p);
        f.setPath(p.c_str());
        EXPECT_EQ(f.deleteAll(), kUUERR_fileNotOpen);
    }
    EXPECT_TRUE(fs::exists(outside / "x.icc"));
    EXPECT_TRUE(fs::exists(test::tempRoot() / "home/mine.icc"));
    // Deletion by suffix keeps to the same limits as deleteAll.
    f.setPath("/abcdef");
    EXPECT_EQ(f.deleteMatching(".icc"), kUUERR_fileNotOpen);
}

TEST(UUFile, foldersShortcutsAndTimes)
{
    const fs::path dir = freshDir("misc");
    UUFile f;
    f.setPath((dir / "made").c_str());
    EXPECT_EQ(f.makeFolder(), 0);
    EXPECT_TRUE(f.exists());
    f.setPath((dir / "no/such/deep").c_str());
    // One missing level is created, not a chain of them.
    EXPECT_EQ(f.makeFolder(), kUUERR_fileNotOpen);

    writeFile(dir / "target.icc", "t");
    f.setPath((dir / "target.icc").c_str());
    std::string link = (dir / "shortcut").string();
    // The suffix ".lnk" is added to the caller's string, which then names the file that was made.
    EXPECT_EQ(f.createShortcut(link), 0);
    EXPECT_EQ(link, (dir / "shortcut.lnk").string());
    EXPECT_EQ(readFile(link), "t");

    UUFileTime created, modified;
    EXPECT_EQ(f.getTimes(&created, &modified), 0);
    EXPECT_GE(modified.year, 2020);
    f.setPath((dir / "missing").c_str());
    // On failure both times are still filled in, with a fixed date in 1966, so callers must look
    // at the returned code.
    EXPECT_EQ(f.getTimes(&created, &modified), kUUERR_fileNotOpen);
    EXPECT_EQ(created.year, 1966);
    EXPECT_EQ(modified.minute, 45);
    // A missing file is an error here; it is not created.
    EXPECT_NE(f.touch(), 0);

    std::string colour;
    f.getColorFolder(colour);
    EXPECT_EQ(colour, getSystemColorDirectory());
}

TEST(UUFile, profileChooserChecksTheKind)
{
    const fs::path dir = freshDir("chooser");
    ASSERT_TRUE(test::makeCmykProfile(dir / "cmyk.icc", 3));
    UUFile f;
    std::string chosen;
    // An empty callback means there is no dialog to show, which counts as a cancelled choice.
    setProfileChooserDialog({});
    EXPECT_EQ(f.chooseProfile(0x01, chosen), kUUERR_userCanceled);
    std::string shownTitle;
    std::string answer = (dir / "cmyk.icc").string();
    // The answer is captured by reference, so later assignments to it change what the next dialog
    // returns.
    setProfileChooserDialog([&](const std::string& title, const std::string&, const std::string&, std::string& out) {
        shownTitle = title;
        out = answer;
        return true;
    });
    // The same CMYK file is refused for kind 0x01 and accepted for 0x02 and 0x100.
    EXPECT_EQ(f.chooseProfile(0x01, chosen), kUUERR_invalidProfile);
    EXPECT_EQ(shownTitle, "Choose a Profile");
    EXPECT_EQ(f.chooseProfile(0x02, chosen), 0);
    EXPECT_EQ(chosen, answer);
    EXPECT_EQ(f.chooseProfile(0x100, chosen), 0);
    answer = (dir / "missing.icc").string();
    EXPECT_EQ(f.chooseProfile(0x100, chosen), kUUERR_invalidProfile);
    answer.clear();
    // An empty path counts as cancelled even though the dialog returned true.
    EXPECT_EQ(f.chooseProfile(0x100, chosen), kUUERR_userCanceled);
    // The callback refers to local variables of this test, so it must be removed before they go
    // out of scope.
    setProfileChooserDialog({});
}

} // namespace
} // namespace orvane
