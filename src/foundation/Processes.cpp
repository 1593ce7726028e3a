#include "foundation/Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/Dialogs.h"
#include "foundation/HeldLocks.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "foundation/detail/MemoryProbe.h"

extern char** environ;

namespace orvane {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Standard streams to /dev/null (a hidden console) or the caller's own.
enum class Streams { discard, inherit };

// Starts the program; false when it could not be started.
bool spawnProgram(const std::vector<std::string>& args, Streams streams, pid_t& child)
{
    if (args.empty() || args.front().empty()) return false;
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams == Streams::discard) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // No handles are inherited: the program gets its standard streams only.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const int started = posix_spawnp(&child, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0;
}

int spawnAndWait(const std::vector<std::string>& args, Streams streams)
{
    pid_t child = 0;
    if (!spawnProgram(args, streams, child)) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Programs started in the background. No thread of ours waits for them (a
// viewer the user opened may outlive the client): each start reaps those
// that have ended, and one still running at the end is the system's then.
std::mutex theBackgroundLock;
std::vector<pid_t>& backgroundPrograms()
{
    static auto* children = new std::vector<pid_t>;
    return *children;
}

int startInBackground(const std::vector<std::string>& words)
{
    reapEndedBackgroundPrograms();
    pid_t child = 0;
    if (!spawnProgram(words, Streams::discard, child)) return -1;
    std::lock_guard hold(theBackgroundLock);
    backgroundPrograms().push_back(child);
    return 0;
}

std::string folderOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

int deletePath(const std::string& rest)
{
    const std::size_t quote = rest.find('"');
    if (quote == std::string::npos || rest.size() - quote < 2) return -1;
    std::string path = rest.substr(quote + 1, rest.size() - quote - 2);
    replaceSeparators(path, '/');
    if (path.empty() || !fileExists(path)) return ENOENT;
    return shellFileOperation(path) ? 0 : EIO;
}

int renamePath(const std::string& rest)
{
    const std::size_t first = rest.find('"');
    const std::size_t second = first == std::string::npos ? first : rest.find('"', first + 1);
    const std::size_t third = second == std::string::npos ? second : rest.find('"', second + 1);
    if (third == std::string::npos) return -1;
    std::string oldPath = rest.substr(first + 1, second - first - 1);
    std::string newName = rest.substr(third + 1);
    if (!newName.empty()) newName.pop_back();
    // A rename stays in its folder: a name with a separator would move the file.
    if (newName.empty() || newName == "." || newName == ".." || newName.find_first_of("/\\") != std::string::npos)
        return -1;
    replaceSeparators(oldPath, '/');
    while (oldPath.size() > 1 && oldPath.back() == '/') oldPath.pop_back();
    const std::string folder = folderOf(oldPath);
    const std::string newPath = folder.empty() ? newName : joinPath(folder, newName);

    const std::string from = fileSystemName(oldPath.c_str());
    const std::string to = fileSystemName(newPath.c_str());
    // Never replace what is already there under the new name.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) return EEXIST;
    std::filesystem::rename(from, to, ec);
    return ec ? ec.value() : 0;
}

int openUrl(const std::string& text)
{
    // The opener gets one URL or path; an option or further words have no meaning there.
    const std::vector<std::string> words = splitCommandLine(text);
    if (words.size() != 1 || words.front().empty() || words.front().front() == '-') return -1;
    return startProgram({"xdg-open", words.front()});
}

// Text that only a shell could give a meaning: pipes, redirections, command
// separators, variables and substitutions.
bool needsShell(const std::string& text) { return text.find_first_of("|&;<>$`\r\n") != std::string::npos; }

int runProgramWords(const std::string& rest)
{
    if (needsShell(rest)) return -1;
    const std::vector<std::string> words = splitCommandLine(rest);
    if (!words.empty()) spawnAndWait(words, Streams::inherit); // its result is not the caller's concern
    return 0;
}

std::atomic<detail::ProbeAllocate> probeAllocate{nullptr};

void* mallocBlock(std::size_t size) { return std::malloc(size); }

const myLogger& memoryLog()
{
    static const myLogger* log = new myLogger(myLoggerSettings{"Memory Check", "", true, "", 0});
    return *log;
}

} // namespace

std::vector<std::string> splitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '\\') {
            std::size_t run = 0;
            while (i + run < commandLine.size() && commandLine[i + run] == '\\') ++run;
            inWord = true;
            if (i + run < commandLine.size() && commandLine[i + run] == '"') {
                word.append(run / 2, '\\');
                i += run - 1;
                if (run % 2 == 1) {
                    word += '"';
                    ++i; // the escaped quote
                }
            } else {
                word.append(run, '\\');
                i += run - 1;
            }
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

void reapEndedBackgroundPrograms()
{
    std::lock_guard hold(theBackgroundLock);
    std::erase_if(backgroundPrograms(), [](pid_t child) {
        int status = 0;
        return ::waitpid(child, &status, WNOHANG) != 0;
    });
}

int runCommand(const std::string& commandLine)
{
    std::fprintf(stderr, "command=%s\n", commandLine.c_str());
    return spawnAndWait(splitCommandLine(commandLine), Streams::discard);
}

int runShellCommand(const std::string& command)
{
    if (!startsWith(command, "dos ")) {
        if (startsWith(command, "\"")) {
            const std::size_t close = command.find('"', 1);
            if (close != std::string::npos) {
                std::string program = command.substr(1, close - 1);
                replaceSeparators(program, '/');
                const std::string folder = folderOf(program);
                if (!folder.empty() && ::chdir(fileSystemName(folder.c_str()).c_str()) != 0)
                    std::fprintf(stderr, "cannot enter %s\n", folder.c_str());
            }
        }
        std::fprintf(stderr, "command=%s\n", command.c_str());
        return startInBackground(splitCommandLine(command));
    }
    const std::string rest = command.substr(4);
    if (startsWith(rest, "rmdir ") || startsWith(rest, "rd ") || startsWith(rest, "del ")) return deletePath(rest);
    if (startsWith(rest, "ren ") || startsWith(rest, "rename ")) return renamePath(rest);
    if (startsWith(rest, "openurl ")) return openUrl(rest.substr(8));
    return runProgramWords(rest);
}

int startProgram(const std::vector<std::string>& words)
{
    if (words.empty() || words.front().empty()) return -1;
    return startInBackground(words);
}

std::string normalizeDialogPath(const std::string& path, bool keepCase)
{
    std::string out = path;
    replaceSeparators(out, '/');
    if (keepCase) return out;
    for (std::size_t i = out.size(); i-- > 1 && out[i] != '.';)
        if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    return out;
}

FileFilter makeImageFilter(const std::string& extensions)
{
    std::string pattern = "*.";
    for (char c : extensions) {
        if (c == ',')
            pattern += ";*.";
        else
            pattern += c;
    }
    return FileFilter{"Images (" + pattern + ")", pattern};
}

void detail::setMemoryProbeAllocator(ProbeAllocate allocate)
{
    probeAllocate.store(allocate);
}

namespace {

constexpr std::size_t kProbeBlock = 25165824; // 24 MiB, twice: what a large tile set needs at once

// A box that waits for its thread to let go of the locks the main loop takes.
struct WaitingBox {
    DialogOwner window = nullptr;
    int firstHad = 0;
    bool waiting = false;
};
thread_local WaitingBox tWaitingBox;

[[noreturn]] void tellAndEnd(DialogOwner window, int firstHad)
{
    // Shown or not, the process ends: the log keeps the reason.
    (void)messageBox("Out Of Memory", "The application will Quit", window);
    memoryLog().print("Not enough memory to allocate %d after %d\n", int(2 * kProbeBlock), firstHad);
    // At once: with memory gone, destructors and clean-up could only fail.
    std::_Exit(kOutOfMemoryExitStatus);
}

void tellWaitingBoxAndEnd()
{
    tellAndEnd(tWaitingBox.window, tWaitingBox.firstHad);
}

} // namespace

bool checkMemory(const WindowOwner* owner)
{
    detail::ProbeAllocate allocate = probeAllocate.load();
    if (!allocate) allocate = mallocBlock;
    void* first = allocate(kProbeBlock);
    void* second = first ? allocate(kProbeBlock) : nullptr;
    std::free(first);
    std::free(second);
    if (first && second) return false;
    const DialogOwner window = owner ? owner->ownerWindow() : nullptr;
    const int firstHad = first ? 1 : 0;
    const char* held = heldLoopLock();
    if (!held) tellAndEnd(window, firstHad);
    // The box is a question to the main loop, which may itself be waiting
    // for that lock (a floating widget's frame asks for the frame turn that a
    // viewer's frame holds): it is asked once the thread has let go.
    WaitingBox& box = tWaitingBox;
    if (box.waiting) return true;
    box = {window, firstHad, true};
    memoryLog().print("Out of memory holding %s: the box comes as it is let go\n", held);
    if (!whenLoopLocksLetGo(tellWaitingBoxAndEnd)) {
        memoryLog().print("Not enough memory to allocate %d after %d (no box: %s is held)\n",
                          int(2 * kProbeBlock), firstHad, held);
        std::_Exit(kOutOfMemoryExitStatus);
    }
    return true;
}

bool checkMemoryNow() { return checkMemory(nullptr); }

} // namespace orvane
