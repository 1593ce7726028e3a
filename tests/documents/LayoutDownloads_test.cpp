#include <cctype>
#include <chrono>
#include <future>
#include <vector>

#include <gtest/gtest.h>

#include "DownloadFakes.h"
#include "shell/ViewerExports.h"

namespace orvane {
namespace {

class Layout : public test::DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        folder = test::freshDir("layout");
        image->layout = layout;
        image->localFolder = (folder / "local").string();
        layout->held.insert(image.get());
    }
    std::filesystem::path folder;
    std::shared_ptr<test::FakeLayout> layout = std::make_shared<test::FakeLayout>();
    std::shared_ptr<test::FakeImage> image = std::make_shared<test::FakeImage>();
};

TEST_F(Layout, downloadToPathDefeatsTheCacheButKeepsThePendingActionUnderThePlainUrl)
{
    const std::string url = "http://127.0.0.1:9/ProofServer/img.tiles/swatches.xml";
    const std::string local = (folder / "panel" / "swatches.xml").string();
    EXPECT_FALSE(layout->downloadToPath(image, url, local, "refreshSwatches()", false));
    ASSERT_EQ(host.told.size(), 1u);
    const std::string told = host.told[0].second;
    const std::string prefix = url + "?cacheDefeat=";
    ASSERT_EQ(told.compare(0, prefix.size(), prefix), 0) << told;
    const std::string digits = told.substr(prefix.size());
    EXPECT_FALSE(digits.empty());
    for (char c : digits) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')) << told;
    EXPECT_EQ(image->getPending(url), "refreshSwatches()");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "panel")) << "the folder is made for the file";
    EXPECT_TRUE(image->isRequested(local));

    // The host answers the URL without its query; the action is handed on.
    streamAsFile(host.lastId().c_str(), url.c_str(), test::hostFile("s.bin", "<swatches/>").c_str());
    EXPECT_EQ(test::readFile(local), "<swatches/>");
    EXPECT_EQ(image->calls, (std::vector<std::string>{"file " + url, "complete " + url + " -> refreshSwatches()"}));
    EXPECT_FALSE(image->isRequested(local));

    // A second request never repeats the first one's suffix.
    layout->downloadToPath(image, url, local, {}, true);
    EXPECT_NE(host.told[1].second, told);
}

TEST_F(Layout, downloadToPathHandsOnAFileThatIsThereAlready)
{
    struct Row { std::string name; std::string expected; };
    const Row rows[] = {
        {"imageproperties.XML", "properties "},
        {"SpotDefinitions.cie", "spots "},
        {"icon.jpg", "complete http://s/img/icon.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        image->calls.clear();
        const std::string local = (folder / row.name).string();
        test::writeFile(local, "there");
        EXPECT_TRUE(layout->downloadToPath(image, "http://s/img/" + row.name, local, {}, false));
        const std::string expected = row.expected.back() == ' ' ? row.expected + local : row.expected;
        EXPECT_EQ(image->calls, (std::vector<std::string>{expected}));
    }
    EXPECT_TRUE(host.told.empty());
}

TEST_F(Layout, downloadToPathNeedsAnImageWithALayout)
{
    EXPECT_FALSE(layout->downloadToPath(nullptr, "http://s/a", (folder / "a").string(), {}, false));
    auto orphan = std::make_shared<test::FakeImage>();
    EXPECT_FALSE(layout->downloadToPath(orphan, "http://s/a", (folder / "a").string(), "act()", false));
    EXPECT_TRUE(host.told.empty());
    EXPECT_EQ(orphan->getPending("http://s/a"), "");
}

TEST_F(Layout, theCallbackAnswersThePathAtOnceAndFetchesForTheDrawnImage)
{
    auto selected = std::make_shared<test::FakeImage>();
    selected->layout = layout;
    layout->selected = selected;
    const std::string folderText = (folder / "ui").string() + "/";
    EXPECT_EQ(layoutDownloadCallback(layout, "http://s/assets/a.png", folderText), folderText + "a.png");
    EXPECT_TRUE(selected->isRequested(folderText + "a.png")) << "no drawn image: the selected one fetches";
    layout->drawn = image;
    layoutDownloadCallback(layout, "http://s/assets/b.png", folderText);
    EXPECT_TRUE(image->isRequested(folderText + "b.png"));
    EXPECT_FALSE(selected->isRequested(folderText + "b.png"));
    EXPECT_EQ(host.told.size(), 2u);
}

// An image waiting for its spot definitions stops waiting when they cannot
// be had, and the failed file can be asked for again.
TEST_F(Layout, aDescriptionThatDoesNotComeEndsTheWait)
{
    const std::string url = "http://s/img/SpotDefinitions.CIE";
    const std::string local = image->localFolder + "/SpotDefinitions.CIE";
    layout->downloadToPath(image, url, local, {}, false);
    streamAsFileWithStatus(host.lastId(), url, "", 404);
    EXPECT_EQ(image->calls, (std::vector<std::string>{"failed " + url}));
    EXPECT_FALSE(image->isRequested(local));
    EXPECT_EQ(theDownloadQueue().size(), 0u);
}

// A frame holds an image's lock while it asks the layout for its selection:
// an image takes a delivery with the layout's positions free, or the two
// threads would wait on each other.
class ProbingImage : public test::FakeImage {
public:
    std::shared_ptr<LayoutDownloads> probed;
    std::vector<std::future<void>> probes;
    std::vector<bool> positionsFree;
    void probe()
    {
        probes.push_back(std::async(std::launch::async, [layout = probed] { LayoutDownloads::PositionsGuard guard(*layout); }));
        positionsFree.push_back(probes.back().wait_for(std::chrono::seconds(5)) == std::future_status::ready);
    }
    void fileDownloadFailed(std::string url) override
    {
        probe();
        FakeImage::fileDownloadFailed(url);
    }
    bool fileDownloaded(std::string url, std::string tempPath, std::string localPath, bool store) override
    {
        probe();
        return FakeImage::fileDownloaded(url, tempPath, localPath, store);
    }
};

TEST_F(Layout, anImageTakesItsDeliveriesWithTheLayoutsPositionsFree)
{
    auto probing = std::make_shared<ProbingImage>();
    probing->layout = layout;
    probing->probed = layout;
    probing->localFolder = (folder / "probing").string();
    layout->held.insert(probing.get());
    // A file that arrives, one that fails, and a notification that fails one.
    layout->downloadToPath(probing, "http://s/img/a.xml", (folder / "probing" / "a.xml").string(), {}, false);
    streamAsFile(host.lastId().c_str(), "http://s/img/a.xml", test::hostFile("a.bin", "<a/>").c_str());
    layout->downloadToPath(probing, "http://s/img/b.xml", (folder / "probing" / "b.xml").string(), {}, false);
    streamAsFileWithStatus(host.lastId(), "http://s/img/b.xml", "", 404);
    const auto failing = qvlBrowserDownloadObject::makeForLayout("file", probing, layout, "http://s/img/c.xml", "");
    layout->deliverURLNotify(*failing, "http://s/img/c.xml", 3);
    for (std::future<void>& probe : probing->probes) probe.wait();
    EXPECT_EQ(probing->positionsFree, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(probing->calls, (std::vector<std::string>{"file http://s/img/a.xml", "complete http://s/img/a.xml",
                                                         "failed http://s/img/b.xml", "failed http://s/img/c.xml"}));
    layout->held.erase(probing.get());
}

} // namespace
} // namespace orvane
