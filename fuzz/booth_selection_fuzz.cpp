// The booth's model, connection and white point come from the server and
// the offset from a local file: whatever they hold, every command built from
// them is one call of a known name with its argument list closed once, and
// the offset command carries a plain integer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "calibration/ui/BoothSelection.h"

using namespace orvane;

namespace {

std::vector<std::string> parts(const std::string& text)
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n' && out.size() < 4)
            out.emplace_back();
        else
            out.back() += c;
    }
    out.resize(4);
    return out;
}

void check(const std::string& command)
{
    static const char* const kNames[] = {"selectViewBoothModel(", "selectViewBoothHardcopyMode(",
                                         "selectViewBoothIlluminant(", "setViewBoothEnvironmentalOffset("};
    bool known = false;
    for (const char* name : kNames) known = known || command.rfind(name, 0) == 0;
    if (!known || command.back() != ')') std::abort();
    // One opening and one closing parenthesis; the model's quotes only as the command writes them.
    if (command.find('(') != command.rfind('(') || command.find(')') != command.size() - 1) std::abort();
    if (command.rfind("setViewBoothEnvironmentalOffset(", 0) == 0) {
        const std::string number = command.substr(32, command.size() - 33);
        if (number.empty() || number.find_first_not_of("-0123456789") != std::string::npos) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> texts = parts(std::string(reinterpret_cast<const char*>(data), size));
    std::string modelSent;
    std::int32_t offsetSent = -1000, offset = 0;
    bool ready = false, pending = false;
    BoothState state{modelSent, offsetSent, ready, pending};
    const auto send = [](const std::string& command) { check(command); };
    const auto log = [](const std::string&) {};
    for (const bool canConnect : {false, true}) {
        selectViewBooth({texts[0], texts[1], texts[2], canConnect}, state, send, log);
        (void)viewBoothSelected(true, texts[3], state, offset, send);
        (void)viewBoothSelected(false, texts[3], state, offset, send);
    }
    return 0;
}
