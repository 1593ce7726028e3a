#pragma once

// The place of a call, taken as a default argument: what std::source_location
// gives, but also with clang 14 on libstdc++ 12, whose <source_location>
// needs a builtin that compiler lacks.

namespace orvane {

struct CallPlace {
    const char* fileName = "";
    const char* functionName = "";
    unsigned lineNumber = 0;

    static constexpr CallPlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                       const char* function = __builtin_FUNCTION()) noexcept
    {
        return CallPlace{file, function, line};
    }
    constexpr const char* file_name() const noexcept { return fileName; }
    constexpr const char* function_name() const noexcept { return functionName; }
    constexpr unsigned line() const noexcept { return lineNumber; }
};

} // namespace orvane
