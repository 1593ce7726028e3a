#pragma once

// The process-wide cache of the fonts all text drawing and measuring uses:
// FTGL pixmap fonts keyed by size, weight and whether the Unicode face is
// wanted, made on first request and kept for the life of the process.
//
// Threads: the cache is locked, so views drawing on the viewer thread and
// widgets on the main thread may ask at once; the records it hands out are
// never freed. currentFont is per thread. An FTGL font itself is not
// thread-safe: one thread draws with a given font at a time.

#include <memory>
#include <string>

class FTFont;

namespace orvane {

/// One cache record.
struct qvlFont {
    bool bold = false;    ///< false for every Unicode record
    bool unicode = false;
    int size = 0;         ///< points; 0 until set up
    std::string path;     ///< the TrueType file loaded
    std::shared_ptr<FTFont> font;

    /// Loads the font of the key into the record (font.log and "UIText" say
    /// how it went); true on success.
    bool setup(int size, bool bold, bool unicode);
    /// The font's ascender and descender in pixels (0 without a font).
    float ascender() const;
    float descender() const;
    /// The advance of UTF-8 text in pixels.
    float advance(const std::string& text) const;
};

/// The font of the key, made when missing; null when it cannot be loaded.
/// Becomes the calling thread's current font.
FTFont* getCachedFont(int size, bool bold, bool unicode);
/// The record, made when missing; null on failure.
qvlFont* getCachedFontRecord(int size, bool bold, bool unicode);
/// The existing record, never made.
qvlFont* findCachedFont(int size, bool bold, bool unicode);
/// The record getCachedFont returned last on this thread (null before).
qvlFont* currentFont();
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
