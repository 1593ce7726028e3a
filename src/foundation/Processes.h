#pragma once

#include <string>
#include <vector>

namespace orvane {

/// A window a dialog or message box is shown over: the window layer's own
/// handle, opaque here; null for none.
using DialogOwner = void*;

/// The words of a command line as a started program would see them: blanks
/// separate, double quotes group (and are dropped), and backslashes are
/// literal except before a quote (the Windows command-line rule, so program
/// paths with "\" survive).
std::vector<std::string> splitCommandLine(const std::string& commandLine);

/// Starts the program the command line names (searched on PATH) with its
/// words as arguments, never through a shell; its standard streams go to
/// /dev/null and it inherits no other descriptors. Writes
/// "command=<line>\n" to standard error first. Waits for the program to end
/// and returns its exit status (128 + signal for a signalled end), or -1
/// when it could not be started.
int runCommand(const std::string& commandLine);

/// Starts the program (searched on PATH) with exactly these arguments, never
/// through a shell, and does not wait for it; its standard streams go to
/// /dev/null. 0, or -1 when the words are empty or the program could not be
/// started.
int startProgram(const std::vector<std::string>& words);

/// A small command language for shell actions, with no shell:
///  - a command line without "dos " starts as runCommand would run it, and
///    is not waited for; a quoted program path first becomes the working
///    folder; returns 0 (or -1 when the program could not be started);
///  - "dos rmdir|rd|del \"path\"" deletes the file or folder tree: 0, or an
///    errno value;
///  - "dos ren|rename \"old\" \"new name\"" renames within the folder: 0, or
///    an errno value; an existing target is never replaced;
///  - "dos openurl <url or path>" opens it with xdg-open: 0;
///  - "dos <program> <words>" runs the program with the words and waits: 0.
/// A delete or rename without its quotes, and anything with no safe meaning
/// without a shell (pipes, redirections, command separators, variables, an
/// option or several words given to openurl), returns -1 and runs nothing.
int runShellCommand(const std::string& command);

/// Reaps the programs started in the background (runShellCommand,
/// startProgram) that have ended; no thread of ours waits for them, and one
/// still running when the client ends goes on without it. Any thread.
void reapEndedBackgroundPrograms();

/// Every "\" becomes "/"; unless keepCase, A to Z after the last "." are
/// lower-cased (a text without "." keeps only its first letter's case).
std::string normalizeDialogPath(const std::string& path, bool keepCase);

/// The open-file dialog's one filter entry for an extension list "png,tif".
struct FileFilter {
    std::string label;    ///< Images (*.png;*.tif)
    std::string pattern;  ///< *.png;*.tif
};
FileFilter makeImageFilter(const std::string& extensions);

/// Something that can name the window to show a message over.
class WindowOwner {
public:
    virtual ~WindowOwner() = default;
    virtual DialogOwner ownerWindow() const = 0;
};

/// Probes whether 48 MiB can still be allocated; false when they could.
/// When they cannot, tells the user, logs on "Memory Check" and ends the
/// process at once with exit status kOutOfMemoryExitStatus: it never returns
/// then. Asked while the calling thread holds a lock the main loop takes too
/// (inside a frame: the frame turn, HeldLocks.h), the box is a question the
/// main loop may never take up; it is asked as the thread lets go of the
/// last of them, and the process ends then. Meanwhile this returns true, and
/// the caller stops its step.
bool checkMemory(const WindowOwner* owner);
bool checkMemoryNow();

/// Out of memory is a failure, and the exit status says so.
inline constexpr int kOutOfMemoryExitStatus = 3;

} // namespace orvane
