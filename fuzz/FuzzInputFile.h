// The fuzz input as a file of its own, for readers that take a path, and the
// one folder of the run that holds it and whatever else the target writes.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::fuzz {

/// The run's own folder, "<TMPDIR or /tmp>/<stem>-fuzz-XXXXXX", made at the
/// first call (later stems are ignored) and removed with all it holds at
/// exit. Aborts when none can be made (the target cannot run).
inline const std::string& runFolder(const char* stem)
{
    // Never destroyed: the exit handler still needs it after static strings are gone.
    static const std::string* folder = [stem] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        auto* made = new std::string(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return made;
    }();
    return *folder;
}

/// A sub-folder of the run's folder, made when missing.
inline std::string runSubfolder(const char* stem, const std::string& name)
{
    const std::string path = runFolder(stem) + "/" + name;
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path;
}

/// Points the program's data root (settings, logs, caches, its temporary
/// folder) into the run's folder, so that nothing lands in the user's.
inline const std::string& useRunDataRoot(const char* stem)
{
    static const std::string root = runSubfolder(stem, "data");
    ::setenv("ORVANE_DATA_ROOT", root.c_str(), 1);
    return root;
}

/// The input's file in the run's folder, named `stem`.
inline const std::string& inputFilePath(const char* stem)
{
    static const std::string path = runFolder(stem) + "/" + stem;
    return path;
}

/// Replaces the file's contents with the input; false when it cannot be written.
inline bool writeInputFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

/// The input's parts between NUL bytes, at most `most` (the last keeps any
/// further NULs); an input without a NUL is one part.
inline std::vector<std::string> inputParts(std::string_view text, std::size_t most = std::string_view::npos)
{
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t cut = parts.size() + 1 < most ? text.find('\0') : std::string_view::npos;
        parts.emplace_back(text.substr(0, cut));
        if (cut == std::string_view::npos) return parts;
        text = text.substr(cut + 1);
    }
}

/// The same for the raw input.
inline std::vector<std::string> inputParts(const std::uint8_t* data, std::size_t size,
                                           std::size_t most = std::string_view::npos)
{
    return inputParts(std::string_view(reinterpret_cast<const char*>(data), size), most);
}

} // namespace orvane::fuzz
