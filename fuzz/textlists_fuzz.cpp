// Language files, colour-library list files and spot names come from the
// server or the user's disk: any bytes must give results or nothing, never a
// crash.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "FuzzInputFile.h"
#include "foundation/ApplicationServices.h"
#include "foundation/ColourLibraries.h"
#include "foundation/Logger.h"

namespace {

std::string inputPath;

void quiet(void*, const char*, ...) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xmlSetGenericErrorFunc(nullptr, quiet);
    orvane::setDebugOutput([](std::string_view) {});
    inputPath = orvane::fuzz::inputFilePath("textlists");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1; // list and language files are small; we fuzz the readers, not the disk
    if (!orvane::fuzz::writeInputFile(inputPath, data, size)) return 0;

    std::vector<std::string> lines;
    if (orvane::readLines(inputPath, lines)) {
        for (const std::string& line : lines)
            if (line.find('\n') != std::string::npos) __builtin_trap(); // a line never holds a break
        orvane::parseTranslationSet(lines, "en-US");
        (void)orvane::translateString(lines.empty() ? std::string() : lines.front());
    }
    std::map<std::string, std::string> values;
    (void)orvane::readKeyValueFile(inputPath, values);

    std::vector<std::u16string> names, paths;
    const bool isError = orvane::isHttpErrorFile(inputPath.c_str());
    if (orvane::readSpotLibraryList(inputPath, "p/", names, paths, nullptr) == isError) __builtin_trap();
    if (names.size() != paths.size()) __builtin_trap();
    names.clear();
    paths.clear();
    (void)orvane::readSubstrateLibraryList(inputPath, "p/", names, paths);
    if (names.size() != paths.size()) __builtin_trap();

    float lab[3], spot[4];
    bool fromReference = false;
    const std::string text = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    (void)orvane::parseSeparatedValues(text, lab, &fromReference, spot);
    return 0;
}
