// The fuzz input as a file of its own, for readers that take a path.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvane::fuzz {

/// A temporary file under TMPDIR made once for the run and removed at exit.
/// Returns its path; aborts when none can be made (the target cannot run).
inline const std::string& inputFilePath(const char* stem)
{
    static const std::string path = [stem] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        return pattern;
    }();
    static const bool removeAtExit = [] { return std::atexit([] { std::remove(path.c_str()); }) == 0; }();
    (void)removeAtExit;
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

} // namespace orvane::fuzz
