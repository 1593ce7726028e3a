/*
 * Writes and reads the layout file of a proof in a test configs folder and compares both the bytes
 * on disk and the records read back. A record must have its server key and proof id before it
 * reads or writes, because these two make the file name. In memory the positions run from oldest
 * to newest while the file lists the newest first, so the reader reverses the order; many of the
 * expected indexes depend on that. Damaged input must leave the record as it was.
 */
#include <cmath>
#include <filesystem>
#include <limits>
#include <functional>
#include <regex>

#include <gtest/gtest.h>

#include "ConfigFolder.h"
#include "viewer/ViewerConfig.h"

namespace orvane {
namespace {

using test::ConfigFolderTest;

class LayoutFileTest : public ConfigFolderTest {
protected:
    // The name made from the key and id that keyed sets; the three must change together.
    static constexpr const char* kFile = "layout.srv .1234.xml";

    void SetUp() override { keyed(config); }

    // A record of the proof whose file the tests write.
    static viewerConfig& keyed(viewerConfig& c)
    {
        c.layoutServerKey = "srv";
        c.layoutProofId = 1234;
        return c;
    }

    // A record holding image 1 and an unlinked layout, before it reads the file.
    static void readOver(viewerConfig& c)
    {
        // The flag starts out false so that a check can tell a file that turned it on from one
        // that left it alone.
        keyed(c).imagesSynchEnabled = false;
        // Image 1 is there to show whether reading keeps, replaces or drops what the record
        // already held. It sits at index 0 unless the file names it.
        c.setImagePosition(entry(1));
        c.readLayout();
    }

    static std::unique_ptr<imagePositionEntry> entry(int id)
    {
        auto e = newImagePosition();
        e->proofImageID = id;
        return e;
    }

    static std::vector<int> ids(const viewerConfig& c)
    {
        std::vector<int> list;
        for (const auto& e : c.imagePositions) list.push_back(e->proofImageID);
        return list;
    }

    // The proofImageID of every imagePos element, in file order.
    std::vector<int> fileIds() const
    {
        // Works on the raw bytes and not through readLayout, so a mistake in the order made by
        // both writer and reader cannot cancel out. The string needs a name of its own because the
        // regex iterators point into it.
        const std::string text = bytes(kFile);
        static const std::regex id("proofImageID=[\"'](-?[0-9]+)[\"']");
        std::vector<int> list;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it)
            list.push_back(std::stoi((*it)[1]));
        return list;
    }

    // Both ends are included and the direction follows the arguments: range(45, 6) counts down
    // through 40 ids, range(6, 45) counts up.
    static std::vector<int> range(int from, int to)
    {
        std::vector<int> list;
        for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) list.push_back(i);
        return list;
    }

    viewerConfig config;
};

TEST(LayoutFileNames, theServerKeyCannotLeaveTheConfigsFolder)
{
    EXPECT_EQ(layoutFileName("srv", 1234), "layout.srv .1234.xml");
    // Slashes, backslashes and colons become underscores. Dots may stay, since without a separator
    // they cannot name a parent folder.
    EXPECT_EQ(layoutFileName("srv/app", 1234), "layout.srv_app .1234.xml");
    EXPECT_EQ(layoutFileName("..", 1), "layout... .1.xml");
    EXPECT_EQ(layoutFileName("../..\\x:y/", -2), "layout..._.._x_y_ .-2.xml");
}

TEST_F(LayoutFileTest, aKeyWithSeparatorsAndDotsWritesDirectlyIntoConfigs)
{
    config.layoutServerKey = "../../etc/x:\\y";
    config.setImagePosition(entry(1));
    config.writeLayout();
    // The snapshot covers the files that exist after the write; exactly one shows that no second
    // file or folder entry appeared beside it.
    const auto files = snapshot();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, "layout..._.._etc_x__y .1234.xml");
    EXPECT_EQ(std::filesystem::path(config.layoutFilePath()).parent_path(), configs());
}

TEST_F(LayoutFileTest, everyAttributeIsWrittenInOrderAndReadBack)
{
    auto e = entry(3);
    // Holds the characters that XML must escape, both kinds of quote among them, and a two-byte
    // UTF-8 letter. The text check below stops at the opening quote of the url; the comparison
    // after reading back covers the escaping.
    e->url = "http://srv/a b&c'd\"<e>\xC3\xA9.tif";
    e->rotation = 90;
    e->zoomFactor = 0.75f;
    e->x = 12.5f;
    e->y = -3.0f;
    e->indexInLayout = 2;
    e->indexInList = 1;
    e->row = 1;
    e->column = 2;
    e->optimizedCaching = true;
    config.setImagePosition(std::move(e));
    config.imagesSynchEnabled = false;
    config.writeLayout();

    const std::string text = bytes(kFile);
    // A result of 0 from rfind with start 0 means that the text begins with this string.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><layout><imagePos url=\"", 0), 0u) << text;
    EXPECT_NE(text.find("proofImageID=\"3\" zoomFactor=\"0.75\" x=\"12.5\" y=\"-3\" rotation=\"90\" indexInLayout=\"2\" "
                        "indexInList=\"1\" row=\"1\" column=\"2\" optimizedCaching=\"true\" "
                        "preemptiveOptimizedCaching=\"false\"/></layout><layoutState imagesSynchEnabled=\"false\"/></root>"),
              std::string::npos)
        << text;

    viewerConfig again;
    keyed(again).readLayout();
    ASSERT_EQ(again.imagePositions.size(), 1u);
    const imagePositionEntry& read = *again.imagePositions[0];
    EXPECT_EQ(read.url, "http://srv/a b&c'd\"<e>\xC3\xA9.tif");
    EXPECT_EQ(read.rotation, 90);
    EXPECT_EQ(read.zoomFactor, 0.75f);
    EXPECT_EQ(read.x, 12.5f);
    EXPECT_EQ(read.y, -3.0f);
    EXPECT_EQ(read.indexInLayout, 2);
    EXPECT_EQ(read.indexInList, 1);
    EXPECT_EQ(read.row, 1);
    EXPECT_EQ(read.column, 2);
    EXPECT_TRUE(read.optimizedCaching);
    EXPECT_FALSE(read.preemptiveOptimizedCaching);
    EXPECT_FALSE(again.imagesSynchEnabled);
}

TEST_F(LayoutFileTest, theFortyMostRecentPositionsAreKeptAcrossLoads)
{
    // Five more than the file takes: writing drops ids 1 to 5, the oldest.
    for (int id = 1; id <= 45; ++id) config.setImagePosition(entry(id));
    config.writeLayout();
    EXPECT_EQ(fileIds(), range(45, 6)) << "newest first, down to the 6th";

    viewerConfig fresh;
    keyed(fresh).readLayout();
    EXPECT_EQ(ids(fresh), range(6, 45)) << "oldest to newest again";
    fresh.setImagePosition(entry(46));
    // The record now holds 41 positions, 6 to 46, and the file again takes the newest 40, which
    // leaves out 6.
    fresh.writeLayout();
    EXPECT_EQ(fileIds(), range(46, 7)) << "the least recently stored goes";

    // Storing an image again makes it the newest.
    fresh.setImagePosition(entry(10));
    EXPECT_EQ(ids(fresh).back(), 10);
    // Image 10 moved to the end instead of being added twice. The limit of 40 belongs to the file:
    // the record in memory may hold more.
    EXPECT_EQ(fresh.imagePositions.size(), 41u);
}

TEST_F(LayoutFileTest, elementsReadAsTheirAttributesSay)
{
    struct Row {
        // Shown as the trace of a failure, so it states the rule that the row checks.
        const char* why;
        const char* file;
        std::function<void(const viewerConfig&)> check;
    };
    const Row rows[] = {
        {"an element without attributes has the initial values", "<root><layout><imagePos/></layout></root>",
         [](const viewerConfig& c) {
             // Image 1 from readOver plus the element, whose missing id reads as 0.
             ASSERT_EQ(c.imagePositions.size(), 2u);
             const imagePositionEntry& e = *c.imagePositions.back();
             EXPECT_EQ(e.proofImageID, 0);
             EXPECT_EQ(e.zoomFactor, 1.0f);
             EXPECT_EQ(e.indexInLayout, -1);
             EXPECT_EQ(e.url, "");
             EXPECT_FALSE(c.imagesSynchEnabled) << "no layoutState: the flag stays";
         }},
        {"a rotation is cut toward zero", "<root><layout><imagePos proofImageID='2' rotation='89.9'/>"
                                          "<imagePos proofImageID='3' rotation='-89.9'/></layout></root>",
         [](const viewerConfig& c) {
             ASSERT_EQ(c.imagePositions.size(), 3u);
             // The reversed order puts image 3, the later element, at index 1 and image 2 at index
             // 2. Cutting toward zero gives -89 and 89, where rounding would give -90 and 90.
             EXPECT_EQ(c.imagePositions[1]->rotation, -89);
             EXPECT_EQ(c.imagePositions[2]->rotation, 89);
         }},
        {"a rotation past int saturates and NaN reads 0",
         "<root><layout><imagePos proofImageID='2' rotation='99999999999'/>"
         "<imagePos proofImageID='3' rotation='nan'/></layout></root>",
         [](const viewerConfig& c) {
             ASSERT_EQ(c.imagePositions.size(), 3u);
             // Reversed again: index 1 is image 3 with nan, index 2 is image 2 with the value too
             // large for an int.
             EXPECT_EQ(c.imagePositions[1]->rotation, 0);
             EXPECT_EQ(c.imagePositions[2]->rotation, std::numeric_limits<std::int32_t>::max());
         }},
        {"of two elements for one image the first, the newer, wins",
         "<root><layout><imagePos proofImageID='5' x='2'/><imagePos proofImageID='5' x='1'/></layout></root>",
         [](const viewerConfig& c) {
             ASSERT_EQ(c.imagePositions.size(), 2u);
             // The two elements leave one entry beside image 1, with the x of the element that
             // stands first in the file.
             EXPECT_EQ(c.imagePositions[1]->x, 2.0f);
         }},
        {"entries read replace those of their image and keep the others",
         "<root><layout><imagePos proofImageID='1' x='7'/></layout></root>",
         [](const viewerConfig& c) {
             // The element names image 1, so it takes the place of the stored entry and the size
             // stays 1.
             ASSERT_EQ(c.imagePositions.size(), 1u);
             EXPECT_EQ(c.imagePositions[0]->x, 7.0f);
         }},
        {"a layoutState without the attribute links the images", "<root><layoutState/></root>",
         [](const viewerConfig& c) { EXPECT_TRUE(c.imagesSynchEnabled); }},
        {"flags are true or 1", "<root><layoutState imagesSynchEnabled='1'/><other/><layout>"
                                "<imagePos proofImageID='4' optimizedCaching='True' preemptiveOptimizedCaching='1'/>"
                                "</layout></root>",
         [](const viewerConfig& c) {
             EXPECT_TRUE(c.imagesSynchEnabled);
             ASSERT_EQ(c.imagePositions.size(), 2u);
             // "True" with a capital does not count as true; the comparison is exact.
             EXPECT_FALSE(c.imagePositions[1]->optimizedCaching);
             EXPECT_TRUE(c.imagePositions[1]->preemptiveOptimizedCaching);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        put(kFile, row.file);
        viewerConfig c;
        // Each row reads into a new record, so nothing carries over from the row before.
        readOver(c);
        row.check(c);
    }
}

TEST_F(LayoutFileTest, aMissingOrDamagedFileChangesNothing)
{
    // The last two hold complete elements before the damage, an unclosed root and a stray tag
    // after it. Neither image 9 nor the flag may come through: a file is applied whole or not at
    // all.
    const char* files[] = {
        nullptr,
        "",
        "not xml at all",
        "<root><layoutState imagesSynchEnabled='true'/><layout><imagePos proofImageID='9'/>",
        "<root><layout><imagePos proofImageID='9'/></layout><layoutState imagesSynchEnabled='true'/></root><x",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file ? file : "(no file)");
        // Clears what the previous round wrote, so the null case really has no file. The loop
        // variable hides the member function of the same name, hence the this->.
        std::filesystem::remove(this->file(kFile));
        if (file) put(kFile, file);
        viewerConfig c;
        readOver(c);
        EXPECT_EQ(ids(c), std::vector<int>{1});
        EXPECT_FALSE(c.imagesSynchEnabled);
    }
}

// The file's length reader takes no exponent: "1e+06" would read as 0.
TEST_F(LayoutFileTest, realsOfAnySizeAreWrittenSoTheyReadBack)
{
    // Default formatting with six digits would turn several of these into exponent form, for
    // example 1234567 into 1.23457e+06. The zero, the one and 999999 cover plain values beside
    // them.
    const float values[] = {1234567.0f, -2.5e7f, 3.0e38f, 0.00001f, 1.5e-5f, -0.000123456f, 1e-30f, 0.0f, 1.0f, 999999.0f};
    int id = 0;
    for (float v : values) {
        // Each value needs its own id, because a repeated one would replace the earlier entry.
        // Writing and reading each turn the order round, so index i still belongs to values[i].
        auto e = entry(++id);
        e->x = v;
        e->zoomFactor = v;
        config.setImagePosition(std::move(e));
    }
    config.writeLayout();
    EXPECT_EQ(bytes(kFile).find("e+"), std::string::npos);
    EXPECT_EQ(bytes(kFile).find("e-"), std::string::npos);

    viewerConfig again;
    keyed(again).readLayout();
    ASSERT_EQ(again.imagePositions.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(values[i]);
        // Six significant digits, as every real of the file.
        EXPECT_NEAR(again.imagePositions[i]->x, values[i], std::fabs(values[i]) * 1e-5f);
        EXPECT_NEAR(again.imagePositions[i]->zoomFactor, values[i], std::fabs(values[i]) * 1e-5f);
    }
}

TEST_F(LayoutFileTest, loadAndSaveWithTheLayoutFlagReadAndWriteTheFile)
{
    put(kFile, "<root><layout><imagePos proofImageID='8'/></layout></root>");
    put("viewer.cfg", "desktop:displays=1\n");
    config.load(false, false);
    // The second argument decides whether the layout file is read; without it image 8 stays in the
    // file alone.
    EXPECT_TRUE(config.imagePositions.empty());
    config.load(false, true);
    EXPECT_EQ(ids(config), std::vector<int>{8});
    config.setImagePosition(entry(9));
    config.save(false, false);
    // Image 9 is in the record by now, but a save without the flag leaves the file untouched.
    EXPECT_EQ(fileIds(), std::vector<int>{8});
    config.save(false, true);
    EXPECT_EQ(fileIds(), (std::vector<int>{9, 8}));
}

} // namespace
} // namespace orvane
