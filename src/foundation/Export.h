#pragma once

/// Marks a function the client's shared native library exports by its plain
/// (undecorated) name: extern "C" linkage and default visibility, so hosts
/// that load the library find it with dlsym.
#define ORVANE_EXPORT extern "C" __attribute__((visibility("default")))

// Several exports hand C++ texts and lists to a host built with the same
// compiler; clang warns about such C-linkage signatures by default. The names
// have to stay undecorated, so the warning is switched off around them.
#if defined(__clang__)
#define ORVANE_EXPORTS_BEGIN _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Wreturn-type-c-linkage\"")
#define ORVANE_EXPORTS_END _Pragma("clang diagnostic pop")
#else
#define ORVANE_EXPORTS_BEGIN
#define ORVANE_EXPORTS_END
#endif
