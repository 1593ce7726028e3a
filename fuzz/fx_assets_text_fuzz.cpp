// The 3D view's small text files: a finish's "params.txt", an environment's
// "tunefx.txt", a BRDF layer's "params.txt", digest words and the keys of
// "ImageProperties.xml". Whatever the text, every number read is finite and
// every word and list stays within its bounds.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view3d/detail/AssetText.h"

namespace {

void finite(float value)
{
    if (!std::isfinite(value)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace orvane::detail;

    const FinishParams finish = readFinishParams(text);
    if (finish.brdf.size() > 511) __builtin_trap();
    for (const float v : {finish.a, finish.b, finish.transparency, finish.gloss, finish.definition}) finite(v);

    std::array<float, 4> tune = kDefaultTune, foil = kDefaultTune;
    const int read = readTuneParams(text, tune, foil);
    if (read < 0 || read > 8) __builtin_trap();
    for (const float v : tune) finite(v);
    for (const float v : foil) finite(v);

    for (const float v : readLayerParams(text)) finite(v);
    if (firstWord(text).size() > 255) __builtin_trap();

    std::vector<std::string> entries;
    for (const char* key : {"CHANNELNAMES", "CHANNELCOLORS", "CHANNELFXS"}) {
        const KeyState state = readQuotedList(text, key, entries);
        if (state != KeyState::found && !entries.empty()) __builtin_trap();
        if (entries.size() > 4096) __builtin_trap();
        for (const std::string& entry : entries)
            if (entry.size() > 1023) __builtin_trap();
    }
    return 0;
}
