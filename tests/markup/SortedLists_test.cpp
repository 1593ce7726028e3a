// Saved colour tags: colorSortedLists.txt, the merge with the server's map,
// uploads, and the marks the list writers start from.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "UITestSupport.h"
#include "WriterTestSupport.h"
#include "foundation/Base64.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"
#include "session/ServerPrefs.h"
#include "support/FileSizeLimit.h"
#include "ui/layers/CurrentMaster.h"

using namespace orvane;
using orvane::test::Markup;

namespace {

using Texts = std::vector<std::string>;

// Binary mode keeps the \r\n line ends visible to the checks. A missing file reads as empty text.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the caller goes on. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// Builds the value side of a line: names joined by line breaks, a bar, then the tags joined the
// same way, all encoded as one. Cyan in green and Black without a mark make
// "Cyan\nBlack|green\nnone" before encoding. The base64 alphabet has no colon, so the entry adds
// none to its line.
std::string entry(const std::string& names, const std::string& tags)
{
    return base64Encode(names + "|" + tags);
}

class SortedLists : public orvane::test::WriterTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first; then the file and the server's map are emptied, so a test
        // starts with neither local nor server marks.
        WriterTest::SetUp();
        path = uiActions::sortedListsFilePath();
        std::filesystem::remove(path);
        getColorSortMap().clear();
    }
    void TearDown() override
    {
        // The current master is withdrawn while view still exists; view is destroyed with the
        // fixture, after TearDown.
        setCurrentLayerMaster(nullptr);
        getColorSortMap().clear();
        std::filesystem::remove(path);
        WriterTest::TearDown();
    }
    /// A view's master as the router makes it current: the server's map counts.
    void activateViewer()
    {
        view = std::make_unique<test::MasterFixture>();
        setCurrentLayerMaster(view->master);
        ASSERT_TRUE(isViewerActive());
    }
    Texts tagsAfter(const std::string& list, const Texts& texts, Texts tags = {})
    {
        // The tags are edited in place. Taking them by value leaves the caller's list alone and
        // lets a test start from none.
        uiActions().applyLocalSortOrder(list, texts, tags);
        return tags;
    }

    std::string path;
    std::unique_ptr<test::MasterFixture> view;
};

TEST_F(SortedLists, theFileLivesInTheDesktopFolderOfTheUserData)
{
    EXPECT_NE(path.find("QVL Color Software/OV Desktop/colorSortedLists.txt"), std::string::npos) << path;
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(path).parent_path()));
}

TEST_F(SortedLists, profileListsShareOneEntryAndLinesAreWrittenInNameOrder)
{
    uiActions actions;
    // The list is filed under sourceProfilesCombo, not under its own name. Two names come with one
    // tag, so the missing second tag is stored as none.
    EXPECT_TRUE(actions.writeSortedListsFile("simProfilesCombo", {"ISO", "GRACoL"}, {"red"}));
    EXPECT_TRUE(actions.writeSortedListsFile("inks", {"Cyan"}, {"blue"}));
    // inks was written second but stands first, since the lines are ordered by list name.
    EXPECT_EQ(fileText(path), "inks:" + entry("Cyan", "blue") +
                                  "\r\nsourceProfilesCombo:" + entry("ISO\nGRACoL", "red\nnone") + "\r\n");
    // Results follow the texts asked for, not the order of the entry: GRACoL had been filled up
    // with none and ISO has red. A colour gains the prefix colorTag:, while none stays bare.
    EXPECT_EQ(tagsAfter("sourceProfilesList", {"GRACoL", "ISO"}), (Texts{"none", "colorTag:red"}));
    EXPECT_EQ(tagsAfter("download4PrintProfilesCombo", {"ISO"}), Texts{"colorTag:red"});

    EXPECT_TRUE(actions.writeSortedListsFile("inks", {}, {}));
    EXPECT_EQ(fileText(path).find("inks:"), std::string::npos) << "an empty entry removes the list's line";
}

TEST_F(SortedLists, fileLinesNeedExactlyOneColonAndTheLaterWins)
{
    // Of these lines only the two for a count: one has no colon, one has two, and empty: brings no
    // entry. The second a, with green, replaces the first, and its \r is not kept as part of the
    // value.
    writeFile(path, "a:" + entry("x", "red") + "\n" + "broken line\n" + "b:c:" + entry("x", "red") + "\n" +
                        "a:" + entry("x", "green") + "\r\n" + "empty:\n");
    SortedListsMap map{{"kept", "old"}, {"a", "replaced"}};
    EXPECT_TRUE(uiActions().readSortedListsFile(path, map));
    EXPECT_EQ(map, (SortedListsMap{{"kept", "old"}, {"a", entry("x", "green")}}));
    // A missing file is no error: the call returns true and the map keeps its two entries.
    EXPECT_TRUE(uiActions().readSortedListsFile(path + ".missing", map));
    EXPECT_EQ(map.size(), 2u);
}

TEST_F(SortedLists, savedTagsAreMatchedByText)
{
    // The pairs are Cyan green, Cyan red, Gold with an empty tag and Black none. Five texts are
    // asked for with three starting tags, so the result grows to five. Spot 1 is not in the entry
    // and keeps blue; Gold gets its saved empty tag.
    writeFile(path, "inks:" + entry("Cyan\nCyan\nGold\nBlack", "green\nred\n\nnone") + "\n");
    EXPECT_EQ(tagsAfter("inks", {"Cyan", "Spot 1", "", "Black", "Gold"},
                        {"colorTag:grey", "colorTag:blue", "keep"}),
              (Texts{"colorTag:green", "colorTag:blue", "keep", "none", ""}))
        << "first occurrence wins, unmatched keep their tag, an empty text is skipped, none stays none";
    EXPECT_EQ(tagsAfter("inks", {"", ""}), Texts{}) << "empty texts are not padded";

    // Two names with one tag cannot be paired, so even Cyan, which would match, keeps its x. The
    // other list decodes to a text without a bar and is passed over too.
    writeFile(path, "inks:" + entry("Cyan\nBlack", "green") + "\nother:" + base64Encode("no bar") + "\n");
    EXPECT_EQ(tagsAfter("inks", {"Cyan"}, {"x"}), Texts{"x"}) << "parts of different length are ignored";
    EXPECT_EQ(tagsAfter("other", {"Cyan"}, {"x"}), Texts{"x"});
}

TEST_F(SortedLists, textsThatWouldBreakTheEntryAreLeftOut)
{
    uiActions actions;
    // A line break separates names and a bar ends them, so the two middle texts would shift every
    // later tag. They are dropped with their tags, which leaves Cyan green and Black blue still
    // paired.
    EXPECT_TRUE(actions.writeSortedListsFile("inks", {"Cyan", "two\nlines", "a|b", "Black"},
                                             {"green", "red", "red", "blue"}));
    EXPECT_EQ(tagsAfter("inks", {"Cyan", "two\nlines", "a|b", "Black"}),
              (Texts{"colorTag:green", "none", "none", "colorTag:blue"}));
    EXPECT_TRUE(actions.writeSortedListsFile("papers", {"Matte", ""}, {"green", "red"}));
    EXPECT_EQ(tagsAfter("papers", {"Matte"}), Texts{"colorTag:green"})
        << "a trailing empty text made it unreadable";
    // The writer stores an empty tag as none. Had it been stored empty, Gloss would come back
    // empty, as Gold does in the test above.
    EXPECT_TRUE(actions.writeSortedListsFile("papers", {"Matte", "Gloss"}, {"green", ""}));
    EXPECT_EQ(tagsAfter("papers", {"Matte", "Gloss"}, {"x", "y"}), (Texts{"colorTag:green", "none"}));
    // The call still succeeds, with the entry left out.
    EXPECT_TRUE(actions.writeSortedListsMap(path + ".x", {{"a\nforged", entry("x", "y")}}));
    EXPECT_EQ(fileText(path + ".x"), "") << "a name with a line break would add a line of its choosing";
}

TEST_F(SortedLists, serverEntriesShowThroughButAreNeverCopiedToTheFile)
{
    activateViewer();
    getColorSortMap()["fromServer"] = entry("Cyan", "red");
    getColorSortMap()["inks"] = entry("Cyan", "red");
    EXPECT_EQ(tagsAfter("fromServer", {"Cyan"}), Texts{"colorTag:red"});

    uiActions actions;
    // The server's map holds two lists at this point, yet the file gets one line: the merged view
    // is for reading, and a write starts from what the file itself holds.
    EXPECT_TRUE(actions.writeSortedListsFile("inks", {"Cyan"}, {"blue"}));
    EXPECT_EQ(fileText(path), "inks:" + entry("Cyan", "blue") + "\r\n");
    EXPECT_EQ(tagsAfter("inks", {"Cyan"}), Texts{"colorTag:blue"}) << "the file wins";

    getColorSortMap()["fromServer"] = entry("Cyan", "yellow");
    EXPECT_EQ(tagsAfter("fromServer", {"Cyan"}), Texts{"colorTag:yellow"}) << "a later server change shows";

    setCurrentLayerMaster(nullptr);
    // With no entry at all the tags stay as they came in, here empty. An entry that merely lacks
    // the text would have filled in none.
    EXPECT_EQ(tagsAfter("fromServer", {"Cyan"}), Texts{}) << "no viewer, no server map";
}

TEST_F(SortedLists, uploadsSendOnlyAnEntryThatDiffersFromTheServers)
{
    uiActions actions;
    actions.writeSortedListsFile("inks", {"Cyan"}, {"blue"});
    // The action counts as handled even though nothing is sent; its arguments are the group and
    // the list.
    EXPECT_TRUE(actions.performAction("uploadSortedList", {"grp", "inks"}));
    EXPECT_TRUE(getColorSortMap().empty()) << "no viewer: nothing is sent";

    activateViewer();
    getColorSortMap()["inks"] = entry("Cyan", "blue");
    getColorSortMap()["other"] = entry("Cyan", "red");
    actions.uploadSortedList("grp", "inks");
    EXPECT_EQ(getColorSortMap()["inks"], entry("Cyan", "blue"));

    actions.writeSortedListsFile("inks", {"Cyan"}, {"green"});
    actions.uploadSortedList("grp", "inks");
    EXPECT_EQ(getColorSortMap()["inks"], entry("Cyan", "green")) << "the local entry goes to the server";
    // This list has no local entry, so there is nothing to upload and no key appears in the map.
    actions.uploadSortedList("grp", "unknown");
    EXPECT_EQ(getColorSortMap().count("unknown"), 0u);
}

TEST_F(SortedLists, clearingRemovesTheLineAndLetsTheServersMarksBack)
{
    activateViewer();
    uiActions actions;
    actions.writeSortedListsFile("inks", {"Cyan"}, {"blue"});
    actions.writeSortedListsFile("papers", {"Matte"}, {"red"});
    // The server has its own mark for inks. It is covered by the local blue until the line is
    // cleared, and then shows as yellow.
    getColorSortMap()["inks"] = entry("Cyan", "yellow");
    EXPECT_TRUE(actions.performAction("clearLocalSortedList", {"grp", "inks"}));
    EXPECT_EQ(fileText(path), "papers:" + entry("Matte", "red") + "\r\n");
    EXPECT_EQ(tagsAfter("inks", {"Cyan"}), Texts{"colorTag:yellow"});
    actions.clearLocalSortedList("grp", "papers");
    EXPECT_EQ(fileText(path), "") << "a list the server lacks: its line goes";
}

TEST_F(SortedLists, aFailedWriteLeavesTheOldFileByteForByte)
{
    uiActions actions;
    actions.writeSortedListsFile("inks", {"Cyan"}, {"blue"});
    const std::string before = fileText(path);
    {
        // Root writes into read-only folders: a file-size limit fails the write for anyone.
        const test::ScopedFileSizeLimit full(4);
        EXPECT_FALSE(
            actions.writeSortedListsFile("inks", {"Cyan", "Magenta", "Yellow"}, {"red", "red", "red"}));
    }
    // The limit ended with the block above. The old line is 19 bytes: inks: is 5, the encoded
    // Cyan|blue 12 and the line end 2.
    EXPECT_EQ(fileText(path), before);
}

// The viewer thread saves its lists' marks while the main loop saves a
// widget's and clears another's: each change is read, made and written in one
// step, so none of them undoes another's.
TEST_F(SortedLists, twoThreadsUpdatingTheFileAtOnceLoseNoUpdate)
{
    constexpr int kRounds = 25;
    uiActions().writeSortedListsFile("cleared", {"Cyan"}, {"red"});
    // Each thread works through its own uiActions, so what they share is the file, and the updates
    // have to be kept apart across objects.
    const auto saveLists = [](const std::string& prefix) {
        uiActions actions;
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_TRUE(actions.writeSortedListsFile(prefix + std::to_string(i), {"Cyan"}, {"blue"}));
            // 25 / 2 is 12, so the clear falls in the middle of the run, with the widget's own
            // saves before and after it.
            if (prefix == "widget" && i == kRounds / 2) actions.clearLocalSortedList("grp", "cleared");
        }
    };
    std::thread viewer(saveLists, "viewer");
    saveLists("widget");
    viewer.join();

    SortedListsMap map;
    uiActions().readSortedListsFile(path, map);
    for (const char* prefix : {"viewer", "widget"})
        for (int i = 0; i < kRounds; ++i)
            EXPECT_EQ(map.count(prefix + std::to_string(i)), 1u) << prefix << i << " was lost";
    EXPECT_EQ(map.count("cleared"), 0u) << "the cleared line came back";
    // 25 lists from each thread make 50; the exact size also rules out stray entries.
    EXPECT_EQ(map.size(), std::size_t(2 * kRounds));
}

TEST_F(SortedLists, actionsShortOfArgumentsAreIgnored)
{
    uiActions actions;
    struct Row {
        const char* name;
        Texts arguments;
    };
    for (const Row& row :
         {Row{"listItemImageClicked", {"g", "l"}}, Row{"listItemColorPicked", {"g", "l", "1", "2"}},
          Row{"imageClickedFromImageStrip", {"g"}}, Row{"clearLocalSortedList", {"g"}},
          Row{"uploadSortedList", {}}, Row{"searchFilterList", {"p", "g"}}}) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(actions.performAction(row.name, row.arguments));
    }
    // This one returns false even with its three arguments, unlike listItemImageClicked below,
    // which counts as handled once it has three.
    EXPECT_FALSE(actions.performAction("searchFilterList", {"p", "g", "l"})) << "left to the other handlers";
    EXPECT_FALSE(actions.performAction("somethingElse", {"a", "b", "c"}));
    EXPECT_TRUE(actions.performAction("listItemImageClicked", {"g", "l", "2"})) << "no such group: no effect";
}

TEST_F(SortedLists, unsavedRowsOfAColourListKeepTheGreyMark)
{
    // Only Magenta has a saved mark, so the expected result is grey, red, grey: colorTags starts
    // the rows at grey and the saved red replaces the middle one.
    writeFile(path, "inks:" + entry("Magenta", "red") + "\n");
    uiListViewParams list;
    list.id = "inks";
    list.itemHeight = 20;
    list.labels = {"Cyan", "Magenta", "Yellow"};
    list.data = {"c", "m", "y"};
    list.colorTags = true;
    uiBuilder builder;
    Texts marks;
    // Each row's content is encoded separately, so it is decoded and parsed by itself. The
    // attribute holds the bare colour, without the colorTag: prefix of the tag lists.
    for (const std::string& content : Markup(builder.writeListView(list)).all("//listItem64", "content"))
        marks.push_back(Markup(base64Decode(content)).at("//HBox", "colorTag"));
    EXPECT_EQ(marks, (Texts{"grey", "red", "grey"}));
}

} // namespace
