// For targets whose code under test reports bad input on standard error.
#pragma once

#include <vector>

namespace orvane::fuzz {

/// Adds "-close_fd_mask=2" to libFuzzer's arguments, so the target's own
/// standard error is closed while libFuzzer's lines and the sanitizers'
/// reports keep a copy of it. Call from LLVMFuzzerInitialize.
inline void closeTargetStderr(int* argc, char*** argv)
{
    static std::vector<char*> args(*argv, *argv + *argc);
    static char closeStderr[] = "-close_fd_mask=2";
    args.push_back(closeStderr);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}

} // namespace orvane::fuzz
