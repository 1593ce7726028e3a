#pragma once

// While thePoisonedArrays is set, every new[] (the pixel buffers') hands out
// memory full of 0xAA, so a buffer that is not cleared shows what the
// allocator left. Include in one file of a test program only: it replaces
// the program's array allocation.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orvane::test {
inline std::atomic<bool> thePoisonedArrays{false};
}

void* operator new[](std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    if (orvane::test::thePoisonedArrays) std::memset(p, 0xAA, size);
    return p;
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(size ? size : 1);
    if (p && orvane::test::thePoisonedArrays) std::memset(p, 0xAA, size);
    return p;
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
