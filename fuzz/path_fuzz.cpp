// Path texts come from pages, command lines and server answers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1; // longer than any path; we fuzz the split, not stat()
    const std::string text(reinterpret_cast<const char*>(data), size);
    orvane::myPath path(text);
    // What every caller relies on after a split.
    if (path.fullPath() != path.folder + path.fileName()) __builtin_trap();
    if (path.fileName() != path.baseName() + path.extension()) __builtin_trap();
    (void)path.host();
    path.setExtension(".x");
    path.escapeSpaces();
    (void)orvane::normalizeFolderPath(text);
    (void)orvane::joinPath(text, "f.txt");
    const std::u16string wide = orvane::toWideString(text);
    const std::string back = orvane::wideToUtf8(wide);
    if (orvane::toWideString(back) != wide) __builtin_trap(); // UTF-8 out reads back the same
    return 0;
}
