// The page sends the calibrator its translations as "key=value" lines; any
// text may come, and every text shown afterwards is looked up in them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calibration/run/Calibrator.h"
#include "CloseStderr.h"
#include "foundation/ApplicationServices.h"

namespace {
std::unique_ptr<orvane::QVLCalibratorPrivate> theCalibrator;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    theCalibrator = std::make_unique<orvane::QVLCalibratorPrivate>("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ::setTranslationSet(lines);
    std::map<std::string, std::string> expected;
    for (const std::string& line : lines)
        if (const auto at = line.find('='); at != std::string::npos) expected[line.substr(0, at)] = line.substr(at + 1);
    for (const std::string& line : lines) {
        const std::string key = line.substr(0, line.find('='));
        const auto found = expected.find(key);
        // The export answers from the calibrator's set: a key's last value, else the text.
        // (A C string ends at a NUL, as the page's texts do.)
        if (key.find('\0') == std::string::npos &&
            ::translate(key.c_str()) != (found == expected.end() ? key : found->second))
            __builtin_trap();
        if (theCalibrator->translateText(line) != line) __builtin_trap();
    }
    return 0;
}
