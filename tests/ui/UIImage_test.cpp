// Image renders: where a source is found (file URLs, the working folder, the
// assets, the download cache, the providers and how often they are asked),
// the cache path of a URL, click actions, and a picture placed and drawn for
// real.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "BoxTestSupport.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "support/TempRoot.h"
#include "support/TiffFile.h"
#include "ui/renders/UIImage.h"
#include "ui/widgets/LayerWidget.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Loads images from real files and from two provider callbacks, and checks what each one resolves
// to, asks for and draws. Loading is polled: a call to loadImage is one step that looks for the
// file, asks a provider or counts a wait, so the tests drive time by calling it in a loop. Images
// hang under a 100 x 100 box at 20,30, and pictures get different sizes so that a width tells
// which file was taken. The fetch callback logs its requests in a list shared by the whole test,
// so a test that counts afresh has to clear it.
struct Images : testing::Test {
    Images()
    {
        // The folders are members with initialisers, so they exist before this body runs even
        // though they are declared further down.
        view.master->setResourcesFolder(resources.string());
        box = test::makeBox(view.master, "x='20' y='30' width='100' height='100'");
    }
    // Builds the image under whatever box is current, so a test that swaps the box has to do so
    // first. The attributes are pasted into the element as they are and must be valid markup, with
    // values in single quotes.
    std::shared_ptr<qvlUIImage> image(const std::string& attributes)
    {
        auto made = makeUIImage(view.master, box);
        const test::Markup markup("<image " + attributes + "/>");
        box->addRender(made, markup.element());
        box->mImages.push_back(made);
        return made;
    }
    static void picture(const fs::path& path, int width = 4, int height = 4)
    {
        // A fatal assertion leaves only this helper, not the calling test, which goes on and fails
        // again at its own checks.
        ASSERT_TRUE(test::writePng(path, width, height, 4, test::solidPixels(width, height, {9, 99, 199, 255})));
    }
    // A provider that records what it is asked for and answers `answer`.
    void installFetch(const std::string& answer)
    {
        // Installing again changes the answer but keeps the log. The answer is captured by copy,
        // since the callback outlives this call.
        view.master->setImageFetchProvider(providerOwner, [this, answer](const std::shared_ptr<void>&,
                                                                         const std::string& path,
                                                                         const std::string& folder, int) {
            fetched.push_back(path + " -> " + folder);
            return answer;
        });
    }
    test::MasterFixture view;
    fs::path resources = test::freshDir("resources");
    fs::path dir = test::freshDir("pictures");
    std::shared_ptr<qvlUIObjectRect> box;
    std::shared_ptr<int> providerOwner = std::make_shared<int>(0);
    std::vector<std::string> fetched;
};

} // namespace

TEST_F(Images, sourcesResolveToTheSameLocalFile)
{
    picture(dir / "a.png");
    // Put through myPath as well, so that both sides of the comparison have the same normal form.
    const std::string file = myPath((dir / "a.png").string()).fullPath();
    installFetch("");
    // With a folder that starts with a slash, the first form has three slashes after the scheme
    // and the second has four; the last is a plain path.
    for (const std::string& source : {"file://" + dir.string() + "/a.png", "file:///" + dir.string() + "/a.png",
                                      dir.string() + "/a.png"}) {
        SCOPED_TRACE(source);
        auto shown = image("source='" + source + "'");
        shown->loadImage();
        EXPECT_TRUE(shown->hasImage());
        EXPECT_EQ(shown->mResolvedPath, file);
    }

    // Relative names: the working folder first, then the assets.
    picture(fs::current_path() / "here.png");
    // Same name but twice the size: a width of 8 would mean that the assets were searched first.
    picture(resources / "assets" / "here.png", 8, 8);
    picture(resources / "assets" / "icons" / "only.png", 6, 6);
    auto local = image("source='here.png'");
    local->loadImage();
    EXPECT_EQ(local->widget()->imageWidth(), 4) << "the working folder's";
    auto asset = image("source='icons/only.png'");
    asset->loadImage();
    ASSERT_TRUE(asset->hasImage());
    EXPECT_EQ(asset->mResolvedPath, myPath((resources / "assets" / "icons" / "only.png").string()).fullPath());
    auto anyCase = image("source='icons/ONLY.png'");
    anyCase->loadImage();
    EXPECT_TRUE(anyCase->hasImage()) << "asset names in another case";

    // A URL already in the download cache needs no provider.
    picture(imageCachePath("http://host/a/b.png", false));
    // imageCachePath makes the folders of the path it returns, so the picture could be written
    // there directly.
    auto cached = image("source='http://host/a/b.png'");
    cached->loadImage();
    EXPECT_TRUE(cached->hasImage());
    // The message is evaluated only on failure, so front() is not called on an empty list. The log
    // covers the local sources above too.
    EXPECT_TRUE(fetched.empty()) << fetched.front();
}

TEST_F(Images, aNewSourceReplacesThePictureShown)
{
    picture(resources / "assets" / "small.png", 4, 4);
    picture(resources / "assets" / "large.png", 8, 8);
    auto shown = image("source='small.png'");
    shown->loadImage();
    ASSERT_TRUE(shown->hasImage());
    EXPECT_EQ(shown->widget()->imageWidth(), 4);
    // As the calibrate light changes colour.
    shown->setSource("large.png");
    shown->loadImage();
    ASSERT_TRUE(shown->hasImage());
    // Without setSource resetting the loaded state, loadImage would keep the 4 pixel picture.
    EXPECT_EQ(shown->widget()->imageWidth(), 8);
    shown->loadImage();
    EXPECT_EQ(shown->widget()->imageWidth(), 8) << "loaded once";
}

TEST_F(Images, cachePathsStayInsideTheCache)
{
    const std::string temp = getTempFolder();
    // An empty expected value means that the URL is refused. With folderOnly the file name is cut
    // off and the closing slash stays.
    struct Row {
        const char* text;
        bool folderOnly;
        std::string expected;
    };
    // The scheme or drive, the query and the fragment are dropped, and a port's colon becomes an
    // underscore. Percent escapes are decoded before the segments are judged: a%2F..%2F..%2Fx
    // turns into a/../../x and is refused, where a check on the raw text would see one harmless
    // name. An empty segment, a dot, a double dot or a colon after the host refuses the whole URL;
    // nothing is tidied up into another path.
    const Row rows[] = {
        {"http://host/a/b/c.png", false, temp + "host/a/b/c.png"},
        {"http://host/a/b/c.png", true, temp + "host/a/b/"},
        {"https://host/a/c.png?size=2#top", false, temp + "host/a/c.png"},
        {"http://host:8080/a/c.png", false, temp + "host_8080/a/c.png"},
        {"http://host/my%20pics/c%2Epng", false, temp + "host/my pics/c.png"},
        {"C:\\images\\thumbs\\c.png", false, temp + "images/thumbs/c.png"},
        {"http://h/../../x.png", false, ""},
        {"http://h/a/%2e%2e/%2e%2e/x.png", false, ""},
        {"http://h/a%2F..%2F..%2Fx/x.png", false, ""},
        {"http://h/a/./x.png", false, ""},
        {"http://h//x.png", false, ""},
        {"http://h/a\\..\\..\\x.png", false, ""},
        {"http://h/c:/x.png", false, ""},
        {"http://../x.png", false, ""},
        {"http://h/a/..", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(imageCachePath(row.text, row.folderOnly), row.expected);
    }
    EXPECT_TRUE(fs::is_directory(temp + "host/a/b")) << "the folders are made";
}

TEST_F(Images, theFetchProviderIsAskedAgainWithAGrowingWaitAndThenNoMore)
{
    // The answer names a file that is never written, so each request ends up lost.
    installFetch((dir / "never.png").string());
    auto waiting = image("source='http://host/never.png'");
    std::vector<int> askedAt;
    // Load 1 asks, loads 2 to 5 are its four checks, and load 6 asks again. Waits of 8, 16 and 32
    // checks then lead to 15, 32 and 65. A sixth request after 64 more checks would fall on load
    // 130, so 200 loads are enough to show that it does not come.
    for (int load = 1; load <= 200; ++load) {
        const std::size_t before = fetched.size();
        waiting->loadImage();
        if (fetched.size() != before) askedAt.push_back(load);
    }
    // The first request is lost on its fourth check, each later one after
    // twice as many; the fifth is the last for this source.
    EXPECT_EQ(askedAt, (std::vector<int>{1, 6, 15, 32, 65}));
    EXPECT_EQ(fetched.front(), "http://host/never.png -> " + getTempFolder() + "host/");

    int redraws = 0;
    view.master->setMainThreadEventCallback(providerOwner, [&redraws](const std::shared_ptr<void>&) { ++redraws; });
    // Redraws still pending from the loads are flushed out before the counter starts from zero.
    view.master->flushDisplayRequest();
    redraws = 0;
    for (int pass = 0; pass < 100; ++pass) {
        waiting->draw();
        view.master->flushDisplayRequest();
    }
    EXPECT_EQ(redraws, 0) << "a given-up image asks for no frames";
    EXPECT_EQ(waiting->requestCount(), qvlUIImage::kMaxRequests);

    // A new source is asked for again, and a delivered file is shown.
    waiting->setSource("http://host/later.png");
    installFetch((dir / "later.png").string());
    // The five earlier requests are removed. That one more is made at all shows that setSource
    // also resets the request count, which stood at its limit.
    fetched.clear();
    waiting->loadImage();
    // The second load only checks for the file; the third finds it.
    waiting->loadImage();
    EXPECT_EQ(fetched.size(), 1u);
    picture(dir / "later.png");
    waiting->loadImage();
    EXPECT_TRUE(waiting->hasImage());
    // Ten loads are more than the first wait of four checks, so a request still counted as open
    // would be repeated here.
    for (int load = 0; load < 10; ++load) waiting->loadImage();
    EXPECT_EQ(fetched.size(), 1u) << "delivered: never asked again";
}

TEST_F(Images, thePreviewProviderIsAskedAgainAfterItsThirdCheck)
{
    std::vector<std::string> previews;
    view.master->setPreviewProvider(providerOwner, [&](const std::shared_ptr<void>&, const std::string& path, int w,
                                                       int h, int a, int b) {
        previews.push_back(path + " " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(a) +
                           std::to_string(b));
        return (dir / "preview.tif").string();
    });
    // Installed only to prove that it is not called.
    installFetch("");
    auto preview = image("source='view.tif' origin='renderPreview'");
    std::vector<int> askedAt;
    // The same doubling from a shorter start: waits of 3, 6 and 12 checks give 1, 5, 12 and 25.
    // The next request would be due at load 50, so the limit is not reached here.
    for (int load = 1; load <= 30; ++load) {
        const std::size_t before = previews.size();
        preview->loadImage();
        if (previews.size() != before) askedAt.push_back(load);
    }
    EXPECT_EQ(askedAt, (std::vector<int>{1, 5, 12, 25}));
    // The image has no width or height of its own, and the size asked for equals the box's.
    EXPECT_EQ(previews.front(), "view.tif 100x100 01");
    EXPECT_TRUE(fetched.empty()) << "a preview goes to the preview provider only";
}

TEST_F(Images, clicksPostBehindARedraw)
{
    picture(dir / "b.png");
    auto received = test::receiveActions(*view.master);
    auto button = image("source='" + (dir / "b.png").string() + "' x='0' y='0' width='20' height='20' onRelease='done(?*)'");
    button->loadImage();
    button->updateLayout();
    // The box starts at 20,30, so the 20 x 20 image covers 20 to 40 across and 30 to 50 down, and
    // this is its middle.
    const qvlViewPoint inside(30, 40, false, false, view.master);
    EXPECT_FALSE(button->mouseClicked(inside, false)) << "a release without a press";
    EXPECT_TRUE(view.master->delayedActions().empty());
    EXPECT_TRUE(button->mouseClicked(inside, true));
    EXPECT_EQ(button->widget()->state(), 2);
    EXPECT_TRUE(button->mouseClicked(inside, false));
    EXPECT_EQ(button->widget()->state(), 1);
    // The image has no value, so ?* is replaced by nothing and done(?*) is posted as done().
    EXPECT_EQ(view.master->delayedActions(), (std::vector<std::string>{"~setNeedsDisplay~", "~setNeedsDisplay~done()"}))
        << "onRelease alone: the press posts the bare redraw";

    auto toggle = image("source='" + (dir / "b.png").string() + "' x='0' y='0' width='20' height='20' onClick='t()' "
                        "toggle='true'");
    toggle->loadImage();
    toggle->updateLayout();
    toggle->mouseClicked(inside, true);
    // State 2 is the down picture. A plain button would go back to 1 on this release.
    toggle->mouseClicked(inside, false);
    EXPECT_EQ(toggle->widget()->state(), 2) << "a release leaves a toggle as it is";
    toggle->mouseClicked(inside, true);
    EXPECT_EQ(toggle->widget()->state(), 1) << "the second press brings it back";

    auto late = image("source='" + (dir / "missing.png").string() + "'");
    // loadImage has not run, so there is no widget yet, and the call has to cope with that.
    late->showDownState();
    EXPECT_EQ(late->widget(), nullptr) << "nothing to show before the picture";
}

TEST_F(Images, aPreservedRatioFitsThePictureAndCentresIt)
{
    test::GLTarget target(200, 160);
    ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?";
    // The view gets the size of the target, so layout coordinates and pixels agree.
    view.setView(200, 160);
    // The transparent box replaces the fixture's, so that only the picture leaves ink. It has to
    // be in place before image() is called.
    box = test::makeBox(view.master, "x='20' y='30' width='100' height='100' color='rgba(0%,0%,0%,0%)'");
    ASSERT_TRUE(test::writeSolidTiff(dir / "wide.tif", 200, 100, {250, 200, 0, 255}));
    auto wide = image("source='" + (dir / "wide.tif").string() + "' width='100' height='100' preserveRatio='true'");
    for (const bool texture : {true, false}) {
        SCOPED_TRACE(texture ? "texture mode" : "raster mode");
        // Does nothing on the second pass. The mode can be set only afterwards, because the widget
        // comes with the picture.
        wide->loadImage();
        ASSERT_TRUE(wide->hasImage());
        wide->widget()->mTextureMode = texture;
        // Otherwise the pixels of the first mode could pass for those of the second.
        target.clear();
        box->draw();
        // Rectangles run top, left, bottom, right. 200 x 100 scaled by a half is 100 x 50, which
        // leaves 50 rows, 25 of them above: top 30 + 25 = 55 and bottom 105.
        EXPECT_EQ(target.inkBox(), (std::array<int, 4>{55, 20, 105, 120})) << "100 x 50 from y + 25";
        EXPECT_EQ(wide->mImageRect, (qvlRect{55, 20, 105, 120}));
    }
    (void)target.savePng(test::screenshotPath("preserve-ratio.png"));
}
