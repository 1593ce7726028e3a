/*
 * Turns path text of mixed origin (UTF-8 or Windows-1252 bytes, either separator, an optional
 * query) into names the POSIX calls take, and splits it into folder, base name and extension. The
 * file calls pass their path through fileSystemName just before the system sees it, so callers
 * hand over raw text. myPath has one parser, split, which asks the disk whether the text names a
 * folder; its setters change one part and parse the joined text again through rebuild. The parts
 * can therefore depend on what exists at the moment of parsing.
 */
#include "foundation/Path.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Windows-1252 for 0x80..0x9F. The five unassigned bytes map to the C1 control
// of the same value, as Windows' own conversion does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `i`. An ill-formed one yields U+FFFD for its
// first byte only, so Windows-1252 text never reads shorter as UTF-8 than as
// itself and keeps being read as Windows-1252.
char32_t decodeOne(std::string_view text, std::size_t& i, bool& valid)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    valid = true;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    // Bounds for the second byte only. The narrower ones below refuse overlong forms (after E0 and
    // F0), surrogates (after ED) and values above 0x10FFFF (after F4); C0 and C1 could only begin
    // overlong forms, so they are no lead bytes at all.
    unsigned char low = 0x80, high = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F; // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ++i;
        valid = false;
        return kReplacement;
    }
    std::size_t k = i + 1;
    for (int n = 1; n < length; ++n, ++k) {
        const unsigned char lo = n == 1 ? low : 0x80;
        const unsigned char hi = n == 1 ? high : 0xBF;
        if (k >= text.size() || byte(k) < lo || byte(k) > hi) {
            ++i;
            valid = false;
            return kReplacement;
        }
        // Each continuation byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    i = k;
    return cp;
}

void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        // The 20 bits left are shared by the pair: 0x1F600 becomes 0xF600, whose upper ten bits
        // 0x3D give D83D and whose lower ten 0x200 give DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

std::u16string fromUtf8(std::string_view text)
{
    std::u16string out;
    // The byte count is enough: a sequence of up to three bytes gives one unit, one of four bytes
    // gives two.
    out.reserve(text.size());
    bool valid = true;
    for (std::size_t i = 0; i < text.size();)
        appendUtf16(out, decodeOne(text, i, valid));
    return out;
}

std::u16string fromCp1252(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    // The flag also ends the loop, as decodeOne sets it anew on every call and a later good
    // sequence would hide an earlier bad one. Empty text is valid.
    bool valid = true;
    for (std::size_t i = 0; i < text.size() && valid;)
        decodeOne(text, i, valid);
    return valid;
}

std::string_view upToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string hostFrom(const std::string& url, std::size_t start)
{
    if (url.size() <= start) return url.substr(std::min(start, url.size()));
    const std::size_t slash = url.find('/', start);
    if (slash == std::string::npos) return url.substr(start);
    return url.substr(start, slash - start + 1);
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

void appendUtf8(std::string& out, char32_t cp)
{
    // What UTF-8 may not encode, surrogates and values past the Unicode range, goes out as U+FFFD,
    // so the output is well formed for any input.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Four, six and six bits: 0x20AC gives E2, 82, AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// --- conversions ------------------------------------------------------------

std::u16string toWideString(const std::string& text)
{
    const std::string_view narrow = upToZero(text);
    if (narrow.empty()) return {};
    std::u16string asUtf8 = fromUtf8(narrow);
    // Windows-1252 gives one unit per byte, so UTF-8 wins exactly when the
    // text holds at least one multi-byte sequence.
    if (asUtf8.size() < narrow.size()) return asUtf8;
    // Equal lengths mean that no multi-byte sequence was decoded: plain ASCII, which both readings
    // give alike, or stray high bytes such as a lone E9, which becomes U+00E9 here and not U+FFFD.
    return fromCp1252(narrow);
}

std::u16string utf8ToUtf16(std::string_view text) { return fromUtf8(upToZero(text)); }

std::u32string utf8ToUtf32(std::string_view text)
{
    const std::string_view narrow = upToZero(text);
    std::u32string out;
    out.reserve(narrow.size());
    bool valid = true;
    for (std::size_t i = 0; i < narrow.size();)
        out.push_back(decodeOne(narrow, i, valid));
    return out;
}

std::string wideToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp == 0) break;
        // A high surrogate counts only with a low one right behind it: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600, and the extra step skips the second half. A half on its own
        // becomes U+FFFD below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::string fileSystemName(const char* path)
{
    if (!path) return {};
    const std::string_view text(path);
    // Valid UTF-8 must pass unchanged, byte for byte, or an existing file would no longer be found
    // under its name. Other text is read by toWideString and written again as UTF-8.
    if (isValidUtf8(text)) return std::string(text);
    return wideToUtf8(toWideString(std::string(text)));
}

// --- file access ------------------------------------------------------------

int fileAccessUtf8(const char* path, int mode)
{
    if (!path) return -1;
    // Bit 4 asks for reading and bit 2 for writing; other bits are ignored, and 0 asks only
    // whether the path exists.
    int how = F_OK;
    if (mode & 4) how |= R_OK;
    if (mode & 2) how |= W_OK;
    return ::access(fileSystemName(path).c_str(), how) == 0 ? 0 : -1;
}

std::FILE* fileOpenUtf8(const char* path, const char* mode)
{
    if (!path || !mode) return nullptr;
    return std::fopen(fileSystemName(path).c_str(), mode);
}

int makeDirUtf8(const char* path)
{
    if (!path) return -1;
    // The process's umask narrows 0777. A folder that exists already gives -1 as well, so the
    // result alone does not say whether the folder is there; createFolders checks that separately.
    return ::mkdir(fileSystemName(path).c_str(), 0777) == 0 ? 0 : -1;
}

int fileStatUtf8(const char* path, FileStatus* status)
{
    if (!path) return -1;
    struct stat info {};
    if (::stat(fileSystemName(path).c_str(), &info) != 0) return -1;
    // Written only on success; a caller that needs just the result may pass null.
    if (status) status->mode = static_cast<std::uint32_t>(info.st_mode);
    return 0;
}

bool fileExists(const std::string& path) { return fileAccessUtf8(path.c_str(), 0) != -1; }

// Ignores case in the last component only; the folder must be spelled as on disk. With
// "Data/map.txt" on disk, "Data/MAP.TXT" gives "Data/map.txt". Of several matches the first in
// directory order wins, and an empty string means none was found.
std::string findFileIgnoringCase(const std::string& path)
{
    if (fileExists(path)) return path;
    const std::size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string name = fileSystemName(path.substr(folder.size()).c_str());
    // A path that ends in a separator leaves no name to look for.
    if (name.empty()) return {};
    DIR* dir = ::opendir(folder.empty() ? "." : fileSystemName(folder.c_str()).c_str());
    if (!dir) return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = folder + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

namespace {

// Closes the descriptor on every early return of copyFile. Whoever closes it by hand first sets
// `fd` to -1.
struct FdCloser {
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // write may take less than it was given, so the rest is offered again. A result of 0
        // counts as failure, as repeating it might never end.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

// Copies contents only; a new target gets default permissions, not the source's. Equal names
// return true without touching the disk.
bool copyFile(const char* target, const char* source)
{
    if (!target || !source) return false;
    if (std::strcmp(target, source) == 0) return true;

    const std::string sourceName = fileSystemName(source);
    const std::string targetName = fileSystemName(target);
    FdCloser in{::open(sourceName.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return false;
    struct stat sourceInfo {};
    if (::fstat(in.fd, &sourceInfo) != 0) return false;

    // Opened without truncating: "a" and "./a", a link or another spelling of
    // the same file would otherwise be emptied before a byte is read.
    FdCloser out{::open(targetName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)};
    if (out.fd < 0) return false;
    struct stat targetInfo {};
    if (::fstat(out.fd, &targetInfo) != 0) return false;
    // Device and inode together identify a file, whatever it is called. This must come before
    // ftruncate, which would empty the source.
    if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) return true;
    // A device or pipe as the target is neither truncated here nor unlinked after a failure.
    const bool regularTarget = S_ISREG(targetInfo.st_mode);
    // Without this, a target longer than the source would keep its old tail.
    if (regularTarget && ::ftruncate(out.fd, 0) != 0) return false;

    constexpr std::size_t kBufferSize = 1 << 20; // one buffer for the whole file
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer.get(), kBufferSize);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        if (!writeAll(out.fd, buffer.get(), static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    // Closed by hand because close can still report a failed write, which the destructor would
    // swallow. The member is disarmed first, so the number is not closed twice: another thread may
    // have been given it meanwhile.
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) ok = false;
    // A half-written copy would pass for the real file later.
    if (!ok && regularTarget) ::unlink(targetName.c_str());
    return ok;
}

void deleteFolderTree(const std::string& folder)
{
    if (fileAccessUtf8(folder.c_str(), 0) != 0) return;
    // Errors end up here instead of being thrown, and are dropped: a caller that must know checks
    // the path afterwards.
    std::error_code ec;
    std::filesystem::remove_all(fileSystemName(folder.c_str()), ec);
}

// Deletes the path with everything below it. The text goes through myPath first, so backslashes
// become '/' and a query is cut off.
bool shellFileOperation(const std::string& path)
{
    const myPath value(path);
    const std::string name = fileSystemName(value.fullPath().c_str());
    if (name.empty()) return false;
    std::error_code ec;
    const auto removed = std::filesystem::remove_all(name, ec);
    // Both tests are needed: a missing path is no error but removes 0 entries, and after an error
    // the count is the largest value of its type, not 0.
    return !ec && removed > 0;
}

void replaceSeparators(std::string& text, char separator)
{
    for (char& c : text)
        if (isSeparator(c)) c = separator;
}

// --- path helpers -----------------------------------------------------------

std::string normalizeFolderPath(const char* folder)
{
    if (!folder || !*folder) return {};
    // The explicit std::string selects the other overload; passing the pointer on would call this
    // one again.
    return normalizeFolderPath(std::string(folder));
}

std::string normalizeFolderPath(const std::string& folder)
{
    if (folder.empty()) return {};
    std::string text = folder;
    // The closing separator makes split take the last component as part of the folder even when it
    // has a dot: "a/b.c" would otherwise give the folder "a/".
    if (!isSeparator(text.back())) text += '/';
    std::string result = myPath(text).folder;
    // The added '/' is lost when it stood behind a '?': "a?b/" is cut to "a", and becomes "a/"
    // here.
    if (result.empty() || result.back() != '/') result += '/';
    return result;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    std::string text = folder;
    // An empty folder adds no separator, since that would turn a relative name into an absolute
    // one.
    if (!folder.empty() && !isSeparator(folder.back())) text += '/';
    text += name;
    return myPath(text).fullPath();
}

bool createFolder(const std::string& folder, const char* subFolder)
{
    std::string text = folder;
    if (subFolder) {
        // A doubled separator does no harm: splitFolders drops the empty piece between the two.
        text += '/';
        text += subFolder;
    }
    myPath value(text);
    return value.createFolders();
}

// --- myPath -----------------------------------------------------------------

myPath::myPath(const std::string& text) : myGivenText(text) { split(text.c_str()); }

myPath::myPath(const char* text) : myGivenText(text ? text : "") { split(myGivenText.c_str()); }

// Resets forceFile as well, so a path given to parse is checked against the disk.
void myPath::clearParts()
{
    folder.clear();
    myFullPath.clear();
    myFileName.clear();
    myBaseName.clear();
    myExtension.clear();
    query.clear();
    forceFile = false;
    myComponents.clear();
}

void myPath::parse(const std::string& text)
{
    clearParts();
    split(text.c_str());
}

void myPath::parse(const char* text)
{
    // Copied before the clearing: the pointer may lead into one of this object's own strings.
    const std::string copy = text ? text : "";
    clearParts();
    split(copy.c_str());
}

// Keeps two sums: folder and file name make up the full path, base name and extension the file
// name. The last component is a file only if it has a dot and the path is no existing folder:
// "a/b.txt" gives "a/", "b" and ".txt", while "a/b" is all folder.
void myPath::split(const char* text)
{
    std::string full = text ? text : "";
    query.clear();
    const std::size_t mark = full.find('?');
    if (mark != std::string::npos) {
        query = full.substr(mark);
        full.erase(mark);
    }
    replaceSeparators(full, '/');

    std::string probe = full;
    if (!probe.empty() && probe.back() == '/') probe.pop_back();
    FileStatus status;
    // The disk decides before the spelling does: an existing folder "data.v2" stays whole instead
    // of becoming a base name and an extension. forceFile overrules this.
    const bool namesFolder = !probe.empty() && fileStatUtf8(probe.c_str(), &status) == 0 && (status.mode & 0xF000) == 0x4000;

    std::size_t splitAt = 0;
    bool sawDot = false;
    if ((forceFile || !namesFolder) && !full.empty()) {
        for (std::size_t i = 0; i < full.size(); ++i) {
            const char c = full[i];
            if (c == '.' && i + 1 < full.size() && (full[i + 1] == '.' || full[i + 1] == '/')) {
                splitAt = i + 1; // "./" and ".." steps never make a file
                sawDot = false;
            } else if (c == ':' || c == '/') {
                splitAt = i + 1;
                // A dot seen so far belonged to a folder name, as in "v1.2/readme", and says
                // nothing about the last component.
                sawDot = false;
            } else if (c == '.') {
                sawDot = true;
            }
        }
    }
    const std::size_t folderLength = sawDot ? splitAt : full.size();
    myFullPath = full;
    folder = full.substr(0, folderLength);
    myFileName = full.substr(folderLength);
    const std::size_t dot = myFileName.rfind('.');
    // Happens only with an empty file name, as the loop splits one off only when it holds a dot.
    if (dot == std::string::npos) {
        myBaseName = myFileName;
        myExtension.clear();
    } else {
        // The last dot counts: "a.tar.gz" gives "a.tar" and ".gz", and ".profile" an empty base
        // name.
        myBaseName = myFileName.substr(0, dot);
        myExtension = myFileName.substr(dot);
    }
}

// Joins folder, base name and extension and takes every part from a fresh parse, query included,
// so the parts agree again after one was changed. The new path is looked up on disk, which may
// move the border between folder and file.
void myPath::rebuild()
{
    const std::string text = joinPath(normalizeFolderPath(folder), myBaseName) + myExtension;
    myPath fresh(text);
    folder = std::move(fresh.folder);
    myFullPath = std::move(fresh.myFullPath);
    myFileName = std::move(fresh.myFileName);
    myBaseName = std::move(fresh.myBaseName);
    myExtension = std::move(fresh.myExtension);
    query = std::move(fresh.query);
    forceFile = false;
    myComponents = std::move(fresh.myComponents);
}

void myPath::setFolder(const std::string& value)
{
    folder = value;
    rebuild();
}

void myPath::setBaseName(const std::string& name)
{
    myBaseName = name;
    rebuild();
}

void myPath::setExtension(const std::string& value)
{
    // The value must bring its own dot: "txt" set on "a/b.c" gives "a/btxt", which split reads as
    // a folder.
    myExtension = value;
    rebuild();
}

void myPath::escapeSpaces()
{
    // A path that is all folder stays as it is. Spaces in the folder or the extension are not
    // escaped either.
    if (myBaseName.empty()) return;
    std::string escaped;
    for (char c : myBaseName) {
        if (c == ' ')
            escaped += "%20";
        else
            escaped += c;
    }
    myBaseName = escaped;
    rebuild();
}

// To be called last: the setters and parse go through split, which turns the separators back to
// '/'. The other parts hold none.
void myPath::useBackslashes()
{
    replaceSeparators(myFullPath, '\\');
    replaceSeparators(folder, '\\');
}

bool myPath::exists() const
{
    if (fileAccessUtf8(myFullPath.c_str(), 0) == 0) return true;
    // split cuts at '?' and changes backslashes, both legal in a POSIX file name, so such a file
    // can only be found by the text as given.
    if (!myGivenText.empty()) return fileAccessUtf8(myGivenText.c_str(), 0) == 0;
    return false;
}

// Goes by the extension: an existing file without a dot in its name gives false.
bool myPath::isFile() const { return fileAccessUtf8(myFullPath.c_str(), 0) == 0 && !myExtension.empty(); }

// The schemes are matched in lower case only. Other text, a plain path included, counts as local
// and gives "localhost/".
std::string myPath::host() const
{
    if (startsWith(myFullPath, "file://")) return {};
    if (startsWith(myFullPath, "http://")) return hostFrom(myFullPath, 7);
    if (startsWith(myFullPath, "https://")) return hostFrom(myFullPath, 8);
    return "localhost/";
}

// "/a//b/" gives "", "a", "b": repeated and closing separators add nothing. Either separator
// works, so this also holds after useBackslashes.
std::vector<std::string> myPath::splitFolders() const
{
    std::vector<std::string> parts;
    std::string piece;
    for (std::size_t i = 0; i < myFullPath.size(); ++i) {
        if (isSeparator(myFullPath[i])) {
            // A leading separator marks an absolute path with one empty component.
            if (i == 0 || !piece.empty()) parts.push_back(piece);
            piece.clear();
        } else {
            piece += myFullPath[i];
        }
    }
    if (!piece.empty()) parts.push_back(piece);
    return parts;
}

// Makes each level from the top down, as mkdir needs the parent first. The last component becomes
// a folder too: "a/b.txt" makes one named "b.txt".
bool myPath::createFolders()
{
    std::vector<std::string> parts = splitFolders();
    // Puts back the closing separator that splitFolders dropped. For "/" the only part is empty
    // and becomes "/", so the root itself is not lost.
    if (!myFullPath.empty() && isSeparator(myFullPath.back()) && !parts.empty() && (parts.back().empty() || parts.back().back() != '/'))
        parts.back() += '/';

    std::vector<std::string> levels;
    for (const std::string& part : parts) {
        if (part == "..") {
            // ".." is resolved in the text before anything is made: "a/b/../c" makes "a" and
            // "a/c", but not "a/b".
            if (!levels.empty()) levels.pop_back();
        } else {
            levels.push_back(part);
        }
    }

    bool isUrl = false;
    if (!levels.empty()) {
        const std::string scheme = lowerAscii(levels.front());
        isUrl = scheme == "http:" || scheme == "https:" || scheme == "ftp:" || scheme == "ftps:" || scheme == "file:";
    }
    std::string joined;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i > 0) joined += (i == 1 && isUrl) ? "//" : "/";
        joined += levels[i];
        // Existing levels and drive names fail harmlessly. A URL names no local
        // folder: on Windows every level of one failed, here "http:" would be
        // made in the working folder, so nothing is made.
        if (!isUrl) makeDirUtf8(joined.c_str());
    }

    // Must follow the loop: split asks the disk, and a new folder with a dot in its name is
    // recognized as one only once it exists.
    split(joined.c_str());
    // The components as given, with ".." still among them, not the resolved levels.
    myComponents = std::move(parts);
    // The result tells whether the whole path exists now, whoever made it; single mkdir failures
    // do not count.
    return fileAccessUtf8(joined.c_str(), 0) == 0;
}

} // namespace orvane
