// Writes the calibrator's generic abstract Lab profile, "QVL Lab.icm", into
// the folder given, with the D50 white.
#include <cstdio>
#include <string>

#include "colour/RawLutProfile.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <profiles folder>\n", argv[0]);
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/QVL Lab.icm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return 1;
    }
    // The writer closes the file.
    const std::int16_t code =
        orvane::writeRawLutProfile(file, "QVL Lab", 96.42f, 100.0f, 82.49f, "Orvane Client contributors");
    if (code != 0) std::fprintf(stderr, "%s: not written (%d)\n", path.c_str(), int(code));
    return code == 0 ? 0 : 1;
}
