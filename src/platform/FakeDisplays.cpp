/*
 * Plays the window system from memory: heads are set by the test, and gamma tables and root
 * properties are kept in maps that later reads answer from. One mutex guards all of this state,
 * the failure switch and the call counters. Gamma calls look the head up in the current head list
 * first, so a ramp can be stored or read only for a head that is listed at that moment.
 */
#include "platform/FakeDisplays.h"

#include <algorithm>

namespace orvane::platform {

void FakeDisplayBackend::setHeads(std::vector<DisplayHead> heads)
{
    std::lock_guard lock(myMutex);
    // Stored ramps are not cleared, so a head that goes away and comes back under the same id
    // still has its last ramp.
    myHeads = std::move(heads);
}

void FakeDisplayBackend::failGammaWrites(bool fail)
{
    std::lock_guard lock(myMutex);
    myFailGamma = fail;
}

Result<std::vector<DisplayHead>> FakeDisplayBackend::listHeads()
{
    std::lock_guard lock(myMutex);
    ++myListCalls;
    return myHeads;
}

Result<GammaRamp> FakeDisplayBackend::getGammaRamp(std::uint64_t head)
{
    std::lock_guard lock(myMutex);
    auto it = std::find_if(myHeads.begin(), myHeads.end(), [&](const DisplayHead& h) { return h.id == head; });
    // A table of one entry counts as no gamma support, just as 0 does. The failure switch is not
    // consulted here, so reads keep working while writes fail.
    if (it == myHeads.end() || it->gammaSize <= 1) return Error{Errc::unsupported, "the display has no gamma table"};
    if (auto ramp = myRamps.find(head); ramp != myRamps.end()) return ramp->second;
    // A head whose ramp was never written reads as all zeros, not as an identity ramp.
    std::vector<std::uint16_t> zero(256, 0);
    return GammaRamp{zero, zero, zero};
}

Result<void> FakeDisplayBackend::setGammaRamp(std::uint64_t head, const GammaRamp& ramp)
{
    std::lock_guard lock(myMutex);
    // Counted before the checks, so refused writes show up in the count too.
    ++myGammaWrites;
    auto it = std::find_if(myHeads.begin(), myHeads.end(), [&](const DisplayHead& h) { return h.id == head; });
    if (myFailGamma || it == myHeads.end() || it->gammaSize <= 1)
        return Error{Errc::unsupported, "the display has no gamma table"};
    // Stored at 256 entries per channel whatever length came in, which keeps getGammaRamp's
    // promise without resampling on the way out.
    myRamps[head] = GammaRamp{resampleTable(ramp.red, 256), resampleTable(ramp.green, 256),
                              resampleTable(ramp.blue, 256)};
    return {};
}

Result<void> FakeDisplayBackend::setRootProperty(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(myMutex);
    if (bytes.empty())
        myProperties.erase(name);
    else
        myProperties[name] = bytes;
    return {};
}

Result<std::vector<std::uint8_t>> FakeDisplayBackend::getRootProperty(const std::string& name)
{
    std::lock_guard lock(myMutex);
    auto it = myProperties.find(name);
    if (it == myProperties.end()) return Error{Errc::notFound, name + " is not set"};
    return it->second;
}

int FakeDisplayBackend::listCalls() const
{
    std::lock_guard lock(myMutex);
    return myListCalls;
}

int FakeDisplayBackend::gammaWrites() const
{
    std::lock_guard lock(myMutex);
    return myGammaWrites;
}

DisplayHead FakeDisplayBackend::head(std::uint64_t id, int x, int y, int width, int height, bool primary,
                                     std::string outputName)
{
    DisplayHead h;
    h.id = id;
    h.x = x;
    h.y = y;
    h.width = width;
    h.height = height;
    h.primary = primary;
    h.gammaSize = 256;
    DisplayOutput out;
    out.name = outputName.empty() ? "OUT-" + std::to_string(id) : std::move(outputName);
    out.connected = true;
    h.outputs.push_back(std::move(out));
    return h;
}

} // namespace orvane::platform
