#pragma once

// What the box, text and render tests share: markup parsed into an element,
// boxes read from an "HBox" element, a recording action receiver, the fake
// clock the hold timer runs on, and the viewer process flag fonts depend on.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "UITestSupport.h"
#include "foundation/TimerService.h"
#include "foundation/XmlDoc.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane::test {

/// One parsed element: the root of `markup`.
class Markup {
public:
    explicit Markup(const std::string& markup) : myDoc(markup) {}
    xmlNodePtr element() const { return myDoc.document ? xmlDocGetRootElement(myDoc.document) : nullptr; }

private:
    myXmlDoc myDoc;
};

/// A box of the master read from `attributes` of an "HBox".
inline std::shared_ptr<qvlUIObjectRect> makeBox(const std::shared_ptr<qvlLayerMaster>& master,
                                                const std::string& attributes,
                                                const std::shared_ptr<qvlUIObject>& owner = nullptr)
{
    auto box = std::make_shared<qvlUIObjectRect>(master, owner);
    const Markup markup("<HBox " + attributes + "/>");
    EXPECT_TRUE(box->parseAttributes(markup.element()));
    return box;
}

/// Gives the master an action receiver that records what it is handed.
inline std::shared_ptr<std::vector<std::string>> receiveActions(qvlLayerMaster& master)
{
    auto received = std::make_shared<std::vector<std::string>>();
    master.setActionCallback(received, [](const std::shared_ptr<void>& owner, const char* action, int, int) {
        static_cast<std::vector<std::string>*>(owner.get())->push_back(action);
    });
    return received;
}

/// The calling thread's timer clock, moved by hand.
class FakeTimerClock {
public:
    FakeTimerClock() : myNow(std::chrono::steady_clock::now())
    {
        platform::TimerService::forThisThread().setClock([this] { return myNow; });
    }
    ~FakeTimerClock() { platform::TimerService::forThisThread().setClock({}); }
    FakeTimerClock(const FakeTimerClock&) = delete;
    FakeTimerClock& operator=(const FakeTimerClock&) = delete;
    /// Moves on and runs the timers that are due.
    void advance(int milliseconds)
    {
        myNow += std::chrono::milliseconds(milliseconds);
        platform::pollTimers();
    }

private:
    std::chrono::steady_clock::time_point myNow;
};

/// Fonts as a viewer process loads them: bold requests get the bold face.
/// Set before the first request, since the font cache keeps what it made.
inline void useViewerFonts() { viewerModeSwitches().viewerModeFlag = true; }

} // namespace orvane::test
