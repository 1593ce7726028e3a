#pragma once

#include <memory>

namespace orvane {

/// Every C handle lives in a unique_ptr that knows its release function, so an
/// early return cannot leak it: using TiffHandle = Handle<TIFF, TIFFClose>;
template <class T, auto Release>
struct ReleaseWith {
    void operator()(T* p) const noexcept
    {
        if (p) Release(p);
    }
};

template <class T, auto Release>
using Handle = std::unique_ptr<T, ReleaseWith<T, Release>>;

} // namespace orvane
