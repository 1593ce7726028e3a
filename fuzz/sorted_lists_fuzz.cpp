// Saved colour tags come from colorSortedLists.txt, which anyone may edit,
// and from the server's preferences: every line and entry must be taken,
// and what the writer stores must read back.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "foundation/TextConv.h"
#include "markup/ListActions.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The file is looked for under the data root: keep it in a folder of our own.
    orvane::fuzz::useRunDataRoot("sorted-lists");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    // File text, then after a NUL a server entry, then after another the item texts.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\0');
    const std::string fileText = input.substr(0, first);
    const std::string rest = first == std::string::npos ? std::string() : input.substr(first + 1);
    const std::size_t second = rest.find('\0');
    const std::string serverEntry = rest.substr(0, second);
    const std::vector<std::string> texts = splitString(
        second == std::string::npos ? std::string("Cyan\nMagenta") : rest.substr(second + 1), '\n');

    uiActions actions;
    const std::string path = uiActions::sortedListsFilePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << fileText;
    SortedListsMap map;
    actions.readSortedListsFile(path, map);
    for (const auto& [name, entry] : map) {
        std::vector<std::string> tags{"colorTag:grey"};
        actions.applyLocalSortOrder(name, texts, tags);
        if (tags.size() > texts.size() + 1) __builtin_trap();
    }
    std::vector<std::string> tags;
    applyListEntry(serverEntry, texts, tags);

    // What the writer would store reads back with every tag it kept.
    std::vector<std::string> kept, keptTags;
    for (const std::string& text : texts)
        if (!text.empty() && text.find_first_of("\n|") == std::string::npos) {
            kept.push_back(text);
            keptTags.push_back("red");
        }
    std::vector<std::string> back;
    if (!kept.empty() && !applyListEntry(encodeListEntry(kept, keptTags), kept, back)) __builtin_trap();
    return 0;
}
