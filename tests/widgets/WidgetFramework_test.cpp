/*
 * These tests drive floating widgets through real X windows and check what reaches the widget, its
 * window, its layer master and the page. Widgets mostly come from a table of recording kinds, so a
 * test can read back the keys, events, actions and requests they received. Input arrives through
 * the window procedure, through UI action strings, or as X requests from a second connection.
 * Replies and window changes take effect in mainThreadPass, which a test must run before it looks
 * at the outcome. Page-query scripts can arrive on other threads, so they are collected in a log
 * behind a mutex and awaited with waitFor.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WidgetTestSupport.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "platform/Displays.h"
#include "platform/FakeDisplays.h"
#include "shell/ViewerAbort.h"
#include "shell/ViewerExports.h"
#include "support/DebugCapture.h"
#include "ui/layers/Clock.h"
#include "ui/objects/UIScale.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include "support/X11Geometry.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Packs a position the way the window messages carry it, with y in the upper 16 bits and x in the
// lower. For point(40, 60) that is 60 * 65536 + 40 = 3932200. The masks stop a negative x from
// spilling into y.
std::intptr_t point(int x, int y) { return std::intptr_t((y & 0xFFFF) << 16 | (x & 0xFFFF)); }

// Gives 0 for a null widget and for one that has lost its window, so a test can assert on the
// handle before using it.
platform::WindowHandle handleOf(const FloatingWidgetRef& widget)
{
    return widget && widget->getWindow() ? widget->getWindow()->getWindowHandle() : 0;
}

// The page's scripts as the page-query tasks hand them over (any thread).
struct ScriptLog {
    // Guards scripts, because the runner appends on whichever thread runs the query while the test
    // thread reads.
    std::mutex mutex;
    std::vector<std::string> scripts;
    void install()
    {
        // The runner keeps a pointer to this log, so it must be removed before the log goes. The
        // fixture's TearDown does that while the test object, and the log in it, still exist.
        setPageScriptRunner([this](const std::string& script) {
            std::lock_guard lock(mutex);
            scripts.push_back(script);
            return true;
        });
    }
    // Returns a copy made under the lock, so callers can index and compare it while further
    // scripts arrive.
    std::vector<std::string> all()
    {
        std::lock_guard lock(mutex);
        return scripts;
    }
    // Takes the lock through all(), so it must not be called with the mutex already held.
    std::size_t size() { return all().size(); }
};

class WidgetFrameworkTest : public WidgetFixture {
protected:
    // Opens a row of the recording table around the point (x, y). The result is null when the text
    // names no row. With chain set, the widget also queues its page queries.
    FloatingWidgetRef open(const std::string& text, int x = 1000, int y = 500, bool chain = false)
    {
        return createWidgetFromTable(recordingKinds(chain), instance, text, x, y);
    }
    // Records nothing until a test calls install(), which has to come before the widget whose
    // queries it should see.
    ScriptLog log;
};

} // namespace

TEST_F(WidgetFrameworkTest, aWidgetIsCentredOnItsPointAtItsSizeAndNoSmallerThanItsMinimum)
{
    DebugCapture capture;
    const FloatingWidgetRef widget = open("profiles", 1000, 500);
    ASSERT_TRUE(widget);
    // The given point is the centre: 1000 - 550 / 2 = 725 and 500 - 600 / 2 = 200.
    EXPECT_TRUE(capture.has("creating widget on rect = 725.000000,200.000000,550.000000,600.000000"));
    const platform::WindowHandle handle = handleOf(widget);
    ASSERT_NE(handle, 0u) << "no X display: is the test running under its own Xvfb?";
    const Geometry geometry = serverGeometry(handle);
    EXPECT_EQ(geometry.x, 725);
    EXPECT_EQ(geometry.y, 200);
    EXPECT_EQ(geometry.width, 550u);
    EXPECT_EQ(geometry.height, 600u);
    EXPECT_EQ(widget->getPosX(), 725);
    EXPECT_EQ(widget->getPosY(), 200);
    EXPECT_EQ(widget->getMinWidth(), 550);
    EXPECT_FALSE(platform::isWindowShown(handle)) << "hidden until its UI exists";

    // A record narrower and lower than its minimum is raised to it.
    auto small = std::make_shared<RecordingWidget>(instance, false);
    // This widget is registered and created by hand, without the kinds table, so that its record
    // can ask for less than its own minimum.
    widgetsManager::instance().addWidget(small);
    auto record = std::make_unique<widgetParams>();
    record->kind = "papers";
    record->centreX = 400;
    record->centreY = 300;
    record->width = 100;
    record->height = 80;
    record->minWidth = 300;
    record->minHeight = 200;
    ASSERT_TRUE(small->create(std::move(record)));
    // The record itself is raised, not just the window, so later readers of the parameters see the
    // size in use.
    EXPECT_EQ(small->getParams()->width, 300);
    EXPECT_EQ(small->getParams()->height, 200);
    const Geometry raised = serverGeometry(handleOf(small));
    EXPECT_EQ(raised.width, 300u);
    EXPECT_EQ(raised.height, 200u);
    // Centring uses the raised width: 400 - 300 / 2 = 250. Had it used the requested 100, the
    // window would start at 350.
    EXPECT_EQ(raised.x, 400 - 150);
}

// Other threads read the instance's masters once it lists them (the viewer
// thread's pass goes over them): a widget's master is listed with its
// window, which its timers and text fields go to, and nothing of it is
// written after.
TEST_F(WidgetFrameworkTest, aWidgetsMasterIsListedWithItsWindow)
{
    // The services are shared by the whole process, so the original set is kept and put back
    // below.
    const ViewerServices saved = viewerServices();
    ViewerServices services = saved;
    std::vector<platform::WindowHandle> listedWith;
    services.makeSharedLayerMaster = [&](const ViewerInstancePtr& owner, const ShellViewRef& view) {
        // The instance gives the master its view's window, then lists it.
        listedWith.push_back(view ? view->window : 0);
        // Passing the call on keeps the widget working as usual; the hook just notes the window at
        // the moment of the call.
        return saved.makeSharedLayerMaster(owner, view);
    };
    setViewerServices(services);
    const FloatingWidgetRef widget = createWidgetFromTable(recordingKinds(false), instance, "profiles", 400, 400);
    // Restored before the first assertion, because an ASSERT that fails returns at once and would
    // leave a hook referring to dead locals.
    setViewerServices(saved);
    ASSERT_TRUE(widget && widget->getWindow() && widget->getLayerMaster());
    const platform::WindowHandle window = widget->getWindow()->getWindowHandle();
    ASSERT_NE(window, 0u);
    // Exactly one entry is expected, so a second master for the same widget fails here just as a
    // missing window would.
    EXPECT_EQ(listedWith, std::vector<platform::WindowHandle>{window});
    EXPECT_EQ(widget->getLayerMaster()->viewWindowHandle(), window);
}

TEST_F(WidgetFrameworkTest, theKindsTableOpensOneWidgetAKindAndScalesItsSize)
{
    EXPECT_FALSE(open("colors")) << "the plain kind names no row";
    EXPECT_FALSE(open("papers"));
    EXPECT_TRUE(widgetsManager::instance().widgets().empty());

    const FloatingWidgetRef colours = open("colorsOnly");
    ASSERT_TRUE(colours);
    // The text that selects the row and the kind of the widget differ: "colorsOnly" opens the kind
    // "colors", and lookups and closeWidget go by the kind.
    EXPECT_EQ(colours->kind(), "colors");
    EXPECT_EQ(colours->getParams()->title, "Colors List");
    EXPECT_EQ(colours->getParams()->closeLabel, "CLOSE");
    ASSERT_TRUE(colours->getLayerMaster());
    EXPECT_EQ(colours->getLayerMaster()->name, "colors") << "the master carries the kind";

    const FloatingWidgetRef first = open("profiles", 600, 400);
    const FloatingWidgetRef second = open("profiles", 900, 500);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(asRecording(first)->closes, 1) << "the open one makes way";
    EXPECT_FALSE(first->getWindow());
    EXPECT_EQ(widgetsManager::instance().findWidgetByKind("profiles"), second);
    // Two remain of the three opened: the colours widget and the second profiles widget.
    // Replacement happens within a kind and leaves other kinds open.
    EXPECT_EQ(widgetsManager::instance().widgets().size(), 2u);
    EXPECT_EQ(second->getPosX(), 900 - 275);

    const FloatingWidgetRef info = open("info");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->getParams()->title.empty());
    EXPECT_TRUE(info->getParams()->closeLabel.empty());

    // At 150 dots per inch in high-DPI mode the UI scale is 1.5.
    const auto fake = std::make_shared<platform::FakeDisplayBackend>();
    auto head = platform::FakeDisplayBackend::head(1, 0, 0, 1920, 1080, true);
    // Makes the head report about 150 dots per inch: 1920 / 150 * 25.4 is 325.12, stored as 325
    // mm. The rounding gives back about 150.06, hence the tolerance on the scale below.
    head.outputs[0].mmWidth = int(1920 / 150.0 * 25.4 + 0.5);
    fake->setHeads({head});
    platform::setDisplayBackend(fake);
    // The list is refreshed after each change of backend, so that it describes the heads now in
    // place.
    getDisplayList().refresh(true);
    ui::setHighDPIMode(true);
    const float scale = ui::uiScale();
    const FloatingWidgetRef scaled = open("profiles", 1000, 540);
    // The mode and the backend are process-wide, so both are put back before the assertions, which
    // work on the values kept in scale and scaled.
    ui::setHighDPIMode(false);
    platform::setDisplayBackend(platform::makeX11DisplayBackend());
    getDisplayList().refresh(true);
    EXPECT_NEAR(scale, 1.5f, 0.01f);
    ASSERT_TRUE(scaled);
    // The table's 550 by 600 times 1.5. The size was fixed at creation and stays scaled after the
    // mode is switched off.
    EXPECT_EQ(scaled->getParams()->width, 825);
    EXPECT_EQ(scaled->getParams()->height, 900);
}

// A calibration run ends at its next wait once the page stops everything; a
// widget opened in between used to lift that stop, and the run went on.
TEST_F(WidgetFrameworkTest, openingAWidgetLiftsThePausesButNotAStopInForce)
{
    // The stop raises the abort flag together with the four pauses, and all five must still be set
    // after the widget opens.
    stopEverything();
    ASSERT_TRUE(open("profiles"));
    EXPECT_TRUE(getViewerAbortFlag()) << "the stop a run waits on was lifted";
    EXPECT_TRUE(viewerPauses().renderingPaused && viewerPauses().downloadingPaused &&
                viewerPauses().measuringCancelled && viewerPauses().editingCancelled);

    // Ends the stop, so the second half starts with two plain pauses and no abort flag.
    enableEverything();
    pauseRendering();
    cancelEditing();
    ASSERT_TRUE(open("info"));
    EXPECT_FALSE(viewerPauses().renderingPaused || viewerPauses().editingCancelled) << "no stop: the pauses go";
    EXPECT_FALSE(getViewerAbortFlag());
}

TEST_F(WidgetFrameworkTest, theWindowProcedureTurnsMessagesIntoWidgetOperations)
{
    const FloatingWidgetRef widget = open("profiles", 800, 500);
    const auto recording = asRecording(widget);
    const platform::WindowHandle handle = handleOf(widget);
    ASSERT_NE(handle, 0u);
    const auto master = widget->getLayerMaster();
    ASSERT_TRUE(master);
    int left = 0, top = 0, right = 0, bottom = 0;
    // Only the top inset is used, for the track height expected below.
    platform::frameInsets(handle, left, top, right, bottom);

    struct Row {
        const char* what;
        unsigned message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        std::intptr_t result;
        std::function<void()> check;
    };
    platform::MinMaxInfo limits;
    // An arbitrary mark: the handler fills in the structure that lParam points to, and this value
    // shows that it left the width alone.
    limits.minTrackWidth = 77;
    // The rows run in order and share state. The held key goes from 5, untouched by F12, to 27,
    // then 0 on the key-up, then 'a', so moving a row changes what its neighbours should expect.
    const Row rows[] = {
        {"F12 is no widget key", platform::kMessageKeyDown, 123, 0, 0,
         [&] {
             EXPECT_TRUE(recording->keys.empty());
             EXPECT_EQ(heldKeyCode(), 5);
         }},
        {"Esc reaches the widget; not maximized, nothing is posted", platform::kMessageKeyDown, 27, 0, 0,
         [&] {
             EXPECT_EQ(recording->keys, std::vector<int>{27});
             EXPECT_EQ(heldKeyCode(), 27);
             EXPECT_TRUE(master->delayedActions().empty());
         }},
        {"a key-up clears the key", platform::kMessageKeyUp, 27, 0, 0, [&] { EXPECT_EQ(heldKeyCode(), 0); }},
        {"a character is the last key", platform::kMessageChar, 'a', 0, 0, [&] { EXPECT_EQ(heldKeyCode(), 'a'); }},
        {"a keypad digit (VK 97) is a widget key", platform::kMessageKeyDown, 97, 0, 0,
         [&] { EXPECT_EQ(recording->keys.back(), 97); }},
        {"minimised, the recorded size stays", platform::kMessageSize, platform::kSizeMinimized, point(10, 10), 1,
         [&] {
             // The message carries 10 by 10. Recording it would lose the size to which the window
             // returns.
             EXPECT_EQ(widget->getParams()->width, 550);
             EXPECT_EQ(widget->getParams()->height, 600);
         }},
        {"the background is never erased", platform::kMessageEraseBackground, 0, 0, 1, [] {}},
        {"the track height is the minimum plus the title", platform::kMessageGetMinMaxInfo, 0,
         reinterpret_cast<std::intptr_t>(&limits), 0,
         [&] {
             // The minimum applies to the content, while the track height covers the whole window,
             // so the scaled title inset is added.
             EXPECT_EQ(limits.minTrackHeight, widget->getMinHeight() + ui::uiScaleInt(top));
             EXPECT_EQ(limits.minTrackWidth, 77) << "the width limits stay";
         }},
        {"a move records the position", platform::kMessageMove, 0, point(40, 60), 0,
         [&] {
             EXPECT_EQ(widget->getPosX(), 40);
             EXPECT_EQ(widget->getPosY(), 60);
         }},
    };
    // A value that no row sets, so the first row can tell an ignored key from a cleared one.
    setHeldKeyCode(5);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(widgetWndProc(handle, row.message, row.wParam, row.lParam), row.result);
        row.check();
    }

    // Maximized, Esc asks for the restore.
    widget->toggleMaximize();
    ASSERT_TRUE(widget->getMaximized());
    widgetWndProc(handle, platform::kMessageKeyDown, 27, 0);
    // The restore is queued on the master and not carried out inside the window procedure; the
    // widget is still maximized at this point.
    EXPECT_EQ(master->delayedActions(), std::vector<std::string>{"restoreWidget()"});

    // A left release reaches the UI first, then closes the context menu.
    recording->events.clear();
    widgetWndProc(handle, platform::kMessageLeftButtonUp, 0, point(20, 20));
    // Just the first and last events are fixed, so the UI may record others in between.
    ASSERT_GE(recording->events.size(), 2u);
    EXPECT_EQ(recording->events.front(), "mouseUp");
    EXPECT_EQ(recording->events.back(), "closeContextMenu");
    recording->events.clear();
    setHeldKeyCode(16);
    widgetWndProc(handle, platform::kMessageRightButtonDown, 0, point(20, 20));
    EXPECT_EQ(recording->events, std::vector<std::string>{"buildContextMenu"});
    EXPECT_EQ(heldKeyCode(), 0) << "a right press ends a held key";

    // A window of no widget gets the default treatment.
    EXPECT_EQ(widgetWndProc(handle + 999, platform::kMessageEraseBackground, 0, 0), 0);
}

TEST_F(WidgetFrameworkTest, actionsReachTheWidgetOfTheirMasterAndRepliesArriveWhole)
{
    const FloatingWidgetRef profiles = open("profiles", 500, 500);
    const FloatingWidgetRef colours = open("colorsOnly", 1200, 500);
    ASSERT_TRUE(profiles && colours);

    // "closeWidget(colors)" is for the colours widget alone.
    widgetUIActionCallback(profiles->getWindow().get(), "closeWidget(colors)");
    const auto profileActions = asRecording(profiles)->actionsSeen();
    // The action is delivered and recorded even though its argument names another kind. The widget
    // compares the argument with its own kind and declines.
    ASSERT_EQ(profileActions.size(), 1u);
    EXPECT_EQ(profileActions[0].name, "closeWidget");
    EXPECT_EQ(profileActions[0].arguments, std::vector<std::string>{"colors"});
    EXPECT_TRUE(profiles->getWindow()) << "not its kind: it stays open";
    widgetUIActionCallback(colours->getWindow().get(), "closeWidget(colors)");
    EXPECT_EQ(asRecording(colours)->closes, 1);
    EXPECT_FALSE(widgetsManager::instance().findWidgetByKind("colors"));
    EXPECT_FALSE(profiles->handleAction("closeWidget", {})) << "without its argument";

    // A reply travels through the master's queue, commas and all.
    profilesListWidget_getAsyncDataReturn("<c n='Press, Inc.'/>,<c n='B'/>");
    // The reply waits among the master's delayed actions until this pass runs them.
    mainThreadPass();
    const auto replies = asRecording(profiles)->actionsSeen();
    // The three are the closeWidget meant for colours, the direct call without arguments, and the
    // reply at index 2.
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[2].name, "getAsyncDataReturn");
    EXPECT_EQ(replies[2].arguments, std::vector<std::string>{"<c n='Press, Inc.'/>,<c n='B'/>"});

    // The earlier colours widget was closed above. The new one starts with an empty record, so a
    // single action is expected.
    const FloatingWidgetRef again = open("colorsOnly", 1200, 500);
    webservice_colorLABValueReceived("51.5|-2,5|8", "colors");
    mainThreadPass();
    const auto lab = asRecording(again)->actionsSeen();
    ASSERT_EQ(lab.size(), 1u);
    EXPECT_EQ(lab[0].name, "getAsyncColorLABValueReturn");
    // The value holds both bars and a comma, and still arrives as one argument.
    EXPECT_EQ(lab[0].arguments, std::vector<std::string>{"51.5|-2,5|8"});
}

TEST_F(WidgetFrameworkTest, maximizingTwiceGivesTheSavedSizeCentredOnTheDisplay)
{
    // Centred on (300, 310), the window starts at (25, 10), well away from the display's centre,
    // so the restored position below can't be mistaken for the old one.
    const FloatingWidgetRef widget = open("profiles", 300, 310);
    const platform::WindowHandle handle = handleOf(widget);
    ASSERT_NE(handle, 0u);
    const DisplayRect display = getDisplayRectFromIndexTopDown(0);
    widgetUIActionCallback(widget->getWindow().get(), "maximizeWidget()");
    EXPECT_TRUE(widget->getMaximized());
    Geometry g = serverGeometry(handle);
    EXPECT_EQ(g.x, int(display.left));
    EXPECT_EQ(g.width, unsigned(display.width()));
    EXPECT_EQ(g.height, unsigned(display.height()));
    EXPECT_EQ(widget->getParams()->width, int(display.width()));

    // The same action toggles: the second call brings back the size saved by the first.
    widgetUIActionCallback(widget->getWindow().get(), "maximizeWidget()");
    EXPECT_FALSE(widget->getMaximized());
    g = serverGeometry(handleOf(widget));
    EXPECT_EQ(g.width, 550u);
    EXPECT_EQ(g.height, 600u);
    EXPECT_EQ(g.x, int(display.left + (display.width() - 550) / 2)) << "centred, not where it was";
    EXPECT_EQ(g.y, int(display.top + (display.height() - 600) / 2));
    EXPECT_EQ(widget->getParams()->width, 550);
}

TEST_F(WidgetFrameworkTest, thePageQueryChainRunsOneQueueAndRequestsOnTheMainThread)
{
    // Installed before the widgets open, because creating a chained widget starts its first query
    // at once.
    log.install();
    const FloatingWidgetRef first = open("profiles", 500, 500, true);
    ASSERT_TRUE(waitFor([&] { return log.size() >= 1; }));
    EXPECT_EQ(log.all()[0], "var host = window.location.protocol+'//'+window.location.host\n"
                            "window.widget_getHostURLReturn(host);\n");
    const FloatingWidgetRef second = open("colorsOnly", 1200, 500, true);
    ASSERT_TRUE(first && second);
    // Seven tasks each; the two creations started one each.
    EXPECT_EQ(asyncCallQueueLength(), 12u);

    const auto one = asRecording(first), two = asRecording(second);
    // Counts started tasks of both sorts, page scripts and requests, so the loop can follow the
    // queue one task at a time.
    const auto started = [&] { return log.size() + one->requestsSeen().size() + two->requestsSeen().size(); };
    // The wait must keep running main-thread passes, because a request handed to that thread would
    // otherwise never be seen.
    ASSERT_TRUE(waitFor([&] { return started() == 2; }, [&] { mainThreadPass(); }));
    for (int answer = 1; answer <= 12; ++answer) {
        SCOPED_TRACE(answer);
        EXPECT_TRUE(two->requestsSeen().empty()) << "the second's own query waits for the whole queue";
        startNextAsyncCall();   // the page's answer, as the bridge gives it
        // Each answer starts exactly one task. After answer 5 the first widget's seven have
        // started, answers 6 to 11 start the second's page queries, and answer 12 its request, for
        // 14 in all.
        ASSERT_TRUE(waitFor([&] { return started() == std::size_t(2 + answer); }, [&] { mainThreadPass(); }));
    }
    EXPECT_EQ(one->requestsSeen(), std::vector<int>{1});
    EXPECT_EQ(two->requestsSeen(), std::vector<int>{1});
    EXPECT_EQ(log.size(), 12u) << "six page queries each";
    // Six scripts of the first widget fill indexes 0 to 5, so index 6 is where the second chain
    // begins.
    EXPECT_EQ(log.all()[6], log.all()[0]) << "the second widget's chain starts with the host query";
    EXPECT_EQ(one->requestThreads[0], std::this_thread::get_id()) << "requests run on the main thread";
    EXPECT_EQ(two->requestThreads[0], std::this_thread::get_id());
    EXPECT_EQ(asyncCallQueueLength(), 0u);
    EXPECT_TRUE(platform::isWindowShown(handleOf(first))) << "its data came: the base shows it";
}

TEST_F(WidgetFrameworkTest, theStripBuildsInCreateAndANewPageFreesAStalledChain)
{
    log.install();
    const FloatingWidgetRef strip = open("info");
    ASSERT_TRUE(strip);
    EXPECT_EQ(asyncCallQueueLength(), 0u);
    EXPECT_EQ(log.size(), 0u);
    ASSERT_TRUE(strip->getRootGroup()) << "built inside create";
    EXPECT_TRUE(strip->getUIRoot()->getGroup("infoWidget"));
    const auto group = strip->getRootGroup();
    EXPECT_TRUE(strip->handleAction("setInfo", {"anything"}));
    // The same group object as before: the action is accepted without rebuilding the UI.
    EXPECT_EQ(strip->getRootGroup(), group);
    EXPECT_TRUE(strip->getLayerMaster()->delayedActions().empty());
    EXPECT_FALSE(strip->handleAction("closeWidget", {"profiles"}));
    EXPECT_TRUE(strip->handleAction("closeWidget", {"info"}));
    EXPECT_FALSE(strip->getWindow());

    // The page never answers: the chain's tasks hold the widget for good...
    std::weak_ptr<floatingWidget> stalled = open("profiles", 500, 500, true);
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    stalled.lock()->close();
    // Closing the widget doesn't withdraw its tasks: seven less the one running leaves six.
    EXPECT_EQ(asyncCallQueueLength(), 6u);
    EXPECT_EQ(stalled.use_count(), 1) << "the queued tasks hold it";
    // ...until a new page in the main frame empties the queue.
    clearAsyncCallQueue();
    EXPECT_TRUE(stalled.expired());
    const FloatingWidgetRef next = open("colorsOnly", 500, 500, true);
    // The log already holds the stalled widget's script, so the new chain's first one makes two.
    EXPECT_TRUE(waitFor([&] { return log.size() == 2; })) << "a new chain starts at once";
}

namespace {

class DownloadWidget : public RecordingWidget {
public:
    using RecordingWidget::RecordingWidget;
    // Exposes the inherited lock's state, so the message box handler can check it at the moment a
    // box appears.
    bool downloadHeld() const { return downloadLock.isHeld(); }
};

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string, so comparing two missing files would
// succeed; tests need a separate check that the content isn't empty.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(WidgetFrameworkTest, downloadsStoreProfilesAndIconsAndReportWhatIsMissing)
{
    auto widget = std::make_shared<DownloadWidget>(instance, false);
    widgetsManager::instance().addWidget(widget);
    auto record = std::make_unique<widgetParams>();
    record->kind = "colors";
    record->width = record->height = record->minWidth = record->minHeight = 300;
    ASSERT_TRUE(widget->create(std::move(record)));
    std::vector<std::string> boxes;
    bool heldDuringBox = false;
    setMessageBoxHandler([&](const std::string& title, const std::string& text) {
        // Once true it stays true, so a single box shown under the lock, for whichever file, fails
        // the check at the end.
        heldDuringBox = heldDuringBox || widget->downloadHeld();
        boxes.push_back(title + "|" + text);
    });
    const std::string folder = getTempFolder("fixtures");
    const std::string page = folder + "404.html", notIcc = folder + "text.icc", profile = folder + "good.icc";
    writeFile(page, "<html><head><title>404 Not Found</title></head>\n<body><h1>Not Found</h1></body></html>\n");
    // 200 bytes is longer than the 128-byte profile header, so this file can't be refused merely
    // for being short.
    writeFile(notIcc, std::string(200, 'x'));
    std::string icc(128, '\0');
    // An ICC profile carries the signature "acsp" at byte 36 of its 128-byte header. Nothing else
    // is filled in, and that is enough for the file to be stored.
    icc.replace(36, 4, "acsp");
    writeFile(profile, icc);

    const widgetDownloadItem icon{"icon"}, prof{"profile"}, other{"thumb"};
    const std::string iconUrl = "http://server:8080/Substrates/12/Gloss/icon.jpg";
    {
        // The pending sets are changed under their lock, and the block releases it before the
        // download is handled.
        myMutexLock hold(widget->pendingSetLock());
        widget->pendingUrlSet().insert(iconUrl);
        widget->pendingFileSet().insert(widgetDownloadPath(iconUrl));
    }
    EXPECT_TRUE(widget->downloadListItem(&icon, iconUrl, page)) << "a 404 page stores the placeholder";
    EXPECT_EQ(readFile(widgetDownloadPath(iconUrl)),
              readFile(std::string(ORVANE_VIEWER_RESOURCES) + "/assets/toolbar/missing_icon.jpg"));
    // Storing the placeholder counts as finishing the item, so both its URL and its target path
    // leave the pending sets.
    EXPECT_TRUE(widget->pendingUrlSet().empty());
    EXPECT_TRUE(widget->pendingFileSet().empty());
    // Rules out the case where both reads above failed and two empty strings compared equal.
    EXPECT_FALSE(readFile(widgetDownloadPath(iconUrl)).empty());

    struct Row {
        std::string file;
        bool stored;
    };
    const std::string profileUrl = "http://server:8080/Profiles/Coated FOGRA39.icc";
    for (const Row& row : {Row{folder + "none.icc", false}, Row{page, false}, Row{notIcc, false}, Row{"", false},
                           Row{profile, true}}) {
        SCOPED_TRACE(row.file);
        // Emptied for each row, so a failure must bring exactly one box. The name in its text
        // comes from the URL, not from the local file.
        boxes.clear();
        EXPECT_EQ(widget->downloadListItem(&prof, profileUrl, row.file), row.stored);
        if (row.stored) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(readFile(widgetDownloadPath(profileUrl)), icc);
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{"Problem Downloading|Source profile Coated FOGRA39.icc is missing "
                                                      "on the server.\nClear your cache or contact your "
                                                      "administrator if the problem persists."});
        }
    }
    EXPECT_FALSE(heldDuringBox) << "the box comes after the download lock";
    // The file is a good profile here, so the refusal comes from the item: an unknown type in this
    // call and a null one in the next.
    EXPECT_FALSE(widget->downloadListItem(&other, profileUrl, profile));
    EXPECT_FALSE(widget->downloadListItem(nullptr, profileUrl, profile));

    // Names from the server stay inside the temporary folder.
    const std::string tmp = getTempFolder();
    for (const std::string url : {"http://server/Profiles/..", "http://../x.icc", "http://server/a/..%2F..%2Fb.icc",
                                  "http://server/Profiles/.hidden.icc"}) {
        const std::string target = widgetDownloadPath(url);
        SCOPED_TRACE(url + " -> " + target);
        EXPECT_EQ(target.compare(0, tmp.size(), tmp), 0);
        const std::string rest = target.substr(tmp.size());
        EXPECT_EQ(rest.find(".."), std::string::npos);
        // What follows the temporary folder has the form "folder/name". An encoded slash in a URL,
        // as in "..%2F..%2Fb.icc", must not add another level.
        EXPECT_EQ(std::count(rest.begin(), rest.end(), '/'), 1) << "one folder, one name";
    }
}

TEST_F(WidgetFrameworkTest, realMovesResizesAndClosesOfTheWindowReachTheWidget)
{
    const FloatingWidgetRef widget = open("profiles", 800, 500);
    const platform::WindowHandle handle = handleOf(widget);
    ASSERT_NE(handle, 0u);
    widget->showWindow(true);
    // A connection of the test's own, so the changes come from outside the widget code, as a
    // window manager's would.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    XMoveWindow(display, Window(handle), 120, 80);
    // Xlib buffers requests, and without the flush the wait below could run out before the server
    // hears of the move.
    XFlush(display);
    EXPECT_TRUE(waitFor([&] { return widget->getPosX() == 120 && widget->getPosY() == 80; }, [&] { mainThreadPass(); }));
    XResizeWindow(display, Window(handle), 640, 700);
    XFlush(display);
    EXPECT_TRUE(waitFor([&] { return widget->getParams()->width == 640 && widget->getParams()->height == 700; },
                        [&] { mainThreadPass(); }));
    EXPECT_EQ(widget->getWindow()->viewWidth, 640);
    EXPECT_EQ(widget->getLayerMaster()->getViewportRect()->rect.right, 640) << "the UI covers the window";

    // The window manager's close button: the window goes, the widget closes.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = Window(handle);
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is how a window manager asks for a close.
    XSendEvent(display, Window(handle), False, NoEventMask, &close);
    XFlush(display);
    EXPECT_TRUE(waitFor([&] { return !widgetsManager::instance().findWidgetByKind("profiles"); },
                        [&] { mainThreadPass(); }));
    // The local reference keeps the widget object alive after the manager drops it, so its
    // counters can still be read.
    EXPECT_EQ(asRecording(widget)->closes, 1);
    EXPECT_FALSE(widget->getWindow());
    EXPECT_FALSE(platform::isWindow(handle));
    XCloseDisplay(display);
}
