// Makes the standard printer profile the program ships ("OVS.icc") from a
// printer profile: the build gives it the profile that Argyll's colprof made
// from Debian's FOGRA39 characterisation data, and this adds the spectral
// target the spectral prediction reads.
//
// Usage: orvane-standard-profile <source.icc> <OVS.icc> <work folder>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "spectral/StandardProfile.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <source.icc> <output.icc> <work folder>\n", argc > 0 ? argv[0] : "orvane-standard-profile");
        return 2;
    }
    const std::filesystem::path output = argv[2];
    std::error_code failed;
    // Everything the profile code writes on the way (its temporary target)
    // stays in the work folder, never in the home of whoever builds.
    std::filesystem::create_directories(argv[3], failed);
    if (failed || ::setenv("ORVANE_DATA_ROOT", argv[3], 1) != 0) {
        std::fprintf(stderr, "cannot use the work folder %s\n", argv[3]);
        return 1;
    }
    if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path(), failed);
    // Written beside the result and renamed, so a failed run never leaves a
    // half profile where the program looks for it.
    const std::filesystem::path partial = output.string() + ".part";
    if (orvane::makeStandardPrinterProfile(argv[1], partial.string()) != 0) {
        std::filesystem::remove(partial, failed);
        std::fprintf(stderr, "cannot make the standard profile %s from %s\n", argv[2], argv[1]);
        return 1;
    }
    std::filesystem::rename(partial, output, failed);
    if (failed) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], failed.message().c_str());
        return 1;
    }
    return 0;
}
