/*
 * Lets a file or folder appear under its real name only once its writer calls commit(). The
 * constructor clears the hidden path, the caller writes there, and the destructor deletes it
 * unless the commit succeeded.
 */
#include "view3d/detail/BuiltAside.h"

#include <filesystem>
#include <system_error>

#include "foundation/Path.h"

namespace orvane::detail {

namespace fs = std::filesystem;

namespace {

std::string hiddenBeside(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // "maps/a.bin" becomes "maps/.a.bin.part". The target must not end in a slash, or the hidden
    // name would lie inside it.
    return target.substr(0, start) + "." + target.substr(start) + ".part";
}

void removeAll(const std::string& path)
{
    // The error_code overload reports failure without throwing, which matters because the
    // destructor calls this.
    std::error_code ec;
    (void)fs::remove_all(fs::path(fileSystemName(path.c_str())), ec);
}

} // namespace

BuiltAside::BuiltAside(std::string target) : myTarget(std::move(target)), myPart(hiddenBeside(myTarget))
{
    removeAll(myPart);
}

BuiltAside::~BuiltAside()
{
    if (!myCommitted) removeAll(myPart);
}

bool BuiltAside::commit()
{
    // A second call must not rename again: the hidden path is already gone.
    if (myCommitted) return true;
    const fs::path part(fileSystemName(myPart.c_str())), target(fileSystemName(myTarget.c_str()));
    std::error_code ec, kind;
    fs::rename(part, target, ec);
    if (ec && fs::is_directory(part, kind) && fs::is_directory(target, kind)) {
        // rename(2) replaces an empty folder only: a map built again keeps
        // its folder and gets each new file in place of the old one.
        ec.clear();
        for (fs::directory_iterator entry(part, ec), end; !ec && entry != end; entry.increment(ec))
            fs::rename(entry->path(), target / entry->path().filename(), ec);
        if (!ec) removeAll(myPart);
    }
    if (ec) {
        removeAll(myPart);
        return false;
    }
    myCommitted = true;
    return true;
}

} // namespace orvane::detail
