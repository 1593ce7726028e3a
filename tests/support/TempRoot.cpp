/*
 * Holds the test program's temporary root and the helpers that work in it or on the environment.
 * The root is empty until the test main assigns it through rootStorage, so freshDir must not run
 * before that.
 */
#include "support/TempRoot.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvane::test {

namespace detail {
std::filesystem::path& rootStorage()
{
    static std::filesystem::path root;
    return root;
}
} // namespace detail

const std::filesystem::path& tempRoot()
{
    return detail::rootStorage();
}

std::filesystem::path freshDir(const std::string& name)
{
    static int counter = 0;
    // The counter is shared by all names: "overlay" then "paint" give overlay-1 and paint-2.
    std::filesystem::path dir = tempRoot() / "scratch" / (name + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : myName(std::move(name))
{
    // Copied at once, since the setenv below may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(myName.c_str())) myOld = old;
    if (value)
        ::setenv(myName.c_str(), value->c_str(), 1);
    else
        ::unsetenv(myName.c_str());
}

ScopedEnv::~ScopedEnv()
{
    // A variable that was unset before is unset again, not left as an empty string.
    if (myOld)
        ::setenv(myName.c_str(), myOld->c_str(), 1);
    else
        ::unsetenv(myName.c_str());
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

} // namespace orvane::test
