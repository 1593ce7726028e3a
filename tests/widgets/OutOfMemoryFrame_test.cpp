// Memory runs out in a frame of the viewer's layout, drawn on a thread of its
// own as the viewer thread draws it, while the main loop (the test's thread)
// draws a floating widget. The out-of-memory box is a question to the main
// loop, and the main loop's next widget frame waits for the frame turn that
// the layout's frame holds: asked inside that frame, the box was never
// taken up and the process never ended.

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "../documents/GLTestWindow.h"
#include "../documents/LayoutFakes.h"
#include "WidgetTestSupport.h"
#include "foundation/LoopWake.h"
#include "foundation/MainThreadCalls.h"
#include "foundation/Processes.h"
#include "foundation/detail/MemoryProbe.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Longer than any frame or box on a loaded machine, short beside CI's limit.
constexpr auto kHung = std::chrono::seconds(30);
constexpr int kHungStatus = 97;

std::atomic<bool> theProbeFailed{false};
void* failingProbe(std::size_t)
{
    theProbeFailed = true;
    return nullptr;
}

// As a user closing the box: says which box it was.
void closeTheBox(void*)
{
    std::vector<Fl_Window*> shown;
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) shown.push_back(window);
    for (Fl_Window* window : shown) {
        std::fprintf(stderr, "box shown: %s\n", window->label() ? window->label() : "");
        window->do_callback();
    }
    if (shown.empty()) Fl::repeat_timeout(0.05, closeTheBox);
}

// The main loop's runner: what other threads hand over waits for its pass.
struct Handed {
    std::mutex lock;
    std::deque<std::function<void()>> tasks;
    void serve()
    {
        std::deque<std::function<void()>> taken;
        {
            std::lock_guard hold(lock);
            taken.swap(tasks);
        }
        for (const std::function<void()>& task : taken) task();
    }
};

class OutOfMemoryFrame : public WidgetFixture {
protected:
    // Runs in the death test's child: ends the process one way or another.
    void runOutOfMemoryFrame()
    {
        std::thread([] {
            std::this_thread::sleep_for(kHung);
            std::fprintf(stderr, "hung: neither box nor end\n");
            std::_Exit(kHungStatus);
        }).detach();

        markMainLoopThread();
        Handed handed;
        setMainThreadRunner([&handed](std::function<void()> task) {
            std::lock_guard hold(handed.lock);
            handed.tasks.push_back(std::move(task));
            return true;
        });

        const FloatingWidgetRef widget = createWidgetFromTable(recordingKinds(false), instance, "profiles", 400, 400);
        if (!widget || !widget->getWindow()) return (void)std::fprintf(stderr, "no widget window\n");
        widget->showWindow(true);
        const platform::WindowHandle handle = widget->getWindow()->getWindowHandle();
        if (!waitFor([&] { return platform::isWindowShown(handle); }, [&] { mainThreadPass(); }))
            return (void)std::fprintf(stderr, "the widget's window is not shown\n");
        widget->getWindow()->updateGL();

        setDesktopWindowFactory([](const ViewerInstancePtr&) { return std::make_shared<GLTestWindow>(200, 100); });
        const std::shared_ptr<TestLayout> layout = makeTestLayout();
        layout->createDesktopView(0, false);
        if (!layout->desktopView) return (void)std::fprintf(stderr, "no layout window\n");
        layout->desktopView->resize(200, 100);

        Fl::add_timeout(0.1, closeTheBox);
        detail::setMemoryProbeAllocator(failingProbe);
        std::thread viewer([layout] { layout->renderFrame(); });
        viewer.detach();
        while (!theProbeFailed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The main loop's passes: the widget's frame, then what was handed over.
        for (;;) {
            widget->getWindow()->updateGL();
            handed.serve();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

} // namespace

TEST_F(OutOfMemoryFrame, theBoxComesOnceTheFrameLetsGoOfTheTurnAndTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runOutOfMemoryFrame(), ::testing::ExitedWithCode(kOutOfMemoryExitStatus),
                "box shown: Out Of Memory");
}
