/*
 * Checks that a file is replaced or created as a whole or not at all, and that no temporary file
 * stays behind in either case. A full disk is imitated by a limit on file size, held by an object
 * in its own block so that the limit is gone before the next step writes in full. Further tests
 * cover the permission bits a file ends up with, links and special nodes at the target path, and
 * creation that refuses a name already taken. The umask belongs to the whole process, so the tests
 * that depend on it set it through a guard.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/ApplicationServices.h"
#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "support/FileSizeLimit.h"
#include "support/TempRoot.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// The mask 07777 keeps the set-id and sticky bits along with the permissions. A file that cannot
// be examined gives 0, which matches none of the modes expected here. stat follows links, so a
// link reports the mode of its target.
unsigned modeOf(const fs::path& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
}

// Temporary files are hidden names beside the target.
std::vector<std::string> hiddenFiles(const fs::path& dir)
{
    // The iterator leaves out "." and "..", so a name with a leading dot is a real hidden file.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename().string());
    return names;
}

// Setting a umask returns the previous one, which the destructor puts back. This also holds when
// an ASSERT leaves the test early, so later tests do not inherit the mask.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : myOld(::umask(mask)) {}
    ~ScopedUmask() { ::umask(myOld); }

private:
    mode_t myOld;
};

} // namespace

// Every writer of a kept file, the local string store included: a disk that
// fills up mid-write leaves the old file as it was, not truncated.
TEST(AtomicFile, aFailedWriteLeavesTheOldFileWhole)
{
    const std::string big(4000, 'n');
    // Written as "key,value" lines so that the same bytes also serve as a valid store file, in
    // which saveLocalString finds "key" to replace.
    const std::string old = "key,old value\r\nother,entry\r\n";
    struct Writer {
        const char* why;
        std::function<bool(const std::string& path)> write;
        // Marks the writer that takes a name and picks its own path, so it ignores the path passed
        // to it and the test must look in the store folder.
        bool inStore = false;
    };
    const Writer writers[] = {
        {"replaceFileAtomically", [&](const std::string& p) { return bool(replaceFileAtomically(p, big)); }},
        {"writeTextFile", [&](const std::string& p) { return writeTextFile(p, big + "\n"); }},
        {"writeLines", [&](const std::string& p) { return writeLines(p, {big, "x"}); }},
        {"writeBinaryFile",
         [&](const std::string& p) {
             return ApplicationServices::writeBinaryFile(p, reinterpret_cast<const unsigned char*>(big.data()),
                                                         big.size());
         }},
        {"saveLocalString", [&](const std::string&) { return saveLocalString("atomic.txt", "key", big.c_str()); },
         true},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.why);
        const fs::path dir = w.inStore ? fs::path(getProgramDataPath("OV/strings/atomic.txt", true)).parent_path()
                                       : test::freshDir("atomic");
        const fs::path file = dir / (w.inStore ? "atomic.txt" : "kept.txt");
        test::writeFile(file, old);
        // 0640 differs from the 0644 that a new file gets under the common umask 022, so the later
        // checks can tell a kept mode from a default one.
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        {
            // The new content is 4000 bytes or more, so every writer hits the 64-byte limit
            // partway through.
            test::ScopedFileSizeLimit full(64);
            EXPECT_FALSE(w.write(file.string()));
        }
        EXPECT_EQ(test::readFile(file), old);
        EXPECT_EQ(modeOf(file), 0640u);
        EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{}) << "the temporary file is removed";

        // A reader that has the old file open keeps reading the old bytes:
        // the new content is a new file, not the old one rewritten.
        std::ifstream reader(file, std::ios::binary);
        ASSERT_TRUE(w.write(file.string()));
        // The stream has read nothing up to here, so these bytes come from the old file itself,
        // which stays alive as long as it is open.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), old);
        // Not an exact size, because some writers add CR LF line ends, and the store adds the key
        // and keeps its other entry.
        EXPECT_GE(fs::file_size(file), big.size());
        EXPECT_EQ(modeOf(file), 0640u);
        EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
    }

    // Nothing stood there: a failed write leaves nothing.
    const fs::path dir = test::freshDir("atomic-new");
    {
        test::ScopedFileSizeLimit full(64);
        EXPECT_FALSE(replaceFileAtomically((dir / "new.txt").string(), big));
    }
    EXPECT_FALSE(fs::exists(dir / "new.txt"));
    // An empty folder rules out a leftover temporary file under any name, hidden or not.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(AtomicFile, aNewFileFollowsTheUmaskOrStaysPrivateAndAReplacedOneKeepsItsMode)
{
    // With this mask a shared file asked for with 0666 ends as 0640, and a private one asked for
    // with 0600 stays 0600.
    const ScopedUmask mask(027);
    struct Case {
        const char* why;
        unsigned oldMode; ///< 0: no file yet
        FileAccess access;
        unsigned expected;
    };
    // Creating a file with 0604 under this umask would give 0600, so the third case passes only if
    // the old mode is applied apart from the creation.
    const Case cases[] = {
        {"new shared file", 0, FileAccess::shared, 0640},
        {"new file holding logins", 0, FileAccess::ownerOnly, 0600},
        {"replaced file keeps an unusual mode", 0604, FileAccess::shared, 0604},
        {"replaced file keeps its mode even when asked private", 0644, FileAccess::ownerOnly, 0644},
        {"a private file stays private", 0600, FileAccess::shared, 0600},
    };
    const fs::path dir = test::freshDir("modes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path file = dir / "f";
        // Removing a file that is not there is no error, so the first round passes too. Without
        // this step a case marked as new would find the previous file and keep its mode.
        fs::remove(file);
        if (c.oldMode) {
            test::writeFile(file, "old");
            // chmod is not subject to the umask, so the file has exactly the mode named in the
            // case.
            ASSERT_EQ(::chmod(file.c_str(), c.oldMode), 0);
        }
        ASSERT_TRUE(replaceFileAtomically(file.string(), "new", c.access));
        EXPECT_EQ(test::readFile(file), "new");
        EXPECT_EQ(modeOf(file), c.expected);
    }
}

TEST(AtomicFile, linksStayLinksAndOtherNodesAreRefused)
{
    const fs::path dir = test::freshDir("nodes");
    test::writeFile(dir / "real.txt", "old");
    fs::create_directories(dir / "sub");
    fs::create_symlink(dir / "real.txt", dir / "absolute-link");
    // A relative target counts from the folder that holds the link, so this one leads to real.txt
    // above "sub", whatever the working directory is.
    fs::create_symlink("../real.txt", dir / "sub" / "relative-link");
    fs::create_symlink("made-by-link.txt", dir / "dangling-link");

    ASSERT_TRUE(replaceFileAtomically((dir / "absolute-link").string(), "one"));
    EXPECT_TRUE(fs::is_symlink(dir / "absolute-link"));
    EXPECT_EQ(test::readFile(dir / "real.txt"), "one");
    ASSERT_TRUE(replaceFileAtomically((dir / "sub" / "relative-link").string(), "two"));
    EXPECT_TRUE(fs::is_symlink(dir / "sub" / "relative-link"));
    EXPECT_EQ(test::readFile(dir / "real.txt"), "two");
    // The link's target does not exist yet; writing through the link makes that file and leaves
    // the link in place.
    ASSERT_TRUE(replaceFileAtomically((dir / "dangling-link").string(), "three"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling-link"));
    EXPECT_EQ(test::readFile(dir / "made-by-link.txt"), "three");
    ASSERT_TRUE(replaceFileAtomically((dir / "real.txt").string(), ""));
    EXPECT_EQ(fs::file_size(dir / "real.txt"), 0u) << "empty content is a file of its own";

    // Renaming over a pipe or a folder would replace the node itself.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    for (const char* name : {"pipe", "folder"}) {
        SCOPED_TRACE(name);
        const auto written = replaceFileAtomically((dir / name).string(), "x");
        ASSERT_FALSE(written);
        // A node of the wrong kind has its own error code, distinct from the ioFailed that a
        // missing folder gives below.
        EXPECT_EQ(written.error().code, Errc::unsupported);
    }
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));

    const auto missing = replaceFileAtomically((dir / "no" / "such" / "f.txt").string(), "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, Errc::ioFailed);
    EXPECT_FALSE(fs::exists(dir / "no")) << "the folder is not made";
    EXPECT_FALSE(replaceFileAtomically("", "x"));
    EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
}

// A file made once and never replaced: whatever already has the name stays
// as it is, a full disk leaves no file, and no temporary name is left behind.
TEST(AtomicFile, creatingAFileLeavesAnyExistingNameAlone)
{
    const ScopedUmask mask(022);
    const fs::path dir = test::freshDir("create");
    // The result has two levels: the outer one tells whether the operation failed, the inner bool
    // whether the file was made. A name already taken is no failure, so it gives a valid result
    // holding false.
    const auto created = createFileAtomically((dir / "key").string(), "secret", FileAccess::ownerOnly);
    ASSERT_TRUE(created);
    EXPECT_TRUE(*created);
    EXPECT_EQ(test::readFile(dir / "key"), "secret");
    EXPECT_EQ(modeOf(dir / "key"), 0600u);
    const auto shared = createFileAtomically((dir / "shared").string(), "");
    ASSERT_TRUE(shared);
    EXPECT_TRUE(*shared);
    EXPECT_EQ(modeOf(dir / "shared"), 0644u);

    test::writeFile(dir / "empty", "");
    // fs::exists follows links and would call this name free, so the refusal has to depend on the
    // name itself and not on what it points to.
    fs::create_symlink("nowhere", dir / "dangling-link");
    fs::create_directories(dir / "folder");
    for (const char* name : {"key", "empty", "dangling-link", "folder"}) {
        SCOPED_TRACE(name);
        const auto again = createFileAtomically((dir / name).string(), "other");
        ASSERT_TRUE(again);
        EXPECT_FALSE(*again);
    }
    EXPECT_EQ(test::readFile(dir / "key"), "secret");
    EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
    EXPECT_FALSE(fs::exists(dir / "nowhere")) << "the link's target is not made";
    EXPECT_TRUE(fs::is_directory(dir / "folder"));

    {
        // The text is 20 bytes long, so the limit of 4 stops the write after the file has been
        // started.
        test::ScopedFileSizeLimit full(4);
        const auto cut = createFileAtomically((dir / "big").string(), "more than four bytes");
        ASSERT_FALSE(cut);
        EXPECT_EQ(cut.error().code, Errc::ioFailed);
    }
    EXPECT_FALSE(fs::exists(dir / "big"));
    const auto missing = createFileAtomically((dir / "no" / "f").string(), "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, Errc::ioFailed);
    EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
}
