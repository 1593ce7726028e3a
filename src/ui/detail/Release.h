#pragma once

#include <memory>

namespace orvane::detail {

// Empties the slot first, then releases what it held: a release that reaches
// back into its holder finds the slot empty already.

/// For layer items and UI objects (their release).
template <class Item>
void releaseItem(std::shared_ptr<Item>& slot)
{
    std::shared_ptr<Item> held;
    held.swap(slot);
    if (held) held->release();
}

/// For renders (their releaseTexture).
template <class Render>
void releaseRender(std::shared_ptr<Render>& slot)
{
    std::shared_ptr<Render> held;
    held.swap(slot);
    if (held) held->releaseTexture();
}

} // namespace orvane::detail
