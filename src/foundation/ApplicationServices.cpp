#include "foundation/ApplicationServices.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "foundation/TimerService.h"

namespace orvane {

namespace {

// Module channels live as long as the program: a static object's destructor
// elsewhere may still translate or read a file at exit.
const myLogger& servicesLog()
{
    static const myLogger* log = new myLogger(myLoggerSettings{"ApplicationServices", "", false, "", 0});
    return *log;
}

const myLogger& translationLog()
{
    static const myLogger* log = new myLogger(myLoggerSettings{"TranslationSet", "", true, "", 0});
    return *log;
}

struct Translations {
    std::shared_mutex lock;
    std::map<std::string, std::string> table;
    std::string code = "en-US";
};

Translations& translations()
{
    static Translations* t = new Translations();
    return *t;
}

std::atomic<CalibratorTranslations*> calibratorSlot{nullptr};

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FileHandle openFile(const std::string& path, const char* mode)
{
    return FileHandle(fileOpenUtf8(path.c_str(), mode), &std::fclose);
}

// The size of a regular file; false for folders and devices, whose seek
// offsets are no size at all.
bool regularFileSize(std::FILE* file, std::size_t& size)
{
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = static_cast<std::size_t>(info.st_size);
    return true;
}

std::string readAll(std::FILE* file)
{
    std::string text;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    return text;
}

// Text mode as the program's files were written: a line break is CR LF on disk.
bool writeTextMode(const std::string& path, const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return bool(replaceFileAtomically(path, out));
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A line belongs to a key when it begins with the key and a comma, exactly.
bool lineHasKey(const std::string& line, const std::string& key) { return startsWith(line, key + ","); }

bool hasLineBreak(const char* text) { return std::string_view(text).find_first_of("\r\n") != std::string_view::npos; }

bool storePath(const char* file, std::string& path)
{
    if (!file || !isStoreFileName(file)) {
        servicesLog().print("local string file refused: %s\n", file ? file : "(null)");
        return false;
    }
    path = getProgramDataPath(std::string("OV/strings/") + file, true);
    return true;
}

} // namespace

// --- files ---------------------------------------------------------------------

bool ApplicationServices::readBinaryFile(const std::string& path, std::unique_ptr<unsigned char[]>& bytes,
                                         std::size_t& length)
{
    FileHandle file = openFile(path, "rb");
    std::size_t size = 0;
    if (!file || !regularFileSize(file.get(), size)) {
        servicesLog().print("ApplicationServices::readBinaryFile file cannot be read: %s\n", path.c_str());
        return false;
    }
    length = size;
    bytes.reset();
    if (size == 0) return true;
    bytes.reset(new unsigned char[size]());
    // A file that shrank while we read reports what arrived, not stale bytes.
    length = std::fread(bytes.get(), 1, size, file.get());
    return true;
}

bool ApplicationServices::writeBinaryFile(const std::string& path, const unsigned char* bytes, std::size_t length)
{
    const std::string_view content(reinterpret_cast<const char*>(bytes), bytes ? length : 0);
    if (!replaceFileAtomically(path, content)) {
        servicesLog().print("ApplicationServices::writeBinaryFile file cannot be written: %s\n", path.c_str());
        return false;
    }
    return true;
}

bool readTextFile(const std::string& path, std::string& text)
{
    text.clear();
    FileHandle file = openFile(path, "rb");
    std::size_t size = 0;
    if (!file || !regularFileSize(file.get(), size)) return true;
    text = readAll(file.get());
    text.resize(std::min(text.size(), text.find('\0')));
    return true;
}

bool writeTextFile(const std::string& path, const std::string& text) { return writeTextMode(path, text); }

std::vector<std::string> splitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        // Files written on Windows end their lines in CR LF; both read alike.
        if (end < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
        const unsigned char last = line.empty() ? 0 : static_cast<unsigned char>(line.back());
        if (line.size() > 1 && last >= 1 && last <= 32) line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool readLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    FileHandle file = openFile(path, "r");
    if (!file) return false;
    std::size_t size = 0;
    if (!regularFileSize(file.get(), size)) return false;
    if (size != 0) lines = splitTextLines(readAll(file.get()));
    return true;
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return writeTextMode(path, text);
}

bool readKeyValueFile(const std::string& path, std::map<std::string, std::string>& values)
{
    std::vector<std::string> lines;
    const bool read = readLines(path, lines);
    for (const std::string& line : lines) {
        const std::vector<std::string> pieces = splitString(line, '=');
        if (pieces.size() == 2) values[pieces[0]] = pieces[1];
    }
    return read;
}

float getTimeSeconds() { return static_cast<float>(platform::tickMilliseconds()) / 1000.0f; }

std::string rgbHexText(float r, float g, float b)
{
    std::string text;
    for (float value : {r, g, b}) {
        char part[16];
        std::snprintf(part, sizeof part, "%02X", static_cast<unsigned>(truncToInt(value)));
        text += part;
    }
    return text;
}

// --- translations ------------------------------------------------------------

void parseTranslationSet(const std::vector<std::string>& lines, const std::string& code)
{
    translationLog().print("code=%s\n", code.c_str());
    std::map<std::string, std::string> table;
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        if (line.empty() || equals == std::string::npos) {
            servicesLog().print("setTranslationSet invalid entry:%s\n", line.c_str());
            continue;
        }
        table[line.substr(0, equals)] = line.substr(equals + 1);
    }
    Translations& t = translations();
    std::unique_lock hold(t.lock);
    t.code = code;
    t.table = std::move(table);
}

std::string translateString(const std::string& key)
{
    Translations& t = translations();
    std::shared_lock hold(t.lock);
    const auto found = t.table.find(key);
    return found == t.table.end() ? key : found->second;
}

std::string languageCode()
{
    Translations& t = translations();
    std::shared_lock hold(t.lock);
    return t.code;
}

std::size_t translationCount()
{
    Translations& t = translations();
    std::shared_lock hold(t.lock);
    return t.table.size();
}

void loadLanguageFile(const std::string& language)
{
    const std::string path = appResourcesFolder() + "/lang/" + language + ".txt";
    // The language comes with the proof session: it names a file, never a path.
    std::string found = isStoreFileName(language) ? findFileIgnoringCase(path) : std::string();
    if (found.empty() || !myPath(found).isFile()) {
        servicesLog().print("Language file not found:%s\n", path.c_str());
        return;
    }
    std::vector<std::string> lines;
    readLines(found, lines);
    parseTranslationSet(lines, "en-US");
}

void setCalibratorTranslations(CalibratorTranslations* calibrator) { calibratorSlot.store(calibrator); }

// --- local string store ----------------------------------------------------------

bool isStoreFileName(const std::string& name)
{
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

// --- display-profile names ---------------------------------------------------------

std::string MakeProfileString(profileNameParts parts)
{
    std::string name;
    if (parts.selfCalibration) name += "self_";
    std::string display = parts.displayName;
    if (!startsWith(display, "SW2700PT") && startsWith(display, "SW2700")) display.replace(0, 6, "SW2700PT");
    name.append(display).append("_");

    if (!parts.whitePointName.empty()) {
        name += parts.whitePointName;
    } else {
        switch (parts.whitePointKind) {
        case 4: name += "D50"; break;
        case 6: name += "D65"; break;
        case 7: name += "K5400"; break;
        case 8: name += "P3"; break;
        case 10: name += "Native"; break;
        case 11: name.append("K").append(std::to_string(parts.kelvin)); break;
        case 12:
            // In double, as stored: an x just below 0.3127 gives 3126.
            name.append("WP(")
                .append(std::to_string(truncToInt(double(parts.whiteX) * 10000.0)))
                .append("-")
                .append(std::to_string(truncToInt(double(parts.whiteY) * 10000.0)))
                .append(")");
            break;
        default: break;
        }
    }
    if (!parts.extraText.empty()) name += joinText({"_", parts.extraText});
    name += joinText({"_L", parts.luminance < 1 ? std::string("Max") : std::to_string(parts.luminance)});
    if (parts.gamma > 0.0f)
        name += joinText({"_G", std::to_string(truncToInt((double(parts.gamma) + 0.001) * 10.0))});
    else if (parts.gamma == -2.0f)
        name += "_G(sRGB)";
    if (!parts.absoluteBlackPoint) name += joinText({"_Rel", std::to_string(truncToInt(parts.relativeBlackPoint))});

    servicesLog().print("MakeProfileString=%s\n", name.c_str());
    return name;
}

} // namespace orvane

using namespace orvane;

// --- exports -------------------------------------------------------------------------

void setTranslationSet(const std::vector<std::string>& lines)
{
    CalibratorTranslations* calibrator = calibratorSlot.load();
    if (!calibrator) {
        debugOutput("Cannot send Translation set\n");
        return;
    }
    const std::vector<std::string> copy = lines;
    calibrator->setTranslationSet(copy);
    parseTranslationSet(copy, "en-US");
}

std::string translate(const char* text)
{
    const std::string given = text ? text : "";
    CalibratorTranslations* calibrator = calibratorSlot.load();
    return calibrator ? calibrator->translate(given) : given;
}

std::vector<std::string> readLocalStringFile(const char* file)
{
    std::vector<std::string> lines;
    std::string path;
    if (storePath(file, path)) readLines(path, lines);
    return lines;
}

bool writeLocalStringFile(const char* file, const std::vector<std::string>& lines)
{
    std::string path;
    return storePath(file, path) && writeLines(path, lines);
}

std::vector<std::string> getLocalStringList(const char* file)
{
    std::vector<std::string> keys;
    for (const std::string& line : readLocalStringFile(file)) {
        const std::size_t comma = line.find(',');
        if (comma != std::string::npos) keys.push_back(line.substr(0, comma));
    }
    return keys;
}

std::string loadLocalString(const char* file, const char* key)
{
    if (!key) return {};
    for (const std::string& line : readLocalStringFile(file))
        if (lineHasKey(line, key)) return line;
    return {};
}

bool saveLocalString(const char* file, const char* key, const char* value)
{
    std::string path;
    if (!key || !value || !storePath(file, path)) return false;
    if (hasLineBreak(key) || hasLineBreak(value)) {
        servicesLog().print("saveLocalString refused a line break in %s\n", file);
        return false;
    }
    std::vector<std::string> lines = readLocalStringFile(file);
    const std::string entry = std::string(key) + "," + value;
    bool replaced = false;
    for (std::string& line : lines) {
        if (lineHasKey(line, key)) {
            line = entry;
            replaced = true;
            break;
        }
    }
    if (!replaced) lines.push_back(entry);
    return writeLocalStringFile(file, lines);
}

bool deleteLocalString(const char* file, const char* key)
{
    std::string path;
    if (!key || !storePath(file, path)) return false;
    std::vector<std::string> lines = readLocalStringFile(file);
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        if (lineHasKey(*line, key)) {
            lines.erase(line);
            return writeLocalStringFile(file, lines);
        }
    }
    return false;
}
