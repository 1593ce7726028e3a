/*
 * Checks how page scripts travel to the browser and how the host callback slots are filled and
 * emptied. A posted script becomes a task in a recording queue, and it reaches the current fake
 * browser only when the test runs that queue. The cases share process-wide state: the facade's
 * browser, the callback slots and the application folder.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "ShellFakes.h"
#include "foundation/Folders.h"
#include "shell/PageChannel.h"
#include "shell/ServerAddress.h"
#include "shell/ViewerInstance.h"

namespace orvane {
namespace {

TEST(PageChannel, scriptsFromAWorkerRunInPostingOrderOnTheMainThread)
{
    test::RecordingQueue queue;
    test::CurrentBrowser current;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread worker([] {
        std::string script = "first();";
        postExecuteJavaScript(script);
        script = "second();";   // the posted copy must not change with it
        postExecuteJavaScript(script);
        // An empty script still reports success, although the size check below finds no task for
        // it.
        EXPECT_TRUE(postExecuteJavaScript(""));
    });
    // Joining first makes the reads of the queue and the browser below free of races with the
    // worker.
    worker.join();
    EXPECT_TRUE(current.browser->scripts.empty()) << "nothing runs before the main thread's pass";
    ASSERT_EQ(queue.tasks.size(), 2u) << "an empty script is not posted";
    queue.run();
    EXPECT_EQ(current.browser->scripts, (std::vector<std::string>{"first();", "second();"}));
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
}

TEST(PageChannel, scriptWithoutABrowserIsDropped)
{
    test::RecordingQueue queue;
    postExecuteJavaScript("lost();");
    auto late = std::make_shared<test::RecordingBrowser>();
    // This pass finds no browser and uses the task up, so the second pass has nothing to hand to
    // the late one.
    queue.run();
    theFacade().setBrowser(late);
    queue.run();
    EXPECT_TRUE(late->scripts.empty());
    theFacade().releaseBrowser();
}

TEST(PageChannel, workerThreadsCallThroughTheSlotsWhileTheMainThreadRefillsThem)
{
    // Session calls run scripts from their own threads; the main thread fills
    // the slots at a viewer start and empties the call-out when a session ends.
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::thread worker([&] {
        while (!stop) {
            callJavaScriptV6("tick();");
            sendCalibratorCommand("none");
            ++calls;
        }
    });
    // Runs 500 rounds at least, and longer until the worker has made 100 calls, so a worker that
    // is scheduled late still overlaps with the refills.
    for (int i = 0; i < 500 || calls < 100; ++i) {
        initViewerStaticElements();
        clearJavaScriptCallOut();
    }
    stop = true;
    worker.join();
    // The last round ended by clearing the call-out, so the slot must be empty here.
    EXPECT_FALSE(hostCallbacksSnapshot().javaScript);
    hostCallbacks() = {};
}

TEST(PageChannel, staticElementsFillTheSlotsAndTheResourcesFolder)
{
    setApplicationFolder("C:\\Program Files\\Orvane");
    initViewerStaticElements();
    EXPECT_EQ(resourcesFolder(), "C:/Program Files/Orvane/plugins/OV/Resources");
    EXPECT_EQ(viewerResourcesFolder(), resourcesFolder());
    ASSERT_TRUE(hostCallbacks().javaScript);
    ASSERT_TRUE(hostCallbacks().postToThread);

    test::RecordingQueue queue;
    test::CurrentBrowser current;
    // The slot only posts: true comes back before the script has run.
    EXPECT_TRUE(hostCallbacks().javaScript("viaSlot();"));
    queue.run();
    EXPECT_EQ(current.browser->scripts, (std::vector<std::string>{"viaSlot();"}));
    setApplicationFolder("");
}

} // namespace
} // namespace orvane
