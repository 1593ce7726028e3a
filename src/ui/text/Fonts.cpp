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
// text while other static objects go at exit.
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

thread_local qvlFont* theCurrentFont = nullptr;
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

qvlFont* findLocked(int size, bool bold, bool unicode)
{
    // The Unicode face has one weight: its requests compare as regular.
    const bool wantedBold = unicode ? false : bold;
    for (const std::unique_ptr<qvlFont>& record : fontList())
        if (record->size == size && record->unicode == unicode && record->bold == wantedBold) return record.get();
    return nullptr;
}

} // namespace

bool qvlFont::setup(int wantedSize, bool wantedBold, bool wantedUnicode)
{
    std::string fileName = wantedBold ? "arialbd.ttf" : "arial.ttf";
    // A process that only calibrates never started a viewer: all its text
    // is in the Unicode face.
    if (!viewerModeSwitches().viewerModeFlag || wantedUnicode) fileName = "Arial Unicode.ttf";
    if (theBoldAsNormal) fileName = "arialbd.ttf";
    logToFile("font.log", "qvlFont::setup\n");

    std::string found = findFontFile(fileName);
    if (found.empty()) found = findFontFile("Arial Unicode.ttf");
    if (font && found == path) return true;
    font.reset();
    size = 0;
    bold = unicode = false;
    path.clear();

    logToFile("font.log", "FONT LOAD:%s\n", found.c_str());
    auto loaded = std::make_shared<FTPixmapFont>(found.c_str());
    // A size FTGL cannot set (0 or less, from markup) leaves a font that
    // draws nothing: refused like a file that does not open.
    if (loaded->Error() || wantedSize < 1 || !loaded->FaceSize(unsigned(wantedSize), 120)) {
        logToFile("font.log", "*******************Failed to open font %s\n", found.c_str());
        textLog().print("*******************Failed to open font %s\n", found.c_str());
        return false;
    }
    textLog().print("*******************Selected font %s\n", found.c_str());
    // FTGL 2.4 sets its first face size at 72 dpi whatever resolution it is
    // asked for, and the layout's metrics (line height = size + 3) were
    // made with that: one FaceSize call per font keeps it so.
    size = wantedSize;
    unicode = wantedUnicode;
    bold = wantedUnicode ? false : wantedBold;
    loaded->UseDisplayList(true);
    loaded->CharMap(ft_encoding_unicode);
    path = found;
    font = std::move(loaded);
    return true;
}

float qvlFont::ascender() const { return font ? font->Ascender() : 0.0f; }
float qvlFont::descender() const { return font ? font->Descender() : 0.0f; }
float qvlFont::advance(const std::string& text) const { return font ? font->Advance(text.c_str()) : 0.0f; }

qvlFont* findCachedFont(int size, bool bold, bool unicode)
{
    std::lock_guard lock(cacheMutex());
    return findLocked(size, bold, unicode);
}

qvlFont* getCachedFontRecord(int size, bool bold, bool unicode)
{
    std::lock_guard lock(cacheMutex());
    if (qvlFont* found = findLocked(size, bold, unicode)) return found;
    textLog().print("Adding font for size=%d, bold=%d\n", size, int(bold));
    auto record = std::make_unique<qvlFont>();
    // A failed request is not remembered: the next one tries the file again.
    if (!record->setup(size, bold, unicode)) {
        textLog().print("! Failed adding font for size=%d, bold=%d\n", size, int(bold));
        return nullptr;
    }
    fontList().push_back(std::move(record));
    textLog().print("! Success adding font for size=%d, bold=%d\n", size, int(bold));
    return fontList().back().get();
}

FTFont* getCachedFont(int size, bool bold, bool unicode)
{
    theCurrentFont = getCachedFontRecord(size, bold, unicode);
    return theCurrentFont ? theCurrentFont->font.get() : nullptr;
}

qvlFont* currentFont() { return theCurrentFont; }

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
