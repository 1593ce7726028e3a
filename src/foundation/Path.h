#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

/// A path or URI text split once into its parts, so callers read them without
/// parsing again. Separators may be "/" or "\"; the parts always use "/".
/// A plain value: it belongs to its holder and is not guarded.
class myPath {
public:
    myPath() = default;
    /// Splits `text` and keeps it as the given text.
    myPath(const std::string& text);
    myPath(const char* text);

    /// Clears every part and the force-file flag, then splits `text`; the
    /// given text stays as it was.
    void parse(const std::string& text);
    void parse(const char* text);
    /// The split itself; honours `forceFile`.
    void split(const char* text);

    std::string fullPath() const { return myFullPath; }
    std::string fileName() const { return myFileName; }
    std::string baseName() const { return myBaseName; }
    std::string extension() const { return myExtension; }
    const std::string& givenText() const { return myGivenText; }
    /// The folder components as `createFolders` last split them.
    const std::vector<std::string>& components() const { return myComponents; }

    /// Each setter assigns one part and rebuilds the others from it.
    void setFolder(const std::string& folder);
    void setBaseName(const std::string& name);
    /// `extension` with its dot (".icm").
    void setExtension(const std::string& extension);
    /// Every blank of the base name becomes "%20".
    void escapeSpaces();
    /// Turns every separator of the full path and the folder into "\".
    void useBackslashes();

    /// The full path exists, or else the given text does.
    bool exists() const;
    /// The full path exists and has an extension.
    bool isFile() const;
    /// The host of an http(s) URL with its trailing "/"; "" for file://,
    /// "localhost/" for anything else.
    std::string host() const;
    /// Creates every missing level of the full path (all components count as
    /// folders, so use it on folder paths); true when it exists afterwards.
    bool createFolders();

    /// Up to and including the separator in front of the file name, or the
    /// whole full path when there is no file part.
    std::string folder;
    /// From the first "?" on, the "?" included.
    std::string query;
    /// Look for a file part even when the text names an existing folder.
    /// Every parse and rebuild resets it.
    bool forceFile = false;

private:
    void clearParts();
    void rebuild();
    std::vector<std::string> splitFolders() const;

    std::string myFullPath;
    std::string myFileName;
    std::string myBaseName;
    std::string myExtension;
    std::vector<std::string> myComponents;
    std::string myGivenText;
};

/// `folder` ending in "/" (its separators turned into "/"); "" for null or "".
std::string normalizeFolderPath(const char* folder);
std::string normalizeFolderPath(const std::string& folder);

/// folder + "/" + name (no doubled separator), as a full path; a query in the
/// name is dropped.
std::string joinPath(const std::string& folder, const std::string& name);

/// Creates `folder` (and `subFolder` inside it when given); true when it exists.
bool createFolder(const std::string& folder, const char* subFolder = nullptr);
/// Deletes a folder with everything in it; silent, nothing when it is missing.
void deleteFolderTree(const std::string& folder);
/// Deletes a file or folder tree; true on success.
bool shellFileOperation(const std::string& path);
/// Replaces every "/" and "\" of `text` by `separator`.
void replaceSeparators(std::string& text, char separator);
bool fileExists(const std::string& path);
/// `path` when it exists; else the same folder's entry whose name differs
/// only in ASCII case (names written for Windows, such as "OVS.ICC"); else "".
std::string findFileIgnoringCase(const std::string& path);

/// Copies `source` to `target` (note the order). A target that is the source
/// under another spelling is left alone and counts as success; a short write
/// is a failure.
bool copyFile(const char* target, const char* source);

/// The mode bits of a file status (POSIX layout: 0x4000 is a folder).
struct FileStatus {
    std::uint32_t mode = 0;
};

/// File access by a narrow name in UTF-8 or Windows-1252 (see toWideString).
/// Results as the C runtime's: 0 or -1, null for a failed open.
int fileAccessUtf8(const char* path, int mode);
std::FILE* fileOpenUtf8(const char* path, const char* mode);
int makeDirUtf8(const char* path);
int fileStatUtf8(const char* path, FileStatus* status);

/// The byte name the file system gets for a narrow program text: UTF-8 stays,
/// Windows-1252 text becomes UTF-8 (both spellings name one file).
std::string fileSystemName(const char* path);

/// UTF-16 of a narrow text: read as UTF-8 when that gives fewer UTF-16 units
/// than Windows-1252 (our ANSI code page), else as Windows-1252. Invalid
/// sequences become U+FFFD; it never throws.
std::u16string toWideString(const std::string& text);
/// UTF-16 of a UTF-8 text up to its first NUL; each byte that does not start
/// a well-formed sequence becomes U+FFFD. Never throws.
std::u16string utf8ToUtf16(std::string_view text);
/// Code points of a UTF-8 text up to its first NUL, with the same U+FFFD rule.
std::u32string utf8ToUtf32(std::string_view text);
/// UTF-8 of a UTF-16 text; unpaired surrogates become U+FFFD.
std::string wideToUtf8(const std::u16string& text);
/// Appends a code point as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

} // namespace orvane
