/*
 * Lets a test watch what reaches a widget while the behaviour of floatingWidget still runs
 * underneath. The kinds table builds the recorders through its factories, asRecording gets from
 * the widget code's reference back to the recorder, and waitFor gives other threads time to
 * deliver. Actions and requests share one mutex, so a test polls them through the copying
 * accessors; keys, events and the close count have no lock and belong to the thread that drives
 * the widget.
 */
#pragma once

// A recording widget, a kinds table of recording widgets, the page's scripts
// and the fixture the widget tests share (WidgetFixture.h).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PageScripts.h"
#include "WidgetFixture.h"
#include "colour/DisplayList.h"
#include "foundation/Folders.h"
#include "platform/GLContext.h"
#include "session/AsyncCalls.h"
#include "session/SessionServices.h"
#include "shell/ViewerInstance.h"
#include "markup/UIObjectsLayer.h"
#include "ui/UiStartup.h"
#include "ui/layers/LayerMaster.h"
#include "widgets/FloatingWidget.h"
#include "widgets/InfoWidget.h"
#include "widgets/WidgetWindow.h"
#include "widgets/WidgetsManager.h"

namespace orvane::test {

/// Records what reaches it; the chain runs only when asked for.
class RecordingWidget : public floatingWidget {
public:
    RecordingWidget(std::shared_ptr<qvlViewerInstance> instance, bool chain) : floatingWidget(std::move(instance))
    {
        startAsyncChain = chain;
    }

    bool handleAction(const std::string& name, const std::vector<std::string>& arguments) override
    {
        {
            // Held only while recording: the mutex is not recursive, so a call that came back into
            // this widget from the dispatch below would deadlock if it were still locked.
            std::lock_guard lock(mutex);
            actions.push_back({name, arguments});
        }
        if (name == "maximizeWidget") {
            toggleMaximize();
            return true;
        }
        if (name == "restoreWidget") {
            restore();
            return true;
        }
        return floatingWidget::handleAction(name, arguments);
    }
    void requestAsyncData(int request) override
    {
        {
            // One lock covers both vectors, so requestThreads[i] is the thread that made
            // requests[i].
            std::lock_guard lock(mutex);
            requests.push_back(request);
            requestThreads.push_back(std::this_thread::get_id());
        }
        floatingWidget::requestAsyncData(request);
    }
    bool isMaximized() override { return getMaximized(); }
    void handleKey(int code) override
    {
        keys.push_back(code);
        floatingWidget::handleKey(code);
    }
    bool mouseUp(int x, int y) override
    {
        events.push_back("mouseUp");
        return floatingWidget::mouseUp(x, y);
    }
    bool mouseDown(int x, int y) override
    {
        events.push_back("mouseDown");
        return floatingWidget::mouseDown(x, y);
    }
    // The two menu calls are only recorded; the base class does not see them.
    void closeContextMenu() override { events.push_back("closeContextMenu"); }
    void buildContextMenu(int, int) override { events.push_back("buildContextMenu"); }
    void close() override
    {
        ++closes;
        floatingWidget::close();
    }

    struct Action {
        std::string name;
        std::vector<std::string> arguments;
    };
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // recording.
    std::vector<Action> actionsSeen()
    {
        std::lock_guard lock(mutex);
        return actions;
    }
    std::vector<int> requestsSeen()
    {
        std::lock_guard lock(mutex);
        return requests;
    }

    std::mutex mutex;
    std::vector<Action> actions;
    std::vector<int> requests;
    std::vector<std::thread::id> requestThreads;
    std::vector<int> keys;
    std::vector<std::string> events;
    int closes = 0;
};

/// The page's texts as the kinds table gives them, with recording widgets.
inline std::vector<widgetKindRow> recordingKinds(bool chain)
{
    // The factory outlives this call, so it holds chain by value.
    auto make = [chain](const std::shared_ptr<qvlViewerInstance>& instance) -> FloatingWidgetRef {
        return std::make_shared<RecordingWidget>(instance, chain);
    };
    return {
        {"profiles", "profiles", "Profiles List", 550, 600, make},
        {"colorsOnly", "colors", "Colors List", 850, 700, make},
        {"papersOnly", "papers", "Papers List", 850, 700, make},
        {"info", "info", "", 250, 250,
         [](const std::shared_ptr<qvlViewerInstance>& instance) { return std::make_shared<infoWidget>(instance); }},
    };
}

// Null for a widget of another class, such as the info row's infoWidget, and for a null reference.
inline std::shared_ptr<RecordingWidget> asRecording(const FloatingWidgetRef& widget)
{
    return std::dynamic_pointer_cast<RecordingWidget>(widget);
}

/// Waits up to five seconds for the condition, pumping the main thread's
/// part (the masters' actions and redraws, the widget windows) meanwhile.
inline bool waitFor(const std::function<bool()>& done, const std::function<void()>& pump = {})
{
    // 500 sleeps of 10 ms make the five seconds; time spent in pump and done comes on top.
    for (int i = 0; i < 500; ++i) {
        if (pump) pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more look, as the condition may have come true during the last sleep.
    return done();
}

} // namespace orvane::test
