// Every kind of device wait, blocked with its deadline far off, returns
// within a second of its run's cancel, or of a stop, answering the cancel
// (or, where its layer has no such answer, what it answers at its deadline),
// and ends what it started: no spotread is left, reaped or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "FakeSpotread.h"
#include "devices/sim/SimSlsBooth.h"
#include "devices/vendor/ftdi/D2xxLibrary.h"
#include "devices/vendor/spotread/SpotreadSession.h"
#include "foundation/Cancellation.h"
#include "foundation/StopSignal.h"
#include "platform/PseudoTerminal.h"
#include "platform/PtyChild.h"
#include "platform/SerialLink.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;
using spotread::SpotreadSession;
using test::FakeSpotread;
using test::kReadingPrompt;

// Every wait's own deadline: far beyond the bound the cancel must keep.
constexpr int kDeadlineSeconds = 10;

Clock::time_point farDeadline() { return Clock::now() + std::chrono::seconds(kDeadlineSeconds); }

spotread::SessionConfig lcd()
{
    spotread::SessionConfig c;
    c.displayType = "l";
    return c;
}

/// Each row blocks in one wait on the run's thread. `blocking` comes just
/// before the wait; the row answers "" when the wait's answer is right, else
/// what it was.
struct Row {
    const char* what;
    std::function<std::string(const std::function<void()>& blocking)> wait;
};

std::string spotreadStep(const std::string& script, bool openFirst,
                         const std::function<spotread::SpotreadResult(SpotreadSession&)>& step,
                         const std::function<void()>& blocking)
{
    FakeSpotread fake(script, "cancelled-spotread");
    spotread::SpotreadSettings settings = fake.settings(kDeadlineSeconds, kDeadlineSeconds);
    SpotreadSession session(settings);
    if (openFirst && session.open(lcd()).outcome != spotread::Outcome::ok) return "spotread did not start";
    blocking();
    const spotread::SpotreadResult r = step(session);
    const std::string outcome = spotread::outcomeName(r.outcome);
    return outcome == "cancelled" ? std::string() : "answered " + outcome;
}

std::string spotreadOpen(const std::string& script, const std::function<void()>& blocking)
{
    return spotreadStep(script, false, [](SpotreadSession& s) { return s.open(lcd()); }, blocking);
}

std::string d2xxRead(std::shared_ptr<D2xxBackend> backend, const std::function<void()>& blocking)
{
    setD2xxBackend(std::move(backend));
    FT_HANDLE handle = 0;
    std::string answer;
    if (FT_Open(0, &handle) != FT_OK) {
        answer = "no device";
    } else {
        FT_SetTimeouts(handle, kDeadlineSeconds * 1000, kDeadlineSeconds * 1000);
        char bytes[16];
        std::uint32_t read = 99;
        blocking();
        const FT_STATUS status = FT_Read(handle, bytes, sizeof bytes, &read);
        // A short read, as at the deadline.
        if (status != FT_OK || read != 0) answer = "status " + std::to_string(status) + ", " + std::to_string(read) + " read";
        FT_Close(handle);
    }
    setD2xxBackend(nullptr);
    return answer;
}

const Row kRows[] = {
    {"spotread's start, silent before its first prompt",
     [](const auto& blocking) { return spotreadOpen("hang\n", blocking); }},
    {"spotread's start, silent and deaf to SIGTERM",
     [](const auto& blocking) { return spotreadOpen("ignore-term\nhang\n", blocking); }},
    {"spotread's reading",
     [](const auto& blocking) {
         return spotreadStep(std::string(kReadingPrompt) + "key\nhang\n", true,
                             [](SpotreadSession& s) { return s.read(lcd()); }, blocking);
     }},
    {"spotread's calibration, deaf to SIGTERM",
     [](const auto& blocking) {
         return spotreadStep(std::string("ignore-term\n") + kReadingPrompt + "key\nhang\n", true,
                             [](SpotreadSession& s) { return s.calibrate(lcd()); }, blocking);
     }},
    {"spotread's port listing",
     [](const auto& blocking) {
         FakeSpotread fake("[usage]\nsay Measure spot values, Version 2.3.1\\n\nhang\n", "cancelled-listing");
         blocking();
         const spotread::SpotreadListing listing =
             spotread::listSpotreadInstruments(fake.settings(kDeadlineSeconds, kDeadlineSeconds));
         if (listing.timedOut) return std::string("timed out");
         return listing.ports.empty() ? std::string() : std::string("ports listed");
     }},
    {"a line from a program on a pseudo-terminal",
     [](const auto& blocking) {
         FakeSpotread fake("hang\n", "cancelled-child");
         auto child = platform::PtyChild::start(ORVANE_FAKE_SPOTREAD, {});
         if (!child) return child.error().message;
         std::string line;
         blocking();
         const platform::PtyChild::ReadStatus status = (*child)->readLine(line, farDeadline());
         // Its owner ends it: destroyed here, on the run's thread.
         return status == platform::PtyChild::ReadStatus::timeout ? std::string("timed out") : std::string();
     }},
    {"a serial read with nothing coming",
     [](const auto& blocking) {
         auto peer = platform::PseudoTerminal::open();
         if (!peer) return peer.error().message;
         auto line = platform::SerialLink::open((*peer)->slavePath(), 9600);
         if (!line) return line.error().message;
         char bytes[16];
         blocking();
         const int read = (*line)->read(bytes, sizeof bytes, farDeadline());
         return read == 0 ? std::string() : std::to_string(read) + " read";
     }},
    {"a pseudo-terminal peer waiting for the program",
     [](const auto& blocking) {
         auto peer = platform::PseudoTerminal::open();
         if (!peer) return peer.error().message;
         std::string got;
         blocking();
         return (*peer)->readSome(got, farDeadline()) ? std::string("read ") + got : std::string();
     }},
    {"an FTDI read of a booth's tty with nothing coming",
     [](const auto& blocking) {
         auto peer = platform::PseudoTerminal::open();
         if (!peer) return peer.error().message;
         return d2xxRead(makeTtyBackend({{(*peer)->slavePath(), "JUST LED Lighting"}}), blocking);
     }},
    {"the simulated SLS booth's quiet line",
     [](const auto& blocking) {
         simulatedSlsBooth().discardAnswers();
         return d2xxRead(makeSimD2xxBackend(), blocking);
     }},
    {"a device's pause on the engine's clock",
     [](const auto& blocking) {
         blocking();
         engineClock().sleepMilliseconds(kDeadlineSeconds * 1000);
         return std::string();
     }},
};

// Each row's wait on a run's thread, ended by `cancel` (given the run's source).
void eachWaitEndsWithinASecondOf(const std::function<void(std::stop_source&)>& cancel)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        std::stop_source run;
        std::atomic<bool> blocking{false}, returned{false};
        std::string answer;
        std::thread worker([&] {
            const CancelScope scope(run.get_token());
            answer = row.wait([&] { blocking = true; });
            returned = true;
        });
        const auto started = Clock::now();
        while (!blocking && Clock::now() - started < std::chrono::seconds(20)) std::this_thread::yield();
        // Well inside its wait by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto asked = Clock::now();
        cancel(run);
        worker.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
        clearStopForTest();
        ASSERT_TRUE(blocking);
        EXPECT_TRUE(returned);
        // Three times the second the cancel promises, for a loaded machine.
        EXPECT_LT(seconds, 3.0);
        EXPECT_EQ(answer, "");
        EXPECT_TRUE(test::fakeSpotreadChildren().empty()) << "a spotread is left";
    }
}

TEST(DeviceWaitsCancel, eachWaitEndsWithinASecondOfItsRunsCancel)
{
    eachWaitEndsWithinASecondOf([](std::stop_source& run) { run.request_stop(); });
}

// A SIGTERM requests no source: each wait sees the stop as its run's cancel.
TEST(DeviceWaitsCancel, eachWaitEndsWithinASecondOfAStop)
{
    eachWaitEndsWithinASecondOf([](std::stop_source&) { requestStop(); });
}

// A cancelled run's clean-up still talks to its devices (a monitor's table
// and brightness put back): each pause on the engine's clock keeps the
// spacing a display needs between two commands, and only what lies beyond
// it shortens. They used to end at once, and a monitor got the clean-up's
// commands back to back.
TEST(DeviceWaitsCancel, aPauseAfterItsRunsCancelKeepsTheSpacingBetweenTwoCommands)
{
    struct Case {
        const char* why;
        int pause;       ///< ms asked for
        int cancelAfter; ///< ms into the pause; negative: before it
        int least;       ///< ms it lasts at least
    };
    const Case cases[] = {
        {"a pause between two commands, after the cancel", 300, -1, 300},
        {"a pause under way as the cancel comes", 600, 100, 600},
        {"a settle after the cancel: its first 700 ms only", 5000, -1, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::stop_source run;
        if (c.cancelAfter < 0) run.request_stop();
        const CancelScope cancel(run.get_token());
        std::thread canceller([&] {
            if (c.cancelAfter < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.cancelAfter));
            run.request_stop();
        });
        const auto start = Clock::now();
        engineClock().sleepMilliseconds(c.pause);
        const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        canceller.join();
        EXPECT_GE(lasted.count(), c.least);
        // Two seconds of slack for a loaded machine: a settle still ends well before its own end.
        EXPECT_LT(lasted.count(), std::min(c.pause, 700) + 2000);
    }
}

} // namespace
} // namespace orvane
