/*
 * Checks where the program's folders land, which of them get created on the way, and in which
 * order profile files are searched for. The fixture points ORVANE_DATA_ROOT at a fresh folder, so
 * expected paths are built from root; one test removes that variable to reach the XDG rules
 * instead. ProfileLookup adds a working folder and two resource folders on top, which are state of
 * the whole process and are put back after each test. The text helpers need no folders and are
 * tested without the fixture.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/Folders.h"
#include "support/ReadsAtExit.h"
#include "support/TempRoot.h"

using namespace orvane;
namespace fs = std::filesystem;

// Each test gets its own data root, so what one creates another cannot see.
class Folders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name becomes the folder's name, which keeps the tests' roots apart.
        root = test::freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        env.emplace("ORVANE_DATA_ROOT", root.string());
    }
    fs::path root;
    // Optional, so that a test can drop the setting before the fixture ends.
    std::optional<test::ScopedEnv> env;
};

TEST_F(Folders, programDataPathCreatesWhatItNames)
{
    EXPECT_EQ(getProgramDataPath(), root.string() + "/ProgramData/");
    EXPECT_FALSE(fs::exists(root / "ProgramData")); // no sub-path: nothing created

    std::string logs;
    // With true the last part is taken as a file name, so only its parent OV is made; with false,
    // as below, the whole path is a folder, is created and ends in a slash.
    makeProgramDataPath(logs, "OV/logs", true);
    EXPECT_EQ(logs, root.string() + "/ProgramData/OV/logs");
    EXPECT_TRUE(fs::is_directory(root / "ProgramData/OV"));
    EXPECT_FALSE(fs::exists(root / "ProgramData/OV/logs"));

    EXPECT_EQ(getProgramDataPath("OV/Verification", false), root.string() + "/ProgramData/OV/Verification/");
    EXPECT_TRUE(fs::is_directory(root / "ProgramData/OV/Verification"));

    // A time stamp's colons would be illegal in a Windows name and are replaced.
    EXPECT_EQ(getProgramDataPath("OV/run 10:15.log", true), root.string() + "/ProgramData/OV/run 10_15.log");
}

TEST_F(Folders, colonInTheRootIsKept)
{
    const fs::path colonRoot = root / "a:b";
    // Hides the fixture's setting until the end of this test. The colon in the root has to survive
    // because replacing it would name another folder, while colons in the parts added below it
    // turn into underscores.
    test::ScopedEnv other("ORVANE_DATA_ROOT", colonRoot.string());
    EXPECT_EQ(getProgramDataPath("OV/x:y", false), colonRoot.string() + "/ProgramData/OV/x_y/");
    EXPECT_TRUE(fs::is_directory(colonRoot / "ProgramData/OV/x_y"));
    EXPECT_EQ(getAppDataPath("c:d"), colonRoot.string() + "/LocalAppData/QVL Color Software/c_d/");
}

TEST_F(Folders, userDataTempAndDownloads)
{
    const std::string userRoot = root.string() + "/LocalAppData/QVL Color Software/";
    EXPECT_EQ(getAppDataPath("OV Sivane Desktop"), userRoot + "OV Sivane Desktop/");
    EXPECT_EQ(getAppDataPath("OV Desktop", "colorSortedLists.txt", true), userRoot + "OV Desktop/colorSortedLists.txt");
    EXPECT_TRUE(fs::is_directory(userRoot + "OV Desktop"));
    EXPECT_EQ(getTempFolder("print", false), userRoot + "tmp/print/");
    // As a file name ".." is appended unchanged and without a slash. The path then leads from tmp
    // back to userRoot, which the next check confirms by comparing the folders themselves and not
    // their spelling.
    EXPECT_EQ(getTempFolder("..", true), userRoot + "tmp/..");
    EXPECT_TRUE(fs::equivalent(getTempFolder("..", true), userRoot));
    // A Windows-1252 folder name lands as UTF-8.
    EXPECT_EQ(getAppDataPath("caf\xE9"), userRoot + "caf\xC3\xA9/");

    EXPECT_EQ(getDownloadsPath(), root.string() + "/Downloads/");
    std::string downloads;
    getDownloadsFolder(downloads, "Orvane");
    EXPECT_EQ(downloads, root.string() + "/Downloads/Orvane/");
    EXPECT_TRUE(fs::is_directory(root / "Downloads/Orvane"));

    EXPECT_EQ(getSystemColorDirectory(), root.string() + "/icc/");
    EXPECT_EQ(getSystemTempFolder(), root.string() + "/Temp/");
}

TEST_F(Folders, withoutDataRootFollowXdg)
{
    env.reset();
    // An empty optional removes the variable, so the XDG and HOME values set below decide.
    test::ScopedEnv noRoot("ORVANE_DATA_ROOT", std::nullopt);
    const fs::path home = root / "home";
    test::ScopedEnv homeEnv("HOME", home.string());
    test::ScopedEnv data("XDG_DATA_HOME", (root / "xdg-data").string());
    test::ScopedEnv config("XDG_CONFIG_HOME", (root / "xdg-config").string());
    test::ScopedEnv tmp("TMPDIR", (root / "t").string());

    EXPECT_EQ(getProgramDataPath(), root.string() + "/xdg-data/orvane/");
    EXPECT_EQ(getAppDataPath("x"), root.string() + "/xdg-data/QVL Color Software/x/");
    EXPECT_EQ(getSystemColorDirectory(), root.string() + "/xdg-data/icc/");
    EXPECT_EQ(getSystemTempFolder(), root.string() + "/t/");
    EXPECT_EQ(getDownloadsPath(), home.string() + "/Downloads/");

    // The file in the XDG config folder takes precedence over the plain Downloads folder used just
    // before. Its $HOME is replaced by the HOME set above.
    test::writeFile(root / "xdg-config/user-dirs.dirs", "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    EXPECT_EQ(getDownloadsPath(), home.string() + "/Fetched/");

    // A relative XDG value is ignored, as the XDG rules ask.
    test::ScopedEnv relative("XDG_DATA_HOME", "relative/dir");
    // The lookup falls back to .local/share under HOME, not to the absolute XDG value that was set
    // earlier in this test.
    EXPECT_EQ(getProgramDataPath(), home.string() + "/.local/share/orvane/");
}

TEST(FolderText, cleanPathAndComponents)
{
    // The rows show which colons stay: one in second place, as in "C:" or "a:b", and the one
    // before "//" in a URL. In "/root/a:b" the only colon stands further along and is replaced,
    // and so is the port's colon in the URL.
    const std::pair<const char*, const char*> rows[] = {
        {"C:/logs/10:15:00.log", "C:/logs/10_15_00.log"},
        {"/root/a:b", "/root/a_b"},
        {"a:b:c", "a:b_c"},
        {"http://host:80/x", "http://host_80/x"},
        {"", ""},
    };
    for (const auto& [text, cleaned] : rows) {
        SCOPED_TRACE(text);
        // The cast picks the overload that returns a new text; the call on inPlace below picks the
        // one that changes its argument. Both must agree on each row.
        EXPECT_EQ(cleanPath(std::string_view(text)), cleaned);
        std::string inPlace = text;
        cleanPath(inPlace);
        EXPECT_EQ(inPlace, cleaned);
    }

    using List = std::vector<std::string>;
    // The old element shows that the list is replaced, not added to.
    List parts{"stale"};
    // A doubled slash gives an empty part, a closing slash gives none, and a leading slash, as in
    // "/a" below, gives an empty first part.
    EXPECT_TRUE(splitPathComponents("C:/a//b/", parts));
    EXPECT_EQ(parts, (List{"C:", "a", "", "b"}));
    EXPECT_TRUE(splitPathComponents("/a", parts));
    EXPECT_EQ(parts, (List{"", "a"}));
    // Empty text returns false and still clears the list, so no parts of the previous call stay
    // behind.
    EXPECT_FALSE(splitPathComponents("", parts));
    EXPECT_TRUE(parts.empty());
    EXPECT_FALSE(splitPathComponents(nullptr, parts));
}

TEST_F(Folders, createFolderTree)
{
    const fs::path file = root / "exists.txt";
    test::writeFile(file, "x");
    // A file that already exists counts as success. With true the last part is a file name and is
    // never created itself, as p/q/r.txt shows below.
    EXPECT_TRUE(createFolderTree(file.c_str(), true));
    EXPECT_FALSE(createFolderTree(nullptr, false));
    EXPECT_TRUE(createFolderTree((root / "p/q/r.txt").c_str(), true));
    EXPECT_TRUE(fs::is_directory(root / "p/q"));
    EXPECT_FALSE(fs::exists(root / "p/q/r.txt"));
    EXPECT_TRUE(createFolderTree((root / "s/t").c_str(), false));
    EXPECT_TRUE(fs::is_directory(root / "s/t"));
}

// Profile lookup runs relative to the working folder: run in a fresh one.
class ProfileLookup : public Folders {
protected:
    void SetUp() override
    {
        // Has to come first: it sets root, from which the paths below are built.
        Folders::SetUp();
        oldCwd = fs::current_path();
        work = root / "work";
        fs::create_directories(work);
        // The working folder belongs to the whole process, so TearDown has to restore it or later
        // tests would run inside this test's folder.
        fs::current_path(work);
        setViewerResourcesFolder((root / "viewer").string());
        setAppResourcesFolder((root / "app").string());
    }
    void TearDown() override
    {
        fs::current_path(oldCwd);
        setViewerResourcesFolder("");
        setAppResourcesFolder("");
    }
    fs::path oldCwd, work;
};

// The files are added from the weakest place to the strongest and none is removed, so each check
// shows that the new place wins over those before it.
TEST_F(ProfileLookup, candidateOrder)
{
    // With no file anywhere the answer is still a path, in the colour folder, though nothing
    // exists there. A caller can't take a returned path as proof of a file.
    EXPECT_EQ(findProfileFile("none.icc"), root.string() + "/icc/none.icc");
    EXPECT_TRUE(fs::is_directory(root / "ProgramData/QVL/Profiles")); // the shared candidate's folder is made

    test::writeFile(root / "ProgramData/QVL/Profiles/p.icc", "x");
    EXPECT_EQ(findProfileFile("p.icc"), root.string() + "/ProgramData/QVL/Profiles/p.icc");
    test::writeFile(root / "app/Support/Profiles/p.icc", "x");
    EXPECT_EQ(findProfileFile("p.icc"), root.string() + "/app/Support/Profiles/p.icc");
    test::writeFile(root / "app/p.icc", "x");
    EXPECT_EQ(findProfileFile("p.icc"), root.string() + "/app/p.icc");
    test::writeFile(root / "viewer/Support/Profiles/p.icc", "x");
    EXPECT_EQ(findProfileFile("p.icc"), root.string() + "/viewer/Support/Profiles/p.icc");
    test::writeFile(root / "viewer/p.icc", "x");
    EXPECT_EQ(findProfileFile("p.icc"), root.string() + "/viewer/p.icc");
    test::writeFile(work / "Support/Profiles/Default/p.icc", "x");
    // A hit below the working folder comes back as a relative path, so it holds only while that
    // folder stays current.
    EXPECT_EQ(findProfileFile("p.icc"), "./Support/Profiles/Default/p.icc");
}

TEST_F(ProfileLookup, standardProfiles)
{
    // Nothing anywhere: CMYK falls to the second choice's untested colour-folder path.
    EXPECT_EQ(getStandardProfilePath(fourCharCode("CMYK")), root.string() + "/icc/SWOP2006_Coated3v2.icc");
    // Once the first choice exists it wins over the second choice's fallback path.
    test::writeFile(root / "icc/CGATS21_CRPC6.icc", "x");
    EXPECT_EQ(getStandardProfilePath(fourCharCode("CMYK")), root.string() + "/icc/CGATS21_CRPC6.icc");
    EXPECT_EQ(getDefaultCmykProfilePath(), root.string() + "/icc/CGATS21_CRPC6.icc");

    // Code 0 leads to the OVS profile. With no file found the answer ends in .icm, yet the .icc
    // file written next is found too, so both endings are tried.
    EXPECT_EQ(getStandardProfilePath(0), root.string() + "/icc/OVS.icm");
    test::writeFile(root / "viewer/OVS.icc", "x");
    EXPECT_EQ(getStandardProfilePath(fourCharCode("OVS ")), root.string() + "/viewer/OVS.icc");
    test::writeFile(root / "viewer/QVL RGB.icm", "x");
    EXPECT_EQ(getStandardProfilePath(fourCharCode("RGB ")), root.string() + "/viewer/QVL RGB.icm");

    EXPECT_EQ(getLabProfilePath(), root.string() + "/icc/QVL Lab.icm");
    test::writeFile(root / "app/QVL Lab.icc", "x");
    EXPECT_EQ(getLabProfilePath(), root.string() + "/app/QVL Lab.icc");
    EXPECT_EQ(getStandardProfilePath(fourCharCode("Lab ")), root.string() + "/app/QVL Lab.icc");
}

TEST_F(ProfileLookup, namesDifferingInCaseAreFound)
{
    test::writeFile(root / "viewer/ovs.ICC", "x");
    // The result carries the spelling on disk, not the one asked for, so it can be opened on a
    // file system that tells case apart.
    EXPECT_EQ(findProfileFile("OVS.icc"), root.string() + "/viewer/ovs.ICC");
    test::writeFile(root / "icc/swop2006_coated3v2.ICC", "x");
    EXPECT_EQ(findProfileFile("SWOP2006_Coated3v2.icc"), root.string() + "/icc/swop2006_coated3v2.ICC");
}

TEST(FoldersDeathTest, readableWhileTheProcessExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: the folders' state not yet made
    // The length keeps the text out of the string's own small buffer, so reading a string already
    // destroyed would touch freed memory.
    const std::string folder = "/a/resources/folder/long/enough/to/live/on/the/heap";
    const auto setUp = [&] {
        setViewerResourcesFolder(folder);
        setAppResourcesFolder(folder);
    };
    // Captures the text by value, so the check has its own copy to compare with.
    const auto read = [folder] { return viewerResourcesFolder() == folder && appResourcesFolder() == folder; };
    EXPECT_EXIT(test::readWhileExiting(setUp, read), ::testing::ExitedWithCode(0), "");
}
