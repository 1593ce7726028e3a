#include "devices/instruments/RunSwitches.h"

#include <atomic>
#include <bit>

namespace orvane {

namespace {

constexpr std::uint32_t kWhite = std::bit_cast<std::uint32_t>(255.0f);
// The sensor's spot, x and y in one word (read whole); all ones is none.
constexpr std::uint64_t kNoSpot = ~std::uint64_t(0);

// Each channel is a float's bits in an atomic word; a reader may see a
// channel of the next patch, never a torn number.
struct Cells {
    std::atomic<std::uint32_t> patch[3] = {kWhite, kWhite, kWhite};
    std::atomic<bool> ledFamily{false};
    std::atomic<bool> onBooth{false};
    std::atomic<std::uint64_t> spot{kNoSpot};
    std::atomic<std::int32_t> spyderX{2};
    std::atomic<std::int32_t> spyder{7};
};

Cells& cells()
{
    static Cells c;
    return c;
}

} // namespace

std::array<float, 3> currentPatchColour()
{
    Cells& c = cells();
    return {std::bit_cast<float>(c.patch[0].load()), std::bit_cast<float>(c.patch[1].load()),
            std::bit_cast<float>(c.patch[2].load())};
}

void setCurrentPatchColour(float red, float green, float blue)
{
    Cells& c = cells();
    c.patch[0] = std::bit_cast<std::uint32_t>(red);
    c.patch[1] = std::bit_cast<std::uint32_t>(green);
    c.patch[2] = std::bit_cast<std::uint32_t>(blue);
}

std::optional<std::array<int, 2>> sensorSpot()
{
    const std::uint64_t v = cells().spot;
    if (v == kNoSpot) return std::nullopt;
    return std::array<int, 2>{int(std::int32_t(std::uint32_t(v >> 32))), int(std::int32_t(std::uint32_t(v)))};
}

void setSensorSpot(std::optional<std::array<int, 2>> spot)
{
    cells().spot = spot ? std::uint64_t(std::uint32_t((*spot)[0])) << 32 | std::uint32_t((*spot)[1]) : kNoSpot;
}

bool ledFamilySwitch() { return cells().ledFamily; }
void setLEDFamilySwitch(bool on) { cells().ledFamily = on; }

bool instrumentOnBooth() { return cells().onBooth; }
void setInstrumentOnBooth(bool on) { cells().onBooth = on; }

void setSpyderDisplayType(std::int32_t type)
{
    const std::int32_t t = type & 255;
    cells().spyderX = t + 2;
    cells().spyder = t * 2 + 5;
}
std::int32_t spyderXDisplayTypeIndex() { return cells().spyderX; }
std::int32_t spyderDisplayTypeIndex() { return cells().spyder; }

} // namespace orvane
