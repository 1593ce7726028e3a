#include "ui/MemoryAlert.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/Dialogs.h"
#include "foundation/HeldLocks.h"
#include "shell/PageChannel.h"
#include "tiles/Bitmap.h"

namespace orvane {

namespace {

enum class BoxState { none, posted, shown, closed };

struct MemoryAlertState {
    std::mutex lock;
    std::condition_variable changed;
    BoxState state = BoxState::none;
    std::thread::id mainThread;
    std::chrono::milliseconds pickUp{0};
};

// Never destroyed: a failing thread may still wait on it while the process ends.
MemoryAlertState& alertState()
{
    static auto* state = new MemoryAlertState;
    return *state;
}

void toStandardError(const std::string& text, const std::string& title)
{
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

// Main thread. The first caller shows the box; a posted copy that comes
// after it (or after the failing thread gave up) shows nothing.
void showOnMainThread(const std::string& text, const std::string& title)
{
    MemoryAlertState& s = alertState();
    {
        std::lock_guard hold(s.lock);
        if (s.state == BoxState::shown || s.state == BoxState::closed) return;
        s.state = BoxState::shown;
    }
    (void)messageBox(title, text, nullptr);
    {
        std::lock_guard hold(s.lock);
        s.state = BoxState::closed;
    }
    s.changed.notify_all();
}

void memoryAlert(const std::string& text, const std::string& title)
{
    MemoryAlertState& s = alertState();
    if (std::this_thread::get_id() == s.mainThread) {
        showOnMainThread(text, title);
        return;
    }
    // The main loop may be waiting for that lock (a floating widget's frame
    // for the frame turn): it would take the box up only after pickUp.
    if (const char* held = heldLoopLock()) {
        toStandardError(text + " (no box: this thread holds " + held + ")", title);
        return;
    }
    std::unique_lock hold(s.lock);
    if (s.state == BoxState::none) {
        s.state = BoxState::posted;
        hold.unlock();
        const bool posted = postToMainThread([text, title] { showOnMainThread(text, title); });
        hold.lock();
        // No way to the main thread yet (the browser has not started).
        if (!posted && s.state == BoxState::posted) {
            s.state = BoxState::closed;
            hold.unlock();
            toStandardError(text, title);
            return;
        }
    }
    // The main thread may be anywhere in its loop: a while to take the box
    // up, then as long as the user takes to close it.
    if (!s.changed.wait_for(hold, s.pickUp, [&s] { return s.state != BoxState::posted; })) {
        s.state = BoxState::closed;
        hold.unlock();
        toStandardError(text, title);
        return;
    }
    s.changed.wait(hold, [&s] { return s.state == BoxState::closed; });
}

} // namespace

void installMemoryAlert(std::chrono::milliseconds pickUp)
{
    MemoryAlertState& s = alertState();
    {
        std::lock_guard hold(s.lock);
        s.mainThread = std::this_thread::get_id();
        s.pickUp = pickUp;
    }
    setMemoryAlertHandler(memoryAlert);
}

} // namespace orvane
