// The viewer-wide pauses and the toolkit switches changed from several
// threads at once: the page's actions on the viewer thread, a calibration
// run's start and end on its own thread, the drawing that reads them.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "shell/ViewerAbort.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"

using namespace orvane;

namespace {

using Switches = std::array<bool, 8>;

Switches read(const ToolkitSwitches& s)
{
    return {s.textTextureDeferral.load(), s.layerWidgetDefault.load(), s.annotationDraw.load(), s.renderDraw.load(),
            s.renderToTexture.load(),     s.widgetTextureDraw.load(),  s.forceHybrid.load(),    s.forceHybridSaved.load()};
}

// What suspend and resume do, one after the other, on a plain copy.
Switches suspended(Switches s)
{
    s[0] = s[1] = true;
    s[2] = s[3] = s[4] = false;
    s[5] = true;
    s[6] = s[7];
    return s;
}
Switches resumed(Switches s)
{
    s[0] = s[1] = false;
    s[7] = s[6];
    s[6] = true;
    return s;
}

// Both threads spin on one word, so the two calls start within a few
// instructions of each other.
class TwoAtOnce {
public:
    template <class A, class B>
    void run(int rounds, A first, B second, const std::function<void(int)>& check)
    {
        std::atomic<int> go{0}, done{0};
        auto side = [&](auto call) {
            for (int round = 1; round <= rounds; ++round) {
                while (go.load(std::memory_order_acquire) != round) {
                }
                call();
                done.fetch_add(1, std::memory_order_acq_rel);
                while (done.load(std::memory_order_acquire) < 2 * round) {
                }
            }
        };
        std::thread a([&] { side(first); });
        std::thread b([&] { side(second); });
        for (int round = 1; round <= rounds; ++round) {
            go.store(round, std::memory_order_release);
            while (done.load(std::memory_order_acquire) < 2 * round) {
            }
            check(round);
        }
        a.join();
        b.join();
    }
};

} // namespace

TEST(ViewerPauses, suspendAndResumeFromTwoThreadsEachTakeEffectWhole)
{
    const ViewerInstancePtr instance = makeSharedViewerInstance("Viewer");
    ToolkitSwitches& s = toolkitSwitches();
    auto start = [&] {
        s.reset();
        s.forceHybridSaved = true;
    };
    start();
    const Switches initial = read(s);
    const Switches suspendFirst = resumed(suspended(initial));
    const Switches resumeFirst = suspended(resumed(initial));
    int mixed = 0;
    TwoAtOnce().run(
        20000, [&] { instance->suspendViewerInteraction(); }, [&] { instance->resumeViewerInteraction(); },
        [&](int) {
            const Switches now = read(s);
            if (now != suspendFirst && now != resumeFirst) ++mixed;
            start();
        });
    EXPECT_EQ(mixed, 0) << "rounds whose switches are neither order's";
    s.reset();
}

TEST(ViewerPauses, thePausesAreChangedAndReadOnSeveralThreads)
{
    std::atomic<bool> stop{false};
    // The drawing reads the pauses while the page's actions change them.
    std::thread drawing([&] {
        int seen = 0;
        while (!stop) {
            const ViewerPauses& p = viewerPauses();
            seen += p.renderingPaused + p.downloadingPaused + p.measuringCancelled + p.editingCancelled;
            seen += getViewerAbortFlag();
        }
        EXPECT_GE(seen, 0);
    });
    std::thread page([&] {
        for (int i = 0; i < 2000; ++i) {
            stopEverything();
            pauseRendering();
            resumeDownloading();
            enableEverything();
            cancelEditing();
            enableEditing();
        }
    });
    page.join();
    stop = true;
    drawing.join();
    const ViewerPauses& p = viewerPauses();
    EXPECT_FALSE(p.renderingPaused || p.downloadingPaused || p.measuringCancelled || p.editingCancelled);
    EXPECT_FALSE(getViewerAbortFlag());
}
