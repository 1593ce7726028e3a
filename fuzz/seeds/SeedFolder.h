// The folder a seeds program writes into: its one argument, made when
// missing. A program called otherwise says how to call it and stops.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace orvane::fuzz {

inline std::filesystem::path seedFolder(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argc > 0 ? argv[0] : "seeds");
        std::exit(2);
    }
    const std::filesystem::path folder = argv[1];
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    return folder;
}

} // namespace orvane::fuzz
