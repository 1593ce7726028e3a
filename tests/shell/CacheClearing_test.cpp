/*
 * Runs the clearing functions against real folders on disk and checks what is left. Each test
 * fills the temporary or the cache folder, makes its call and then looks at names and existence,
 * not at contents. Startup clearing deletes files on disk, while page clearing goes through the
 * current browser and leaves the folder's files in place, so the two carry opposite expectations.
 * Entries that must survive are written beside those that must go, since a clearing that deletes
 * too much would pass otherwise.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "ShellFakes.h"
#include "shell/CacheClearing.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ShellTest;

TEST_F(ShellTest, clearingTheTemporaryFolderKeepsProfilesAndConfigs)
{
    const fs::path temp = shellTempFolder();
    for (const char* folder : {"Profiles", "Configs", "x"}) fs::create_directories(temp / folder / "inner");
    // Letter case does not save a file: a.TIF and d.Bin go. A near miss does: b.tiff is not .tif,
    // and tif has no dot, so both stay.
    for (const char* file : {"a.TIF", "b.tiff", "c.icc", "tif", "d.Bin", "e.cie.txt"}) test::writeFile(temp / file, "1");
    test::writeFile(temp / "Profiles" / "keep.icc", "1");

    clearProfilesAndConfigs();

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp)) left.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared with
    // a fixed list.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Configs", "Profiles", "b.tiff", "tif"}));
    // The top level loses c.icc, yet this .icc file stays: the kept folders keep their contents
    // too.
    EXPECT_TRUE(fs::exists(temp / "Profiles" / "keep.icc"));
}

TEST_F(ShellTest, startupClearingDeletesTheCacheAndVisitedAddressesButKeepsWhatPagesStored)
{
    const fs::path cache = getCefCachePath();
    const char* const gone[] = {"Cache/index",
                                "Default/Cache/Cache_Data/f_0",
                                "Default/Code Cache/js/index",
                                "Default/History",
                                "Default/History-journal",
                                "Default/Top Sites",
                                "Default/Favicons-wal",
                                "Default/Visited Links",
                                "Default/Network Action Predictor-journal",
                                "Default/Sessions/Tabs_1",
                                "Default/Sessions_Encrypted/Session_1",
                                "Default/Current Session",
                                "segmentation_platform/ukm_db"};
    // Names close to the removed ones, and what the web app relies on.
    const char* const kept[] = {"Local State",
                                "Default/Cookies",
                                "Default/Cookies-journal",
                                "Default/Local Storage/leveldb/000003.log",
                                "Default/Session Storage/CURRENT",
                                "Default/IndexedDB/http_127.0.0.1_80.indexeddb.leveldb/LOG",
                                "Default/Preferences",
                                "Default/Secure Preferences",
                                "Default/History Notes",
                                "Default/Segmentation Platform/SignalDB/LOG"};
    for (const char* file : gone) test::writeFile(cache / file, "x");
    for (const char* file : kept) test::writeFile(cache / file, "x");
    test::writeFile(sessionLogPath(), "log");

    clearCacheAtStartup();
    for (const char* file : gone) EXPECT_FALSE(fs::exists(cache / file)) << file;
    for (const char* file : kept) EXPECT_TRUE(fs::exists(cache / file)) << file;
    // The folders themselves must be gone, not just emptied.
    for (const char* folder : {"Cache", "Default/Cache", "Default/Code Cache", "Default/Sessions", "segmentation_platform"})
        EXPECT_FALSE(fs::exists(cache / folder)) << folder;
    EXPECT_FALSE(fs::exists(sessionLogPath()));
    clearCacheAtStartup();   // nothing left to delete is no error
}

TEST_F(ShellTest, pageClearingLeavesTheRunningBrowsersFilesAlone)
{
    const fs::path cache = getCefCachePath();
    fs::create_directories(cache / "Cache");
    test::writeFile(cache / "SingletonLock", "x");
    test::CurrentBrowser current;

    // With a current browser the clearing is one request to it, counted in cacheClears; even the
    // empty Cache folder stays.
    clearCache();
    EXPECT_EQ(current.browser->cacheClears, 1);
    EXPECT_TRUE(fs::exists(cache / "Cache"));
    EXPECT_TRUE(fs::exists(cache / "SingletonLock"));
}

TEST_F(ShellTest, clearingWithoutACacheFolderMakesIt)
{
    // remove_all accepts a missing folder, so the test starts the same way whether or not the
    // fixture made one.
    fs::remove_all(shellClientFolder() / "ovClientcache");
    clearCache();
    EXPECT_TRUE(fs::is_directory(shellClientFolder() / "ovClientcache"));
}

} // namespace
} // namespace orvane
