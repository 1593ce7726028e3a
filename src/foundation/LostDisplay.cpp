#include "foundation/LostDisplay.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "foundation/EndSaves.h"

namespace orvane {

namespace {

// No log channel and no stdio lock: another thread may hold one, stuck in
// the connection that has gone.
void say(const char* text)
{
    std::size_t length = 0;
    while (text[length]) ++length;
    (void)!::write(STDERR_FILENO, text, length);
}

} // namespace

void endForLostDisplay() noexcept
{
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        // Another thread lost the server too and ends the process.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    // A save held by its disk does not hold the end past the bound.
    try {
        std::thread([] {
            std::this_thread::sleep_for(kLostDisplaySaveBound);
            say("orvane-client: the connection to the X server was lost and the saves did not end in time: the "
                "process ends now\n");
            ::_exit(kLostDisplayExitCode);
        }).detach();
    } catch (...) {
        // No thread to spare: the saves are written without the bound.
    }
    // Those a quit under way ran already are not run again.
    (void)runEndSaves();
    say("orvane-client: the connection to the X server was lost: what the user set is saved and the process ends\n");
    ::_exit(kLostDisplayExitCode);
}

} // namespace orvane
