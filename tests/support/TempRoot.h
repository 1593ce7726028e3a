#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvane::test {

/// The temporary root this test program runs under. The test main creates it
/// before any test and points ORVANE_DATA_ROOT, HOME, the XDG folders and
/// TMPDIR inside it and makes its "work" folder the working folder, so no
/// test writes into the real home folder or the build tree.
const std::filesystem::path& tempRoot();

/// A new, empty folder under the temporary root.
std::filesystem::path freshDir(const std::string& name);

/// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string myName;
    std::optional<std::string> myOld;
};

/// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
/// Writes a whole file, creating its folder.
void writeFile(const std::filesystem::path& file, const std::string& bytes);

} // namespace orvane::test
