#include "foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <system_error>

#include "foundation/Logger.h"
#include "foundation/Path.h"

namespace orvane {

namespace {

// Lives as long as the program: settings are still saved from static destructors.
const LogChannel& filesLog()
{
    static const LogChannel* log = new LogChannel("files");
    return *log;
}

std::string errorText(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file a chain of symbolic links ends at (which need not exist yet), so
// the rename replaces that file and the links stay.
bool followLinks(std::string& path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0) return false;
        const std::string next(target, std::size_t(length));
        path = next.front() == '/' ? next : folderOf(path) + "/" + next;
    }
    return false;
}

// A hidden name beside the target, unique in this process by the counter and
// among processes by the pid; O_EXCL passes over one a crashed run left.
int createBeside(const std::string& target, mode_t mode, std::string& name)
{
    static std::atomic<unsigned> counter{0};
    const std::string folder = folderOf(target);
    const std::size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Room for the suffix within the 255 bytes a file name may have.
    if (base.size() > 200) base.resize(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

// Makes the rename itself survive a crash. Some file systems refuse fsync on
// a folder; the new content is in place all the same.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

Result<void> replaceFileAtomically(const std::string& path, std::string_view bytes, FileAccess access)
{
    if (path.empty()) return filesLog().fail(Errc::ioFailed, "no file name to write");
    std::string target = fileSystemName(path.c_str());
    if (!followLinks(target)) return filesLog().fail(Errc::ioFailed, "cannot follow the links of " + path);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return filesLog().fail(Errc::unsupported, "not replaced, it is no regular file: " + path);

    std::string temporary;
    // The kernel takes the umask off a shared file's mode.
    const int fd = createBeside(target, access == FileAccess::ownerOnly ? 0600 : 0666, temporary);
    if (fd < 0) return filesLog().fail(Errc::ioFailed, "cannot create a file beside " + path + ": " + errorText(errno));

    int error = 0;
    if (replacing) {
        // Owner first: a change of owner clears set-id bits that the mode then restores.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    }
    if (!error && !writeAll(fd, bytes.data(), bytes.size())) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return filesLog().fail(Errc::ioFailed, "cannot write " + path + ": " + errorText(error));
    }
    syncFolder(folderOf(target));
    return {};
}

Result<bool> createFileAtomically(const std::string& path, std::string_view bytes, FileAccess access)
{
    if (path.empty()) return filesLog().fail(Errc::ioFailed, "no file name to write");
    const std::string target = fileSystemName(path.c_str());
    std::string temporary;
    const int fd = createBeside(target, access == FileAccess::ownerOnly ? 0600 : 0666, temporary);
    if (fd < 0) return filesLog().fail(Errc::ioFailed, "cannot create a file beside " + path + ": " + errorText(errno));

    int error = 0;
    if (!writeAll(fd, bytes.data(), bytes.size())) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    bool created = false;
    if (!error) {
        if (::link(temporary.c_str(), target.c_str()) == 0) created = true;
        else if (errno != EEXIST) error = errno;
    }
    ::unlink(temporary.c_str());
    if (error) return filesLog().fail(Errc::ioFailed, "cannot create " + path + ": " + errorText(error));
    if (created) syncFolder(folderOf(target));
    return created;
}

} // namespace orvane
