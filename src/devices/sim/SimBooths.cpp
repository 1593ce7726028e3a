/*
 * Runs a simulated viewing booth on a thread of its own behind a pseudo-terminal. The thread
 * records incoming bytes and, for an sls peer, feeds them to the booth model, whose replies go
 * back in the form the chosen answer mode gives them. The record, the model and the answer mode
 * are shared with the caller under one mutex.
 */
#include "devices/sim/SimBooths.h"

#include <optional>

#include "foundation/ThreadCensus.h"
#include "platform/PseudoTerminal.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

Result<std::unique_ptr<SimBoothPeer>> SimBoothPeer::start(Kind kind)
{
    auto pty = platform::PseudoTerminal::open();
    if (!pty) return pty.error();
    std::unique_ptr<SimBoothPeer> peer(new SimBoothPeer(kind, std::move(*pty)));
    // The thread starts once the peer is fully built, and it holds the heap address, which stays
    // the same when the unique_ptr is moved to the caller.
    peer->myThread = std::thread([p = peer.get()] {
        const ThreadCensusMember counted("simulated booth");
        p->run();
    });
    return peer;
}

SimBoothPeer::SimBoothPeer(Kind kind, std::unique_ptr<platform::PseudoTerminal> pty) : myKind(kind), myPty(std::move(pty)) {}

SimBoothPeer::~SimBoothPeer()
{
    // The flag has to be set before the join, or run() would not leave its loop.
    myStop = true;
    if (myThread.joinable()) myThread.join();
}

const std::string& SimBoothPeer::path() const { return myPty->slavePath(); }

void SimBoothPeer::run()
{
    while (!myStop) {
        std::string chunk;
        if (!myPty->readSome(chunk, Clock::now() + std::chrono::milliseconds(20))) continue;
        for (char c : chunk) {
            std::optional<std::string> reply;
            {
                // Released before answer(), which locks the same mutex again.
                std::lock_guard lock(myMutex);
                myReceived.push_back(c);
                if (myKind == Kind::sls) reply = myBooth.receive(c);
            }
            if (reply && !reply->empty()) answer(*reply);
        }
    }
}

void SimBoothPeer::answer(const std::string& text)
{
    Answers answers;
    {
        std::lock_guard lock(myMutex);
        answers = myAnswers;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    switch (answers) {
    case Answers::normal: myPty->write(text, deadline); break;
    // run() passes on no empty reply, so size() - 1 cannot wrap.
    case Answers::noLineFeed: myPty->write(text.substr(0, text.size() - 1), deadline); break;
    case Answers::longLine: myPty->write(std::string(300, 'x') + "\n", deadline); break;
    case Answers::silent: break;
    }
}

std::string SimBoothPeer::received(std::size_t atLeast, int waitMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        {
            std::lock_guard lock(myMutex);
            // At the deadline whatever has arrived is returned, even if shorter than asked.
            if (myReceived.size() >= atLeast || Clock::now() >= deadline) return myReceived;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void SimBoothPeer::clearReceived()
{
    std::lock_guard lock(myMutex);
    myReceived.clear();
}

void SimBoothPeer::setAnswers(Answers answers)
{
    std::lock_guard lock(myMutex);
    myAnswers = answers;
}

std::array<int, 7> SimBoothPeer::channels() const
{
    std::lock_guard lock(myMutex);
    return myBooth.channels();
}

// channels() locks and returns a copy, so no lock is taken here.
std::array<float, 3> SimBoothPeer::light() const { return slsBoothLight(channels()); }

int SimBoothPeer::saves() const
{
    std::lock_guard lock(myMutex);
    return myBooth.saves();
}

} // namespace orvane
