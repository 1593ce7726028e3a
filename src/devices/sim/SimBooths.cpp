#include "devices/sim/SimBooths.h"

#include <algorithm>
#include <cstdlib>

#include "platform/PseudoTerminal.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kKeys[7] = {"k1", "k2", "k3", "k4", "k5", "k6", "bri"};

// Each LED channel at full drive and full brightness: chromaticity x, y and
// luminance in cd/m2. Cold white near 6500 K, warm white near 2700 K.
struct Led {
    float x, y, Y;
};
constexpr Led kLeds[6] = {
    {0.3135f, 0.3237f, 300}, {0.4600f, 0.4100f, 250}, {0.3000f, 0.6000f, 60},
    {0.1500f, 0.0600f, 10},  {0.5500f, 0.4200f, 30},  {0.6400f, 0.3300f, 30},
};

} // namespace

Result<std::unique_ptr<SimBoothPeer>> SimBoothPeer::start(Kind kind)
{
    auto pty = platform::PseudoTerminal::open();
    if (!pty) return pty.error();
    std::unique_ptr<SimBoothPeer> peer(new SimBoothPeer(kind, std::move(*pty)));
    peer->myThread = std::thread([p = peer.get()] { p->run(); });
    return peer;
}

SimBoothPeer::SimBoothPeer(Kind kind, std::unique_ptr<platform::PseudoTerminal> pty) : myKind(kind), myPty(std::move(pty)) {}

SimBoothPeer::~SimBoothPeer()
{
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
            std::string line;
            {
                std::lock_guard lock(myMutex);
                myReceived.push_back(c);
                myLine.push_back(c);
                if (c != '\n') continue;
                line.swap(myLine);
            }
            if (myKind == Kind::sls) onLine(line);
        }
    }
}

void SimBoothPeer::onLine(const std::string& line)
{
    if (line == "helo\n") {
        answer("hello\n");
        return;
    }
    {
        std::lock_guard lock(myMutex);
        for (int c = 0; c < 7; ++c) {
            const std::string key = std::string(kKeys[c]) + ":";
            if (line.compare(0, key.size(), key) == 0)
                myChannels[std::size_t(c)] = std::clamp(std::atoi(line.c_str() + key.size()), 0, 255);
        }
        if (line.compare(0, 4, "save") == 0) ++mySaves;
    }
    answer("ok\n");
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
    return myChannels;
}

std::array<float, 3> SimBoothPeer::light() const
{
    const std::array<int, 7> k = channels();
    const float brightness = float(std::max(k[6], 0)) / 255;
    std::array<float, 3> xyz{0, 0, 0};
    for (int c = 0; c < 6; ++c) {
        const float Y = kLeds[c].Y * float(std::max(k[std::size_t(c)], 0)) / 255 * brightness;
        xyz[0] += Y * kLeds[c].x / kLeds[c].y;
        xyz[1] += Y;
        xyz[2] += Y * (1 - kLeds[c].x - kLeds[c].y) / kLeds[c].y;
    }
    return xyz;
}

int SimBoothPeer::saves() const
{
    std::lock_guard lock(myMutex);
    return mySaves;
}

} // namespace orvane
