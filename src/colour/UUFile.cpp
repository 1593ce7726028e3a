/*
 * Keeps a path split into folder and name and runs file operations on it. UUFile_Common holds the
 * path handling and the algorithms built on virtual primitives such as openRead, read, seek and
 * close; UUFile supplies those primitives with a stdio stream and POSIX calls. The path must be
 * set before a file is opened, and reading, writing and seeking need both the stream and the
 * isOpen flag. Stored paths may hold either slash, so systemForm converts them just before a
 * system call. Most failures come back as kUUERR codes, with 0 for success.
 */
#include "colour/UUFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "colour/UUProfile.h"
#include "foundation/Folders.h"

namespace orvane {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPath = 511;

// The static lives inside the function, so it is built on first use, whatever order the program's
// globals start in. The setter assigns through this reference, and chooseProfile reads the same
// object.
ProfileChooserDialog& chooserDialog()
{
    static ProfileChooserDialog dialog;
    return dialog;
}

// A colon also splits a path, so a name that contains one is cut there: "a:b.icc" has the name
// "b.icc".
bool isSeparator(char c, char own) { return c == '/' || c == '\\' || c == ':' || c == own; }

// The path as this system spells it: "\" separators become "/", and one
// trailing separator goes (the root stays).
std::string systemForm(const std::string& path)
{
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool endsWithNoCase(const std::string& text, const std::string& suffix)
{
    // This check must come first: the comparison below walks the whole suffix backwards and would
    // run past the start of a shorter text.
    if (suffix.size() > text.size()) return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Compares whole path components, not characters, so "/data/ab" is not inside "/data/a". A path
// counts as inside itself.
bool isInside(const fs::path& candidate, const fs::path& root)
{
    auto c = candidate.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++c) {
        if (r->empty()) continue;  // a trailing separator of the root
        if (c == candidate.end() || *c != *r) return false;
    }
    return true;
}

// Recursive deletion is allowed only inside the program's own folders (data
// root, user data and temporary folders), never at the home folder, the root
// or anything above them.
bool deletionAllowed(const std::string& folder)
{
    std::error_code ec;
    // Resolving links and ".." first means the comparisons below see where the folder really lies,
    // not how the path is spelled. The weak form also accepts a path whose last parts do not
    // exist.
    const fs::path candidate = fs::weakly_canonical(folder, ec);
    if (ec || candidate.empty()) return false;
    const char* home = std::getenv("HOME");
    // The arguments are reversed on purpose: asking whether home lies inside the candidate catches
    // home itself and each folder above it. With HOME at "/home/a", both "/home/a" and "/home" are
    // refused.
    if (candidate == fs::path("/") || (home && isInside(fs::weakly_canonical(home, ec), candidate))) return false;
    const fs::path roots[] = {fs::path(getProgramDataPath()), fs::path(getTempFolder()).parent_path().parent_path()};
    for (const fs::path& root : roots) {
        const fs::path r = fs::weakly_canonical(root, ec);
        if (!ec && !r.empty() && r != fs::path("/") && isInside(candidate, r)) return true;
    }
    return false;
}

// A std::tm counts years from 1900 and months from 0, so tm_year 66 and tm_mon 1 come out as 1966
// and 2. A null target is skipped, which lets getTimes callers ask for just one of the two times.
void fillTime(UUFileTime* out, const std::tm& t)
{
    if (!out) return;
    *out = {std::uint16_t(t.tm_year + 1900), std::uint16_t(t.tm_mon + 1), std::uint16_t(t.tm_mday),
            std::uint16_t(t.tm_hour), std::uint16_t(t.tm_min), std::uint16_t(t.tm_sec)};
}

} // namespace

void setProfileChooserDialog(ProfileChooserDialog dialog) { chooserDialog() = std::move(dialog); }

// ---- UUFile_Common -----------------------------------------------------------

UUFile_Common::UUFile_Common() { init(1); }

// By the time this runs a derived destructor has finished, so virtual calls no longer reach the
// derived class. UUFile therefore closes its stream in its own destructor, which also clears
// isOpen.
UUFile_Common::~UUFile_Common()
{
    if (isOpen) reportError(kUUERR_notImplemented);
    isOpen = 0;
}

// The constructor passes 1 because UUBase has already been constructed; 0 runs the base chain
// again. The class name is set after the base call, which would otherwise overwrite it.
int UUFile_Common::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUBase::init(0) : 0;
    setClassName("UUFile_Common");
    isOpen = 0;
    separator = '/';
    path.clear();
    folder.clear();
    name.clear();
    hasPathPair = 0;
    for (int i = 0; i < 2; ++i) pathPair[i].clear(), folderPair[i].clear(), namePair[i].clear();
    return r;
}

int UUFile_Common::reset(std::int16_t keep)
{
    // This is a virtual call, so a UUFile closes its stream here. The path members stay as they
    // are.
    close();
    if (keep == 0) UUBase::reset(0);
    return 0;
}

// Searches backwards for the last separator, which stays with the folder: "a/b.icc" gives "a/" and
// "b.icc". Only the first 255 characters are considered, text without a separator goes whole to
// both outputs, and a null output is skipped.
void UUFile_Common::splitPath(const char* text, std::string* folderOut, std::string* nameOut)
{
    const std::string p = text ? std::string(text).substr(0, 255) : std::string();
    std::size_t at = std::string::npos;
    for (std::size_t i = p.size(); i-- > 0;)
        if (isSeparator(p[i], separator)) {
            at = i;
            break;
        }
    if (folderOut) *folderOut = at == std::string::npos ? p : p.substr(0, at + 1);
    if (nameOut) *nameOut = at == std::string::npos ? p : p.substr(at + 1);
}

void UUFile_Common::joinPath(const char* folderText, const char* nameText, std::string& out)
{
    out = folderText ? folderText : "";
    // The folder's own style decides the joining character: a "/" anywhere wins, then a "\", then
    // the member separator. The replacement further down turns each "\" into "/", so "x\y" and "b"
    // end as "x/y/b".
    const char sep = out.find('/') != std::string::npos ? '/' : out.find('\\') != std::string::npos ? '\\' : separator;
    // An empty folder joins to the bare name, not to a name at the root.
    if (!out.empty() && !isSeparator(out.back(), sep)) out += sep;
    if (nameText) out += nameText;
    std::replace(out.begin(), out.end(), '\\', '/');
    if (out.size() > kMaxPath) out.resize(kMaxPath);
}

// Fills the pair members with the same path too, so code that reads them gets valid values in
// single-path mode; hasPathPair at 0 tells the two modes apart.
int UUFile_Common::setPath(const char* text)
{
    hasPathPair = 0;
    path = std::string(text ? text : "").substr(0, kMaxPath);
    splitPath(path.c_str(), &folder, &name);
    for (int i = 0; i < 2; ++i) {
        pathPair[i] = path;
        splitPath(path.c_str(), &folderPair[i], &namePair[i]);
    }
    return 0;
}

int UUFile_Common::setPathPair(const std::string pair[2])
{
    hasPathPair = 1;
    for (int i = 0; i < 2; ++i) {
        pathPair[i] = pair[i].substr(0, kMaxPath);
        splitPath(pathPair[i].c_str(), &folderPair[i], &namePair[i]);
    }
    // The second path is the one used for opening unless its name part is empty; then the first
    // takes over. The path, folder and name members follow that choice.
    path = !namePair[1].empty() ? pathPair[1] : pathPair[0];
    splitPath(path.c_str(), &folder, &name);
    return 0;
}

int UUFile_Common::setPathFromParts(const char* folderText, const char* nameText)
{
    std::string joined;
    joinPath(folderText, nameText, joined);
    return setPath(joined.c_str());
}

// Null tests the path already stored, and empty text answers false without touching it. Other text
// replaces the stored path even when the answer is then false. True needs a regular file that this
// process may read, so a folder gives false.
bool UUFile_Common::setPathIfGiven(const char* text)
{
    if (text) {
        if (!*text) return false;
        setPath(text);
    }
    struct stat st {};
    return ::stat(systemForm(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(systemForm(path).c_str(), R_OK) == 0;
}

// The result keeps its dot and starts at the last one: "a.tar.gz" gives ".gz". The search stops at
// a separator, so the dot in "dir.x/file" is not taken for an extension and the result is empty.
void UUFile_Common::getExtension(const char* text, std::string& out)
{
    out.clear();
    const std::string p = text ? text : "";
    for (std::size_t i = p.size(); i-- > 0;) {
        if (isSeparator(p[i], separator)) return;
        if (p[i] == '.') {
            out = p.substr(i);
            return;
        }
    }
}

// With null it shortens the stored name, and both pair names when a pair is set; path and pathPair
// keep the extension, so the file that would be opened does not change.
void UUFile_Common::stripExtension(std::string* text)
{
    auto strip = [&](std::string& s) {
        std::string ext;
        getExtension(s.c_str(), ext);
        if (!ext.empty()) s.resize(s.size() - ext.size());
    };
    if (text) {
        strip(*text);
        return;
    }
    strip(name);
    if (hasPathPair) strip(namePair[0]), strip(namePair[1]);
}

// Tries the plain name first and then puts a number before the extension: if "a.icc" and "a 1.icc"
// exist, the result is "a 2.icc". Each test goes through setPathIfGiven, so the object's own path
// ends at the last candidate tested. Nothing is created, so the name is not reserved.
void UUFile_Common::makeUniquePath(const char* folderText, const char* nameText, std::string& out)
{
    joinPath(folderText, nameText, out);
    std::string base = nameText ? nameText : "", ext;
    getExtension(base.c_str(), ext);
    base.resize(base.size() - ext.size());
    for (long n = 1; setPathIfGiven(out.c_str()) && n < 100000; ++n) {
        char candidate[600];
        std::snprintf(candidate, sizeof candidate, "%s %ld%s", base.c_str(), n, ext.c_str());
        joinPath(folderText, candidate, out);
    }
}

// Escapes control characters, spaces, bytes above "~" and the listed specials, and "%" itself so
// that the text can be decoded again: "a b%" becomes "a%20b%25". A "/" passes through, which keeps
// folder levels readable. Input beyond 255 bytes is dropped.
void UUFile_Common::urlEscape(const char* text, std::string& out)
{
    static const char hex[] = "0123456789ABCDEF";
    static const char special[] = "$&+,:;=?@\"<>#%{}|\\^~[]`";
    out.clear();
    const std::string in = std::string(text ? text : "").substr(0, 255);
    // The unsigned type matters: a byte above 127 held in a signed char would be negative, and the
    // shift below would index outside the hex digits.
    for (unsigned char c : in) {
        if (c < '!' || c > '~' || std::strchr(special, c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
}

void UUFile_Common::freeBuffer(UUFileBuffer& buffer)
{
    if (std::uint32_t(buffer.size)) std::free(buffer.buffer);
    buffer.size = 0;
    buffer.buffer = nullptr;
}

// Looks at the first bytes and falls back on the extension when no signature matches. It reads ten
// bytes from the current position and leaves the position after them, so an already open file
// should stand at its start. A result of 0 covers a closed file, one under ten bytes, a failed
// read and an unknown type.
int UUFile_Common::getFileType()
{
    if (!isOpen) return 0;
    std::uint64_t size = 0;
    if (getSize(&size) != 0 || size < 10) {
        reportError(kUUERR_notEnoughData);
        return 0;
    }
    unsigned char head[10] = {};
    if (read(head, 10) != 0) return 0;
    // The tag sits at offset 6 and fills bytes 6 to 9, which is why ten bytes are the minimum.
    if (std::memcmp(head + 6, "JFIF", 4) == 0) return 2;
    if (std::memcmp(head, "*SIF", 4) == 0) return 4;
    if (std::memcmp(head, "8BPS", 4) == 0) return 7;
    if (std::memcmp(head, "%PDF", 4) == 0) return 3;
    if (std::memcmp(head, "MM", 2) == 0 || std::memcmp(head, "II", 2) == 0) return 1;
    // Catches JPEG files that carry another marker than JFIF, such as Exif ones; they share the
    // first two bytes.
    if (head[0] == 0xFF && head[1] == 0xD8) return 2;
    std::string ext;
    getExtension(path.c_str(), ext);
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Types 5, 6 and 8 can be found only here, since no signature test above returns them.
    struct {
        const char* ext;
        int type;
    } const byExtension[] = {{"tif", 1}, {"tff", 1}, {"tiff", 1}, {"jpg", 2}, {"jpeg", 2}, {"pdf", 3}, {"eps", 5},
                             {"ps", 6},  {"psd", 7}, {"png", 8},  {"sif", 4}, {"siff", 4}};
    for (const auto& e : byExtension)
        if (ext == e.ext) return e.type;
    return 0;
}

// An object that is already open ignores the text and examines its current file. Otherwise the
// file is opened here and closed again, and the object keeps the new path.
int UUFile_Common::getFileTypeOf(const char* text)
{
    const bool opened = !isOpen;
    if (opened) {
        setPath(text);
        if (openRead() != 0) return 0;
    }
    const int type = getFileType();
    if (opened) close();
    return type;
}

int UUFile_Common::getFileTypeOfPair(const std::string pair[2])
{
    const bool opened = !isOpen;
    if (opened) {
        setPathPair(pair);
        if (openRead() != 0) return 0;
    }
    const int type = getFileType();
    if (opened) close();
    return type;
}

// Opens the file only if it is closed and then closes it again, so an open object stays open, with
// its position at the end of the data. On success the buffer belongs to the caller.
int UUFile_Common::readAll(UUFileBuffer& out)
{
    out = {};
    const bool opened = !isOpen;
    if (opened) {
        if (const int r = openRead(); r != 0) {
            notifyError(("error opening file " + path).c_str());
            return r;
        }
    }
    std::uint64_t size = 0;
    int r = getSize(&size);
    if (r == 0) {
        // The four extra zero bytes lie beyond the reported size and end the data, so text can be
        // read as a C string.
        out.buffer = static_cast<char*>(std::calloc(std::size_t(size) + 4, 1));
        if (!out.buffer) r = kUUERR_memFull;
    }
    if (r == 0) r = seek(0);
    if (r == 0) r = read(out.buffer, size);
    if (r == 0) {
        out.size = size;
    } else {
        std::free(out.buffer);
        out.buffer = nullptr;
    }
    if (opened) close();
    return r;
}

// Splits on CR or LF and skips empty lines, so a CR LF pair ends one line, not two. Slots past the
// count start with an empty string, except for an overlong line, which is stored in the next slot
// and ends the reading.
int UUFile_Common::readLines(int maximum, char (*lines)[512], int* count)
{
    if (count) *count = 0;
    if (!lines || maximum < 1) return kUUERR_nilPtr;
    for (int i = 0; i < maximum; ++i) lines[i][0] = '\0';
    UUFileBuffer all;
    if (const int r = readAll(all); r != 0) return r;
    int n = 0;
    std::string line;
    auto flush = [&]() -> bool {
        if (line.empty()) return true;
        // A full array stops the reading without an error; further lines are dropped and the
        // result is still 0.
        if (n >= maximum) return false;
        if (line.size() >= 511) {
            std::memcpy(lines[n], line.data(), 511);  // stored, not counted: the reading ends here
            lines[n][511] = '\0';
            return false;
        }
        std::memcpy(lines[n], line.c_str(), line.size() + 1);
        ++n;
        line.clear();
        return true;
    };
    bool going = true;
    for (std::uint64_t i = 0; i < all.size && going; ++i) {
        const char c = all.buffer[i];
        if (c == '\r' || c == '\n') going = flush();
        else line += c;
    }
    // The last line may have no line end, so what is left is stored here; after an early stop it
    // must not be.
    if (going) flush();
    freeBuffer(all);
    if (count) *count = n;
    return 0;
}

// Both objects must already be open; the data goes to this object's current position. A size of 0
// means everything from the offset to the end: a 100 byte source with offset 30 copies 70 bytes,
// and an offset at or past the end copies nothing and returns 0.
int UUFile_Common::copyFrom(const UUFileCopyRequest& request)
{
    if (!request.source) return kUUERR_invalidObject;
    UUFile_Common& source = *request.source;
    if (const int r = source.seek(request.offset); r != 0) return r;
    std::uint64_t size = request.size;
    if (size == 0) {
        if (const int r = source.getSize(&size); r != 0) return r;
        size = size > request.offset ? size - request.offset : 0;
    }
    std::uint64_t chunk = std::min<std::uint64_t>(size, 268435456);
    std::unique_ptr<char[]> buffer;
    // Halves the request after each failed allocation, so a large copy tries 256, 128, 64 and 32
    // MiB before giving up. The piece size that succeeded then drives the copy loop.
    for (int attempt = 0; attempt < 4 && chunk; ++attempt) {
        buffer.reset(new (std::nothrow) char[std::size_t(chunk)]);
        if (buffer) break;
        chunk /= 2;
    }
    if (!buffer && size) return kUUERR_memFull;
    int result = 0;
    for (std::uint64_t done = 0; done < size && result == 0;) {
        const std::uint64_t n = std::min(chunk, size - done);
        result = source.read(buffer.get(), n);
        if (result == 0) result = write(buffer.get(), n);
        done += n;
    }
    return result;
}

int UUFile_Common::moveToFolder(const char* target)
{
    if (!target) return kUUERR_nilPtr;
    // Kept as copies because setPathFromParts rewrites both members, while the original values are
    // still needed afterwards.
    const std::string ownFolder = folder, ownName = name;
    std::string there;
    joinPath(target, ownName.c_str(), there);
    if (::access(systemForm(there).c_str(), F_OK) == 0) {
        // The first numbered name free in the target folder and in our own,
        // so neither the rename nor the move replaces a file.
        std::string base = ownName, ext, newName, here;
        getExtension(base.c_str(), ext);
        base.resize(base.size() - ext.size());
        for (long n = 1; n < 100000; ++n) {
            char candidate[600];
            std::snprintf(candidate, sizeof candidate, "%s %ld%s", base.c_str(), n, ext.c_str());
            joinPath(target, candidate, there);
            joinPath(ownFolder.c_str(), candidate, here);
            if (::access(systemForm(there).c_str(), F_OK) != 0 && ::access(systemForm(here).c_str(), F_OK) != 0) {
                newName = candidate;
                break;
            }
        }
        // Reached with an empty name only when all 99999 numbers are taken in one folder or the
        // other.
        if (newName.empty()) return kUUERR_fileNotOpen;
        setPathFromParts(ownFolder.c_str(), ownName.c_str());
        if (const int r = rename(newName.c_str()); r != 0) return r;
        // A rename does not update the stored path, so it must be pointed at the new name before
        // moveTo uses path and name. For a taken "a.icc" the file first becomes "a 1.icc" here and
        // is then moved.
        setPathFromParts(ownFolder.c_str(), newName.c_str());
    } else {
        setPathFromParts(ownFolder.c_str(), ownName.c_str());
    }
    return moveTo(target);
}

// These defaults pass the code through the error filter and return its answer, so with the filter
// of UUBase they return 0 although nothing was done. A derived class must override each operation
// it supports.
int UUFile_Common::create() { return reportError(kUUERR_notImplemented); }
int UUFile_Common::openRead() { return reportError(kUUERR_notImplemented); }
int UUFile_Common::openUpdate() { return reportError(kUUERR_notImplemented); }
int UUFile_Common::close()
{
    if (isOpen) reportError(kUUERR_notImplemented);
    isOpen = 0;
    return 0;
}
int UUFile_Common::remove() { return reportError(kUUERR_notImplemented); }
int UUFile_Common::rename(const char*) { return reportError(kUUERR_notImplemented); }
int UUFile_Common::moveTo(const char*) { return reportError(kUUERR_notImplemented); }
int UUFile_Common::touch() { return reportError(kUUERR_notImplemented); }
int UUFile_Common::read(void*, std::uint64_t) { return reportError(kUUERR_notImplemented); }
int UUFile_Common::write(const void*, std::uint64_t) { return reportError(kUUERR_notImplemented); }
int UUFile_Common::seek(std::uint64_t) { return reportError(kUUERR_notImplemented); }
int UUFile_Common::fill(std::uint64_t) { return reportError(kUUERR_notImplemented); }
int UUFile_Common::getSize(std::uint64_t* size)
{
    if (size) *size = 0;
    return reportError(kUUERR_notImplemented);
}
int UUFile_Common::flush() { return reportError(kUUERR_notImplemented); }
int UUFile_Common::deleteMatching(const char*) { return reportError(kUUERR_notImplemented); }
int UUFile_Common::deleteAll() { return reportError(kUUERR_notImplemented); }
int UUFile_Common::makeFolder() { return reportError(kUUERR_notImplemented); }
bool UUFile_Common::exists() { return false; }
int UUFile_Common::createShortcut(std::string&) { return reportError(kUUERR_notImplemented); }
void UUFile_Common::getDesktopFolder(std::string& out) { out.clear(); }
void UUFile_Common::getColorFolder(std::string& out) { out.clear(); }
// Unlike the operations above, this one and chooseProfile return the code directly, so callers see
// the failure whatever the filter answers.
int UUFile_Common::getTimes(UUFileTime* created, UUFileTime* modified)
{
    if (created) *created = {};
    if (modified) *modified = {};
    return kUUERR_notImplemented;
}
int UUFile_Common::chooseProfile(std::uint32_t, std::string&) { return kUUERR_notImplemented; }

// ---- UUFile -------------------------------------------------------------------

UUFile::UUFile() { init(1); }

// Inside a destructor this call reaches UUFile's own close, which releases the stream while the
// member still exists.
UUFile::~UUFile() { close(); }

int UUFile::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUFile_Common::init(0) : 0;
    setClassName("UUFile_Win");
    return r;
}

// Closes an earlier stream first, so reopening never leaks one. It leaves isOpen at 0; openRead
// and openUpdate set it once this has succeeded.
int UUFile::openWith(const char* mode)
{
    close();
    if (path.empty()) return kUUERR_fileNotOpen;
    file = std::fopen(systemForm(path).c_str(), mode);
    if (!file) return kUUERR_fileNotOpen;
    struct stat st {};
    // Opening a folder for reading can succeed on Linux, and only later reads would fail, so
    // anything but a regular file is turned away here.
    if (::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        file = nullptr;
        return kUUERR_fileNotOpen;
    }
    return 0;
}

// Mode "wb" creates the file or empties an existing one. The following openUpdate closes this
// stream and reopens with "r+b", which needs an existing file and keeps its contents.
int UUFile::create()
{
    const int r = openWith("wb");
    // Not marked open: callers follow with openUpdate.
    return r;
}

int UUFile::openRead()
{
    const int r = openWith("rb");
    if (r == 0) isOpen = 1;
    return r;
}

int UUFile::openUpdate()
{
    const int r = openWith("r+b");
    if (r == 0) isOpen = 1;
    return r;
}

int UUFile::close()
{
    if (file) {
        // A failure here can mean that buffered data did not reach the disk, so it is reported.
        // The stream is gone either way, and the pointer must be cleared before returning or the
        // next close would release it twice.
        if (std::fclose(file) != 0) {
            file = nullptr;
            isOpen = 0;
            return kUUERR_fileNotOpen;
        }
        file = nullptr;
    }
    isOpen = 0;
    return 0;
}

int UUFile::remove()
{
    close();
    return std::remove(systemForm(path).c_str()) == 0 ? 0 : kUUERR_fileNotOpen;
}

// The new name is taken within the file's current folder. The path members keep the old name, so
// the caller has to set the path again before using the object.
int UUFile::rename(const char* newName)
{
    if (!newName) return kUUERR_nilPtr;
    std::string target;
    joinPath(folder.c_str(), newName, target);
    // Never over an existing file.
    return ::renameat2(AT_FDCWD, systemForm(path).c_str(), AT_FDCWD, systemForm(target).c_str(), RENAME_NOREPLACE) == 0
               ? 0
               : kUUERR_fileNotOpen;
}

// Creates the last level of the target folder if needed and moves the file there under its current
// name. The stored path keeps pointing at the old place.
int UUFile::moveTo(const char* target)
{
    if (!target) return kUUERR_nilPtr;
    const std::string dir = systemForm(target);
    ::mkdir(dir.c_str(), 0777);
    struct stat st {};
    // The result of mkdir is ignored because an existing folder makes it fail too; this test
    // decides whether the target can be used.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kUUERR_fileNotOpen;
    close();
    const std::string to = dir + "/" + name;
    if (::renameat2(AT_FDCWD, systemForm(path).c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // A rename cannot cross file systems. Only that error leads to copying; others, including an
    // existing target, end the move.
    if (errno != EXDEV) return kUUERR_fileNotOpen;
    std::error_code ec;
    // With no copy option set, an existing target is an error, so this path keeps the same
    // no-replace rule as the rename. The source is removed only after the copy has succeeded.
    fs::copy_file(systemForm(path), to, fs::copy_options::none, ec);
    if (ec) return kUUERR_fileNotOpen;
    fs::remove(systemForm(path), ec);
    return 0;
}

int UUFile::touch()
{
    // Null times set both the access and the modification time to the present.
    return ::utimensat(AT_FDCWD, systemForm(path).c_str(), nullptr, 0) == 0 ? 0 : kUUERR_fileNotOpen;
}

int UUFile::read(void* buffer, std::uint64_t count)
{
    if (!file || !isOpen) return kUUERR_fileNotOpen;
    if (count == 0) return 0;
    if (!buffer) return kUUERR_nilPtr;
    // Reaching the end of the file is not an error: a short read returns 0 and leaves the rest of
    // the buffer as it was. Callers that need the full count compare with getSize first.
    if (std::fread(buffer, 1, std::size_t(count), file) != count && std::ferror(file)) return kUUERR_notLoaded;
    return 0;
}

int UUFile::write(const void* buffer, std::uint64_t count)
{
    // A stream made by create() alone is not open: writing there is an error.
    if (!file || !isOpen) return kUUERR_fileNotOpen;
    if (count == 0) return 0;
    if (!buffer) return kUUERR_nilPtr;
    if (std::fwrite(buffer, 1, std::size_t(count), file) != count) return kUUERR_notLoaded;
    return 0;
}

int UUFile::seek(std::uint64_t offset)
{
    if (!file || !isOpen) return kUUERR_fileNotOpen;
    return ::fseeko(file, off_t(offset), SEEK_SET) == 0 ? 0 : kUUERR_unknown;
}

// Measures by seeking to the end and then returns to the earlier position, so it can be called
// between reads or writes.
int UUFile::getSize(std::uint64_t* size)
{
    if (size) *size = 0;
    if (!file || !isOpen) return kUUERR_fileNotOpen;
    const off_t at = ::ftello(file);
    if (::fseeko(file, 0, SEEK_END) != 0) return kUUERR_unknown;
    const off_t end = ::ftello(file);
    ::fseeko(file, at, SEEK_SET);
    if (size) *size = std::uint64_t(end);
    return 0;
}

int UUFile::flush()
{
    if (!file || !isOpen) return kUUERR_fileNotOpen;
    return std::fflush(file) == 0 ? 0 : kUUERR_notLoaded;
}

int UUFile::fill(std::uint64_t count)
{
    if (!file || !isOpen) return kUUERR_fileNotOpen;
    std::uint64_t size = 0;
    if (const int r = getSize(&size); r != 0) return r;
    for (std::uint64_t i = size; i < count; ++i)
        if (std::fputc(0, file) == EOF) return kUUERR_notLoaded;
    const off_t at = ::ftello(file);
    ::fseeko(file, at >= off_t(count) ? at - off_t(count) : 0, SEEK_SET);
    return 0;
}

// Deletes files in this folder and all levels below, but leaves the folders themselves. A null
// suffix matches each file. A file that cannot be deleted is passed over without an error.
int UUFile::deleteIn(const std::string& dir, const char* suffix)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d) return kUUERR_fileNotOpen;
    // Names are collected first, so the folder is not changed while it is being listed, and its
    // handle is closed before the recursion opens the next level.
    std::vector<std::string> files, folders;
    while (dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        struct stat st {};
        // Using lstat keeps the walk inside the tree: a link to a folder counts as a file, so the
        // link itself is removed and its target is not entered.
        if (::lstat((dir + "/" + entry).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) folders.push_back(entry);
        else files.push_back(entry);
    }
    ::closedir(d);
    const std::string ending = suffix ? suffix : "";
    // The name must be longer than the suffix, so with ".icc" the file "a.ICC" goes but one named
    // just ".icc" stays.
    for (const std::string& f : files)
        if (!suffix || (f.size() > ending.size() && endsWithNoCase(f, ending))) ::unlink((dir + "/" + f).c_str());
    // The first failing subfolder stops the walk. Its code becomes 1, so a caller can tell an
    // unreadable subfolder from kUUERR_fileNotOpen for the top folder itself.
    for (const std::string& sub : folders)
        if (const int r = deleteIn(dir + "/" + sub, suffix); r != 0) return r == kUUERR_fileNotOpen ? 1 : r;
    return 0;
}

int UUFile::deleteMatching(const char* suffix)
{
    const std::string dir = systemForm(path);
    // Two separate barriers: paths of eight characters or fewer are refused outright, and longer
    // ones must lie within the program's own folders.
    if (dir.size() <= 8 || !deletionAllowed(dir)) return kUUERR_fileNotOpen;
    return deleteIn(dir, suffix ? suffix : "");
}

int UUFile::deleteAll()
{
    const std::string dir = systemForm(path);
    if (dir.size() <= 8 || !deletionAllowed(dir)) return kUUERR_fileNotOpen;
    return deleteIn(dir, nullptr);
}

// A folder that already exists counts as success, while a file of that name does not. Only the
// last level is created, so the parent must exist.
int UUFile::makeFolder()
{
    const std::string dir = systemForm(path);
    if (::mkdir(dir.c_str(), 0777) == 0) return 0;
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : kUUERR_fileNotOpen;
}

// Accepts folders and other entries too, and needs no read permission, unlike setPathIfGiven.
bool UUFile::exists() { return ::access(systemForm(path).c_str(), F_OK) == 0; }

int UUFile::createShortcut(std::string& linkPath)
{
    // A symbolic link stands in for the shell link; the name keeps its ".lnk".
    if (linkPath.size() != 4 && !endsWithNoCase(linkPath, ".lnk")) linkPath += ".lnk";
    std::error_code ec;
    // A relative link target would be resolved from the folder that holds the link, not from the
    // working directory, so the target is made absolute first.
    const fs::path target = fs::absolute(systemForm(path), ec);
    if (ec || ::symlink(target.c_str(), systemForm(linkPath).c_str()) != 0) return kUUERR_notFound;
    return 0;
}

void UUFile::getDesktopFolder(std::string& out)
{
    const char* home = std::getenv("HOME");
    out = std::string(home ? home : "") + "/Desktop/";
}

void UUFile::getColorFolder(std::string& out) { out = getSystemColorDirectory(); }

int UUFile::getTimes(UUFileTime* created, UUFileTime* modified)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, systemForm(path).c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) {
        // The old fixed date stays for callers that show it, with the failure reported.
        std::tm fixed{};
        fixed.tm_year = 66, fixed.tm_mon = 1, fixed.tm_mday = 18, fixed.tm_hour = 10, fixed.tm_min = 45;
        fillTime(created, fixed);
        fillTime(modified, fixed);
        return kUUERR_fileNotOpen;
    }
    auto local = [](std::int64_t seconds) {
        const std::time_t t = std::time_t(seconds);
        std::tm out{};
        localtime_r(&t, &out);
        return out;
    };
    // Not every file system records a creation time; the mask tells whether it was filled in, and
    // the modification time stands in when it was not.
    const std::int64_t birth = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    fillTime(created, local(birth));
    fillTime(modified, local(sx.stx_mtime.tv_sec));
    return 0;
}

int UUFile::chooseProfile(std::uint32_t allowedKinds, std::string& chosen)
{
    // The caller finds this pattern in the output when the dialog is cancelled or missing; after a
    // pick it holds the chosen path, even if the profile is then refused.
    chosen = "*.icm";
    std::string colourFolder;
    getColorFolder(colourFolder);
    const ProfileChooserDialog& dialog = chooserDialog();
    std::string picked;
    // A cancelled or missing dialog is a cancellation, not a success. The
    // profiles made here end in ".icc", which ".icm" alone would hide.
    if (!dialog || !dialog("Choose a Profile", colourFolder, "icm,icc", picked) || picked.empty())
        return kUUERR_userCanceled;
    chosen = picked.substr(0, 259);
    UUProfile profile;
    if (profile.loadFile(chosen.c_str()) != 0) return kUUERR_invalidProfile;
    // Bit 0x100 accepts any profile that loads, whatever its colour space.
    if (allowedKinds & 0x100) return 0;
    const struct {
        std::uint32_t space;
        std::uint32_t bit;
    } kinds[] = {{fourCharCode("RGB "), 0x01}, {fourCharCode("CMYK"), 0x02}, {fourCharCode("Lab "), 0x04},
                 {fourCharCode("GRAY"), 0x08}, {fourCharCode("MCH5"), 0x10}, {fourCharCode("MCH6"), 0x20},
                 {fourCharCode("MCH7"), 0x40}, {fourCharCode("MCH8"), 0x80}};
    // With allowedKinds 0x03, a CMYK profile matches bit 0x02 and is accepted, while a Lab profile
    // has bit 0x04 and is refused. A colour space outside the table is refused as well.
    for (const auto& k : kinds)
        if (profile.colorSpace == k.space) return (allowedKinds & k.bit) ? 0 : kUUERR_invalidProfile;
    return kUUERR_invalidProfile;
}

} // namespace orvane
