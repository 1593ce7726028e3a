// Image sources come from server markup: whatever the text, the cache path
// made from it lies under the cache folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FuzzInputFile.h"
#include "foundation/Folders.h"
#include "ui/renders/UIImage.h"

namespace fs = std::filesystem;

namespace {

bool under(const fs::path& path, const fs::path& folder)
{
    const fs::path normal = path.lexically_normal();
    auto p = normal.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (f->empty()) break; // the folder's trailing separator
        else if (p == normal.end() || *p != *f) return false;
    for (; p != normal.end(); ++p)
        if (*p == "..") return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The folders the paths name are made: under a root of our own.
    orvane::fuzz::useRunDataRoot("image-cache");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1024) return -1; // longer than any URL a page hands us
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fs::path cache = fs::path(orvane::getTempFolder()).lexically_normal();
    for (const bool folderOnly : {false, true}) {
        const std::string path = orvane::imageCachePath(text, folderOnly);
        if (path.empty()) continue;
        if (path.find('\0') != std::string::npos || !under(path, cache)) __builtin_trap();
    }
    // The folders a path names are made: gone again before the next input,
    // or a run would leave hundreds of thousands.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(cache, error)) fs::remove_all(entry.path(), error);
    return 0;
}
