/*
 * Download requests are followed here from creation to disposal. Making a request also enters it
 * in the process-wide queue, which shares ownership of it, and the exported calls streamAsFile and
 * urlNotify find it again by its id text. Delivery then goes to a downloader, a widget or a
 * layout's image, and the request leaves the queue even when its receiver has gone. Because the
 * tests share that queue, the fixture empties it, lifts any suspension and resets the ids before
 * each one. Weak pointers to requests show whether they were really freed.
 */
#include <thread>

#include <gtest/gtest.h>

#include "DownloadFakes.h"
#include "shell/ViewerExports.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

using Requests = test::DownloadTest;

// A downloader that records what reaches it.
class RecordingDownloader : public fileDownloader {
public:
    // Each entry holds the file's content, read during the callback, so it also proves that the
    // file was there at that moment. An empty path is recorded as "-".
    std::vector<std::string> seen;
    void onDownloadComplete(qvlBrowserDownloadObject* request, std::string url, std::string tempPath) override
    {
        seen.push_back(request->kind + " " + url + " " + (tempPath.empty() ? "-" : test::readFile(tempPath)));
    }
};

class RecordingWidget : public DownloadingWidget {
public:
    // Records the path itself rather than the content, to show that the widget is handed the
    // delivered file's own name.
    std::vector<std::string> seen;
    void downloadListItem(qvlBrowserDownloadObject& request, const std::string& url, const std::string& path) override
    {
        seen.push_back(request.kind + " " + url + " " + path);
    }
};

TEST_F(Requests, areNumberedFromMinusOneAndListedNewestFirst)
{
    auto owner = std::make_shared<RecordingDownloader>();
    const auto first = qvlBrowserDownloadObject::makeForDownloader("tile", owner, "https://s/a", "");
    const auto second = qvlBrowserDownloadObject::makeForDownloader("tile", owner, "https://s/b", "");
    EXPECT_EQ(first->requestId, "-1");
    EXPECT_EQ(second->requestId, "0");
    // New requests go to the front. The order is that of creation reversed, not that of the ids as
    // text.
    EXPECT_EQ(theDownloadQueue().ids(), (std::list<std::string>{"0", "-1"}));
    EXPECT_EQ(theDownloadQueue().findRequest("-1"), first);
    // The id 1 would be the next one given out; looking up an id not in the queue gives null.
    EXPECT_EQ(theDownloadQueue().findRequest("1"), nullptr);
    EXPECT_EQ(first->ownerType, "") << "the maker sets the route";
}

TEST_F(Requests, madeOnTwoThreadsAtOnceGetIdsOfTheirOwn)
{
    auto owner = std::make_shared<RecordingDownloader>();
    constexpr int kEach = 500;
    auto make = [&owner] {
        // The returned pointer is dropped at once, so the queue alone keeps these requests alive
        // until they are counted.
        for (int i = 0; i < kEach; ++i) qvlBrowserDownloadObject::makeForDownloader("tile", owner, "u", "");
    };
    std::thread a(make), b(make);
    a.join();
    b.join();
    const std::list<std::string> ids = theDownloadQueue().ids();
    EXPECT_EQ(ids.size(), 2u * kEach);
    // The set removes duplicates: if both threads had drawn the same id, it would hold fewer than
    // 1000. The list's size above would reveal a lost insertion.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 2u * kEach);
}

TEST_F(Requests, whileSuspendedNothingIsQueuedFoundOrRemoved)
{
    test::DebugCapture debug;
    auto owner = std::make_shared<RecordingDownloader>();
    // Queued before the suspension, to show that suspending hides a request without discarding it.
    const auto kept = qvlBrowserDownloadObject::makeForDownloader("tile", owner, "https://s/a", "");
    theDownloadQueue().setSuspended(true);
    // Kept weakly on purpose: the returned pointer dies at the end of this statement, so the
    // request survives only if the queue took hold of it.
    std::weak_ptr<qvlBrowserDownloadObject> refused =
        qvlBrowserDownloadObject::makeForDownloader("tile", owner, "https://s/b", "");
    EXPECT_TRUE(refused.expired()) << "a refused request is freed, not leaked";
    EXPECT_EQ(theDownloadQueue().findRequest(kept->requestId), nullptr);
    // Has no effect during the suspension; the final check still finds this request in the queue.
    theDownloadQueue().removeObject(kept.get());
    // With this route set, a delivery that found the request would reach the owner, so the empty
    // record below is due to the suspension and not to a missing route.
    kept->ownerType = "renderer";
    test::writeFile(test::tempRoot() / "t.bin", "tile bytes");
    streamAsFile(kept->requestId.c_str(), "https://s/a", (test::tempRoot() / "t.bin").c_str());
    EXPECT_TRUE(owner->seen.empty());
    EXPECT_TRUE(debug.has("downloader suspended...insertObject()\n"));
    EXPECT_TRUE(debug.has("downloader suspended...findObjectById()\n"));
    EXPECT_TRUE(debug.has("downloader suspended...findObjectId()\n"));
    theDownloadQueue().setSuspended(false);
    EXPECT_EQ(theDownloadQueue().ids(), (std::list<std::string>{kept->requestId})) << "the request stays queued";
}

// The exported delivery routes by owner type: "renderer" to the downloader,
// "widget" to the widget, anything else through the layout to the image.
TEST_F(Requests, streamAsFileRoutesByOwnerTypeAndConsumesTheRequest)
{
    auto downloader = std::make_shared<RecordingDownloader>();
    auto widget = std::make_shared<RecordingWidget>();
    auto layout = std::make_shared<test::FakeLayout>();
    auto image = std::make_shared<test::FakeImage>();
    // Image and layout are linked both ways: the image names its layout here, and the layout must
    // list the image as held, or the delivery is dropped.
    image->layout = layout;
    image->localFolder = (test::freshDir("image") / "local").string();
    layout->held.insert(image.get());

    const auto toDownloader = qvlBrowserDownloadObject::makeForDownloader("profile", downloader, "https://s/p.icc", "");
    // The downloader's maker leaves the route empty, so it is set by hand, while the widget's
    // maker fills in its own.
    toDownloader->ownerType = "renderer";
    const auto toWidget = qvlBrowserDownloadObject::makeForWidget("icon", widget, "https://s/i.png", "");
    const auto toImage = qvlBrowserDownloadObject::makeForLayout("file", image, layout, "https://s/x.txt", "");
    EXPECT_EQ(toWidget->ownerType, "widget");

    // One file serves all three deliveries in turn. The image comes last and still has to find the
    // payload, so the first two must leave the file in place.
    const std::string file = test::hostFile("1.bin", "payload");
    for (const auto& request : {toDownloader, toWidget, toImage})
        streamAsFile(request->requestId.c_str(), request->urlText.c_str(), file.c_str());

    EXPECT_EQ(downloader->seen, (std::vector<std::string>{"profile https://s/p.icc payload"}));
    EXPECT_EQ(widget->seen, (std::vector<std::string>{"icon https://s/i.png " + file}));
    // The second entry has no arrow and action behind it, because no pending action was registered
    // for this URL.
    EXPECT_EQ(image->calls, (std::vector<std::string>{"file https://s/x.txt", "complete https://s/x.txt"}));
    EXPECT_EQ(test::readFile(image->localFolder + "/x.txt"), "payload");
    EXPECT_EQ(theDownloadQueue().size(), 0u);
}

TEST_F(Requests, forAReceiverThatHasGoneAreRemovedAndDestroyed)
{
    auto downloader = std::make_shared<RecordingDownloader>();
    std::weak_ptr<qvlBrowserDownloadObject> request;
    std::string id;
    {
        // The inner scope ends the test's own hold on the request. The id is copied out because it
        // is needed after that.
        auto made = qvlBrowserDownloadObject::makeForDownloader("tile", downloader, "https://s/t", "");
        made->ownerType = "renderer";
        request = made;
        id = made->requestId;
    }
    // The request does not keep its downloader alive, so this really destroys the receiver before
    // the delivery.
    downloader.reset();
    ASSERT_FALSE(request.expired()) << "the queue holds it";
    streamAsFile(id.c_str(), "https://s/t", test::hostFile("2.bin", "x").c_str());
    EXPECT_TRUE(request.expired());
    EXPECT_EQ(theDownloadQueue().size(), 0u);
}

TEST_F(Requests, aLayoutRoutedTileForAnImageTheLayoutNoLongerHoldsIsDropped)
{
    // The image is alive and knows its layout, but it is never added to the held set; that alone
    // decides the outcome.
    auto layout = std::make_shared<test::FakeLayout>();
    auto image = std::make_shared<test::FakeImage>();
    image->layout = layout;
    image->cacheFolder = test::freshDir("dropped").string();
    std::weak_ptr<qvlBrowserDownloadObject> request;
    std::string id;
    {
        auto made = qvlBrowserDownloadObject::makeForLayout("tile", image, layout, "https://s/TIF/a.tif", "");
        request = made;
        id = made->requestId;
    }
    streamAsFile(id.c_str(), "https://s/TIF/a.tif", test::hostFile("3.bin", "tile").c_str());
    // The tile's place in the cache would follow from its URL, so its absence shows that nothing
    // was stored.
    EXPECT_FALSE(std::filesystem::exists(image->cacheFolder + "/TIF/a.tif"));
    EXPECT_TRUE(request.expired());
}

TEST_F(Requests, urlNotifyDisposesOfFileTileAndProfileRequestsWithoutFailingThem)
{
    auto layout = std::make_shared<test::FakeLayout>();
    auto image = std::make_shared<test::FakeImage>();
    image->layout = layout;
    // The image is held here, so the empty call record below cannot come from an image the layout
    // had dropped.
    layout->held.insert(image.get());
    auto standalone = std::make_shared<RecordingDownloader>();

    const auto file = qvlBrowserDownloadObject::makeForLayout("file", image, layout, "https://s/SpotDefinitions.CIE", "");
    const auto tile = qvlBrowserDownloadObject::makeForLayout("tile", image, layout, "https://s/t.tif", "");
    const auto other = qvlBrowserDownloadObject::makeForLayout("icon", image, layout, "https://s/i.png", "");
    const auto renderer = qvlBrowserDownloadObject::makeForDownloader("file", standalone, "https://s/r", "");
    renderer->ownerType = "renderer";
    for (const auto& r : {file, tile, other, renderer}) urlNotify(r->requestId.c_str(), r->urlText.c_str());

    EXPECT_TRUE(image->calls.empty()) << "the notification's reason is 0: nothing failed";
    // Newest first, so the renderer's request precedes the icon's. The file and tile requests are
    // gone.
    EXPECT_EQ(theDownloadQueue().ids(), (std::list<std::string>{renderer->requestId, other->requestId}))
        << "kinds the layout does not know, and requests without a layout, stay";

    // A reason other than 0 fails the file first.
    const auto failing = qvlBrowserDownloadObject::makeForLayout("file", image, layout, "https://s/a b.xml", "");
    // The layout is called directly because the exported notification passes on no reason of its
    // own. The space in the URL has to reach the image unchanged.
    layout->deliverURLNotify(*failing, "https://s/a b.xml", 3);
    EXPECT_EQ(image->calls, (std::vector<std::string>{"failed https://s/a b.xml"}));
    EXPECT_EQ(theDownloadQueue().findRequest(failing->requestId), nullptr);
}

} // namespace
} // namespace orvane
