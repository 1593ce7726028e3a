#pragma once

// A file or folder the reflection-map builder makes and later reads back as
// built by its name alone (a light file, the rotation table, a map's
// folder). It is written under a hidden name beside its own, ".<name>.part",
// and renamed to it once whole, so a build that stops, fails or is killed
// leaves nothing under the real name and the next one builds it again.
//
// - The hidden name is fixed: a leftover of a killed build is removed when
//   the next build of that file begins. Builds of one file do not run at
//   once in the process (one lighting build a folder, buildSHRM's lock).
// - A folder renamed over one that holds files already (a map built again)
//   moves its files into that folder one by one, each replacing its own.
// - Both live on one file system, so the rename of a file is atomic.
// Threads: the caller's.

#include <string>

namespace orvane::detail {

class BuiltAside {
public:
    /// For the file or folder at `target` (UTF-8); a leftover under the
    /// hidden name goes now.
    explicit BuiltAside(std::string target);
    /// Removes what was written and not committed.
    ~BuiltAside();
    BuiltAside(const BuiltAside&) = delete;
    BuiltAside& operator=(const BuiltAside&) = delete;

    /// Where to write: the hidden name in the target's folder.
    const std::string& path() const { return myPart; }
    /// Gives the whole file (or folder) its own name; false, and the hidden
    /// one removed, when it cannot.
    bool commit();

private:
    std::string myTarget, myPart;
    bool myCommitted = false;
};

} // namespace orvane::detail
