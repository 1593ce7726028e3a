#pragma once

#include <map>
#include <mutex>

#include "platform/Displays.h"

namespace orvane::platform {

/// A display backend that holds its heads, gamma tables and root properties
/// in memory, for tests that need several displays (a virtual X server has
/// one output of 0 mm). Counts the calls, so a test can see when the system
/// is asked again. Thread-safe.
class FakeDisplayBackend : public DisplayBackend {
public:
    FakeDisplayBackend() = default;
    explicit FakeDisplayBackend(std::vector<DisplayHead> heads) : myHeads(std::move(heads)) {}

    void setHeads(std::vector<DisplayHead> heads);
    /// The next setGammaRamp calls fail, as a head without gamma support does.
    void failGammaWrites(bool fail);

    Result<std::vector<DisplayHead>> listHeads() override;
    Result<GammaRamp> getGammaRamp(std::uint64_t head) override;
    Result<void> setGammaRamp(std::uint64_t head, const GammaRamp& ramp) override;
    Result<void> setRootProperty(const std::string& name, const std::vector<std::uint8_t>& bytes) override;
    Result<std::vector<std::uint8_t>> getRootProperty(const std::string& name) override;

    int listCalls() const;
    int gammaWrites() const;

    /// A head of the given rectangle with one connected output, and a gamma
    /// table of 256 entries.
    static DisplayHead head(std::uint64_t id, int x, int y, int width, int height, bool primary = false,
                            std::string outputName = {});

private:
    mutable std::mutex myMutex;
    std::vector<DisplayHead> myHeads;
    std::map<std::uint64_t, GammaRamp> myRamps;
    std::map<std::string, std::vector<std::uint8_t>> myProperties;
    bool myFailGamma = false;
    int myListCalls = 0;
    int myGammaWrites = 0;
};

} // namespace orvane::platform
