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
    for (const char* file : {"a.TIF", "b.tiff", "c.icc", "tif", "d.Bin", "e.cie.txt"}) test::writeFile(temp / file, "1");
    test::writeFile(temp / "Profiles" / "keep.icc", "1");

    clearProfilesAndConfigs();

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Configs", "Profiles", "b.tiff", "tif"}));
    EXPECT_TRUE(fs::exists(temp / "Profiles" / "keep.icc"));
}

TEST_F(ShellTest, startupClearingDeletesTheCacheBeforeTheBrowserRuns)
{
    const fs::path cache = getCefCachePath();
    for (const char* folder : {"Cache", "Default/Cache/Cache_Data", "Default/Code Cache/js"})
        fs::create_directories(cache / folder);
    test::writeFile(cache / "Default" / "Cookies", "c");
    test::writeFile(sessionLogPath(), "log");

    clearCacheAtStartup();
    EXPECT_FALSE(fs::exists(cache / "Cache"));
    EXPECT_FALSE(fs::exists(cache / "Default" / "Cache"));
    EXPECT_FALSE(fs::exists(cache / "Default" / "Code Cache"));
    EXPECT_TRUE(fs::exists(cache / "Default" / "Cookies"));
    EXPECT_FALSE(fs::exists(sessionLogPath()));
    clearCacheAtStartup();   // nothing left to delete is no error
}

TEST_F(ShellTest, pageClearingLeavesTheRunningBrowsersFilesAlone)
{
    const fs::path cache = getCefCachePath();
    fs::create_directories(cache / "Cache");
    test::writeFile(cache / "SingletonLock", "x");
    test::CurrentBrowser current;

    clearCache();
    EXPECT_EQ(current.browser->cacheClears, 1);
    EXPECT_TRUE(fs::exists(cache / "Cache"));
    EXPECT_TRUE(fs::exists(cache / "SingletonLock"));
}

TEST_F(ShellTest, clearingWithoutACacheFolderMakesIt)
{
    fs::remove_all(shellClientFolder() / "ovClientcache");
    clearCache();
    EXPECT_TRUE(fs::is_directory(shellClientFolder() / "ovClientcache"));
}

} // namespace
} // namespace orvane
