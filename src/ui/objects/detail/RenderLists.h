#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace orvane::detail {

// The walks over a box's renders and children go index by index and hold
// each entry while it runs: an entry that changes the list meanwhile (a
// handler that rebuilds its box) cannot leave the walk on freed storage, and
// a frame copies no list.

template <class T, class F>
void forEachEntry(const std::vector<std::shared_ptr<T>>& list, F&& f)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (const std::shared_ptr<T> entry = list[i]) f(entry);
}

/// True at the first entry for which `f` is true.
template <class T, class F>
bool anyEntry(const std::vector<std::shared_ptr<T>>& list, F&& f)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (const std::shared_ptr<T> entry = list[i]; entry && f(entry)) return true;
    return false;
}

} // namespace orvane::detail
