#pragma once

#include <cstddef>

namespace orvane::detail {

/// The allocation the memory probe makes; tests replace it to see the
/// out-of-memory path. Null restores std::malloc. The probe frees with
/// std::free.
using ProbeAllocate = void* (*)(std::size_t size);
void setMemoryProbeAllocator(ProbeAllocate allocate);

} // namespace orvane::detail
