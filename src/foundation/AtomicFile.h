#pragma once

#include <string>
#include <string_view>

#include "foundation/Result.h"

namespace orvane {

/// Who may read a file that a replacement creates.
enum class FileAccess {
    shared,    ///< 0666 less the umask, as any new file
    ownerOnly, ///< 0600: logins, keys, anything secret
};

/// Replaces the file at `path` (UTF-8) with `bytes`, whole or not at all.
/// Every file the program keeps (settings, saved servers and logins, stores,
/// profiles) is written through this, never by truncating it in place.
///
/// How: the bytes go to a new temporary file in the target's own folder (one
/// file system, so the rename is atomic), which is fsynced, given the old
/// file's mode, owner and group, and renamed over the target; then the folder
/// is fsynced. A crash, a full disk or a failing write at any step leaves the
/// old file as it was (or no file, when there was none), and a reader sees
/// either the whole old or the whole new content. On failure the temporary
/// file is removed.
///
/// - A file that exists keeps its mode, whatever `access` says; `access`
///   decides only for a new file.
/// - A symbolic link stays a link: the file it points to is replaced.
/// - A target that exists but is no regular file (a folder, a device, a
///   pipe) is refused: renaming over it would replace the node itself.
/// - The folder must exist; it is not created.
///
/// The failure is logged on the "files" channel and returned (Errc::ioFailed,
/// or Errc::unsupported for a target that is no regular file). Any thread;
/// two writers of one file at once each leave a whole file, the later rename wins.
Result<void> replaceFileAtomically(const std::string& path, std::string_view bytes,
                                   FileAccess access = FileAccess::shared);

/// Creates the file at `path` (UTF-8) with `bytes`, whole or not at all,
/// unless something has that name already: then nothing changes and the
/// answer is false. For a file that must be made once and never replaced
/// (a key), where two processes may try at once.
///
/// How: the bytes go to a new temporary file in the target's folder, which
/// is fsynced and then hard-linked to the name; link(2) refuses any existing
/// name, so of two creators one makes the file and the other answers false,
/// and a reader that finds the name finds all of the bytes. The temporary
/// name is removed and the folder fsynced. A crash at any step leaves no file
/// under the name (at worst a hidden temporary one beside it).
///
/// - `access` decides the new file's mode as for replaceFileAtomically.
/// - A symbolic link under the name, dangling or not, counts as existing.
/// - The folder must exist, on a file system with hard links.
///
/// Failures are logged on the "files" channel and returned (Errc::ioFailed).
/// Any thread.
Result<bool> createFileAtomically(const std::string& path, std::string_view bytes,
                                  FileAccess access = FileAccess::shared);

} // namespace orvane
