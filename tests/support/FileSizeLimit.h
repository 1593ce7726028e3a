#pragma once

#include <csignal>

#include <sys/resource.h>

namespace orvane::test {

/// A full disk without privileges: for one scope, no regular file of this
/// process grows past `bytes` (RLIMIT_FSIZE). A write that would fails with
/// EFBIG; the signal the kernel sends with it is ignored meanwhile.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &myOld);
        myOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = myOld;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &myOld);
        std::signal(SIGXFSZ, myOldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit myOld{};
    void (*myOldHandler)(int) = SIG_DFL;
};

} // namespace orvane::test
