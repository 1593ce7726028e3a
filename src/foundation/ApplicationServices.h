#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Export.h"

namespace orvane {

/// Whole-file readers and writers for binary files. Paths are UTF-8 texts.
/// Every writer here replaces the file whole or not at all
/// (replaceFileAtomically): a failed write leaves the old file as it was.
class ApplicationServices {
public:
    /// The whole file into a new array that the caller owns. A file that is
    /// missing, unreadable or not a regular file gives false (with a message).
    static bool readBinaryFile(const std::string& path, std::unique_ptr<unsigned char[]>& bytes, std::size_t& length);
    static bool writeBinaryFile(const std::string& path, const unsigned char* bytes, std::size_t length);
};

/// The file's bytes up to the first zero byte; true also for a missing file
/// (with an empty text).
bool readTextFile(const std::string& path, std::string& text);
/// Writes the text as a text-mode file: every "\n" is stored as CR LF.
/// False when any byte could not be stored; the old file then stays whole.
bool writeTextFile(const std::string& path, const std::string& text);
/// The lines of a text file, CR LF or LF alike; each line longer than one
/// character loses one trailing blank or control character. False when the
/// file cannot be opened.
bool readLines(const std::string& path, std::vector<std::string>& lines);
/// The lines of a text, exactly as readLines gives them from a file.
std::vector<std::string> splitTextLines(std::string_view text);
/// Each text and a line break (CR LF on disk, as writeTextFile).
bool writeLines(const std::string& path, const std::vector<std::string>& lines);
/// key=value lines: exactly one "=" per line counts, a later key wins.
bool readKeyValueFile(const std::string& path, std::map<std::string, std::string>& values);

/// The millisecond tick in seconds.
float getTimeSeconds();
/// Three values truncated and written as upper-case hex pairs: FF8000.
std::string rgbHexText(float r, float g, float b);

// --- translations -----------------------------------------------------------
// The client's table (key -> text) and the language code it was last filled
// for ("en-US" at start). The main thread fills it while viewer threads read
// it, so it is guarded inside; callers get copies.

/// Replaces the table with the key=value lines; bad lines are reported and skipped.
void parseTranslationSet(const std::vector<std::string>& lines, const std::string& code);
/// The translation of `key`, or `key` itself.
std::string translateString(const std::string& key);
/// Fills the table from "<app resources>/lang/<language>.txt"; a missing file
/// (or a language that is not a plain file name) leaves it as it was.
void loadLanguageFile(const std::string& language);
std::string languageCode();
std::size_t translationCount();

/// What the exported translation calls need of the calibrator, which a later
/// layer creates: its own table. The calibrator registers itself here while
/// it exists (null: no calibrator); the main thread sets and uses it.
class CalibratorTranslations {
public:
    virtual ~CalibratorTranslations() = default;
    virtual void setTranslationSet(const std::vector<std::string>& lines) = 0;
    virtual std::string translate(const std::string& text) = 0;
};
void setCalibratorTranslations(CalibratorTranslations* calibrator);

// --- local string store -----------------------------------------------------
/// Store files live in "OV/strings/" under the program data root. Their names
/// come from the page, so a name with "/", "\" or ".." is refused: no call
/// reaches outside that folder.
bool isStoreFileName(const std::string& name);

// --- display-profile names --------------------------------------------------
struct profileNameParts {
    std::string displayName;
    int whitePointKind = 0;      ///< 4 D50, 6 D65, 7 5400 K, 8 P3, 10 native, 11 kelvin, 12 x/y
    int luminance = 0;           ///< cd/m2; below 1: maximum
    float gamma = 0.0f;          ///< -2: the sRGB curve
    bool absoluteBlackPoint = false;
    float relativeBlackPoint = 0.0f;
    int kelvin = 0;
    float whiteX = 0.0f;
    float whiteY = 0.0f;
    std::string whitePointName;
    std::string extraText;
    bool selfCalibration = false;
};
/// The profile name without extension: SW2700PT_D65_L120_G22.
std::string MakeProfileString(profileNameParts parts);

} // namespace orvane

// Exported by the client's shared library; texts are zero-terminated UTF-8.
ORVANE_EXPORTS_BEGIN
/// Hands the key=value lines to the calibrator's table and then fills the
/// client's table; without a calibrator nothing changes.
ORVANE_EXPORT void setTranslationSet(const std::vector<std::string>& lines);
/// The calibrator's translation of the text, or the text without a calibrator.
ORVANE_EXPORT std::string translate(const char* text);

/// Store calls; a refused file name reads as empty and writes nothing (false).
ORVANE_EXPORT std::vector<std::string> readLocalStringFile(const char* file);
ORVANE_EXPORT bool writeLocalStringFile(const char* file, const std::vector<std::string>& lines);
/// The keys in file order (text before each line's first comma).
ORVANE_EXPORT std::vector<std::string> getLocalStringList(const char* file);
/// The whole first line "key,..." (key and comma included), or "".
ORVANE_EXPORT std::string loadLocalString(const char* file, const char* key);
/// Replaces the first "key," line or appends one. A key or value with a line
/// break is refused, since it would add entries nobody saved.
ORVANE_EXPORT bool saveLocalString(const char* file, const char* key, const char* value);
/// Removes the first "key," line; without one the file is not touched.
ORVANE_EXPORT bool deleteLocalString(const char* file, const char* key);
ORVANE_EXPORTS_END
