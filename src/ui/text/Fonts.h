#pragma once

// The process-wide cache of the fonts all text drawing and measuring uses:
// FTGL pixmap fonts keyed by size, weight and whether the Unicode face is
// wanted, made on first request and kept for the life of the process.
//
// Threads: the cache is locked, so views drawing on the viewer thread and
// widgets on the main thread may ask at once; the records it hands out are
// never freed, and every member of a record may be called from any thread.
// FTGL loads a glyph into the font's one FreeType face the first time the
// glyph is measured or drawn, and a FreeType face is one thread's at a
// time: the FTGL font is private to its record, and each member that calls
// FTGL holds the record's face lock for that one call. The face lock is the
// innermost lock of the program: nothing is asked for while it is held (a
// render holds it inside the frame turn, a measure outside any). FTGL's
// faces share one FreeType library and FTGL's list of faces, so fonts are
// made and freed only under the cache's lock. currentFont is per thread.

#include <memory>
#include <mutex>
#include <string>

class FTFont;

namespace orvane {

/// One cache record: an FTGL font of one key, reached only through its
/// members, each under the face's lock.
class qvlFont {
public:
    /// Loads the font of the key (font.log and "UIText" say how it went);
    /// null when the file does not load or FTGL cannot set the size. Call
    /// under the cache's lock (getCachedFontRecord does).
    static std::unique_ptr<qvlFont> load(int size, bool bold, bool unicode);
    /// A record over a font already made and sized (tests: a font that
    /// fails as a broken one might). The record owns it from here on.
    qvlFont(std::unique_ptr<FTFont> font, int fontSize, bool isBold, bool isUnicode, std::string file);
    ~qvlFont();
    qvlFont(const qvlFont&) = delete;
    qvlFont& operator=(const qvlFont&) = delete;

    const bool bold;    ///< false for every Unicode record
    const bool unicode;
    const int size;     ///< points
    const std::string path; ///< the TrueType file loaded

    /// The font's ascender and descender in pixels.
    float ascender() const;
    float descender() const;
    /// The size FTGL set, in points.
    unsigned faceSize() const;
    /// The advance of UTF-8 text in pixels.
    float advance(const std::string& text) const;
    /// The advance of code points up to the first NUL, or of the first
    /// `length` of them, kerned with the one after the last (which must be
    /// there to read: a NUL at the end kerns with nothing).
    float advance(const wchar_t* text, int length = -1) const;
    /// Draws code points up to the first NUL, or UTF-8 text, at the current
    /// raster position with the raster colour (the caller holds the frame
    /// turn). What FTGL throws passes through, with the lock let go.
    void render(const wchar_t* text) const;
    void render(const char* text) const;

private:
    mutable std::mutex myFaceLock;
    const std::unique_ptr<FTFont> myFont;
};

/// The font of the key, made when missing; null when it cannot be loaded.
/// Becomes the calling thread's current font.
const qvlFont* getCachedFont(int size, bool bold, bool unicode);
/// The record, made when missing; null on failure.
const qvlFont* getCachedFontRecord(int size, bool bold, bool unicode);
/// The existing record, never made.
const qvlFont* findCachedFont(int size, bool bold, bool unicode);
/// The record getCachedFont returned last on this thread (null before).
const qvlFont* currentFont();
/// The line height text layout takes from the current font: its size + 3,
/// 14 without one.
int currentLineHeight();

/// The full path of a font file of the program: the resources folders first,
/// then the system's fonts; empty when none exists.
std::string findFontFile(const std::string& fileName);
/// The system's faces of the program's files: "arial.ttf" is Liberation
/// Sans Regular (LiberationSans-Regular.ttf), "arialbd.ttf" Liberation Sans
/// Bold (LiberationSans-Bold.ttf), each in Debian's liberation2 folder, and
/// "Arial Unicode.ttf" DejaVu Sans (DejaVuSans.ttf) in the dejavu one.
/// Tests point the lookup at one folder of their own holding those files;
/// an empty folder name restores Debian's.
void setSystemFontFolder(const std::string& folder);

/// Once set, every font set up afterwards is the bold one (the calibrator's
/// setting).
void useBoldFontAsNormal(bool on);
bool boldFontAsNormal();

} // namespace orvane
