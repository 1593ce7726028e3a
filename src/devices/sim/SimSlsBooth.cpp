/*
 * Plays an LED light booth in memory behind the FTDI serial calls. A port's write feeds bytes
 * through the locked booth into a line parser, whose replies queue up until a later read takes
 * them. The channel levels the parser stores are turned into XYZ on request. Ports hold no state
 * of their own: each one reaches the same process-wide booth, so levels, log and queued answers
 * outlive a port.
 */
#include "devices/sim/SimSlsBooth.h"

#include <algorithm>
#include <cstdlib>

#include "devices/vendor/ftdi/D2xxLibrary.h"
#include "foundation/Cancellation.h"

namespace orvane {

namespace {

// The order is that of SlsChannelLevels: a key's position here is the index its value is stored
// at, and slsBoothLight() relies on the brightness being last, at 6.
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

class SimPort final : public D2xxPort {
public:
    bool setBaudRate(int) override { return true; }
    bool setFormat(int, int, char) override { return true; }
    bool write(std::string_view bytes, Clock::time_point) override
    {
        simulatedSlsBooth().receive(std::string(bytes));
        return true;
    }
    // Returns 0 when nothing came in time, which is not an error. The second take() after the wait
    // picks up answers that another thread's write queued meanwhile; a size of 0 or less returns
    // at once.
    int read(char* out, int size, Clock::time_point deadline) override
    {
        SimSlsBooth& booth = simulatedSlsBooth();
        std::string got = booth.take(std::size_t(std::max(size, 0)));
        // Answers come with the write that asks for them: with none queued
        // the read lasts its deadline (or until the run's cancel), as on a
        // line that stays quiet.
        if (got.empty() && size > 0) {
            (void)sleepUntilUnlessCancelled(deadline);
            got = booth.take(std::size_t(size));
        }
        std::copy(got.begin(), got.end(), out);
        return int(got.size());
    }
    bool readConfiguration() override { return true; }
    bool discardReceived() override
    {
        simulatedSlsBooth().discardAnswers();
        return true;
    }
};

class SimBackend final : public D2xxBackend {
public:
    Result<std::vector<std::string>> listDescriptions() override
    {
        return std::vector<std::string>{SimSlsBooth::kDescription};
    }
    Result<std::unique_ptr<D2xxPort>> open(int index) override
    {
        if (index != 0) return Error{Errc::notFound, "no simulated FTDI device " + std::to_string(index)};
        return std::unique_ptr<D2xxPort>(new SimPort);
    }
};

} // namespace

std::array<float, 3> slsBoothLight(const SlsChannelLevels& k)
{
    // Levels start at -1, which counts as 0 here, so the booth stays dark until both a channel and
    // the brightness have been set.
    const float brightness = float(std::max(k[6], 0)) / 255;
    std::array<float, 3> xyz{0, 0, 0};
    for (int c = 0; c < 6; ++c) {
        // With k1 at 255, brightness at 128 and the rest at 0, Y is 300 * 1 * 128 / 255 = 150.6,
        // and X is 150.6 * 0.3135 / 0.3237 = 145.8.
        const float Y = kLeds[c].Y * float(std::max(k[std::size_t(c)], 0)) / 255 * brightness;
        xyz[0] += Y * kLeds[c].x / kLeds[c].y;
        xyz[1] += Y;
        xyz[2] += Y * (1 - kLeds[c].x - kLeds[c].y) / kLeds[c].y;
    }
    return xyz;
}

std::optional<std::string> SlsBoothModel::receive(char c)
{
    myLine.push_back(c);
    // No line feed ends this command, so it is matched as soon as the pending bytes equal it,
    // which happens only at the start of a line. The empty reply still counts as an answer but
    // adds nothing to the queue.
    if (myLine == "<N>") {
        myLine.clear();
        return std::string();
    }
    if (c != '\n') return std::nullopt;
    std::string line;
    // The swap leaves myLine empty for the next command. The line keeps its line feed, which
    // answer() counts on when it compares with "helo\n".
    line.swap(myLine);
    return answer(line);
}

std::string SlsBoothModel::answer(const std::string& line)
{
    if (line == "helo\n") return "hello\n";
    for (int c = 0; c < 7; ++c) {
        const std::string key = std::string(kKeys[c]) + ":";
        // atoi stops at the line feed and gives 0 for text that is no number, so "k1:300\n" stores
        // 255, while "k1:-5\n" and "k1:x\n" store 0.
        if (line.compare(0, key.size(), key) == 0)
            myChannels[std::size_t(c)] = std::clamp(std::atoi(line.c_str() + key.size()), 0, 255);
    }
    if (line.compare(0, 4, "save") == 0) ++mySaves;
    return "ok\n";
}

// The model hands out a reference; returning by value makes the copy while the lock is still held.
SlsChannelLevels SimSlsBooth::channels() const
{
    std::lock_guard lock(myMutex);
    return myModel.channels();
}

std::array<float, 3> SimSlsBooth::light() const
{
    std::lock_guard lock(myMutex);
    return myModel.light();
}

int SimSlsBooth::saves() const
{
    std::lock_guard lock(myMutex);
    return myModel.saves();
}

std::string SimSlsBooth::received() const
{
    std::lock_guard lock(myMutex);
    return myReceived;
}

void SimSlsBooth::setSilent(bool silent)
{
    std::lock_guard lock(myMutex);
    mySilent = silent;
}

// Replacing the model also drops a half-received line, so the next byte starts a new command.
void SimSlsBooth::reset()
{
    std::lock_guard lock(myMutex);
    myModel = SlsBoothModel{};
    myReceived.clear();
    myAnswers.clear();
    mySilent = false;
}

void SimSlsBooth::receive(const std::string& bytes)
{
    std::lock_guard lock(myMutex);
    myReceived += bytes;
    // A silent booth still carries out the commands and logs the bytes; only the replies are
    // dropped. Answers queued before it went silent can still be taken.
    for (char c : bytes)
        if (const std::optional<std::string> reply = myModel.receive(c); reply && !mySilent) myAnswers += *reply;
}

std::string SimSlsBooth::take(std::size_t size)
{
    std::lock_guard lock(myMutex);
    const std::string got = myAnswers.substr(0, size);
    myAnswers.erase(0, got.size());
    return got;
}

void SimSlsBooth::discardAnswers()
{
    std::lock_guard lock(myMutex);
    myAnswers.clear();
}

SimSlsBooth& simulatedSlsBooth()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* booth = new SimSlsBooth;
    return *booth;
}

std::shared_ptr<D2xxBackend> makeSimD2xxBackend() { return std::make_shared<SimBackend>(); }

} // namespace orvane
