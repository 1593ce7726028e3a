// The callbacks an image document registers for the annotation tools, the
// file copy and the splash window.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "../documents/LayoutFakes.h"
#include "colour/DisplayList.h"
#include "foundation/Folders.h"
#include "documents/ImageDocument.h"
#include "platform/NativeWindow.h"
#include "tiles/QVLImage.h"
#include "viewer/DocumentImageView.h"
#include "viewer/ImageViewCallbacks.h"
#include "viewer/ViewerTestSupport.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

/// A layout that keeps the actions queued on it.
class QueueLayout : public test::TestLayout {
public:
    std::vector<std::string> queued;
    // Only records the action, so a test can compare what was queued and in which order.
    void addDelayedAction(const std::string& action) override { queued.push_back(action); }
};

TEST(ImageViewCallbacks, noteEventsQueueTheirActionsOnTheImagesLayout)
{
    // The expected lists are compared in order. A finished note with an id queues two actions,
    // while selecting the temporary one queues nothing.
    const struct {
        const char* event;
        const char* value;
        std::vector<std::string> queued;
    } cases[] = {
        {"creationComplete", "tempExclusive", {"toggleMeasureNote()"}},
        {"creationComplete", "17", {"untoggleOrRetoggleNoteIcons()", "untoggleMeasureTool()"}},
        {"selected", "42", {"selectNoteWithIDandCenter(42)"}},
        {"selected", "tempExclusive", {}},
        {"moved", "42", {}},
    };
    for (const auto& c : cases) {
        auto layout = std::make_shared<QueueLayout>();
        auto image = makeSharedImg(layout);
        imageViewNoteToolCallback(image, c.event, c.value);
        EXPECT_EQ(layout->queued, c.queued) << c.event << " " << c.value;
    }
    // Without its layout nothing is queued, nothing breaks.
    auto layout = std::make_shared<QueueLayout>();
    auto image = makeSharedImg(layout);
    // Drops the last reference held here. The image must not keep its layout alive, or the call
    // below would still find one.
    layout.reset();
    imageViewNoteToolCallback(image, "creationComplete", "tempExclusive");
    imageViewNoteToolCallback(nullptr, "selected", "1");
}

/// A document whose view shows an image of w x h in a view of 800 x 600.
std::shared_ptr<qvlImg> documentShowing(int width, int height)
{
    auto layout = std::make_shared<test::TestLayout>();
    auto image = makeSharedImg(layout);
    auto desktop = std::make_shared<QVLImageView_Desktop>(nullptr);
    test::giveImageOfSize(*desktop, width, height);
    desktop->setViewSize(800, 600);
    image->imageView = std::make_shared<DesktopDocumentView>(desktop);
    // Since an image doesn't keep its layout alive, the layouts are held here until the program
    // ends; otherwise the returned document would lose its layout on return.
    static std::vector<std::shared_ptr<test::TestLayout>> keep;
    keep.push_back(layout);
    return image;
}

TEST(ImageViewCallbacks, theVisibleAreaReadAndSetAgainPutsTheViewBackAtEveryRotation)
{
    for (const int rotation : {0, 90, 180, 270}) {
        const auto image = documentShowing(4000, 3000);
        const auto view = documentGLView(*image);
        ASSERT_TRUE(view);
        view->getImage()->rotation = float(rotation);
        ASSERT_TRUE(view->setZoom(0.5f));
        view->setOrigin(700, 450);
        // Taken from the view and not assumed to be 700 and 450, so the test doesn't depend on
        // whether setOrigin adjusts what it is given.
        const double x = view->originX, y = view->originY;
        const std::vector<double> area = imageViewVisibleAreaCallback(image);
        // Of the six numbers, the first four are what the setter takes back, and the last is the
        // rotation.
        ASSERT_EQ(area.size(), 6u) << rotation;
        EXPECT_EQ(area[5], rotation);
        // At 0 and 180 degrees that is 1600 / 4000 = 0.4; at 90 and 270 the sides change places
        // and it is 1600 / 3000, about 0.533.
        EXPECT_NEAR(area[2], 1600.0 / (rotation % 180 ? 3000 : 4000), 1e-9) << "the width seen, 800 / 0.5";
        // Moves the view away first, so that the setter has something to put back.
        view->setOrigin(0, 0);
        imageViewSetVisibleAreaCallback(image, area[0], area[1], area[2], area[3]);
        EXPECT_NEAR(view->originX, x, 1e-6) << rotation;
        EXPECT_NEAR(view->originY, y, 1e-6) << rotation;
    }
    // A view whose image has no width, or no image at all: no area, no move.
    const auto flat = documentShowing(0, 3000);
    // With a width of 0 there is nothing to take a fraction of, so the area is empty rather than a
    // division by zero.
    EXPECT_TRUE(imageViewVisibleAreaCallback(flat).empty());
    imageViewSetVisibleAreaCallback(flat, 0.1, 0.1, 0.5, 0.5);
    EXPECT_TRUE(imageViewVisibleAreaCallback(nullptr).empty());
}

TEST(ImageViewCallbacks, cacheFilesAreFoundByNameAndATileSetByItsTiff)
{
    auto layout = std::make_shared<test::TestLayout>();
    auto image = makeSharedImg(layout);
    const fs::path folder = fs::path(getTempFolder("find-image-file/"));
    fs::create_directories(folder);
    image->cacheFolder = folder.string();
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is looked for.
    std::ofstream(folder / "icon.jpg") << "j";
    std::ofstream(folder / "L02.tif") << "t";
    EXPECT_EQ(findImageFile(image, "icon.jpg"), image->cacheFolder + "/icon.jpg");
    EXPECT_EQ(findImageFile(image, "missing.jpg"), "");
    // L02 itself doesn't exist; L02.tif beside it is what counts, and the path comes back without
    // the extension.
    EXPECT_EQ(findImageFile(image, "L02"), image->cacheFolder + "/L02");
    EXPECT_EQ(findImageFile(image, "L03"), "");
    EXPECT_EQ(findImageFile(nullptr, "icon.jpg"), "");
    fs::remove_all(folder);
}

TEST(ImageViewCallbacks, oneFileUnderTwoNamesIsNeverCopiedOntoItself)
{
    const fs::path folder = fs::path(getTempFolder("copy-file-bytes/"));
    fs::create_directories(folder / "sub");
    const fs::path source = folder / "a.icc";
    // The length has to be given: the text starts with a zero byte and would otherwise end up
    // empty. It is 1 + 7 + 1 = 9 bytes.
    std::ofstream(source, std::ios::binary) << std::string("\0profile\xff", 9);
    // The same file through "sub/..", and through a hard link.
    const fs::path same = folder / "sub" / ".." / "a.icc";
    // A hard link is a second name for the same file, which comparing the two paths as text would
    // miss.
    fs::create_hard_link(source, folder / "b.icc");
    EXPECT_TRUE(copyFileBytes(source.string(), same.string(), true));
    EXPECT_TRUE(copyFileBytes(source.string(), (folder / "b.icc").string(), true));
    EXPECT_EQ(fs::file_size(source), 9u) << "not truncated by opening it for writing";

    EXPECT_TRUE(copyFileBytes(source.string(), (folder / "c.icc").string(), false));
    EXPECT_EQ(fs::file_size(folder / "c.icc"), 9u);
    std::ofstream(folder / "d.icc") << "old";
    // Leaving an existing file alone counts as success, so the return value doesn't tell whether
    // bytes were copied.
    EXPECT_TRUE(copyFileBytes(source.string(), (folder / "d.icc").string(), false));
    EXPECT_EQ(fs::file_size(folder / "d.icc"), 3u) << "kept without overwrite";
    EXPECT_TRUE(copyFileBytes(source.string(), (folder / "d.icc").string(), true));
    EXPECT_EQ(fs::file_size(folder / "d.icc"), 9u);
    EXPECT_FALSE(copyFileBytes((folder / "none.icc").string(), (folder / "e.icc").string(), true));
    // The target's folder is not created; a missing one makes the copy fail.
    EXPECT_FALSE(copyFileBytes(source.string(), (folder / "no" / "f.icc").string(), true));
    fs::remove_all(folder);
}

/// The CLIPBOARD's UTF8_STRING as a second X client asks for it, while the
/// window's messages are pumped.
std::string readClipboard(platform::WindowHandle owner)
{
    // Both sides of the exchange run on this one thread, so the loop takes turns between pumping
    // the owner's messages and looking for the answer. Failures come back as text in brackets,
    // which can't be taken for the clipboard's content.
    Display* other = XOpenDisplay(nullptr);
    if (!other) return "(no display)";
    // Never shown; it only gives the owner a window on which to leave the answer.
    const Window requestor = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False), utf8 = XInternAtom(other, "UTF8_STRING", False),
               property = XInternAtom(other, "ORVANE_TEST", False);
    XConvertSelection(other, clipboard, utf8, property, requestor, CurrentTime);
    // Sends the request out of Xlib's buffer before the first pump, so the owner has something to
    // answer.
    XFlush(other);
    std::string text = "(no answer)";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        (void)platform::pumpMessages(owner, 10);
        // XNextEvent blocks when nothing is waiting. Calling it too early would stop the pumping,
        // and the answer could then never arrive.
        if (XPending(other) == 0) continue;
        XEvent event;
        XNextEvent(other, &event);
        if (event.type != SelectionNotify) continue;
        text = "(refused)";
        // A property of None is how the owner says that it can't supply this format.
        if (event.xselection.property == None) break;
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        // The length is counted in units of 4 bytes, so up to 4 MiB are read; True deletes the
        // property once it has been read in full.
        XGetWindowProperty(other, requestor, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &remaining, &data);
        text = data ? std::string(reinterpret_cast<char*>(data), count) : std::string();
        if (data) XFree(data);
        break;
    }
    XDestroyWindow(other, requestor);
    XCloseDisplay(other);
    return text;
}

TEST(ImageViewCallbacks, clipboardTextReadsBackOverASecondConnection)
{
    const platform::WindowHandle window = platform::createWindow(platform::WindowStyle{}, 0, 0, 0, 32, 32);
    ASSERT_NE(window, 0u) << "no X display";
    auto view = std::make_shared<QVLImageView_Desktop>(nullptr);
    // With an external context the view's handle is its drawWindow, so a bare window is enough to
    // own the clipboard.
    view->externalContext = true;
    view->drawWindow = window;
    // Ends in a letter that takes two bytes in UTF-8, so a conversion to another encoding would
    // show.
    const std::string text = "L=52.1 a=-3.0 b=12.9 \xc3\xa4";
    copyTextToClipboard(view, text);
    EXPECT_EQ(platform::clipboardText(window), text);
    EXPECT_EQ(readClipboard(window), text);
    copyTextToClipboard(nullptr, "nothing");
    platform::destroyWindow(window);
}

TEST(ImageViewCallbacks, theSplashIsCentredOnItsDisplayAndHidingClearsIt)
{
    test::FakeDisplays displays({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
    // The picture doesn't exist, yet the splash counts as shown and has a position, which is all
    // this test needs.
    splashShow("/no/such/picture.png", getDisplayIDFromIndex(1));
    float x = 0, y = 0;
    EXPECT_TRUE(splashShown(&x, &y));
    // The second display starts at 1920 and is 1280 x 1024, so its middle is at 1920 + 640 = 2560
    // and 512.
    EXPECT_FLOAT_EQ(x, 1920 + 640);
    EXPECT_FLOAT_EQ(y, 512);
    splashSetAlpha(128);
    splashShow("/no/such/picture.png", getDisplayIDFromIndex(0));
    EXPECT_TRUE(splashShown(&x, &y));
    EXPECT_FLOAT_EQ(x, 960) << "a new splash replaces the old";
    splashHide();
    EXPECT_FALSE(splashShown());
    // Hiding again and setting the alpha with no splash up must do no harm; these two calls pass
    // by returning.
    splashHide();
    splashSetAlpha(10);
}

} // namespace
} // namespace orvane
