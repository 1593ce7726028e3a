#pragma once

// Simulated viewing booths on the master side of a pseudo-terminal: the
// booth code opens the slave path as it would a serial adapter (or through
// the D2XX layer's tty backend) and the peer plays the booth.
//
//   just  records every byte and answers nothing (the JUST booths are
//         driven open-loop);
//   sls   plays the SmartLightning System booth of SimSlsBooth.h: answers
//         "helo\n" with "hello\n" and every other line with "ok\n", lights
//         its cabinet from the channel values (the light a calibrator would
//         measure) and counts "save" lines.
//
// Switches make an SLS peer misbehave: answers without a line feed, one
// 300-byte answer line, or silence.
//
// Threads: the peer reads on a thread of its own; everything a test reads
// is locked.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "devices/sim/SimSlsBooth.h"
#include "foundation/Result.h"

namespace orvane {

namespace platform {
class PseudoTerminal;
}

class SimBoothPeer {
public:
    enum class Kind { just, sls };
    enum class Answers { normal, noLineFeed, longLine, silent };

    static Result<std::unique_ptr<SimBoothPeer>> start(Kind kind);
    ~SimBoothPeer();
    SimBoothPeer(const SimBoothPeer&) = delete;
    SimBoothPeer& operator=(const SimBoothPeer&) = delete;

    /// The path the booth opens.
    const std::string& path() const;

    /// Every byte received since the start or the last clear; waits up to
    /// `waitMs` for at least `atLeast` bytes first.
    std::string received(std::size_t atLeast = 0, int waitMs = 0) const;
    void clearReceived();

    void setAnswers(Answers answers);
    /// k1..k6 and bri as last set (-1 before any value).
    std::array<int, 7> channels() const;
    /// The cabinet's light, X, Y, Z in cd/m2, from the channels.
    std::array<float, 3> light() const;
    int saves() const;

private:
    SimBoothPeer(Kind kind, std::unique_ptr<platform::PseudoTerminal> pty);
    void run();
    void answer(const std::string& text);

    const Kind myKind;
    std::unique_ptr<platform::PseudoTerminal> myPty;
    mutable std::mutex myMutex;
    std::string myReceived;
    Answers myAnswers = Answers::normal;
    SlsBoothModel myBooth;
    std::atomic<bool> myStop{false};
    std::thread myThread;
};

} // namespace orvane
