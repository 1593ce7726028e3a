// The client's string files ("key,value" lines) are files on the user's disk
// that the page reads and writes through store calls with its own names,
// keys and values. The input is the file's text, then after a NUL a file
// name, a key and a value, each after a further NUL.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInputFile.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"

namespace {

std::string theFile;

bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::useRunDataRoot("local-strings");
    orvane::setDebugOutput([](std::string_view) {});
    orvane::logLevel = 0;
    theFile = orvane::getProgramDataPath("OV/strings/fuzz.txt", true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1; // a string file holds a few lines
    std::vector<std::string> in = orvane::fuzz::inputParts(data, size, 5);
    in.resize(4); // the calls take texts up to a NUL
    const std::string& text = in[0];
    const std::string& name = in[1];
    const std::string& key = in[2];
    const std::string& value = in[3];

    std::ofstream(theFile, std::ios::binary | std::ios::trunc) << text;
    const std::vector<std::string> lines = readLocalStringFile("fuzz.txt");
    const std::vector<std::string> keys = getLocalStringList("fuzz.txt");
    if (keys.size() > lines.size()) __builtin_trap();
    const std::string found = loadLocalString("fuzz.txt", key.c_str());
    if (!found.empty() && !startsWith(found, key + ",")) __builtin_trap();

    // A saved entry is the one read back; one with a line break is refused.
    if (saveLocalString("fuzz.txt", key.c_str(), value.c_str())) {
        if (key.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            __builtin_trap();
        if (!startsWith(loadLocalString("fuzz.txt", key.c_str()), key + ",")) __builtin_trap();
        (void)deleteLocalString("fuzz.txt", key.c_str());
    }

    // A name from the page: read, and written only where the store keeps its files.
    (void)readLocalStringFile(name.c_str());
    (void)getLocalStringList(name.c_str());
    return 0;
}
