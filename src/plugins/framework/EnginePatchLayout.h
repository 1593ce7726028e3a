#pragma once

// Six process-wide words that lay out the engine's grey-patch sequence. The
// makers' plug-ins overwrite them at their INIT hook, before the engine
// builds the sequence; the patch list does not read them yet.
//
// Threads: written by a hook on the calibrator's thread before the patch
// list is built; reads and writes are atomic.

#include <array>

namespace orvane {

using PatchLayout = std::array<int, 6>;

PatchLayout enginePatchLayout();
void setEnginePatchLayout(const PatchLayout& layout);

} // namespace orvane
