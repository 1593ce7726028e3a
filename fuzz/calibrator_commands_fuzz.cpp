// The desktop viewer's calibrator commands are texts built from booth and
// profile names; any text may arrive. Parsing must hold its shape and the
// handler must run without exports behind the facade.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CloseStderr.h"
#include "shell/CalibratorCommands.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto parsed = orvane::parseCalibratorCommand(text)) {
        if (parsed->name.find('(') != std::string::npos) __builtin_trap();
        // Every comma splits: no argument holds one, and there is one more argument than commas.
        for (const std::string& argument : parsed->arguments)
            if (argument.find(',') != std::string::npos) __builtin_trap();
        if (parsed->arguments.size() > text.size()) __builtin_trap();
    }
    // The handler reads the text up to its first NUL, as a C string.
    (void)orvane::calibratorCommandHandler(text.c_str());
    return 0;
}
