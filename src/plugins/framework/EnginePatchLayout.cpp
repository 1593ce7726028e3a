/*
 * Keeps six process-wide integers, each atomic by itself, so a copy taken during a write can mix
 * old and new words.
 */
#include "plugins/framework/EnginePatchLayout.h"

#include <atomic>

namespace orvane {

namespace {

std::atomic<int> theLayout[6] = {};

} // namespace

PatchLayout enginePatchLayout()
{
    PatchLayout out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = theLayout[i].load();
    return out;
}

void setEnginePatchLayout(const PatchLayout& layout)
{
    for (std::size_t i = 0; i < layout.size(); ++i) theLayout[i] = layout[i];
}

} // namespace orvane
