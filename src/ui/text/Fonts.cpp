#include "ui/text/Fonts.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "ui/detail/GL.h"
#include <FTGL/ftgl.h>

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "shell/ViewerInstance.h"

namespace orvane {

namespace {

// Never destroyed: the records live for the process, and views still draw
// text while other static objects go at exit. Held while a font is made or
// freed: FTGL keeps every face in one unlocked list and FreeType's faces
// share FTGL's one library, whose FT_New_Face and FT_Done_Face must not run
// at once.
std::mutex& cacheMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::deque<std::unique_ptr<qvlFont>>& fontList()
{
    static auto* list = new std::deque<std::unique_ptr<qvlFont>>;
    return *list;
}

thread_local const qvlFont* theCurrentFont = nullptr;
std::atomic<bool> theBoldAsNormal{false};

std::mutex theFolderMutex;
std::string theSystemFontFolder; // empty: each face in its Debian folder

const myLogger& textLog()
{
    static const myLogger* log = new myLogger(myLoggerSettings{"UIText", {}, true, {}, 0});
    return *log;
}

struct SystemFace {
    const char* name;   ///< the file the program asks for
    const char* folder; ///< Debian's
    const char* file;
};

// The program's font files by the names it asks for, as Debian's faces:
// Liberation Sans (fonts-liberation2) has Arial's metrics, which the
// labels' boxes are laid out for; DejaVu Sans (fonts-dejavu-core) has the
// Unicode coverage the "Arial Unicode" face was there for.
constexpr SystemFace kSystemFaces[] = {
    {"arial.ttf", "/usr/share/fonts/truetype/liberation2/", "LiberationSans-Regular.ttf"},
    {"arialbd.ttf", "/usr/share/fonts/truetype/liberation2/", "LiberationSans-Bold.ttf"},
    {"Arial Unicode.ttf", "/usr/share/fonts/truetype/dejavu/", "DejaVuSans.ttf"},
};

std::string existingFile(const std::string& path)
{
    const std::string found = findFileIgnoringCase(path);
    return !found.empty() && myPath(found).isFile() ? myPath(found).fullPath() : std::string();
}

const qvlFont* findLocked(int size, bool bold, bool unicode)
{
    // The Unicode face has one weight: its requests compare as regular.
    const bool wantedBold = unicode ? false : bold;
    for (const std::unique_ptr<qvlFont>& record : fontList())
        if (record->size == size && record->unicode == unicode && record->bold == wantedBold) return record.get();
    return nullptr;
}

} // namespace

std::unique_ptr<qvlFont> qvlFont::load(int wantedSize, bool wantedBold, bool wantedUnicode)
{
    std::string fileName = wantedBold ? "arialbd.ttf" : "arial.ttf";
    // A process that only calibrates never started a viewer: all its text
    // is in the Unicode face.
    if (!viewerModeSwitches().viewerModeFlag || wantedUnicode) fileName = "Arial Unicode.ttf";
    if (theBoldAsNormal) fileName = "arialbd.ttf";
    logToFile("font.log", "qvlFont::load\n");

    std::string found = findFontFile(fileName);
    if (found.empty()) found = findFontFile("Arial Unicode.ttf");

    logToFile("font.log", "FONT LOAD:%s\n", found.c_str());
    auto loaded = std::make_unique<FTPixmapFont>(found.c_str());
    // A size FTGL cannot set (0 or less, from markup) leaves a font that
    // draws nothing: refused like a file that does not open.
    if (loaded->Error() || wantedSize < 1 || !loaded->FaceSize(unsigned(wantedSize), 120)) {
        logToFile("font.log", "*******************Failed to open font %s\n", found.c_str());
        textLog().print("*******************Failed to open font %s\n", found.c_str());
        return nullptr;
    }
    textLog().print("*******************Selected font %s\n", found.c_str());
    // FTGL 2.4 sets its first face size at 72 dpi whatever resolution it is
    // asked for, and the layout's metrics (line height = size + 3) were
    // made with that: one FaceSize call per font keeps it so.
    loaded->UseDisplayList(true);
    loaded->CharMap(ft_encoding_unicode);
    return std::make_unique<qvlFont>(std::move(loaded), wantedSize, wantedUnicode ? false : wantedBold, wantedUnicode,
                                     found);
}

qvlFont::qvlFont(std::unique_ptr<FTFont> font, int fontSize, bool isBold, bool isUnicode, std::string file)
    : bold(isBold), unicode(isUnicode), size(fontSize), path(std::move(file)), myFont(std::move(font))
{
}

qvlFont::~qvlFont() = default;

// Each call holds the face's lock for itself only: FTGL makes a missing
// glyph from the face's one glyph slot inside any of these, and two threads
// loading at once overwrite each other's glyph or the font's glyph list.

float qvlFont::ascender() const
{
    const std::lock_guard lock(myFaceLock);
    return myFont->Ascender();
}

float qvlFont::descender() const
{
    const std::lock_guard lock(myFaceLock);
    return myFont->Descender();
}

unsigned qvlFont::faceSize() const
{
    const std::lock_guard lock(myFaceLock);
    return myFont->FaceSize();
}

float qvlFont::advance(const std::string& text) const
{
    const std::lock_guard lock(myFaceLock);
    return myFont->Advance(text.c_str());
}

float qvlFont::advance(const wchar_t* text, int length) const
{
    const std::lock_guard lock(myFaceLock);
    return myFont->Advance(text, length);
}

void qvlFont::render(const wchar_t* text) const
{
    const std::lock_guard lock(myFaceLock);
    myFont->Render(text);
}

void qvlFont::render(const char* text) const
{
    const std::lock_guard lock(myFaceLock);
    myFont->Render(text);
}

const qvlFont* findCachedFont(int size, bool bold, bool unicode)
{
    std::lock_guard lock(cacheMutex());
    return findLocked(size, bold, unicode);
}

const qvlFont* getCachedFontRecord(int size, bool bold, bool unicode)
{
    std::lock_guard lock(cacheMutex());
    if (const qvlFont* found = findLocked(size, bold, unicode)) return found;
    textLog().print("Adding font for size=%d, bold=%d\n", size, int(bold));
    // A failed request is not remembered: the next one tries the file again.
    std::unique_ptr<qvlFont> record = qvlFont::load(size, bold, unicode);
    if (!record) {
        textLog().print("! Failed adding font for size=%d, bold=%d\n", size, int(bold));
        return nullptr;
    }
    fontList().push_back(std::move(record));
    textLog().print("! Success adding font for size=%d, bold=%d\n", size, int(bold));
    return fontList().back().get();
}

const qvlFont* getCachedFont(int size, bool bold, bool unicode)
{
    theCurrentFont = getCachedFontRecord(size, bold, unicode);
    return theCurrentFont;
}

const qvlFont* currentFont() { return theCurrentFont; }

int currentLineHeight() { return theCurrentFont ? theCurrentFont->size + 3 : 14; }

std::string findFontFile(const std::string& fileName)
{
    if (fileName.empty()) return {};
    for (const std::string& folder : {viewerResourcesFolder(), appResourcesFolder()}) {
        if (folder.empty()) continue;
        if (std::string found = existingFile(folder + "/" + fileName); !found.empty()) return found;
    }
    std::string folder;
    {
        std::lock_guard lock(theFolderMutex);
        folder = theSystemFontFolder;
    }
    for (const SystemFace& face : kSystemFaces)
        if (fileName == face.name)
            return existingFile(normalizeFolderPath(folder.empty() ? face.folder : folder) + face.file);
    return {};
}

void setSystemFontFolder(const std::string& folder)
{
    std::lock_guard lock(theFolderMutex);
    theSystemFontFolder = folder;
}

void useBoldFontAsNormal(bool on) { theBoldAsNormal = on; }
bool boldFontAsNormal() { return theBoldAsNormal.load(); }

} // namespace orvane
