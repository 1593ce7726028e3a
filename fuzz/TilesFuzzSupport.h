// What the image-file fuzz targets share: the input as a file the readers
// can open by path, without touching the disk, and quiet, bounded readers.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Logger.h"
#include "tiles/Bitmap.h"

namespace orvane::fuzz {

/// The bytes in an anonymous in-memory file, named by its /proc path.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : myFd(memfd_create("fuzz-input", 0))
    {
        if (myFd < 0) return;
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(myFd, data + done, size - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        myPath = "/proc/self/fd/" + std::to_string(myFd);
    }
    ~MemoryFile()
    {
        if (myFd >= 0) ::close(myFd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& path() const { return myPath; }

private:
    int myFd;
    std::string myPath;
};

/// Small pixel buffers: a crafted size must be refused, not stall the fuzzer
/// in a giant allocation; the logs stay silent.
inline void quietAndBounded()
{
    setBitmapByteLimit(std::uint64_t(64) << 20);
    setDebugOutput([](std::string_view) {});
}

/// Whether a tile of this size is worth allocating here.
inline bool smallTile(int w, int h, int spp, int bps)
{
    return bitmapBytesFor(w, h, spp, bps) != 0 && std::int64_t(w) * h <= 4096 * 4096;
}

} // namespace orvane::fuzz
