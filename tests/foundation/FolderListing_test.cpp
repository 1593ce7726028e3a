/*
 * Builds a small folder tree on disk and checks what listFolder makes of it: which names pass an
 * extension filter, and which flags and icon path an entry carries. Entries are looked up like
 * maps of text to text, so flags are compared as "true" or "false". The tests pick entries by name
 * through findEntry and so don't depend on the order of the listing.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/FolderListing.h"
#include "support/TempRoot.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// The result points into the given vector, so it must not outlive it. Null means that no entry has
// that name.
const FolderEntry* findEntry(const std::vector<FolderEntry>& entries, const std::string& name)
{
    for (const FolderEntry& entry : entries)
        if (entry.at("filename") == name) return &entry;
    return nullptr;
}

} // namespace

class ListFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test::freshDir("listing");
        fs::create_directories(root / "a.tiles");
        test::writeFile(root / "a.tiles" / "Icon.jpg", "jpg");
        fs::create_directories(root / "b.tiles"); // no icon
        test::writeFile(root / "b.png", "png");
        test::writeFile(root / "c.PNG", "png");
        test::writeFile(root / "readme", "text");
    }
    fs::path root;
};

TEST_F(ListFolder, filtersByExtensionAndMarksTileFolders)
{
    const std::vector<std::string> png{"png"};
    // Four of the five names stay: both tile folders, b.png and readme, which has no extension and
    // still passes the filter.
    const auto entries = listFolder(root.string(), &png, true);
    ASSERT_EQ(entries.size(), 4u); // c.PNG is left out: the match is case-sensitive

    const FolderEntry* tiles = findEntry(entries, "a.tiles");
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->at("isDir"), "true");
    EXPECT_EQ(tiles->at("isTOF"), "true");
    EXPECT_EQ(tiles->at("isAMatch"), "false");
    EXPECT_EQ(tiles->at("iconPath"), root.string() + "/a.tiles/Icon.jpg");
    EXPECT_EQ(findEntry(entries, "b.tiles")->count("iconPath"), 0u);

    const FolderEntry* image = findEntry(entries, "b.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->at("isDir"), "false");
    EXPECT_EQ(image->at("isAMatch"), "true");
    EXPECT_NE(findEntry(entries, "readme"), nullptr);
    EXPECT_EQ(findEntry(entries, "c.PNG"), nullptr);
}

TEST_F(ListFolder, foldersCountAsFilesWhenNotIncluded)
{
    const std::vector<std::string> png{"png"};
    const auto filtered = listFolder(root.string(), &png, false);
    EXPECT_EQ(findEntry(filtered, "a.tiles"), nullptr); // now a file whose extension does not match

    const auto all = listFolder(root.string(), nullptr, false);
    // Without a filter c.PNG counts again, which makes five.
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(findEntry(all, "a.tiles")->at("isDir"), "false");
    EXPECT_EQ(findEntry(all, "a.tiles")->at("isTOF"), "true");
}

TEST_F(ListFolder, missingFolderGivesNothing)
{
    EXPECT_TRUE(listFolder((root / "missing").string(), nullptr, true).empty());
    // A path that names a file gives the same empty list as a missing folder.
    EXPECT_TRUE(listFolder((root / "b.png").string(), nullptr, true).empty());
}
