// What the image-file fuzz targets share: the input as a file the readers
// can open by path, without touching the disk, and quiet, bounded readers.
#pragma once

#include <lcms2.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include "FuzzInputFile.h"
#include "foundation/Folders.h"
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
/// in a giant allocation or a long decode and mipmap; a quarter megabyte
/// still takes a few levels of mipmap. A buffer past the limit that a reader
/// asks for unchecked would end the program: that is a fault here, kept as
/// a crash. The logs stay silent.
inline void quietAndBounded()
{
    setBitmapByteLimit(std::uint64_t(1) << 18);
    setMemoryAlertHandler([](const std::string&, const std::string&) { __builtin_trap(); });
    setDebugOutput([](std::string_view) {});
}

/// For the printer map builders: their spectral map of a spectral target is
/// 8 MB whatever the input, and the grids a profile within the input bound
/// holds stay far below.
inline void boundedForPrinterMaps()
{
    quietAndBounded();
    setBitmapByteLimit(std::uint64_t(16) << 20);
}

/// A resources folder of the run holding a display profile of our own
/// (sRGB), made the program's, so that the engine's display context can be
/// built; the engine's temporary files go to the run's data root too.
inline std::string useOwnDisplayProfile(const char* stem)
{
    useRunDataRoot(stem);
    const std::filesystem::path root = runSubfolder(stem, "resources");
    std::filesystem::create_directories(root / "Support/Profiles");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsSaveProfileToFile(srgb, (root / "Support/Profiles/DefaultDisplayProfile.icm").c_str());
    cmsCloseProfile(srgb);
    setViewerResourcesFolder(root.string());
    return root.string();
}

/// Whether a tile of this size is worth allocating here.
inline bool smallTile(int w, int h, int spp, int bps)
{
    return bitmapBytesFor(w, h, spp, bps) != 0 && std::int64_t(w) * h <= 4096 * 4096;
}

/// One input through a provider: open with small limits (so that larger
/// images take the whole-decode and mipmap road), the profile, and the first
/// tile and a band of rows of the first two levels.
template <class Provider>
int fuzzProvider(const std::uint8_t* data, std::size_t size, int maxUntiled)
{
    if (size > (1u << 20)) return -1;
    MemoryFile file(data, size);
    if (file.path().empty()) return 0;
    try {
        Provider provider;
        if (!provider.open(file.path(), maxUntiled, maxUntiled)) return 0;
        const std::uint8_t* icc = nullptr;
        std::uint32_t length = 0;
        provider.getICCProfile(icc, length);
        for (int level = 0; level < 2; ++level) {
            if (level > 0 && !provider.setLevel(level)) break;
            const int w = provider.getTileWidth(), h = provider.getTileHeight();
            const int spp = provider.getSamplesPerPixel(), bps = provider.getBitsPerSample();
            if (!smallTile(w, h, spp, bps)) continue;
            Bitmap tile(w, h, spp, bps);
            provider.readTileAt(0, 0, tile);
            if (provider.getWidth() > w) provider.readTileAt(w, 0, tile);
            provider.readLevel(tile, 0, 0);
            // A band in the middle: the partial strip, tile and plane reads.
            if (h > 2) provider.readLevel(tile, h / 3, h / 3);
        }
    } catch (const std::exception&) {
        // The readers raise their exceptions for malformed files: an answer, not a crash.
    }
    return 0;
}

} // namespace orvane::fuzz
